/*
 * Pins down the timing rules that coroutines and timers can rely on, mostly with a VirtualClock
 * whose time moves only when a test advances it. Callbacks record the time they see, which shows
 * that during an advance the clock stops at each due time instead of jumping to the target. Other
 * tests cover cancellation, posted work, swapping the global clock and callbacks that throw. The
 * last one repeats the basics on the real clock, where the event loop has to run.
 */
#include "platform/async/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

class TestClock : public QObject {
    Q_OBJECT

private slots:
    void virtualTimersFireInDueOrderWithinAdvance();
    void timersScheduledDuringAdvanceFireInSameAdvance();
    void repeatingTimerFiresEachIntervalUntilCancelled();
    void cancelledAndContextlessTimersDoNotFire();
    void delayResumesOnlyWhenVirtualTimeReachesIt();
    void postedContinuationsRunOnRunPending();
    void overrideInstallsAndRestoresInstance();
    void callbackExceptionDoesNotEscape();
    void realClockDelayResumes();
};

void TestClock::virtualTimersFireInDueOrderWithinAdvance()
{
    // Starting at 1000 rather than 0 shows that delays are relative to the current time: 300 ms is
    // due at 1300.
    VirtualClock clock(1000);
    QList<int> fired;
    QList<qint64> firedAt;
    auto record = [&](int id) {
        return [&, id] {
            fired << id;
            firedAt << clock.nowMs();
        };
    };
    clock.singleShot(300ms, record(3));
    clock.singleShot(100ms, record(1));
    clock.singleShot(200ms, record(2));
    clock.singleShot(200ms, record(22)); // same due time: scheduling order
    clock.singleShot(301ms, record(4));

    clock.advance(299ms);
    QCOMPARE(fired, (QList<int>{1, 2, 22}));
    QCOMPARE(firedAt, (QList<qint64>{1100, 1200, 1200}));
    QCOMPARE(clock.nowMs(), 1299);
    QCOMPARE(clock.nextDueMs(), 1300);

    clock.advance(1ms);
    QCOMPARE(fired, (QList<int>{1, 2, 22, 3}));
    QCOMPARE(clock.pendingTimers(), 1);
    // The timer due at 1301 fires on the way, and the clock still ends at the full target, 11300,
    // not at the last due time.
    clock.advance(10s);
    QCOMPARE(fired.last(), 4);
    QCOMPARE(clock.pendingTimers(), 0);
    QCOMPARE(clock.nowMs(), 1300 + 10000);
}

void TestClock::timersScheduledDuringAdvanceFireInSameAdvance()
{
    VirtualClock clock;
    QList<qint64> firedAt;
    clock.singleShot(100ms, [&] {
        firedAt << clock.nowMs();
        // Due at the very moment it is scheduled, so it fires at 100 as well, before the timer at
        // 200.
        clock.singleShot(0ms, [&] { firedAt << clock.nowMs(); });
        clock.singleShot(150ms, [&] {
            firedAt << clock.nowMs();
            clock.singleShot(1000ms, [&] { firedAt << clock.nowMs(); }); // beyond the target
        });
    });
    // The minus sign marks this independent timer in the list. It must come between the callbacks
    // at 100 and the nested one at 250.
    clock.singleShot(200ms, [&] { firedAt << -clock.nowMs(); });
    clock.advance(500ms);
    QCOMPARE(firedAt, (QList<qint64>{100, 100, -200, 250}));
    // The timer scheduled at 250 is due at 1250, past the target of 500, so it stays pending.
    QCOMPARE(clock.pendingTimers(), 1);
}

void TestClock::repeatingTimerFiresEachIntervalUntilCancelled()
{
    VirtualClock clock;
    QList<qint64> ticks;
    // Declared before the timer is created, so that the callback can capture it by reference and
    // cancel its own timer.
    TimerHandle handle;
    handle = clock.repeating(250ms, [&] {
        ticks << clock.nowMs();
        if (ticks.size() == 3)
            handle.cancel();
    });
    QVERIFY(handle.isActive());
    clock.advance(600ms);
    QCOMPARE(ticks, (QList<qint64>{250, 500}));
    // Runs far past 750 to show that cancelling from inside the third tick stops the following
    // ones.
    clock.advance(10s);
    QCOMPARE(ticks, (QList<qint64>{250, 500, 750}));
    QVERIFY(!handle.isActive());
}

void TestClock::cancelledAndContextlessTimersDoNotFire()
{
    VirtualClock clock;
    // Each callback adds a different amount (1, 100 or 10), so the final 10 shows that only the
    // last timer fired.
    int fired = 0;
    TimerHandle cancelled = clock.singleShot(10ms, [&] { ++fired; });
    cancelled.cancel();
    // A second cancel must be accepted without effect.
    cancelled.cancel();
    QVERIFY(!cancelled.isActive());

    auto context = std::make_unique<QObject>();
    TimerHandle withContext = clock.singleShot(10ms, context.get(), [&] { fired += 100; });
    // Destroying the context object deactivates its timer at once, not just when it would have
    // come due.
    context.reset();
    QVERIFY(!withContext.isActive());

    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    // Ownership moves into the callback, so the weak pointer expires only if cancelling destroys
    // the callback instead of merely marking the timer.
    TimerHandle holding = clock.singleShot(10ms, [held = std::move(held)] { Q_UNUSED(held); });
    holding.cancel();
    QVERIFY2(watch.expired(), "a cancelled timer still holds its callback");

    TimerHandle kept = clock.singleShot(10ms, [&] { fired += 10; });
    clock.advance(1s);
    QCOMPARE(fired, 10);
    QVERIFY(!kept.isActive());
    QVERIFY(!TimerHandle().isActive());
    TimerHandle().cancel();
}

void TestClock::delayResumesOnlyWhenVirtualTimeReachesIt()
{
    VirtualClock clock;
    QList<qint64> steps;
    auto run = [&]() -> QCoro::Task<> {
        steps << clock.nowMs();
        co_await clock.delay(5s);
        steps << clock.nowMs();
        co_await clock.delay(0ms);
        steps << clock.nowMs();
        co_await clock.delay(2s);
        steps << clock.nowMs();
    };
    auto task = run();
    QCOMPARE(steps, (QList<qint64>{0}));
    clock.advance(4999ms);
    QCOMPARE(steps.size(), 1);
    clock.advance(1ms);
    // the zero delay is a timer scheduled during the advance and due at once
    QCOMPARE(steps, (QList<qint64>{0, 5000, 5000}));
    // Goes to 8000, but the coroutine resumes at 7000 and reads that time, because callbacks see
    // their due time and not the target.
    clock.advance(3s);
    QCOMPARE(steps, (QList<qint64>{0, 5000, 5000, 7000}));
    QVERIFY(task.isReady());
}

void TestClock::postedContinuationsRunOnRunPending()
{
    VirtualClock clock;
    QStringList order;
    // Posted work runs first in, first out. "c" is posted while "a" runs, so it queues behind "b",
    // yet the same runPending() call still reaches it.
    clock.post([&] {
        order << "a";
        clock.post([&] { order << "c"; });
    });
    clock.post([&] { order << "b"; });
    QVERIFY(order.isEmpty());
    clock.runPending();
    QCOMPARE(order, (QStringList{"a", "b", "c"}));
}

void TestClock::overrideInstallsAndRestoresInstance()
{
    Clock *real = &Clock::instance();
    QVERIFY(dynamic_cast<RealClock *>(real));
    {
        VirtualClock outer(5);
        // Declared after the clock it installs, so it is destroyed first and the previous instance
        // is back before that clock goes away. Nested overrides unwind in the same manner.
        ClockOverride useOuter(outer);
        QCOMPARE(&Clock::instance(), &outer);
        {
            VirtualClock inner(7);
            ClockOverride useInner(inner);
            QCOMPARE(Clock::instance().nowMs(), 7);
        }
        QCOMPARE(&Clock::instance(), &outer);
    }
    QCOMPARE(&Clock::instance(), real);
}

void TestClock::callbackExceptionDoesNotEscape()
{
    VirtualClock clock;
    bool later = false;
    // The exception text goes through the credential mask.
    clock.singleShot(1ms, [] { throw std::runtime_error("boom at http://h/live/bob/s3cret/1.ts?token=t"); });
    clock.singleShot(2ms, [&] { later = true; });
    // Must be registered before the advance that logs the warning. Qt Test compares the whole text
    // and fails the test if the message never arrives, so this also proves the masking.
    QTest::ignoreMessage(QtWarningMsg, "[Clock] timer callback failed: boom at http://h/live/***/***/1.ts?token=***");
    clock.advance(5ms);
    // The timer at 2 ms still fires, so one throwing callback does not end the advance.
    QVERIFY(later);
}

void TestClock::realClockDelayResumes()
{
    RealClock clock;
    const qint64 start = clock.nowMs();
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        co_await clock.delay(20ms);
        done = true;
    };
    auto task = run();
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    // The bound is 19 rather than 20, so a reading one millisecond short of the delay still
    // passes.
    QVERIFY(clock.nowMs() - start >= 19);

    int ticks = 0;
    TimerHandle handle;
    handle = clock.repeating(5ms, [&] {
        if (++ticks == 2)
            handle.cancel();
    });
    QTRY_VERIFY_WITH_TIMEOUT(!handle.isActive(), 5000);
    QCOMPARE(ticks, 2);
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
