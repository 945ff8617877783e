/*
 * Drives the sign-in controller through start-up, login, switching, removal and logout, and judges
 * it mainly by the gate it publishes, written as short strings such as "home:me". Most tests run
 * on a fake repository, a fake provisioning service and storage in memory, all placed in one
 * provider container. Two tests use RealScope instead, where the real repository talks to a
 * scripted HTTP server. Time is virtual, so an action has to be settled or the clock advanced
 * before its result is read. Tests usually clear the recorded gates and calls after start-up, so
 * that what they compare belongs to the action alone.
 */
#include <QtTest>

#include "core/errors/app_exception.h"
#include "domain/repositories/xtream_repository.h"
#include "platform/store/secure_storage.h"
#include "platform/async/clock.h"
#include "platform/store/encrypted_file_secure_storage.h"
#include "platform/store/memory_preferences_store.h"
#include "platform/store/memory_secure_storage.h"
#include "platform/store/secure_key_backend.h"
#include "presentation/controllers/auth_providers.h"
#include "presentation/controllers/preferences_store_provider.h"
#include "presentation/controllers/providers.h"
#include "presentation/live_tv/wait_or_throw.h"
#include "presentation/controllers/auth_fakes.h"
#include "support/log_capture.h"
#include "support/scripted_http_server.h"
#include "support/temp_folder.h"

using namespace std::chrono_literals;

using namespace AuthFakes;

namespace {

// The passwords are distinctive on purpose: cleanupTestCase searches the whole captured log for
// them, and a common word could match an innocent line.
const QString kManagedPassword = QStringLiteral("Mg-Pw-66120-k");
const QString kOwnPassword = QStringLiteral("Own-Pw-30917-j");
const QString kOtherPassword = QStringLiteral("Oth-Pw-48213-z");
const QString kToken = QStringLiteral("aut-Tk-7304-mB1q");

// The default server is already in its normal form, with scheme and without a trailing slash.
// Tests that pass another spelling do so to exercise the normalising.
AuthCredentials account(const QString &user, const QString &password,
                        const QString &server = QStringLiteral("http://own.example.test"))
{
    return AuthCredentials{server, user, password};
}

// The message is the same for every status, which lets startupDecision build the expected log line
// from the status and code alone. A missing code is expected in the log as "none".
DeviceXtreamConfigResult configResult(DeviceXtreamConfigStatus status, std::optional<AuthCredentials> credentials = {},
                                      std::optional<int> code = 200)
{
    DeviceXtreamConfigResult r;
    r.status = status;
    r.message = QStringLiteral("Device config loaded.");
    r.credentials = std::move(credentials);
    r.statusCode = code;
    return r;
}

// Flattens a gate into one comparable string: a session for "me" gives "home:me", and a login gate
// gives "login:" plus its message. A missing message and an empty one both give "login:". The home
// case reads the session unchecked, relying on the rule that gateMapping tests: a session is
// present exactly when the status is home.
QString gateText(const AuthGateState &gate)
{
    switch (gate.status) {
    case AuthGateStatus::loading: return QStringLiteral("loading");
    case AuthGateStatus::home: return QStringLiteral("home:") + gate.session->credentials.username;
    case AuthGateStatus::login: break;
    }
    return QStringLiteral("login:") + gate.message.value_or(QString());
}

// The real repository over a scripted server and a store in memory; only the provisioning
// client is a double.
struct RealScope {
    // The overrides come before the first listen, because listening builds the providers and they
    // must find the replacements. The config service is shared with the test, which can therefore
    // still set its answer after this constructor has run.
    explicit RealScope(std::shared_ptr<FakeConfigService> config)
    {
        container.overrideWithValue(secureStorageProvider, std::shared_ptr<SecureStorage>(secure));
        container.overrideWithValue(preferencesStoreProvider, std::shared_ptr<PreferencesStore>(preferences));
        container.overrideWithValue(deviceXtreamConfigServiceProvider,
                                    std::shared_ptr<DeviceXtreamConfigService>(std::move(config)));
        gates = container.listen(
            authGateStateProvider, [this](const AuthGateState &gate) { seen << gateText(gate); }, true);
        // The callback does nothing with the values; the subscription stands for a screen that has
        // the saved accounts open.
        saved = container.listen(savedAccountsProvider, [](const AsyncValue<QList<AuthCredentials>> &) {});
    }
    AuthController *controller() { return container.notifier(authControllerProvider); }
    QString gate() { return gateText(container.read(authGateStateProvider)); }
    void advance(VirtualClock &clock, std::chrono::milliseconds span)
    {
        // The scripted server and the client talk over real sockets: real time runs too.
        const auto step = span > 10s ? 1000ms : 50ms;
        // Virtual time moves in small steps with 2 ms of real waiting after each, so that socket
        // traffic can get through between timers. A span of 3 s takes 60 steps of 50 ms, and one
        // of 200 s takes 200 steps of 1 s, about 0.4 s of real waiting. A span that is no multiple
        // of the step is rounded up to the next one.
        for (auto done = 0ms; done < span; done += step) {
            clock.advance(step);
            QTest::qWait(2);
        }
        // Events still queued after the last step are handled first, then the container passes on
        // the changes they caused.
        QCoreApplication::processEvents();
        container.flush();
    }
    // Reading the gate makes sure the controller exists and its start-up has begun; one virtual
    // second is then enough for the scripted replies that carry no delay.
    void settle(VirtualClock &clock)
    {
        (void)container.read(authGateStateProvider);
        advance(clock, 1s);
    }

    // The stores are kept by their concrete types so that a test can inject failures, while the
    // container sees them through the interfaces. The container is declared before the
    // subscriptions, so they end before it is destroyed.
    std::shared_ptr<MemorySecureStorage> secure = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<MemoryPreferencesStore> preferences = std::make_shared<MemoryPreferencesStore>();
    ProviderContainer container;
    Subscription gates;
    Subscription saved;
    QStringList seen;
};

ScriptedResponse loginReply()
{
    // A reply that the real repository accepts as a successful sign-in:
    // failedSwitchKeepsTheShownAccount reaches "home:me" with it.
    return ScriptedResponse::json("{\"user_info\":{\"auth\":1,\"status\":\"Active\"},\"server_info\":{}}");
}

} // namespace

// The fixture gives each test and data row a new clock, container and set of fakes through init
// and cleanup, while one log capture spans the whole run. Slots ending in _data supply the rows
// for the slot of the same name.
class TestAuthController : public QObject {
    Q_OBJECT
private slots:
    // Capturing starts before the first test and lasts until cleanupTestCase, so the search for
    // passwords covers the lines of every test in between.
    void initTestCase() { m_log = std::make_unique<TestSupport::LogCapture>(); }
    void cleanupTestCase()
    {
        // An empty capture would let the search below pass without having looked at anything.
        QVERIFY(!m_log->lines().isEmpty());
        const QStringList leaks = m_log->linesRevealing({kManagedPassword, kOwnPassword, kOtherPassword, kToken});
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QLatin1Char('\n'))));
        m_log.reset();
    }
    void init()
    {
        // The clock and its override are set up before the container, so whatever the providers
        // start already runs on virtual time.
        m_clock = std::make_unique<VirtualClock>();
        m_override = std::make_unique<ClockOverride>(*m_clock);
        m_repo = std::make_shared<FakeRepository>();
        m_secure = std::make_shared<MemorySecureStorage>();
        m_config = std::make_shared<FakeConfigService>();
        m_container = std::make_unique<ProviderContainer>();
        // The test keeps its own shared pointer to each fake, so it can set answers and read
        // recorded calls while the controller uses the same object.
        m_container->overrideWithValue(xtreamRepositoryProvider, std::shared_ptr<XtreamRepository>(m_repo));
        m_container->overrideWithValue(secureStorageProvider, std::shared_ptr<SecureStorage>(m_secure));
        m_container->overrideWithValue(deviceXtreamConfigServiceProvider,
                                       std::shared_ptr<DeviceXtreamConfigService>(m_config));
        m_gates.clear();
        // Records each gate the listener receives, in order. startupDecision relies on "loading"
        // being the first entry and the final decision the last.
        m_gateSubscription = m_container->listen(
            authGateStateProvider, [this](const AuthGateState &gate) { m_gates << gateText(gate); }, true);
        // Like the launcher and the login screen, something always shows the saved accounts.
        m_savedSubscription =
            m_container->listen(savedAccountsProvider, [](const AsyncValue<QList<AuthCredentials>> &) {});
    }
    void cleanup()
    {
        // Teardown runs against the order of init: the listeners go first, because they write into
        // this object, then the container, and the clock last, since the override was built on it.
        m_gateSubscription = {};
        m_savedSubscription = {};
        m_container.reset();
        m_override.reset();
        m_clock.reset();
    }

    // Each row is one path through the start-up decision: what provisioning answers, how the
    // managed and the user's own account fare, and the gate, stored source and log line that must
    // follow.
    void startupDecision_data()
    {
        QTest::addColumn<QString>("config"); // managed, manual, retryable, throw-app, throw-other
        QTest::addColumn<QString>("managedOutcome");
        QTest::addColumn<QString>("ownOutcome"); // empty: nothing saved
        QTest::addColumn<QString>("gate");
        QTest::addColumn<QString>("source"); // null: key absent
        QTest::addColumn<QString>("logLine");
        QTest::newRow("managed signs in") << "managed"
                                          << "ok"
                                          << "ok"
                                          << "home:mgd"
                                          << "managed"
                                          << "Attempting auto-login with managed Xtream credentials.";
        // Whatever makes the managed sign-in fail, the user's own account is tried next, and the
        // stored source becomes "manual". Only the log line tells an unexpected error from a
        // rejection or a network failure.
        QTest::newRow("managed rejected: own account restored")
            << "managed"
            << "invalid"
            << "ok"
            << "home:me"
            << "manual"
            << "Managed credentials failed Xtream auth, falling back to manual login.";
        QTest::newRow("managed sign-in fails on the network: restored")
            << "managed"
            << "network"
            << "ok"
            << "home:me"
            << "manual"
            << "Managed credentials failed Xtream auth, falling back to manual login.";
        QTest::newRow("managed sign-in hits another error: restored")
            << "managed"
            << "boom"
            << "ok"
            << "home:me"
            << "manual"
            << "Managed startup hit unexpected auth error, falling back to manual login.";
        QTest::newRow("manual restores the saved account")
            << "manual"
            << ""
            << "ok"
            << "home:me"
            << "manual"
            << "Managed API requested manual mode; showing manual login.";
        // A retryable answer is handled like a manual one: the saved account would be restored,
        // and with none there the plain login form shows without a message.
        QTest::newRow("retryable with nothing saved") << "retryable"
                                                      << ""
                                                      << ""
                                                      << "login:"
                                                      << "manual"
                                                      << "Managed API retryable error; falling back to manual login.";
        // A saved account that fails at start-up with a known sign-in error leads to the login
        // form without a message, because the user has not asked for anything yet. The same holds
        // for the expired, network and timeout rows below.
        QTest::newRow("saved account rejected") << "manual"
                                                << ""
                                                << "invalid"
                                                << "login:"
                                                << "manual"
                                                << "";
        QTest::newRow("saved account expired") << "manual"
                                               << ""
                                               << "expired"
                                               << "login:"
                                               << "manual"
                                               << "";
        QTest::newRow("no network at start") << "manual"
                                             << ""
                                             << "network"
                                             << "login:"
                                             << "manual"
                                             << "";
        QTest::newRow("server too slow at start") << "retryable"
                                                  << ""
                                                  << "timeout"
                                                  << "login:"
                                                  << "manual"
                                                  << "";
        // An error outside the known kinds does show a message, unlike the start-up failures
        // above.
        QTest::newRow("restore hits another error") << "manual"
                                                    << ""
                                                    << "boom"
                                                    << "login:Something went wrong. Please try again."
                                                    << "manual"
                                                    << "";
        // When provisioning throws instead of returning a status, the saved account is not tried,
        // although its outcome here is "ok", and no source is stored. The login form shows the
        // error's message.
        QTest::newRow("provisioning call throws an AppException")
            << "throw-app"
            << ""
            << "ok"
            << "login:Network error. Check your internet connection." << QString() << "";
        QTest::newRow("provisioning call throws another error")
            << "throw-other"
            << ""
            << "ok"
            << "login:Something went wrong. Please try again." << QString() << "";
    }
    void startupDecision()
    {
        QFETCH(QString, config);
        QFETCH(QString, managedOutcome);
        QFETCH(QString, ownOutcome);
        QFETCH(QString, gate);
        QFETCH(QString, source);
        QFETCH(QString, logLine);
        // An empty outcome means that no account is saved at all, not that one is saved and fails.
        if (!ownOutcome.isEmpty()) {
            m_repo->saved = {account("me", kOwnPassword)};
            m_repo->outcomes["me"] = ownOutcome;
        }
        m_repo->outcomes["mgd"] = managedOutcome;
        if (config == u"managed")
            m_config->answer = configResult(DeviceXtreamConfigStatus::managed,
                                            AuthCredentials{" managed.example.test:8080/ ", " mgd ", kManagedPassword});
        else if (config == u"manual")
            m_config->answer = configResult(DeviceXtreamConfigStatus::manual);
        else if (config == u"retryable")
            m_config->answer = configResult(DeviceXtreamConfigStatus::retryableError, {}, std::nullopt);
        else
            m_config->throwKind = config == u"throw-app" ? QStringLiteral("app") : QStringLiteral("other");

        settle();
        QCOMPARE(m_gates.first(), QStringLiteral("loading"));
        QCOMPARE(m_gates.last(), gate);
        QCOMPARE(m_config->calls, 1);
        QCOMPARE(m_secure->values().value(AuthController::xtreamSourceKey, QString()), source);
        // QCOMPARE treats a null QString and an empty one as equal, so the comparison above cannot
        // tell a missing key from an empty value. This line checks the presence of the key itself.
        QCOMPARE(m_secure->values().contains(AuthController::xtreamSourceKey), !source.isNull());
        if (config == u"managed" && managedOutcome == u"ok") {
            // With a managed account that works, the user's own one is not restored even though it
            // is saved and would succeed. The managed account goes to the front of the saved list.
            QVERIFY(m_repo->calls.contains(QStringLiteral("authenticate:mgd@http://managed.example.test:8080")));
            QVERIFY(!m_repo->calls.contains("restore"));
            QCOMPARE(m_repo->saved.first().username, QStringLiteral("mgd"));
        } else if (config == u"managed") {
            // The rejected managed account is not saved.
            QVERIFY(std::none_of(m_repo->saved.cbegin(), m_repo->saved.cend(),
                                 [](const AuthCredentials &a) { return a.username == u"mgd"; }));
        }
        // This covers the invalid, expired, network and timeout outcomes: failing to sign in at
        // start-up must not delete the account from the list.
        if (!ownOutcome.isEmpty() && ownOutcome != u"ok" && ownOutcome != u"boom" && config != u"throw-app"
            && config != u"throw-other")
            QCOMPARE(m_repo->saved.size(), 1); // still listed, can be chosen again
        if (!logLine.isEmpty())
            QVERIFY2(m_log->lines().contains(QStringLiteral("[AuthController] ") + logLine), qPrintable(logLine));
        // The result line is expected only if provisioning returned something. For "managed" it
        // reads status=managed, code=200; for "retryable" it reads status=retryableError,
        // code=none.
        if (!config.startsWith(u"throw")) {
            const QString code = config == u"retryable" ? QStringLiteral("none") : QStringLiteral("200");
            QVERIFY(m_log->lines().contains(
                QStringLiteral(
                    "[AuthController] Managed bootstrap result: status=%1, code=%2, message=Device config loaded.")
                    .arg(config == u"retryable" ? QStringLiteral("retryableError") : config, code)));
        }
        // The decision runs once.
        settle();
        QCOMPARE(m_config->calls, 1);
    }

    // Each row leaves one field empty or made of white space only. Tabs count as white space too,
    // as the user name " \t " shows.
    void loginValidation_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("empty server") << ""
                                      << "me"
                                      << "pw";
        QTest::newRow("blank server") << "   "
                                      << "me"
                                      << "pw";
        QTest::newRow("blank user") << "own.example.test"
                                    << " \t "
                                    << "pw";
        QTest::newRow("blank password") << "own.example.test"
                                        << "me"
                                        << "  ";
    }
    void loginValidation()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        m_config->answer = configResult(DeviceXtreamConfigStatus::manual);
        settle();
        const QStringList callsBefore = m_repo->calls;
        // Start-up has published its own gates by now; clearing them leaves only what the login
        // attempt adds.
        m_gates.clear();
        controller()->login(server, user, password);
        settle();
        // The whole list is compared, not just its last entry, so a "loading" published before the
        // refusal would fail the test.
        QCOMPARE(m_gates, QStringList{"login:Please fill in all required fields."});
        // No request. (The saved accounts follow the published value, as on every change.)
        QVERIFY(m_repo->calls.filter(QStringLiteral("authenticate")).isEmpty());
        QVERIFY(m_repo->calls.size() >= callsBefore.size());
    }

    // Unlike a failed restore at start-up, a failed login always tells the user why, so each
    // failure row here carries a message.
    void loginOutcomes_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("gate");
        QTest::newRow("signed in") << "ok"
                                   << "home:me";
        QTest::newRow("rejected") << "invalid"
                                  << "login:Invalid server URL, username, or password.";
        QTest::newRow("expired") << "expired"
                                 << "login:Your IPTV account has expired or is disabled.";
        QTest::newRow("no network") << "network"
                                    << "login:Network error. Check your internet connection.";
        QTest::newRow("another error") << "boom"
                                       << "login:Something went wrong. Please try again.";
    }
    void loginOutcomes()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, gate);
        m_config->answer = configResult(DeviceXtreamConfigStatus::manual);
        settle();
        // Start-up in manual mode has already stored the source "manual". Without emptying the
        // store, the check that a failed login writes no source would find that older value.
        m_secure->setValues({});
        m_repo->outcomes["me"] = outcome;
        m_repo->calls.clear();
        m_gates.clear();
        controller()->login(QStringLiteral("  own.example.test:8080// "), QStringLiteral(" me "),
                            QStringLiteral(" ") + kOwnPassword);
        settle();
        QCOMPARE(m_gates.first(), QStringLiteral("loading"));
        QCOMPARE(m_gates.last(), gate);
        QCOMPARE(m_repo->calls.first(), QStringLiteral("authenticate:me@http://own.example.test:8080"));
        // The saved list is read again after success and failure alike.
        QVERIFY(m_repo->calls.contains("saved"));
        // Only a successful login stores the source. After a failure the key is missing, so
        // value() returns a null string, which equals the expected QString().
        QCOMPARE(m_secure->values().value(AuthController::xtreamSourceKey),
                 outcome == u"ok" ? QStringLiteral("manual") : QString());
        if (outcome == u"ok") {
            const QList<AuthCredentials> saved = LiveTvTest::waitOrThrow(m_container->future(savedAccountsProvider));
            QCOMPARE(saved.size(), 1);
            QCOMPARE(saved.first().password, kOwnPassword);
        }
    }

    // The rows cross two questions: whether somebody was signed in before, and how the new account
    // fares. With a previous session a failure returns to it; without one the login form shows the
    // reason.
    void switchAccount_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("target"); // user name; "" for invalid credentials
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("gate");
        QTest::addColumn<bool>("requested");
        QTest::newRow("to another account") << true << "other"
                                            << "ok" << true << "home:other" << true;
        QTest::newRow("wrong password keeps the previous account") << true << "other"
                                                                   << "invalid" << false << "home:me" << true;
        QTest::newRow("invalid credentials keep the previous account") << true << ""
                                                                       << "ok" << false << "home:me" << false;
        QTest::newRow("nobody signed in, invalid credentials")
            << false << ""
            << "ok" << false << "login:Please fill in all required fields." << false;
        QTest::newRow("nobody signed in, failure")
            << false << "other"
            << "expired" << false << "login:Your IPTV account has expired or is disabled." << true;
        QTest::newRow("nobody signed in, success") << false << "other"
                                                   << "ok" << true << "home:other" << true;
    }
    void switchAccount()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, target);
        QFETCH(QString, outcome);
        QFETCH(bool, result);
        QFETCH(QString, gate);
        QFETCH(bool, requested);
        m_config->answer = configResult(DeviceXtreamConfigStatus::manual);
        // No outcome is set for "me", yet the signed-in rows expect "home:me": the fake repository
        // lets an account in unless told otherwise.
        if (signedIn)
            m_repo->saved = {account("me", kOwnPassword)};
        settle();
        QCOMPARE(m_gates.last(), signedIn ? QStringLiteral("home:me") : QStringLiteral("login:"));
        m_repo->outcomes["other"] = outcome;
        m_repo->calls.clear();
        m_gates.clear();
        // An empty target stands for credentials that fail validation: the blank password of "x"
        // is enough to have them refused before any request.
        const AuthCredentials credentials = target.isEmpty()
                                                ? account("x", "  ")
                                                : account(target, kOtherPassword, QStringLiteral("other.example.test"));
        const bool switched = LiveTvTest::waitOrThrow(runSettled(controller()->switchAccount(credentials)));
        QCOMPARE(switched, result);
        // The list was cleared before the switch, so this also needs the controller to have
        // published a gate since, even when the switch was refused.
        QCOMPARE(m_gates.last(), gate);
        QCOMPARE(m_repo->calls.contains("authenticate:other@http://other.example.test"), requested);
        // Success or failure, the saved accounts are read again.
        QVERIFY(m_repo->calls.contains("saved"));
        // "loading" is expected only when a request goes out; refused credentials need not pass
        // through it.
        if (requested)
            QCOMPARE(m_gates.first(), QStringLiteral("loading"));
        if (result)
            QCOMPARE(m_secure->values().value(AuthController::xtreamSourceKey), QStringLiteral("manual"));
    }

    // Removing an account that is not in use must leave the session alone. Removing the one in use
    // moves on to the next saved account, and shows the login form if there is none or it fails.
    void removeAccount_data()
    {
        QTest::addColumn<QString>("remove");
        QTest::addColumn<QStringList>("saved"); // user names, newest first; "me" is signed in
        QTest::addColumn<QString>("restoreOutcome");
        QTest::addColumn<QString>("gate");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("source");
        QTest::newRow("another account") << "other" << QStringList{"me", "other"} << "ok"
                                         << "home:me" << false << "manual";
        QTest::newRow("the only, signed-in account") << "me" << QStringList{"me"} << "ok"
                                                     << "login:" << false << "manual";
        // With "other" and "third" left, the first in the list is chosen, so the gate ends at
        // "home:other".
        QTest::newRow("signed-in with others left") << "me" << QStringList{"me", "other", "third"} << "ok"
                                                    << "home:other" << true << "manual";
        // A rejection of the remaining account clears the stored source, whereas an unreachable
        // server in the next row keeps it. At start-up, by contrast, a rejected account leaves
        // "manual" in place.
        QTest::newRow("the remaining one is rejected") << "me" << QStringList{"me", "other"} << "invalid"
                                                       << "login:" << true << QString();
        // Here a network failure shows its message; the same failure during start-up gives a bare
        // login form.
        QTest::newRow("the server cannot be reached")
            << "me" << QStringList{"me", "other"} << "network"
            << "login:Network error. Check your internet connection." << true << "manual";
    }
    void removeAccount()
    {
        QFETCH(QString, remove);
        QFETCH(QStringList, saved);
        QFETCH(QString, restoreOutcome);
        QFETCH(QString, gate);
        QFETCH(bool, restored);
        QFETCH(QString, source);
        m_config->answer = configResult(DeviceXtreamConfigStatus::manual);
        for (const QString &user : saved)
            m_repo->saved.append(account(user, kOwnPassword));
        // Marks the first saved account, "me" in every row, as the active one, so that start-up
        // restores it.
        m_repo->activeKey = m_repo->saved.first().accountKey();
        settle();
        QCOMPARE(m_gates.last(), QStringLiteral("home:me"));
        // The outcome goes to the other accounts only, since "me" has to sign in before the
        // removal can be tested.
        for (const QString &user : saved)
            if (user != u"me")
                m_repo->outcomes[user] = restoreOutcome;
        m_repo->calls.clear();
        m_gates.clear();
        LiveTvTest::waitOrThrow(
            runSettled(controller()->removeAccount(account(remove.toUpper(), "ignored", "OWN.example.test/"))));
        // Removing an account that is not signed in may publish no gate at all. An empty list then
        // means that the state before, "home:me", still holds.
        QCOMPARE(m_gates.isEmpty() ? QStringLiteral("home:me") : m_gates.last(), gate);
        QCOMPARE(m_repo->calls.contains("restore"), restored);
        QCOMPARE(m_repo->calls.first(), QStringLiteral("remove:") + remove.toUpper());
        QVERIFY(m_repo->calls.contains("saved"));
        QCOMPARE(m_secure->values().value(AuthController::xtreamSourceKey, QString()), source);
        const QList<AuthCredentials> left = LiveTvTest::waitOrThrow(m_container->future(savedAccountsProvider));
        QCOMPARE(left.size(), saved.size() - 1);
    }

    // Errors from the stores must come out of the awaited task as exceptions rather than turn into
    // a gate message, and the session stays shown while the repository cannot carry out the
    // change.
    void failuresReachTheCaller()
    {
        m_config->answer = configResult(DeviceXtreamConfigStatus::manual);
        m_repo->saved = {account("me", kOwnPassword)};
        settle();
        m_repo->failStore = true;
        QVERIFY_THROWS_EXCEPTION(SecureStorageException,
                                 LiveTvTest::waitOrThrow(runSettled(controller()->removeAccount(account("me", "x")))));
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, LiveTvTest::waitOrThrow(runSettled(controller()->logout())));
        QCOMPARE(m_gates.last(), QStringLiteral("home:me"));
        m_repo->failStore = false;
        // The repository works again, so logout now gets as far as the secure storage, where
        // removing a value fails. That error has to reach the caller too.
        m_secure->failOn(MemorySecureStorage::Operation::Remove);
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, LiveTvTest::waitOrThrow(runSettled(controller()->logout())));
    }

    void logout()
    {
        m_config->answer = configResult(DeviceXtreamConfigStatus::manual);
        m_repo->saved = {account("me", kOwnPassword), account("other", kOtherPassword)};
        settle();
        // Makes sure the key was there, or its absence after logout would prove nothing.
        QVERIFY(m_secure->values().contains(AuthController::xtreamSourceKey));
        m_repo->calls.clear();
        LiveTvTest::waitOrThrow(runSettled(controller()->logout()));
        QCOMPARE(m_gates.last(), QStringLiteral("login:"));
        QVERIFY(!m_secure->values().contains(AuthController::xtreamSourceKey));
        QVERIFY(!m_repo->current);
        QCOMPARE(m_repo->calls.first(), QStringLiteral("logout"));
        const QList<AuthCredentials> saved = LiveTvTest::waitOrThrow(m_container->future(savedAccountsProvider));
        // Logging out ends the session but forgets no account: both stay in the list to be chosen
        // again.
        QCOMPARE(saved.size(), 2);
    }

    // The saved-accounts list follows every value the controller publishes, loading included.
    void savedAccountsFollowTheController()
    {
        m_config->answer = configResult(DeviceXtreamConfigStatus::manual);
        m_repo->saved = {account("me", kOwnPassword)};
        int loads = 0;
        // The subscription is declared after the counter it writes to, so it ends first when the
        // test returns.
        Subscription s = m_container->listen(savedAccountsProvider, [&](const AsyncValue<QList<AuthCredentials>> &v) {
            loads += v.isLoading() ? 1 : 0;
        });
        settle();
        const int afterStart = loads;
        QVERIFY(afterStart >= 1);
        controller()->login(QStringLiteral("other.example.test"), QStringLiteral("other"), kOtherPassword);
        settle();
        // A login publishes two values, loading and then the session, and each makes the list load
        // again. The count therefore grows by at least two; more reloads are allowed.
        QVERIFY(loads >= afterStart + 2); // loading, then the session
        const QList<AuthCredentials> saved = LiveTvTest::waitOrThrow(m_container->future(savedAccountsProvider));
        QCOMPARE(saved.first().username, QStringLiteral("other"));
    }

    void gateMapping_data()
    {
        // The number is an index into the values array in gateMapping, because an AsyncValue is
        // awkward to put in a data table. A new case needs its row and its array entry at the same
        // position.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("gate");
        QTest::newRow("loading") << 0 << "loading";
        QTest::newRow("loading after a session") << 1 << "loading";
        QTest::newRow("nobody") << 2 << "login:";
        QTest::newRow("a session") << 3 << "home:me";
        QTest::newRow("AppException") << 4 << "login:Your IPTV account has expired or is disabled.";
        QTest::newRow("other error") << 5 << "login:Something went wrong. Please try again.";
        QTest::newRow("error keeping a session") << 6 << "login:Network error. Check your internet connection.";
    }
    void gateMapping()
    {
        QFETCH(int, kind);
        QFETCH(QString, gate);
        using Value = AsyncValue<std::optional<AuthSession>>;
        AuthSession session;
        session.credentials = account("me", kOwnPassword);
        const Value data = Value::data(session);
        // Entries 1 and 6 start from a value that holds a session and then turn to loading or to
        // an error. The gate must follow the newer state and not the session still held: 1 gives
        // "loading", and 6 gives the login form with the network message.
        const Value values[] = {Value::loading(),
                                data.toLoading(),
                                Value::data(std::nullopt),
                                data,
                                Value::error(std::make_exception_ptr(ExpiredAccountException())),
                                Value::error(std::make_exception_ptr(std::runtime_error("x"))),
                                data.toError(std::make_exception_ptr(NetworkException()))};
        const AuthGateState state = AuthGateState::fromValue(values[kind]);
        QCOMPARE(gateText(state), gate);
        // A session is exposed at home and nowhere else, and a message only at login. gateText and
        // other readers of the gate can depend on this.
        QCOMPARE(state.session.has_value(), state.status == AuthGateStatus::home);
        if (state.status != AuthGateStatus::login)
            QVERIFY(!state.message);
    }

    // A sign-in on a server that takes its time: cancelling publishes the value from before at
    // once (the login form, no message), abandons the request, and nothing changes later.
    void cancelledSignInChangesNothing()
    {
        ScriptedHttpServer server;
        // Ties the server's delay to the virtual clock, so the 100 s of the reply pass only as the
        // test advances time.
        server.setClock(m_clock.get());
        server.setHandler([](const RecordedRequest &) { return loginReply().withDelayBeforeHeaders(100s); });
        RealScope real(m_config);
        m_config->answer = configResult(DeviceXtreamConfigStatus::manual);
        real.settle(*m_clock);
        QCOMPARE(real.gate(), QStringLiteral("login:"));
        AuthController *auth = real.controller();
        QCOMPARE(auth->wait(), AuthWait::none);

        auth->submitLogin(server.baseUrl() + "/", QStringLiteral("late"), QStringLiteral("pw-late"));
        // Three virtual seconds are enough for the request to reach the server but far less than
        // the 100 s delay, so the sign-in is still waiting when it is cancelled.
        real.advance(*m_clock, 3s);
        QCOMPARE(real.gate(), QStringLiteral("loading"));
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(auth->wait(), AuthWait::signIn);
        QVERIFY(auth->canCancelWait());
        // The address was submitted with a trailing slash and is reported without it.
        QCOMPARE(auth->waitServer(), server.baseUrl());
        // The wait text keeps a %1 placeholder, and the caller puts in the server.
        QCOMPARE(auth->waitText().arg(auth->waitServer()),
                 QStringLiteral("Signing in to %1... Press Back to cancel.").arg(server.baseUrl()));

        QVERIFY(auth->cancelSignIn());
        // Passes the change on without moving the clock, which shows that the cancel takes effect
        // at once and does not wait for the reply.
        real.container.flush();
        QCOMPARE(real.gate(), QStringLiteral("login:"));
        QVERIFY(!auth->canCancelWait());
        // Nothing is left to cancel, so a second call reports false.
        QVERIFY(!auth->cancelSignIn());

        // Long after the reply would have come: still nobody signed in, nothing saved.
        real.advance(*m_clock, 200s);
        QCOMPARE(real.gate(), QStringLiteral("login:"));
        // Still the one request from before: neither the cancel nor the later time made the client
        // try again.
        QCOMPARE(server.requestCount(), 1);
        QVERIFY(LiveTvTest::waitOrThrow(real.container.read(getSavedAccountsUseCaseProvider)->call()).isEmpty());
        // The repository itself must hold no session either. A late reply that signed it in
        // unnoticed would let this call go through.
        QVERIFY_THROWS_EXCEPTION(
            UnauthorizedException,
            LiveTvTest::waitOrThrow(real.container.read(xtreamRepositoryProvider)->getMovieCategories()));
    }

    // A switch that fails in the store after the server accepted it: the account that stays
    // shown is the one the repository reads the catalogue with.
    void failedSwitchKeepsTheShownAccount()
    {
        ScriptedHttpServer server;
        // Requests with an "action" in the query are catalogue reads and get an empty list; the
        // others are sign-ins and are accepted whatever the user name.
        server.setHandler([](const RecordedRequest &r) {
            return r.query.hasQueryItem(QStringLiteral("action")) ? ScriptedResponse::json("[]") : loginReply();
        });
        RealScope real(m_config);
        m_config->answer = configResult(DeviceXtreamConfigStatus::manual);
        real.settle(*m_clock);
        AuthController *auth = real.controller();
        auth->submitLogin(server.baseUrl(), QStringLiteral("me"), kOwnPassword);
        real.advance(*m_clock, 2s);
        QCOMPARE(real.gate(), QStringLiteral("home:me"));

        // Writing fails only from here on, because the first sign-in had to be stored for "me" to
        // be the account in use.
        real.secure->failOn(MemorySecureStorage::Operation::Write);
        // Both accounts live on the same server, so the user name in a request is what tells the
        // sessions apart. The task is kept while the clock and the sockets run, and awaited
        // afterwards.
        auto switching = auth->switchAccount(account(QStringLiteral("other"), kOtherPassword, server.baseUrl()));
        real.advance(*m_clock, 2s);
        // A failed switch is reported as false and not as an exception, even when the store is at
        // fault; logout and removeAccount throw in that case.
        QCOMPARE(LiveTvTest::waitOrThrow(std::move(switching)), false);
        QCOMPARE(real.gate(), QStringLiteral("home:me"));
        QCOMPARE(auth->username(), QStringLiteral("me"));

        real.secure->clearFailures();
        // Drops the sign-in requests, so the count and the first entry below belong to the
        // catalogue read alone.
        server.clearRequests();
        (void)LiveTvTest::waitOrThrow(real.container.read(xtreamRepositoryProvider)->getMovieCategories());
        QCOMPARE(server.requestCount(), 1);
        // If the repository had kept the session the server accepted for "other", that name would
        // be sent here while the screen still showed "me".
        QCOMPARE(server.requests().first().query.queryItemValue(QStringLiteral("username")), QStringLiteral("me"));
    }

private:
    AuthController *controller() { return m_container->notifier(authControllerProvider); }

    // Reads the gate (which builds the controller) and lets virtual time run until it settles.
    void settle()
    {
        (void)m_container->read(authGateStateProvider);
        // Fifty steps of 100 ms make 5 virtual seconds. Qt events are processed after each step,
        // so that work started by one timer can set the next before time moves on.
        for (int i = 0; i < 50; ++i) {
            m_clock->advance(100ms);
            QCoreApplication::processEvents();
        }
        m_container->flush();
    }
    // Finishes a controller action under virtual time. The task has already begun when it is
    // passed in, since QCoro tasks start at once. Settling comes before the await because nothing
    // moves the clock during the await, and a task waiting on a virtual delay would not end. The
    // await then yields its result or rethrows its exception.
    template <typename T>
    QCoro::Task<T> runSettled(QCoro::Task<T> task)
    {
        settle();
        co_return co_await std::move(task);
    }

    std::unique_ptr<TestSupport::LogCapture> m_log;
    std::unique_ptr<VirtualClock> m_clock;
    // Built on the object in m_clock, so it has to be released before that clock.
    std::unique_ptr<ClockOverride> m_override;
    std::shared_ptr<FakeRepository> m_repo;
    std::shared_ptr<MemorySecureStorage> m_secure;
    std::shared_ptr<FakeConfigService> m_config;
    std::unique_ptr<ProviderContainer> m_container;
    Subscription m_gateSubscription;
    Subscription m_savedSubscription;
    // Gates as text, oldest first. Tests clear it after start-up, so the first and last entries
    // then describe the action under test.
    QStringList m_gates;
};

QTEST_GUILESS_MAIN(TestAuthController)
#include "tst_auth_controller.moc"
