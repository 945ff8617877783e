#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Failures of live TV's own loaders that are not transport failures. The controller turns each
// kind into a text of its own.
class LiveTvException : public std::exception {
public:
    explicit LiveTvException(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {}

    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }
    [[nodiscard]] const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
    QByteArray m_what;
};

// A bad or empty playlist location, or a text that cannot be a playlist.
class PlaylistFormatException : public LiveTvException {
public:
    using LiveTvException::LiveTvException;
};

// A local playlist file that cannot be read, or is not valid UTF-8.
class PlaylistFileException : public LiveTvException {
public:
    PlaylistFileException(QString message, QString path)
        : LiveTvException(std::move(message))
        , m_path(std::move(path))
    {}
    [[nodiscard]] const QString &path() const noexcept { return m_path; }

private:
    QString m_path;
};

// A state in which the operation cannot run (no live source at all). Its description is
// "Bad state: " followed by the message.
class LiveTvStateException : public LiveTvException {
public:
    using LiveTvException::LiveTvException;
    [[nodiscard]] QString description() const { return QStringLiteral("Bad state: ") + message(); }
};
