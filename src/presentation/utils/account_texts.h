#pragma once

// Texts and rules about Xtream accounts shared by the launcher, the login screen and Settings.

#include "domain/entities/auth_credentials.h"
#include "presentation/localization/translation_tables.h"

#include <QDateTime>
#include <QString>

#include <optional>

// year-month-day in local time, zero-padded (2025-03-07).
[[nodiscard]] QString formatCompactDateTime(const QDateTime &date);

// Scheme, host and port of a server address: no user name, password, path or query. Empty when
// the address names no host.
[[nodiscard]] QString serverPartOf(const QString &address);

// What an M3U or get.php link typed into an account form gives the form.
struct M3uLinkFields {
    // Normalised and valid: sign in with these.
    std::optional<AuthCredentials> credentials;
    // Set when the link names a server but no usable credentials: the form switches to its
    // server, user name and password fields with this (scheme, host and port only) in the
    // server field.
    QString detectedServer;
    // Why the link could not be used; empty with credentials.
    QString message;
};

// The parse error (else "invalid_m3u_url"), followed by "server_url_autofill_hint" when a
// server was detected.
[[nodiscard]] M3uLinkFields readM3uLinkFields(const QString &link, const TranslationMap &map);
