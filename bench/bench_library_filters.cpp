#include <benchmark/benchmark.h>

#include "qt_benchmark_main.h"

#include "domain/entities/movie_item.h"
#include "presentation/controllers/library_search.h"
#include "presentation/screens/library/library_filters.h"
#include "presentation/screens/library/library_genre_enrichment.h"
#include "presentation/screens/library/library_search_session.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

// The library's search keystroke, filter options and filter step over 100,000 movies, and the
// number of detail requests one opening of the filter menu makes.

namespace {

constexpr int kMovies = 100000;

const std::array kGenres{"Action", "Drama", "Comedy", "Horror", "Thriller", "Sci-Fi", "Romance", "Animation",
                         "Documentary", "Crime", "action", "Family"};
const std::array kTitleWords{"The", "Last", "Night", "City", "Love", "War", "King", "Dream", "Star", "Summer",
                             "River", "Secret", "House", "Blood", "Matrix", "Zorro", "Ville", "Nuit"};
const std::array kTags{"", "", "", " [FR]", " (EN)", " - Arabic", " VOSTFR", " [DE]"};

QList<MovieItem> makeMovies()
{
    QList<MovieItem> movies;
    movies.reserve(kMovies);
    quint32 seed = 424242;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < kMovies; ++i) {
        MovieItem m;
        m.id = i + 1;
        m.title = QStringLiteral("%1 %2 %3%4")
                      .arg(QString::fromLatin1(kTitleWords[next() % kTitleWords.size()]),
                           QString::fromLatin1(kTitleWords[next() % kTitleWords.size()]))
                      .arg(i)
                      .arg(QString::fromLatin1(kTags[next() % kTags.size()]));
        // One title in five comes without a genre (enrichment candidates).
        if (next() % 5)
            m.genre = QStringLiteral("%1, %2").arg(QString::fromLatin1(kGenres[next() % kGenres.size()]),
                                                   QString::fromLatin1(kGenres[next() % kGenres.size()]));
        m.year = QString::number(1960 + int(next() % 66));
        switch (next() % 4) {
        case 0:
            m.rating = QString::number(double(next() % 100) / 10.0, 'f', 1);
            break;
        case 1:
            m.rating = QStringLiteral("%1/10").arg(next() % 11);
            break;
        case 2:
            m.rating = QStringLiteral("%1%").arg(next() % 101);
            break;
        default:
            break;
        }
        m.description = QStringLiteral("A story of night and city, number %1.").arg(i);
        movies.append(m);
    }
    return movies;
}

const QList<MovieItem> &movies()
{
    static const QList<MovieItem> list = makeMovies();
    return list;
}

const LibraryFacetTable &facets()
{
    static const LibraryFacetTable table = LibraryFilters<MovieScreenTraits>::withFacets({}, movies(), {});
    return table;
}

// A keystroke: Backspace or a typed letter on the box, then the query against the built index.
void BM_SearchKeystroke(benchmark::State &state)
{
    static const SearchableList<MovieItem> index = [] {
        SearchableList<MovieItem> l;
        l.items = movies();
        l.titles = FoldedTextIndex::build(l.items, [](const MovieItem &m) -> QString { return m.title; });
        return l;
    }();
    const QStringList typed{"m", "ma", "mat", "matr", "matri", "matrix", "matrix 1", "night c", "zor"};
    LibrarySearchSession session;
    session.open(std::nullopt);
    int step = 0;
    for (auto _ : state) {
        session.setInput(typed.at(step++ % typed.size()) + QStringLiteral("x"));
        session.removeLastCharacter();
        TitleRows<MovieItem> results = index.matchingTitles(foldForSearch(session.input().trimmed()));
        benchmark::DoNotOptimize(results);
    }
}

// The worker's work for a first opening of the menu: every title's facets, then the options.
void BM_BuildFilterOptions(benchmark::State &state)
{
    for (auto _ : state) {
        const LibraryFacetTable table = LibraryFilters<MovieScreenTraits>::withFacets({}, movies(), {});
        LibraryFilterOptions options = LibraryFilters<MovieScreenTraits>::options(movies(), table);
        benchmark::DoNotOptimize(options);
    }
}

// A first opening of the menu over the complete list as the screen runs it: the filter model
// derives every title's facets and gathers the options on a worker (its own helpers with it).
// wall_ms is the time until the options are there, cpu_ms the CPU of every thread of the process
// meanwhile, ui_cpu_ms that of the thread that asked (the UI thread in the application).
void BM_FilterOptionsFirstOpening(benchmark::State &state)
{
    const auto processCpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    const auto threadCpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    std::vector<double> walls;
    std::vector<double> cpus;
    std::vector<double> uiCpus;
    qsizetype genres = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<LibraryFilterModel<MovieScreenTraits>>();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuMs();
        const double uiStart = threadCpuMs();
        LibraryFilterOptions options = QCoro::waitFor(model->options(movies()));
        uiCpus.push_back(threadCpuMs() - uiStart);
        cpus.push_back(processCpuMs() - cpuStart);
        walls.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        genres = options.genres.size();
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["wall_ms"] = median(walls);
    state.counters["cpu_ms"] = median(cpus);
    state.counters["ui_cpu_ms"] = median(uiCpus);
    state.counters["genres"] = double(genres);
}

// Options for a new list once the facets exist (the ids are known).
void BM_FilterOptionsFromKnownFacets(benchmark::State &state)
{
    const LibraryFacetTable &table = facets();
    for (auto _ : state) {
        LibraryFilterOptions options = LibraryFilters<MovieScreenTraits>::options(movies(), table);
        benchmark::DoNotOptimize(options);
    }
}

void BM_ApplyFilter(benchmark::State &state)
{
    static const LibraryAlignedFacets aligned = LibraryFilters<MovieScreenTraits>::align(movies(), facets());
    const std::array selections{
        LibraryFilterSelection{QStringLiteral("drama"), {}, {}, 0},
        LibraryFilterSelection{{}, QStringLiteral("FR"), {}, 0},
        LibraryFilterSelection{{}, {}, QStringLiteral("1999"), 0},
        LibraryFilterSelection{QStringLiteral("Action"), {}, {}, 2},
    };
    const LibraryFilterSelection &selection = selections.at(std::size_t(state.range(0)));
    qsizetype kept = 0;
    for (auto _ : state) {
        QList<MovieItem> result = LibraryFilters<MovieScreenTraits>::matchAligned(movies(), aligned, selection);
        kept = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["kept"] = double(kept);
}

// The same inputs again: the cached list object, no work.
void BM_ApplyFilterCached(benchmark::State &state)
{
    LibraryFilterModel<MovieScreenTraits> model;
    const LibraryFilterSelection selection{QStringLiteral("drama"), {}, {}, 0};
    (void)QCoro::waitFor(model.filtered(movies(), selection));
    for (auto _ : state) {
        std::optional<QList<MovieItem>> result = model.cachedResult(movies(), selection);
        benchmark::DoNotOptimize(result);
    }
}

// One menu opening over the complete list: how many detail requests it makes, and the most at once.
void BM_DetailRequestsPerMenuOpening(benchmark::State &state)
{
    int requests = 0;
    int most = 0;
    for (auto _ : state) {
        LibraryFilterModel<MovieScreenTraits> model;
        const QList<qint64> candidates = model.enrichmentCandidates(movies());
        requests = 0;
        int inFlight = 0;
        most = 0;
        const auto fetch = [&](qint64) -> QCoro::Task<std::optional<QString>> {
            ++requests;
            most = std::max(most, ++inFlight);
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            --inFlight;
            co_return QStringLiteral("Drama");
        };
        const auto record = [&](qint64 id, std::optional<QString> genre) {
            return model.recordDetailGenre(id, std::move(genre));
        };
        bool gained = QCoro::waitFor(primeGenresFromDetails(candidates, fetch, record, [] { return true; }));
        benchmark::DoNotOptimize(gained);
    }
    state.counters["requests"] = requests;
    state.counters["in_flight_max"] = most;
}

} // namespace

BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BuildFilterOptions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterOptionsFirstOpening)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_FilterOptionsFromKnownFacets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyFilter)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyFilterCached)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_DetailRequestsPerMenuOpening)->Unit(benchmark::kMillisecond)->Iterations(3);

ORVANE_QT_BENCHMARK_MAIN()
