#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

// Where the secure store's per-install key is kept. readKey() gives none when no key is stored
// and throws SecureStorageException when the place cannot be read (keychain locked or absent,
// file unreadable), so a caller can tell "no key yet" from "key unavailable".
class SecureKeyBackend {
public:
    virtual ~SecureKeyBackend() = default;

    // A short stable name of the place ("keychain", "file"), recorded beside the store.
    [[nodiscard]] virtual QString location() const = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<QByteArray>> readKey() = 0;
    [[nodiscard]] virtual QCoro::Task<> writeKey(QByteArray key) = 0;
};

// The key in a file readable and writable by the user only (0600), written atomically.
class FileSecureKeyBackend final : public SecureKeyBackend {
public:
    explicit FileSecureKeyBackend(QString filePath);

    [[nodiscard]] QString location() const override { return QStringLiteral("file"); }
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> readKey() override;
    [[nodiscard]] QCoro::Task<> writeKey(QByteArray key) override;

    [[nodiscard]] QString filePath() const { return m_filePath; }

private:
    QString m_filePath;
};

// The key in the operating system's keychain through QtKeychain.
class KeychainSecureKeyBackend final : public SecureKeyBackend {
public:
    KeychainSecureKeyBackend(QString service, QString entry);

    [[nodiscard]] QString location() const override { return QStringLiteral("keychain"); }
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> readKey() override;
    [[nodiscard]] QCoro::Task<> writeKey(QByteArray key) override;

private:
    QString m_service;
    QString m_entry;
};
