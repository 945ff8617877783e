#include "data/datasources/xtream_remote_data_source_impl.h"

#include "core/errors/app_exception.h"
#include "core/utils/text_utils.h"
#include "data/utils/stream_url_utils.h"
#include "data/utils/xtream_account_check.h"

#include <QCoroFuture>
#include <QDate>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace {

const QString kPlayerApiPath = QStringLiteral("/player_api.php");

// A title without a positive id cannot be opened or played: such items are skipped.
bool hasUsableId(const MovieModel &model) { return model.streamId > 0; }
bool hasUsableId(const SeriesModel &model) { return model.id > 0; }
bool hasUsableId(const CategoryModel &) { return true; }

// Every object item of a list, in the server's order. Reads only the document, so it may run
// on any thread while the document is alive.
template <typename Model, typename Read>
QList<Model> readItems(const simdjson::dom::array &items, const Read &read)
{
    QList<Model> models;
    models.reserve(qsizetype(items.size()));
    for (const JsonValue item : items) {
        if (!item.is_object())
            continue;
        Model model = read(item);
        if (hasUsableId(model))
            models.append(std::move(model));
    }
    return models;
}

const QString kVodStreamsAction = QStringLiteral("get_vod_streams");

XtreamQueryParams movieListParams(std::optional<qint64> categoryId, const std::optional<QString> &searchQuery)
{
    XtreamQueryParams params;
    if (categoryId)
        params.append({QStringLiteral("category_id"), QVariant::fromValue(*categoryId)});
    if (searchQuery) {
        const QString query = trimText(*searchQuery);
        if (!query.isEmpty())
            params.append({QStringLiteral("search"), query});
    }
    return params;
}

// Replies of this size or more are decoded in slices.
constexpr qsizetype kSlicedReplyBytes = qsizetype(MovieModel::kReplySliceBytes) * 2;

struct MovieItemsOutcome {
    QList<MovieItem> movies;
    std::exception_ptr error;
};

// The "get_vod_streams" reply as entities, by the rules of request() and parseList(). The
// decoded document is freed on the calling thread when this returns.
QList<MovieItem> decodeMovieItems(HttpResponse response, int year, const StreamUrlPrefix &prefix)
{
    // A long list is parsed slice by slice: never the whole reply's parse buffers at once
    // (about 14 bytes per reply byte), and one small parser kept per thread serves every load.
    if (response.body.size() >= kSlicedReplyBytes) {
        if (std::optional<QList<MovieItem>> movies = MovieModel::itemsFromListReply(response.body, year, prefix))
            return std::move(*movies);
    }
    XtreamResponseBody body = XtreamHttpClient::decodeResponse(std::move(response));
    const std::optional<simdjson::dom::array> items = xtreamReplyItems(body);
    return items ? MovieModel::itemsFromJson(*items, year, prefix) : QList<MovieItem>();
}

// The reply as an object, else ParsingException.
JsonValue requireObject(const XtreamResponseBody &body)
{
    const std::optional<JsonValue> value = body.value();
    if (!value || !value->is_object())
        throw ParsingException();
    return *value;
}

} // namespace

XtreamRemoteDataSourceImpl::XtreamRemoteDataSourceImpl(std::shared_ptr<XtreamHttpClient> client)
    : XtreamRemoteDataSourceImpl(std::move(client), Options{})
{}

XtreamRemoteDataSourceImpl::XtreamRemoteDataSourceImpl(std::shared_ptr<XtreamHttpClient> client, Options options)
    : m_client(std::move(client))
    , m_options(std::move(options))
{}

int XtreamRemoteDataSourceImpl::currentYear() const
{
    return m_options.currentYear ? m_options.currentYear() : QDate::currentDate().year();
}

std::pair<QString, XtreamQueryParams> XtreamRemoteDataSourceImpl::requestOf(const AuthCredentials &credentials,
                                                                            XtreamQueryParams ownParams,
                                                                            const QString &action)
{
    const AuthCredentials normalized = credentials.normalized();
    XtreamQueryParams params;
    params.reserve(ownParams.size() + 3);
    params.append({QStringLiteral("username"), normalized.username});
    params.append({QStringLiteral("password"), normalized.password});
    params.append(ownParams);
    if (!action.isEmpty())
        params.append({QStringLiteral("action"), action});
    return {normalized.baseUrl + kPlayerApiPath, std::move(params)};
}

QCoro::Task<XtreamResponseBody> XtreamRemoteDataSourceImpl::request(AuthCredentials credentials,
                                                                    XtreamQueryParams ownParams, QString action,
                                                                    HttpCancelToken cancel)
{
    auto [url, params] = requestOf(credentials, std::move(ownParams), action);
    // The client outlives this call even when the data source does not.
    const std::shared_ptr<XtreamHttpClient> client = m_client;
    XtreamResponseBody body = co_await client->get(std::move(url), std::move(params), std::move(cancel));
    if (const std::optional<JsonValue> value = body.value(); value && value->is_object())
        throwIfXtreamAuthInvalid(*value);
    co_return body;
}

template <typename Model, typename Read>
QCoro::Task<QList<Model>> XtreamRemoteDataSourceImpl::parseList(XtreamResponseBody body, Read read)
{
    unwrapXtreamNumberedList(body);
    const std::optional<JsonValue> value = body.value();
    // A reply that is no JSON at all (an HTML page, an empty body) is a failure, never an
    // empty list that would be cached; JSON that is not a list is an empty list.
    if (!value)
        throw ParsingException();
    simdjson::dom::array items;
    if (value->get_array().get(items) != simdjson::SUCCESS)
        co_return QList<Model>();
    if (qsizetype(items.size()) < kWorkerListThreshold)
        co_return readItems<Model>(items, read);

    // Worker thread: reads its own copy of the document (shared, never modified) and makes
    // only new values.
    // The future is made outside the co_await expression (GCC 12 mishandles lambda temporaries
    // there).
    auto work = [document = *body.json, items, read]() { return readItems<Model>(items, read); };
    QFuture<QList<Model>> future = QtConcurrent::run(std::move(work));
    co_return co_await future;
}

QCoro::Task<AuthResponseModel> XtreamRemoteDataSourceImpl::authenticate(AuthCredentials credentials,
                                                                        HttpCancelToken cancel)
{
    const QTimeZone zone = m_options.timeZone;
    XtreamResponseBody body;
    try {
        body = co_await request(std::move(credentials), {}, QString(), std::move(cancel));
    } catch (const NetworkException &error) {
        // A login refused at the HTTP level is a refused login, not a network failure.
        const std::optional<int> status = error.statusCode();
        if (status && (*status == 401 || *status == 403))
            throw InvalidCredentialsException();
        throw;
    }
    const JsonValue reply = requireObject(body);
    throwIfXtreamAuthInvalid(reply);
    co_return AuthResponseModel::fromJson(reply, zone);
}

QCoro::Task<QList<CategoryModel>> XtreamRemoteDataSourceImpl::getMovieCategories(AuthCredentials credentials)
{
    const QString action = QStringLiteral("get_vod_categories");
    XtreamResponseBody body = co_await request(std::move(credentials), {}, action);
    co_return co_await parseList<CategoryModel>(std::move(body), &CategoryModel::fromJson);
}

QCoro::Task<QList<MovieModel>> XtreamRemoteDataSourceImpl::getMovies(AuthCredentials credentials,
                                                                     std::optional<qint64> categoryId,
                                                                     std::optional<QString> searchQuery)
{
    XtreamQueryParams params = movieListParams(categoryId, searchQuery);
    const int year = currentYear();
    XtreamResponseBody body = co_await request(std::move(credentials), std::move(params), kVodStreamsAction);
    const auto read = [year](const JsonValue &item) { return MovieModel::fromJson(item, year); };
    co_return co_await parseList<MovieModel>(std::move(body), read);
}

QCoro::Task<QList<MovieItem>> XtreamRemoteDataSourceImpl::getMovieItems(AuthCredentials credentials,
                                                                        std::optional<qint64> categoryId,
                                                                        std::optional<QString> searchQuery)
{
    const int year = currentYear();
    const StreamUrlPrefix prefix = StreamUrlPrefix::movie(credentials);
    auto [url, params] = requestOf(credentials, movieListParams(categoryId, searchQuery), kVodStreamsAction);
    // The client outlives this call even when the data source does not.
    const std::shared_ptr<XtreamHttpClient> client = m_client;
    QCoro::Task<HttpResponse> sending = client->getResponse(std::move(url), std::move(params));
    HttpResponse response = co_await std::move(sending);
    if (response.body.size() < JsonDocument::kWorkerThreshold)
        co_return decodeMovieItems(std::move(response), year, prefix);

    // Worker thread: owns the reply bytes; the parsed document is made and freed there, and only
    // the finished list comes back. Failures travel back to be thrown on this thread.
    auto work = [response = std::move(response), year, prefix]() mutable {
        MovieItemsOutcome outcome;
        try {
            outcome.movies = decodeMovieItems(std::move(response), year, prefix);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    };
    QFuture<MovieItemsOutcome> future = QtConcurrent::run(std::move(work));
    MovieItemsOutcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.movies);
}

QCoro::Task<MovieModel> XtreamRemoteDataSourceImpl::getMovieDetail(AuthCredentials credentials, qint64 movieId)
{
    const int year = currentYear();
    XtreamQueryParams params;
    params.append({QStringLiteral("vod_id"), QVariant::fromValue(movieId)});
    const QString action = QStringLiteral("get_vod_info");
    const XtreamResponseBody body = co_await request(std::move(credentials), std::move(params), action);
    // The detail always carries the asked id, whatever "stream_id" the reply holds.
    MovieModel model = MovieModel::fromJson(requireObject(body), year);
    model.streamId = movieId;
    co_return model;
}

QCoro::Task<QList<CategoryModel>> XtreamRemoteDataSourceImpl::getSeriesCategories(AuthCredentials credentials)
{
    const QString action = QStringLiteral("get_series_categories");
    XtreamResponseBody body = co_await request(std::move(credentials), {}, action);
    co_return co_await parseList<CategoryModel>(std::move(body), &CategoryModel::fromJson);
}

QCoro::Task<QList<SeriesModel>> XtreamRemoteDataSourceImpl::getSeries(AuthCredentials credentials,
                                                                      std::optional<qint64> categoryId)
{
    XtreamQueryParams params;
    if (categoryId)
        params.append({QStringLiteral("category_id"), QVariant::fromValue(*categoryId)});
    const QString action = QStringLiteral("get_series");
    XtreamResponseBody body = co_await request(std::move(credentials), std::move(params), action);
    co_return co_await parseList<SeriesModel>(std::move(body), &SeriesModel::fromJson);
}

QCoro::Task<SeriesDetailModel> XtreamRemoteDataSourceImpl::getSeriesDetail(AuthCredentials credentials, qint64 seriesId)
{
    XtreamQueryParams params;
    params.append({QStringLiteral("series_id"), QVariant::fromValue(seriesId)});
    const QString action = QStringLiteral("get_series_info");
    const XtreamResponseBody body = co_await request(std::move(credentials), std::move(params), action);
    co_return SeriesDetailModel::fromJson(requireObject(body), seriesId);
}
