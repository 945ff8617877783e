#pragma once

#include <QCoroTask>
#include <QString>
#include <QByteArray>

#include <exception>
#include <optional>

// A failure of the secure store (key unavailable, file not writable, ...). Callers decide
// what it means for them; the store never swallows it.
class SecureStorageException : public std::exception {
public:
    explicit SecureStorageException(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {}

    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
    QByteArray m_what;
};

// Text values by key, kept secret at rest. Every operation is asynchronous and may throw
// SecureStorageException. Operations on one store complete in the order they were started, so
// of several writes to one key the last one started wins. Use from the UI thread only.
class SecureStorage {
public:
    virtual ~SecureStorage() = default;

    // The value under `key`, or none when there is none (or it cannot be decrypted).
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a missing key is not an error.
    [[nodiscard]] virtual QCoro::Task<> remove(QString key) = 0;
};
