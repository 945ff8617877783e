/*
 * Drives XtreamRepositoryImpl with a fake server, a fake account store and virtual time, and
 * checks who is signed in, what is cached and which reads reach the server. start sets a coroutine
 * going and hands back a shared Outcome; moving m_clock forward ends the delays of the fake
 * server; run does both and returns the value or throws. The counts in FakeRemote::calls tell a
 * cached read from a new request, and FakeLocal::log shows what was changed in the store.
 * Catalogue reads need an account, so most tests sign in first.
 */
#include "core/errors/app_exception.h"
#include "data/datasources/auth_local_data_source.h"
#include "data/datasources/xtream_remote_data_source.h"
#include "data/repositories/xtream_repository_impl.h"
#include "domain/usecases/clear_cache.h"
#include "domain/usecases/get_movies.h"
#include "domain/usecases/get_series.h"
#include "platform/async/clock.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Outcome of a task run to completion in virtual time.
template <typename T>
struct Outcome {
    bool done = false;
    // A void task has no value to keep, so a bool takes its place. For other types the optional
    // stays empty until the task has finished.
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;

    // Throws the stored exception again to test its type, so a class derived from E matches too.
    // It is false for a task that succeeded and for one still running, which is why tests that
    // wait also check done.
    template <typename E>
    [[nodiscard]] bool failedWith() const
    {
        // Rethrowing an empty exception pointer is undefined, so a missing error has to be ruled
        // out first.
        if (!error)
            return false;
        try {
            std::rethrow_exception(error);
        } catch (const E &) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

// Takes the task and the pointer by value, so both live in the coroutine until it ends, even if
// the test has already dropped its own pointer.
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        // Awaiting a void task gives nothing that could be assigned, so the two cases need
        // separate code, chosen at compile time.
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->value = true;
        } else {
            out->value = co_await task;
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    // Set last, on both paths: once done is true, the value or the error is in place.
    out->done = true;
}

// QCoro tasks begin at once and run on when their Task object is dropped, so nothing has to hold
// on to the capture. A task that fails before its first wait has its Outcome filled when this
// returns, without any move of the clock.
template <typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    capture(std::move(task), out);
    return out;
}

// Answers after `delay` of virtual time; counts requests per action.
class FakeRemote final : public XtreamRemoteDataSource {
public:
    // Read when a request begins to wait. Changing it later affects new requests and leaves those
    // already waiting alone, which staleReadAfterSwitchIsNotCached relies on.
    std::chrono::milliseconds delay = 100ms;
    int seriesCount = 1;
    QMap<QString, int> calls;
    QList<AuthCredentials> loginCredentials;
    // Per user name: "ok", "refused", "expired", "expired-reply", "network".
    QMap<QString, QString> loginOutcome;

    QCoro::Task<AuthResponseModel> authenticate(AuthCredentials credentials, HttpCancelToken) override
    {
        ++calls["login"];
        loginCredentials.append(credentials);
        // Looked up by the name as it reaches the server and before the wait, so the outcome is
        // settled when the request is made.
        const QString outcome = loginOutcome.value(credentials.username, QStringLiteral("ok"));
        co_await Clock::instance().delay(delay);
        if (outcome == QLatin1String("network"))
            throw NetworkException();
        if (outcome == QLatin1String("expired"))
            throw ExpiredAccountException();
        if (outcome == QLatin1String("refused-exception"))
            throw InvalidCredentialsException();
        AuthResponseModel model;
        // With expired-reply the login flag stays true and only the status says Expired, so it is
        // up to the repository to look at the status.
        model.auth = outcome != QLatin1String("refused");
        model.status = outcome == QLatin1String("expired-reply") ? QStringLiteral("Expired") : QStringLiteral("Active");
        model.maxConnections = 2;
        co_return model;
    }
    QCoro::Task<QList<CategoryModel>> getMovieCategories(AuthCredentials) override
    {
        ++calls["vodcat"];
        // Taken before the wait, so the empty answers go to the requests in the order they were
        // made and not in the order they finish.
        const bool empty = takeEmpty();
        co_await Clock::instance().delay(delay);
        if (empty)
            co_return QList<CategoryModel>();
        co_return QList<CategoryModel>{{1, "Action"}, {2, "Drama"}};
    }
    QCoro::Task<QList<MovieModel>> getMovies(AuthCredentials, std::optional<qint64> categoryId,
                                             std::optional<QString> searchQuery) override
    {
        ++calls["vod"];
        lastSearch = searchQuery;
        const bool fail = unparsableMovieReplies > 0;
        if (fail)
            --unparsableMovieReplies;
        // Runs for a failing read as well, so with both counters set one request uses up one of
        // each.
        const bool empty = takeEmpty();
        co_await Clock::instance().delay(delay);
        if (fail)
            throw ParsingException();
        if (empty)
            co_return QList<MovieModel>();
        MovieModel m;
        // The id shows which category was asked for: category 2 gives 10 + 2 = 12, the number in
        // the stream URL test.
        m.streamId = 10 + categoryId.value_or(0);
        m.title = "Movie";
        m.containerExtension = "mkv";
        co_return QList<MovieModel>{m};
    }
    QCoro::Task<MovieModel> getMovieDetail(AuthCredentials, qint64 movieId) override
    {
        ++calls["vodinfo"];
        co_await Clock::instance().delay(delay);
        MovieModel m;
        m.streamId = movieId;
        m.title = "Detail";
        co_return m;
    }
    QCoro::Task<QList<CategoryModel>> getSeriesCategories(AuthCredentials) override
    {
        ++calls["seriescat"];
        const bool empty = takeEmpty();
        co_await Clock::instance().delay(delay);
        if (empty)
            co_return QList<CategoryModel>();
        co_return QList<CategoryModel>{{3, "Kids"}};
    }
    QCoro::Task<QList<SeriesModel>> getSeries(AuthCredentials credentials, std::optional<qint64> categoryId) override
    {
        ++calls["series"];
        const bool empty = takeEmpty();
        co_await Clock::instance().delay(delay);
        if (empty)
            co_return QList<SeriesModel>();
        QList<SeriesModel> list;
        for (int i = 0; i < seriesCount; ++i) {
            SeriesModel s;
            s.id = categoryId.value_or(0) + i;
            // The user name serves as the title, so a test can tell from a list whose account it
            // was read for.
            s.title = credentials.username;
            s.poster = QStringLiteral("http://img.example/covers/%1.jpg").arg(i);
            // Even positions get Crime and odd ones Drama, so the genres of a long list repeat
            // while its posters differ.
            s.genre = i % 2 ? QStringLiteral("Drama") : QStringLiteral("Crime");
            list.append(s);
        }
        co_return list;
    }
    QCoro::Task<SeriesDetailModel> getSeriesDetail(AuthCredentials, qint64 seriesId) override
    {
        ++calls["seriesinfo"];
        co_await Clock::instance().delay(delay);
        SeriesDetailModel d;
        d.seriesId = seriesId;
        d.name = "S";
        co_return d;
    }

    // The search text exactly as the repository passed it on.
    std::optional<QString> lastSearch;
    // This many movie list reads fail as a reply that is no JSON.
    int unparsableMovieReplies = 0;
    // This many list reads answer an empty list (a panel that answered `null` or `{}`).
    int emptyListReplies = 0;

private:
    // Counts one empty answer down and tells whether this request gets it. At zero it changes
    // nothing.
    bool takeEmpty()
    {
        if (emptyListReplies <= 0)
            return false;
        --emptyListReplies;
        return true;
    }
};

// Records the calls the repository makes on the saved-accounts store.
class FakeLocal final : public AuthLocalDataSource {
public:
    QList<AuthCredentials> accounts;
    std::optional<QString> activeKey;
    QStringList log;

    QCoro::Task<QList<AuthCredentials>> getSavedAccounts() override { co_return accounts; }
    // Gives the account named by activeKey, else the first of the list, else nothing. After
    // clearActiveCredentials the first account would therefore still be offered.
    QCoro::Task<std::optional<AuthCredentials>> getSavedCredentials() override
    {
        for (const auto &a : accounts)
            if (activeKey && a.accountKey() == *activeKey)
                co_return a;
        if (accounts.isEmpty())
            co_return std::nullopt;
        co_return accounts.first();
    }
    QCoro::Task<> saveCredentials(AuthCredentials c) override
    {
        log << "save:" + c.username;
        // Saving an account again replaces the old entry and moves it to the front; its key
        // decides whether it is the same one.
        accounts.removeIf([&](const AuthCredentials &a) { return a.accountKey() == c.accountKey(); });
        accounts.prepend(c);
        activeKey = c.accountKey();
        co_return;
    }
    // Only moves the marker. The account is neither added nor changed, so an unknown one would
    // leave a key that matches nothing.
    QCoro::Task<> setActiveCredentials(AuthCredentials c) override
    {
        log << "activate:" + c.username;
        activeKey = c.accountKey();
        co_return;
    }
    QCoro::Task<> clearActiveCredentials() override
    {
        log << "clearActive";
        activeKey.reset();
        co_return;
    }
    QCoro::Task<> removeCredentials(AuthCredentials c) override
    {
        log << "remove:" + c.username;
        // Matches by key, so a password that differs does not keep an account from being removed.
        // activeKey is left as it is.
        accounts.removeIf([&](const AuthCredentials &a) { return a.accountKey() == c.accountKey(); });
        co_return;
    }
};

const AuthCredentials kAlice{QStringLiteral(" Host.tv:8080/ "), QStringLiteral(" alice "), QStringLiteral(" pw ")};
// Already in its normal form and on the same host as Alice, so only the user name keeps the two
// accounts apart.
const AuthCredentials kBob{QStringLiteral("http://host.tv:8080"), QStringLiteral("bob"), QStringLiteral("pw2")};

} // namespace

class TestXtreamRepositoryImpl : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsWithoutAccountAreUnauthorized();
    void authenticateNormalizesSavesAndEmptiesCaches();
    void refusedOrDeadLoginKeepsPreviousAccount_data();
    void refusedOrDeadLoginKeepsPreviousAccount();
    void movieCacheKeySharing_data();
    void movieCacheKeySharing();
    void catalogueCachedUntilCleared();
    void longSeriesListReadInFull();
    void streamUrlsCarryActiveAccount();
    void restoreSession_data();
    void restoreSession();
    void restoreWithNothingSaved();
    void logoutEmptiesCachesAndKeepsAccounts();
    void removeAccountEffects();
    void staleReadAfterSwitchIsNotCached();
    void identicalReadsShareOneRequest();
    void failedReadStoresNothing();
    void unparsableReplyIsNotCached();
    void emptyListIsNotCached();
    void useCasesShareTheRepository();

private:
    // Runs a task to its end in one second of virtual time, well beyond the usual delay of 100 ms,
    // and returns its value or throws its error. Everything else in flight moves on by that second
    // too. A task that waits for a worker thread can't be run this way, because that takes real
    // time.
    template <typename T>
    T run(QCoro::Task<T> task)
    {
        auto out = start(std::move(task));
        m_clock->advance(1s);
        // Without a result there is nothing to return, so the program stops here instead of
        // reading an empty optional.
        if (!out->done)
            qFatal("task did not finish");
        if (out->error)
            std::rethrow_exception(out->error);
        if constexpr (!std::is_void_v<T>)
            return *out->value;
    }

    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<ClockOverride> m_override;
    std::shared_ptr<FakeRemote> m_remote;
    std::shared_ptr<FakeLocal> m_local;
    std::shared_ptr<XtreamRepositoryImpl> m_repo;
};

// Qt Test calls this before each test function and each row, so caches, counters and the signed-in
// account do not carry over.
void TestXtreamRepositoryImpl::init()
{
    m_clock = std::make_unique<VirtualClock>();
    // The fake server waits on Clock::instance(), so the virtual clock has to take its place
    // before a test makes a request.
    m_override = std::make_unique<ClockOverride>(*m_clock);
    m_remote = std::make_shared<FakeRemote>();
    m_local = std::make_shared<FakeLocal>();
    m_repo = std::make_shared<XtreamRepositoryImpl>(m_remote, m_local);
}

// The repository goes first and the clock last, because the override was made from a reference to
// the clock.
void TestXtreamRepositoryImpl::cleanup()
{
    m_repo.reset();
    m_override.reset();
    m_clock.reset();
}

// The clock is not moved: the failure has to come before the first wait. The empty counter shows
// that nothing was sent to the server.
void TestXtreamRepositoryImpl::readsWithoutAccountAreUnauthorized()
{
    QVERIFY(start(m_repo->getMovieCategories())->failedWith<UnauthorizedException>());
    QVERIFY(start(m_repo->getMovies())->failedWith<UnauthorizedException>());
    QVERIFY(start(m_repo->getMovieDetail(1))->failedWith<UnauthorizedException>());
    QVERIFY(start(m_repo->getSeriesCategories())->failedWith<UnauthorizedException>());
    QVERIFY(start(m_repo->getSeries(5))->failedWith<UnauthorizedException>());
    QVERIFY(start(m_repo->getSeriesDetail(1))->failedWith<UnauthorizedException>());
    QVERIFY(m_remote->calls.isEmpty());
}

void TestXtreamRepositoryImpl::authenticateNormalizesSavesAndEmptiesCaches()
{
    // The account goes in with its blanks and without a scheme. The checks below find the clean
    // form in the session and at the server alike.
    const AuthSession session = run(m_repo->authenticate(kAlice, HttpCancelToken()));
    QCOMPARE(session.credentials.baseUrl, QStringLiteral("http://host.tv:8080"));
    QCOMPARE(session.credentials.username, QStringLiteral("alice"));
    QCOMPARE(session.credentials.password, QStringLiteral("pw"));
    QCOMPARE(session.maxConnections, std::optional<int>(2));
    QCOMPARE(m_remote->loginCredentials.first().baseUrl, QStringLiteral("http://host.tv:8080"));
    // One entry: signing in saves the account, which also makes it the active one, so no separate
    // activate follows.
    QCOMPARE(m_local->log, QStringList{"save:alice"});
    QCOMPARE(m_repo->activeCredentials()->username, QStringLiteral("alice"));

    run(m_repo->getSeries(5));
    run(m_repo->authenticate(kBob, HttpCancelToken()));
    run(m_repo->getSeries(5));
    // Both reads ask for category 5, so a count of 2 means that signing in as Bob emptied the
    // cache filled for Alice.
    QCOMPARE(m_remote->calls["series"], 2);
}

// A refusal can come as a reply or as an exception, and so can an expired account. Both forms must
// end in the same exception for the caller.
void TestXtreamRepositoryImpl::refusedOrDeadLoginKeepsPreviousAccount_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("expected");
    QTest::newRow("login flag not set") << "refused"
                                        << "invalid";
    QTest::newRow("status expired in reply") << "expired-reply"
                                             << "expired";
    QTest::newRow("account test refused") << "refused-exception"
                                          << "invalid";
    QTest::newRow("account test expired") << "expired"
                                          << "expired";
    QTest::newRow("network") << "network"
                             << "network";
}

void TestXtreamRepositoryImpl::refusedOrDeadLoginKeepsPreviousAccount()
{
    QFETCH(QString, outcome);
    QFETCH(QString, expected);
    run(m_repo->authenticate(kAlice, HttpCancelToken()));
    run(m_repo->getSeries(5));
    m_remote->loginOutcome["bob"] = outcome;
    // start is used here because run would throw the failure that this test wants to look at.
    auto out = start(m_repo->authenticate(kBob, HttpCancelToken()));
    m_clock->advance(1s);
    QVERIFY(out->done);
    if (expected == QLatin1String("invalid"))
        QVERIFY(out->failedWith<InvalidCredentialsException>());
    else if (expected == QLatin1String("expired"))
        QVERIFY(out->failedWith<ExpiredAccountException>());
    else
        QVERIFY(out->failedWith<NetworkException>());
    QCOMPARE(m_repo->activeCredentials()->username, QStringLiteral("alice"));
    // Still only the first sign-in: the failed one neither saved Bob nor cleared Alice.
    QCOMPARE(m_local->log, QStringList{"save:alice"});
    run(m_repo->getSeries(5));
    // The second read came from the cache, so a failed sign-in must not empty it.
    QCOMPARE(m_remote->calls["series"], 1);
}

// Each row makes two reads and gives the number of requests they should cost: 1 when they share a
// cache key, 2 when they do not.
void TestXtreamRepositoryImpl::movieCacheKeySharing_data()
{
    QTest::addColumn<std::optional<qint64>>("firstCategory");
    QTest::addColumn<std::optional<QString>>("firstQuery");
    QTest::addColumn<std::optional<qint64>>("secondCategory");
    QTest::addColumn<std::optional<QString>>("secondQuery");
    QTest::addColumn<int>("requests");
    using OQ = std::optional<QString>;
    using OC = std::optional<qint64>;
    QTest::newRow("query case and spaces") << OC() << OQ("Matrix") << OC() << OQ("  mATRIX ") << 1;
    // A query of blanks is empty after trimming and has the same key as no query at all.
    QTest::newRow("no query and spaces") << OC() << OQ() << OC() << OQ("   ") << 1;
    QTest::newRow("no query and empty") << OC(7) << OQ() << OC(7) << OQ("") << 1;
    QTest::newRow("other category") << OC(7) << OQ() << OC(8) << OQ() << 2;
    // No category is written as -1 in the key, so -1 can't be told from it and must not be the id
    // of a real category.
    QTest::newRow("no category vs -1 category") << OC() << OQ() << OC(-1) << OQ() << 1;
    QTest::newRow("other query") << OC() << OQ("a") << OC() << OQ("b") << 2;
}

void TestXtreamRepositoryImpl::movieCacheKeySharing()
{
    QFETCH(std::optional<qint64>, firstCategory);
    QFETCH(std::optional<QString>, firstQuery);
    QFETCH(std::optional<qint64>, secondCategory);
    QFETCH(std::optional<QString>, secondQuery);
    QFETCH(int, requests);
    run(m_repo->authenticate(kAlice, HttpCancelToken()));
    run(m_repo->getMovies(firstCategory, firstQuery));
    // The server gets the query as it was typed. Only the cache key is trimmed and lowered, as the
    // two keys below show.
    QCOMPARE(m_remote->lastSearch, firstQuery);
    run(m_repo->getMovies(secondCategory, secondQuery));
    QCOMPARE(m_remote->calls["vod"], requests);
    QCOMPARE(XtreamRepositoryImpl::movieCacheKey(std::nullopt, QStringLiteral(" Ab ")), QStringLiteral("-1|ab"));
    QCOMPARE(XtreamRepositoryImpl::movieCacheKey(5, std::nullopt), QStringLiteral("5|"));
}

void TestXtreamRepositoryImpl::longSeriesListReadInFull()
{
    // Long enough to be made into entities on a worker thread.
    m_remote->seriesCount = 3000;
    run(m_repo->authenticate(kAlice, HttpCancelToken()));
    auto out = start(m_repo->getSeries(5));
    // Ends the delay of the fake server, but the conversion on the worker thread does not follow
    // this clock.
    m_clock->advance(1s);
    // Keeps the real event loop running, for at most 20 seconds, until the worker's result is in.
    // Moving the virtual clock alone could not bring it.
    QTRY_VERIFY_WITH_TIMEOUT(out->done, 20000);
    QVERIFY(!out->error);
    const QList<SeriesItem> &series = *out->value;
    QCOMPARE(series.size(), 3000);
    // The ids count up from the category, so the last one is 5 + 2999 = 3004 and shows that the
    // order survived.
    QCOMPARE(series[2999].id, 5 + 2999);
    QCOMPARE(series[2999].poster.toString(), QStringLiteral("http://img.example/covers/2999.jpg"));
    // Position 2998 is even, which the fake server answers with Crime.
    QCOMPARE(series[2998].genre, QStringLiteral("Crime"));
    QCOMPARE(series[0].title.toString(), QStringLiteral("alice"));
    // Cached: the second read asks the server nothing.
    QCOMPARE(run(m_repo->getSeries(5)).size(), 3000);
    QCOMPARE(m_remote->calls["series"], 1);
}

void TestXtreamRepositoryImpl::catalogueCachedUntilCleared()
{
    run(m_repo->authenticate(kAlice, HttpCancelToken()));
    // The first round fills the caches and the second must be answered from them alone.
    for (int round = 0; round < 2; ++round) {
        run(m_repo->getMovieCategories());
        run(m_repo->getMovies(1));
        run(m_repo->getMovieDetail(4));
        run(m_repo->getSeriesCategories());
        run(m_repo->getSeries(5));
        run(m_repo->getSeries(std::nullopt));
        run(m_repo->getSeriesDetail(9));
    }
    // Each read costs one request over both rounds. Series has two, because category 5 and no
    // category are separate entries.
    const QMap<QString, int> once{{"login", 1},     {"vodcat", 1}, {"vod", 1},       {"vodinfo", 1},
                                  {"seriescat", 1}, {"series", 2}, {"seriesinfo", 1}};
    QCOMPARE(m_remote->calls, once);

    // Clearing goes through the use case here, not through the repository directly.
    run(ClearCacheUseCase(m_repo).call());
    run(m_repo->getMovieCategories());
    run(m_repo->getSeries(5));
    run(m_repo->getSeriesDetail(9));
    QCOMPARE(m_remote->calls["vodcat"], 2);
    // Two requests from before the clear and one after it. The login count below stays at 1, so a
    // clear does not sign the account out.
    QCOMPARE(m_remote->calls["series"], 3);
    QCOMPARE(m_remote->calls["seriesinfo"], 2);
    QCOMPARE(m_remote->calls["login"], 1);
}

void TestXtreamRepositoryImpl::streamUrlsCarryActiveAccount()
{
    run(m_repo->authenticate(kAlice, HttpCancelToken()));
    const QList<MovieItem> movies = run(m_repo->getMovies(2));
    QCOMPARE(movies.size(), 1);
    // The address holds the normalized account, not the text with blanks that was typed in.
    QCOMPARE(movies.first().streamUrl, QStringLiteral("http://host.tv:8080/movie/alice/pw/12.mkv"));
}

void TestXtreamRepositoryImpl::restoreSession_data()
{
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<QStringList>("storeLog");
    // Marks the one case where the error is passed on and the old sign-in stays. The expired row
    // throws as well but signs out, so the test handles it by its outcome.
    QTest::addColumn<bool>("fails");
    QTest::newRow("accepted, other account") << "bob"
                                             << "ok" << true << QStringList{"activate:bob"} << false;
    QTest::newRow("accepted, same account") << "alice"
                                            << "ok" << true << QStringList{"activate:alice"} << false;
    QTest::newRow("login flag not set") << "bob"
                                        << "refused" << false << QStringList{"clearActive"} << false;
    QTest::newRow("refused by account test") << "bob"
                                             << "refused-exception" << false << QStringList{"clearActive"} << false;
    QTest::newRow("expired by account test") << "bob"
                                             << "expired" << false << QStringList{"clearActive"} << false;
    // A network failure says nothing about the account, so the store is left untouched, unlike in
    // the refused and expired rows.
    QTest::newRow("network") << "bob"
                             << "network" << false << QStringList{} << true;
}

void TestXtreamRepositoryImpl::restoreSession()
{
    QFETCH(QString, remembered);
    QFETCH(QString, outcome);
    QFETCH(bool, restored);
    QFETCH(QStringList, storeLog);
    QFETCH(bool, fails);
    // Alice is signed in with a warm cache; the store names the remembered account.
    run(m_repo->authenticate(kAlice, HttpCancelToken()));
    run(m_repo->getSeries(5));
    const bool other = remembered == QLatin1String("bob");
    // The store is filled by hand so that it can name another account than the one signed in.
    // Alice goes in normalized, as a sign-in would have saved her.
    m_local->accounts = {kAlice.normalized(), kBob};
    m_local->activeKey = other ? kBob.accountKey() : kAlice.normalized().accountKey();
    // Drops the save from the sign-in above, so that the log holds only what the restore does.
    m_local->log.clear();
    m_remote->loginOutcome[remembered] = outcome;

    auto out = start(m_repo->restoreSession());
    m_clock->advance(1s);
    QVERIFY(out->done);
    QCOMPARE(m_local->log, storeLog);
    // Even a refused account stays in the saved list; it only stops being the active one.
    QCOMPARE(m_local->accounts.size(), 2);
    if (outcome == QLatin1String("expired")) {
        // Forgotten as a refused one, and said why.
        QVERIFY(out->failedWith<ExpiredAccountException>());
        QVERIFY(!m_repo->activeCredentials().has_value());
        QVERIFY(start(m_repo->getSeries(5))->failedWith<UnauthorizedException>());
        return;
    }
    if (fails) {
        QVERIFY(out->failedWith<NetworkException>());
        // The session from before the attempt stays, and so does its cache: the read below costs
        // no new request.
        QCOMPARE(m_repo->activeCredentials()->username, QStringLiteral("alice"));
        // Bob is still marked in the store, so a later restore can try him again.
        QCOMPARE(m_local->activeKey, std::optional(kBob.accountKey()));
        Q_UNUSED(other);
        run(m_repo->getSeries(5));
        QCOMPARE(m_remote->calls["series"], 1);
        return;
    }
    QVERIFY(!out->error);
    QCOMPARE(out->value->has_value(), restored);
    if (restored) {
        QCOMPARE(m_repo->activeCredentials()->username, remembered);
        QCOMPARE((*out->value)->credentials.username, remembered);
        // The same account keeps its caches; another account never sees them.
        const QList<SeriesItem> series = run(m_repo->getSeries(5));
        // Bob needs a request of his own, which makes 2. For Alice the restore changes nothing and
        // the first list is reused.
        QCOMPARE(m_remote->calls["series"], other ? 2 : 1);
        QCOMPARE(series.first().title, remembered);
    } else {
        QVERIFY(!m_repo->activeCredentials().has_value());
        QVERIFY(start(m_repo->getSeries(5))->failedWith<UnauthorizedException>());
    }
}

void TestXtreamRepositoryImpl::restoreWithNothingSaved()
{
    QCOMPARE(run(m_repo->restoreSession()).has_value(), false);
    // With no account saved there is nobody to sign in, so neither the server nor the store is
    // changed or asked for a login.
    QVERIFY(m_remote->calls.isEmpty());
    QVERIFY(m_local->log.isEmpty());
}

void TestXtreamRepositoryImpl::logoutEmptiesCachesAndKeepsAccounts()
{
    run(m_repo->authenticate(kAlice, HttpCancelToken()));
    run(m_repo->getSeries(5));
    run(m_repo->logout());
    QVERIFY(!m_repo->activeCredentials().has_value());
    QVERIFY(start(m_repo->getSeries(5))->failedWith<UnauthorizedException>());
    // Signing out clears the marker and removes nothing, which is why the saved account is still
    // there below.
    QCOMPARE(m_local->log, (QStringList{"save:alice", "clearActive"}));
    QCOMPARE(run(m_repo->getSavedAccounts()).size(), 1);
}

void TestXtreamRepositoryImpl::removeAccountEffects()
{
    run(m_repo->authenticate(kBob, HttpCancelToken()));
    run(m_repo->authenticate(kAlice, HttpCancelToken()));
    run(m_repo->getSeries(5));
    // Another account: active account and caches stay.
    run(m_repo->removeAccount(AuthCredentials{"host.tv:8080/", "BOB", "x"}));
    // Bob was named with capitals, without a scheme and with another password. He is not the
    // active account, so Alice stays signed in and her list is still cached below.
    QCOMPARE(m_repo->activeCredentials()->username, QStringLiteral("alice"));
    run(m_repo->getSeries(5));
    QCOMPARE(m_remote->calls["series"], 1);
    // The active account by the same-account rule: signed out, caches emptied.
    run(m_repo->removeAccount(AuthCredentials{"http://HOST.tv:8080", "Alice", ""}));
    QVERIFY(!m_repo->activeCredentials().has_value());
    QVERIFY(start(m_repo->getSeries(5))->failedWith<UnauthorizedException>());
    // Empty only if both removals found their account: letter case, scheme, closing slash and
    // password make no difference to the key.
    QVERIFY(m_local->accounts.isEmpty());
}

void TestXtreamRepositoryImpl::staleReadAfterSwitchIsNotCached()
{
    run(m_repo->authenticate(kAlice, HttpCancelToken()));
    // The times are chosen so that the sign-in overtakes the read: the read runs from 0 to 500 ms,
    // Bob's sign-in from 100 to 200 ms. The checks at 300 ms and 600 ms see first one and then
    // both finished.
    m_remote->delay = 500ms;
    auto aliceRead = start(m_repo->getSeries(5));
    m_clock->advance(100ms);
    m_remote->delay = 100ms;
    auto switched = start(m_repo->authenticate(kBob, HttpCancelToken())); // finishes first
    m_clock->advance(200ms);
    QVERIFY(switched->done && !switched->error);
    QVERIFY(!aliceRead->done);
    m_clock->advance(300ms);
    QVERIFY(aliceRead->done);
    QCOMPARE((*aliceRead->value).first().title, QStringLiteral("alice")); // its caller still gets it
    // ... but Bob's read does not get Alice's list.
    const QList<SeriesItem> bobs = run(m_repo->getSeries(5));
    QCOMPARE(bobs.first().title, QStringLiteral("bob"));
    // One request for each account. With a count of 1, Bob would have been given the list that
    // arrived after he signed in.
    QCOMPARE(m_remote->calls["series"], 2);
}

void TestXtreamRepositoryImpl::identicalReadsShareOneRequest()
{
    run(m_repo->authenticate(kAlice, HttpCancelToken()));
    // The clock stands still while these start, so all of them are under way together and nothing
    // is cached yet that could answer them.
    auto a = start(m_repo->getSeries(5));
    auto b = start(m_repo->getSeries(5));
    auto c = start(m_repo->getSeries(6));
    auto d = start(m_repo->getMovies(1, QStringLiteral("X")));
    // The query differs only in a blank and a capital, so it has the same key as the one above and
    // joins its request.
    auto e = start(m_repo->getMovies(1, QStringLiteral(" x")));
    auto f = start(m_repo->getSeriesDetail(3));
    auto g = start(m_repo->getSeriesDetail(3));
    m_clock->advance(1s);
    for (const auto &o : {a, b, c})
        QVERIFY(o->done && !o->error);
    QVERIFY(d->done && e->done && f->done && g->done);
    // One request for the two reads of category 5 and one for category 6.
    QCOMPARE(m_remote->calls["series"], 2);
    QCOMPARE(m_remote->calls["vod"], 1);
    QCOMPARE(m_remote->calls["seriesinfo"], 1);
    // A read started after a clear does not join the one from before it.
    auto h = start(m_repo->getSeries(7));
    // h is still waiting when this begins and finishes during the second that run adds. Its answer
    // comes after the clear and must not fill the emptied cache.
    run(m_repo->clearCache());
    auto i = start(m_repo->getSeries(7));
    m_clock->advance(1s);
    QVERIFY(h->done && i->done);
    // The two from above, one for h and one for i.
    QCOMPARE(m_remote->calls["series"], 4);
}

void TestXtreamRepositoryImpl::failedReadStoresNothing()
{
    run(m_repo->authenticate(kAlice, HttpCancelToken()));
    run(m_repo->logout());
    auto out = start(m_repo->getMovieDetail(1));
    // This fails without a wait, since nobody is signed in.
    QVERIFY(out->failedWith<UnauthorizedException>());
    run(m_repo->authenticate(kAlice, HttpCancelToken()));
    run(m_repo->getMovieDetail(1));
    // The same film is read properly after the new sign-in, so the earlier failure was not kept as
    // its answer. The failed attempt itself never reached the server.
    QCOMPARE(m_remote->calls["vodinfo"], 1);
}

// A reply that was no JSON is a failure and is not cached: the next read asks again.
void TestXtreamRepositoryImpl::unparsableReplyIsNotCached()
{
    run(m_repo->authenticate(kAlice, HttpCancelToken()));
    // Used up by the first read, so the next one gets a proper answer.
    m_remote->unparsableMovieReplies = 1;
    auto failed = start(m_repo->getMovies(1));
    m_clock->advance(1s);
    QVERIFY(failed->failedWith<ParsingException>());
    QCOMPARE(run(m_repo->getMovies(1)).size(), 1);
    QCOMPARE(m_remote->calls["vod"], 2);
    run(m_repo->getMovies(1));
    // Still 2: the good answer was cached, and the third read did not reach the server.
    QCOMPARE(m_remote->calls["vod"], 2);
}

// An empty answer is asked again next time; the filled one that follows is kept.
void TestXtreamRepositoryImpl::emptyListIsNotCached()
{
    run(m_repo->authenticate(kAlice, HttpCancelToken()));
    // One for each of the four list reads that follow, so the reads after them get filled lists.
    m_remote->emptyListReplies = 4;
    QVERIFY(run(m_repo->getMovieCategories()).isEmpty());
    QVERIFY(run(m_repo->getMovies(1)).isEmpty());
    QVERIFY(run(m_repo->getSeriesCategories()).isEmpty());
    QVERIFY(run(m_repo->getSeries(5)).isEmpty());
    // The first round asks the server again and the second is served from the cache. Each count
    // below is therefore 2, one empty answer and one filled.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(run(m_repo->getMovieCategories()).size(), 2);
        QCOMPARE(run(m_repo->getMovies(1)).size(), 1);
        QCOMPARE(run(m_repo->getSeriesCategories()).size(), 1);
        QCOMPARE(run(m_repo->getSeries(5)).size(), 1);
    }
    QCOMPARE(m_remote->calls["vodcat"], 2);
    QCOMPARE(m_remote->calls["vod"], 2);
    QCOMPARE(m_remote->calls["seriescat"], 2);
    QCOMPARE(m_remote->calls["series"], 2);
}

void TestXtreamRepositoryImpl::useCasesShareTheRepository()
{
    const GetSeriesUseCase series(m_repo);
    const GetMoviesUseCase movies(m_repo);
    // Both use cases hold the same repository object, so the one sign-in below serves both and
    // they share its caches.
    QCOMPARE(series.repository().get(), movies.repository().get());
    run(m_repo->authenticate(kAlice, HttpCancelToken()));
    QCOMPARE(run(series.call(5)).size(), 1);
    QCOMPARE(run(movies.call(std::nullopt, QStringLiteral("q"))).size(), 1);
    // The query passes through the use case and the repository to the server unchanged.
    QCOMPARE(m_remote->lastSearch, std::optional<QString>("q"));
}

QTEST_GUILESS_MAIN(TestXtreamRepositoryImpl)
#include "tst_xtream_repository_impl.moc"
