/*
 * Runs the recovery of one player's stream as a cycle driven by timers and the host. A stall or a
 * reported failure releases the handle and arms a reconnect; when that is due the host is asked to
 * play again, and a probe can bring the moment forward. Before it interrupts, schedules or
 * attempts, the loop asks the host whether the session still wants its stream, so outdated work
 * falls away. Release and attempt are coroutines that share one busy marker, which keeps them from
 * overlapping within a session. An attempt that fails is not repeated from here; the host has to
 * call scheduleReconnect.
 */
#include "presentation/playback/playback_recovery_loop.h"

#include "platform/async/start_detached.h"

#include <exception>

PlaybackRecoveryLoop::PlaybackRecoveryLoop(Host &host, QObject *context, ProbeFactory makeProbe)
    : m_host(host)
    , m_context(context)
    , m_makeProbe(std::move(makeProbe))
{}

PlaybackRecoveryLoop::~PlaybackRecoveryLoop() { shutDown(); }

QString PlaybackRecoveryLoop::flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// ---- Watchdog ----

void PlaybackRecoveryLoop::startWatchdog(const VideoPlayerControllerPtr &handle, int session, bool resetTracking)
{
    if (!handle || !m_host.wantsRecovery(session))
        return;
    // Stopping wipes the health times, so it has to come before the reset below, which sets them
    // anew.
    if (m_watchdog.isActive())
        stopWatchdog(QStringLiteral("startStallWatchdog"));
    if (resetTracking)
        m_health.reset(handle->value(), Clock::instance().nowMs());
    // Held weakly, so the timer doesn't keep alive a handle that the player has let go.
    std::weak_ptr<VideoPlayerController> watched = handle;
    m_watchdog = Clock::instance().repeating(PlaybackRecovery::watchdogPeriod, m_context,
                                             [this, session, watched] { tick(session, watched); });
}

void PlaybackRecoveryLoop::stopWatchdog(const QString &reason)
{
    if (m_watchdog.isActive()) {
        m_host.recoveryLog(QStringLiteral("stopStallWatchdog reason=") + reason);
        m_watchdog.cancel();
    }
    m_watchdog = TimerHandle();
    // Old times must not outlive the watchdog: after a 20 s pause, the first tick of a resumed
    // stream could otherwise report a position stall.
    m_health.clearTimes();
}

void PlaybackRecoveryLoop::tick(int session, const std::weak_ptr<VideoPlayerController> &watched)
{
    const VideoPlayerControllerPtr handle = watched.lock();
    // A tick for an outdated handle or session does nothing, but the timer goes on until
    // stopWatchdog or a new start.
    if (!handle || !m_host.isWatchedHandle(session, handle.get()) || !m_host.wantsRecovery(session))
        return;
    // A copy, so whatever onRecoveryProgress does to the handle leaves the value judged below
    // unchanged.
    const VideoPlayerValue value = handle->value();
    const qint64 now = Clock::instance().nowMs();
    if (m_health.update(value, now))
        m_host.onRecoveryProgress();
    if (value.hasError() || !value.isInitialized || m_host.isRecoveryPlaybackEnded(value))
        return;
    if (const std::optional<PlaybackStall> stall = m_health.detectStall(value, now))
        interrupt(stall->details, stall->reason, session);
}

// ---- Interruption ----

void PlaybackRecoveryLoop::interrupt(const QString &details, const QString &reason, int session)
{
    startDetached(handleInterruption(details, reason, session), m_host.recoveryTag(), u"handlePlaybackInterruption");
}

QCoro::Task<> PlaybackRecoveryLoop::handleInterruption(QString details, QString reason, int session)
{
    // The marker holds one session: a second report for that session is dropped, while a report
    // for another wanted session passes and takes the marker over.
    if (!m_host.wantsRecovery(session) || isBusy(session))
        co_return;
    m_busySession = session;
    const LifetimeToken life = m_guard.token();
    // Kept for comparison after the release, during which the host may have moved on to another
    // stream.
    const QString target = m_host.recoveryTarget();
    m_host.recoveryLog(QStringLiteral("handlePlaybackInterruption ") + m_host.recoverySubject()
                       + QStringLiteral(" reason=") + reason + QStringLiteral(" details=") + details
                       + m_host.recoverySessionSuffix(session));
    // Both timers stop before the release, so that neither a due attempt nor another stall report
    // cuts into it.
    cancelTimer(QStringLiteral("playbackInterruption"));
    stopWatchdog(QStringLiteral("playbackInterruption"));
    m_host.onPlaybackInterrupted(reason);
    std::exception_ptr failure;
    try {
        QCoro::Task<> releasing = m_host.releaseForRecovery();
        co_await releasing;
    } catch (...) {
        // Held back until the busy marker is cleared; thrown straight away, it would leave the
        // session busy and block its later interruptions and attempts.
        failure = std::current_exception();
    }
    // The loop may have been destroyed while the release was suspended, and then no member may be
    // touched.
    if (!life.isAlive())
        co_return;
    // A watchdog stall ends up with a reason such as buffering-stall:bufferingFor=12s.
    if (!failure && m_host.wantsRecovery(session) && m_host.recoveryTarget() == target)
        scheduleReconnect(session, reason + QLatin1Char(':') + details);
    clearBusy(session);
    if (failure)
        std::rethrow_exception(failure);
}

// ---- Reconnect ----

void PlaybackRecoveryLoop::scheduleReconnect(int session, const QString &reason, bool immediate)
{
    if (!m_host.wantsRecovery(session))
        return;
    if (m_reconnect.isPending() && !immediate) {
        m_host.recoveryLog(QStringLiteral("scheduleReconnect skipped reason=") + reason
                           + m_host.recoverySessionSuffix(session) + QStringLiteral(" existingTimer=true"));
        return;
    }
    // Taken only after the check above, so a skipped request doesn't use up a back-off step.
    const std::chrono::milliseconds delay = m_reconnect.takeDelay(immediate);
    // Arming would replace the timer anyway; cancelling it here first gets the replacement logged.
    cancelTimer(QStringLiteral("scheduleReconnect:replace"));
    startProbeIfNeeded(session);
    m_host.onReconnectScheduled(reason);
    // The index logged is the one after takeDelay: an immediate request shows delayMs=0 and an
    // unchanged index.
    m_host.recoveryLog(QStringLiteral("scheduleReconnect ") + m_host.recoverySubject() + QStringLiteral(" delayMs=")
                       + QString::number(delay.count()) + QStringLiteral(" immediate=") + flag(immediate)
                       + QStringLiteral(" nextBackoffIndex=") + QString::number(m_reconnect.backoffIndex())
                       + QStringLiteral(" reason=") + reason + m_host.recoverySessionSuffix(session));
    const QString trigger = immediate ? QStringLiteral("immediate") : QStringLiteral("timer");
    m_reconnect.arm(delay, m_context, [this, session, trigger] {
        // Asked again when the timer fires, since a new session may have begun during the delay.
        // This decides only whether the session is current; runAttempt then checks that the stream
        // is still wanted.
        if (m_host.isCurrentRecoverySession(session))
            startDetached(runAttempt(session, trigger), m_host.recoveryTag(), u"runReconnectAttempt");
        else
            m_host.recoveryLog(QStringLiteral("scheduleReconnect timer ignored for stale session=")
                               + QString::number(session));
    });
}

QCoro::Task<> PlaybackRecoveryLoop::runAttempt(int session, QString trigger)
{
    const bool busy = isBusy(session) || m_host.isSwitchRunning();
    if (!m_host.wantsRecovery(session) || busy) {
        m_host.recoveryLog(QStringLiteral("runReconnectAttempt skipped trigger=") + trigger
                           + m_host.recoverySessionSuffix(session) + QStringLiteral(" busy=") + flag(busy));
        co_return;
    }
    // Set before the first suspension, so a failure reported through interrupt while the attempt
    // runs is dropped.
    m_busySession = session;
    const LifetimeToken life = m_guard.token();
    std::exception_ptr failure;
    try {
        QCoro::Task<> attempt = m_host.runRecoveryAttempt(session, trigger);
        co_await attempt;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!life.isAlive())
        co_return;
    clearBusy(session);
    if (failure)
        std::rethrow_exception(failure);
}

void PlaybackRecoveryLoop::cancelTimer(const QString &reason)
{
    if (m_reconnect.cancel())
        m_host.recoveryLog(QStringLiteral("cancelReconnectTimer reason=") + reason);
}

void PlaybackRecoveryLoop::stopFlow(const QString &reason, bool resetBackoff)
{
    cancelTimer(reason);
    stopProbe(reason);
    // When the back-off is kept, the next failure goes on from the current step, for example 10 s
    // at index 2.
    if (resetBackoff)
        m_reconnect.resetBackoff();
    m_host.onReconnectFlowStopped();
}

void PlaybackRecoveryLoop::clearBusy(int session)
{
    // Compared first, because another session may have set its own mark while this one was
    // suspended.
    if (m_busySession == session)
        m_busySession.reset();
}

// ---- Probe ----

void PlaybackRecoveryLoop::startProbeIfNeeded(int session)
{
    // A running probe keeps the session it was started with, so following another session takes a
    // stopProbe first.
    if (m_probe && m_probe->isRunning())
        return;
    if (!m_probe) {
        // A factory that returns null is asked again at the next schedule; until then recovery
        // rests on the back-off alone.
        m_probe = m_makeProbe();
        if (!m_probe)
            return;
    }
    m_host.recoveryLog(QStringLiteral("startReachabilityProbe") + m_host.recoverySessionSuffix(session));
    m_probe->start(
        m_context, [this, session] { return m_host.shouldProbeReachability(session); },
        [this, session] {
            // A pending attempt about to run is left to its timer.
            if (m_reconnect.isDueSoon(Clock::instance().nowMs()))
                return;
            m_host.recoveryLog(QStringLiteral("probeReachability restored=true expediteReconnect=true")
                               + m_host.recoverySessionSuffix(session));
            // Being immediate, this replaces the pending attempt and leaves the back-off index
            // alone. The probe is still running at this point, so it isn't started a second time.
            scheduleReconnect(session, QStringLiteral("reachability-restored"), true);
        });
}

void PlaybackRecoveryLoop::stopProbe(const QString &reason)
{
    if (m_probe && m_probe->stop())
        m_host.recoveryLog(QStringLiteral("stopReachabilityProbe reason=") + reason);
}

void PlaybackRecoveryLoop::shutDown()
{
    // Stops the timers directly instead of through cancelTimer, stopWatchdog and stopProbe,
    // because those log through the host, which may already be partly destroyed when the
    // destructor gets here.
    m_reconnect.cancel();
    m_watchdog.cancel();
    if (m_probe)
        m_probe->stop();
}
