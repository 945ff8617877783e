#pragma once

#include "platform/state/provider_container.h"
#include "presentation/models/recent_watch_models.h"

#include <QCoroTask>
#include <QList>

// The stored watch history, newest first; store failures propagate.
QCoro::Task<QList<RecentMovieWatch>> loadRecentMovies(Ref ref);
QCoro::Task<QList<RecentSeriesWatch>> loadRecentSeries(Ref ref);

// The watch history as stored, newest first; the players and Settings invalidate these after
// they write.
extern const FutureProvider<QList<RecentMovieWatch>> recentMoviesProvider;
extern const FutureProvider<QList<RecentSeriesWatch>> recentSeriesProvider;
