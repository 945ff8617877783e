#include "library_fakes.h"
#include "platform/async/clock.h"
#include "platform/store/memory_secure_storage.h"
#include "presentation/controllers/library_providers.h"
#include "presentation/services/favorites_storage.h"
#include "presentation/services/recent_watch_storage.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
const QString kMovies = QStringLiteral("favorite_movies_v1");
const QString kSeries = QStringLiteral("favorite_series_v1");
const QString kLive = QStringLiteral("favorite_live_v1");

struct Probe {
    bool done = false;
    std::optional<bool> added;
    std::exception_ptr error;
};

std::shared_ptr<Probe> start(QCoro::Task<bool> task)
{
    auto out = std::make_shared<Probe>();
    [](QCoro::Task<bool> t, std::shared_ptr<Probe> o) -> QCoro::Task<> {
        try {
            o->added = co_await t;
        } catch (...) {
            o->error = std::current_exception();
        }
        o->done = true;
    }(std::move(task), out);
    return out;
}

std::shared_ptr<Probe> start(QCoro::Task<> task)
{
    auto out = std::make_shared<Probe>();
    [](QCoro::Task<> t, std::shared_ptr<Probe> o) -> QCoro::Task<> {
        try {
            co_await t;
        } catch (...) {
            o->error = std::current_exception();
        }
        o->done = true;
    }(std::move(task), out);
    return out;
}

LegacyLiveChannel channel(qint64 id, const QString &name)
{
    return LegacyLiveChannel{id, name, QString(), QStringLiteral("http://tv.example/live/%1.ts").arg(id), std::nullopt};
}

template <typename Record>
QList<qint64> idsOf(const QList<Record> &records)
{
    QList<qint64> ids;
    for (const Record &r : records)
        ids.append(r.id);
    return ids;
}
} // namespace

class TestFavoritesController : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void togglesAddAtTheFrontAndRemove();
    void keepsTheFiftyNewest();
    void toggleBeforeTheLoadUsesTheStoredLists();
    void overlappingChangesLeaveTheLastStateStored();
    void clearAllEmptiesStateAndStore();
    void failuresReachTheCaller();
    void accountChangesKeepFavourites();
    void recentProvidersReadTheStoreUntilInvalidated();

private:
    // The stored lists, read back through the store itself.
    QList<qint64> stored(const QString &key);
    FavoritesController *loaded();

    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<ClockOverride> m_useClock;
    std::shared_ptr<MemorySecureStorage> m_store;
    std::unique_ptr<ProviderContainer> m_container;
};

void TestFavoritesController::init()
{
    m_clock = std::make_unique<VirtualClock>();
    m_useClock = std::make_unique<ClockOverride>(*m_clock);
    m_store = std::make_shared<MemorySecureStorage>();
    m_container = std::make_unique<ProviderContainer>();
    m_container->overrideWithValue(secureStorageProvider, std::shared_ptr<SecureStorage>(m_store));
    useFakeCatalogue(*m_container, std::make_shared<FakeCatalogueRepository>());
}

void TestFavoritesController::cleanup()
{
    m_container.reset();
    m_store.reset();
    m_useClock.reset();
    m_clock.reset();
}

QList<qint64> TestFavoritesController::stored(const QString &key)
{
    FavoritesStorage reader(m_store);
    QList<qint64> ids;
    bool done = false;
    [](FavoritesStorage *r, QString k, QList<qint64> *out, bool *finished) -> QCoro::Task<> {
        if (k == kMovies) {
            QCoro::Task<QList<FavoriteMovie>> reading = r->getFavoriteMovies();
            *out = idsOf(co_await reading);
        } else if (k == kSeries) {
            QCoro::Task<QList<FavoriteSeries>> reading = r->getFavoriteSeries();
            *out = idsOf(co_await reading);
        } else {
            QCoro::Task<QList<FavoriteLiveChannel>> reading = r->getFavoriteLiveChannels();
            *out = idsOf(co_await reading);
        }
        *finished = true;
    }(&reader, key, &ids, &done);
    m_clock->advance(1s);
    if (!done)
        qWarning("store read did not finish");
    return ids;
}

FavoritesController *TestFavoritesController::loaded()
{
    FavoritesController *controller = m_container->notifier(favoritesControllerProvider);
    m_clock->runPending();
    if (!controller->state().hasValue())
        qWarning("favourites not loaded");
    return controller;
}

void TestFavoritesController::togglesAddAtTheFrontAndRemove()
{
    FavoritesController *controller = loaded();
    auto first = start(controller->toggleMovie(movie(1, "One")));
    auto second = start(controller->toggleMovie(movie(2, "Two")));
    m_clock->runPending();
    QVERIFY(first->done && second->done);
    QCOMPARE(first->added, std::optional<bool>(true));
    QCOMPARE(idsOf(controller->state().value()->movies), (QList<qint64>{2, 1}));
    QVERIFY(controller->isMovieFavorite(1) && !controller->isSeriesFavorite(1));
    auto removal = start(controller->toggleMovie(movie(1, "One")));
    m_clock->runPending();
    QCOMPARE(removal->added, std::optional<bool>(false));
    QCOMPARE(idsOf(controller->state().value()->movies), QList<qint64>{2});
    QCOMPARE(stored(kMovies), QList<qint64>{2});
    // A channel changes only its own list in the state, but every list is written.
    const QStringList before = m_store->log();
    auto live = start(controller->toggleLiveChannel(channel(77, "News")));
    m_clock->runPending();
    QCOMPARE(live->added, std::optional<bool>(true));
    QCOMPARE(idsOf(controller->state().value()->liveChannels), QList<qint64>{77});
    QCOMPARE(idsOf(controller->state().value()->movies), QList<qint64>{2});
    const QStringList writes = m_store->log().mid(before.size());
    QCOMPARE(writes.size(), 3);
    QVERIFY(writes.contains("write:" + kLive) && writes.contains("write:" + kMovies)
            && writes.contains("write:" + kSeries));
}

void TestFavoritesController::keepsTheFiftyNewest()
{
    FavoritesController *controller = loaded();
    for (int id = 1; id <= 51; ++id)
        start(controller->toggleSeries(seriesItem(id, QString::number(id))));
    m_clock->runPending();
    const QList<qint64> ids = idsOf(controller->state().value()->series);
    QCOMPARE(ids.size(), 50);
    QCOMPARE(ids.first(), 51);
    QCOMPARE(ids.last(), 2);
    QVERIFY(!controller->isSeriesFavorite(1));
    QCOMPARE(stored(kSeries), ids);
}

void TestFavoritesController::toggleBeforeTheLoadUsesTheStoredLists()
{
    // Two movies are stored already; the store answers late.
    {
        FavoritesStorage writer(m_store);
        QCoro::Task<> saving = writer.saveFavoriteMovies(
            {FavoriteMovie::fromEntity(movie(5, "Five")), FavoriteMovie::fromEntity(movie(6, "Six"))});
        m_clock->runPending();
    }
    m_store->setLatency(50ms);
    FavoritesController *controller = m_container->notifier(favoritesControllerProvider);
    QVERIFY(!controller->state().hasValue());
    auto removeFive = start(controller->toggleMovie(movie(5, "Five")));
    auto addSeven = start(controller->toggleMovie(movie(7, "Seven")));
    m_clock->advance(1s);
    QVERIFY(removeFive->done && addSeven->done);
    QCOMPARE(removeFive->added, std::optional<bool>(false));
    QCOMPARE(addSeven->added, std::optional<bool>(true));
    QCOMPARE(idsOf(controller->state().value()->movies), (QList<qint64>{7, 6}));
    QCOMPARE(stored(kMovies), (QList<qint64>{7, 6}));
}

void TestFavoritesController::overlappingChangesLeaveTheLastStateStored()
{
    FavoritesController *controller = loaded();
    m_store->setLatency(30ms);
    auto a = start(controller->toggleMovie(movie(1, "One")));
    m_clock->advance(10ms);
    auto b = start(controller->toggleMovie(movie(2, "Two")));
    auto clear = start(controller->clearAll());
    auto c = start(controller->toggleSeries(seriesItem(3, "Three")));
    // Published at once, each change on the newest state.
    QCOMPARE(idsOf(controller->state().value()->series), QList<qint64>{3});
    QVERIFY(controller->state().value()->movies.isEmpty());
    m_clock->advance(1s);
    QVERIFY(a->done && b->done && clear->done && c->done);
    QVERIFY(!a->error && !b->error && !clear->error && !c->error);
    QCOMPARE(stored(kMovies), QList<qint64>());
    QCOMPARE(stored(kSeries), QList<qint64>{3});
    // Writes never overlap: each one finishes before the next starts.
    const QStringList log = m_store->log();
    QCOMPARE(log.count("remove:" + kMovies), 1);
    QVERIFY(log.lastIndexOf("remove:" + kMovies) < log.lastIndexOf("write:" + kSeries));
}

void TestFavoritesController::clearAllEmptiesStateAndStore()
{
    FavoritesController *controller = loaded();
    start(controller->toggleMovie(movie(1, "One")));
    start(controller->toggleSeries(seriesItem(2, "Two")));
    start(controller->toggleLiveChannel(channel(3, "Three")));
    m_clock->runPending();
    auto clear = start(controller->clearAll());
    QVERIFY(!controller->isMovieFavorite(1) && !controller->isSeriesFavorite(2));
    m_clock->runPending();
    QVERIFY(clear->done && !clear->error);
    const auto values = m_store->values();
    QVERIFY(!values.contains(kMovies) && !values.contains(kSeries) && !values.contains(kLive));
}

void TestFavoritesController::failuresReachTheCaller()
{
    m_store->failOn(MemorySecureStorage::Operation::Read, kSeries);
    FavoritesController *controller = m_container->notifier(favoritesControllerProvider);
    m_clock->runPending();
    QVERIFY(controller->state().hasError() && !controller->state().hasValue());
    // The toggle loads by itself once the store reads again.
    m_store->clearFailures();
    m_store->failOn(MemorySecureStorage::Operation::Write, kMovies);
    auto toggle = start(controller->toggleMovie(movie(1, "One")));
    m_clock->runPending();
    QVERIFY(toggle->done && toggle->error);
    // The state keeps the change the store refused.
    QVERIFY(controller->isMovieFavorite(1));
    m_store->clearFailures();
    m_store->failOn(MemorySecureStorage::Operation::Remove);
    auto clear = start(controller->clearAll());
    m_clock->runPending();
    QVERIFY(clear->done && clear->error);
    QVERIFY(!controller->isMovieFavorite(1));
}

void TestFavoritesController::accountChangesKeepFavourites()
{
    m_container->set(testAccountProvider, QStringLiteral("alice"));
    FavoritesController *controller = loaded();
    start(controller->toggleMovie(movie(1, "One")));
    start(controller->toggleLiveChannel(channel(2, "Two")));
    m_clock->runPending();
    int changes = 0;
    connect(controller, &NotifierObject::stateChanged, this, [&] { ++changes; });
    m_container->set(testAccountProvider, QStringLiteral("bob"));
    m_clock->runPending();
    QCOMPARE(changes, 0);
    QVERIFY(controller->isMovieFavorite(1));
    QCOMPARE(idsOf(controller->state().value()->liveChannels), QList<qint64>{2});
}

void TestFavoritesController::recentProvidersReadTheStoreUntilInvalidated()
{
    RecentWatchStorage writer(m_store);
    RecentMovieWatch watch;
    watch.movieId = 4;
    watch.title = QStringLiteral("Four");
    watch.positionMs = 5000;
    start([](RecentWatchStorage *w, RecentMovieWatch m) -> QCoro::Task<bool> {
        QCoro::Task<> saving = w->saveMovieWatch(m);
        co_await saving;
        co_return true;
    }(&writer, watch));
    m_clock->runPending();
    m_container->read(recentMoviesProvider);
    m_clock->runPending();
    QCOMPARE(m_container->read(recentMoviesProvider).value()->size(), 1);
    QCOMPARE(m_container->read(recentSeriesProvider).value()->size(), 0);
    watch.movieId = 5;
    start([](RecentWatchStorage *w, RecentMovieWatch m) -> QCoro::Task<bool> {
        QCoro::Task<> saving = w->saveMovieWatch(m);
        co_await saving;
        co_return true;
    }(&writer, watch));
    m_clock->runPending();
    QCOMPARE(m_container->read(recentMoviesProvider).value()->size(), 1);
    m_container->invalidate(recentMoviesProvider);
    m_container->read(recentMoviesProvider);
    m_clock->runPending();
    const auto recent = m_container->read(recentMoviesProvider);
    QCOMPARE(recent.value()->size(), 2);
    QCOMPARE(recent.value()->first().movieId, qint64(5));
    // A failed read fails the provider.
    m_store->failOn(MemorySecureStorage::Operation::Read);
    m_container->invalidate(recentSeriesProvider);
    m_container->read(recentSeriesProvider);
    m_clock->runPending();
    QVERIFY(m_container->read(recentSeriesProvider).hasError());
}

QTEST_GUILESS_MAIN(TestFavoritesController)
#include "tst_favorites_controller.moc"
