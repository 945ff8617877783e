#pragma once

// The one recovery loop of a player that wants its stream to keep playing: the stall watchdog,
// the interruption that releases the stalled handle, the reconnect schedule with its back-off,
// the attempt, and the reachability probe that brings an attempt forward once the network is
// back. The movie and series players and live TV each own one and answer its questions through
// PlaybackRecoveryLoop::Host:
//
//     class Player : public QObject, private PlaybackRecoveryLoop::Host { ... };
//     PlaybackRecoveryLoop m_recovery{*this, this, [] { return std::make_unique<ReachabilityProbe>(...); }};
//
//     m_recovery.startWatchdog(handle, session);              // after a successful start
//     m_recovery.interrupt(details, "player-error", session); // a reported failure
//     m_recovery.scheduleReconnect(session, reason);          // a failed switch
//     m_recovery.stopFlow(reason);                            // success, pause, exit
//
// `session` tells stale work apart: the loop passes it back to the host, which answers whether
// it is still the current one (a player without sessions passes 0 throughout). Debug lines are
// "<step> " + Host::recoverySubject() + ... + Host::recoverySessionSuffix(), e.g.
// "scheduleReconnect stream=<url> delayMs=2000 immediate=false nextBackoffIndex=1 reason=...".
// UI thread only; time comes from Clock::instance().

#include "platform/async/clock.h"
#include "platform/async/lifetime_guard.h"
#include "presentation/playback/playback_recovery.h"
#include "presentation/playback/video_player_adapter.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class PlaybackRecoveryLoop {
public:
    class Host {
    public:
        virtual ~Host() = default;
        Host() = default;
        Host(const Host &) = delete;
        Host &operator=(const Host &) = delete;

        // The tag of the debug lines and detached tasks ("MoviePlayerController", ...).
        [[nodiscard]] virtual QString recoveryTag() const = 0;
        virtual void recoveryLog(const QString &line) const = 0;
        // "stream=<url>" or "channel=<id>".
        [[nodiscard]] virtual QString recoverySubject() const = 0;
        // "" or " session=<n>".
        [[nodiscard]] virtual QString recoverySessionSuffix(int session) const = 0;
        // What a reconnect would play again (a stream URL, a channel id): an interruption whose
        // target changed while it released the handle schedules nothing.
        [[nodiscard]] virtual QString recoveryTarget() const = 0;

        // Whether `session` is the current one (not disposed, no newer play session).
        [[nodiscard]] virtual bool isCurrentRecoverySession(int session) const = 0;
        // Whether `session` still wants its stream (current, playback wanted, something to play).
        [[nodiscard]] virtual bool wantsRecovery(int session) const = 0;
        // Whether `handle` is the active one of `session`.
        [[nodiscard]] virtual bool isWatchedHandle(int session, const VideoPlayerController *handle) const = 0;
        // A switch runs: an attempt now is skipped.
        [[nodiscard]] virtual bool isSwitchRunning() const = 0;
        // A value that counts as the stream's end is never a stall.
        [[nodiscard]] virtual bool isRecoveryPlaybackEnded(const VideoPlayerValue &value) const = 0;
        // The position moved (a watchdog tick saw it).
        virtual void onRecoveryProgress() {}
        // Whether the probe should look the host up now.
        [[nodiscard]] virtual bool shouldProbeReachability(int session) const = 0;

        // The interruption begins (before the handle is released): show the reconnecting state.
        virtual void onPlaybackInterrupted(const QString &reason) = 0;
        // Pauses and disposes the active handle.
        virtual QCoro::Task<> releaseForRecovery() = 0;
        // A reconnect is scheduled: show the reconnecting state.
        virtual void onReconnectScheduled(const QString &reason) = 0;
        // The flow stopped: the reconnecting state ends.
        virtual void onReconnectFlowStopped() = 0;
        // Plays the stream again; logs its own "runReconnectAttempt ..." line.
        virtual QCoro::Task<> runRecoveryAttempt(int session, QString trigger) = 0;
    };

    using ProbeFactory = std::function<std::unique_ptr<ReachabilityProbe>()>;

    // `context` owns the timers (they stop with it); `makeProbe` runs once, when a reconnect
    // first needs the probe.
    PlaybackRecoveryLoop(Host &host, QObject *context, ProbeFactory makeProbe);
    ~PlaybackRecoveryLoop();
    PlaybackRecoveryLoop(const PlaybackRecoveryLoop &) = delete;
    PlaybackRecoveryLoop &operator=(const PlaybackRecoveryLoop &) = delete;

    // Watches `handle` every 2 s while the session wants its stream; a running watchdog is
    // stopped first. `resetTracking`: the health tracking starts afresh from the handle's value.
    void startWatchdog(const VideoPlayerControllerPtr &handle, int session, bool resetTracking);
    // Also forgets the progress and buffering times.
    void stopWatchdog(const QString &reason);

    // Releases the handle and schedules a reconnect; a report while one is handled is dropped.
    QCoro::Task<> handleInterruption(QString details, QString reason, int session);
    // The same, detached.
    void interrupt(const QString &details, const QString &reason, int session);

    // The next attempt after the back-off (2, 5, 10, 15, 15, ... s), or at once; a pending
    // attempt stands unless this one is immediate.
    void scheduleReconnect(int session, const QString &reason, bool immediate = false);
    QCoro::Task<> runAttempt(int session, QString trigger);
    void cancelTimer(const QString &reason);
    // Cancels the pending attempt, stops the probe and ends the reconnecting state; the
    // back-off starts over unless `resetBackoff` is false.
    void stopFlow(const QString &reason, bool resetBackoff = true);
    void stopProbe(const QString &reason);
    // Stops every timer without a word (disposal).
    void shutDown();

    [[nodiscard]] PlaybackHealthTracker &health() { return m_health; }
    [[nodiscard]] const PlaybackHealthTracker &health() const { return m_health; }
    [[nodiscard]] const ReconnectSchedule &schedule() const { return m_reconnect; }
    [[nodiscard]] bool isWatchdogRunning() const { return m_watchdog.isActive(); }
    [[nodiscard]] bool isProbeRunning() const { return m_probe && m_probe->isRunning(); }
    [[nodiscard]] bool isBusy(int session) const { return m_busySession == session; }

private:
    void tick(int session, const std::weak_ptr<VideoPlayerController> &watched);
    void startProbeIfNeeded(int session);
    void clearBusy(int session);
    [[nodiscard]] static QString flag(bool value);

    Host &m_host;
    QObject *m_context;
    ProbeFactory m_makeProbe;
    PlaybackHealthTracker m_health;
    TimerHandle m_watchdog;
    ReconnectSchedule m_reconnect;
    std::unique_ptr<ReachabilityProbe> m_probe;
    // The session whose interruption or attempt runs.
    std::optional<int> m_busySession;
    // Last: it dies first, so suspended steps see the loop gone.
    LifetimeGuard m_guard;
};
