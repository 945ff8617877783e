/*
 * Checks the async helpers against simulated time, so each case states the exact virtual
 * millisecond at which something must happen. A test starts coroutines, which run at once up to
 * their first suspension, then moves a VirtualClock to just before and onto the expected moment
 * and inspects what was recorded. Results and errors are mostly gathered through collect(), which
 * turns a finished task into plain fields. Tests share no state: each builds its own clock, and
 * the locals that coroutines refer to must outlive the last advance that resumes them.
 */
#include "platform/async/clock.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/shared_task.h"
#include "platform/async/when_all.h"
#include "platform/async/with_timeout.h"
#include "platform/async/yield_to_event_loop.h"

#include <QCoroTask>
#include <QObject>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// What a finished coroutine produced, for checks after virtual time moved.
template <typename T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
    // Stays empty on success, so an empty string doubles as the sign that nothing was thrown.
    QString error; // what() of a std::exception
    bool timedOut = false;
    // Virtual time of completion; -1 cannot be confused with a task that finished at time 0.
    qint64 atMs = -1;
};

// The task is taken by value, so this coroutine's frame owns it while suspended. The outcome and
// the clock are references and must outlive the returned task. Exceptions not derived from
// std::exception are not turned into an outcome.
template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, Outcome<T> &out, const Clock &clock)
{
    try {
        // The time-out handler has to stand before the std::exception one. Handlers are tried in
        // order, so a general handler placed first would take a time-out derived from
        // std::exception and leave timedOut false.
        out.value = co_await task;
    } catch (const OperationTimeoutError &error) {
        out.timedOut = true;
        out.error = QString::fromUtf8(error.what());
    } catch (const std::exception &error) {
        out.error = QString::fromUtf8(error.what());
    }
    // Reached after a value as well as after a caught error, so done means finished, not
    // succeeded.
    out.done = true;
    out.atMs = clock.nowMs();
}

// The timer is armed during the call itself, because a QCoro task starts eagerly. A requested
// failure is thrown only after the delay, and its text carries the value: 7 gives "failed 7".
QCoro::Task<int> valueAfter(Clock &clock, std::chrono::milliseconds after, int value, bool fail = false)
{
    co_await clock.delay(after);
    if (fail)
        throw std::runtime_error("failed " + std::to_string(value));
    co_return value;
}

QCoro::Task<> voidAfter(Clock &clock, std::chrono::milliseconds after, int &counter)
{
    co_await clock.delay(after);
    ++counter;
}

// Completes within the call without ever suspending, which gives the tests a task that is already
// finished when handed over.
QCoro::Task<int> immediate(int value) { co_return value; }

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name.
class TestAsyncHelpers : public QObject {
    Q_OBJECT

private slots:
    void withTimeout_data();
    void withTimeout();
    void withTimeoutReleasesLateResult();
    void withTimeoutAbortThatCompletesAtOnceStillTimesOut();
    void withTimeoutOnFinishedTaskNeedsNoTimer();
    void withTimeoutUsesInstalledClock();

    void whenAllWaitsForEveryTaskThenRethrowsFirstFailure_data();
    void whenAllWaitsForEveryTaskThenRethrowsFirstFailure();
    void whenAllKeepsTaskOrderAndHandlesEmptyAndVoid();
    void whenAllTupleMixesTypes();

    void sharedTaskRunsOnceForManyAwaiters();
    void sharedTaskGivesResultAtOnceAfterCompletion();
    void sharedTaskFailureReachesEveryAwaiter();

    void yieldRunsContinuationOnlyAfterCurrentStack();
    void yieldUnderVirtualClockCompletesOnEventLoop();

    void lifetimeTokenGenerations();
    void coroutineDropsResultWhenOwnerDestroyedMidWait();
};

void TestAsyncHelpers::withTimeout_data()
{
    QTest::addColumn<int>("innerMs");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<bool>("innerFails");
    QTest::addColumn<QString>("expected"); // "value", "timeout" or the inner error text
    QTest::addColumn<qint64>("expectedAtMs");

    QTest::newRow("finishes first") << 100 << 500 << false << "value" << qint64(100);
    QTest::newRow("fails first keeps its own error") << 100 << 500 << true << "failed 7" << qint64(100);
    QTest::newRow("times out first") << 900 << 500 << false << "timeout" << qint64(500);
    QTest::newRow("late failure is not reported") << 900 << 500 << true << "timeout" << qint64(500);
    // A zero time-out does not fail work inline; the test still advances by 0 ms, which fires
    // timers due at the current time, before it expects the error.
    QTest::newRow("zero time-out on pending work") << 10 << 0 << false << "timeout" << qint64(0);
}

void TestAsyncHelpers::withTimeout()
{
    QFETCH(int, innerMs);
    QFETCH(int, timeoutMs);
    QFETCH(bool, innerFails);
    QFETCH(QString, expected);
    QFETCH(qint64, expectedAtMs);

    VirtualClock clock;
    int aborts = 0;
    Outcome<int> out;
    // The leading :: is needed because the member function withTimeout hides the free function of
    // that name inside this class.
    auto running = collect(::withTimeout(
                               valueAfter(clock, std::chrono::milliseconds(innerMs), 7, innerFails),
                               std::chrono::milliseconds(timeoutMs), [&] { ++aborts; }, clock),
                           out, clock);

    // Stops one millisecond early to prove the result does not come too soon. For 900 ms of work
    // with a 500 ms limit the clock goes to 499, where nothing may be done, then to 500, where the
    // time-out must be reported. With an expected time of 0 there is no earlier moment to check.
    if (expectedAtMs > 0) {
        clock.advance(std::chrono::milliseconds(expectedAtMs - 1));
        QVERIFY2(!out.done, "finished before its time");
    }
    clock.advance(std::chrono::milliseconds(expectedAtMs > 0 ? 1 : 0));
    QVERIFY(out.done);
    QCOMPARE(out.atMs, expectedAtMs);
    if (expected == QLatin1String("value")) {
        QCOMPARE(out.value, std::optional<int>(7));
        QVERIFY(out.error.isEmpty());
    } else if (expected == QLatin1String("timeout")) {
        QVERIFY(out.timedOut);
        QVERIFY(!out.value);
        // The message must name the limit in milliseconds, for example 500.
        QVERIFY(out.error.contains(QString::number(timeoutMs)));
    } else {
        QVERIFY(!out.timedOut);
        QCOMPARE(out.error, expected);
    }
    // The abort callback runs once on a time-out and not at all when the operation ends first,
    // whether by value or by its own error.
    QCOMPARE(aborts, expected == QLatin1String("timeout") ? 1 : 0);

    // Whatever finishes later changes nothing, and no timer is left behind.
    clock.advance(10s);
    // In the 900 ms rows the operation ends during this last advance. Neither its value nor its
    // failure may trigger a second abort, and in the rows that finish early the time-out timer
    // must be gone too.
    QCOMPARE(aborts, expected == QLatin1String("timeout") ? 1 : 0);
    QCOMPARE(clock.pendingTimers(), 0);
}

void TestAsyncHelpers::withTimeoutReleasesLateResult()
{
    VirtualClock clock;
    // A weak pointer observes the result without keeping it alive, so it expires only when the
    // last owner has let go.
    std::weak_ptr<int> late;
    // The lambda is kept in a named local because its coroutine reads the captures through the
    // closure object, which must still exist when the coroutine resumes.
    auto slow = [&]() -> QCoro::Task<std::shared_ptr<int>> {
        co_await clock.delay(2s);
        auto result = std::make_shared<int>(42);
        late = result;
        co_return result;
    };
    Outcome<std::shared_ptr<int>> out;
    auto running = collect(::withTimeout(slow(), 1s, clock), out, clock);
    clock.advance(1s);
    QVERIFY(out.timedOut);
    // Reaches 2 s, when the operation produces its result one second after the caller was told of
    // the time-out. Nobody can receive it any more, so it has to be destroyed rather than stored.
    clock.advance(1s);
    QVERIFY(!out.value);
    QVERIFY2(late.expired(), "the late result is still held");
}

void TestAsyncHelpers::withTimeoutAbortThatCompletesAtOnceStillTimesOut()
{
    // An abort usually makes the operation finish right away with an error or a partial result.
    VirtualClock clock;
    std::optional<std::coroutine_handle<>> pending;
    bool abortedResultSeen = false;
    // Suspends unconditionally and hands its coroutine handle to the test, so only the abort
    // callback can continue the operation. It reaches the handle through a pointer since a local
    // struct cannot use the enclosing function's variables.
    struct Gate {
        std::optional<std::coroutine_handle<>> *slot;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { *slot = h; }
        void await_resume() const noexcept {}
    };
    auto operation = [&]() -> QCoro::Task<int> {
        co_await Gate{&pending};
        abortedResultSeen = true;
        co_return -1;
    };
    Outcome<int> out;
    // Resuming inside the abort callback runs the operation to its end, returning -1, before the
    // callback itself returns. The time-out must win even though a value already exists when
    // control comes back.
    auto running = collect(::withTimeout(
                               operation(), 300ms, [&] { pending->resume(); }, clock),
                           out, clock);
    clock.advance(300ms);
    QVERIFY(abortedResultSeen);
    QVERIFY(out.timedOut);
    QVERIFY(!out.value);
}

void TestAsyncHelpers::withTimeoutOnFinishedTaskNeedsNoTimer()
{
    VirtualClock clock;
    Outcome<int> out;
    auto running = collect(::withTimeout(immediate(5), 1s, clock), out, clock);
    // Checked without moving the clock: the task was finished on entry, so the wrapper completes
    // in the same call and leaves no timer pending.
    QVERIFY(out.done);
    QCOMPARE(out.value, std::optional<int>(5));
    QCOMPARE(clock.pendingTimers(), 0);
}

void TestAsyncHelpers::withTimeoutUsesInstalledClock()
{
    VirtualClock clock;
    ClockOverride useClock(clock);
    Outcome<int> out;
    // No clock is passed to the wrapper, so its 30 s limit must be armed on the one installed by
    // the override. On the real clock, advancing virtual time would not trigger it.
    auto running = collect(::withTimeout(valueAfter(clock, 1h, 1), 30s), out, clock);
    clock.advance(30s);
    QVERIFY(out.timedOut);
}

void TestAsyncHelpers::whenAllWaitsForEveryTaskThenRethrowsFirstFailure_data()
{
    QTest::addColumn<QList<int>>("delaysMs");
    QTest::addColumn<QList<bool>>("fails");
    QTest::addColumn<QString>("expectedError");
    QTest::addColumn<qint64>("expectedAtMs");

    QTest::newRow("all succeed") << QList<int>{30, 10, 20} << QList<bool>{false, false, false} << QString()
                                 << qint64(30);
    QTest::newRow("early failure still waits for the rest")
        << QList<int>{10, 50} << QList<bool>{true, false} << "failed 0" << qint64(50);
    // Task 1 fails at 10 ms and task 0 at 40 ms, so the error is "failed 1" although task 0 comes
    // first in the list. It is thrown only at 60 ms, when the last task succeeds.
    QTest::newRow("first failure in time wins over list order")
        << QList<int>{40, 10, 60} << QList<bool>{true, true, false} << "failed 1" << qint64(60);
    // With equal due times the timers fire in the order they were scheduled, which here is list
    // order, so task 0 fails first.
    QTest::newRow("same time: earlier scheduled fails first")
        << QList<int>{20, 20} << QList<bool>{true, true} << "failed 0" << qint64(20);
}

void TestAsyncHelpers::whenAllWaitsForEveryTaskThenRethrowsFirstFailure()
{
    QFETCH(QList<int>, delaysMs);
    QFETCH(QList<bool>, fails);
    QFETCH(QString, expectedError);
    QFETCH(qint64, expectedAtMs);

    VirtualClock clock;
    std::vector<QCoro::Task<int>> tasks;
    tasks.reserve(size_t(delaysMs.size()));
    // Each task returns its own index, so a correctly ordered result is simply 0, 1, 2 whatever
    // the delays were.
    for (int i = 0; i < delaysMs.size(); ++i)
        tasks.push_back(valueAfter(clock, std::chrono::milliseconds(delaysMs[i]), i, fails[i]));
    Outcome<QList<int>> out;
    auto running = collect(whenAll(std::move(tasks)), out, clock);

    clock.advance(std::chrono::milliseconds(expectedAtMs - 1));
    QVERIFY2(!out.done, "returned before every task finished");
    clock.advance(1ms);
    QVERIFY(out.done);
    QCOMPARE(out.atMs, expectedAtMs);
    QCOMPARE(out.error, expectedError);
    if (expectedError.isEmpty()) {
        // With delays 30, 10 and 20 the tasks finish in the order 1, 2, 0, yet the result must
        // follow the input order.
        QList<int> inOrder;
        for (int i = 0; i < delaysMs.size(); ++i)
            inOrder << i;
        QCOMPARE(out.value, std::optional<QList<int>>(inOrder));
    }
}

void TestAsyncHelpers::whenAllKeepsTaskOrderAndHandlesEmptyAndVoid()
{
    VirtualClock clock;

    Outcome<QList<int>> empty;
    // With nothing to wait for, the result is an empty list, delivered at once rather than never.
    auto runningEmpty = collect(whenAll(std::vector<QCoro::Task<int>>{}), empty, clock);
    QVERIFY(empty.done);
    QCOMPARE(empty.value, std::optional<QList<int>>(QList<int>{}));

    int counter = 0;
    bool voidDone = false;
    std::vector<QCoro::Task<>> voids;
    voids.push_back(voidAfter(clock, 20ms, counter));
    voids.push_back(voidAfter(clock, 5ms, counter));
    // The vector is a by-value parameter, so the tasks are owned by the coroutine frame and not by
    // the caller's moved-from variable.
    auto runVoid = [&](std::vector<QCoro::Task<>> tasks) -> QCoro::Task<> {
        co_await whenAll(std::move(tasks));
        voidDone = true;
    };
    auto runningVoid = runVoid(std::move(voids));
    // Only the 5 ms task has ended at 19 ms, so the counter is 1 while the combined wait goes on;
    // the 20 ms task ends it one step later.
    clock.advance(19ms);
    QCOMPARE(counter, 1);
    QVERIFY(!voidDone);
    clock.advance(1ms);
    QCOMPARE(counter, 2);
    QVERIFY(voidDone);
}

void TestAsyncHelpers::whenAllTupleMixesTypes()
{
    VirtualClock clock;
    int counter = 0;
    auto text = [&]() -> QCoro::Task<QString> {
        co_await clock.delay(5ms);
        co_return QStringLiteral("x");
    };
    using Result = std::tuple<int, std::monostate, QString>;
    Outcome<Result> out;
    // Tasks passed as separate arguments give a tuple in argument order, with std::monostate in
    // the place of a void task. The whole takes as long as the slowest one, 30 ms.
    auto running = collect(whenAll(valueAfter(clock, 30ms, 3), voidAfter(clock, 10ms, counter), text()), out, clock);
    clock.advance(29ms);
    QVERIFY(!out.done);
    clock.advance(1ms);
    QVERIFY(out.value);
    QCOMPARE(std::get<0>(*out.value), 3);
    QCOMPARE(std::get<2>(*out.value), QStringLiteral("x"));
    QCOMPARE(counter, 1);

    Outcome<std::tuple<int, int>> failed;
    // Delays count from the current virtual time, now 30 ms. The second task fails 5 ms later, but
    // the error is held back until the first one ends after 10 ms.
    auto runningFailed = collect(whenAll(valueAfter(clock, 10ms, 1), valueAfter(clock, 5ms, 2, true)), failed, clock);
    clock.advance(9ms);
    QVERIFY(!failed.done);
    clock.advance(1ms);
    QCOMPARE(failed.error, QStringLiteral("failed 2"));
}

void TestAsyncHelpers::sharedTaskRunsOnceForManyAwaiters()
{
    VirtualClock clock;
    int starts = 0;
    auto compute = [&]() -> QCoro::Task<QString> {
        ++starts;
        co_await clock.delay(100ms);
        co_return QStringLiteral("catalogue");
    };
    SharedTask<QString> shared(compute());
    QList<int> resumeOrder;
    // Each awaiter receives its own copy of the shared task. The copies refer to one computation,
    // which is why the original reports all three waiters.
    auto await = [&](SharedTask<QString> s, int id, QString &into) -> QCoro::Task<> {
        into = co_await s;
        resumeOrder << id;
    };
    QString a, b, c;
    auto ta = await(shared, 1, a);
    auto tb = await(shared, 2, b);
    auto tc = await(shared, 3, c);
    QCOMPARE(shared.waiterCount(), 3);
    QVERIFY(!shared.isFinished());
    clock.advance(100ms);
    QCOMPARE(starts, 1);
    // Waiters resume in the order in which they began to wait.
    QCOMPARE(resumeOrder, (QList<int>{1, 2, 3}));
    QCOMPARE(a, QStringLiteral("catalogue"));
    QCOMPARE(b, a);
    QCOMPARE(c, a);
    QVERIFY(shared.isFinished());
    QVERIFY(!shared.hasFailed());
}

void TestAsyncHelpers::sharedTaskGivesResultAtOnceAfterCompletion()
{
    VirtualClock clock;
    int starts = 0;
    auto compute = [&]() -> QCoro::Task<int> {
        ++starts;
        co_await clock.delay(10ms);
        co_return 9;
    };
    SharedTask<int> shared(compute());
    // The computation started when it was called and completes here with nobody awaiting it; the
    // result is kept for later awaiters.
    clock.advance(10ms);
    QVERIFY(shared.isFinished());

    int got = 0;
    auto late = [&]() -> QCoro::Task<> { got = co_await shared; };
    auto running = late();
    QVERIFY2(running.isReady(), "a late awaiter was suspended");
    QCOMPARE(got, 9);

    auto viaTask = shared.task();
    QVERIFY(viaTask.isReady());
    // Must be checked before the void case below, which passes the same counter to voidAfter and
    // so raises it again.
    QCOMPARE(starts, 1);

    SharedTask<> sharedVoid(voidAfter(clock, 5ms, starts));
    bool voidDone = false;
    auto awaitVoid = [&]() -> QCoro::Task<> {
        co_await sharedVoid;
        voidDone = true;
    };
    auto runningVoid = awaitVoid();
    clock.advance(5ms);
    QVERIFY(voidDone);
}

void TestAsyncHelpers::sharedTaskFailureReachesEveryAwaiter()
{
    VirtualClock clock;
    SharedTask<int> shared(valueAfter(clock, 10ms, 4, true));
    Outcome<int> first, second, after;
    auto t1 = collect(shared.task(), first, clock);
    auto t2 = collect(shared.task(), second, clock);
    clock.advance(10ms);
    QCOMPARE(first.error, QStringLiteral("failed 4"));
    QCOMPARE(second.error, QStringLiteral("failed 4"));
    QVERIFY(shared.hasFailed());
    // The failure is kept like a value would be: a task obtained afterwards fails with the same
    // text, without the clock moving.
    auto t3 = collect(shared.task(), after, clock);
    QVERIFY(after.done);
    QCOMPARE(after.error, QStringLiteral("failed 4"));
}

void TestAsyncHelpers::yieldRunsContinuationOnlyAfterCurrentStack()
{
    VirtualClock clock;
    QStringList steps;
    auto work = [&]() -> QCoro::Task<> {
        steps << "before";
        co_await yieldToEventLoop(clock);
        steps << "after";
        co_await yieldToEventLoop(clock);
        steps << "again";
    };
    auto running = work();
    steps << "caller";
    QCOMPARE(steps, (QStringList{"before", "caller"}));
    // One call runs both continuations, since the second yield posts its continuation while the
    // first is still being run.
    clock.runPending();
    QCOMPARE(steps, (QStringList{"before", "caller", "after", "again"}));

    // The real clock posts to the event loop of this thread.
    bool realDone = false;
    auto real = [&]() -> QCoro::Task<> {
        co_await yieldToEventLoop();
        realDone = true;
    };
    auto runningReal = real();
    QVERIFY(!realDone);
    // The macro keeps processing events until the flag is set; 5000 ms is an upper bound, not a
    // wait.
    QTRY_VERIFY_WITH_TIMEOUT(realDone, 5000);
}

void TestAsyncHelpers::yieldUnderVirtualClockCompletesOnEventLoop()
{
    VirtualClock clock;
    ClockOverride useClock(clock);
    auto work = []() -> QCoro::Task<int> {
        co_await yieldToEventLoop();
        co_await yieldToEventLoop();
        co_return 3;
    };
    // Nobody advances the clock or calls runPending here. QCoro::waitFor only spins a Qt event
    // loop, so continuations posted to the virtual clock must also be run from that loop, or this
    // call would never return.
    QCOMPARE(QCoro::waitFor(work()), 3);
}

void TestAsyncHelpers::lifetimeTokenGenerations()
{
    LifetimeToken outlived;
    {
        LifetimeGuard guard;
        const LifetimeToken first = guard.token();
        QVERIFY(first);
        // Renewing makes earlier tokens stale while the guard still exists. A token converts to
        // true only when it is both current and alive, so the first is now false although
        // isAlive() holds.
        const LifetimeToken second = guard.renew();
        QVERIFY(!first);
        QVERIFY(first.isAlive());
        QVERIFY(second);
        // Makes the current token stale without handing out a new one; the next call to token()
        // gives one that is valid again.
        guard.invalidate();
        QVERIFY(!second);
        outlived = guard.token();
        QVERIFY(outlived);
    }
    QVERIFY(!outlived.isAlive());
    QVERIFY(!outlived);
    QVERIFY(!LifetimeToken());

    LifetimeGuard disposed;
    const LifetimeToken beforeDispose = disposed.token();
    // Has the effect of destroying the guard while the object remains: old tokens are dead, and
    // tokens taken afterwards are dead from the start.
    disposed.dispose();
    QVERIFY(!beforeDispose.isAlive());
    QVERIFY(!disposed.token().isAlive());
}

namespace {

// An owner whose coroutine may outlive it. A newer request and destruction both make the token
// false, so a single check covers both.
class Loader : public QObject {
public:
    explicit Loader(Clock &clock)
        : m_clock(clock)
    {}

    // `log` is a parameter, not a member: it must stay usable after the loader is gone.
    QCoro::Task<> load(int request, QStringList &log)
    {
        // The token lives in the coroutine frame, not in the loader, so it can still be asked
        // after the loader is gone. Until it has been checked, code after the wait may use only
        // parameters and locals.
        const LifetimeToken token = m_guard.renew();
        co_await m_clock.delay(100ms);
        if (!token) {
            log << QStringLiteral("dropped %1").arg(request);
            co_return;
        }
        m_result = request; // a use-after-free without the check
        log << QStringLiteral("applied %1").arg(m_result);
    }

private:
    Clock &m_clock;
    int m_result = 0;
    LifetimeGuard m_guard;
};

} // namespace

void TestAsyncHelpers::coroutineDropsResultWhenOwnerDestroyedMidWait()
{
    VirtualClock clock;
    QStringList log;
    auto loader = std::make_unique<Loader>(clock);
    auto first = loader->load(1, log);
    clock.advance(50ms);
    auto second = loader->load(2, log); // supersedes the first
    // Moves from 50 to 150 ms. Request 1 wakes at 100 with a stale token and is dropped; request 2
    // wakes at 150 and is applied.
    clock.advance(100ms);
    QCOMPARE(log, (QStringList{"dropped 1", "applied 2"}));
    auto third = loader->load(3, log);
    clock.advance(10ms);
    // Destroys the loader at 160 ms, while request 3 sleeps until 250. The coroutine still resumes
    // and must notice through its token.
    loader.reset();
    clock.advance(1s);
    QCOMPARE(log, (QStringList{"dropped 1", "applied 2", "dropped 3"}));
}

// Creates a QCoreApplication without a GUI, which provides the event loop used by the real-clock
// and waitFor cases.
QTEST_GUILESS_MAIN(TestAsyncHelpers)
#include "tst_async_helpers.moc"
