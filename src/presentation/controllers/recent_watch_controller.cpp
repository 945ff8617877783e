/*
 * Reads the stored movie and series watch history through two kept providers. Both watch the
 * storage, so a rebuilt storage reloads them; after a write they have to be invalidated to show
 * it.
 */
#include "presentation/controllers/recent_watch_controller.h"

#include "presentation/controllers/providers.h"
#include "presentation/services/recent_watch_storage.h"

QCoro::Task<QList<RecentMovieWatch>> loadRecentMovies(Ref ref)
{
    // Held by the coroutine, so the storage outlives the suspended read.
    const auto store = ref.watch(recentWatchStorageProvider);
    QCoro::Task<QList<RecentMovieWatch>> reading = store->getRecentMovies();
    co_return co_await reading;
}

QCoro::Task<QList<RecentSeriesWatch>> loadRecentSeries(Ref ref)
{
    const auto store = ref.watch(recentWatchStorageProvider);
    QCoro::Task<QList<RecentSeriesWatch>> reading = store->getRecentSeries();
    co_return co_await reading;
}

// Kept alive, so returning to a screen reuses the list instead of reading the storage again.
const FutureProvider<QList<RecentMovieWatch>>
    recentMoviesProvider(loadRecentMovies,
                         ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("recentMoviesProvider")));
const FutureProvider<QList<RecentSeriesWatch>>
    recentSeriesProvider(loadRecentSeries,
                         ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("recentSeriesProvider")));
