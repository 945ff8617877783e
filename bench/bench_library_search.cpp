#include <benchmark/benchmark.h>

#include "domain/entities/movie_item.h"
#include "presentation/controllers/library_search.h"
#include "presentation/models/library_list_models.h"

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
        QList<MovieItem> results = list.matchingTitles(key);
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
            QList<MovieItem> results = list.matchingTitles(foldForSearch(q));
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

// The results list of the views following each keystroke's results (UI thread): from the whole
// list to the first key's results, then narrowing key by key, and back to the whole list.
// max_step_ms is the longest single step.
void BM_ResultsModelFollowsTyping(benchmark::State &state)
{
    const SearchableList<MovieItem> &list = searchable();
    std::vector<QList<MovieItem>> steps{list.items};
    for (const QString &q : queries())
        steps.push_back(list.matchingTitles(foldForSearch(q)));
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

BENCHMARK_MAIN();
