/*
 * Loads movies by category for display and as a whole catalogue for searching, and answers title
 * searches from the fullest list in memory. loadAllMovies() builds the whole list; the controller
 * folds it into an index kept in m_allMovies, started in the background after a load and awaited
 * by a search that finds it absent. search() publishes what memory can give at once, then a
 * debounced runSearch() waits for the catalogue and, if that has no match, asks the use case. Two
 * guards hand out tokens: m_searchGuard retires work for an older query, m_cacheGuard retires data
 * begun before clearCaches(). Code that resumes after a wait must test its token before it
 * publishes or stores.
 */
#include "presentation/controllers/movies_controller.h"

#include "core/utils/text_utils.h"
#include "platform/async/off_thread.h"
#include "platform/async/when_all.h"
#include "presentation/controllers/library_providers.h"
#include "domain/usecases/get_movie_categories.h"
#include "domain/usecases/get_movies.h"
#include "presentation/controllers/providers.h"

#include <QHash>
#include <QSet>

namespace {

const QString kMoviesTag = QStringLiteral("MoviesController");

// Placeholder words that stand for no value, compared after trimming and lowering, so " N/A "
// counts. Blank text is not weak: callers that care test for it separately.
bool isWeakText(const QString &text)
{
    const QString lower = lowerText(trimText(text));
    return lower == u"unknown" || lower == u"null" || lower == u"n/a" || lower == u"-";
}

bool isBlankText(const QString &text) { return trimText(text).isEmpty(); }

bool isUsefulText(const QString &text) { return !isBlankText(text) && !isWeakText(text); }

qsizetype trimmedLength(const QString &text) { return trimText(text).size(); }

// Ranks blank below weak below useful and lets the other value win only by a higher rank. Between
// two useful values the held one stays, even when the other is longer.
QString pickPreferredRequiredString(const QString &held, const QString &other)
{
    if (isBlankText(held))
        return isBlankText(other) ? held : other;
    if (isBlankText(other))
        return held;
    const bool heldWeak = isWeakText(held);
    const bool otherWeak = isWeakText(other);
    if (heldWeak && !otherWeak)
        return other;
    // Between two placeholders the longer wins, so held "-" gives way to "unknown"; on equal
    // length the held one stays.
    if (heldWeak && otherWeak && trimmedLength(held) < trimmedLength(other))
        return other;
    return held;
}

// Unlike the required variant, the longer of two useful values wins: held "Drama" (5) loses to
// "Drama, Crime" (12). Equal lengths keep the held one.
std::optional<QString> pickPreferredOptionalString(const std::optional<QString> &held,
                                                   const std::optional<QString> &other)
{
    const QString h = held.value_or(QString());
    const QString o = other.value_or(QString());
    const bool heldUseful = isUsefulText(h);
    const bool otherUseful = isUsefulText(o);
    if (!heldUseful && otherUseful)
        return other;
    if (heldUseful && otherUseful && trimmedLength(h) < trimmedLength(o))
        return other;
    // With nothing useful on either side, a held placeholder such as "n/a" is kept, but a blank
    // held value becomes nullopt even when the other is a placeholder.
    if (heldUseful || !isBlankText(h))
        return held;
    return std::nullopt;
}

bool isWeakDescription(const QString &text)
{
    const QString lower = lowerText(trimText(text));
    return lower == u"no description available." || lower == u"no description" || lower == u"unknown";
}

// Length plays no part here: a held text that is neither blank nor a stock phrase stays. A blank
// other never replaces anything, so a held stock phrase survives it.
QString pickPreferredDescription(const QString &held, const QString &other)
{
    if (isBlankText(other))
        return held;
    if (!isBlankText(held) && !isWeakDescription(held))
        return held;
    return other;
}

// Stops at the second id, so the result is 0, 1 or 2 and not a full count; the caller only needs
// to know whether it is below 2. Movies without a category are not counted.
int distinctCategoryIds(const QList<MovieItem> &movies)
{
    QSet<qint64> ids;
    for (const MovieItem &movie : movies) {
        if (movie.categoryId) {
            ids.insert(*movie.categoryId);
            if (ids.size() >= 2)
                break;
        }
    }
    return int(ids.size());
}

// A failed category counts as an empty one, so it cannot fail the batch it is awaited in. The use
// case is taken by value so that the coroutine keeps it alive while suspended.
QCoro::Task<QList<MovieItem>> fetchCategoryOrEmpty(std::shared_ptr<GetMoviesUseCase> useCase, qint64 categoryId)
{
    try {
        QCoro::Task<QList<MovieItem>> fetching = useCase->call(categoryId);
        co_return co_await fetching;
    } catch (...) {
        co_return QList<MovieItem>();
    }
}

std::shared_ptr<const SearchableList<MovieItem>> makeSearchable(const QList<MovieItem> &movies)
{
    auto list = std::make_shared<SearchableList<MovieItem>>();
    list->items = movies;
    // The index refers to titles by row, so it must be built from the same list, in the same
    // order, as items.
    list->titles = FoldedTextIndex::build(movies, [](const MovieItem &m) -> QString { return m.title; });
    return list;
}

} // namespace

const AsyncNotifierProvider<MoviesController>
    moviesControllerProvider(ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("moviesControllerProvider")));
const FutureProvider<QList<MovieItem>>
    allMoviesProvider(loadAllMovies, ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("allMoviesProvider")));

// ---- merging ----

MovieItem movie_merge::mergeMovieItems(const MovieItem &held, const MovieItem &other)
{
    MovieItem merged;
    merged.id = held.id;
    merged.title = pickPreferredRequiredString(held.title, other.title);
    merged.poster = pickPreferredRequiredString(held.poster, other.poster);
    merged.description = pickPreferredDescription(held.description, other.description);
    merged.duration = pickPreferredRequiredString(held.duration, other.duration);
    merged.streamUrl = pickPreferredRequiredString(held.streamUrl, other.streamUrl);
    // The first known category stays: held 3 and other 7 give 3, so a movie listed under two
    // categories keeps the one met first.
    merged.categoryId = held.categoryId ? held.categoryId : other.categoryId;
    merged.categoryName = pickPreferredOptionalString(held.categoryName, other.categoryName);
    merged.rating = pickPreferredOptionalString(held.rating, other.rating);
    merged.year = pickPreferredOptionalString(held.year, other.year);
    merged.genre = pickPreferredOptionalString(held.genre, other.genre);
    merged.cast = pickPreferredOptionalString(held.cast, other.cast);
    merged.director = pickPreferredOptionalString(held.director, other.director);
    return merged;
}

// Keeps the row of the first occurrence and merges later ones into it. Ids 5, 9, 5 give rows 5, 9,
// with the third entry merged into row 0; rows never move, so the positions in rowOf stay valid.
QList<MovieItem> movie_merge::dedupeMovieItems(const QList<MovieItem> &movies)
{
    QHash<qint64, qsizetype> rowOf;
    rowOf.reserve(movies.size());
    QList<MovieItem> out;
    out.reserve(movies.size());
    for (const MovieItem &movie : movies) {
        const auto it = rowOf.constFind(movie.id);
        if (it == rowOf.constEnd()) {
            rowOf.insert(movie.id, out.size());
            out.append(movie);
        } else {
            out[*it] = mergeMovieItems(out.at(*it), movie);
        }
    }
    // Equal sizes mean no duplicate was found, so the input list itself is returned and its
    // storage stays shared with the caller's.
    if (out.size() == movies.size())
        return movies;
    return out;
}

// ---- the complete catalogue ----

QCoro::Task<QList<MovieItem>> loadAllMovies(Ref ref)
{
    QCoro::Task<std::optional<AuthSession>> awaitingSession = ref.watchFuture(librarySessionProvider);
    const std::optional<AuthSession> session = co_await awaitingSession;
    // Without a session the catalogue is an empty list, not an error.
    if (!session)
        co_return QList<MovieItem>();
    const auto moviesUseCase = ref.read(getMoviesUseCaseProvider);
    const auto categoriesUseCase = ref.read(getMovieCategoriesUseCaseProvider);
    QCoro::Task<QList<MovieItem>> fetchingMovies = moviesUseCase->call();
    const QList<MovieItem> movies = co_await fetchingMovies;
    QCoro::Task<QList<MediaCategory>> fetchingCategories = categoriesUseCase->call();
    const QList<MediaCategory> categories = co_await fetchingCategories;

    // With 8 categories and 3000 movies all under category 1, the distinct count is 1 and each
    // category is asked. Two different ids in the list are enough to skip that, as are fewer than
    // two categories to ask.
    const bool perCategory = categories.size() >= 2 && (movies.isEmpty() || distinctCategoryIds(movies) < 2);
    if (!perCategory) {
        QCoro::Task<QList<MovieItem>> deduping =
            computeOffThreadIf(movies.size() >= FoldedTextIndex::kWorkerThreshold,
                               [movies] { return movie_merge::dedupeMovieItems(movies); });
        co_return co_await deduping;
    }

    // A server that files every movie under one category (or none) is asked category by
    // category, at most five requests at a time.
    QHash<qint64, qsizetype> rowOf;
    QList<MovieItem> byId;
    for (const MovieItem &movie : movies) {
        if (const auto it = rowOf.constFind(movie.id); it != rowOf.constEnd()) {
            // Inside the full list a repeated id replaces the earlier entry outright while keeping
            // its row; merging field by field starts with the category replies below.
            byId[*it] = movie;
        } else {
            rowOf.insert(movie.id, byId.size());
            byId.append(movie);
        }
    }
    constexpr qsizetype batchSize = 5;
    for (qsizetype start = 0; start < categories.size(); start += batchSize) {
        std::vector<QCoro::Task<QList<MovieItem>>> requests;
        // The last batch may be short: 12 categories give the ranges 0-5, 5-10 and 10-12, with the
        // end excluded.
        const qsizetype end = std::min(start + batchSize, categories.size());
        for (qsizetype i = start; i < end; ++i)
            requests.push_back(fetchCategoryOrEmpty(moviesUseCase, categories.at(i).id));
        QCoro::Task<QList<QList<MovieItem>>> batch = whenAll(std::move(requests));
        const QList<QList<MovieItem>> replies = co_await batch;
        // The provider may have been disposed during the wait; throwing here keeps the remaining
        // batches from being requested.
        if (!ref.mounted())
            throw ProviderDisposedException();
        for (const QList<MovieItem> &reply : replies) {
            for (const MovieItem &movie : reply) {
                if (const auto it = rowOf.constFind(movie.id); it != rowOf.constEnd()) {
                    // The entry already present is the held side, so a category reply mainly fills
                    // its gaps, though a longer useful optional text such as a cast list still
                    // replaces the shorter one.
                    byId[*it] = movie_merge::mergeMovieItems(byId.at(*it), movie);
                } else {
                    rowOf.insert(movie.id, byId.size());
                    byId.append(movie);
                }
            }
        }
    }
    co_return byId;
}

// ---- traits ----

QCoro::Task<QList<MediaCategory>> MoviesLibraryTraits::fetchCategories(Ref ref)
{
    const auto useCase = ref.read(getMovieCategoriesUseCaseProvider);
    QCoro::Task<QList<MediaCategory>> fetching = useCase->call();
    co_return co_await fetching;
}

QCoro::Task<QList<MovieItem>> MoviesLibraryTraits::fetchList(Ref ref, std::optional<qint64> categoryId)
{
    const auto useCase = ref.read(getMoviesUseCaseProvider);
    QCoro::Task<QList<MovieItem>> fetching = useCase->call(categoryId);
    co_return co_await fetching;
}

MoviesViewState MoviesLibraryTraits::loaded(QList<MediaCategory> categories, qint64 first, QList<MovieItem> movies)
{
    MoviesViewState state;
    state.categories = std::move(categories);
    state.selectedCategoryId = first;
    state.movies = std::move(movies);
    return state;
}

// Sets the category and ends any search without supplying movies; selected() makes the same change
// together with the list.
MoviesViewState MoviesLibraryTraits::selecting(const MoviesViewState &state, qint64 categoryId)
{
    return state.copyWith({.selectedCategoryId = categoryId,
                           .searchResults = TitleRows<MovieItem>(),
                           .isSearching = false,
                           .isSearchLoading = false});
}

MoviesViewState MoviesLibraryTraits::selected(const MoviesViewState &state, qint64 categoryId, QList<MovieItem> movies)
{
    return state.copyWith({.selectedCategoryId = categoryId,
                           .movies = std::move(movies),
                           .searchResults = TitleRows<MovieItem>(),
                           .isSearching = false,
                           .isSearchLoading = false});
}

// ---- controller ----

MoviesController::MoviesController() = default;

// The debounce callback captures this, so it must not fire once the controller is gone.
MoviesController::~MoviesController() { m_searchDebounce.cancel(); }

// Both steps are needed: cancelling stops a search still waiting for its delay, invalidating the
// guard stops one already running from publishing.
void MoviesController::cancelPendingSearch()
{
    m_searchDebounce.cancel();
    m_searchGuard.invalidate();
}

void MoviesController::clearCaches()
{
    // Retires the tokens of fetches in flight, so a catalogue requested before the clear is
    // dropped on arrival instead of filling m_allMovies again.
    m_cacheGuard.invalidate();
    // Without this reset the next caller would join the old fetch, whose result is now discarded,
    // and end up with no catalogue.
    m_holding = SharedTask<>();
    // The complete catalogue and its index are freed on a worker.
    if (m_allMovies)
        releaseOffThread(std::exchange(m_allMovies, nullptr));
    m_searchCache.clear();
}

void MoviesController::afterLoad(Ref ref, LifetimeToken /*token*/)
{
    // Returns without waiting for the fill, so the load does not depend on how long the whole
    // catalogue takes.
    if (holdsCompleteCatalogue())
        return;
    startDetached(fillCompleteCatalogue(std::move(ref)), kMoviesTag, u"fill the complete catalogue");
}

QCoro::Task<> MoviesController::fillCompleteCatalogue(Ref ref)
{
    try {
        QCoro::Task<> holding = holdCompleteCatalogue(std::move(ref));
        co_await holding;
    } catch (...) {
        // Searching fetches it again.
    }
}

QCoro::Task<> MoviesController::holdCompleteCatalogue(Ref ref)
{
    // Concurrent callers share one fetch and one fold.
    if (!m_holding.isValid() || m_holding.isFinished())
        m_holding = SharedTask<>(fetchAndFoldCompleteCatalogue(std::move(ref)));
    // The local copy keeps the shared task alive across the wait even if clearCaches() resets the
    // member meanwhile.
    const SharedTask<> holding = m_holding;
    co_await holding;
}

QCoro::Task<> MoviesController::fetchAndFoldCompleteCatalogue(Ref ref)
{
    // Taken before the first wait, and tested after both the fetch and the fold, so a clear during
    // either one discards the result.
    const LifetimeToken cacheToken = m_cacheGuard.token();
    QCoro::Task<QList<MovieItem>> waiting = ref.future(allMoviesProvider);
    const QList<MovieItem> movies = co_await waiting;
    if (!cacheToken)
        co_return;
    QCoro::Task<std::shared_ptr<const SearchableList<MovieItem>>> folding = computeOffThreadIf(
        movies.size() >= FoldedTextIndex::kWorkerThreshold, [movies] { return makeSearchable(movies); });
    auto held = co_await folding;
    if (!cacheToken)
        co_return;
    // The new catalogue is in place before the one it replaces is handed over for release.
    if (auto replaced = std::exchange(m_allMovies, std::move(held)))
        releaseOffThread(std::move(replaced));
}

TitleRows<MovieItem> MoviesController::categoryMatches(const MoviesViewState &state, const QString &key)
{
    // Compares size and buffer address instead of the movies. This works because m_foldedCategory
    // shares the buffer: while it is held, the address cannot be reused by another list, and a
    // write through another copy detaches that copy to a new address.
    const bool sameList = m_foldedCategory.size() == state.movies.size()
                          && (state.movies.isEmpty() || m_foldedCategory.constData() == state.movies.constData());
    if (!sameList) {
        releaseLongList(std::exchange(m_foldedCategory, state.movies));
        m_foldedCategoryIndex =
            FoldedTextIndex::build(state.movies, [](const MovieItem &m) -> QString { return m.title; });
    }
    // The row numbers only have meaning for this very list, so the two are returned together.
    return {state.movies, std::make_shared<const std::vector<qsizetype>>(m_foldedCategoryIndex.rowsContaining(key))};
}

QCoro::Task<> MoviesController::search(QString query)
{
    const MoviesViewState *current = currentState();
    if (!current)
        co_return;
    m_searchDebounce.cancel();
    const QString trimmed = trimText(query);
    if (trimmed.isEmpty()) {
        // Emptying the query also retires a search already running, which would otherwise bring
        // its results back.
        m_searchGuard.invalidate();
        publishView(
            current->copyWith({.searchResults = TitleRows<MovieItem>(), .isSearching = false, .isSearchLoading = false}));
        co_return;
    }
    // Renewed before the cache lookup, so that even a query answered from the cache retires the
    // search before it.
    const LifetimeToken token = m_searchGuard.renew();
    // The folded text is the cache key, so queries that differ only in what folding removes share
    // one entry.
    const QString key = foldForSearch(trimmed);
    if (const TitleRows<MovieItem> *cached = m_searchCache.find(key)) {
        publishView(current->copyWith({.searchResults = *cached, .isSearching = true, .isSearchLoading = false}));
        co_return;
    }
    const bool complete = holdsCompleteCatalogue();
    TitleRows<MovieItem> instant = complete ? m_allMovies->matchingTitles(key) : categoryMatches(*current, key);
    if (!instant.isEmpty()) {
        // Only matches from the complete catalogue are cached; those of the current category are
        // partial and would hide the rest from later searches.
        if (complete)
            m_searchCache.insert(key, instant);
        // Partial matches are shown with the loading flag still on, because the debounced search
        // below goes on to complete them.
        publishView(current->copyWith({.searchResults = instant, .isSearching = true, .isSearchLoading = !complete}));
        if (complete)
            co_return;
    } else {
        // Reached with the complete catalogue too when no title matches; the search then
        // continues, since the server may still know one.
        publishView(
            current->copyWith({.searchResults = TitleRows<MovieItem>(), .isSearching = true, .isSearchLoading = true}));
    }
    m_searchDebounce = Clock::instance().singleShot(searchDebounce, this, [this, trimmed, token] {
        startDetached(runSearch(trimmed, token), kMoviesTag, u"search");
    });
}

QCoro::Task<> MoviesController::runSearch(QString query, LifetimeToken token)
{
    if (!token)
        co_return;
    const QString key = foldForSearch(query);
    if (const TitleRows<MovieItem> *cached = m_searchCache.find(key)) {
        publishSearchResults(token, *cached);
        co_return;
    }
    // Separate from the query's token: a clear during the waits below lets the result be shown but
    // keeps it out of the emptied cache.
    const LifetimeToken cacheToken = m_cacheGuard.token();
    try {
        if (!holdsCompleteCatalogue()) {
            QCoro::Task<> holding = holdCompleteCatalogue(ref());
            co_await holding;
            // A newer query may have taken over during the wait; this one then ends without
            // publishing.
            if (!token.isAlive())
                co_return;
        }
        // Asked again because the wait can end without a catalogue: a clear in the meantime makes
        // the fetch drop its result.
        if (holdsCompleteCatalogue() && cacheToken) {
            TitleRows<MovieItem> local = m_allMovies->matchingTitles(key);
            if (!local.isEmpty()) {
                m_searchCache.insert(key, local);
                publishSearchResults(token, std::move(local));
                co_return;
            }
        }
        if (!token)
            co_return;
        const auto useCase = ref().read(getMoviesUseCaseProvider);
        // No category is given, so the request is not limited to the selected one.
        QCoro::Task<QList<MovieItem>> asking = useCase->call(std::nullopt, query);
        const QList<MovieItem> reply = co_await asking;
        if (!token.isAlive())
            co_return;
        QList<MovieItem> found;
        for (const MovieItem &movie : movie_merge::dedupeMovieItems(reply)) {
            // Keeps only replies whose folded title contains the key, so a movie returned for some
            // other reason is left out.
            if (foldForSearch(movie.title).contains(key))
                found.append(movie);
        }
        // An empty result is cached as well, so repeating a query without matches does not ask
        // again until the cache is cleared.
        if (cacheToken)
            m_searchCache.insert(key, found);
        publishSearchResults(token, std::move(found));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // A failure of a query already replaced is dropped, so it cannot put an error over the
        // newer search.
        if (!token)
            co_return;
        const MoviesViewState *current = currentState();
        if (!current)
            co_return;
        // The query is not cached: typing it again retries.
        setState(
            AsyncValue<MoviesViewState>::data(
                current->copyWith({.searchResults = TitleRows<MovieItem>(), .isSearching = true, .isSearchLoading = false}))
                .toError(failure));
    }
}

void MoviesController::publishSearchResults(const LifetimeToken &token, TitleRows<MovieItem> results)
{
    if (!token)
        return;
    // The state is read afresh, so results land on the categories and movies of this moment, not
    // on those from when the query was typed.
    const MoviesViewState *current = currentState();
    if (!current)
        return;
    publishView(
        current->copyWith({.searchResults = std::move(results), .isSearching = true, .isSearchLoading = false}));
}

void MoviesController::clearSearchResults()
{
    const MoviesViewState *current = currentState();
    if (!current)
        return;
    // Done before publishing, so no delayed or running search can switch the cleared view back to
    // searching.
    cancelPendingSearch();
    publishView(
        current->copyWith({.searchResults = TitleRows<MovieItem>(), .isSearching = false, .isSearchLoading = false}));
}

#include "moc_movies_controller.cpp"
