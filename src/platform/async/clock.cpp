/*
 * Provides timers, posted callbacks and coroutine delays behind one replaceable clock. The public
 * Clock calls funnel into schedule() and postImpl(): RealClock serves them with QTimer and the
 * event loop, while VirtualClock keeps its own entries and fires them only as advance() moves its
 * time. A timer and its TimerHandle share a ClockTimerState, through which cancellation reaches
 * the owning clock. Callbacks run through invokeGuarded(), so an exception ends there, and
 * ClockOverride swaps the installed clock for the length of a scope.
 */
#include "platform/async/clock.h"

#include "platform/log/credential_mask.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>

// `active` drops to false once, on cancellation or just before a one-shot callback runs.
struct ClockTimerState {
    bool active = true;
    // Set by the clock that owns the timer; releases what the timer holds.
    std::function<void()> onCancel;
};

namespace {

// Null means that no clock is installed and instance() falls back to the RealClock.
std::atomic<Clock *> g_installedClock{nullptr};

RealClock &realClock()
{
    static RealClock clock;
    return clock;
}

qint64 clampMs(std::chrono::milliseconds ms) { return std::max<qint64>(0, ms.count()); }

// Awaitable that resumes its coroutine from a timer of the given clock.
struct DelayAwaiter {
    Clock &clock;
    std::chrono::milliseconds duration;

    // Always suspends, so even a zero delay resumes from a timer callback and not inside the
    // caller.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        clock.singleShot(duration, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace

// ---- TimerHandle ----

TimerHandle::TimerHandle(std::shared_ptr<ClockTimerState> state)
    : m_state(std::move(state))
{}

// Safe to repeat: `active` is cleared and onCancel moved out before it is called, so a cancel()
// made while the callback's captures are being released returns at the check.
void TimerHandle::cancel()
{
    if (!m_state || !m_state->active)
        return;
    m_state->active = false;
    if (auto onCancel = std::move(m_state->onCancel))
        onCancel();
}

bool TimerHandle::isActive() const { return m_state && m_state->active; }

// ---- Clock ----

TimerHandle Clock::singleShot(std::chrono::milliseconds delay, std::function<void()> callback)
{
    return schedule(delay, false, nullptr, std::move(callback));
}

TimerHandle Clock::singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> callback)
{
    return schedule(delay, false, context, std::move(callback));
}

TimerHandle Clock::repeating(std::chrono::milliseconds interval, std::function<void()> callback)
{
    // At least 1 ms, because a repeating timer with interval 0 would stay due at the same instant
    // and VirtualClock::advance() would never get past it.
    return schedule(std::max(interval, std::chrono::milliseconds(1)), true, nullptr, std::move(callback));
}

TimerHandle Clock::repeating(std::chrono::milliseconds interval, QObject *context, std::function<void()> callback)
{
    return schedule(std::max(interval, std::chrono::milliseconds(1)), true, context, std::move(callback));
}

void Clock::post(std::function<void()> fn) { postImpl(std::move(fn)); }

QCoro::Task<> Clock::delay(std::chrono::milliseconds duration)
{
    DelayAwaiter awaiter{*this, duration};
    co_await awaiter;
}

Clock &Clock::instance()
{
    // Acquire pairs with the release in setInstance(), so a thread that sees the pointer also sees
    // the clock fully constructed.
    if (Clock *installed = g_installedClock.load(std::memory_order_acquire))
        return *installed;
    return realClock();
}

void Clock::setInstance(Clock *clock) { g_installedClock.store(clock, std::memory_order_release); }

// The drain loops rely on this not throwing: an exception passing through them would leave
// m_draining set and block later drains. An empty function is ignored.
void Clock::invokeGuarded(const std::function<void()> &fn)
{
    if (!fn)
        return;
    try {
        fn();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[Clock] timer callback failed:" << maskCredentials(QString::fromUtf8(error.what()));
    } catch (...) {
        qWarning().noquote() << "[Clock] timer callback failed";
    }
}

// ---- RealClock ----

struct RealClock::Private {
    QElapsedTimer elapsed;
};

RealClock::RealClock()
    : m_d(std::make_unique<Private>())
{
    m_d->elapsed.start();
}

RealClock::~RealClock() = default;

qint64 RealClock::nowMs() const { return m_d->elapsed.elapsed(); }

TimerHandle RealClock::schedule(std::chrono::milliseconds delay, bool repeat, QObject *context,
                                std::function<void()> callback)
{
    auto state = std::make_shared<ClockTimerState>();
    // Has no parent, so it is freed by the deleteLater() calls in onCancel and in the timeout
    // slot.
    auto *timer = new QTimer();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeat);
    timer->setInterval(std::chrono::milliseconds(clampMs(delay)));

    QPointer<QTimer> timerGuard(timer);
    state->onCancel = [timerGuard] {
        if (timerGuard) {
            timerGuard->stop();
            // Deferred deletion, because a repeating callback may cancel its own timer while that
            // timer is still emitting timeout.
            timerGuard->deleteLater();
        }
    };

    QPointer<QObject> contextGuard(context);
    const bool hasContext = context != nullptr;
    if (hasContext) {
        // The weak pointer keeps this connection from extending the state's life. With the timer
        // as receiver, the connection disappears together with the timer.
        QObject::connect(context, &QObject::destroyed, timer, [weak = std::weak_ptr(state)] {
            if (auto s = weak.lock())
                TimerHandle(s).cancel();
        });
    }
    // The timer's own slot keeps the state alive until the timer is gone.
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, state, repeat, hasContext, contextGuard, cb = std::move(callback)] {
                         // hasContext tells a context that has been destroyed from one that was
                         // never given; contextGuard is null in both cases.
                         if (!state->active || (hasContext && !contextGuard)) {
                             timer->stop();
                             timer->deleteLater();
                             return;
                         }
                         if (!repeat) {
                             // Cleared before the callback runs, so inside it isActive() is false
                             // and cancel() does nothing.
                             state->active = false;
                             state->onCancel = nullptr;
                             timer->deleteLater();
                         }
                         invokeGuarded(cb);
                     });
    timer->start();
    return TimerHandle(state);
}

void RealClock::postImpl(std::function<void()> fn)
{
    // A zero timer runs `fn` from the event loop, after post() has returned.
    QTimer::singleShot(0, [fn = std::move(fn)] { invokeGuarded(fn); });
}

// ---- VirtualClock ----

VirtualClock::VirtualClock(qint64 startMs)
    : m_nowMs(startMs)
{}

VirtualClock::~VirtualClock()
{
    for (auto &entry : m_entries) {
        if (entry.state) {
            // Handles may outlive the clock, and onCancel captures `this`. Clearing both turns a
            // later cancel() into a no-op.
            entry.state->active = false;
            entry.state->onCancel = nullptr;
        }
    }
}

qint64 VirtualClock::nowMs() const { return m_nowMs; }

bool VirtualClock::entryLive(const Entry &entry) const
{
    return entry.state->active && (!entry.hasContext || entry.context);
}

TimerHandle VirtualClock::schedule(std::chrono::milliseconds delay, bool repeat, QObject *context,
                                   std::function<void()> callback)
{
    // Cancelled entries, and those whose context is gone, stay in the list until a prune here or
    // in advance().
    std::erase_if(m_entries, [this](const Entry &entry) { return !entryLive(entry); });
    Entry entry;
    entry.dueMs = m_nowMs + clampMs(delay);
    entry.sequence = ++m_sequence;
    entry.intervalMs = clampMs(delay);
    entry.repeat = repeat;
    entry.hasContext = context != nullptr;
    entry.context = context;
    entry.callback = std::move(callback);
    entry.state = std::make_shared<ClockTimerState>();
    // Releases what the callback holds at once; the entry itself is pruned later.
    entry.state->onCancel = [this, raw = entry.state.get()] {
        // `raw` serves only for comparison; capturing the shared pointer would make the state own
        // itself through onCancel and never be freed.
        for (auto &e : m_entries) {
            if (e.state.get() == raw)
                e.callback = nullptr;
        }
    };
    if (context) {
        QObject::connect(context, &QObject::destroyed, &m_postContext, [weak = std::weak_ptr(entry.state)] {
            if (auto s = weak.lock())
                TimerHandle(s).cancel();
        });
    }
    TimerHandle handle(entry.state);
    m_entries.push_back(std::move(entry));
    return handle;
}

void VirtualClock::postImpl(std::function<void()> fn)
{
    m_posted.push_back(std::move(fn));
    // Also drained by the event loop, so code awaiting a posted continuation under QCoro::waitFor
    // finishes without an explicit runPending().
    QMetaObject::invokeMethod(
        &m_postContext,
        [this] {
            // A drain is already under way further up the stack, and its loop will take the new
            // function as well.
            if (m_draining)
                return;
            m_draining = true;
            while (!m_posted.empty()) {
                auto fn = std::move(m_posted.front());
                m_posted.pop_front();
                invokeGuarded(fn);
            }
            m_draining = false;
        },
        Qt::QueuedConnection);
}

void VirtualClock::drainPosted()
{
    if (m_draining)
        return;
    m_draining = true;
    // Alternates between the own queue and Qt's posted events, since either can add to the other,
    // and stops once the queue is still empty after the events were sent.
    for (;;) {
        while (!m_posted.empty()) {
            auto fn = std::move(m_posted.front());
            m_posted.pop_front();
            invokeGuarded(fn);
        }
        if (QCoreApplication::instance())
            QCoreApplication::sendPostedEvents();
        if (m_posted.empty())
            break;
    }
    m_draining = false;
}

// Fires due timers in time order, moving nowMs() to each due time first. From 0, advance(25) with
// a 10 ms repeating timer fires at 10 and 20, leaves it due at 30 and ends at 25.
void VirtualClock::advance(std::chrono::milliseconds by)
{
    const qint64 target = m_nowMs + clampMs(by);
    // Runs first so that timers started by functions already posted take part in this advance.
    drainPosted();
    for (;;) {
        std::erase_if(m_entries, [this](const Entry &entry) { return !entryLive(entry); });
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
            // Equal due times fire in the order of their sequence numbers, which is the order of
            // scheduling.
            return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.sequence < b.sequence;
        });
        if (next == m_entries.end() || next->dueMs > target)
            break;
        m_nowMs = std::max(m_nowMs, next->dueMs);
        std::function<void()> callback;
        if (next->repeat) {
            // Counted from the previous due time, so the period does not drift. The new sequence
            // number puts it behind timers already waiting for that same instant.
            next->dueMs += next->intervalMs;
            next->sequence = ++m_sequence;
            callback = next->callback;
        } else {
            // Taken out of the entry before the call, because the callback may schedule or cancel
            // timers and so change m_entries.
            callback = std::move(next->callback);
            next->state->active = false;
            next->state->onCancel = nullptr;
            m_entries.erase(next);
        }
        invokeGuarded(callback);
        // Functions posted by this callback run before the next timer, while nowMs() still shows
        // this timer's due time.
        drainPosted();
    }
    m_nowMs = target;
    drainPosted();
}

// Advancing by zero drains posted work and fires timers already due, without moving time.
void VirtualClock::runPending() { advance(std::chrono::milliseconds(0)); }

int VirtualClock::pendingTimers() const
{
    // Counts live entries instead of taking the list's size, which may include cancelled ones not
    // pruned yet.
    return int(std::count_if(m_entries.begin(), m_entries.end(), [this](const Entry &e) { return entryLive(e); }));
}

qint64 VirtualClock::nextDueMs() const
{
    // Returned unchanged when no live timer is left.
    qint64 best = -1;
    for (const auto &entry : m_entries) {
        if (entryLive(entry) && (best < 0 || entry.dueMs < best))
            best = entry.dueMs;
    }
    return best;
}

// ---- ClockOverride ----

ClockOverride::ClockOverride(Clock &clock)
    : m_previous(g_installedClock.load(std::memory_order_acquire))
{
    Clock::setInstance(&clock);
}

// Puts back the clock found at construction, so nested overrides must end in reverse order.
ClockOverride::~ClockOverride() { Clock::setInstance(m_previous); }
