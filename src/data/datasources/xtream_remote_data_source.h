#pragma once

#include "data/models/auth_response_model.h"
#include "platform/http/http_types.h"
#include "data/models/category_model.h"
#include "data/models/movie_model.h"
#include "data/models/series_detail_model.h"
#include "data/models/series_model.h"
#include "domain/entities/auth_credentials.h"
#include "domain/entities/movie_item.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// The Xtream player API for logins, movies and series. Every call takes the credentials to use
// and fails with the AppException kinds: transport failures as TimeoutException or
// NetworkException, a refused login as InvalidCredentialsException, a dead account as
// ExpiredAccountException, an object reply that is not an object as ParsingException.
// A list reply that is not a list reads as an empty list. Stateless; UI thread.
class XtreamRemoteDataSource {
public:
    virtual ~XtreamRemoteDataSource() = default;

    // `cancel` abandons the login request for a caller that gave up.
    virtual QCoro::Task<AuthResponseModel> authenticate(AuthCredentials credentials, HttpCancelToken cancel) = 0;
    virtual QCoro::Task<QList<CategoryModel>> getMovieCategories(AuthCredentials credentials) = 0;
    // The trimmed query is sent to the server as "search" when it is not empty.
    virtual QCoro::Task<QList<MovieModel>> getMovies(AuthCredentials credentials,
                                                     std::optional<qint64> categoryId = std::nullopt,
                                                     std::optional<QString> searchQuery = std::nullopt) = 0;
    // The entities of getMovies in the server's order, their stream URLs from `credentials`.
    // This default converts the models (a long list on a worker thread); an implementation may
    // decode the reply into the entities directly.
    virtual QCoro::Task<QList<MovieItem>> getMovieItems(AuthCredentials credentials,
                                                        std::optional<qint64> categoryId = std::nullopt,
                                                        std::optional<QString> searchQuery = std::nullopt);
    // Lists of at least this many models are turned into entities on a worker thread by the
    // default getMovieItems.
    static constexpr qsizetype kWorkerEntityThreshold = 2000;
    // The model always carries the asked id as its stream id.
    virtual QCoro::Task<MovieModel> getMovieDetail(AuthCredentials credentials, qint64 movieId) = 0;
    virtual QCoro::Task<QList<CategoryModel>> getSeriesCategories(AuthCredentials credentials) = 0;
    // No category id: every series.
    virtual QCoro::Task<QList<SeriesModel>> getSeries(AuthCredentials credentials,
                                                      std::optional<qint64> categoryId = std::nullopt) = 0;
    virtual QCoro::Task<SeriesDetailModel> getSeriesDetail(AuthCredentials credentials, qint64 seriesId) = 0;
};
