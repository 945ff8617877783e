/*
 * Keeps the display awake by bringing the screen saver service in step with a wanted flag.
 * enable() and disable() record the wish, then settle() sends Inhibit or UnInhibit until the flag
 * and the held cookie agree. Both live in a State that the running coroutine co-owns, so a reply
 * arriving after the lock object is gone still finds valid memory. On Windows the default
 * constructor sets no bus, so settle() returns at once and the thread execution state does the
 * work.
 */
#include "platform/system/screen_wake_lock.h"

#include "platform/log/debug_log.h"

#include <QCoroSignal>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
constexpr int kCallTimeoutMs = 5000;

} // namespace

struct SystemScreenWakeLock::State {
    std::optional<QDBusConnection> bus;
    bool wanted = false;
    bool busy = false; // a call to the service is on its way
    // Holds a value from a successful Inhibit reply until its release is sent; UnInhibit needs it
    // as its argument.
    std::optional<uint> cookie;
};

namespace {

using State = SystemScreenWakeLock::State;

// Both parameters are taken by value because the coroutine frame must own them while it is
// suspended.
QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message)
{
    QDBusPendingCallWatcher watcher(bus.asyncCall(message, kCallTimeoutMs));
    if (!watcher.isFinished()) {
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    }
    co_return watcher.reply();
}

// Brings the service in step with what is wanted; one call at a time.
QCoro::Task<> settle(std::shared_ptr<State> state)
{
    // A second caller returns at once without waiting for the service: the loop already running
    // rereads `wanted` after its reply and carries out the newer wish.
    if (!state->bus || state->busy) {
        co_return;
    }
    state->busy = true;
    // If disable() comes while Inhibit is in flight and the reply brings cookie 7, `wanted` is
    // false but a cookie is held, so another round sends UnInhibit with 7.
    while (state->wanted != state->cookie.has_value()) {
        if (state->wanted) {
            QDBusMessage message =
                QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
            message << QCoreApplication::applicationName() << QStringLiteral("Playing video");
            const QDBusMessage reply = co_await call(*state->bus, message);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                logDebug(u"WakeLock", QStringLiteral("Inhibit failed: ") + reply.errorMessage());
                // Without this exit a missing service would be called again and again, since the
                // flag and the cookie would still differ. A later enable() tries afresh.
                break;
            }
            state->cookie = reply.arguments().constFirst().toUInt();
        } else {
            QDBusMessage message =
                QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
            message << *state->cookie;
            // Cleared before the wait, so a destructor running meanwhile does not release the same
            // cookie twice. A failed UnInhibit is therefore logged but not repeated.
            state->cookie.reset();
            const QDBusMessage reply = co_await call(*state->bus, message);
            if (reply.type() != QDBusMessage::ReplyMessage) {
                logDebug(u"WakeLock", QStringLiteral("UnInhibit failed: ") + reply.errorMessage());
            }
        }
    }
    state->busy = false;
}

} // namespace

SystemScreenWakeLock::SystemScreenWakeLock()
    : m_state(std::make_shared<State>())
{
#ifndef Q_OS_WIN
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_state->bus = bus;
    }
#endif
}

SystemScreenWakeLock::SystemScreenWakeLock(const QDBusConnection &bus)
    : m_state(std::make_shared<State>())
{
    if (bus.isConnected()) {
        m_state->bus = bus;
    }
}

SystemScreenWakeLock::~SystemScreenWakeLock()
{
    // The session bus drops the inhibition of a client that goes away; release it anyway.
    if (m_state->bus && m_state->cookie) {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
        message << *m_state->cookie;
        // A destructor cannot await, so the call is sent and its reply ignored.
        m_state->bus->asyncCall(message);
    }
#ifdef Q_OS_WIN
    if (m_state->wanted) {
        SetThreadExecutionState(ES_CONTINUOUS);
    }
#endif
}

QCoro::Task<> SystemScreenWakeLock::enable()
{
    m_state->wanted = true;
#ifdef Q_OS_WIN
    // ES_CONTINUOUS makes the request last until the next such call from this thread; passed
    // alone, as in disable(), it clears the other flags.
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
#endif
    co_await settle(m_state);
}

QCoro::Task<> SystemScreenWakeLock::disable()
{
    m_state->wanted = false;
#ifdef Q_OS_WIN
    SetThreadExecutionState(ES_CONTINUOUS);
#endif
    co_await settle(m_state);
}

bool SystemScreenWakeLock::isEnabled() const { return m_state->wanted; }

QCoro::Task<> FakeScreenWakeLock::enable()
{
    m_enabled = true;
    m_calls << QStringLiteral("enable");
    co_return;
}

QCoro::Task<> FakeScreenWakeLock::disable()
{
    m_enabled = false;
    m_calls << QStringLiteral("disable");
    co_return;
}
