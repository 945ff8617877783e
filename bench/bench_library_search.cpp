#include <benchmark/benchmark.h>

#include "qt_benchmark_main.h"

#include "ui_turn_watch.h"

#include "domain/entities/movie_item.h"
#include "domain/repositories/xtream_repository.h"
#include "platform/state/provider_container.h"
#include "platform/store/memory_preferences_store.h"
#include "platform/store/memory_secure_storage.h"
#include "presentation/controllers/library_search.h"
#include "presentation/controllers/library_session.h"
#include "presentation/controllers/movies_controller.h"
#include "presentation/controllers/preferences_store_provider.h"
#include "presentation/controllers/providers.h"
#include "presentation/controllers/recent_watch_controller.h"
#include "presentation/models/library_list_models.h"
#include "presentation/screens/library/library_screen_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <vector>

// Searching 100,000 movie titles per keystroke: the folded UTF-8 pool of the library against a
// plain linear scan over the same folded texts (one QString per title, QString::contains). Both
// build the same result list; the fold itself is made once per list and measured apart.

namespace {

constexpr int kTitles = 100000;

const std::array kWords{"the",   "last",   "night",   "return", "of",     "dark",   "city",  "love",  "story", "war",
                        "king",  "black",  "summer",  "lost",   "river",  "secret", "house", "blood", "dream", "star",
                        "man",   "woman",  "girl",    "boy",    "family", "école",  "été",   "amour", "nuit",  "ville",
                        "leçon", "Straße", "Mädchen", "حب",     "ليل",    "مدينة",  "HD",    "4K",    "VOSTFR"};

QList<MovieItem> makeTitles()
{
    QList<MovieItem> movies;
    movies.reserve(kTitles);
    quint32 seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < kTitles; ++i) {
        MovieItem m;
        m.id = i + 1;
        const int words = 2 + int(next() % 4);
        QString title;
        for (int w = 0; w < words; ++w) {
            if (w)
                title += u' ';
            QString word = QString::fromUtf8(kWords[next() % kWords.size()]);
            if (w == 0 || next() % 3 == 0)
                word[0] = word[0].toUpper();
            title += word;
        }
        if (next() % 4 == 0)
            title += QStringLiteral(" (%1)").arg(1950 + int(next() % 75));
        m.title = title;
        m.poster = QStringLiteral("http://img.example/%1.jpg").arg(i);
        m.streamUrl = QStringLiteral("http://tv.example/movie/u/p/%1.mkv").arg(i);
        movies.append(m);
    }
    // A few titles the queries below look for.
    movies[kTitles / 3].title = QStringLiteral("The Matrix");
    movies[kTitles / 2].title = QStringLiteral("Matrix Reloaded");
    movies[kTitles - 7].title = QStringLiteral("Zorro");
    return movies;
}

const QList<MovieItem> &titles()
{
    static const QList<MovieItem> movies = makeTitles();
    return movies;
}

const SearchableList<MovieItem> &searchable()
{
    static const SearchableList<MovieItem> list = [] {
        SearchableList<MovieItem> l;
        l.items = titles();
        l.titles = FoldedTextIndex::build(l.items, [](const MovieItem &m) -> QString { return m.title; });
        return l;
    }();
    return list;
}

const QStringList &foldedTexts()
{
    static const QStringList texts = [] {
        QStringList out;
        out.reserve(titles().size());
        for (const MovieItem &m : titles())
            out.append(foldForSearch(m.title));
        return out;
    }();
    return texts;
}

// Typing "the matrix" one key at a time, then a few other shapes of query.
const QStringList &queries()
{
    static const QStringList list{"t",        "th",        "the",        "the ",  "the m", "the ma", "the mat",
                                  "the matr", "the matri", "the matrix", "zorro", "été",   "مدينة",  "qqqq"};
    return list;
}

QList<MovieItem> linearScan(const QString &key)
{
    QList<MovieItem> out;
    const QStringList &texts = foldedTexts();
    const QList<MovieItem> &movies = titles();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (texts.at(i).contains(key))
            out.append(movies.at(i));
    }
    return out;
}

void BM_FoldedPoolSearch(benchmark::State &state)
{
    const SearchableList<MovieItem> &list = searchable();
    const QString key = foldForSearch(queries().at(state.range(0)));
    qsizetype found = 0;
    for (auto _ : state) {
        TitleRows<MovieItem> results = list.matchingTitles(key);
        found = results.size();
        benchmark::DoNotOptimize(results);
    }
    state.SetLabel(queries().at(state.range(0)).toStdString() + " -> " + std::to_string(found));
}

void BM_LinearScan(benchmark::State &state)
{
    foldedTexts();
    const QString key = foldForSearch(queries().at(state.range(0)));
    qsizetype found = 0;
    for (auto _ : state) {
        QList<MovieItem> results = linearScan(key);
        found = results.size();
        benchmark::DoNotOptimize(results);
    }
    state.SetLabel(queries().at(state.range(0)).toStdString() + " -> " + std::to_string(found));
}

// Every keystroke of the queries above in one go: the cost of a typing session.
void BM_FoldedPoolSearchAllKeystrokes(benchmark::State &state)
{
    const SearchableList<MovieItem> &list = searchable();
    for (auto _ : state) {
        for (const QString &q : queries()) {
            TitleRows<MovieItem> results = list.matchingTitles(foldForSearch(q));
            benchmark::DoNotOptimize(results);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(queries().size()));
}

void BM_LinearScanAllKeystrokes(benchmark::State &state)
{
    foldedTexts();
    for (auto _ : state) {
        for (const QString &q : queries()) {
            QList<MovieItem> results = linearScan(foldForSearch(q));
            benchmark::DoNotOptimize(results);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(queries().size()));
}

// Made once per list (on a worker thread for big lists).
void BM_BuildFoldedPool(benchmark::State &state)
{
    const QList<MovieItem> &movies = titles();
    for (auto _ : state) {
        FoldedTextIndex index = FoldedTextIndex::build(movies, [](const MovieItem &m) -> QString { return m.title; });
        benchmark::DoNotOptimize(index);
    }
}

// A diffing list model following each keystroke's results as copied lists (UI thread): from the whole
// list to the first key's results, then narrowing key by key, and back to the whole list.
// max_step_ms is the longest single step.
void BM_ResultsModelFollowsTyping(benchmark::State &state)
{
    const SearchableList<MovieItem> &list = searchable();
    std::vector<QList<MovieItem>> steps{list.items};
    for (const QString &q : queries())
        steps.push_back(list.matchingTitles(foldForSearch(q)).toList());
    steps.push_back(list.items);
    MovieListModel model;
    double longest = 0;
    for (auto _ : state) {
        for (const QList<MovieItem> &step : steps) {
            QElapsedTimer clock;
            clock.start();
            model.setItems(step);
            longest = std::max(longest, double(clock.nsecsElapsed()) / 1e6);
        }
        state.PauseTiming();
        model.setItems({});
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(steps.size()));
    state.counters["max_step_ms"] = longest;
}

void queryArgs(benchmark::internal::Benchmark *b)
{
    for (int i = 0; i < int(queries().size()); ++i)
        b->Arg(i);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_FoldedPoolSearch)->Apply(queryArgs);
BENCHMARK(BM_LinearScan)->Apply(queryArgs);
BENCHMARK(BM_FoldedPoolSearchAllKeystrokes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearScanAllKeystrokes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFoldedPool)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultsModelFollowsTyping)->Unit(benchmark::kMillisecond);

namespace {

// Every movie at once, from memory; one category holding them all.
class CatalogueRepository final : public XtreamRepository {
public:
    QCoro::Task<AuthSession> authenticate(AuthCredentials, HttpCancelToken) override { co_return AuthSession{}; }
    QCoro::Task<std::optional<AuthSession>> restoreSession() override { co_return std::nullopt; }
    QCoro::Task<> logout() override { co_return; }
    QCoro::Task<QList<AuthCredentials>> getSavedAccounts() override { co_return QList<AuthCredentials>(); }
    QCoro::Task<> removeAccount(AuthCredentials) override { co_return; }
    QCoro::Task<QList<MediaCategory>> getMovieCategories() override
    {
        co_return QList<MediaCategory>{{1, QStringLiteral("Films")}};
    }
    QCoro::Task<QList<MovieItem>> getMovies(std::optional<qint64>, std::optional<QString> search) override
    {
        co_return search ? QList<MovieItem>() : titles();
    }
    QCoro::Task<MovieItem> getMovieDetail(qint64) override { co_return MovieItem{}; }
    QCoro::Task<QList<MediaCategory>> getSeriesCategories() override { co_return QList<MediaCategory>(); }
    QCoro::Task<QList<SeriesItem>> getSeries(std::optional<qint64>) override { co_return QList<SeriesItem>(); }
    QCoro::Task<SeriesDetail> getSeriesDetail(qint64) override { co_return SeriesDetail{}; }
    QCoro::Task<> clearCache() override { co_return; }
};

void runEvents(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Queries applied one after another: the prefixes of a few titles and one-letter queries, more
// distinct ones than the controller keeps results for, so every query is searched anew.
QStringList appliedQueries()
{
    QStringList out;
    for (const QString &phrase : {QStringLiteral("the matrix"), QStringLiteral("night city"), QStringLiteral("lost river"),
                                  QStringLiteral("été"), QStringLiteral("مدينة"), QStringLiteral("black summer")}) {
        for (qsizetype i = 1; i <= phrase.size(); ++i) {
            const QString prefix = phrase.left(i).trimmed();
            if (!out.contains(prefix))
                out.append(prefix);
        }
    }
    for (const QString &letter : {QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("e"), QStringLiteral("o")})
        if (!out.contains(letter))
            out.append(letter);
    return out;
}

} // namespace

// A query applied as the application runs it: the movie screen's search session applies it,
// the controller searches the complete catalogue and publishes its results, the screen takes
// the new view state and its grid model the results; the event loop runs between queries.
// Reports the median and the worst query in the UI thread's CPU time (the machine's load does not
// count), and the longest UI-thread turn meanwhile.
static void BM_LibrarySearchInTheApp_100k(benchmark::State &state)
{
    ProviderContainer container;
    container.overrideWithValue(secureStorageProvider,
                                std::static_pointer_cast<SecureStorage>(std::make_shared<MemorySecureStorage>()));
    container.overrideWithValue(preferencesStoreProvider,
                                std::static_pointer_cast<PreferencesStore>(std::make_shared<MemoryPreferencesStore>()));
    container.overrideWithValue(xtreamRepositoryProvider,
                                std::static_pointer_cast<XtreamRepository>(std::make_shared<CatalogueRepository>()));
    container.overrideWithValue(recentMoviesProvider, QList<RecentMovieWatch>());
    container.overrideWith(librarySessionProvider, [](Ref) -> QCoro::Task<std::optional<AuthSession>> {
        AuthSession session;
        session.credentials =
            AuthCredentials{QStringLiteral("http://tv.example"), QStringLiteral("viewer"), QStringLiteral("secret")};
        session.status = QStringLiteral("Active");
        co_return session;
    });
    MoviesScreenState screen(container);
    MoviesController *movies = container.notifier(moviesControllerProvider);
    for (int i = 0; i < 4000 && !(movies->holdsCompleteCatalogue() && screen.bodyKind() == LibraryScreenState::BodyContent);
         ++i)
        runEvents(5);
    if (!movies->holdsCompleteCatalogue()) {
        state.SkipWithError("the catalogue did not load");
        return;
    }
    screen.toggleSearch();
    const QStringList queries = appliedQueries();
    std::vector<double> times;
    qsizetype i = 0;
    qsizetype shown = 0;
    UiTurnWatch turns;
    for (auto _ : state) {
        const QString query = queries.at(i++ % queries.size());
        const double start = threadCpuMs();
        screen.searchKeyboardClosed(true, query, true);
        times.push_back(threadCpuMs() - start);
        shown = screen.grid()->model()->rowCount();
        state.PauseTiming();
        runEvents(2);
        state.ResumeTiming();
    }
    turns.sample();
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
    state.counters["worst_turn_ms"] = turns.worstMs();
    state.counters["queries"] = double(queries.size());
    state.counters["last_shown"] = double(shown);
}
BENCHMARK(BM_LibrarySearchInTheApp_100k)->Unit(benchmark::kMillisecond)->Iterations(300);

ORVANE_QT_BENCHMARK_MAIN()
