/*
 * Answers catalogue and account requests from memory where it can and from the remote source
 * otherwise. Each get method checks its cache, then joins a read already in flight or starts a
 * fetch coroutine, which stores its result only while its token still holds. Sign-in, restore,
 * logout and account removal change the active credentials and drop the caches along with them, so
 * one account's catalogue is not served to another. The local source keeps the saved accounts and
 * the remembered session.
 */
#include "data/repositories/xtream_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/utils/text_utils.h"
#include "data/datasources/auth_local_data_source.h"
#include "data/datasources/xtream_remote_data_source.h"
#include "platform/async/off_thread.h"

#include <utility>

namespace {

// Series lists of this many titles or more become entities on a worker thread.
constexpr qsizetype kWorkerSeriesEntities = 1000;

// Letter case does not matter, and a status outside these three, an empty one included, counts as
// alive.
bool isDeadAccountStatus(const QString &status)
{
    const QString lower = lowerText(status);
    return lower == QLatin1String("expired") || lower == QLatin1String("disabled") || lower == QLatin1String("banned");
}

// Joins a read already in flight, or starts one.
template <typename T, typename Start>
SharedTask<T> joinOrStart(SharedTask<T> &slot, Start &&start)
{
    // A finished task is replaced, not reused: successes are served from the caches, and a failed
    // read or an empty list must be asked for again. The returned copy lets the caller go on
    // waiting after the slot is cleared.
    if (!slot.isValid() || slot.isFinished())
        slot = SharedTask<T>(start());
    return slot;
}

} // namespace

XtreamRepositoryImpl::XtreamRepositoryImpl(std::shared_ptr<XtreamRemoteDataSource> remoteDataSource,
                                           std::shared_ptr<AuthLocalDataSource> localDataSource)
    : m_remoteDataSource(std::move(remoteDataSource))
    , m_localDataSource(std::move(localDataSource))
{}

XtreamRepositoryImpl::~XtreamRepositoryImpl() = default;

// No category and no search gives "-1|", category 7 alone gives "7|". The part before the first
// bar is always a number, so a search text containing a bar cannot be mistaken for another
// category. An unset search shares its key with one that trims to nothing.
QString XtreamRepositoryImpl::movieCacheKey(std::optional<qint64> categoryId, const std::optional<QString> &searchQuery)
{
    QString key = categoryId ? QString::number(*categoryId) : QStringLiteral("-1");
    key += QLatin1Char('|');
    if (searchQuery)
        key += lowerText(trimText(*searchQuery));
    return key;
}

// Contains no suspension point, so callers can pair it with a change of the active account as one
// step. It leaves m_activeCredentials alone.
void XtreamRepositoryImpl::clearCacheNow()
{
    m_movieCategories.reset();
    // Whole catalogues are freed on a worker.
    releaseOffThread(std::exchange(m_movies, {}));
    m_movieDetails.clear();
    m_seriesCategories.reset();
    releaseOffThread(std::exchange(m_series, {}));
    m_seriesDetails.clear();
    // Reads still running keep their own callers but no longer share with new reads or store.
    m_movieCategoriesInFlight = {};
    m_moviesInFlight.clear();
    m_movieDetailsInFlight.clear();
    m_seriesCategoriesInFlight = {};
    m_seriesInFlight.clear();
    m_seriesDetailsInFlight.clear();
    // The fetch coroutines test their token before storing. Without this, a catalogue requested
    // for the previous account could land in the freshly emptied cache.
    m_cacheGuard.invalidate();
}

// Returns a copy, so a read keeps the account it started with even if another becomes active while
// it waits.
AuthCredentials XtreamRepositoryImpl::requireActiveCredentials() const
{
    if (!m_activeCredentials)
        throw UnauthorizedException();
    return *m_activeCredentials;
}

QCoro::Task<AuthSession> XtreamRepositoryImpl::authenticate(AuthCredentials credentials, HttpCancelToken cancel)
{
    const AuthCredentials normalized = credentials.normalized();
    // The shared pointers are copied into the coroutine's frame, which keeps both sources alive
    // across the waits without going through `this`.
    auto remote = m_remoteDataSource;
    auto local = m_localDataSource;
    const LifetimeToken alive = m_cacheGuard.token();
    const AuthResponseModel reply = co_await remote->authenticate(normalized, cancel);
    // A sign-in given up while its reply was on the way changes nothing.
    if (cancel.isCancelled())
        throw NetworkException();
    if (!reply.auth)
        throw InvalidCredentialsException();
    if (isDeadAccountStatus(reply.status))
        throw ExpiredAccountException();
    // Saved before it becomes active: a store failure leaves the repository on the account (and
    // the catalogue) it had.
    co_await local->saveCredentials(normalized);
    // Cancellation is tested again because it may arrive during the save; the account is then
    // stored, but the active one and its caches stay as they were.
    if (alive.isAlive() && !cancel.isCancelled()) {
        m_activeCredentials = normalized;
        clearCacheNow();
    }
    co_return reply.toEntity(normalized);
}

// Signs in again with the remembered account. No saved account returns nothing and changes
// nothing; a refusal also returns nothing but clears the session, and an expired account does the
// same and then throws.
QCoro::Task<std::optional<AuthSession>> XtreamRepositoryImpl::restoreSession()
{
    auto remote = m_remoteDataSource;
    auto local = m_localDataSource;
    const LifetimeToken alive = m_cacheGuard.token();
    const std::optional<AuthCredentials> saved = co_await local->getSavedCredentials();
    if (!saved)
        co_return std::nullopt;
    const AuthCredentials normalized = saved->normalized();

    std::optional<AuthResponseModel> reply;
    // C++ forbids co_await inside a catch handler, so the outcome is noted here and the cleanup
    // happens after the try block.
    bool expired = false;
    try {
        // Only the two exceptions below count as a verdict on the account. Others, such as a
        // network failure, pass straight to the caller and leave the active account, the caches
        // and the store untouched.
        reply = co_await remote->authenticate(normalized, HttpCancelToken());
    } catch (const InvalidCredentialsException &) {
    } catch (const ExpiredAccountException &) {
        expired = true;
    }

    if (reply && reply->auth) {
        if (alive.isAlive()) {
            // The caches belong to the account they were read for.
            if (!m_activeCredentials || !m_activeCredentials->isSameAccount(normalized))
                clearCacheNow();
            // Assigned after the comparison above, which needs the previous account. Restoring the
            // same account keeps its caches.
            m_activeCredentials = normalized;
        }
        co_await local->setActiveCredentials(normalized);
        co_return reply->toEntity(normalized);
    }
    // Refused, dead or unconfirmed: forget the session but keep the saved account.
    if (alive.isAlive()) {
        m_activeCredentials.reset();
        clearCacheNow();
    }
    co_await local->clearActiveCredentials();
    // The user is told why the remembered account no longer signs in.
    if (expired)
        throw ExpiredAccountException();
    co_return std::nullopt;
}

QCoro::Task<> XtreamRepositoryImpl::logout()
{
    // Memory is cleared before the store is touched, so new reads are refused at once, even if
    // clearing the stored session fails.
    m_activeCredentials.reset();
    clearCacheNow();
    auto local = m_localDataSource;
    co_await local->clearActiveCredentials();
}

QCoro::Task<QList<AuthCredentials>> XtreamRepositoryImpl::getSavedAccounts()
{
    return m_localDataSource->getSavedAccounts();
}

QCoro::Task<> XtreamRepositoryImpl::removeAccount(AuthCredentials credentials)
{
    auto local = m_localDataSource;
    const LifetimeToken alive = m_cacheGuard.token();
    // Taken before the wait so that both moments can be compared. If A is active, its removal
    // starts and B signs in meanwhile, B stays. If B was active and A signs in during A's removal,
    // A stays too. A failing removal throws before anything in memory changes.
    const std::optional<AuthCredentials> activeBefore = m_activeCredentials;
    co_await local->removeCredentials(credentials);
    if (!alive.isAlive())
        co_return;
    // Only when the removed account is still the active one: a login that finished meanwhile stays.
    if (activeBefore && activeBefore->isSameAccount(credentials) && m_activeCredentials
        && m_activeCredentials->isSameAccount(credentials)) {
        m_activeCredentials.reset();
        clearCacheNow();
    }
}

QCoro::Task<> XtreamRepositoryImpl::clearCache()
{
    // The active account stays signed in; the next reads go to the server.
    clearCacheNow();
    co_return;
}

QCoro::Task<QList<MediaCategory>> XtreamRepositoryImpl::getMovieCategories()
{
    // The cache is consulted before the credentials, so a stored answer needs no account check.
    // This relies on the caches being emptied whenever the account is dropped.
    if (m_movieCategories)
        co_return *m_movieCategories;
    const AuthCredentials credentials = requireActiveCredentials();
    SharedTask<QList<MediaCategory>> task =
        joinOrStart(m_movieCategoriesInFlight, [&] { return fetchMovieCategories(credentials, m_cacheGuard.token()); });
    co_return co_await task;
}

// A stale token only prevents storing: callers already waiting still receive the list they asked
// for.
QCoro::Task<QList<MediaCategory>> XtreamRepositoryImpl::fetchMovieCategories(AuthCredentials credentials,
                                                                             LifetimeToken token)
{
    auto remote = m_remoteDataSource;
    const QList<CategoryModel> models = co_await remote->getMovieCategories(credentials);
    QList<MediaCategory> categories;
    categories.reserve(models.size());
    for (const CategoryModel &model : models)
        categories.append(model.toEntity());
    // An empty answer is not kept: the next call asks again (a panel that answered `null` or
    // nothing may fill it).
    if (token && !categories.isEmpty())
        m_movieCategories = categories;
    co_return categories;
}

QCoro::Task<QList<MovieItem>> XtreamRepositoryImpl::getMovies(std::optional<qint64> categoryId,
                                                              std::optional<QString> searchQuery)
{
    // Cache and in-flight slots use the same normalized key, so searches that differ only in case
    // or outer spaces share one read. The query itself is passed on as the first caller typed it.
    const QString key = movieCacheKey(categoryId, searchQuery);
    if (const auto it = m_movies.constFind(key); it != m_movies.constEnd())
        co_return *it;
    const AuthCredentials credentials = requireActiveCredentials();
    // Indexing creates an empty slot for a new key, which joinOrStart sees as not valid and fills.
    SharedTask<QList<MovieItem>> task = joinOrStart(m_moviesInFlight[key], [&] {
        return fetchMovies(credentials, categoryId, searchQuery, key, m_cacheGuard.token());
    });
    co_return co_await task;
}

QCoro::Task<QList<MovieItem>> XtreamRepositoryImpl::fetchMovies(AuthCredentials credentials,
                                                                std::optional<qint64> categoryId,
                                                                std::optional<QString> searchQuery, QString key,
                                                                LifetimeToken token)
{
    auto remote = m_remoteDataSource;
    QCoro::Task<QList<MovieItem>> fetching = remote->getMovieItems(credentials, categoryId, searchQuery);
    QList<MovieItem> movies = co_await std::move(fetching);
    // An empty result is left out, so a search that found nothing is sent again next time.
    if (token && !movies.isEmpty())
        m_movies.insert(key, movies);
    co_return movies;
}

QCoro::Task<MovieItem> XtreamRepositoryImpl::getMovieDetail(qint64 movieId)
{
    if (const auto it = m_movieDetails.constFind(movieId); it != m_movieDetails.constEnd())
        co_return *it;
    const AuthCredentials credentials = requireActiveCredentials();
    SharedTask<MovieItem> task = joinOrStart(
        m_movieDetailsInFlight[movieId], [&] { return fetchMovieDetail(credentials, movieId, m_cacheGuard.token()); });
    co_return co_await task;
}

// Unlike the lists, a detail is stored whatever it contains. The stored entity already carries the
// URL built from these credentials, another reason to drop it when the account changes.
QCoro::Task<MovieItem> XtreamRepositoryImpl::fetchMovieDetail(AuthCredentials credentials, qint64 movieId,
                                                              LifetimeToken token)
{
    auto remote = m_remoteDataSource;
    const MovieModel model = co_await remote->getMovieDetail(credentials, movieId);
    MovieItem movie = model.toEntity(credentials);
    if (token)
        m_movieDetails.insert(movieId, movie);
    co_return movie;
}

QCoro::Task<QList<MediaCategory>> XtreamRepositoryImpl::getSeriesCategories()
{
    if (m_seriesCategories)
        co_return *m_seriesCategories;
    const AuthCredentials credentials = requireActiveCredentials();
    SharedTask<QList<MediaCategory>> task = joinOrStart(
        m_seriesCategoriesInFlight, [&] { return fetchSeriesCategories(credentials, m_cacheGuard.token()); });
    co_return co_await task;
}

QCoro::Task<QList<MediaCategory>> XtreamRepositoryImpl::fetchSeriesCategories(AuthCredentials credentials,
                                                                              LifetimeToken token)
{
    auto remote = m_remoteDataSource;
    const QList<CategoryModel> models = co_await remote->getSeriesCategories(credentials);
    QList<MediaCategory> categories;
    categories.reserve(models.size());
    for (const CategoryModel &model : models)
        categories.append(model.toEntity());
    if (token && !categories.isEmpty())
        m_seriesCategories = categories;
    co_return categories;
}

QCoro::Task<QList<SeriesItem>> XtreamRepositoryImpl::getSeries(std::optional<qint64> categoryId)
{
    // The optional itself is the key, so "no category" has an entry of its own beside the numbered
    // ones.
    if (const auto it = m_series.find(categoryId); it != m_series.end())
        co_return it->second;
    const AuthCredentials credentials = requireActiveCredentials();
    SharedTask<QList<SeriesItem>> task = joinOrStart(
        m_seriesInFlight[categoryId], [&] { return fetchSeries(credentials, categoryId, m_cacheGuard.token()); });
    co_return co_await task;
}

QCoro::Task<QList<SeriesItem>> XtreamRepositoryImpl::fetchSeries(AuthCredentials credentials,
                                                                 std::optional<qint64> categoryId, LifetimeToken token)
{
    auto remote = m_remoteDataSource;
    QList<SeriesModel> models = co_await remote->getSeries(credentials, categoryId);
    // From exactly 1000 titles the conversion leaves this thread; 999 are converted in place. The
    // lambda holds its own QList handle, which shares the data instead of copying the titles, and
    // toEntities touches no repository state, so it can run on a worker.
    QCoro::Task<QList<SeriesItem>> converting = computeOffThreadIf(
        models.size() >= kWorkerSeriesEntities, [models] { return SeriesModel::toEntities(models); });
    QList<SeriesItem> series = co_await converting;
    // The models are no longer needed, and freeing a long list of strings here would hold up this
    // thread.
    releaseOffThread(std::move(models));
    if (token && !series.isEmpty())
        m_series[categoryId] = series;
    co_return series;
}

QCoro::Task<SeriesDetail> XtreamRepositoryImpl::getSeriesDetail(qint64 seriesId)
{
    if (const auto it = m_seriesDetails.constFind(seriesId); it != m_seriesDetails.constEnd())
        co_return *it;
    const AuthCredentials credentials = requireActiveCredentials();
    SharedTask<SeriesDetail> task = joinOrStart(m_seriesDetailsInFlight[seriesId], [&] {
        return fetchSeriesDetail(credentials, seriesId, m_cacheGuard.token());
    });
    co_return co_await task;
}

// Follows the same path as fetchMovieDetail: convert with the credentials the read began with,
// store if the token still holds, and return the result either way.
QCoro::Task<SeriesDetail> XtreamRepositoryImpl::fetchSeriesDetail(AuthCredentials credentials, qint64 seriesId,
                                                                  LifetimeToken token)
{
    auto remote = m_remoteDataSource;
    const SeriesDetailModel model = co_await remote->getSeriesDetail(credentials, seriesId);
    SeriesDetail detail = model.toEntity(credentials);
    if (token)
        m_seriesDetails.insert(seriesId, detail);
    co_return detail;
}
