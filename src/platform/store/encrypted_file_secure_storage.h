#pragma once

#include "platform/store/secure_key_backend.h"
#include "platform/store/secure_storage.h"

#include <memory>

// The secure store of the application: one JSON file in `folder` whose values are each sealed
// with XChaCha20-Poly1305 (libsodium) under a random per-install key; the key name is bound to
// its value as associated data, so values cannot be swapped between keys.
//
// The key is created on first use and kept by `keychain` (the OS keychain) when it answers,
// otherwise by `keyFile` (a user-only file). Which of the two holds it is recorded in the folder;
// a key that cannot be read is never replaced while values sealed with it exist (operations then
// fail with SecureStorageException until it can be read again).
//
// The file is replaced atomically (QSaveFile, written on a worker thread). A file that cannot be
// read as a store is renamed aside (".damaged-<time>") and the store starts empty; a value that
// cannot be decrypted reads as none and the others stay readable.
//
// Operations run one at a time in the order they were started. UI thread only; the store's state
// is shared with its running operations, so destroying the object while they wait is safe.
class EncryptedFileSecureStorage final : public SecureStorage {
public:
    // `keychain` may be null (no keychain is tried); `keyFile` must not be null.
    EncryptedFileSecureStorage(QString folder, std::shared_ptr<SecureKeyBackend> keychain,
                               std::shared_ptr<SecureKeyBackend> keyFile);
    ~EncryptedFileSecureStorage() override;

    // The store of the running application under the user's data folder, with the OS keychain.
    [[nodiscard]] static std::shared_ptr<EncryptedFileSecureStorage> createDefault();

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    [[nodiscard]] QCoro::Task<> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<> remove(QString key) override;

    // File names inside the folder.
    [[nodiscard]] static QString dataFileName() { return QStringLiteral("secure_store.json"); }
    [[nodiscard]] static QString keyFileName() { return QStringLiteral("secure_store.key"); }
    [[nodiscard]] static QString keyLocationFileName() { return QStringLiteral("secure_store.key_location"); }

    struct State;

private:
    std::shared_ptr<State> m_state;
};
