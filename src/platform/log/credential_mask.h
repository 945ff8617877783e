#pragma once

// The one masking helper for anything that may carry credentials: URLs, error texts, debug lines.
//
//     logDebug(u"Movies", QStringLiteral("open ") + maskCredentials(url));
//
// It replaces with "***": the user-info of every URL (also when an unencoded password holds '/',
// '?' or '#'), the values of the parameters `username`, `password`, `token`, `user`, `pass`,
// `access_token` and `api_key` in any letter case (also when the name or value is
// percent-encoded, or the value holds spaces or quotes), the two path segments after a `live`,
// `movie`, `series` or `timeshift` segment (Xtream stream paths /live/<user>/<pass>/1.ts) and
// before the id of the short form /<user>/<pass>/<id>, the same names and paths in free text,
// "key": value pairs of those names (text or number), "Authorization:" values and "Bearer"
// tokens. URLs nested in other text or inside query values, encoded or not, are masked the same
// way. Masking masked text changes nothing.

#include <QString>
#include <QStringView>
#include <QUrl>

#include <concepts>

[[nodiscard]] QString maskCredentials(QStringView text);
[[nodiscard]] QString maskUrlCredentials(const QUrl &url);

// Only for a QUrl itself, so that text arguments (QString, literals) never meet a QUrl conversion.
template <typename Url>
requires std::same_as<Url, QUrl>
[[nodiscard]] QString maskCredentials(const Url &url) { return maskUrlCredentials(url); }
