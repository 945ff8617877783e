#pragma once

#include <QString>

// The one normalisation of server URLs: trimmed, "http://" put in front when the text starts
// with neither "http://" nor "https://" (any letter case), rebuilt from scheme, user info, host
// and port (default port dropped, IPv6 brackets kept) and path without trailing slashes; query
// and fragment dropped. Never fails.
[[nodiscard]] QString normalizeBaseUrl(const QString& text);

// Percent-encodes one URI path segment: unreserved characters and sub-delims, ":" and "@" stay.
[[nodiscard]] QString encodePathSegment(const QString& segment);

// Encodes one query component by hand: space as "+", a literal "+" as "%2B", and every character
// outside the unreserved set (so "&", "#", "%" and "=" too) percent-encoded as UTF-8.
[[nodiscard]] QString encodeQueryComponent(const QString& component);
