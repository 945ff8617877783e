#include <benchmark/benchmark.h>

#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QList>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

// The M3U parser against the floor of reading the same bytes: a memchr scan for line ends.
// "vs_scan" is the parse time divided by the scan time, both measured in this run.

namespace {

QByteArray readTestData(const char *name)
{
    QFile file(QStringLiteral(ORVANE_TESTDATA_DIR "/m3u/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A playlist of `entries` entries made by repeating the real one, each copy with distinct names
// and URLs.
QByteArray generatePlaylist(int entries)
{
    const QByteArray source = readTestData("free-tv-playlist-newest.m3u8");
    QList<QByteArray> lines = source.split('\n');
    struct Entry {
        QByteArray info;
        QByteArray url;
    };
    std::vector<Entry> pattern;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith("#EXTINF") && !lines[i + 1].startsWith('#')) {
            pattern.push_back({lines[i], lines[i + 1]});
            ++i;
        }
    }
    QByteArray out = "#EXTM3U x-tvg-url=\"https://epg.example/guide.xml.gz\"\n";
    out.reserve(qsizetype(entries) * 300);
    if (pattern.empty())
        return out;
    for (int n = 0; n < entries; ++n) {
        const Entry &e = pattern[size_t(n) % pattern.size()];
        const QByteArray copy = QByteArray::number(n / qsizetype(pattern.size()));
        out += e.info;
        out += " ";
        out += copy;
        out += '\n';
        if (e.url.startsWith("http")) {
            out += e.url;
            out += e.url.contains('?') ? "&copy=" : "?copy=";
            out += copy;
        } else {
            out += e.url;
        }
        out += '\n';
    }
    return out;
}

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

LiveCatalog parseBytes(const QByteArray &bytes)
{
    const QString location = QStringLiteral("http://lists.example/tv/playlist.m3u");
    return QCoro::waitFor(parseM3uCatalog(QString::fromUtf8(bytes), playlistBaseUrl(location), location,
                                          QStringLiteral("Server Playlist")));
}

const QByteArray &generated()
{
    static const QByteArray bytes = generatePlaylist(100000);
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

void runParse(benchmark::State &state, const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        state.SkipWithError("test data not found");
        return;
    }
    double total = 0;
    qsizetype channels = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        LiveCatalog catalog = parseBytes(bytes);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        channels = catalog.channels.size();
        benchmark::DoNotOptimize(catalog);
    }
    reportAgainstScan(state, bytes, total / double(state.iterations()), channels);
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

// Bytes to a sorted LiveCatalog: UTF-8 decoding, the line loop with its yields, channels,
// categories and the sort.
static void BM_ParseCatalog_100k(benchmark::State &state) { runParse(state, generated()); }
BENCHMARK(BM_ParseCatalog_100k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_ParseCatalog_FreeTv(benchmark::State &state)
{
    static const QByteArray bytes = readTestData("free-tv-playlist.m3u8");
    runParse(state, bytes);
}
BENCHMARK(BM_ParseCatalog_FreeTv)->Unit(benchmark::kMillisecond);

static void BM_ParseCatalog_FreeTvNewest(benchmark::State &state)
{
    static const QByteArray bytes = readTestData("free-tv-playlist-newest.m3u8");
    runParse(state, bytes);
}
BENCHMARK(BM_ParseCatalog_FreeTvNewest)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
