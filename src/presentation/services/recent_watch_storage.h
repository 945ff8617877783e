#pragma once

#include "core/utils/async_serial_queue.h"
#include "presentation/models/recent_watch_models.h"

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

class SecureStorage;

// Watch progress of the recently watched movies and series: one list each, newest first, at most
// 30 entries, one per movie or series. Operations run one at a time, so overlapping saves (the
// players' periodic writes and their exit write) never lose an update. UI thread only.
class RecentWatchStorage {
public:
    static constexpr int maxEntries = 30;

    explicit RecentWatchStorage(std::shared_ptr<SecureStorage> storage);

    // Ignored when the id is not above 0.
    [[nodiscard]] QCoro::Task<> saveMovieWatch(RecentMovieWatch watch);
    [[nodiscard]] QCoro::Task<> saveSeriesWatch(RecentSeriesWatch watch);
    [[nodiscard]] QCoro::Task<QList<RecentMovieWatch>> getRecentMovies();
    [[nodiscard]] QCoro::Task<QList<RecentSeriesWatch>> getRecentSeries();
    [[nodiscard]] QCoro::Task<std::optional<RecentMovieWatch>> getMovieWatch(qint64 movieId);
    [[nodiscard]] QCoro::Task<std::optional<RecentSeriesWatch>> getSeriesWatch(qint64 seriesId);
    [[nodiscard]] QCoro::Task<> clearRecentMovies();
    [[nodiscard]] QCoro::Task<> clearRecentSeries();
    [[nodiscard]] QCoro::Task<> clearAll();

private:
    std::shared_ptr<SecureStorage> m_storage;
    AsyncSerialQueue m_queue;
};
