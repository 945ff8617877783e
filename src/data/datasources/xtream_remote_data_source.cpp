/*
 * Fetches movie models and converts them to entities, in place for short lists and on a pool
 * thread for long ones, so that a big conversion does not hold up the calling thread.
 */
#include "data/datasources/xtream_remote_data_source.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

QCoro::Task<QList<MovieItem>> XtreamRemoteDataSource::getMovieItems(AuthCredentials credentials,
                                                                    std::optional<qint64> categoryId,
                                                                    std::optional<QString> searchQuery)
{
    // The data source outlives its calls (owned by the container).
    QCoro::Task<QList<MovieModel>> fetching = getMovies(credentials, categoryId, std::move(searchQuery));
    QList<MovieModel> models = co_await std::move(fetching);
    if (models.size() < kWorkerEntityThreshold)
        co_return MovieModel::toEntities(std::move(models), credentials);
    // The models move to the worker whole.
    auto work = [models = std::move(models), credentials]() mutable {
        // Moving from the capture needs the lambda to be mutable; the credentials are captured by
        // copy, so the worker uses nothing of the coroutine's frame.
        return MovieModel::toEntities(std::move(models), credentials);
    };
    QFuture<QList<MovieItem>> future = QtConcurrent::run(std::move(work));
    co_return co_await future;
}
