#pragma once

// The one masking helper for anything that may carry credentials: URLs, error texts, debug lines.
//
//     logDebug(u"Movies", QStringLiteral("open ") + maskCredentials(url));
//
// It replaces with "***": the user-info of every URL, the values of the query (and fragment)
// parameters `username`, `password` and `token` in any letter case (also when the name or value
// is percent-encoded), the two path segments after a `live`, `movie` or `series` segment
// (Xtream stream paths /live/<user>/<pass>/1.ts), the same names and paths in free text,
// "key": "value" pairs of those names and "Bearer" tokens. URLs nested in other text or inside
// query values, encoded or not, are masked the same way. Masking masked text changes nothing.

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
