#pragma once

#include "domain/entities/auth_credentials.h"

#include <QString>

#include <optional>

// What an M3U, get.php or stream link says about an Xtream account.
struct XtreamCredentialsParseResult {
    // Normalised and valid; set on success.
    std::optional<AuthCredentials> credentials;
    // Set on failure.
    std::optional<QString> errorMessage;
    // The credentials' server URL on success; on failure the server recognised in the link, as
    // scheme, host and port only (never its user name, password, path or query).
    std::optional<QString> detectedBaseUrl;

    [[nodiscard]] bool hasDetectedBaseUrl() const { return detectedBaseUrl.has_value() && !detectedBaseUrl->isEmpty(); }

    [[nodiscard]] static XtreamCredentialsParseResult success(const AuthCredentials &credentials);
    [[nodiscard]] static XtreamCredentialsParseResult error(const QString &message,
                                                            std::optional<QString> detectedBaseUrl = std::nullopt);
};

// Reads Xtream credentials from a link: a playlist link nested in its query, its query
// parameters, its user info or its path, in this order. Pure; never throws.
[[nodiscard]] XtreamCredentialsParseResult parseXtreamCredentialsFromM3uUrl(const QString &text);
