#include <benchmark/benchmark.h>

#include "bare_presented.h"
#include "local_hls.h"
#include "platform/media/mpv_video_item.h"
#include "platform/state/provider_container.h"
#include "platform/system/app_lifecycle.h"
#include "platform/store/memory_preferences_store.h"
#include "platform/store/memory_secure_storage.h"
#include "platform/system/host_lookup.h"
#include "platform/system/screen_wake_lock.h"
#include "presentation/controllers/preferences_store_provider.h"
#include "presentation/controllers/providers.h"
#include "presentation/navigation/app_navigator.h"
#include "presentation/playback/video_player_adapter.h"
#include "presentation/screens/player/controllers/movie_player_controller.h"
#include "presentation/screens/player/player_screen_state.h"
#include "presentation/screens/player/player_screen_host.h"
#include "presentation/services/playback_registry.h"
#include "support/quick_test_host.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <memory>
#include <vector>

// OK on a movie to its first frame on the screen: the movie player screen is pushed on a
// navigator in a window (real OpenGL: run it on a display, e.g. tests/support/with_xvfb.sh) and
// the time runs until its video item has drawn the first frame of the local HLS clip. Bare
// libmpv handles (no project code) open the same clip in this run: "bare" draws its first frame
// with a libmpv render context into an OpenGL window and swaps it, opening the default audio
// output as the player does, which is what the screen does too; "bare_silent" does the same
// without any audio output, and "bare_decoded" stops at the first decoded frame with no video
// output at all (it draws nothing). Each opening of the screen follows a bare and a silent
// opening of its own. "vs_bare" is the figure to hold within 1.25, plus the fixed
// waits: the player's first-frame wait has a 900 ms fallback and its geometry wait polls every
// 120 ms, neither of which runs on a clip that plays at once. "handle_ms" is the part until the
// player's handle is initialised and active; the rest is the view drawing the engine's first
// picture, already rendered, and the window showing it.

namespace {

// The window, stores and services one opening of the screen needs.
struct ScreenHost {
    ScreenHost()
    {
        PlayerScreenState::setDefaultPlayerServices(PlayerServices{&registry, &wakeLock, nullptr, {}});
        PlayerScreenState::setDefaultLifecycleNotifier(&lifecycle);
        container.overrideWithValue(secureStorageProvider,
                                    std::static_pointer_cast<SecureStorage>(std::make_shared<MemorySecureStorage>()));
        container.overrideWithValue(preferencesStoreProvider, std::static_pointer_cast<PreferencesStore>(
                                                                  std::make_shared<MemoryPreferencesStore>()));
        ProviderContainer::setRoot(&container);
        window = std::make_unique<QuickTestHost>(playerScreenHostQml(true, false, "/movie", "MoviePlayerScreen"),
                                                 QSize(1280, 720));
    }
    ~ScreenHost()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        waitFor([] { return false; }, 200);
        ProviderContainer::setRoot(nullptr);
        PlayerScreenState::setDefaultLifecycleNotifier(nullptr);
        PlayerScreenState::setDefaultPlayerServices({});
    }
    ScreenHost(const ScreenHost &) = delete;
    ScreenHost &operator=(const ScreenHost &) = delete;

    [[nodiscard]] bool hasFrame() const
    {
        QQuickItem *screen = window->item(QStringLiteral("screen"));
        return screen && anyFrame(screen);
    }
    // The screen's player has an initialised handle.
    [[nodiscard]] bool handleReady() const
    {
        QQuickItem *screen = window->item(QStringLiteral("screen"));
        auto *screenState = screen ? screen->property("screenState").value<PlayerScreenState *>() : nullptr;
        VideoPlayerController *video =
            screenState && screenState->player() ? screenState->player()->videoController() : nullptr;
        return video && video->isInitialized();
    }
    // Any video item below `item` in the visual tree has drawn a frame.
    static bool anyFrame(QQuickItem *item)
    {
        if (auto *video = qobject_cast<MpvVideoItem *>(item); video && video->hasFrame())
            return true;
        const auto children = item->childItems();
        return std::any_of(children.begin(), children.end(), [](QQuickItem *child) { return anyFrame(child); });
    }

    PlaybackRegistry registry;
    FakeScreenWakeLock wakeLock;
    AppLifecycleNotifier lifecycle;
    ProviderContainer container;
    std::unique_ptr<QuickTestHost> window;
};

} // namespace

static void BM_BareMpvMovieToFirstFrame(benchmark::State &state) { measureBareOpens(state, QStringLiteral("bare")); }
BENCHMARK(BM_BareMpvMovieToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The server and a bare presenter's window are there; else the benchmark is skipped.
static bool readyToPresent(benchmark::State &state, const BarePresenter &presenter)
{
    if (!hls().ok()) {
        state.SkipWithError("no local server");
        return false;
    }
    if (!presenter.ok()) {
        state.SkipWithError("no OpenGL window");
        return false;
    }
    return true;
}

// state.range(0): 1 with the default audio output, as the player opens it; 0 silent.
static void BM_BareMpvMovieToPresentedFrame(benchmark::State &state)
{
    BarePresenter presenter(QSize(1280, 720));
    if (!readyToPresent(state, presenter))
        return;
    const bool sound = state.range(0) != 0;
    int n = 0;
    for (auto _ : state) {
        const double s =
            presenter.secondsToFirstFrame(hls().url(QStringLiteral("shown%1_%2").arg(state.range(0)).arg(n++)), sound);
        if (s < 0) {
            state.SkipWithError("bare libmpv presented no frame");
            return;
        }
        state.SetIterationTime(s);
    }
}
BENCHMARK(BM_BareMpvMovieToPresentedFrame)
    ->ArgName("sound")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

static void BM_MovieScreenOkToFirstFrame(benchmark::State &state)
{
    // Each opening of the screen follows bare openings of its own, so that a load on the shared
    // machine weighs on both sides alike.
    BarePresenter presenter(QSize(1280, 720));
    if (!readyToPresent(state, presenter))
        return;
    int n = 0;
    double total = 0;
    double handles = 0;
    double bareTotal = 0;
    double silentTotal = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        state.PauseTiming();
        const double bare = presenter.secondsToFirstFrame(hls().url(QStringLiteral("pair%1").arg(n)), true);
        const double silent = presenter.secondsToFirstFrame(hls().url(QStringLiteral("silent%1").arg(n)), false);
        if (bare < 0 || silent < 0) {
            state.SkipWithError("bare libmpv presented no frame");
            return;
        }
        bareTotal += bare;
        silentTotal += silent;
        auto host = std::make_unique<ScreenHost>();
        auto *flow = qobject_cast<AppNavigator *>(host->window->item(QStringLiteral("flow")));
        if (!flow) {
            state.SkipWithError("the window did not load");
            return;
        }
        waitFor([] { return false; }, 100);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        flow->pushNamed(QStringLiteral("/movie"),
                        QVariantMap{{QStringLiteral("title"), QStringLiteral("Bench")},
                                    {QStringLiteral("streamUrl"), hls().url(QStringLiteral("movie%1").arg(n++))},
                                    {QStringLiteral("movieId"), 0.0}});
        double handleAt = -1;
        const bool shown = waitFor(
            [&] {
                if (handleAt < 0 && host->handleReady())
                    handleAt = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                return host->hasFrame();
            },
            15000);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!shown) {
            state.SkipWithError("the screen showed no frame");
            return;
        }
        state.SetIterationTime(s);
        total += s;
        handles += handleAt;
        ratios.push_back(s / bare);
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }

    const double decoded = meanBareSeconds(QStringLiteral("cmp"));
    const double bare = bareTotal / double(state.iterations());
    const double silent = silentTotal / double(state.iterations());
    const double mean = total / double(state.iterations());
    std::sort(ratios.begin(), ratios.end());
    // The median of the ratios of each opening to the bare opening just before it.
    state.counters["vs_bare_median"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["bare_decoded_ms"] = decoded * 1000;
    state.counters["vs_bare_decoded"] = decoded > 0 ? mean / decoded : 0;
    state.counters["bare_silent_ms"] = silent * 1000;
    state.counters["vs_bare_silent"] = silent > 0 ? mean / silent : 0;
    state.counters["bare_ms"] = bare * 1000;
    state.counters["vs_bare"] = bare > 0 ? mean / bare : 0;
    // The player's handle initialised and active, before the view's first frame.
    state.counters["handle_ms"] = handles / double(state.iterations()) * 1000;
    state.counters["handle_vs_bare"] = bare > 0 ? handles / double(state.iterations()) / bare : 0;
}
BENCHMARK(BM_MovieScreenOkToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
