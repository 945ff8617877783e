/*
 * Runs a provider container through lazy building, dependency tracking, listening, asynchronous
 * loads, automatic disposal, overrides and shutdown. Fake providers and controllers at file scope
 * write to a shared log when they are built, disposed or destroyed, and the tests compare that log
 * with the expected order. Queued rebuilds and the 100 ms waits go on when a test calls
 * runPending() or advance() on a virtual clock, so a test can stop in the middle of a load. init()
 * resets the shared variables and installs the clock before each test, and cleanup() lets leftover
 * coroutines finish before it takes the clock away.
 */
#include "platform/async/clock.h"
#include "platform/state/provider_container.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// What the fake providers did, in order; each test starts with an empty log.
QStringList g_log;
// slowValue() reads this when a load starts but reads g_fail after the wait, so a test can still
// make a running load fail, yet cannot change its value.
int g_nextValue = 1;
bool g_fail = false;

// A value whose destruction is visible in the log.
struct Probe {
    explicit Probe(QString name)
        : name(std::move(name))
    {
        // The parameter has already been moved from here, so the log text must come from the
        // member.
        g_log << "make " + this->name;
    }
    ~Probe() { g_log << "drop " + name; }
    QString name;
};

QCoro::Task<int> slowValue(QString tag)
{
    g_log << "start " + tag;
    // Taken before the wait, so the result shows which load it belongs to: one started at 1 still
    // finishes with 1 after the test sets g_nextValue to 2.
    const int value = g_nextValue;
    co_await Clock::instance().delay(100ms);
    if (g_fail)
        throw std::runtime_error("load failed");
    g_log << QStringLiteral("finish %1=%2").arg(tag).arg(value);
    co_return value;
}

// ---- providers under test ----

const StateProvider<int> sourceProvider(0);

// Counts builder runs across all containers, which lets a test tell a cached value from a new
// build.
int g_builtA = 0;
const Provider<int> countingProvider([](Ref) { return ++g_builtA; });

const Provider<std::shared_ptr<Probe>> probeProvider([](Ref ref) {
    // Watching ties this value to the source: setting the source to 5 discards probe0, and the
    // next read makes probe5.
    const int source = ref.watch(sourceProvider);
    const QString name = QStringLiteral("probe%1").arg(source);
    // The callback holds a copy of the name and not the Probe, so it has no part in how long the
    // Probe lives. The separate "dispose" and "drop" entries show that callbacks run before the
    // value is released.
    ref.onDispose([name] { g_log << "dispose " + name; });
    return std::make_shared<Probe>(name);
});

const ProviderFamily<QString, qint64> labelFamily([](Ref ref, qint64 id) {
    const QString label = QStringLiteral("label%1").arg(id);
    g_log << "build " + label;
    ref.onDispose([label] { g_log << "dispose " + label; });
    return label;
});

const ProviderFamily<QString, QString> titleFamily([](Ref, QString key) { return key.toUpper(); });

const Provider<int> autoProvider(
    [](Ref ref) {
        g_log << "build auto";
        ref.onDispose([] { g_log << "dispose auto"; });
        return 7;
    },
    ProviderLifetime::AutoDispose);

const FutureProvider<int> slowProvider([](Ref) -> QCoro::Task<int> { return slowValue("slow"); });

// The co_return after the throw is never reached, but it makes this function a coroutine. The
// exception is therefore kept in the returned task and not thrown at the caller.
QCoro::Task<int> failingNow(Ref)
{
    throw std::runtime_error("failed at once");
    co_return 0;
}
const FutureProvider<int> failingProvider(failingNow);

// Shutdown order: c watches b watches a; d is independent and built last.
QString chainLink(Ref ref, const QString &name)
{
    g_log << "build " + name;
    ref.onDispose([name] { g_log << "dispose " + name; });
    return name;
}
const Provider<QString> chainA([](Ref ref) { return chainLink(ref, "a"); });
const Provider<QString> chainB([](Ref ref) {
    // The watch comes before chainLink(), so "build a" is logged before "build b" even when a read
    // of the last link starts the chain.
    ref.watch(chainA);
    return chainLink(ref, "b");
});
const Provider<QString> chainC([](Ref ref) {
    ref.watch(chainB);
    return chainLink(ref, "c");
});
const Provider<QString> chainD([](Ref ref) { return chainLink(ref, "d"); });

} // namespace

// An asynchronous controller over slowValue(); it keeps data through loading and errors.
class CounterController : public AsyncNotifier<int> {
    Q_OBJECT
    Q_PROPERTY(int state READ viewState NOTIFY stateChanged)
public:
    CounterController() { g_log << "construct counter"; }
    ~CounterController() override { g_log << "destroy counter"; }
    // Until the first data arrives this gives -1. Later loading and error states still carry the
    // previous data, so the property then keeps showing the last number.
    [[nodiscard]] int viewState() const { return state().valueOr(-1); }
    void failOnPurpose() { setError(std::make_exception_ptr(std::runtime_error("by hand"))); }
    void reloadByHand() { setLoading(); }

protected:
    QCoro::Task<int> build(Ref ref) override
    {
        // Registered anew by each build, so an invalidation logs the end of that build while the
        // controller object itself lives on.
        ref.onDispose([] { g_log << "counter build disposed"; });
        return slowValue("counter");
    }
};

namespace {
const AsyncNotifierProvider<CounterController> counterProvider;
}

// A test double of CounterController: answers at once.
class InstantCounter : public CounterController {
protected:
    // Without a wait the coroutine completes during the call, so the first read already holds 77
    // and the clock need not move.
    QCoro::Task<int> build(Ref) override { co_return 77; }
};

// A synchronous controller; a new object for each build of its StateNotifierProvider.
class TallyController : public Notifier<int> {
    Q_OBJECT
    Q_PROPERTY(int state READ state NOTIFY stateChanged)
public:
    explicit TallyController(int start)
        : m_start(start)
    {
        g_log << QStringLiteral("construct tally%1").arg(start);
    }
    ~TallyController() override { g_log << QStringLiteral("destroy tally%1").arg(m_start); }
    void increment() { setState(state() + 1); }

protected:
    int build(Ref ref) override
    {
        // The callback copies the number and so does not depend on the controller object when it
        // runs.
        ref.onDispose([start = m_start] { g_log << QStringLiteral("dispose tally%1").arg(start); });
        // The start number marks the object and the source adds to it: the second controller with
        // a source of 5 has the state 205.
        return m_start + ref.watch(sourceProvider);
    }

private:
    int m_start = 0;
};

// Stands for a sign-in controller: its value is the signed-in name; login() reloads it.
class SessionController : public AsyncNotifier<QString> {
    Q_OBJECT
public:
    QCoro::Task<> login(QString name)
    {
        // The token belongs to this one call. A later login() takes its own, which makes this one
        // stale, so the older call cannot overwrite the newer name. It is a local of the coroutine
        // and can be tested after the controller is gone; no member may be touched before that
        // test.
        const LifetimeToken token = newOperationToken();
        setLoading();
        co_await Clock::instance().delay(100ms);
        if (!token)
            co_return; // disposed, rebuilt or superseded while waiting
        setData(name);
    }

protected:
    // Completes without waiting, so the session has its name as soon as it is built.
    QCoro::Task<QString> build(Ref) override { co_return QStringLiteral("anna"); }
};

namespace {
const AsyncNotifierProvider<SessionController> sessionProvider;

QCoro::Task<QString> greetingFor(Ref ref)
{
    // Does two things: it makes the greeting depend on the session and waits until the session has
    // data. While a login is loading, the build stays here and logs no "greet".
    const QString name = co_await ref.watchFuture(sessionProvider);
    g_log << "greet " + name;
    co_await Clock::instance().delay(100ms);
    // A build that was replaced during the wait still runs to its end, and this is where it can
    // notice.
    if (!ref.mounted())
        g_log << "stale greeting for " + name;
    co_return "hello " + name;
}
const FutureProvider<QString> greetingProvider(greetingFor);

const Provider<int> echoProvider([](Ref ref) {
    // Unlike a watch, a listen does not rebuild the provider when the source changes. The listener
    // belongs to the build and ends with it.
    ref.listen(sourceProvider, [](const int &v) { g_log << QStringLiteral("echo heard %1").arg(v); });
    return 0;
});

const FutureProvider<int> autoSlowProvider(
    [](Ref ref) -> QCoro::Task<int> {
        ref.onDispose([] { g_log << "dispose autoSlow"; });
        return slowValue("autoSlow");
    },
    ProviderLifetime::AutoDispose);
} // namespace

namespace {
// Shared by both tally providers and counted up per construction: the first controller of a test
// starts at 100, the second at 200, so a state shows which object it came from.
int g_tallies = 0;
const StateNotifierProvider<TallyController> tallyProvider([](Ref) {
    return std::make_unique<TallyController>(++g_tallies * 100);
});
const NotifierProvider<TallyController>
    keptTallyProvider([](Ref) { return std::make_unique<TallyController>(++g_tallies * 100); },
                      ProviderLifetime::AutoDispose);

// Runs a coroutine that awaits `provider` and records the outcome.
template <typename P>
QCoro::Task<> awaitInto(ProviderContainer *container, P provider, std::shared_ptr<QStringList> out)
{
    // Callers drop the returned task, so this coroutine outlives the call that started it. The
    // provider is therefore held by value and the output through a shared pointer. The container
    // is only a raw pointer, used before the first suspension and not after it.
    try {
        const auto value = co_await container->future(provider);
        *out << QString::number(value);
    } catch (const ProviderDisposedException &) {
        *out << "disposed";
    } catch (const std::exception &e) {
        *out << QString::fromUtf8(e.what());
    }
}
} // namespace

class TestProviderContainer : public QObject {
    Q_OBJECT

private slots:
    // The providers and the variables they write to are global and outlast a test, so each test
    // has to start from the same numbers and an empty log.
    void init()
    {
        g_log.clear();
        g_nextValue = 1;
        g_fail = false;
        g_builtA = 0;
        g_tallies = 0;
        m_clock = std::make_unique<VirtualClock>();
        // The override refers to the clock, so the clock is made first here and released last in
        // cleanup().
        m_useClock = std::make_unique<ClockOverride>(*m_clock);
    }
    void cleanup()
    {
        // Loads left running finish into nothing once their container is gone.
        m_clock->advance(1h);
        // No event loop runs between the steps of a test, so objects waiting for deferred deletion
        // go only when these events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_useClock.reset();
        m_clock.reset();
    }

    void createsLazilyAndOnce()
    {
        ProviderContainer container;
        // Asking whether a provider exists must not build it, which the zero build count on the
        // next line confirms.
        QVERIFY(!container.exists(countingProvider));
        QCOMPARE(g_builtA, 0);
        QCOMPARE(container.read(countingProvider), 1);
        QCOMPARE(container.read(countingProvider), 1);
        // A copy of a provider stands for the same entry, so reading it gives the cached 1 and no
        // second build.
        const Provider<int> copy = countingProvider;
        QCOMPARE(container.read(copy), 1);
        QCOMPARE(g_builtA, 1);

        ProviderContainer other;
        // Each container keeps its own values. The builder runs again for this one, and its global
        // counter gives 2.
        QCOMPARE(other.read(countingProvider), 2);
    }

    void watchRebuildsAndDisposesOldValueFirst_data()
    {
        QTest::addColumn<bool>("byInvalidate");
        QTest::newRow("watched value changes") << false;
        QTest::newRow("watched provider invalidated") << true;
    }
    void watchRebuildsAndDisposesOldValueFirst()
    {
        QFETCH(bool, byInvalidate);
        ProviderContainer container;
        QCOMPARE(container.read(probeProvider)->name, "probe0");
        g_log.clear();

        if (byInvalidate)
            container.invalidate(sourceProvider);
        else
            container.set(sourceProvider, 5);
        // The old value goes at once, before anything new is made.
        QCOMPARE(g_log, QStringList({"dispose probe0", "drop probe0"}));

        // Invalidating the source brings back its initial 0, so the new value is again called
        // probe0; setting it to 5 gives probe5.
        const QString expected = byInvalidate ? "probe0" : "probe5";
        QCOMPARE(container.read(probeProvider)->name, expected);
        QCOMPARE(g_log, QStringList({"dispose probe0", "drop probe0", "make " + expected}));
    }

    void listenedDependentRebuildsOnTheNextTurn()
    {
        ProviderContainer container;
        QStringList seen;
        Subscription s = container.listen(probeProvider, [&](const std::shared_ptr<Probe> &p) { seen << p->name; });
        container.set(sourceProvider, 1);
        container.set(sourceProvider, 2);
        QVERIFY(seen.isEmpty());
        // Both changes were waiting for this turn. They lead to one rebuild, which sees the latest
        // source value 2, so probe1 is never made.
        m_clock->runPending();
        QCOMPARE(seen, QStringList({"probe2"}));
        QVERIFY(!g_log.contains("make probe1"));
    }

    void invalidatesOneMemberOrTheWholeFamily()
    {
        ProviderContainer container;
        QCOMPARE(container.read(labelFamily(1)), "label1");
        QCOMPARE(container.read(labelFamily(2)), "label2");
        QCOMPARE(container.read(labelFamily(1)), "label1");
        QCOMPARE(g_log, QStringList({"build label1", "build label2"}));

        g_log.clear();
        container.invalidate(labelFamily(2));
        container.read(labelFamily(1));
        container.read(labelFamily(2));
        // Member 1 was read as well but left no entry: its cached value survived the invalidation
        // of its neighbour.
        QCOMPARE(g_log, QStringList({"dispose label2", "build label2"}));

        // Text arguments are members too.
        QCOMPARE(container.read(titleFamily(QStringLiteral("x"))), "X");
        container.invalidate(titleFamily(QStringLiteral("x")));
        QCOMPARE(container.read(titleFamily(QStringLiteral("y"))), "Y");
        QVERIFY(!container.exists(labelFamily(3)));

        g_log.clear();
        container.invalidate(labelFamily);
        QCOMPARE(g_log.size(), 2);
        // Only the presence of both entries is checked, so the order in which members of a family
        // are disposed stays open.
        QVERIFY(g_log.contains("dispose label1") && g_log.contains("dispose label2"));
        container.read(labelFamily(1));
        container.read(labelFamily(2));
        QCOMPARE(g_log.mid(2), QStringList({"build label1", "build label2"}));
    }

    void autoDisposesWhenTheLastListenerGoes()
    {
        ProviderContainer container;
        {
            Subscription first = container.listen(autoProvider, [](int) {});
            Subscription second = container.listen(autoProvider, [](int) {});
            first.close();
            // The flush gives a premature disposal the chance to happen; the second subscription
            // has to prevent it.
            container.flush();
            QVERIFY(container.exists(autoProvider));
        }
        // The last listener is gone, but disposal waits for the next turn, so the value still
        // exists here.
        QVERIFY(container.exists(autoProvider));
        QCOMPARE(g_log, QStringList({"build auto"}));
        m_clock->runPending();
        QVERIFY(!container.exists(autoProvider));
        QCOMPARE(g_log, QStringList({"build auto", "dispose auto"}));

        // A plain read keeps it for the current turn only.
        QCOMPARE(container.read(autoProvider), 7);
        m_clock->runPending();
        QVERIFY(!container.exists(autoProvider));

        // A listener that comes back in the same turn keeps it alive.
        g_log.clear();
        // Held by pointer so that the test can end the subscription at a chosen moment, before the
        // new listener arrives in the same turn.
        auto s = std::make_unique<Subscription>(container.listen(autoProvider, [](int) {}));
        s.reset();
        Subscription again = container.listen(autoProvider, [](int) {});
        m_clock->runPending();
        QVERIFY(container.exists(autoProvider));
        QCOMPARE(g_log, QStringList({"build auto"}));
    }

    void autoDisposedControllerComesBackFresh()
    {
        ProviderContainer container;
        QPointer<TallyController> first;
        {
            Subscription s = container.listen(keptTallyProvider, [](int) {});
            first = container.notifier(keptTallyProvider);
            first->increment();
            QCOMPARE(container.read(keptTallyProvider), 101);
        }
        m_clock->runPending();
        // Disposal alone does not free the controller; the pointer becomes null once the deferred
        // deletion is carried out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        // The increment to 101 is lost with the old object: the second controller starts at 200
        // and the source adds 0.
        QCOMPARE(container.read(keptTallyProvider), 200);
    }

    void listensWithAndWithoutImmediateCall_data()
    {
        QTest::addColumn<bool>("fireImmediately");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("later changes only") << false << QStringList({"0->1", "1->2"});
        QTest::newRow("immediate first call") << true << QStringList({"none->0", "0->1", "1->2"});
    }
    void listensWithAndWithoutImmediateCall()
    {
        QFETCH(bool, fireImmediately);
        QFETCH(QStringList, expected);
        ProviderContainer container;
        QStringList calls;
        Subscription s = container.listen(
            sourceProvider,
            [&](const std::optional<int> &previous, const int &next) {
                calls << (previous ? QString::number(*previous) : QStringLiteral("none")) + "->"
                             + QString::number(next);
            },
            fireImmediately);
        container.set(sourceProvider, 1);
        container.set(sourceProvider, 1); // equal: no change
        // The update gets the current 1 and stores 2, which gives the "1->2" entry. The later 3 is
        // set after close() and must not appear.
        container.update(sourceProvider, [](int v) { return v + 1; });
        s.close();
        container.set(sourceProvider, 3);
        QCOMPARE(calls, expected);
        QVERIFY(!s.isActive());
    }

    void concurrentReadersShareOneComputation()
    {
        ProviderContainer container;
        QVERIFY(container.read(slowProvider).isLoading());
        QVERIFY(container.read(slowProvider).isLoading());
        auto out = std::make_shared<QStringList>();
        // The awaits join the load that the reads started, so two results of 1 stand against a
        // single "start slow".
        awaitInto(&container, slowProvider, out);
        awaitInto(&container, slowProvider, out);
        m_clock->advance(100ms);
        QCOMPARE(*out, QStringList({"1", "1"}));
        QCOMPARE(g_log, QStringList({"start slow", "finish slow=1"}));
        QCOMPARE(*container.read(slowProvider).value(), 1);

        // Settled: awaiting again answers at once, without a new computation.
        awaitInto(&container, slowProvider, out);
        QCOMPARE(out->size(), 3);
        QCOMPARE(g_log.size(), 2);
    }

    void awaitingAfterInvalidateYieldsTheFreshValue()
    {
        ProviderContainer container;
        QList<int> published;
        // Loading states are skipped, so the list holds finished values only and would show a
        // stale 1 if it were published.
        Subscription s = container.listen(slowProvider, [&](const AsyncValue<int> &v) {
            if (!v.isLoading())
                published << *v.value();
        });
        auto out = std::make_shared<QStringList>();
        awaitInto(&container, slowProvider, out);
        m_clock->advance(50ms);
        g_nextValue = 2;
        container.invalidate(slowProvider);
        m_clock->runPending(); // the listened provider rebuilds
        awaitInto(&container, slowProvider, out);
        m_clock->advance(50ms); // the stale computation finishes: dropped
        QVERIFY(out->isEmpty());
        QVERIFY(published.isEmpty());
        m_clock->advance(50ms);
        // The first load runs from 0 to 100 ms with the value 1, the second from 50 to 150 ms with
        // 2. Even the waiter that joined before the invalidation gets 2.
        QCOMPARE(*out, QStringList({"2", "2"}));
        QCOMPARE(published, QList<int>({2}));
        QCOMPARE(g_log, QStringList({"start slow", "start slow", "finish slow=1", "finish slow=2"}));
    }

    void failuresBecomeErrorValues()
    {
        ProviderContainer container;
        // This task fails before any wait, so the very first read holds the error and never shows
        // loading.
        const AsyncValue<int> now = container.read(failingProvider);
        QVERIFY(now.hasError());
        auto out = std::make_shared<QStringList>();
        awaitInto(&container, failingProvider, out);
        QCOMPARE(*out, QStringList({"failed at once"}));

        // Set before the load ends, because slowValue() checks the flag after its wait.
        g_fail = true;
        awaitInto(&container, slowProvider, out);
        m_clock->advance(100ms);
        QCOMPARE(out->last(), "load failed");
        QVERIFY(container.read(slowProvider).hasError());
        // The first load failed, so there is no earlier data that the error state could carry.
        QVERIFY(!container.read(slowProvider).hasValue());
    }

    void asyncControllerKeepsPreviousDataWhileLoadingAndFailed()
    {
        ProviderContainer container;
        CounterController *counter = container.notifier(counterProvider);
        QSignalSpy changed(counter, &NotifierObject::stateChanged);
        QVERIFY(counter->isLoading());
        QCOMPARE(counter->property("state").toInt(), -1);
        m_clock->advance(100ms);
        // The spy was attached after the build had begun, so the initial loading state is not
        // counted; the one signal is the data.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(counter->property("state").toInt(), 1);
        QVERIFY(!counter->property("loading").toBool());

        // A rebuild keeps the object and the data while it loads.
        g_nextValue = 2;
        container.invalidate(counterProvider);
        // The old build is disposed within invalidate() itself, while the new one waits for the
        // next turn.
        QCOMPARE(g_log.last(), "counter build disposed");
        m_clock->runPending();
        QCOMPARE(container.notifier(counterProvider), counter);
        QVERIFY(counter->isLoading());
        QCOMPARE(*counter->state().value(), 1);
        QCOMPARE(changed.count(), 2);

        // The reload fails: error, still with the previous data.
        g_fail = true;
        m_clock->advance(100ms);
        QVERIFY(counter->state().hasError());
        QCOMPARE(*counter->state().value(), 1);
        QVERIFY(counter->property("hasError").toBool());
        QCOMPARE(counter->property("state").toInt(), 1);
        QCOMPARE(changed.count(), 3);

        // The controller's own loading and error states keep the data too.
        g_fail = false;
        container.invalidate(counterProvider);
        // No runPending() is needed here: the queued rebuild starts within this step and its 100
        // ms wait ends in it too.
        m_clock->advance(100ms);
        QCOMPARE(*counter->state().value(), 2);
        counter->reloadByHand();
        QVERIFY(counter->isLoading());
        QCOMPARE(*counter->state().value(), 2);
        counter->failOnPurpose();
        QVERIFY(counter->hasError());
        QCOMPARE(*counter->state().value(), 2);
        QCOMPARE(g_log.count("construct counter"), 1);
    }

    void awaitingAnAsyncControllerAfterInvalidateYieldsItsRebuild()
    {
        ProviderContainer container;
        CounterController *counter = container.notifier(counterProvider);
        QSignalSpy changed(counter, &NotifierObject::stateChanged);
        auto out = std::make_shared<QStringList>();
        awaitInto(&container, counterProvider, out);
        m_clock->advance(50ms);
        g_nextValue = 2;
        container.invalidate(counterProvider);
        // This await comes before the queued rebuild has run, and must still wait for the new
        // value rather than join the outdated load.
        awaitInto(&container, counterProvider, out);
        m_clock->advance(50ms); // the first build ends: dropped
        QVERIFY(out->isEmpty());
        // The outdated result of 1 was not taken over, so there is still no data and the fallback
        // -1 shows.
        QCOMPARE(counter->viewState(), -1);
        m_clock->advance(50ms);
        QCOMPARE(*out, QStringList({"2", "2"}));
        QCOMPARE(counter->viewState(), 2);
        QCOMPARE(changed.count(), 2); // the rebuild's loading, then its data
    }

    void controllersRebuildWithoutBeingRead()
    {
        ProviderContainer container;
        QCOMPARE(container.read(tallyProvider), 100);
        container.set(sourceProvider, 5);
        QCOMPARE(g_log.last(), "dispose tally100");
        // Nothing listens to or reads the tally after the change, yet this turn builds the new
        // controller: 200 plus the source's 5 gives 205.
        m_clock->runPending();
        QCOMPARE(g_log.last(), "construct tally200");
        QCOMPARE(container.notifier(tallyProvider)->state(), 205);
    }

    void stateNotifierIsRecreatedOnInvalidate()
    {
        ProviderContainer container;
        QPointer<TallyController> first = container.notifier(tallyProvider);
        first->increment();
        QCOMPARE(container.read(tallyProvider), 101);
        container.invalidate(tallyProvider);
        QCOMPARE(g_log.last(), "dispose tally100");
        // The controller is disposed but not yet deleted, so it can still be called. Its state
        // stays at 101 until the deferred deletion removes it.
        QVERIFY(!first->isMounted());
        first->increment(); // a disposed controller publishes nothing
        QCOMPARE(first->state(), 101);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QCOMPARE(container.read(tallyProvider), 200);
    }

    void dependentOfAnAsyncControllerFollowsItsValue()
    {
        ProviderContainer container;
        QStringList published;
        Subscription s = container.listen(greetingProvider, [&](const AsyncValue<QString> &v) {
            published << (v.isLoading() ? "loading:" : "data:") + v.valueOr("-");
        });
        QVERIFY(container.read(greetingProvider).isLoading());
        m_clock->advance(100ms);
        QCOMPARE(published, QStringList({"data:hello anna"}));

        SessionController *session = container.notifier(sessionProvider);
        session->login("bob"); // loading now, "bob" in 100 ms
        m_clock->runPending();
        // Rebuilt on the loading value: keeps the old greeting, waits for the session.
        QCOMPARE(published, QStringList({"data:hello anna", "loading:hello anna"}));
        // The login ends and the session turns to "bob", which makes the greeting rebuild once
        // more. That build needs another 100 ms, so the old text is still shown as loading.
        m_clock->advance(100ms);
        m_clock->runPending();
        QCOMPARE(published.last(), "loading:hello anna");
        m_clock->advance(100ms);
        QCOMPARE(published,
                 QStringList({"data:hello anna", "loading:hello anna", "loading:hello anna", "data:hello bob"}));
        // The greeting was rebuilt twice, but the build started during the login never got past
        // its wait for the session, so "greet bob" appears once.
        QCOMPARE(g_log, QStringList({"greet anna", "greet bob"}));
    }

    void controllerOperationTokensGoStale_data()
    {
        QTest::addColumn<QString>("interruption");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QString() << "bob";
        QTest::newRow("rebuilt") << "invalidate"
                                 << "anna";
        QTest::newRow("newer call") << "login"
                                    << "carl";
        QTest::newRow("disposed") << "shutdown" << QString();
    }

    void controllerOperationTokensGoStale()
    {
        QFETCH(QString, interruption);
        QFETCH(QString, expected);
        auto container = std::make_unique<ProviderContainer>();
        QPointer<SessionController> session = container->notifier(sessionProvider);
        m_clock->runPending();
        QCOMPARE(session->state().valueOr(""), "anna");
        session->login("bob");
        // The login needs 100 ms, so each interruption meets it halfway.
        m_clock->advance(50ms);
        if (interruption == "invalidate") {
            container->invalidate(sessionProvider);
            m_clock->runPending();
        } else if (interruption == "login") {
            session->login("carl");
        } else if (interruption == "shutdown") {
            container.reset();
            // Destroying the container deletes its controllers directly, without a deferred
            // deletion to wait for.
            QVERIFY(!session);
        }
        // Long enough for both calls: "bob" would be due after another 50 ms and "carl" after 100
        // ms.
        m_clock->advance(200ms);
        if (expected.isNull())
            return; // resumed after the controller was deleted without touching it
        QCOMPARE(session->state().valueOr(""), expected);
        QVERIFY(!session->isLoading());
    }

    void staleBuildSeesItIsNoLongerMounted()
    {
        ProviderContainer container;
        container.read(greetingProvider);
        // The session answers at once, so after this turn the greeting is in its second wait, the
        // one followed by the mounted() check.
        m_clock->runPending();
        QCOMPARE(g_log, QStringList({"greet anna"}));
        container.invalidate(greetingProvider);
        m_clock->advance(100ms);
        QVERIFY(g_log.contains("stale greeting for anna"));
        // The text of the stale build was not kept as a value; this read finds the provider
        // loading again.
        QVERIFY(container.read(greetingProvider).isLoading());
    }

    void listensThroughRefEndWithTheBuild()
    {
        ProviderContainer container;
        container.read(echoProvider);
        container.set(sourceProvider, 1);
        container.invalidate(echoProvider);
        // The invalidated build has lost its listener and nothing has read the provider since, so
        // the 2 is not heard. The read below builds it again and registers a new listener, which
        // hears the 3.
        container.set(sourceProvider, 2);
        QCOMPARE(g_log, QStringList({"echo heard 1"}));
        container.read(echoProvider);
        container.set(sourceProvider, 3);
        QCOMPARE(g_log, QStringList({"echo heard 1", "echo heard 3"}));
    }

    void aThrowingListenerDoesNotStopTheOthers()
    {
        ProviderContainer container;
        int heard = 0;
        Subscription bad = container.listen(
            sourceProvider, [](const int &) { throw std::runtime_error("bug http://bob:pw@h/get.php?password=pw"); });
        Subscription good = container.listen(sourceProvider, [&](const int &) { ++heard; });
        // The exception text goes through the credential mask.
        QTest::ignoreMessage(QtWarningMsg, "[State] listener failed: bug http://***:***@h/get.php?password=***");
        container.set(sourceProvider, 1);
        QCOMPARE(heard, 1);
        // The exception neither undoes the change nor reaches the caller of set().
        QCOMPARE(container.read(sourceProvider), 1);
    }

    void awaitingKeepsAnAutoDisposeProviderAlive()
    {
        ProviderContainer container;
        auto out = std::make_shared<QStringList>();
        awaitInto(&container, autoSlowProvider, out);
        m_clock->advance(50ms);
        // There is no subscription here; the pending await alone keeps the provider beyond the
        // turn in which it was first used.
        QVERIFY(container.exists(autoSlowProvider));
        m_clock->advance(50ms);
        QCOMPARE(*out, QStringList({"1"}));
        // With the result delivered, nothing holds the provider any more, and it is disposed
        // within the same step of the clock.
        QVERIFY(!container.exists(autoSlowProvider));
        QCOMPARE(g_log.last(), "dispose autoSlow");
    }

    void disposesInReverseCreationOrderAtShutdown()
    {
        {
            ProviderContainer container;
            container.read(chainC);
            container.read(chainD);
            // Reading the last link builds what it watches first, so at shutdown the reverse order
            // disposes a dependent before the value it depends on.
            QCOMPARE(g_log, QStringList({"build a", "build b", "build c", "build d"}));
            g_log.clear();
        }
        QCOMPARE(g_log, QStringList({"dispose d", "dispose c", "dispose b", "dispose a"}));
    }

    void nothingIsCalledAfterDisposal()
    {
        auto container = std::make_unique<ProviderContainer>();
        CounterController *counter = container->notifier(counterProvider);
        QSignalSpy changed(counter, &NotifierObject::stateChanged);
        int heard = 0;
        Subscription s = container->listen(counterProvider, [&](const AsyncValue<int> &) { ++heard; });
        auto out = std::make_shared<QStringList>();
        awaitInto(container.get(), slowProvider, out);
        container.reset();
        QCOMPARE(g_log.last(), "destroy counter");
        // Destroying the container resumes the waiting coroutine at once with
        // ProviderDisposedException; no clock step is needed.
        QCOMPARE(*out, QStringList({"disposed"}));
        m_clock->advance(1s); // the loads still running finish into nothing
        QCOMPARE(heard, 0);
        QCOMPARE(changed.count(), 0);
        // Closing a subscription after its container is gone has to be possible, since a
        // subscription may outlive the container.
        s.close();
    }

    void overridesReplaceProvidersPerContainer()
    {
        ProviderContainer container;
        container.overrideWithValue(countingProvider, 42);
        container.overrideWithValue(slowProvider, 9);
        container.overrideWith(labelFamily, [](Ref, qint64 id) { return QStringLiteral("fake%1").arg(id); });
        // The override of a single member wins over that of its family: 3 gives "three", while 1
        // falls to the family's "fake1".
        container.overrideWith(labelFamily(3), [](Ref) { return QStringLiteral("three"); });
        // The return type is spelled out because make_unique gives a pointer to the derived class,
        // which would otherwise become the lambda's own return type.
        container.overrideWith(counterProvider, [](Ref) -> std::unique_ptr<CounterController> {
            return std::make_unique<InstantCounter>();
        });
        QCOMPARE(*container.read(counterProvider).value(), 77);
        // Building the double logged "construct counter" through its base class. Clearing that
        // lets the check at the end prove that no real builder ran.
        g_log.clear();
        QCOMPARE(container.read(countingProvider), 42);
        QCOMPARE(*container.read(slowProvider).value(), 9);
        QCOMPARE(container.read(labelFamily(1)), "fake1");
        QCOMPARE(container.read(labelFamily(3)), "three");
        QCOMPARE(g_builtA, 0);
        QVERIFY(g_log.isEmpty());
    }

private:
    std::unique_ptr<VirtualClock> m_clock;
    // Declared after the clock, so it is also destroyed before it if cleanup() has not released
    // both.
    std::unique_ptr<ClockOverride> m_useClock;
};

// The classes with Q_OBJECT are defined in this source file, so their moc output has to be
// included at its end, after the definitions.
QTEST_GUILESS_MAIN(TestProviderContainer)
#include "tst_provider_container.moc"
