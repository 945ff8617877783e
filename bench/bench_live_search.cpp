#include <benchmark/benchmark.h>

#include "catalogue_inputs.h"

#include "live_bench_app.h"
#include "ui_turn_watch.h"
#include "presentation/controllers/live_channel_index.h"
#include "presentation/controllers/live_tv_view_state.h"
#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <chrono>
#include <vector>

// The channel search as the user types, one keystroke at a time, over 50,000 channels made from
// the real playlist: the view state's indexed search against a plain scan of the same folded
// texts (QString::contains per channel and token), both measured in this run. "vs_plain" is the
// indexed time divided by the plain time.

namespace {

QList<LiveChannel> makeChannels(int count)
{
    const QString location = QStringLiteral("http://lists.example/tv/playlist.m3u");
    const QString text = QString::fromUtf8(BenchInputs::m3uTestData("free-tv-playlist-newest.m3u8"));
    const LiveCatalog catalog =
        QCoro::waitFor(parseM3uCatalog(text, playlistBaseUrl(location), location, QStringLiteral("Server Playlist")));
    QList<LiveChannel> out;
    out.reserve(count);
    if (catalog.channels.isEmpty())
        return out;
    for (int n = 0; n < count; ++n) {
        LiveChannel c = catalog.channels.at(n % catalog.channels.size());
        const QString copy = QString::number(n / catalog.channels.size());
        c.setId(c.id().toString() + QLatin1Char('_') + copy);
        c.setName(c.name().toString() + QLatin1Char(' ') + copy);
        c.setStreamId(100000 + n);
        out.append(std::move(c));
    }
    return out;
}

const QList<LiveChannel> &channels()
{
    static const QList<LiveChannel> list = makeChannels(50000);
    return list;
}

// What a user types, one prefix per keystroke.
const QStringList &keystrokes()
{
    static const QStringList list = [] {
        QStringList out;
        for (const QString &query : {QStringLiteral("sport hd"), QStringLiteral("bbc one"), QStringLiteral("news 12"),
                                     QStringLiteral("france")}) {
            for (qsizetype i = 1; i <= query.size(); ++i)
                out.append(query.left(i));
        }
        return out;
    }();
    return list;
}

QList<LiveChannel> plainScan(const QList<LiveChannel> &list, const QStringList &folded, const QString &query)
{
    const QStringList tokens = liveSearchTokens(query);
    QList<LiveChannel> out;
    if (tokens.isEmpty())
        return list;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString &text = folded.at(i);
        if (std::all_of(tokens.cbegin(), tokens.cend(), [&](const QString &t) { return text.contains(t); }))
            out.append(list.at(i));
    }
    return out;
}

const QStringList &foldedTexts()
{
    static const QStringList texts = [] {
        QStringList out;
        out.reserve(channels().size());
        for (const LiveChannel &c : channels())
            out.append(liveChannelSearchText(c));
        return out;
    }();
    return texts;
}

double plainSecondsPerKeystroke()
{
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        for (const QString &q : keystrokes())
            benchmark::DoNotOptimize(plainScan(channels(), foldedTexts(), q));
        runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                       / double(keystrokes().size()));
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

LiveTvViewState catalogueState()
{
    LiveTvViewState s = LiveTvViewState().copyWith({.channels = channels()});
    // The folded pool is built by the first search of a catalogue; later keystrokes reuse it.
    benchmark::DoNotOptimize(s.copyWith({.searchQuery = QStringLiteral("x")}).visibleChannels());
    return s;
}

} // namespace

// One keystroke: a new view state with the search text and its visible channels.
static void BM_LiveSearchPerKeystroke_50k(benchmark::State &state)
{
    if (channels().isEmpty()) {
        state.SkipWithError("test data not found");
        return;
    }
    const LiveTvViewState base = catalogueState();
    qsizetype i = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const LiveTvViewState typed = base.copyWith({.searchQuery = keystrokes().at(i++ % keystrokes().size())});
        benchmark::DoNotOptimize(typed.visibleChannels().size());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double plain = plainSecondsPerKeystroke();
    state.counters["plain_ms"] = plain * 1000.0;
    state.counters["vs_plain"] = plain > 0 ? (total / double(state.iterations())) / plain : 0;
    state.counters["channels"] = double(channels().size());
}
BENCHMARK(BM_LiveSearchPerKeystroke_50k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

namespace {

class CatalogueRepository final : public LiveTvRepository {
public:
    CatalogueRepository()
        : LiveTvRepository(nullptr, nullptr)
    {}
    QCoro::Task<LiveCatalogLoadResult> loadCatalog(std::optional<AuthSession>, PlaylistSelection,
                                                   HttpCancelToken) override
    {
        LiveCatalog catalog;
        catalog.channels = channels();
        co_return LiveCatalogLoadResult{catalog, std::nullopt};
    }
    QCoro::Task<LiveChannel> enrichChannelVariants(LiveChannel channel) override { co_return channel; }
};

void runEvents(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

// One keystroke as the application runs it: the controller's search, its list model and the Live
// TV screen's state taking the new view state, with the event loop running between keystrokes
// as it does while the user types; one-letter queries included. Reports the median and the
// worst keystroke in the UI thread's CPU time for it (the machine's load does not count).
static void BM_LiveSearchKeystrokeInTheApp_50k(benchmark::State &state)
{
    if (channels().isEmpty()) {
        state.SkipWithError("test data not found");
        return;
    }
    ProviderContainer container;
    overrideLiveBenchProviders(container, std::make_shared<CatalogueRepository>());
    LiveTvController *live = container.notifier(liveTvControllerProvider);
    LiveTvScreenState screen;
    attachLiveBenchScreen(screen, live);
    auto load = live->loadCatalog(false);
    for (int i = 0; i < 2000 && !live->state().channelIndex().hasSearchTexts(); ++i)
        runEvents(5);
    if (!live->state().channelIndex().hasSearchTexts()) {
        state.SkipWithError("the catalogue did not load");
        return;
    }
    QStringList typed = keystrokes();
    for (const QString &letter : {QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("e"), QStringLiteral("")})
        typed.append(letter);
    std::vector<double> times;
    qsizetype i = 0;
    for (auto _ : state) {
        const QString query = typed.at(i++ % typed.size());
        const double start = threadCpuMs();
        live->searchChannels(query);
        times.push_back((threadCpuMs() - start) / 1000.0);
        state.PauseTiming();
        runEvents(2);
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2] * 1000.0;
    state.counters["worst_ms"] = times.back() * 1000.0;
}
BENCHMARK(BM_LiveSearchKeystrokeInTheApp_50k)->Unit(benchmark::kMillisecond)->Iterations(300);

// The baseline alone: every channel's folded text scanned with QString::contains.
static void BM_PlainScanPerKeystroke_50k(benchmark::State &state)
{
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            plainScan(channels(), foldedTexts(), keystrokes().at(i++ % keystrokes().size())).size());
}
BENCHMARK(BM_PlainScanPerKeystroke_50k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The scan alone, without building the list of matching channels.
static void BM_LiveSearchPositionsOnly_50k(benchmark::State &state)
{
    const LiveChannelIndex index(channels());
    benchmark::DoNotOptimize(index.matchingPositions({QByteArrayLiteral("x")}).size());
    qsizetype i = 0;
    for (auto _ : state) {
        QList<QByteArray> needles;
        for (const QString &token : liveSearchTokens(keystrokes().at(i++ % keystrokes().size())))
            needles.append(token.toUtf8());
        benchmark::DoNotOptimize(index.matchingPositions(needles).size());
    }
}
BENCHMARK(BM_LiveSearchPositionsOnly_50k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Once per catalogue: the folded UTF-8 pool and the id index.
static void BM_BuildSearchIndex_50k(benchmark::State &state)
{
    for (auto _ : state) {
        const LiveChannelIndex index(channels());
        benchmark::DoNotOptimize(index.matchingPositions({QByteArrayLiteral("zzzz")}).size());
        benchmark::DoNotOptimize(index.positionOf(QStringLiteral("x")));
    }
}
BENCHMARK(BM_BuildSearchIndex_50k)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
