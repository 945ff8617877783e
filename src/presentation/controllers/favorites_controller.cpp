/*
 * Keeps the favourites in memory as published state and mirrors them to the store. A toggle first
 * obtains the current lists through stateOrLoad(), publishes the changed copy, then calls
 * persist(), which queues on m_writes together with clearAll(). Code that resumes after waiting
 * for the load or the lock tests a token from m_guard before it touches the controller, which may
 * be gone by then.
 */
#include "presentation/controllers/favorites_controller.h"

#include "platform/async/when_all.h"
#include "presentation/controllers/providers.h"
#include "presentation/services/favorites_storage.h"

#include <algorithm>

namespace {

// One overload per item type, so the toggle() template gets the matching record type from the
// argument alone.
FavoriteMovie makeRecord(const MovieItem &movie) { return FavoriteMovie::fromEntity(movie); }
FavoriteSeries makeRecord(const SeriesItem &series) { return FavoriteSeries::fromEntity(series); }
FavoriteLiveChannel makeRecord(const LegacyLiveChannel &channel) { return FavoriteLiveChannel::fromEntity(channel); }

} // namespace

const AsyncNotifierProvider<FavoritesController> favoritesControllerProvider(
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("favoritesControllerProvider")));

FavoritesController::FavoritesController() = default;
FavoritesController::~FavoritesController() = default;

std::shared_ptr<FavoritesStorage> FavoritesController::storage() const { return ref().read(favoritesStorageProvider); }

// Static, with the store held by value: the read needs nothing from the controller and keeps the
// store alive until it ends.
QCoro::Task<FavoritesViewState> FavoritesController::load(std::shared_ptr<FavoritesStorage> storage)
{
    // QCoro tasks start when they are called, so all three reads are under way before the first
    // await.
    QCoro::Task<QList<FavoriteLiveChannel>> live = storage->getFavoriteLiveChannels();
    QCoro::Task<QList<FavoriteMovie>> movies = storage->getFavoriteMovies();
    QCoro::Task<QList<FavoriteSeries>> series = storage->getFavoriteSeries();
    QCoro::Task<std::tuple<QList<FavoriteLiveChannel>, QList<FavoriteMovie>, QList<FavoriteSeries>>> reading =
        whenAll(std::move(live), std::move(movies), std::move(series));
    auto [liveChannels, favoriteMovies, favoriteSeries] = co_await reading;
    FavoritesViewState state;
    state.liveChannels = std::move(liveChannels);
    state.movies = std::move(favoriteMovies);
    state.series = std::move(favoriteSeries);
    co_return state;
}

QCoro::Task<FavoritesViewState> FavoritesController::build(Ref ref)
{
    QCoro::Task<FavoritesViewState> loading = load(ref.read(favoritesStorageProvider));
    co_return co_await loading;
}

QCoro::Task<FavoritesViewState> FavoritesController::stateOrLoad()
{
    // Answers at once when lists are already published; otherwise the caller waits for a read.
    if (const FavoritesViewState *current = state().value())
        co_return *current;
    // Toggles that arrive before the first load share one read of the store.
    if (!m_loading.isValid() || m_loading.isFinished())
        m_loading = SharedTask<FavoritesViewState>(load(storage()));
    // The local copy keeps this read in hand even if m_loading is replaced during the wait.
    const SharedTask<FavoritesViewState> loading = m_loading;
    co_return co_await loading;
}

// Adds the item if its id is missing from the chosen list, else removes it. The member pointer
// selects the list, so the other two are carried over unchanged.
template <typename Record, typename Item>
QCoro::Task<bool> FavoritesController::toggle(QList<Record> FavoritesViewState::*list, Item item)
{
    const LifetimeToken alive = m_guard.token();
    QCoro::Task<FavoritesViewState> reading = stateOrLoad();
    const FavoritesViewState loaded = co_await reading;
    if (!alive.isAlive())
        throw ProviderDisposedException();
    // Another change may have been published while this one waited for the load.
    const FavoritesViewState *published = state().value();
    // Two toggles, A and B, may wait for the same load. A resumes first and publishes its change;
    // if B then started from `loaded`, A's entry would vanish. From here to setData() nothing is
    // awaited, so no other change can slip in between.
    FavoritesViewState next = published ? *published : loaded;
    QList<Record> entries = next.*list;
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Record &r) { return r.id == item.id; });
    const bool added = found == entries.end();
    if (added) {
        entries.prepend(makeRecord(item));
        // With a limit of 50, a full list grows to 51 by the prepend and is cut back to 50, which
        // drops the oldest entry at the end.
        if (entries.size() > FavoritesViewState::maxEntries)
            entries.resize(FavoritesViewState::maxEntries);
    } else {
        entries.erase(found);
    }
    next.*list = std::move(entries);
    setData(std::move(next));
    QCoro::Task<> writing = persist();
    co_await writing;
    // Reached only after the write succeeded; an exception from persist() goes to the caller
    // instead of the result.
    co_return added;
}

QCoro::Task<> FavoritesController::persist()
{
    const LifetimeToken alive = m_guard.token();
    const std::shared_ptr<FavoritesStorage> store = storage();
    auto lockWaiter = m_writes.lock();
    // The lock lives until the coroutine ends, so it also covers the await of the three saves
    // below.
    const AsyncSerialQueue::Lock lock = co_await lockWaiter;
    if (!alive.isAlive())
        throw ProviderDisposedException();
    // The newest lists, not the ones of the change that queued this write.
    const FavoritesViewState latest = state().valueOr(FavoritesViewState{});
    QCoro::Task<> live = store->saveFavoriteLiveChannels(latest.liveChannels);
    QCoro::Task<> movies = store->saveFavoriteMovies(latest.movies);
    QCoro::Task<> series = store->saveFavoriteSeries(latest.series);
    QCoro::Task<std::tuple<std::monostate, std::monostate, std::monostate>> saving =
        whenAll(std::move(live), std::move(movies), std::move(series));
    co_await saving;
}

QCoro::Task<bool> FavoritesController::toggleMovie(MovieItem movie)
{
    QCoro::Task<bool> toggling = toggle(&FavoritesViewState::movies, std::move(movie));
    co_return co_await toggling;
}

QCoro::Task<bool> FavoritesController::toggleSeries(SeriesItem series)
{
    QCoro::Task<bool> toggling = toggle(&FavoritesViewState::series, std::move(series));
    co_return co_await toggling;
}

QCoro::Task<bool> FavoritesController::toggleLiveChannel(LegacyLiveChannel channel)
{
    QCoro::Task<bool> toggling = toggle(&FavoritesViewState::liveChannels, std::move(channel));
    co_return co_await toggling;
}

QCoro::Task<> FavoritesController::clearAll()
{
    const LifetimeToken alive = m_guard.token();
    const std::shared_ptr<FavoritesStorage> store = storage();
    // Publishing before waiting for the lock matters: a queued persist() then reads empty lists,
    // and a toggle still waiting for the load starts from these instead of the loaded ones.
    setData(FavoritesViewState{});
    auto lockWaiter = m_writes.lock();
    const AsyncSerialQueue::Lock lock = co_await lockWaiter;
    if (!alive.isAlive())
        throw ProviderDisposedException();
    QCoro::Task<> clearing = store->clearAll();
    co_await clearing;
}

bool FavoritesController::isMovieFavorite(qint64 movieId) const
{
    const FavoritesViewState *current = state().value();
    // Answers false until a state has been published, and does not start a load.
    return current && current->isMovieFavorite(movieId);
}

bool FavoritesController::isSeriesFavorite(qint64 seriesId) const
{
    const FavoritesViewState *current = state().value();
    return current && current->isSeriesFavorite(seriesId);
}

#include "moc_favorites_controller.cpp"
