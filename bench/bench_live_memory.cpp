#include <benchmark/benchmark.h>

#include "catalogue_inputs.h"

#include "platform/json/json_document.h"
#include "presentation/live_tv/services/m3u_playlist_parser.h"
#include "presentation/live_tv/services/xtream_live_service.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QThreadPool>

#include <atomic>
#include <climits>
#include <cstdio>
#include <malloc.h>
#include <optional>
#include <utility>
#include <vector>

// Heap bytes kept per live channel by a finished catalogue list, above what was in use before
// the load: 50,000 Xtream streams (the reply of the live streams benchmark) and 100,000 playlist
// entries (the real playlist repeated, as the playlist benchmark makes them). The reply text,
// its parsed document and the playlist text are freed before counting. Allocations per channel
// count every allocation the load made (parse included).

// Every heap allocation of the process is counted: the allocator's own entry points are
// wrapped here (glibc), so Qt's and the standard library's allocations count too.
// NOLINTBEGIN(clang-diagnostic-reserved-identifier): glibc's names of its allocator
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
}
// NOLINTEND(clang-diagnostic-reserved-identifier)

namespace {

std::atomic<long long> g_allocations{0};

} // namespace

extern "C" {
void *malloc(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void *realloc(void *pointer, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
}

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

// From a parsed document (0), or from the reply read slice by slice as the service reads a long one (1).
void BM_KeptPerXtreamChannel(benchmark::State &state)
{
    const bool sliced = state.range(0) == 1;
    const QByteArray reply = BenchInputs::generateLiveStreamsReply(kStreams);
    QHash<QString, QString> names;
    for (int i = 1; i <= 300; ++i)
        names.insert(QString::number(i), QStringLiteral("Category %1").arg(i));
    double kept = 0;
    double allocations = 0;
    qsizetype count = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        const long long allocatedBefore = g_allocations.load();
        QList<LiveChannel> channels;
        if (sliced) {
            std::optional<QList<LiveChannel>> read =
                xtreamLiveChannelsFromReply(reply, xtreamConfig(), names, size_t(64) << 10);
            if (!read)
                state.SkipWithError("not read in slices");
            else
                channels = std::move(*read);
        } else {
            const JsonDocument document = JsonDocument::parse(reply);
            simdjson::dom::array items;
            if (document.root().get_array().get(items) != simdjson::SUCCESS)
                state.SkipWithError("not a list");
            channels = xtreamLiveChannelsFromJson(items, xtreamConfig(), names);
        }
        count = channels.size();
        kept = (heapInUse() - before) / double(count);
        allocations = double(g_allocations.load() - allocatedBefore) / double(count);
        benchmark::DoNotOptimize(channels.constData());
    }
    if (count != kStreams)
        state.SkipWithError("wrong number of channels");
    state.counters["kept_B_per_channel"] = kept;
    state.counters["allocs_per_channel"] = allocations;
    state.counters["sizeof_LiveChannel"] = double(sizeof(LiveChannel));
}
BENCHMARK(BM_KeptPerXtreamChannel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_KeptPerPlaylistChannel(benchmark::State &state)
{
    const QByteArray bytes = BenchInputs::generatePlaylist(kEntries);
    double kept = 0;
    double allocations = 0;
    qsizetype count = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        const long long allocatedBefore = g_allocations.load();
        LiveCatalog catalog;
        {
            QString text = QString::fromUtf8(bytes);
            QCoro::Task<LiveCatalog> parsing =
                parseM3uCatalog(std::move(text), std::nullopt, QStringLiteral("http://lists.example/tv.m3u"),
                                QStringLiteral("M3U Playlist"));
            catalog = QCoro::waitFor(parsing);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // What the parse frees on the pool after handing the catalogue over is not kept.
        QThreadPool::globalInstance()->waitForDone();
        count = catalog.channels.size();
        kept = (heapInUse() - before) / double(std::max<qsizetype>(count, 1));
        allocations = double(g_allocations.load() - allocatedBefore) / double(std::max<qsizetype>(count, 1));
        benchmark::DoNotOptimize(catalog.channels.constData());
    }
    if (count < kEntries / 2)
        state.SkipWithError("too few channels");
    state.counters["channels"] = double(count);
    state.counters["kept_B_per_channel"] = kept;
    state.counters["allocs_per_channel"] = allocations;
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
    std::printf("goal: under 300 B kept per channel\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
