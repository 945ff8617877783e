/*
 * Serves the series library: a controller for categories, one category's list and the search, plus
 * loaders behind the standalone providers. The traits supply the fetches and state changes for the
 * shared library base, while the controller adds a search over a held list of every series. A
 * search waits for that list if it is missing and then matches in memory. Two guards keep late
 * work out: one is renewed by each search, the other invalidated when the caches are cleared, and
 * coroutines check their token again after waiting.
 */
#include "presentation/controllers/series_controller.h"

#include "core/utils/text_utils.h"
#include "platform/async/off_thread.h"
#include "presentation/controllers/library_providers.h"
#include "domain/usecases/get_series.h"
#include "domain/usecases/get_series_categories.h"
#include "domain/usecases/get_series_detail.h"
#include "presentation/controllers/providers.h"

namespace {

// Builds the list and both indexes from the same series in the same order, so they belong
// together; the result is handed out as const and replaced as a whole, never edited. It touches no
// member, which lets it run on a worker.
std::shared_ptr<const SearchableList<SeriesItem>> makeSearchable(const QList<SeriesItem> &series)
{
    auto list = std::make_shared<SearchableList<SeriesItem>>();
    list->items = series;
    list->titles = FoldedTextIndex::build(series, [](const SeriesItem &s) -> QString { return s.title; });
    list->plots = FoldedTextIndex::build(series, [](const SeriesItem &s) -> QString { return s.plot; });
    return list;
}

} // namespace

const AsyncNotifierProvider<SeriesController>
    seriesControllerProvider(ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("seriesControllerProvider")));
const FutureProvider<QList<SeriesItem>>
    allSeriesProvider(loadAllSeries, ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("allSeriesProvider")));
const FutureProviderFamily<SeriesDetail, qint64>
    seriesDetailProvider(loadSeriesDetail,
                         ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("seriesDetailProvider")));

QCoro::Task<QList<SeriesItem>> loadAllSeries(Ref ref)
{
    // Watched, not read, so that signing in or out runs this loader again.
    QCoro::Task<std::optional<AuthSession>> awaitingSession = ref.watchFuture(librarySessionProvider);
    const std::optional<AuthSession> session = co_await awaitingSession;
    // Being signed out is an ordinary empty result here, whereas loadSeriesDetail() treats it as a
    // failure.
    if (!session)
        co_return QList<SeriesItem>();
    const auto useCase = ref.watch(getSeriesUseCaseProvider);
    QCoro::Task<QList<SeriesItem>> fetching = useCase->call();
    co_return co_await fetching;
}

QCoro::Task<SeriesDetail> loadSeriesDetail(Ref ref, qint64 seriesId)
{
    QCoro::Task<std::optional<AuthSession>> awaitingSession = ref.watchFuture(librarySessionProvider);
    const std::optional<AuthSession> session = co_await awaitingSession;
    // A single series has no empty value to stand for "signed out", so the caller gets an
    // exception.
    if (!session)
        throw NotSignedInError();
    const auto useCase = ref.watch(getSeriesDetailUseCaseProvider);
    QCoro::Task<SeriesDetail> fetching = useCase->call(seriesId);
    co_return co_await fetching;
}

// ---- traits ----

QCoro::Task<QList<MediaCategory>> SeriesLibraryTraits::fetchCategories(Ref ref)
{
    // Read without watching, here and in fetchList(): the fetch belongs to one operation of the
    // controller and must not make it depend on the use case.
    const auto useCase = ref.read(getSeriesCategoriesUseCaseProvider);
    QCoro::Task<QList<MediaCategory>> fetching = useCase->call();
    co_return co_await fetching;
}

// Without a category id the request covers every series; fetchAndFoldEverySeries() relies on this.
QCoro::Task<QList<SeriesItem>> SeriesLibraryTraits::fetchList(Ref ref, std::optional<qint64> categoryId)
{
    const auto useCase = ref.read(getSeriesUseCaseProvider);
    QCoro::Task<QList<SeriesItem>> fetching = useCase->call(categoryId);
    co_return co_await fetching;
}

SeriesViewState SeriesLibraryTraits::loaded(QList<MediaCategory> categories, qint64 first, QList<SeriesItem> series)
{
    SeriesViewState state;
    state.categories = std::move(categories);
    state.selectedCategoryId = first;
    state.series = std::move(series);
    return state;
}

// The step before the new category's list has arrived: the selection moves and the search ends,
// but the series are not replaced until selected().
SeriesViewState SeriesLibraryTraits::selecting(const SeriesViewState &state, qint64 categoryId)
{
    return state.copyWith(
        {.selectedCategoryId = categoryId, .searchResults = TitleRows<SeriesItem>(), .isSearching = false});
}

SeriesViewState SeriesLibraryTraits::selected(const SeriesViewState &state, qint64 categoryId, QList<SeriesItem> series)
{
    return state.copyWith({.selectedCategoryId = categoryId,
                           .series = std::move(series),
                           .searchResults = TitleRows<SeriesItem>(),
                           .isSearching = false});
}

// ---- controller ----

SeriesController::SeriesController() = default;
SeriesController::~SeriesController() = default;

// A search still waiting finds its token stale and publishes nothing. The shared fetch is not
// stopped and can still fill m_allSeries, and the view state stays as it is.
void SeriesController::cancelPendingSearch() { m_searchGuard.invalidate(); }

void SeriesController::clearCaches()
{
    // Makes a fetch in flight drop its result, which would otherwise put the old list back after
    // the clearing.
    m_cacheGuard.invalidate();
    // Without this the next search would join the old fetch, whose result is now discarded.
    m_holding = SharedTask<>();
    // Every series and its index are freed on a worker.
    if (m_allSeries)
        releaseOffThread(std::exchange(m_allSeries, nullptr));
}

// Joins the fetch in progress or starts one; a finished task is replaced, so a failed fetch can be
// tried again.
QCoro::Task<> SeriesController::holdEverySeries(Ref ref)
{
    // Concurrent searches share one request for every series.
    if (!m_holding.isValid() || m_holding.isFinished())
        m_holding = SharedTask<>(fetchAndFoldEverySeries(std::move(ref)));
    // A copy of the handle, because clearCaches() may replace m_holding during the wait.
    const SharedTask<> holding = m_holding;
    co_await holding;
}

QCoro::Task<> SeriesController::fetchAndFoldEverySeries(Ref ref)
{
    // Taken before the first wait, so any clearing from here on is noticed.
    const LifetimeToken cacheToken = m_cacheGuard.token();
    QCoro::Task<QList<SeriesItem>> fetching = SeriesLibraryTraits::fetchList(std::move(ref), std::nullopt);
    const QList<SeriesItem> series = co_await fetching;
    if (!cacheToken)
        co_return;
    // Short lists are folded in place, and only those from kWorkerThreshold upwards go to a
    // worker. The lambda holds its own copy of the list, which Qt shares without copying the
    // items.
    QCoro::Task<std::shared_ptr<const SearchableList<SeriesItem>>> folding = computeOffThreadIf(
        series.size() >= FoldedTextIndex::kWorkerThreshold, [series] { return makeSearchable(series); });
    auto held = co_await folding;
    // Checked a second time because the caches may also be cleared during the folding.
    if (!cacheToken)
        co_return;
    if (auto replaced = std::exchange(m_allSeries, std::move(held)))
        releaseOffThread(std::move(replaced));
}

// Matches the folded query against titles or plots. A blank query ends the search, and without a
// loaded view state nothing happens.
QCoro::Task<> SeriesController::search(QString query)
{
    const SeriesViewState *current = currentState();
    if (!current)
        co_return;
    const QString trimmed = trimText(query);
    if (trimmed.isEmpty()) {
        m_searchGuard.invalidate();
        publishView(current->copyWith({.searchResults = TitleRows<SeriesItem>(), .isSearching = false}));
        co_return;
    }
    // Renewing makes the tokens of earlier searches stale, so when two overlap only the latest
    // publishes.
    const LifetimeToken token = m_searchGuard.renew();
    const QString key = foldForSearch(trimmed);
    // Earlier results are emptied at once, so they never stand under the new query.
    publishView(current->copyWith({.searchResults = TitleRows<SeriesItem>(), .isSearching = true}));
    try {
        if (!m_allSeries) {
            QCoro::Task<> holding = holdEverySeries(ref());
            co_await holding;
            if (!token.isAlive())
                co_return;
        }
        if (!token)
            co_return;
        if (!m_allSeries)
            co_return; // the account changed while every series was fetched
        TitleRows<SeriesItem> results = m_allSeries->matchingTitlesOrPlots(key);
        // The state is fetched again, since the pointer from before the wait may be out of date.
        // isSearching stays true with the results: it marks search mode, not work in progress.
        if (const SeriesViewState *now = currentState())
            publishView(now->copyWith({.searchResults = std::move(results), .isSearching = true}));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!token)
            co_return;
        const SeriesViewState *now = currentState();
        if (!now)
            co_return;
        // The error is made from a data value, so the view state with its categories and series
        // travels with the failure.
        setState(AsyncValue<SeriesViewState>::data(
                     now->copyWith({.searchResults = TitleRows<SeriesItem>(), .isSearching = true}))
                     .toError(failure));
    }
}

void SeriesController::clearSearchResults()
{
    const SeriesViewState *current = currentState();
    if (!current)
        return;
    // Comes before the publishing, so that a search still waiting cannot bring results back
    // afterwards.
    m_searchGuard.invalidate();
    publishView(current->copyWith({.searchResults = TitleRows<SeriesItem>(), .isSearching = false}));
}

#include "moc_series_controller.cpp"
