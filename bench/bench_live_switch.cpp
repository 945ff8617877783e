#include <benchmark/benchmark.h>

#include "live_bench_app.h"
#include "local_hls.h"
#include "ui_turn_watch.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <chrono>
#include <clocale>
#include <memory>

// A live channel switch to its first shown frame with real libmpv, against a bare libmpv handle
// (no project code) opening the same local HLS stream to its first decoded frame, both in this
// run. The switch includes the release of the previous handle, the player handle's initialise
// and the 180 ms settling before a handle is shown; "vs_bare" is the switch time over the bare
// time and "vs_bare_less_waits" the same without the 180 ms settling.

namespace {

class BenchRepository final : public LiveTvRepository {
public:
    BenchRepository()
        : LiveTvRepository(nullptr, nullptr)
    {}
    LiveCatalog catalog;
    QCoro::Task<LiveCatalogLoadResult> loadCatalog(std::optional<AuthSession>, PlaylistSelection,
                                                   HttpCancelToken) override
    {
        co_return LiveCatalogLoadResult{catalog, std::nullopt};
    }
    QCoro::Task<LiveChannel> enrichChannelVariants(LiveChannel channel) override { co_return channel; }
};

} // namespace

static void BM_BareMpvOpenToFirstFrame(benchmark::State &state) { measureBareOpens(state, QStringLiteral("bare")); }
BENCHMARK(BM_BareMpvOpenToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

static void BM_LiveSwitchToFirstFrame(benchmark::State &state)
{
    if (!hls().ok()) {
        state.SkipWithError("no local server");
        return;
    }
    auto repo = std::make_shared<BenchRepository>();
    for (int i = 0; i < 2; ++i) {
        LiveChannel c;
        c.setId(QStringLiteral("ch%1").arg(i));
        c.setName(c.id());
        c.setCategoryId(QStringLiteral("all"));
        c.setStreamUrl(hls().url(c.id()));
        repo->catalog.channels.append(c);
    }
    ProviderContainer container;
    overrideLiveBenchProviders(container, repo);
    LiveTvController *live = container.notifier(liveTvControllerProvider);
    auto load = live->loadCatalog(false);
    waitFor([&] { return !live->state().channels().isEmpty(); }, 5000);

    int n = 0;
    double total = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("ch%1").arg(n++ % 2);
        const auto start = std::chrono::steady_clock::now();
        auto sw = live->switchToChannelById(id);
        const bool shown =
            waitFor([&] { return live->state().isVideoVisible && live->state().selectedChannelId == id; }, 10000);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!shown) {
            state.SkipWithError("the switch showed no frame");
            return;
        }
        state.SetIterationTime(s);
        total += s;
    }
    auto exit = live->pauseForExit();
    waitFor([] { return false; }, 300);

    const double bare = meanBareSeconds(QStringLiteral("cmp"));
    const double mean = total / double(state.iterations());
    state.counters["bare_ms"] = bare * 1000;
    state.counters["vs_bare"] = bare > 0 ? mean / bare : 0;
    state.counters["vs_bare_less_waits"] = bare > 0 ? (mean - 0.180) / bare : 0;
}
BENCHMARK(BM_LiveSwitchToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// The UI thread's share of a switch in a catalogue of `range(0)` channels, through the
// controller, its list model and the Live TV screen's state as the application wires them:
// "ui_cpu_ms" is the UI thread's CPU per switch (request to first shown frame), "worst_turn_ms"
// the longest event-loop turn of any switch, "open_worst_turn_ms" the longest turn while the
// catalogue is published and the start-up channel autoplays. With `range(1)` set, each channel's
// one stream variant has another URL than its stream URL, so every success replaces the channel.
static void BM_LiveSwitchUiTurns(benchmark::State &state)
{
    if (!hls().ok()) {
        state.SkipWithError("no local server");
        return;
    }
    const int count = int(state.range(0));
    const bool ownVariant = state.range(1) != 0;
    auto repo = std::make_shared<BenchRepository>();
    repo->catalog.sourceType = LiveSourceType::xtream;
    repo->catalog.sourceName = QStringLiteral("bench");
    for (int c = 0; c < 40; ++c)
        repo->catalog.categories.append(LiveCategory{QString::number(c), QStringLiteral("Category %1").arg(c), 0, false});
    repo->catalog.channels.reserve(count);
    for (int i = 0; i < count; ++i) {
        LiveChannel c;
        LiveChannelTexts texts;
        const QString id = QStringLiteral("ch%1").arg(i);
        const QString name = QStringLiteral("Channel %1 HD").arg(i);
        const QString logo = QStringLiteral("http://127.0.0.1/logo/%1.png").arg(i);
        const QString url = hls().url(id);
        const QString streamUrl = ownVariant ? url + QStringLiteral("?direct") : url;
        texts.id = id;
        texts.name = name;
        texts.logo = logo;
        texts.streamUrl = streamUrl;
        c.setTexts(nullptr, texts);
        c.setCategoryId(QString::number(i % 40));
        c.setCategoryName(QStringLiteral("Category %1").arg(i % 40));
        c.setStreamId(i + 1);
        c.setSourceType(LiveSourceType::xtream);
        if (ownVariant) {
            LiveStreamVariant v;
            v.id = id + QStringLiteral("_hls");
            v.url = url;
            v.label = QStringLiteral("HLS");
            v.formatHint = LiveStreamFormatHint::hls;
            v.isDefault = true;
            c.setStreamVariants({v});
        }
        repo->catalog.channels.append(c);
    }
    ProviderContainer container;
    overrideLiveBenchProviders(container, repo);
    LiveTvController *live = container.notifier(liveTvControllerProvider);
    LiveTvScreenState screen;
    attachLiveBenchScreen(screen, live);

    UiTurnWatch watch;
    auto load = live->loadCatalog(true);
    const bool opened = waitFor([&] { return live->state().isVideoVisible; }, 20000);
    watch.sample();
    const double openWorst = watch.worstMs();
    if (!opened) {
        state.SkipWithError("the start-up channel showed no frame");
        return;
    }

    int n = 1;
    double cpu = 0;
    double worst = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("ch%1").arg((n++ * 7919) % count);
        watch.reset();
        const auto start = std::chrono::steady_clock::now();
        auto sw = live->switchToChannelById(id);
        const bool shown =
            waitFor([&] { return live->state().isVideoVisible && live->state().selectedChannelId == id; }, 10000);
        watch.sample();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!shown) {
            state.SkipWithError("the switch showed no frame");
            return;
        }
        cpu += watch.totalMs();
        worst = std::max(worst, watch.worstMs());
    }
    auto exit = live->pauseForExit();
    waitFor([] { return false; }, 300);
    state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
    state.counters["worst_turn_ms"] = worst;
    state.counters["open_worst_turn_ms"] = openWorst;
}
BENCHMARK(BM_LiveSwitchUiTurns)
    ->ArgsProduct({{2, 50000}, {0, 1}})
    ->ArgNames({"channels", "own_variant"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
