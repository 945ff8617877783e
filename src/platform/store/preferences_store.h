#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

// A preferences operation that could not be carried out (file not writable, injected failure).
class PreferencesStoreException : public std::exception {
public:
    explicit PreferencesStoreException(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {}

    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
    QByteArray m_what;
};

// Simple typed values by key (text, boolean). A missing key reads as none (text) or false.
// Operations are asynchronous so that a store can fail or complete late; a failure throws.
// UI thread only.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> getString(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<bool> getBool(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<> setString(QString key, QString value) = 0;
    [[nodiscard]] virtual QCoro::Task<> setBool(QString key, bool value) = 0;
    [[nodiscard]] virtual QCoro::Task<> remove(QString key) = 0;
};
