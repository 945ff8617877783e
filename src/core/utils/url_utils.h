#pragma once

// The one URL module: server URL normalisation, authorities, default ports, percent coding,
// trailing slashes and origins. Every caller outside the platform layer uses these.

#include <QString>
#include <QStringView>

class QUrl;

// The one normalisation of server URLs: trimmed, "http://" put in front when the text starts
// with neither "http://" nor "https://" (any letter case), rebuilt from scheme, user info, host
// and port (default port dropped, IPv6 brackets kept) and path without trailing slashes; query
// and fragment dropped. Never fails.
[[nodiscard]] QString normalizeBaseUrl(const QString &text);

// The port a scheme (any letter case) uses when none is written: http and ws 80, https and wss
// 443, ftp 21, rtsp 554; -1 for every other scheme.
[[nodiscard]] int defaultPortForScheme(QStringView scheme);

enum class DefaultPort { Keep, Drop };
// The URL's authority as written in a URL: "user:info@" when present (encoded), the encoded host
// (an IPv6 host in brackets) and ":port" when a port is given; with DefaultPort::Drop a port equal
// to the scheme's default is left out. No leading "//".
[[nodiscard]] QString urlAuthority(const QUrl &url, DefaultPort defaultPort);

// The text without its trailing "/" characters; the first `keep` characters always stay (1 keeps
// a path of "/" alone).
[[nodiscard]] QString stripTrailingSlashes(QString text, qsizetype keep = 0);

// Percent-encodes one URI path segment: unreserved characters and sub-delims, ":" and "@" stay.
[[nodiscard]] QString encodePathSegment(const QString &segment);

// Encodes one query component by hand: space as "+", a literal "+" as "%2B", and every character
// outside the unreserved set (so "&", "#", "%" and "=" too) percent-encoded as UTF-8.
[[nodiscard]] QString encodeQueryComponent(const QString &component);

// Percent escapes decoded once as UTF-8; a "%" that starts no valid escape stays as it is.
[[nodiscard]] QString percentDecode(const QString &text);

// A query component as parsers of query strings read it: "+" is a blank, then escapes decoded.
[[nodiscard]] QString decodeQueryComponent(QString text);

// Same scheme and host (letter case ignored) and the same port, a missing port counting as the
// scheme's default.
[[nodiscard]] bool isSameOrigin(const QUrl &a, const QUrl &b);
