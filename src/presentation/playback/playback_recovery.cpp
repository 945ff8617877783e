/*
 * Holds the time-driven parts of stream recovery: judging from player values whether a stream has
 * stalled, timing the next reconnect, and polling name resolution to notice that the network came
 * back. The parts don't call one another; their owner feeds in values and the current time and
 * acts on the answers. Health tracking is bookkeeping without a timer, while the schedule and the
 * probe each hold one timer from the shared clock.
 */
#include "presentation/playback/playback_recovery.h"

#include "platform/async/with_timeout.h"
#include "platform/system/host_lookup.h"

#include <QHostAddress>

using namespace std::chrono_literals;

namespace {

// Integer division drops the remainder, so 12900 ms reads as 12s.
QString wholeSeconds(qint64 elapsedMs) { return QString::number(elapsedMs / 1000) + QLatin1Char('s'); }

// The address's raw bytes: 4 for IPv4, 16 for IPv6, none for a null address.
bool hasRawBytes(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol || address.protocol() == QAbstractSocket::IPv6Protocol;
}

} // namespace

void PlaybackHealthTracker::reset(const VideoPlayerValue &value, qint64 nowMs)
{
    m_lastPosition = value.position;
    m_lastProgressAtMs = nowMs;
    // A handle that is already buffering has its limit counted from now, not from when its
    // buffering began.
    m_bufferingSinceMs = value.isBuffering ? std::optional<qint64>(nowMs) : std::nullopt;
}

bool PlaybackHealthTracker::update(const VideoPlayerValue &value, qint64 nowMs)
{
    bool moved = false;
    // Any difference counts as progress, a jump backwards included.
    if (value.position != m_lastPosition) {
        m_lastPosition = value.position;
        m_lastProgressAtMs = nowMs;
        moved = true;
    } else if (!m_lastProgressAtMs && (value.isPlaying || value.isBuffering)) {
        // Starts the stall clock for a stream not yet seen moving, for instance after clearTimes.
        // A value that neither plays nor buffers gets no start time here, so it can't be reported
        // as stopped.
        m_lastProgressAtMs = nowMs;
    }
    if (value.isBuffering) {
        // The first time is kept, so the span covers one unbroken stretch of buffering.
        if (!m_bufferingSinceMs)
            m_bufferingSinceMs = nowMs;
    } else {
        m_bufferingSinceMs.reset();
    }
    return moved;
}

void PlaybackHealthTracker::markProgress(std::chrono::microseconds position, qint64 nowMs)
{
    m_lastPosition = position;
    m_lastProgressAtMs = nowMs;
}

void PlaybackHealthTracker::clearTimes()
{
    m_lastProgressAtMs.reset();
    m_bufferingSinceMs.reset();
}

void PlaybackHealthTracker::clear()
{
    clearTimes();
    m_lastPosition = 0us;
}

std::optional<PlaybackStall> PlaybackHealthTracker::detectStall(const VideoPlayerValue &value, qint64 nowMs) const
{
    if (value.hasError() || !value.isInitialized)
        return std::nullopt;
    // Buffering is tested first and has the shorter limit. Buffering since 1000 with now at 13000
    // gives 12000, which just reaches it and reports bufferingFor=12s.
    if (m_bufferingSinceMs && nowMs - *m_bufferingSinceMs >= PlaybackRecovery::bufferingStallLimit.count())
        return PlaybackStall{QStringLiteral("buffering-stall"),
                             QStringLiteral("bufferingFor=") + wholeSeconds(nowMs - *m_bufferingSinceMs)};
    if (!m_lastProgressAtMs)
        return std::nullopt;
    const qint64 stalledMs = nowMs - *m_lastProgressAtMs;
    const bool overLimit = stalledMs >= PlaybackRecovery::positionStallLimit.count();
    if (value.isPlaying)
        return overLimit ? std::optional<PlaybackStall>(PlaybackStall{
                   QStringLiteral("position-stall"), QStringLiteral("stalledFor=") + wholeSeconds(stalledMs)})
                         : std::nullopt;
    // The stream isn't playing here. Buffering below its own limit is not reported as stopped,
    // however old the last progress is.
    if (value.isBuffering || !overLimit)
        return std::nullopt;
    return PlaybackStall{QStringLiteral("playback-stopped"), QStringLiteral("stalledFor=") + wholeSeconds(stalledMs)};
}

std::chrono::milliseconds ReconnectSchedule::takeDelay(bool immediate)
{
    if (immediate)
        return 0ms;
    // Successive delayed calls read index 0, 1, 2, 3, 3 and return 2000, 5000, 10000, 15000, 15000
    // ms. Stopping at the last entry keeps at() in range.
    const auto delay = PlaybackRecovery::reconnectBackoff.at(std::size_t(m_backoffIndex));
    if (m_backoffIndex < int(PlaybackRecovery::reconnectBackoff.size()) - 1)
        ++m_backoffIndex;
    return delay;
}

void ReconnectSchedule::arm(std::chrono::milliseconds delay, QObject *context, std::function<void()> onDue)
{
    m_timer.cancel();
    Clock &clock = Clock::instance();
    m_dueAtMs = clock.nowMs() + delay.count();
    m_timer = clock.singleShot(delay, context, [this, onDue = std::move(onDue)] {
        // Cleared before the callback, so that an onDue that schedules again isn't turned away
        // because of the attempt that just came due.
        m_timer = TimerHandle();
        m_dueAtMs.reset();
        onDue();
    });
}

bool ReconnectSchedule::cancel()
{
    // Read first, because cancelling would lose the answer.
    const bool pending = m_timer.isActive();
    m_timer.cancel();
    m_timer = TimerHandle();
    m_dueAtMs.reset();
    return pending;
}

bool ReconnectSchedule::isDueSoon(qint64 nowMs) const
{
    // True with 800 ms left or when overdue, false with 801 ms left or nothing armed.
    return m_dueAtMs && *m_dueAtMs - nowMs <= PlaybackRecovery::expediteMargin.count();
}

ReachabilityProbe::ReachabilityProbe(HostLookup &lookup, QString host)
    : m_lookup(lookup)
    , m_host(std::move(host))
{}

bool ReachabilityProbe::start(QObject *context, std::function<bool()> shouldProbe, std::function<void()> onRestored)
{
    // A running probe keeps the callbacks and context of its first start; the new ones are
    // dropped.
    if (m_timer.isActive())
        return false;
    m_context = context;
    m_shouldProbe = std::move(shouldProbe);
    m_onRestored = std::move(onRestored);
    m_sawOutage = false;
    m_timer = Clock::instance().repeating(PlaybackRecovery::probePeriod, context, [this] { tick(); });
    return true;
}

bool ReachabilityProbe::stop()
{
    const bool running = m_timer.isActive();
    m_timer.cancel();
    m_timer = TimerHandle();
    // Makes a suspended probeOnce return before it touches any member, which is why m_inFlight can
    // be cleared although the lookup may still be going on.
    m_guard.invalidate();
    m_inFlight = false;
    m_sawOutage = false;
    return running;
}

void ReachabilityProbe::tick()
{
    if (m_inFlight || !m_context || (m_shouldProbe && !m_shouldProbe()))
        return;
    m_inFlight = true;
    probeOnce(m_guard.token());
}

QCoro::Task<> ReachabilityProbe::probeOnce(LifetimeToken token)
{
    QCoro::Task<bool> lookup = hasInternetConnection(&m_lookup, m_host);
    const bool reachable = co_await lookup;
    if (!token)
        co_return; // stopped or destroyed meanwhile
    m_inFlight = false;
    if (!m_context)
        co_return;
    if (!reachable) {
        m_sawOutage = true;
        co_return;
    }
    // When shouldProbe refuses, the outage stays on record, so a later successful lookup can still
    // report it.
    if (!m_sawOutage || (m_shouldProbe && !m_shouldProbe()))
        co_return;
    // One report per outage: afterwards the back-off applies again until the host fails anew.
    m_sawOutage = false;
    if (m_onRestored)
        m_onRestored();
}

QCoro::Task<bool> ReachabilityProbe::hasInternetConnection(HostLookup *lookup, QString host)
{
    try {
        QCoro::Task<QList<QHostAddress>> resolving = lookup->lookup(host, PlaybackRecovery::probeLookupTimeout);
        QCoro::Task<QList<QHostAddress>> limited =
            withTimeout(std::move(resolving), PlaybackRecovery::probeLookupTimeout);
        const QList<QHostAddress> addresses = co_await limited;
        co_return !addresses.isEmpty() && hasRawBytes(addresses.first());
    } catch (...) {
        // Thanks to this catch probeOnce needs no error handling: a failed lookup simply marks an
        // outage.
        co_return false;
    }
}
