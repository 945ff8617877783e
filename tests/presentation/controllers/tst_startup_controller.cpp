// The start-up synchronisation over hand-driven fake libraries in virtual time, and its wiring
// through the real container.

#include "core/errors/app_exception.h"
#include "platform/async/clock.h"
#include "platform/async/with_timeout.h"
#include "platform/http/http_types.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/startup_controller.h"
#include "presentation/localization/translation_tables.h"
#include "../playback/task_probe.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// A load that completes, fails or hangs as the test says, after `latency`.
struct FakeLoad {
    std::chrono::milliseconds latency = 10ms;
    std::function<void()> failure; // throws when set
    bool hang = false;
    // Counts the loads begun, including those that hang or fail.
    int calls = 0;
};

QCoro::Task<> runLoad(FakeLoad *load)
{
    ++load->calls;
    // Ten virtual hours stand in for no end: the step time-out has to come first.
    if (load->hang) {
        auto endless = Clock::instance().delay(std::chrono::hours(10));
        co_await endless;
    }
    auto wait = Clock::instance().delay(load->latency);
    co_await wait;
    if (load->failure)
        load->failure();
}

struct Fakes {
    QStringList log;
    bool preferencesLoaded = true;
    FakeLoad movies, allMovies, series, allSeries;
    std::optional<StartupLibrarySnapshot> moviesSnapshot = StartupLibrarySnapshot{};
    // An empty snapshot is a library without categories; std::nullopt is a library that is
    // missing, and for the series this fails the validation.
    std::optional<StartupLibrarySnapshot> seriesSnapshot = StartupLibrarySnapshot{};
    AppLanguage language = AppLanguage::en;

    // Each function reads the fields through this when it is called, so a test may change them
    // after the controller was built. The Fakes object therefore has to stay at its address for as
    // long as the controller lives.
    StartupDependencies dependencies()
    {
        StartupDependencies deps;
        deps.translations = [this] { return buildTranslationMap(language); };
        // The outer lambda is no coroutine: it logs at the call and hands back a task that is
        // already finished. The inner one captures nothing, as captures would be lost with the
        // temporary lambda object.
        deps.clearCache = [this]() -> QCoro::Task<> {
            log.append(u"clearCache"_s);
            return []() -> QCoro::Task<> { co_return; }();
        };
        deps.invalidateProviders = [this] { log.append(u"invalidate"_s); };
        deps.preferencesLoaded = [this] { return preferencesLoaded; };
        deps.awaitMovies = [this] { return runLoad(&movies); };
        deps.awaitAllMovies = [this] { return runLoad(&allMovies); };
        deps.awaitSeries = [this] { return runLoad(&series); };
        deps.awaitAllSeries = [this] { return runLoad(&allSeries); };
        deps.moviesSnapshot = [this] { return moviesSnapshot; };
        deps.seriesSnapshot = [this] { return seriesSnapshot; };
        return deps;
    }
};

QString describe(const StartupState &s)
{
    // Indexed by the number of the status, so the order has to match StartupStatus, and a fifth
    // status would need a name here.
    static const char *names[] = {"idle", "running", "ready", "error"};
    // One line for each state, such as "running 0.272 Refreshing Movies...". Three decimals show a
    // step of 0.152 in full and hide rounding errors of the sum.
    return QString::fromLatin1(names[int(s.status)]) + u' ' + QString::number(s.progress, 'f', 3) + u' ' + s.message
           + (s.errorDetail ? u" | "_s + *s.errorDetail : QString());
}

std::exception_ptr errorOf(std::function<void()> thrower)
{
    try {
        thrower();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

class TestStartupController : public QObject {
    Q_OBJECT

private:
    VirtualClock *m_clock = nullptr;
    std::unique_ptr<ClockOverride> m_useClock;
    std::unique_ptr<ProviderContainer> m_container;
    Fakes m_fakes;
    QStringList m_states;
    Subscription m_subscription;

    // Asking for the notifier can build a controller, so a test about disposal must not call this
    // afterwards.
    StartupController *controller() { return m_container->notifier(startupControllerProvider); }

private slots:
    void init()
    {
        m_clock = new VirtualClock();
        m_useClock = std::make_unique<ClockOverride>(*m_clock);
        // Assigned in place, so the functions made by dependencies() point at the same object
        // throughout a test.
        m_fakes = Fakes();
        m_states.clear();
        m_container = std::make_unique<ProviderContainer>();
        m_container->overrideWith(startupControllerProvider,
                                  [this](Ref) { return std::make_unique<StartupController>(m_fakes.dependencies()); });
        // The last argument asks for the present state at once, so the idle state is the first
        // entry of m_states. The subscription also keeps the controller alive; closing it lets the
        // container dispose of it.
        m_subscription = m_container->listen(
            startupControllerProvider, [this](const StartupState &s) { m_states.append(describe(s)); }, true);
    }
    void cleanup()
    {
        // The controller goes with the container while the clock still exists, and the override
        // goes before the clock. A test may have closed the subscription already, so close() has
        // to stand a second call.
        m_subscription.close();
        m_container.reset();
        m_useClock.reset();
        delete m_clock;
    }

    void readyRunPublishesEveryStep()
    {
        auto run = probe(controller()->start());
        // One second covers the run: four loads of 10 ms and the 700 ms before ready make 740 ms.
        m_clock->advance(1s);
        QVERIFY(run->succeeded());
        // From the preferences on, a step publishes twice, first its headline at the old progress,
        // then the new progress. Five steps share the way from 0.12 to 0.88, which is 0.152 each:
        // 0.272, 0.424, 0.576, 0.728 and 0.88. The checks at the end stand at 0.92.
        QCOMPARE(m_states, (QStringList{
                               u"idle 0.000 Preparing startup sync..."_s,
                               u"running 0.020 Preparing startup sync..."_s,
                               u"running 0.120 Clearing old cache..."_s,
                               u"running 0.120 Loading startup preferences..."_s,
                               u"running 0.272 Loading startup preferences..."_s,
                               u"running 0.272 Refreshing Movies..."_s,
                               u"running 0.424 Refreshing Movies..."_s,
                               u"running 0.424 Loading all movies..."_s,
                               u"running 0.576 Loading all movies..."_s,
                               u"running 0.576 Refreshing Series..."_s,
                               u"running 0.728 Refreshing Series..."_s,
                               u"running 0.728 Loading all series..."_s,
                               u"running 0.880 Loading all series..."_s,
                               u"running 0.920 Preparing startup sync..."_s,
                               u"ready 1.000 Ready to enjoy watch"_s,
                           }));
        // Clearing has to come before invalidating, or a provider rebuilt in between could still
        // read the old cache.
        QCOMPARE(m_fakes.log, (QStringList{u"clearCache"_s, u"invalidate"_s}));
        QVERIFY(!controller()->isRunning());
    }

    // 700 ms pass between the last check and ready.
    void readyComes700msAfterTheChecks()
    {
        auto run = probe(controller()->start());
        m_clock->advance(40ms); // the four loads of 10 ms each
        QCOMPARE(controller()->state().status, StartupStatus::Running);
        QCOMPARE(controller()->state().progress, 0.92);
        // Stops 1 ms short, so that a shorter wait as well as a longer one fails the test.
        m_clock->advance(699ms);
        QCOMPARE(controller()->state().status, StartupStatus::Running);
        m_clock->advance(1ms);
        QCOMPARE(controller()->state().status, StartupStatus::Ready);
    }

    void headlinesFollowTheLanguage()
    {
        m_fakes.language = AppLanguage::fr; // the start-up keys are English-only
        auto run = probe(controller()->start());
        m_clock->advance(1s);
        QCOMPARE(m_states.at(2), u"running 0.120 Clearing old cache..."_s);
        QCOMPARE(m_states.last(), u"ready 1.000 Ready to enjoy watch"_s);
    }

    void startWhileRunningChangesNothing()
    {
        auto first = probe(controller()->start());
        const int published = m_states.size();
        auto second = probe(controller()->start());
        QVERIFY(second->succeeded());
        QCOMPARE(m_states.size(), published);
        m_clock->advance(1s);
        QCOMPARE(m_fakes.movies.calls, 1);
        QCOMPARE(m_fakes.log.count(u"clearCache"_s), 1);
    }

    // Failures: their description, whether they are retried by themselves, and where the
    // progress stands.
    void failures_data()
    {
        QTest::addColumn<std::function<void()>>("failure");
        // The last state as describe() writes it; its first word also says whether a retry is
        // expected. The movies load is the one that fails, so the preferences step is done and the
        // progress is 0.272.
        QTest::addColumn<QString>("finalState");
        const std::function<void()> network = [] { throw NetworkException(); };
        QTest::newRow("network exception") << network
                                           << (u"running 0.272 Updating Xtream data... | "_s
                                               + NetworkException().message() + u"\nRetrying automatically in 3s..."_s);
        // A 5xx reply says the server failed, not the connection, and is retried like one.
        QTest::newRow("server error") << std::function<void()>([] { throw ServerErrorException(500); })
                                      << u"running 0.272 Updating Xtream data... | Server error (HTTP 500). The server could not handle the request.\nRetrying automatically in 3s..."_s;
        QTest::newRow("time-out exception")
            << std::function<void()>([] { throw TimeoutException(); })
            << (u"running 0.272 Updating Xtream data... | "_s + TimeoutException().message()
                + u"\nRetrying automatically in 3s..."_s);
        // The exception's own text, "refused" here, is replaced by the general network message.
        QTest::newRow("socket failure") << std::function<void()>([] {
            throw HttpException(HttpFailureKind::connectionError, u"refused"_s, QUrl(u"http://x"_s));
        }) << u"running 0.272 Updating Xtream data... | Network error. Check your internet connection.\nRetrying automatically in 3s..."_s;
        QTest::newRow("platform time-out") << std::function<void()>([] {
            throw OperationTimeoutError(1s);
        }) << u"running 0.272 Updating Xtream data... | Loading took too long. Checking connection and retrying.\nRetrying automatically in 3s..."_s;
        QTest::newRow("parsing exception") << std::function<void()>([] { throw ParsingException(); })
                                           << (u"error 0.272 Startup sync failed. | "_s + ParsingException().message());
        QTest::newRow("app message naming the connection") << std::function<void()>([] {
            throw AppException(u"Connection refused by server"_s);
        }) << u"running 0.272 Updating Xtream data... | Connection refused by server\nRetrying automatically in 3s..."_s;
        QTest::newRow("app message slow server") << std::function<void()>([] {
            throw AppException(u"The Server is taking too long to answer"_s);
        }) << u"running 0.272 Updating Xtream data... | The Server is taking too long to answer\nRetrying automatically in 3s..."_s;
        QTest::newRow("app message without network words")
            << std::function<void()>([] { throw AppException(u"Account disabled"_s); })
            << u"error 0.272 Startup sync failed. | Account disabled"_s;
        // The word network in what() does not count, because such an exception is described by a
        // general text and its own is not searched.
        QTest::newRow("other error") << std::function<void()>([] { throw std::runtime_error("network down"); })
                                     << u"error 0.272 Startup sync failed. | Something went wrong. Please try again."_s;
    }
    void failures()
    {
        QFETCH(std::function<void()>, failure);
        QFETCH(QString, finalState);
        m_fakes.movies.failure = failure;
        auto run = probe(controller()->start());
        // Long enough for the failing load at 10 ms and shorter than the 3 s before a retry, so
        // the last state is that of the first failure.
        m_clock->advance(100ms);
        QVERIFY(run->succeeded());
        QCOMPARE(m_states.last(), finalState);
        // While a retry is pending the status shown is running, yet isRunning() is false: it
        // speaks of a run in progress, not of the state.
        QVERIFY(!controller()->isRunning());
        QCOMPARE(controller()->hasPendingAutoRetry(), finalState.startsWith(u"running"_s));
    }

    // 3, 5, 8, 12 and then 20 s; retry() starts again at 3 s; a ready run resets the count.
    void autoRetryDelays()
    {
        // The last of the four loads fails, so each attempt goes through all of them, takes 40 ms
        // and stops at 0.12 + 4 × 0.152 = 0.728.
        m_fakes.allSeries.failure = [] { throw NetworkException(); };
        auto run = probe(controller()->start());
        m_clock->advance(40ms);
        const QList<int> expected{3, 5, 8, 12, 20, 20};
        for (int seconds : expected) {
            QVERIFY2(controller()->state().errorDetail->endsWith(u"in "_s + QString::number(seconds) + u"s..."_s),
                     qPrintable(*controller()->state().errorDetail));
            QCOMPARE(controller()->state().progress, 0.728);
            const int loadsBefore = m_fakes.allSeries.calls;
            // One millisecond before the delay ends nothing may have been loaded. The next advance
            // adds that millisecond and the 40 ms of a full attempt, which fails again and plans
            // the next delay.
            m_clock->advance(std::chrono::seconds(seconds) - 1ms);
            QCOMPARE(m_fakes.allSeries.calls, loadsBefore);
            m_clock->advance(1ms + 40ms); // the retry runs the four loads again
            QCOMPARE(m_fakes.allSeries.calls, loadsBefore + 1);
        }
        // Called while another automatic retry is pending: the run starts at once and its failure
        // counts as the first again.
        auto again = probe(controller()->retry());
        m_clock->advance(40ms);
        QVERIFY(controller()->state().errorDetail->endsWith(u"in 3s..."_s));
        m_fakes.allSeries.failure = nullptr;
        m_clock->advance(3s + 40ms + 700ms);
        QCOMPARE(controller()->state().status, StartupStatus::Ready);
        QCOMPARE(controller()->autoRetryAttempt(), 0);
    }

    void progressClampedWhileRetrying()
    {
        // A failure before the first step: progress 0.12 stays; a retry state is at least 0.04.
        m_fakes.movies.failure = [] { throw NetworkException(); };
        auto run = probe(controller()->start());
        m_clock->advance(10ms);
        QCOMPARE(controller()->state().progress, 0.272);
        // Attempts outside the list take its ends: -1 gives the first delay and 9 the last.
        QCOMPARE(StartupController::autoRetryDelay(-1), 3000ms);
        QCOMPARE(StartupController::autoRetryDelay(9), 20000ms);
    }

    void stepTimeOut()
    {
        m_fakes.allMovies.hang = true;
        auto run = probe(controller()->start());
        m_clock->advance(10ms);
        // The time-out counts from the start of the step, which is at 10 ms, when the first load
        // ended. One millisecond before the limit the step still shows its headline.
        m_clock->advance(StartupController::stepTimeout - 1ms);
        QCOMPARE(controller()->state().message, u"Loading all movies..."_s);
        m_clock->advance(1ms);
        QCOMPARE(
            m_states.last(),
            u"running 0.424 Updating Xtream data... | Loading took too long. Checking connection and retrying.\nRetrying automatically in 3s..."_s);
    }

    void preferencesThatNeverLoad()
    {
        m_fakes.preferencesLoaded = false;
        auto run = probe(controller()->start());
        // The wait for the preferences has its own limit, between 5990 and 6090 ms. It ends in a
        // retry state at 0.12, and no library has been loaded.
        m_clock->advance(5990ms);
        QCOMPARE(controller()->state().message, u"Loading startup preferences..."_s);
        m_clock->advance(100ms);
        QCOMPARE(
            m_states.last(),
            u"running 0.120 Updating Xtream data... | Loading took too long. Checking connection and retrying.\nRetrying automatically in 3s..."_s);
        QCOMPARE(m_fakes.movies.calls, 0);
    }

    void preferencesLoadingLate()
    {
        m_fakes.preferencesLoaded = false;
        auto run = probe(controller()->start());
        m_clock->advance(200ms); // polled at 70, 140 and 210 ms
        QCOMPARE(m_fakes.movies.calls, 0);
        // Set between two polls, at 200 ms: nothing happens until the poll at 210 ms sees it.
        m_fakes.preferencesLoaded = true;
        m_clock->advance(10ms);
        QCOMPARE(m_fakes.movies.calls, 1);
        QCOMPARE(controller()->state().message, u"Refreshing Movies..."_s);
        m_clock->advance(1s);
        QCOMPARE(controller()->state().status, StartupStatus::Ready);
    }

    void validation_data()
    {
        QTest::addColumn<QList<qint64>>("movieCategories");
        QTest::addColumn<qint64>("movieSelected"); // 0: none
        QTest::addColumn<bool>("seriesMissing");
        QTest::addColumn<QList<qint64>>("seriesCategories");
        QTest::addColumn<qint64>("seriesSelected");
        QTest::addColumn<bool>("ready");
        // A selection has to be among the categories, and 3 is not in {1, 2}; with no categories
        // it is not checked, so 5 passes. A series snapshot that is missing fails even then.
        QTest::newRow("no account: empty libraries")
            << QList<qint64>() << 0ll << false << QList<qint64>() << 0ll << true;
        QTest::newRow("selected among categories")
            << QList<qint64>{-990000, 7} << 7ll << false << QList<qint64>{-990003} << -990003ll << true;
        QTest::newRow("selection on empty categories")
            << QList<qint64>() << 5ll << false << QList<qint64>() << 0ll << true;
        QTest::newRow("invalid movie category")
            << QList<qint64>{1, 2} << 3ll << false << QList<qint64>() << 0ll << false;
        QTest::newRow("invalid series category") << QList<qint64>() << 0ll << false << QList<qint64>{4} << 9ll << false;
        QTest::newRow("series missing") << QList<qint64>() << 0ll << true << QList<qint64>() << 0ll << false;
    }
    void validation()
    {
        QFETCH(QList<qint64>, movieCategories);
        QFETCH(qint64, movieSelected);
        QFETCH(bool, seriesMissing);
        QFETCH(QList<qint64>, seriesCategories);
        QFETCH(qint64, seriesSelected);
        QFETCH(bool, ready);
        // 0 in the table becomes std::nullopt, so 0 cannot be used as a selected id in a row.
        m_fakes.moviesSnapshot =
            StartupLibrarySnapshot{movieCategories, movieSelected ? std::optional(movieSelected) : std::nullopt};
        m_fakes.seriesSnapshot =
            StartupLibrarySnapshot{seriesCategories, seriesSelected ? std::optional(seriesSelected) : std::nullopt};
        if (seriesMissing)
            m_fakes.seriesSnapshot.reset();
        auto run = probe(controller()->start());
        m_clock->advance(1s);
        if (ready) {
            QCOMPARE(m_states.last(), u"ready 1.000 Ready to enjoy watch"_s);
        } else {
            // The checks come after the four loads, so a failure stands at 0.92. It is described
            // by the general text and plans no retry.
            QCOMPARE(m_states.last(), u"error 0.920 Startup sync failed. | Something went wrong. Please try again."_s);
            QVERIFY(!controller()->hasPendingAutoRetry());
        }
    }

    // Disposal ends the run: nothing publishes afterwards and no retry fires.
    void disposalMidRun()
    {
        auto run = probe(controller()->start());
        m_clock->advance(15ms); // inside the second load
        const QStringList before = m_states;
        m_subscription.close();
        // With its last listener gone, the flush disposes of the controller while a load is still
        // waiting.
        m_container->flush();
        QVERIFY(!m_container->exists(startupControllerProvider));
        // Lets the waits left over from the run end; the coroutine has to finish without its
        // controller.
        m_clock->advance(1min);
        QCoreApplication::processEvents();
        QCOMPARE(m_states, before);
        QVERIFY(run->done);
    }

    void disposalCancelsPendingRetry()
    {
        m_fakes.movies.failure = [] { throw NetworkException(); };
        auto run = probe(controller()->start());
        m_clock->advance(10ms);
        QVERIFY(controller()->hasPendingAutoRetry());
        const int loads = m_fakes.movies.calls;
        m_subscription.close();
        m_container->flush();
        QCoreApplication::processEvents();
        // Twenty times the 3 s delay, so a retry that survived the disposal would have loaded and
        // cleared the cache again.
        m_clock->advance(1min);
        QCOMPARE(m_fakes.movies.calls, loads);
        QCOMPARE(m_fakes.log.count(u"clearCache"_s), 1);
    }

    void keywordsDecideAutomaticRetry_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("retry");
        // The mixed case shows that the search ignores case. "Timeout" and "timed out" match,
        // "time out" does not, and "server" alone is not enough.
        for (const char *word :
             {"Network", "INTERNET", "connection", "timed out", "Timeout", "server is taking too long"})
            QTest::newRow(word) << (u"Failed: "_s + QString::fromLatin1(word) + u" problem"_s) << true;
        QTest::newRow("plain") << u"Invalid reply from server."_s << false;
        QTest::newRow("time out with a blank") << u"time out"_s << false;
    }
    void keywordsDecideAutomaticRetry()
    {
        QFETCH(QString, description);
        QFETCH(bool, retry);
        const auto error = errorOf([&] { throw AppException(description); });
        // The description of an AppException is its message unchanged, and this text is what
        // shouldAutoRetry() searches.
        QCOMPARE(StartupController::describeStartupError(error), description);
        QCOMPARE(StartupController::shouldAutoRetry(error, description), retry);
    }
};

QTEST_MAIN(TestStartupController)
#include "tst_startup_controller.moc"
