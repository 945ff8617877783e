#pragma once

// Building blocks of a player's recovery loop: health tracking and stall detection, the
// reconnect schedule with its back-off, and the reachability probe. PlaybackRecoveryLoop
// (playback_recovery_loop.h) puts them together once for the movie and series players and live
// TV; this is how it uses them:
//
//     PlaybackHealthTracker m_health;
//     ReconnectSchedule m_reconnect;
//     ReachabilityProbe m_probe{lookup, AppSettings::reachabilityProbeHost()};
//
//     // every value change of the active handle, and every watchdog tick (each 2 s):
//     m_health.update(handle->value(), clock.nowMs());
//     if (auto stall = m_health.detectStall(handle->value(), clock.nowMs()))
//         interrupt(stall->details, stall->reason);        // "buffering-stall", ...
//
//     // scheduling a reconnect (delays 2, 5, 10, 15, 15, ... s; 0 when immediate):
//     if (m_reconnect.isPending() && !immediate) return;   // the pending attempt stands
//     const auto delay = m_reconnect.takeDelay(immediate);
//     m_probe.start(this, [this] { return stillReconnecting(); },
//                   [this] { if (!m_reconnect.isDueSoon(clock.nowMs())) scheduleNow(); });
//     m_reconnect.arm(delay, this, [this] { runAttempt(); });
//
//     // the flow ends (success, pause, exit): m_reconnect.cancel(); m_probe.stop();
//     // m_reconnect.resetBackoff() unless the back-off is kept.
//
// Time comes from Clock::instance(), so tests drive all of it with a VirtualClock and a
// FakeHostLookup. UI thread only.

#include "platform/async/clock.h"
#include "platform/async/lifetime_guard.h"
#include "platform/media/video_player_value.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

class HostLookup;

namespace PlaybackRecovery {
inline constexpr std::chrono::milliseconds watchdogPeriod{2000};
inline constexpr std::chrono::milliseconds bufferingStallLimit{12000};
inline constexpr std::chrono::milliseconds positionStallLimit{15000};
inline constexpr std::array<std::chrono::milliseconds, 4> reconnectBackoff{
    std::chrono::milliseconds(2000), std::chrono::milliseconds(5000), std::chrono::milliseconds(10000),
    std::chrono::milliseconds(15000)};
inline constexpr std::chrono::milliseconds probePeriod{2000};
inline constexpr std::chrono::milliseconds probeLookupTimeout{2000};
// A pending attempt due within this margin is left to its timer.
inline constexpr std::chrono::milliseconds expediteMargin{800};
} // namespace PlaybackRecovery

// Why a watched stream counts as stalled: reason "buffering-stall", "position-stall" or
// "playback-stopped", details "bufferingFor=<s>s" or "stalledFor=<s>s" (whole seconds).
struct PlaybackStall {
    QString reason;
    QString details;
};

// When a stream last made progress and since when it buffers.
class PlaybackHealthTracker {
public:
    // A new handle became active.
    void reset(const VideoPlayerValue &value, qint64 nowMs);
    // Answers true when the position moved.
    bool update(const VideoPlayerValue &value, qint64 nowMs);
    // A seek landed: progress now, at `position`.
    void markProgress(std::chrono::microseconds position, qint64 nowMs);
    // Forgets the progress and buffering times (the watchdog stopped); keeps the last position.
    void clearTimes();
    // Also forgets the last position.
    void clear();

    // For an initialised value without error: buffering for 12 s or more, playing without
    // progress for 15 s or more, or neither playing nor buffering for 15 s or more since the
    // last progress. Values with an error or not initialised never count as stalled.
    [[nodiscard]] std::optional<PlaybackStall> detectStall(const VideoPlayerValue &value, qint64 nowMs) const;

    [[nodiscard]] std::chrono::microseconds lastPosition() const { return m_lastPosition; }
    [[nodiscard]] std::optional<qint64> lastProgressAtMs() const { return m_lastProgressAtMs; }
    [[nodiscard]] std::optional<qint64> bufferingSinceMs() const { return m_bufferingSinceMs; }

private:
    std::chrono::microseconds m_lastPosition{0};
    std::optional<qint64> m_lastProgressAtMs;
    std::optional<qint64> m_bufferingSinceMs;
};

// The one pending reconnect attempt and the back-off of delayed ones.
class ReconnectSchedule {
public:
    ReconnectSchedule() = default;
    ~ReconnectSchedule() { cancel(); }
    ReconnectSchedule(const ReconnectSchedule &) = delete;
    ReconnectSchedule &operator=(const ReconnectSchedule &) = delete;

    // 0 when immediate; otherwise the back-off delay, and the back-off moves on (up to its last).
    [[nodiscard]] std::chrono::milliseconds takeDelay(bool immediate);
    // Replaces a pending attempt. `onDue` runs after the timer and the due time are cleared; not
    // at all once `context` is destroyed.
    void arm(std::chrono::milliseconds delay, QObject *context, std::function<void()> onDue);
    // Answers whether an attempt was pending.
    bool cancel();
    void resetBackoff() { m_backoffIndex = 0; }

    [[nodiscard]] bool isPending() const { return m_timer.isActive(); }
    [[nodiscard]] std::optional<qint64> dueAtMs() const { return m_dueAtMs; }
    // An attempt is pending and due within the expedite margin.
    [[nodiscard]] bool isDueSoon(qint64 nowMs) const;
    [[nodiscard]] int backoffIndex() const { return m_backoffIndex; }

private:
    TimerHandle m_timer;
    std::optional<qint64> m_dueAtMs;
    int m_backoffIndex = 0;
};

// Looks a host name up every 2 s while a reconnect waits, and reports when the network is back.
// "Back" means: the host resolves after it failed to resolve at least once since start() or the
// last report; a host that resolves all along says nothing about the stream, and the back-off
// applies. Each outage is reported once.
class ReachabilityProbe {
public:
    ReachabilityProbe(HostLookup &lookup, QString host);
    ~ReachabilityProbe() { stop(); }
    ReachabilityProbe(const ReachabilityProbe &) = delete;
    ReachabilityProbe &operator=(const ReachabilityProbe &) = delete;

    // Starts the periodic lookups (first one a period later) unless they run; answers whether it
    // started. A tick looks up only when `shouldProbe` answers true and no lookup is in flight;
    // `onRestored` runs when the network is back and `shouldProbe` still answers true. Neither
    // runs once `context` is destroyed.
    bool start(QObject *context, std::function<bool()> shouldProbe, std::function<void()> onRestored);
    // Answers whether it was running. A lookup in flight is dropped; the outage is forgotten.
    bool stop();

    [[nodiscard]] bool isRunning() const { return m_timer.isActive(); }
    [[nodiscard]] bool isLookupInFlight() const { return m_inFlight; }
    // The host failed to resolve since start() or the last report.
    [[nodiscard]] bool hasSeenOutage() const { return m_sawOutage; }
    [[nodiscard]] const QString &host() const { return m_host; }

    // One lookup limited to 2 s: at least one address, the first with non-empty raw bytes.
    // Failures and the time-out answer false.
    [[nodiscard]] static QCoro::Task<bool> hasInternetConnection(HostLookup *lookup, QString host);

private:
    void tick();
    QCoro::Task<> probeOnce(LifetimeToken token);

    HostLookup &m_lookup;
    QString m_host;
    TimerHandle m_timer;
    QPointer<QObject> m_context;
    std::function<bool()> m_shouldProbe;
    std::function<void()> m_onRestored;
    bool m_inFlight = false;
    bool m_sawOutage = false;
    // Last: it dies first, so a lookup that ends late sees the probe gone.
    LifetimeGuard m_guard;
};
