/*
 * Translates application state changes into calls on the playback registry. The notifier created
 * by attach feeds didChangeAppLifecycleState, which drops repeats and then stops playback,
 * schedules a stop or reports the return to the foreground. A single timer handle holds the
 * delayed stop, so at most one is pending. Registry calls are started and not awaited.
 */
#include "presentation/services/app_lifecycle_manager.h"

#include "platform/log/debug_log.h"
#include "presentation/services/playback_registry.h"

#include <QGuiApplication>

namespace {
QString sourceFor(AppLifecycleState state) { return QStringLiteral("appLifecycle:") + appLifecycleStateName(state); }
} // namespace

AppLifecycleManager &AppLifecycleManager::instance()
{
    // Asking for the registry here completes its construction first, so it is destroyed after the
    // manager that holds a reference to it.
    static AppLifecycleManager manager(PlaybackRegistry::instance());
    return manager;
}

AppLifecycleManager::AppLifecycleManager(PlaybackRegistry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{}

// The timer callback captures this, so it must not fire once the manager is gone.
AppLifecycleManager::~AppLifecycleManager() { m_pendingStop.cancel(); }

void AppLifecycleManager::attach()
{
    if (m_attached)
        return;
    // Set before the application is checked: attach has to be called after the QGuiApplication
    // exists, as a later call returns at once.
    m_attached = true;
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    m_notifier = std::make_unique<AppLifecycleNotifier>();
    m_notifier->bindToApplication(application);
    connect(m_notifier.get(), &AppLifecycleNotifier::stateChanged, this,
            &AppLifecycleManager::didChangeAppLifecycleState);
}

void AppLifecycleManager::didChangeAppLifecycleState(AppLifecycleState state)
{
    // A repeated paused therefore does not restart the delay.
    if (m_lastState == state)
        return;
    m_lastState = state;
    logDebug(u"Lifecycle", QStringLiteral("state=") + appLifecycleStateName(state));
    switch (state) {
    case AppLifecycleState::detached:
        cancelPendingBackgroundStop(QStringLiteral("detached"));
        stopAllPlayback(state);
        break;
    case AppLifecycleState::resumed: {
        cancelPendingBackgroundStop(QStringLiteral("resumed"));
        // A QCoro task starts at once and runs on after its Task object is dropped, so the hooks
        // need no await.
        auto resumed = m_registry.notifyForegroundResumed(sourceFor(state));
        Q_UNUSED(resumed);
        break;
    }
    case AppLifecycleState::paused: scheduleBackgroundStop(state); break;
    // A pending stop is left running: paused at 0 ms and hidden at 500 ms still stops at 1600 ms.
    case AppLifecycleState::inactive:
    case AppLifecycleState::hidden: break;
    }
}

void AppLifecycleManager::scheduleBackgroundStop(AppLifecycleState state)
{
    // Paused again after inactive starts a full new delay, replacing the earlier timer.
    m_pendingStop.cancel();
    logDebug(u"Lifecycle", QStringLiteral("schedule stop state=") + appLifecycleStateName(state)
                               + QStringLiteral(" delay=") + QString::number(backgroundStopDelay.count())
                               + QStringLiteral("ms"));
    m_pendingStop = Clock::instance().singleShot(backgroundStopDelay, this, [this, state] {
        // Drops the fired timer's handle before the stop begins.
        m_pendingStop = TimerHandle();
        logDebug(u"Lifecycle", QStringLiteral("run scheduled stop state=") + appLifecycleStateName(state));
        stopAllPlayback(AppLifecycleState::paused);
    });
}

void AppLifecycleManager::cancelPendingBackgroundStop(const QString &reason)
{
    if (!m_pendingStop.isActive())
        return;
    logDebug(u"Lifecycle", QStringLiteral("cancel scheduled stop reason=") + reason);
    m_pendingStop.cancel();
    m_pendingStop = TimerHandle();
}

void AppLifecycleManager::stopAllPlayback(AppLifecycleState state)
{
    // The registry swallows its owners' failures; the stop runs on by itself.
    auto stop = m_registry.pauseAndStopAllPlayback(sourceFor(state));
    Q_UNUSED(stop);
}

#include "moc_app_lifecycle_manager.cpp"
