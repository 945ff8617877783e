#pragma once

#include <QString>

// The three values of an Xtream login. Immutable by convention: build a new value instead of
// changing one. There is deliberately no operator==; use isSameAccount.
struct AuthCredentials {
    QString baseUrl;
    QString username;
    QString password;

    // Base URL through normalizeBaseUrl, user name and password trimmed; letter case kept.
    [[nodiscard]] AuthCredentials normalized() const;
    // True when the normalized base URL, user name and password are all non-empty.
    [[nodiscard]] bool isValid() const;
    // Same server (normalized base URLs equal) and same user name ignoring case; passwords play
    // no part.
    [[nodiscard]] bool isSameAccount(const AuthCredentials &other) const;
    // The key the saved-accounts store files an account under: normalized base URL and the
    // lower-cased user name.
    [[nodiscard]] QString accountKey() const;
};
