#pragma once

#include "core/network/xtream_http_client.h"
#include "data/datasources/xtream_remote_data_source.h"

#include <QTimeZone>
#include <functional>
#include <memory>

// XtreamRemoteDataSource over the one XtreamHttpClient. Stateless: any number of calls may run
// at once. UI thread; the models of a long list are built on a worker thread.
class XtreamRemoteDataSourceImpl final : public XtreamRemoteDataSource {
public:
    struct Options {
        // The local calendar's year, for the movie year rule; null means today's.
        std::function<int()> currentYear;
        // Where account expiry moments are shown.
        QTimeZone timeZone = QTimeZone::systemTimeZone();
    };

    // Lists of at least this many items are turned into models on a worker thread: below it, a
    // thread hop costs more than the work.
    static constexpr qsizetype kWorkerListThreshold = 200;

    explicit XtreamRemoteDataSourceImpl(std::shared_ptr<XtreamHttpClient> client);
    XtreamRemoteDataSourceImpl(std::shared_ptr<XtreamHttpClient> client, Options options);

    QCoro::Task<AuthResponseModel> authenticate(AuthCredentials credentials, HttpCancelToken cancel) override;
    QCoro::Task<QList<CategoryModel>> getMovieCategories(AuthCredentials credentials) override;
    QCoro::Task<QList<MovieModel>> getMovies(AuthCredentials credentials,
                                             std::optional<qint64> categoryId = std::nullopt,
                                             std::optional<QString> searchQuery = std::nullopt) override;
    // The reply is read, parsed and decoded into the entities on a worker thread when large.
    QCoro::Task<QList<MovieItem>> getMovieItems(AuthCredentials credentials,
                                                std::optional<qint64> categoryId = std::nullopt,
                                                std::optional<QString> searchQuery = std::nullopt) override;
    QCoro::Task<MovieModel> getMovieDetail(AuthCredentials credentials, qint64 movieId) override;
    QCoro::Task<QList<CategoryModel>> getSeriesCategories(AuthCredentials credentials) override;
    QCoro::Task<QList<SeriesModel>> getSeries(AuthCredentials credentials,
                                              std::optional<qint64> categoryId = std::nullopt) override;
    QCoro::Task<SeriesDetailModel> getSeriesDetail(AuthCredentials credentials, qint64 seriesId) override;

private:
    // The URL and parameters of one player-API call.
    static std::pair<QString, XtreamQueryParams> requestOf(const AuthCredentials &credentials,
                                                           XtreamQueryParams ownParams, const QString &action);
    // Sends one player-API call; an object reply has passed the account test.
    QCoro::Task<XtreamResponseBody> request(AuthCredentials credentials, XtreamQueryParams ownParams, QString action,
                                            HttpCancelToken cancel = HttpCancelToken());
    // A reply that is not a list gives no items; non-object items are skipped.
    template <typename Model, typename Read>
    static QCoro::Task<QList<Model>> parseList(XtreamResponseBody body, Read read);

    [[nodiscard]] int currentYear() const;

    std::shared_ptr<XtreamHttpClient> m_client;
    Options m_options;
};
