/*
 * Checks how the start of the app picks its pages, without a window and without real waiting. A
 * session is reduced to a key of server and user, and the auth gate builds its flow key from the
 * same form, so the gate tests also depend on the key rules checked first. In those tests the
 * account state is set on a ProviderContainer, flushed through to the gate, and time is moved by
 * hand on a VirtualClock. The boot route chooser and the mode latch take plain booleans and are
 * tested by a sequence of calls, because each remembers what came before.
 */
#include "presentation/controllers/auth_providers.h"
#include "presentation/screens/app_root/start_gates.h"

#include "platform/async/clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Stores the values as given, so a test can pass blanks and capitals and see the code under test
// deal with them.
AuthSession session(QString baseUrl, QString username, QString password = QStringLiteral("pw"))
{
    AuthSession s;
    s.credentials.baseUrl = std::move(baseUrl);
    s.credentials.username = std::move(username);
    s.credentials.password = std::move(password);
    return s;
}

// The account state the gate follows, set by the test.
const StateProvider<AuthGateState> testGateState(AuthGateState::loading());

} // namespace

// Test data columns and QFETCH handle AuthSession through its meta type. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(AuthSession)

class TestStartGates : public QObject {
    Q_OBJECT

private slots:
    void sessionKey_data()
    {
        QTest::addColumn<AuthSession>("a");
        QTest::addColumn<AuthSession>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("case and blanks do not count")
            << session(QStringLiteral(" http://Host.TEST:8080 "), QStringLiteral("Alice "))
            << session(QStringLiteral("http://host.test:8080"), QStringLiteral(" alice")) << true;
        QTest::newRow("the password does not count")
            << session(QStringLiteral("http://h.test"), QStringLiteral("u"), QStringLiteral("one"))
            << session(QStringLiteral("http://h.test"), QStringLiteral("u"), QStringLiteral("two")) << true;
        QTest::newRow("another user") << session(QStringLiteral("http://h.test"), QStringLiteral("u1"))
                                      << session(QStringLiteral("http://h.test"), QStringLiteral("u2")) << false;
        QTest::newRow("another server") << session(QStringLiteral("http://a.test"), QStringLiteral("u"))
                                        << session(QStringLiteral("http://b.test"), QStringLiteral("u")) << false;
    }
    void sessionKey()
    {
        QFETCH(AuthSession, a);
        QFETCH(AuthSession, b);
        QFETCH(bool, same);
        // One comparison serves both kinds of row: the keys must be equal where same is true and
        // different where it is false.
        QCOMPARE(authSessionKey(a) == authSessionKey(b), same);
        // This only proves something while the row's password does not occur in its own server or
        // user name, so keep that in mind when adding rows.
        QVERIFY(!authSessionKey(a).contains(a.credentials.password));
    }

    void keyFormat()
    {
        // Both parts are trimmed and lower-cased, then joined by a bar.
        QCOMPARE(authSessionKey(session(QStringLiteral(" HTTP://X.test "), QStringLiteral(" Bob "))),
                 QStringLiteral("http://x.test|bob"));
    }

    // The splash holds for 8 s whatever the account does; then the gate follows the account,
    // keeping the flow for the same account and replacing it for another one.
    void authGateTimeline()
    {
        VirtualClock clock;
        // The override must be in place before the gate starts its splash timer. Declared before
        // the gate, the clock, override and container also outlive it.
        ClockOverride useClock(clock);
        ProviderContainer container;
        // The gate reads authGateStateProvider; replacing it with a watcher of testGateState lets
        // each container.set below act as an account change.
        container.overrideWith(authGateStateProvider, [](Ref ref) { return ref.watch(testGateState); });

        AuthGateModel gate(container);
        QSignalSpy flows(&gate, &AuthGateModel::flowKeysChanged);
        gate.start();
        QCOMPARE(gate.page(), QStringLiteral("splash"));

        container.set(testGateState,
                      AuthGateState::home(session(QStringLiteral("http://h.test"), QStringLiteral("u"))));
        // Delivers the change now, so the splash is held against a state that is already home.
        container.flush();
        clock.advance(7999ms);
        QCOMPARE(gate.page(), QStringLiteral("splash"));
        QVERIFY(gate.flowKeys().isEmpty());

        // 7999 ms + 1 ms = 8000 ms, the exact end of the splash. The home state set earlier takes
        // effect here and adds the first flow key.
        clock.advance(1ms);
        QCOMPARE(gate.page(), QStringLiteral("home"));
        QCOMPARE(gate.flowKeys(), QStringList{QStringLiteral("auth_startup_home_flow_http://h.test|u")});
        QCOMPARE(flows.count(), 1);

        // A new session of the same account keeps the flow.
        container.set(testGateState,
                      AuthGateState::home(session(QStringLiteral(" HTTP://h.test"), QStringLiteral("U"))));
        container.flush();
        QCOMPARE(flows.count(), 1);

        // Another account: a new flow.
        container.set(testGateState,
                      AuthGateState::home(session(QStringLiteral("http://h.test"), QStringLiteral("v"))));
        container.flush();
        QCOMPARE(flows.count(), 2);
        QCOMPARE(gate.flowKeys(), QStringList{QStringLiteral("auth_startup_home_flow_http://h.test|v")});

        // Loading discards the flow; the same account afterwards gets a new one.
        container.set(testGateState, AuthGateState::loading());
        container.flush();
        QCOMPARE(gate.page(), QStringLiteral("loading"));
        QVERIFY(gate.flowKeys().isEmpty());
        container.set(testGateState,
                      AuthGateState::home(session(QStringLiteral("http://h.test"), QStringLiteral("v"))));
        container.flush();
        // Two changes so far, a third when loading emptied the list, and a fourth for the new
        // flow.
        QCOMPARE(flows.count(), 4);

        container.set(testGateState, AuthGateState::login(QStringLiteral("Server down")));
        container.flush();
        QCOMPARE(gate.page(), QStringLiteral("login"));
        QCOMPARE(gate.message(), QStringLiteral("Server down"));
        QVERIFY(gate.flowKeys().isEmpty());
    }

    void loginAfterSplashWithoutAccount()
    {
        VirtualClock clock;
        ClockOverride useClock(clock);
        ProviderContainer container;
        container.overrideWith(authGateStateProvider, [](Ref ref) { return ref.watch(testGateState); });
        // The state is login before the gate exists, and still the splash comes first.
        container.set(testGateState, AuthGateState::login());
        AuthGateModel gate(container);
        gate.start();
        QCOMPARE(gate.page(), QStringLiteral("splash"));
        QCOMPARE(gate.message(), QString());
        clock.advance(8s);
        QCOMPARE(gate.page(), QStringLiteral("login"));
        QCOMPARE(gate.message(), QString());
    }

    // A gate destroyed before its splash ends leaves no timer behind.
    // The boot screen replaces its page once, and only while that page is on top.
    void bootScreenReplacesOnce()
    {
        BootRouteChooser chooser;
        // A refused claim must not use up the single replacement: the next call, with the page on
        // top, still succeeds.
        QVERIFY(!chooser.claimReplacement(false));
        QVERIFY(chooser.claimReplacement(true));
        QVERIFY(!chooser.claimReplacement(true));
        QVERIFY(!chooser.claimReplacement(false));
    }

    // The mode gate's page over a sequence of (loaded, stored) readings: once a stored mode was
    // seen the boot screen stays, also while the mode controller is rebuilt (not loaded).
    void modeGateLatchesTheBootScreen()
    {
        using P = ModeBootstrapLatch::Page;
        ModeBootstrapLatch latch;
        // Until a stored mode is seen, the answer follows the current reading and may go back from
        // Selection to Waiting. After (true, true) even (true, false), which gave Selection
        // before, gives Boot.
        QCOMPARE(latch.pick(false, false), P::Waiting);
        QCOMPARE(latch.pick(true, false), P::Selection);
        QCOMPARE(latch.pick(false, false), P::Waiting);
        QCOMPARE(latch.pick(true, true), P::Boot);
        QCOMPARE(latch.pick(false, false), P::Boot);
        QCOMPARE(latch.pick(true, false), P::Boot);
    }

    void disposalCancelsTheSplashTimer()
    {
        VirtualClock clock;
        ClockOverride useClock(clock);
        ProviderContainer container;
        container.overrideWith(authGateStateProvider, [](Ref ref) { return ref.watch(testGateState); });
        {
            AuthGateModel gate(container);
            gate.start();
        }
        // The inner block has destroyed the gate, while clock and container live on. 10 s passes
        // the 8 s mark, where a timer left behind would call into the dead gate.
        clock.advance(10s);
    }
};

// No GUI application is created, as nothing here needs a window.
QTEST_GUILESS_MAIN(TestStartGates)
#include "tst_start_gates.moc"
