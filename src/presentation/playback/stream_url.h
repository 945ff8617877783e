#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <exception>

// A stream URL that cannot be parsed into a URL with a scheme.
class StreamUrlFormatError : public std::exception {
public:
    explicit StreamUrlFormatError(QString message = QStringLiteral("Invalid stream URL"))
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {}
    [[nodiscard]] const QString &message() const noexcept { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The text as a URL when it parses with a scheme; else the text with the characters a full URL
// may not hold percent-encoded, when that parses with a scheme; else StreamUrlFormatError.
[[nodiscard]] QUrl parseStreamUrl(const QString &text);
