#pragma once

// Providers of the movie and series libraries, the favourites and the watch history.

#include "presentation/controllers/favorites_controller.h"
#include "presentation/controllers/library_session.h"
#include "presentation/controllers/movies_controller.h"
#include "presentation/controllers/series_controller.h"
#include "presentation/controllers/recent_watch_controller.h"

inline const AsyncNotifierProvider<MoviesController> moviesControllerProvider(
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("moviesControllerProvider")));

// The complete movie catalogue, one entry per id; rebuilt when the signed-in account changes.
inline const FutureProvider<QList<MovieItem>> allMoviesProvider(
    loadAllMovies, ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("allMoviesProvider")));

inline const AsyncNotifierProvider<SeriesController> seriesControllerProvider(
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("seriesControllerProvider")));

// Every series as the server lists it; rebuilt when the signed-in account changes.
inline const FutureProvider<QList<SeriesItem>> allSeriesProvider(
    loadAllSeries, ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("allSeriesProvider")));

// One series' details per id; rebuilt when the signed-in account changes.
inline const FutureProviderFamily<SeriesDetail, qint64> seriesDetailProvider(
    loadSeriesDetail, ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("seriesDetailProvider")));

// Favourites belong to the device: nothing rebuilds them when the account changes.
inline const AsyncNotifierProvider<FavoritesController> favoritesControllerProvider(
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("favoritesControllerProvider")));

// The watch history as stored, newest first. The players and Settings invalidate these after
// they write.
inline const FutureProvider<QList<RecentMovieWatch>> recentMoviesProvider(
    loadRecentMovies, ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("recentMoviesProvider")));
inline const FutureProvider<QList<RecentSeriesWatch>> recentSeriesProvider(
    loadRecentSeries, ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("recentSeriesProvider")));
