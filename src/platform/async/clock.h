#pragma once

// Monotonic time and timers for the whole application.
//
// Code never reads the wall clock or creates a QTimer for its own delays and time-outs: it asks
// Clock::instance() (or a Clock& handed to it) for the time and for timers:
//
//     const qint64 started = Clock::instance().nowMs();
//     m_retry = Clock::instance().singleShot(2s, this, [this] { retry(); });   // m_retry.cancel()
//     co_await Clock::instance().delay(500ms);
//
// Timers run their callback on the thread that created them. A timer given a context QObject
// does not fire once that object is destroyed. Exceptions thrown by a callback are caught and
// logged; they never reach the event loop.
//
// Tests install a VirtualClock and move time by hand, so delays of minutes take no real time:
//
//     VirtualClock clock;
//     ClockOverride useClock(clock);       // Clock::instance() is `clock` until scope exit
//     startSomething();
//     clock.advance(30s);                  // fires every timer due within 30 s, in time order

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct ClockTimerState;

// Handle of one scheduled timer. Copies share the timer; dropping the handle does not cancel it.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<ClockTimerState> state);

    // Stops the timer; its callback will not run again. Safe to call repeatedly or on an empty handle.
    void cancel();
    // True while a single-shot timer has not fired yet, or a repeating timer has not been cancelled.
    [[nodiscard]] bool isActive() const;

private:
    std::shared_ptr<ClockTimerState> m_state;
};

class Clock {
public:
    Clock() = default;
    virtual ~Clock() = default;
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;

    // Monotonic milliseconds since an arbitrary origin; never goes backwards.
    [[nodiscard]] virtual qint64 nowMs() const = 0;

    TimerHandle singleShot(std::chrono::milliseconds delay, std::function<void()> callback);
    TimerHandle singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> callback);
    // A repeating timer's interval is at least 1 ms.
    TimerHandle repeating(std::chrono::milliseconds interval, std::function<void()> callback);
    TimerHandle repeating(std::chrono::milliseconds interval, QObject *context, std::function<void()> callback);

    // Runs `fn` soon on the calling thread's event loop, after the current call stack unwinds.
    void post(std::function<void()> fn);

    // Resumes the awaiting coroutine through one of this clock's timers.
    [[nodiscard]] QCoro::Task<> delay(std::chrono::milliseconds duration);

    // The process-wide clock: a real clock unless a test installed another one.
    [[nodiscard]] static Clock &instance();
    // Installs `clock` as the process-wide clock; nullptr restores the real one.
    static void setInstance(Clock *clock);

protected:
    virtual TimerHandle schedule(std::chrono::milliseconds delay, bool repeat, QObject *context,
                                 std::function<void()> callback) = 0;
    virtual void postImpl(std::function<void()> fn) = 0;

    // Calls a timer or posted callback, catching anything it throws.
    static void invokeGuarded(const std::function<void()> &fn);
};

// The clock of the running application: QElapsedTimer for time, QTimer for timers.
class RealClock final : public Clock {
public:
    RealClock();
    ~RealClock() override;

    [[nodiscard]] qint64 nowMs() const override;

protected:
    TimerHandle schedule(std::chrono::milliseconds delay, bool repeat, QObject *context,
                         std::function<void()> callback) override;
    void postImpl(std::function<void()> fn) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// Time for tests: stands still until advanced. Timers fire only inside advance() / runPending(),
// in order of due time (ties in order of scheduling), including timers that callbacks schedule
// while time advances. Posted continuations run there as well, and on the event loop.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(qint64 startMs = 0);
    ~VirtualClock() override;

    [[nodiscard]] qint64 nowMs() const override;

    // Moves time forward by `by`, firing every timer due up to the new time and running posted
    // continuations (and the thread's posted Qt events) until each coroutine reaches its next
    // suspension.
    void advance(std::chrono::milliseconds by);
    // Same as advance(0ms): fires what is due now and runs posted continuations.
    void runPending();
    // Number of active timers.
    [[nodiscard]] int pendingTimers() const;
    // Due time of the earliest active timer, or -1 when none.
    [[nodiscard]] qint64 nextDueMs() const;

protected:
    TimerHandle schedule(std::chrono::milliseconds delay, bool repeat, QObject *context,
                         std::function<void()> callback) override;
    void postImpl(std::function<void()> fn) override;

private:
    struct Entry {
        qint64 dueMs = 0;
        quint64 sequence = 0;
        qint64 intervalMs = 0;
        bool repeat = false;
        bool hasContext = false;
        QPointer<QObject> context;
        std::function<void()> callback;
        std::shared_ptr<ClockTimerState> state;
    };

    void drainPosted();
    [[nodiscard]] bool entryLive(const Entry &entry) const;

    qint64 m_nowMs = 0;
    quint64 m_sequence = 0;
    std::vector<Entry> m_entries;
    std::deque<std::function<void()>> m_posted;
    bool m_draining = false;
    // Receives the queued event-loop drains; destroyed with the clock so late drains are dropped.
    QObject m_postContext;
};

// Installs a clock as Clock::instance() for one scope and restores the previous one afterwards.
class ClockOverride {
public:
    explicit ClockOverride(Clock &clock);
    ~ClockOverride();
    ClockOverride(const ClockOverride &) = delete;
    ClockOverride &operator=(const ClockOverride &) = delete;

private:
    Clock *m_previous = nullptr;
};
