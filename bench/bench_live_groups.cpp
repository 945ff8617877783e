#include <benchmark/benchmark.h>

#include "catalogue_inputs.h"
#include "turn_watch.h"

#include "platform/state/provider_container.h"
#include "platform/store/memory_preferences_store.h"
#include "platform/store/memory_secure_storage.h"
#include "presentation/controllers/live_tv_providers.h"
#include "presentation/controllers/preferences_store_provider.h"
#include "presentation/controllers/providers.h"
#include "presentation/live_tv/repositories/live_tv_repository.h"
#include "presentation/live_tv/services/m3u_playlist_service.h"
#include "presentation/screens/live_tv/live_tv_screen_state.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>

// A playlist file of 100,000 entries, each in a group of its own, loaded as the Live TV screen
// loads it: the real playlist service reads and parses the file, the live TV controller takes the
// catalogue in, the screen state of a TV (form 0) or a phone (form 1) builds its category column
// or chip row, and then a group is chosen. "max_ui_step_ms" is the longest time the UI thread's
// event loop waited between two of its turns (a frame lasts 16 ms), "max_ui_step_cpu_ms" the
// most processor time the UI thread spent in one such step (what a busy machine adds to the
// wall time is left out); "load_ms" is the time until the catalogue shows; "select_group_ms" and
// "select_group_cpu_ms" what choosing a group takes on the UI thread.

namespace {

using SteadyClock = std::chrono::steady_clock;

// The live repository of a signed-out device with a playlist chosen: the playlist service alone.
class PlaylistFileRepository final : public LiveTvRepository {
public:
    PlaylistFileRepository(std::shared_ptr<M3uPlaylistService> service, QString path)
        : LiveTvRepository(nullptr, service)
        , m_service(std::move(service))
        , m_path(std::move(path))
    {}

    QCoro::Task<LiveCatalogLoadResult> loadCatalog(std::optional<AuthSession>, PlaylistSelection,
                                                   HttpCancelToken cancel) override
    {
        const auto service = m_service;
        auto load = service->loadCatalog(M3uLiveSourceConfig{QStringLiteral("Manual Playlist"), m_path, {}}, cancel);
        LiveCatalog catalog = co_await std::move(load);
        co_return LiveCatalogLoadResult{std::move(catalog), std::nullopt};
    }

private:
    std::shared_ptr<M3uPlaylistService> m_service;
    QString m_path;
};

// Runs the event loop until `done` holds.
template <typename Done>
void spinUntil(const Done &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

static void BM_LoadPlaylist_100kGroups(benchmark::State &state)
{
    const QByteArray bytes = BenchInputs::generatePlaylist(100000, true);
    if (bytes.size() < 1000) {
        state.SkipWithError("test data not found");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("groups.m3u"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write the playlist");
            return;
        }
    }
    const bool tv = state.range(0) == 0;
    double maxStep = 0;
    double maxStepCpu = 0;
    double loadTotal = 0;
    double selectMax = 0;
    double selectCpuMax = 0;
    qsizetype categories = 0;
    for (auto _ : state) {
        ProviderContainer container;
        container.overrideWithValue(secureStorageProvider,
                                    std::static_pointer_cast<SecureStorage>(std::make_shared<MemorySecureStorage>()));
        container.overrideWithValue(preferencesStoreProvider, std::static_pointer_cast<PreferencesStore>(
                                                                  std::make_shared<MemoryPreferencesStore>()));
        container.overrideWithValue(liveTvRepositoryProvider,
                                    std::static_pointer_cast<LiveTvRepository>(std::make_shared<PlaylistFileRepository>(
                                        container.read(m3uPlaylistServiceProvider), path)));
        LiveTvController *live = container.notifier(liveTvControllerProvider);
        LiveTvScreenState screen;
        screen.setTvMode(tv);
        screen.setViewportWidth(tv ? 1920 : 412);
        screen.setViewportHeight(tv ? 1080 : 915);
        screen.setController(live);

        BenchInputs::TurnWatch watch;
        const auto start = SteadyClock::now();
        bool loaded = false;
        auto load = [](LiveTvController *controller, bool *done) -> QCoro::Task<> {
            co_await controller->loadCatalog(false);
            *done = true;
        }(live, &loaded);
        spinUntil([&] { return loaded; });
        watch.tick();
        const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
        state.SetIterationTime(seconds);
        loadTotal += seconds;
        maxStep = std::max(maxStep, watch.maxSeconds);
        maxStepCpu = std::max(maxStepCpu, watch.maxCpuSeconds);
        categories = live->state().categories.size();

        // Choosing a group in the middle of the column, and then "All Channels" again.
        const SteadyClock::time_point selectStart = SteadyClock::now();
        const double selectCpuStart = BenchInputs::threadCpuSeconds();
        live->selectCategory(live->state().categories.at(categories / 2).id);
        live->selectCategory(QStringLiteral("all"));
        QCoreApplication::processEvents();
        selectMax = std::max(selectMax, std::chrono::duration<double>(SteadyClock::now() - selectStart).count() / 2);
        selectCpuMax = std::max(selectCpuMax, (BenchInputs::threadCpuSeconds() - selectCpuStart) / 2);
        screen.setController(nullptr);
    }
    state.counters["load_ms"] = loadTotal / double(state.iterations()) * 1000.0;
    state.counters["max_ui_step_ms"] = maxStep * 1000.0;
    state.counters["max_ui_step_cpu_ms"] = maxStepCpu * 1000.0;
    state.counters["select_group_ms"] = selectMax * 1000.0;
    state.counters["select_group_cpu_ms"] = selectCpuMax * 1000.0;
    state.counters["categories"] = double(categories);
}
BENCHMARK(BM_LoadPlaylist_100kGroups)
    ->ArgName("form")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
