#pragma once

#include "domain/entities/auth_credentials.h"
#include "domain/entities/auth_session.h"
#include "domain/entities/media_category.h"
#include "domain/entities/movie_item.h"
#include "domain/entities/series_detail.h"
#include "domain/entities/series_item.h"
#include "platform/http/http_types.h"

#include <QCoroTask>
#include <QList>
#include <optional>

// The one catalogue repository: the active Xtream account and the in-memory movie and series
// caches. Failures are AppException kinds (or pass through from below). UI thread only.
class XtreamRepository {
public:
    virtual ~XtreamRepository() = default;

    // `cancel` abandons the sign-in: once cancelled, nothing is made active or saved.
    virtual QCoro::Task<AuthSession> authenticate(AuthCredentials credentials, HttpCancelToken cancel) = 0;
    virtual QCoro::Task<std::optional<AuthSession>> restoreSession() = 0;
    virtual QCoro::Task<> logout() = 0;
    virtual QCoro::Task<QList<AuthCredentials>> getSavedAccounts() = 0;
    virtual QCoro::Task<> removeAccount(AuthCredentials credentials) = 0;

    virtual QCoro::Task<QList<MediaCategory>> getMovieCategories() = 0;
    virtual QCoro::Task<QList<MovieItem>> getMovies(std::optional<qint64> categoryId = std::nullopt,
                                                    std::optional<QString> searchQuery = std::nullopt) = 0;
    virtual QCoro::Task<MovieItem> getMovieDetail(qint64 movieId) = 0;
    virtual QCoro::Task<QList<MediaCategory>> getSeriesCategories() = 0;
    // No category id: every series.
    virtual QCoro::Task<QList<SeriesItem>> getSeries(std::optional<qint64> categoryId = std::nullopt) = 0;
    virtual QCoro::Task<SeriesDetail> getSeriesDetail(qint64 seriesId) = 0;
    virtual QCoro::Task<> clearCache() = 0;
};
