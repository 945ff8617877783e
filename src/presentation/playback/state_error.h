#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// An operation asked of an object in a state that does not allow it. Its text form is
// "Bad state: " followed by the message.
class StateError : public std::exception {
public:
    explicit StateError(QString message)
        : m_message(std::move(message))
    {
        m_utf8 = toString().toUtf8();
    }

    [[nodiscard]] const QString &message() const noexcept { return m_message; }
    [[nodiscard]] QString toString() const { return QStringLiteral("Bad state: ") + m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
