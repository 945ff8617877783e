#pragma once

#include "domain/entities/auth_credentials.h"

#include <QCoroTask>
#include <QList>
#include <optional>

class SecureStorage;

// Saved Xtream accounts on the device (newest first), the active one, and a copy of the active
// account in the single keys of the one-account layout. UI thread only.
class AuthLocalDataSource {
public:
    virtual ~AuthLocalDataSource() = default;

    virtual QCoro::Task<QList<AuthCredentials>> getSavedAccounts() = 0;
    // The active saved account, else the newest, else none.
    virtual QCoro::Task<std::optional<AuthCredentials>> getSavedCredentials() = 0;
    // Puts the account first (replacing the entry with its account key) and makes it active.
    virtual QCoro::Task<> saveCredentials(AuthCredentials credentials) = 0;
    // Makes the account active; adds it first only when it is not saved yet.
    virtual QCoro::Task<> setActiveCredentials(AuthCredentials credentials) = 0;
    virtual QCoro::Task<> clearActiveCredentials() = 0;
    // Removes the account; when it was active, the newest remaining one becomes active.
    virtual QCoro::Task<> removeCredentials(AuthCredentials credentials) = 0;
};
