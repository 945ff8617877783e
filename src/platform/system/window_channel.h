#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <optional>

class QWindow;

// An error answered by a channel's handler.
class WindowChannelError : public std::exception {
public:
    explicit WindowChannelError(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {}
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
    QByteArray m_what;
};

// The desktop window channel "orvane/window": named methods answered by the desktop host.
// invoke() gives the handler's answer, none when no handler is registered for the method (the
// call is then ignored), and throws WindowChannelError when the handler fails. UI thread only.
class WindowChannel {
public:
    using Handler = std::function<QCoro::Task<QVariant>(QVariant argument)>;

    static constexpr auto kName = "orvane/window";
    static constexpr auto kSetFullscreen = "setFullscreen";

    void setHandler(const QString &method, Handler handler);
    void removeHandler(const QString &method);
    [[nodiscard]] QCoro::Task<std::optional<QVariant>> invoke(QString method, QVariant argument);

    // The host side for a desktop window: "setFullscreen" (one boolean) shows `window` full
    // screen or back to normal and answers true; without a window it answers false.
    void installDesktopHandlers(std::function<QWindow *()> window);

private:
    QHash<QString, Handler> m_handlers;
};
