#pragma once

#include "core/utils/async_serial_queue.h"
#include "data/datasources/auth_local_data_source.h"

#include <memory>

class SecureStorage;

// Keeps the accounts in the secure store under "secure_accounts_v1" (a JSON array of
// {"baseUrl","username","password"}), the active account key and the three single keys of the
// one-account layout. Operations are serialised so overlapping calls never lose a change.
class AuthLocalDataSourceImpl final : public AuthLocalDataSource {
public:
    explicit AuthLocalDataSourceImpl(std::shared_ptr<SecureStorage> storage);

    QCoro::Task<QList<AuthCredentials>> getSavedAccounts() override;
    QCoro::Task<std::optional<AuthCredentials>> getSavedCredentials() override;
    QCoro::Task<> saveCredentials(AuthCredentials credentials) override;
    QCoro::Task<> setActiveCredentials(AuthCredentials credentials) override;
    QCoro::Task<> clearActiveCredentials() override;
    QCoro::Task<> removeCredentials(AuthCredentials credentials) override;

private:
    static QCoro::Task<QList<AuthCredentials>> loadAccounts(std::shared_ptr<SecureStorage> storage);
    static QCoro::Task<> persistAccounts(std::shared_ptr<SecureStorage> storage, QList<AuthCredentials> accounts);
    static QCoro::Task<> setActive(std::shared_ptr<SecureStorage> storage, AuthCredentials credentials);
    static QCoro::Task<> clearActive(std::shared_ptr<SecureStorage> storage);

    std::shared_ptr<SecureStorage> m_storage;
    AsyncSerialQueue m_queue;
};
