#include <benchmark/benchmark.h>

#include "platform/json/json_document.h"
#include "presentation/live_tv/services/m3u_playlist_parser.h"
#include "presentation/live_tv/services/xtream_live_service.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QHash>
#include <QList>

#include <climits>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

// Heap bytes kept per live channel by a finished catalogue list, above what was in use before
// the load: 50,000 Xtream streams (the reply of the live streams benchmark) and 100,000 playlist
// entries (the real playlist repeated, as the playlist benchmark makes them). The reply text,
// its parsed document and the playlist text are freed before counting.

namespace {

constexpr int kStreams = 50000;
constexpr int kEntries = 100000;

const char *const kWords[] = {"News", "Sport", "Cinema", "Kids",  "Music", "Docu",  "Arena", "Max",  "One",
                              "Plus", "HD",    "FHD",    "Prime", "Live",  "World", "Star",  "Gold", "Nova"};

QByteArray generateXtreamReply()
{
    std::mt19937 rng(20261215);
    std::string out;
    out.reserve(16u * 1024 * 1024);
    out += '[';
    for (int i = 0; i < kStreams; ++i) {
        if (i)
            out += ',';
        const int id = 10000 + i;
        std::string name = std::string(kWords[rng() % std::size(kWords)]) + " " + kWords[rng() % std::size(kWords)];
        if (rng() % 4 == 0)
            name = "UK: " + name;
        if (rng() % 10 == 0)
            name += " \\u00e9";
        out += "{\"num\":" + std::to_string(i + 1) + ",\"name\":\"" + name + " " + std::to_string(i % 500) + "\"";
        out += ",\"stream_type\":\"live\",\"stream_id\":" + std::to_string(id);
        out += ",\"stream_icon\":\"http:\\/\\/logos.example\\/" + std::to_string(rng() % 100000) + ".png\"";
        out += ",\"epg_channel_id\":" + (rng() % 3 ? "\"ch" + std::to_string(id) + ".example\"" : std::string("null"));
        out += ",\"added\":\"" + std::to_string(1600000000 + rng() % 100000000) + "\"";
        out += ",\"is_adult\":\"0\",\"category_id\":\"" + std::to_string(1 + rng() % 300) + "\"";
        out += ",\"category_ids\":[" + std::to_string(1 + rng() % 300) + "]";
        out += ",\"custom_sid\":\"\",\"tv_archive\":" + std::to_string(rng() % 2);
        out += ",\"direct_source\":\""
               + (rng() % 8 == 0 ? "http:\\/\\/cdn.example\\/" + std::to_string(id) + ".m3u8" : "") + "\"";
        out += ",\"tv_archive_duration\":0,\"thumbnail\":\"\"}";
    }
    out += ']';
    return QByteArray(out.data(), qsizetype(out.size()));
}

QByteArray generatePlaylist()
{
    QFile file(QStringLiteral(ORVANE_TESTDATA_DIR "/m3u/free-tv-playlist-newest.m3u8"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    std::vector<std::pair<QByteArray, QByteArray>> pattern;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith("#EXTINF") && !lines[i + 1].startsWith('#')) {
            pattern.emplace_back(lines[i], lines[i + 1]);
            ++i;
        }
    }
    QByteArray out = "#EXTM3U\n";
    if (pattern.empty())
        return out;
    out.reserve(qsizetype(kEntries) * 300);
    for (int n = 0; n < kEntries; ++n) {
        const auto &[info, url] = pattern[size_t(n) % pattern.size()];
        const QByteArray copy = QByteArray::number(n / qsizetype(pattern.size()));
        out += info + " " + copy + '\n';
        out += url.startsWith("http") ? url + (url.contains('?') ? "&copy=" : "?copy=") + copy : url;
        out += '\n';
    }
    return out;
}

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
    const QByteArray reply = generateXtreamReply();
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
    const QByteArray bytes = generatePlaylist();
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
