#include "domain/usecases/authenticate_user.h"
#include "domain/usecases/clear_cache.h"
#include "domain/usecases/get_movie_categories.h"
#include "domain/usecases/get_movies.h"
#include "domain/usecases/get_saved_accounts.h"
#include "domain/usecases/get_series.h"
#include "domain/usecases/get_series_categories.h"
#include "platform/store/memory_secure_storage.h"
#include "presentation/controllers/providers.h"
#include "presentation/services/app_preferences_storage.h"
#include "presentation/services/favorites_storage.h"
#include "presentation/services/recent_watch_storage.h"
#include "support/scripted_http_server.h"

#include <QtTest>

namespace {

std::optional<ScriptedResponse> answer(const RecordedRequest &request)
{
    if (request.path != QLatin1String("/iptv/player_api.php"))
        return std::nullopt;
    if (request.query.queryItemValue("username") != QLatin1String("user")
        || request.query.queryItemValue("password", QUrl::FullyDecoded) != QLatin1String("p+ss&w#rd"))
        return ScriptedResponse::json(R"({"user_info":{"auth":0}})");
    const QString action = request.query.queryItemValue("action");
    if (action.isEmpty())
        return ScriptedResponse::json(
            R"({"user_info":{"auth":1,"status":"Active","exp_date":"1900000000","max_connections":"2","is_trial":"0"},"server_info":{}})");
    if (action == QLatin1String("get_vod_categories"))
        return ScriptedResponse::json(
            R"([{"category_id":"1","category_name":"Action"},{"category_id":"2","category_name":"Drama"}])");
    if (action == QLatin1String("get_vod_streams"))
        return ScriptedResponse::json(
            R"([{"stream_id":11,"name":"First","container_extension":"mkv","category_id":"1"},{"stream_id":"12","name":"Second","category_id":"1"}])");
    if (action == QLatin1String("get_vod_info"))
        return ScriptedResponse::json(
            R"({"info":{"name":"First","plot":"Plot"},"movie_data":{"stream_id":11,"container_extension":"mkv"}})");
    if (action == QLatin1String("get_series_categories"))
        return ScriptedResponse::json(R"([{"category_id":"7","category_name":"Kids"}])");
    if (action == QLatin1String("get_series"))
        return ScriptedResponse::json(R"([{"series_id":5,"name":"Show","category_id":"7"}])");
    return ScriptedResponse::json("[]");
}

} // namespace

class TestDataProviders : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void servicesAreSharedOnce();
    void logsInAndReadsTheCatalogueEndToEnd();
    void movieDetailFamilySharesAndCaches();

private:
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::shared_ptr<MemorySecureStorage> m_storage;
    std::unique_ptr<ProviderContainer> m_container;
};

void TestDataProviders::init()
{
    m_server = std::make_unique<ScriptedHttpServer>();
    m_server->setHandler(answer);
    m_storage = std::make_shared<MemorySecureStorage>();
    m_container = std::make_unique<ProviderContainer>();
    m_container->overrideWithValue(secureStorageProvider, std::shared_ptr<SecureStorage>(m_storage));
}

void TestDataProviders::cleanup()
{
    m_container.reset();
    m_storage.reset();
    m_server.reset();
}

void TestDataProviders::servicesAreSharedOnce()
{
    ProviderContainer &c = *m_container;
    QCOMPARE(c.read(getSeriesUseCaseProvider)->repository().get(),
             c.read(getMoviesUseCaseProvider)->repository().get());
    QCOMPARE(c.read(clearCacheUseCaseProvider)->repository().get(), c.read(xtreamRepositoryProvider).get());
    QCOMPARE(c.read(xtreamHttpClientProvider).get(), c.read(xtreamHttpClientProvider).get());
    QCOMPARE(c.read(favoritesStorageProvider).get(), c.read(favoritesStorageProvider).get());
    QVERIFY(c.read(recentWatchStorageProvider));
    QVERIFY(c.read(appPreferencesStorageProvider));
    // A second root scope has its own services.
    ProviderContainer other;
    other.overrideWithValue(secureStorageProvider, std::shared_ptr<SecureStorage>(m_storage));
    QVERIFY(other.read(xtreamRepositoryProvider).get() != c.read(xtreamRepositoryProvider).get());
}

void TestDataProviders::logsInAndReadsTheCatalogueEndToEnd()
{
    ProviderContainer &c = *m_container;
    const AuthCredentials credentials{m_server->baseUrl() + "/iptv/", " user ", "p+ss&w#rd"};
    const AuthSession session = QCoro::waitFor(c.read(authenticateUserUseCaseProvider)->call(credentials));
    QCOMPARE(session.status, QStringLiteral("Active"));
    QCOMPARE(session.maxConnections, std::optional<int>(2));
    QVERIFY(session.expDate.has_value());

    const QList<MediaCategory> movieCategories = QCoro::waitFor(c.read(getMovieCategoriesUseCaseProvider)->call());
    QCOMPARE(movieCategories.size(), 2);
    QCOMPARE(movieCategories.at(1).name, QStringLiteral("Drama"));
    const QList<MovieItem> movies = QCoro::waitFor(c.read(getMoviesUseCaseProvider)->call(1));
    QCOMPARE(movies.size(), 2);
    QCOMPARE(movies.at(0).streamUrl, m_server->baseUrl() + "/iptv/movie/user/p+ss&w%23rd/11.mkv");
    QCOMPARE(movies.at(1).id, 12);
    const QList<MediaCategory> seriesCategories = QCoro::waitFor(c.read(getSeriesCategoriesUseCaseProvider)->call());
    QCOMPARE(seriesCategories.first().id, 7);
    const QList<SeriesItem> series = QCoro::waitFor(c.read(getSeriesUseCaseProvider)->call(7));
    QCOMPARE(series.first().title, QStringLiteral("Show"));
    QCOMPARE(series.first().categoryId, std::optional<qint64>(7));

    // Cached: reading again sends nothing.
    const int requests = m_server->requestCount();
    QCoro::waitFor(c.read(getSeriesUseCaseProvider)->call(7));
    QCOMPARE(m_server->requestCount(), requests);
    // The account was saved and marked active.
    const QList<AuthCredentials> saved = QCoro::waitFor(c.read(getSavedAccountsUseCaseProvider)->call());
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().username, QStringLiteral("user"));
    QVERIFY(m_storage->values().contains("secure_active_account_v1"));
}

void TestDataProviders::movieDetailFamilySharesAndCaches()
{
    ProviderContainer &c = *m_container;
    QCoro::waitFor(c.read(authenticateUserUseCaseProvider)->call({m_server->baseUrl() + "/iptv", "user", "p+ss&w#rd"}));
    m_server->clearRequests();
    auto first = c.future(movieDetailProvider(11));
    auto second = c.future(movieDetailProvider(11));
    const MovieItem a = QCoro::waitFor(std::move(first));
    const MovieItem b = QCoro::waitFor(std::move(second));
    QCOMPARE(a.id, 11);
    QCOMPARE(b.title, a.title);
    QCOMPARE(m_server->requestCount(), 1);
    // After invalidation the family asks the repository again, which answers from its cache.
    c.invalidate(movieDetailProvider);
    QCOMPARE(QCoro::waitFor(c.future(movieDetailProvider(11))).id, 11);
    QCOMPARE(m_server->requestCount(), 1);
    QCoro::waitFor(c.read(clearCacheUseCaseProvider)->call());
    c.invalidate(movieDetailProvider);
    QCoro::waitFor(c.future(movieDetailProvider(11)));
    QCOMPARE(m_server->requestCount(), 2);
}

QTEST_GUILESS_MAIN(TestDataProviders)
#include "tst_data_providers.moc"
