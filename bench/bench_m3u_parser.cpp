#include <benchmark/benchmark.h>

#include "platform/async/work_team.h"
#include "presentation/live_tv/services/m3u/m3u_parallel.h"
#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include "catalogue_inputs.h"
#include "turn_watch.h"
#include "ratio_reporter.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QList>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <vector>

// The M3U parser against the floor of reading the same bytes: a memchr scan for line ends.
// "vs_scan" is the parse time divided by the scan time, both measured in this run; the ratios
// printed at the end divide the benchmarks' own times. Parse times leave out freeing the
// catalogue (done on a worker by its owner).

namespace {

std::size_t scanLineEnds(const QByteArray &bytes)
{
    std::size_t count = 0;
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    while (p < end) {
        const void *hit = std::memchr(p, '\n', std::size_t(end - p));
        if (!hit)
            break;
        ++count;
        p = static_cast<const char *>(hit) + 1;
    }
    return count;
}

double scanSeconds(const QByteArray &bytes)
{
    std::vector<double> runs;
    for (int i = 0; i < 31; ++i) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(scanLineEnds(bytes));
        runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// As the playlist service parses a body: bytes in, the finished catalogue back on this thread.
// `pieceUnits` > 0 parses at once on this thread in pieces of that size instead.
LiveCatalog parseBytes(const QByteArray &bytes, double *maxStepSeconds = nullptr, qsizetype pieceUnits = 0)
{
    const QString location = QStringLiteral("http://lists.example/tv/playlist.m3u");
    if (pieceUnits > 0)
        return parseM3uBytesNow(bytes, QStringView(), playlistBaseUrl(location), location,
                                QStringLiteral("Server Playlist"), pieceUnits);
    BenchInputs::TurnWatch watch;
    LiveCatalog catalog = QCoro::waitFor(
        parseM3uCatalogBytes(bytes, QString(), playlistBaseUrl(location), location, QStringLiteral("Server Playlist")));
    watch.tick();
    if (maxStepSeconds)
        *maxStepSeconds = std::max(*maxStepSeconds, watch.maxSeconds);
    return catalog;
}

const QByteArray &generated()
{
    static const QByteArray bytes = BenchInputs::generatePlaylist(100000);
    return bytes;
}

// The same entries, each in a group of its own.
const QByteArray &generatedGroups()
{
    static const QByteArray bytes = BenchInputs::generatePlaylist(100000, true);
    return bytes;
}

void reportAgainstScan(benchmark::State &state, const QByteArray &bytes, double parseSeconds, qsizetype channels)
{
    const double scan = scanSeconds(bytes);
    state.counters["vs_scan"] = scan > 0 ? parseSeconds / scan : 0;
    state.counters["scan_ms"] = scan * 1000.0;
    state.counters["channels"] = double(channels);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// Processor time of the whole process so far (every thread).
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The parse path a benchmark measures: the parser's own choice, or one of the two paths forced.
enum class ParsePath { chosen, oneThread, parallel };

class ForcedPath {
public:
    explicit ForcedPath(ParsePath path)
    {
        m3u_detail::ParallelPolicy policy;
        if (path == ParsePath::oneThread)
            policy.minThreads = std::numeric_limits<int>::max();
        else if (path == ParsePath::parallel)
            policy.minThreads = 1;
        m_before = m3u_detail::setParallelPolicyForTesting(policy);
    }
    ~ForcedPath() { m3u_detail::setParallelPolicyForTesting(m_before); }
    ForcedPath(const ForcedPath &) = delete;
    ForcedPath &operator=(const ForcedPath &) = delete;

private:
    m3u_detail::ParallelPolicy m_before;
};

// Pages this process has faulted in so far (first touches of fresh memory).
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void runParse(benchmark::State &state, const QByteArray &bytes, qsizetype pieceUnits = 0,
              ParsePath path = ParsePath::chosen)
{
    const ForcedPath forced(path);
    if (bytes.isEmpty()) {
        state.SkipWithError("test data not found");
        return;
    }
    double total = 0;
    double maxStep = 0;
    qsizetype channels = 0;
    long faults = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const long faultsBefore = minorFaults();
        const auto start = std::chrono::steady_clock::now();
        LiveCatalog catalog = parseBytes(bytes, &maxStep, pieceUnits);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        faults += minorFaults() - faultsBefore;
        cpu += processCpuSeconds() - cpuBefore;
        state.SetIterationTime(seconds);
        total += seconds;
        channels = catalog.channels.size();
        benchmark::DoNotOptimize(catalog);
    }
    reportAgainstScan(state, bytes, total / double(state.iterations()), channels);
    if (pieceUnits == 0)
        state.counters["max_ui_step_ms"] = maxStep * 1000.0;
    // Processor time of every thread of the parse (the helpers' too), per parse.
    state.counters["cpu_ms"] = cpu / double(state.iterations()) * 1000.0;
    state.counters["threads"] = double(WorkTeam::helperPool().maxThreadCount() + 1);
    state.counters["ns_per_byte"] = total / double(state.iterations()) / double(bytes.size()) * 1e9;
    // Fresh pages cost 12-21 us each on a loaded machine: a large part of a first parse.
    state.counters["faults_per_channel"] =
        channels > 0 ? double(faults) / double(state.iterations()) / double(channels) : 0;
}

// One "#EXTINF" line of about `bytes` bytes in one of the shapes that used to be quadratic, and
// its URL line.
QByteArray singleLinePlaylist(qsizetype bytes, int shape)
{
    QByteArray line = "#EXTM3U\n#EXTINF:-1";
    qint64 i = 0;
    while (line.size() < bytes) {
        switch (shape) {
        case 0: // distinct quoted and bare attributes
            line += " tvg-x" + QByteArray::number(i) + "=\"value " + QByteArray::number(i) + "\" k"
                    + QByteArray::number(i) + "=v";
            break;
        case 1: // quotes that never close
            line += " a" + QByteArray::number(i) + "=\"x";
            break;
        default: // one long name
            line += " Sport HD channel";
            break;
        }
        ++i;
    }
    line += ",Title\nhttp://s.example/live/1.ts\n";
    return line;
}

// An HLS master with `groups` audio groups and as many variants.
QString largeMaster(int groups)
{
    QString text = QStringLiteral("#EXTM3U\n");
    for (int i = 0; i < groups; ++i)
        text +=
            QStringLiteral(
                "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"audio-%1\",NAME=\"Track %1\",LANGUAGE=\"en\",URI=\"a/%1.m3u8\"\n")
                .arg(i);
    for (int i = 0; i < groups; ++i)
        text += QStringLiteral("#EXT-X-STREAM-INF:BANDWIDTH=%1,RESOLUTION=1280x720,CODECS=\"avc1.4d401f,mp4a.40.2\","
                               "AUDIO=\"audio-%2\"\nv/%1.m3u8\n")
                    .arg(1000 + i)
                    .arg(groups - 1 - i);
    return text;
}

} // namespace

// The floor: every line end of the generated playlist found with memchr.
static void BM_MemchrScan_100k(benchmark::State &state)
{
    const QByteArray &bytes = generated();
    for (auto _ : state)
        benchmark::DoNotOptimize(scanLineEnds(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_MemchrScan_100k)->Unit(benchmark::kMillisecond);

// Bytes to a sorted LiveCatalog: decoding, the lines read in pieces on the pool, channels,
// categories and the sort.
static void BM_ParseCatalog_100k(benchmark::State &state) { runParse(state, generated()); }
BENCHMARK(BM_ParseCatalog_100k)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

// The same on one thread: one piece, sorted and built by the thread that parses.
static void BM_ParseCatalog_100k_OneThread(benchmark::State &state)
{
    runParse(state, generated(), 0, ParsePath::oneThread);
}
BENCHMARK(BM_ParseCatalog_100k_OneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

// The same on the parallel path, whatever the number of cores.
static void BM_ParseCatalog_100k_Parallel(benchmark::State &state)
{
    runParse(state, generated(), 0, ParsePath::parallel);
}
BENCHMARK(BM_ParseCatalog_100k_Parallel)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

// 100,000 entries in 100,000 groups: the categories cost as much as the channels.
static void BM_ParseCatalog_100kGroups(benchmark::State &state) { runParse(state, generatedGroups()); }
BENCHMARK(BM_ParseCatalog_100kGroups)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

static void BM_ParseCatalog_100kGroups_OneThread(benchmark::State &state)
{
    runParse(state, generatedGroups(), 0, ParsePath::oneThread);
}
BENCHMARK(BM_ParseCatalog_100kGroups_OneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

static void BM_ParseCatalog_100kGroups_Parallel(benchmark::State &state)
{
    runParse(state, generatedGroups(), 0, ParsePath::parallel);
}
BENCHMARK(BM_ParseCatalog_100kGroups_Parallel)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

static void BM_ParseCatalog_FreeTv(benchmark::State &state)
{
    static const QByteArray bytes = BenchInputs::m3uTestData("free-tv-playlist.m3u8");
    runParse(state, bytes);
}
BENCHMARK(BM_ParseCatalog_FreeTv)->Unit(benchmark::kMillisecond)->UseManualTime();

static void BM_ParseCatalog_FreeTvNewest(benchmark::State &state)
{
    static const QByteArray bytes = BenchInputs::m3uTestData("free-tv-playlist-newest.m3u8");
    runParse(state, bytes);
}
BENCHMARK(BM_ParseCatalog_FreeTvNewest)->Unit(benchmark::kMillisecond)->UseManualTime();

// One long line, 256 KB to 4 MB: linear when ns_per_byte stays flat as the size grows.
static void BM_SingleLine(benchmark::State &state)
{
    const QByteArray bytes = singleLinePlaylist(qsizetype(state.range(0)), int(state.range(1)));
    runParse(state, bytes);
}
BENCHMARK(BM_SingleLine)
    ->ArgNames({"bytes", "shape"})
    ->ArgsProduct({{256 << 10, 1 << 20, 4 << 20}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Master playlists with many audio groups and variants (4000 groups is about 1 MB).
static void BM_HlsMaster(benchmark::State &state)
{
    const QString text = largeMaster(int(state.range(0)));
    const QUrl base(QStringLiteral("http://cdn.example/live/master.m3u8"));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(hlsMasterNeedsSeparateAudio(text));
        benchmark::DoNotOptimize(parseHlsMasterVariants(text, base, {}));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ns_per_char"] = total / double(state.iterations()) / double(text.size()) * 1e9;
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_HlsMaster)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter({
        {"BM_ParseCatalog_100k", "BM_MemchrScan_100k", "100,000-entry playlist / memchr scan (goal: at most 10x)"},
        {"BM_ParseCatalog_100k_OneThread", "BM_MemchrScan_100k", "the same on one thread / memchr scan"},
        {"BM_ParseCatalog_100k_Parallel", "BM_MemchrScan_100k", "the same on the parallel path / memchr scan"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
