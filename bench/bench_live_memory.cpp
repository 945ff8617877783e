#include <benchmark/benchmark.h>

#include "catalogue_inputs.h"

#include "platform/json/json_document.h"
#include "presentation/live_tv/services/m3u_playlist_parser.h"
#include "presentation/live_tv/services/xtream_live_service.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QHash>
#include <QList>

#include <climits>
#include <cstdio>
#include <malloc.h>
#include <vector>

// Heap bytes kept per live channel by a finished catalogue list, above what was in use before
// the load: 50,000 Xtream streams (the reply of the live streams benchmark) and 100,000 playlist
// entries (the real playlist repeated, as the playlist benchmark makes them). The reply text,
// its parsed document and the playlist text are freed before counting.

namespace {

constexpr int kStreams = 50000;
constexpr int kEntries = 100000;

// Heap bytes in use: main() keeps every block in the heap, so this counts all of them.
double heapInUse() { return double(mallinfo2().uordblks); }

XtreamLiveSourceConfig xtreamConfig()
{
    XtreamLiveSourceConfig c;
    c.sourceName = QStringLiteral("Xtream Codes");
    c.baseUrl = QStringLiteral("http://provider.example:8080");
    c.username = QStringLiteral("viewer");
    c.password = QStringLiteral("s3cret");
    return c;
}

void BM_KeptPerXtreamChannel(benchmark::State &state)
{
    const QByteArray reply = BenchInputs::generateLiveStreamsReply(kStreams);
    QHash<QString, QString> names;
    for (int i = 1; i <= 300; ++i)
        names.insert(QString::number(i), QStringLiteral("Category %1").arg(i));
    double kept = 0;
    qsizetype count = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        QList<LiveChannel> channels;
        {
            const JsonDocument document = JsonDocument::parse(reply);
            simdjson::dom::array items;
            if (document.root().get_array().get(items) != simdjson::SUCCESS)
                state.SkipWithError("not a list");
            channels = xtreamLiveChannelsFromJson(items, xtreamConfig(), names);
        }
        count = channels.size();
        kept = (heapInUse() - before) / double(count);
        benchmark::DoNotOptimize(channels.constData());
    }
    if (count != kStreams)
        state.SkipWithError("wrong number of channels");
    state.counters["kept_B_per_channel"] = kept;
    state.counters["sizeof_LiveChannel"] = double(sizeof(LiveChannel));
}
BENCHMARK(BM_KeptPerXtreamChannel)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_KeptPerPlaylistChannel(benchmark::State &state)
{
    const QByteArray bytes = BenchInputs::generatePlaylist(kEntries);
    double kept = 0;
    qsizetype count = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        LiveCatalog catalog;
        {
            QString text = QString::fromUtf8(bytes);
            QCoro::Task<LiveCatalog> parsing =
                parseM3uCatalog(std::move(text), std::nullopt, QStringLiteral("http://lists.example/tv.m3u"),
                                QStringLiteral("M3U Playlist"));
            catalog = QCoro::waitFor(parsing);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        count = catalog.channels.size();
        kept = (heapInUse() - before) / double(std::max<qsizetype>(count, 1));
        benchmark::DoNotOptimize(catalog.channels.constData());
    }
    if (count < kEntries / 2)
        state.SkipWithError("too few channels");
    state.counters["channels"] = double(count);
    state.counters["kept_B_per_channel"] = kept;
}
BENCHMARK(BM_KeptPerPlaylistChannel)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    // Freed blocks stay in the heap, in one arena, so that the count of blocks in use is the
    // whole story.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("goal: at most 400 B kept per channel\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
