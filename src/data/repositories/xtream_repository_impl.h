#pragma once

#include "domain/repositories/xtream_repository.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/shared_task.h"

#include <QHash>
#include <map>
#include <memory>

class AuthLocalDataSource;
class XtreamRemoteDataSource;

// Caches every catalogue answer while the active account stays the same. Answers of reads that
// started before the caches were last emptied are returned to their caller but never stored, and
// identical reads in flight share one request. UI thread only.
class XtreamRepositoryImpl final : public XtreamRepository {
public:
    XtreamRepositoryImpl(std::shared_ptr<XtreamRemoteDataSource> remoteDataSource,
                         std::shared_ptr<AuthLocalDataSource> localDataSource);
    ~XtreamRepositoryImpl() override;

    QCoro::Task<AuthSession> authenticate(AuthCredentials credentials, HttpCancelToken cancel) override;
    QCoro::Task<std::optional<AuthSession>> restoreSession() override;
    QCoro::Task<> logout() override;
    QCoro::Task<QList<AuthCredentials>> getSavedAccounts() override;
    QCoro::Task<> removeAccount(AuthCredentials credentials) override;

    QCoro::Task<QList<MediaCategory>> getMovieCategories() override;
    QCoro::Task<QList<MovieItem>> getMovies(std::optional<qint64> categoryId = std::nullopt,
                                            std::optional<QString> searchQuery = std::nullopt) override;
    QCoro::Task<MovieItem> getMovieDetail(qint64 movieId) override;
    QCoro::Task<QList<MediaCategory>> getSeriesCategories() override;
    QCoro::Task<QList<SeriesItem>> getSeries(std::optional<qint64> categoryId = std::nullopt) override;
    QCoro::Task<SeriesDetail> getSeriesDetail(qint64 seriesId) override;
    QCoro::Task<> clearCache() override;

    [[nodiscard]] const std::optional<AuthCredentials> &activeCredentials() const { return m_activeCredentials; }

    // "<category id or -1>|<trimmed, lower-cased query>".
    [[nodiscard]] static QString movieCacheKey(std::optional<qint64> categoryId,
                                               const std::optional<QString> &searchQuery);

private:
    void clearCacheNow();
    [[nodiscard]] AuthCredentials requireActiveCredentials() const;

    QCoro::Task<QList<MediaCategory>> fetchMovieCategories(AuthCredentials credentials, LifetimeToken token);
    QCoro::Task<QList<MovieItem>> fetchMovies(AuthCredentials credentials, std::optional<qint64> categoryId,
                                              std::optional<QString> searchQuery, QString key, LifetimeToken token);
    QCoro::Task<MovieItem> fetchMovieDetail(AuthCredentials credentials, qint64 movieId, LifetimeToken token);
    QCoro::Task<QList<MediaCategory>> fetchSeriesCategories(AuthCredentials credentials, LifetimeToken token);
    QCoro::Task<QList<SeriesItem>> fetchSeries(AuthCredentials credentials, std::optional<qint64> categoryId,
                                               LifetimeToken token);
    QCoro::Task<SeriesDetail> fetchSeriesDetail(AuthCredentials credentials, qint64 seriesId, LifetimeToken token);

    std::shared_ptr<XtreamRemoteDataSource> m_remoteDataSource;
    std::shared_ptr<AuthLocalDataSource> m_localDataSource;
    std::optional<AuthCredentials> m_activeCredentials;

    std::optional<QList<MediaCategory>> m_movieCategories;
    QHash<QString, QList<MovieItem>> m_movies;
    QHash<qint64, MovieItem> m_movieDetails;
    std::optional<QList<MediaCategory>> m_seriesCategories;
    std::map<std::optional<qint64>, QList<SeriesItem>> m_series;
    QHash<qint64, SeriesDetail> m_seriesDetails;

    // Reads in flight of the current cache generation, by the same keys as the caches.
    SharedTask<QList<MediaCategory>> m_movieCategoriesInFlight;
    QHash<QString, SharedTask<QList<MovieItem>>> m_moviesInFlight;
    QHash<qint64, SharedTask<MovieItem>> m_movieDetailsInFlight;
    SharedTask<QList<MediaCategory>> m_seriesCategoriesInFlight;
    std::map<std::optional<qint64>, SharedTask<QList<SeriesItem>>> m_seriesInFlight;
    QHash<qint64, SharedTask<SeriesDetail>> m_seriesDetailsInFlight;

    // Renewed whenever the caches are emptied: a read whose token is stale stores nothing.
    LifetimeGuard m_cacheGuard;
};
