/*
 * Routes named calls to registered coroutine handlers and turns their standard exceptions into the
 * channel's own error type. invoke() looks up the handler, awaits it and passes on its answer. The
 * desktop handler asks for its window on each call, so it follows a window that is created or
 * replaced later.
 */
#include "platform/system/window_channel.h"

#include <QWindow>

void WindowChannel::setHandler(const QString &method, Handler handler)
{
    m_handlers.insert(method, std::move(handler));
}

void WindowChannel::removeHandler(const QString &method) { m_handlers.remove(method); }

QCoro::Task<std::optional<QVariant>> WindowChannel::invoke(QString method, QVariant argument)
{
    // A copy kept in the coroutine frame, so the closure outlives its removal or replacement in
    // the table while the call is suspended.
    const Handler handler = m_handlers.value(method);
    if (!handler) {
        co_return std::nullopt;
    }
    try {
        co_return co_await handler(std::move(argument));
    } catch (const WindowChannelError &) {
        throw;
    } catch (const std::exception &e) {
        throw WindowChannelError(QString::fromUtf8(e.what()));
    }
}

namespace {

// A free coroutine with by-value parameters: the handler's closure may be gone while it runs.
QCoro::Task<QVariant> setWindowFullscreen(std::function<QWindow *()> window, QVariant argument)
{
    // The type must match exactly: an integer 1 or the text "true" is refused, not converted.
    if (argument.typeId() != QMetaType::Bool) {
        throw WindowChannelError(QStringLiteral("setFullscreen takes one boolean"));
    }
    QWindow *target = window ? window() : nullptr;
    if (!target) {
        co_return QVariant(false);
    }
    if (argument.toBool()) {
        target->showFullScreen();
    } else {
        target->showNormal();
    }
    co_return QVariant(true);
}

} // namespace

void WindowChannel::installDesktopHandlers(std::function<QWindow *()> window)
{
    setHandler(QString::fromLatin1(kSetFullscreen),
               [window](QVariant argument) { return setWindowFullscreen(window, std::move(argument)); });
}
