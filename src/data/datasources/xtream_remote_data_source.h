#pragma once

#include "data/models/auth_response_model.h"
#include "data/models/category_model.h"
#include "data/models/movie_model.h"
#include "data/models/series_detail_model.h"
#include "data/models/series_model.h"
#include "domain/entities/auth_credentials.h"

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

    virtual QCoro::Task<AuthResponseModel> authenticate(AuthCredentials credentials) = 0;
    virtual QCoro::Task<QList<CategoryModel>> getMovieCategories(AuthCredentials credentials) = 0;
    // The trimmed query is sent to the server as "search" when it is not empty.
    virtual QCoro::Task<QList<MovieModel>> getMovies(AuthCredentials credentials,
                                                     std::optional<qint64> categoryId = std::nullopt,
                                                     std::optional<QString> searchQuery = std::nullopt) = 0;
    // The model always carries the asked id as its stream id.
    virtual QCoro::Task<MovieModel> getMovieDetail(AuthCredentials credentials, qint64 movieId) = 0;
    virtual QCoro::Task<QList<CategoryModel>> getSeriesCategories(AuthCredentials credentials) = 0;
    // No category id: every series.
    virtual QCoro::Task<QList<SeriesModel>> getSeries(AuthCredentials credentials,
                                                      std::optional<qint64> categoryId = std::nullopt) = 0;
    virtual QCoro::Task<SeriesDetailModel> getSeriesDetail(AuthCredentials credentials, qint64 seriesId) = 0;
};
