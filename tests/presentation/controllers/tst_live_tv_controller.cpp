// The live TV controller over a scripted catalogue, fake player engines, a fake host lookup and
// the real stores in memory, in virtual time.

#include "platform/async/clock.h"
#include "platform/async/with_timeout.h"
#include "support/fake_video_engine.h"
#include "platform/store/memory_preferences_store.h"
#include "platform/store/memory_secure_storage.h"
#include "features/provisioning/playlist_source_manager.h"
#include "platform/system/host_lookup.h"
#include "presentation/controllers/live_tv_providers.h"
#include "presentation/controllers/providers.h"
#include "presentation/live_tv/repositories/live_tv_repository.h"
#include "presentation/live_tv/services/live_tv_errors.h"
#include "presentation/playback/task_probe.h"
#include "core/network/xtream_http_client.h"
#include "platform/http/http_engine.h"
#include "presentation/live_tv/services/m3u_playlist_service.h"
#include "presentation/live_tv/services/xtream_live_service.h"
#include "presentation/services/playback_registry.h"
#include "support/scripted_http_server.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Drives the live TV controller through loading, selection, zapping, switching, recovery, pauses
// and disposal, and checks its published state, the fake engines and the stored keys. Each test
// gets a fresh provider container whose repository, stores and host lookup are scripted, plus
// overrides for the clock and the player platform. A test starts a task with probe, moves virtual
// time with run, then looks at the outcome, so waits of many seconds cost almost nothing. Work on
// real threads or sockets also needs the Qt event loop, which QTest::qWait and the QTRY macros
// turn.
LiveChannel channel(const QString &id, const QString &category, std::optional<qint64> streamId = {},
                    QList<LiveStreamVariant> variants = {})
{
    LiveChannel c;
    c.setId(id);
    c.setName(QStringLiteral("Channel ") + id);
    c.setCategoryId(category);
    c.setCategoryName(category);
    c.setStreamId(streamId);
    c.setStreamUrl(QStringLiteral("http://tv.example/") + id + QStringLiteral(".m3u8"));
    c.setSourceType(LiveSourceType::xtream);
    c.setHeaders({{QStringLiteral("User-Agent"), QStringLiteral("Mozilla/5.0 (Android TV; Orvane Live)")}});
    c.setStreamVariants(std::move(variants));
    return c;
}

LiveStreamVariant variant(const QString &id, const QString &url, LiveMetadata metadata = {})
{
    LiveStreamVariant v;
    v.id = id;
    v.url = url;
    v.label = id;
    // The hint is derived from the URL as for real data, so an m3u8 URL ranks as HLS without each
    // test saying so.
    v.formatHint = inferLiveStreamFormatHint(url);
    v.metadata = std::move(metadata);
    return v;
}

LiveCatalog standardCatalog()
{
    LiveCatalog catalog;
    catalog.sourceType = LiveSourceType::xtream;
    catalog.sourceName = QStringLiteral("Xtream Codes");
    // The counts match the channels below: two for news, two for sports and none for the empty
    // category, which is there to test a selection without channels.
    catalog.categories = {{QStringLiteral("news"), QStringLiteral("News"), 2, false},
                          {QStringLiteral("sports"), QStringLiteral("Sports"), 2, false},
                          {QStringLiteral("empty"), QStringLiteral("Empty"), 0, false}};
    // Stream ids are the channel's digit plus 100 for news and plus 300 for sports. startupPicks
    // works them out again from the id, so the two must change together.
    catalog.channels = {channel("c1", "news", 101), channel("c2", "news", 102), channel("c3", "sports", 303),
                        channel("c4", "sports", 304)};
    return catalog;
}

// Stands in for the live repository: answers with a scripted catalogue after a latency, and
// records what it was asked.
class ScriptedLiveRepository final : public LiveTvRepository {
public:
    // The base class gets no services, so its own loading code must not run. Both calls the
    // controller makes on it here are overridden below.
    ScriptedLiveRepository()
        : LiveTvRepository(nullptr, nullptr)
    {}

    LiveCatalogLoadResult result{standardCatalog(), std::nullopt};
    std::exception_ptr failure;
    std::chrono::milliseconds latency{0};
    // The outer optional tells whether a load was asked for, the inner one whether an account came
    // with it. A test has to check both before reading the credentials.
    std::optional<std::optional<AuthSession>> lastAccount;
    std::optional<PlaylistSelection> lastSelection;
    HttpCancelToken lastCancel;
    // Counted on entry, before any wait, so loads that later time out or are cancelled are
    // included. Tests use it to show that a request was dropped or put off.
    int loads = 0;

    std::function<LiveChannel(const LiveChannel &)> enrich;
    std::chrono::milliseconds enrichLatency{0};
    int enrichCalls = 0;

    // When set, loads go to this repository and `innerFinished` tells when it ended.
    std::shared_ptr<LiveTvRepository> inner;
    // Shared, because the coroutine keeps its own copy and can still set it after the controller
    // has given up on the load.
    std::shared_ptr<bool> innerFinished = std::make_shared<bool>(false);

    QCoro::Task<LiveCatalogLoadResult> loadCatalog(std::optional<AuthSession> account, PlaylistSelection selection,
                                                   HttpCancelToken cancel) override
    {
        ++loads;
        lastAccount = account;
        lastSelection = selection;
        lastCancel = cancel;
        if (inner) {
            // The locals keep the inner repository and the flag alive in the coroutine frame for
            // as long as the load runs, whatever happens to the members meanwhile.
            const auto repo = inner;
            const auto finished = innerFinished;
            auto load = repo->loadCatalog(account, selection, cancel);
            try {
                LiveCatalogLoadResult out = co_await std::move(load);
                *finished = true;
                co_return out;
            } catch (...) {
                *finished = true;
                // The flag is set on failure as well and the error passed on, so a cancelled
                // request counts as finished and the controller still sees its exception.
                throw;
            }
        }
        // The answer and the error are taken before the wait. Changing result or failure while a
        // load is under way therefore affects only later loads.
        const LiveCatalogLoadResult answer = result;
        const std::exception_ptr error = failure;
        // With no latency the coroutine does not suspend here, and the load ends without moving
        // the clock.
        if (latency > 0ms) {
            auto wait = Clock::instance().delay(latency);
            co_await std::move(wait);
        }
        if (error)
            std::rethrow_exception(error);
        co_return answer;
    }

    QCoro::Task<LiveChannel> enrichChannelVariants(LiveChannel c) override
    {
        ++enrichCalls;
        // The function is copied before the wait, for the same reason as the answer in
        // loadCatalog. Without one, the channel comes back unchanged.
        const auto fn = enrich;
        if (enrichLatency > 0ms) {
            auto wait = Clock::instance().delay(enrichLatency);
            co_await std::move(wait);
        }
        co_return fn ? fn(c) : c;
    }
};

// Diagnostic lines written while a test runs.
QStringList &logLines()
{
    // Created on first use and shared by the message handler and the tests. init empties it, so a
    // test finds only lines written since its own start.
    static QStringList lines;
    return lines;
}

void collectLines(QtMsgType, const QMessageLogContext &, const QString &message) { logLines().append(message); }

bool logged(const QString &part)
{
    for (const QString &line : logLines()) {
        if (line.contains(part))
            return true;
    }
    return false;
}

QStringList channelIds(const LiveChannelRows &list)
{
    QStringList out;
    for (const LiveChannel &c : list)
        out.append(c.id());
    return out;
}

// Records the thread that drops the last copy of it.
struct ReleaseProbe {
    // Held apart from the probe's own life: a test keeps a copy of this pointer and can read the
    // thread after the probe is gone. Null means not released yet.
    std::shared_ptr<std::atomic<QThread *>> releasedOn = std::make_shared<std::atomic<QThread *>>(nullptr);
    ~ReleaseProbe() { releasedOn->store(QThread::currentThread()); }
};

} // namespace

// The start-up mode is a data column. The probe pointer is put into a channel's metadata, which
// stores QVariant values, so both types must be known to the meta-type system.
Q_DECLARE_METATYPE(LiveStartupMode)
Q_DECLARE_METATYPE(std::shared_ptr<ReleaseProbe>)

class TestLiveTvController : public QObject {
    Q_OBJECT

private:
    // The overrides refer to the clock and the platform, so they have to go first. Members are
    // destroyed in reverse order, which keeps that true even if cleanup does not run.
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<ClockOverride> m_useClock;
    std::unique_ptr<FakeVideoPlatform> m_platform;
    std::unique_ptr<VideoPlayerPlatformOverride> m_usePlatform;
    std::shared_ptr<ScriptedLiveRepository> m_repo;
    std::shared_ptr<MemorySecureStorage> m_secure;
    std::shared_ptr<MemoryPreferencesStore> m_prefs;
    std::shared_ptr<FakeHostLookup> m_lookup;
    std::unique_ptr<ProviderContainer> m_container;
    // Turns null by itself when the controller is deleted, and live() then asks the container
    // again. It does not keep the controller alive.
    QPointer<LiveTvController> m_live;

    // The fake lookup gets its answer under this name and the controller is told to probe the same
    // one; if the two differed, setProbeAnswers would have no effect.
    static inline const QString probeHost = QStringLiteral("probe.test");

    LiveTvController *live()
    {
        if (!m_live)
            m_live = m_container->notifier(liveTvControllerProvider);
        return m_live;
    }
    const LiveTvViewState &state() { return live()->state(); }
    // Even 0 ms is useful: the tests call it that way to let work that is already due run without
    // moving time.
    void run(std::chrono::milliseconds by = 0ms) { m_clock->advance(by); }

    // Loads the catalogue (with autoplay) and lets every switch settle.
    void loadAndPlay(bool autoPlay = true)
    {
        // Reads the preferences first and lets that settle, so the load below starts with them in
        // place.
        m_container->read(appPreferencesProvider);
        run();
        auto load = probe(live()->loadCatalog(autoPlay));
        // Up to 30 s of virtual time, more than the 25 s a catalogue load may take, so failing
        // loads also end inside this loop.
        for (int i = 0; i < 300 && !load->done; ++i)
            run(100ms);
        // A big catalogue is indexed on a worker, whose result comes through the event loop.
        for (int i = 0; i < 2000 && !load->done; ++i) {
            // Virtual time cannot hurry a worker thread. Each turn gives the event loop 5 ms of
            // real time, at most about 10 s in all, and moves the clock on for the work that
            // follows.
            QTest::qWait(5);
            run(100ms);
        }
        QVERIFY(load->done);
    }
    // Gives null for a missing handle and also for an engine that is not the fake one, so callers
    // check the result once.
    FakeVideoEngine *engineOf(const VideoPlayerControllerPtr &handle) const
    {
        return handle ? qobject_cast<FakeVideoEngine *>(handle->engine()) : nullptr;
    }
    // Uses the cached pointer and not live(), so that asking for the engine does not create a
    // controller.
    FakeVideoEngine *activeEngine() const { return engineOf(m_live ? m_live->activeVideoController() : nullptr); }
    // Includes disposed engines that still exist. The switching tests need that to see that the
    // replaced one was let go.
    QList<FakeVideoEngine *> enginesFor(const QString &urlPart) const
    {
        QList<FakeVideoEngine *> out;
        for (const auto &e : m_platform->engines()) {
            if (e && e->source().url.contains(urlPart))
                out.append(e);
        }
        return out;
    }
    int liveEngines() const
    {
        int n = 0;
        for (const auto &e : m_platform->engines()) {
            if (e && !e->isDisposed())
                ++n;
        }
        return n;
    }
    // An empty address list stands for a host that does not resolve. The answer can change in the
    // middle of a test, as the outage test does.
    void setProbeAnswers(bool resolves)
    {
        m_lookup->setAnswer(probeHost, resolves ? QList<QHostAddress>{QHostAddress(QStringLiteral("192.0.2.1"))}
                                                : QList<QHostAddress>{});
    }
    // Publishes a new value on the playing engine.
    void publishActive(const std::function<void(VideoPlayerValue &)> &change)
    {
        FakeVideoEngine *engine = activeEngine();
        // On failure this returns from the helper, so a missing engine is not dereferenced below;
        // the test is marked as failed.
        QVERIFY(engine);
        // Starts from the engine's current value, so a test changes one field and the rest, such
        // as size and position, stay as they were.
        VideoPlayerValue v = engine->value();
        change(v);
        engine->publish(v);
    }

private slots:
    void initTestCase() { qInstallMessageHandler(collectLines); }
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    // The clock and the platform are put in place before anything that uses them, and the
    // container gets its overrides before live() first creates the controller. A test that adds an
    // override does so before its first live() call for the same reason.
    void init()
    {
        logLines().clear();
        m_clock = std::make_unique<VirtualClock>(1000000);
        m_useClock = std::make_unique<ClockOverride>(*m_clock);
        m_platform = std::make_unique<FakeVideoPlatform>();
        m_usePlatform = std::make_unique<VideoPlayerPlatformOverride>(*m_platform);
        m_repo = std::make_shared<ScriptedLiveRepository>();
        m_secure = std::make_shared<MemorySecureStorage>();
        m_prefs = std::make_shared<MemoryPreferencesStore>();
        m_lookup = std::make_shared<FakeHostLookup>();
        // The network counts as up unless a test says otherwise, so probes do not bring reconnects
        // forward by accident.
        setProbeAnswers(true);
        m_container = std::make_unique<ProviderContainer>();
        m_container->overrideWithValue(secureStorageProvider, std::static_pointer_cast<SecureStorage>(m_secure));
        m_container->overrideWithValue(preferencesStoreProvider, std::static_pointer_cast<PreferencesStore>(m_prefs));
        m_container->overrideWithValue(liveTvRepositoryProvider, std::static_pointer_cast<LiveTvRepository>(m_repo));
        m_container->overrideWithValue(liveReachabilityLookupProvider, std::static_pointer_cast<HostLookup>(m_lookup));
        m_container->overrideWithValue(liveReachabilityProbeHostProvider, probeHost);
    }
    void cleanup()
    {
        // The container goes first, while the fake clock and platform are still in place, so that
        // disposing the controller meets the same surroundings it ran in. Only after the remaining
        // waits have run out are the overrides removed, each before the object it refers to.
        m_container.reset();
        run(90s); // past every pending fake initialise (60 s in the time-out test)
        m_live.clear();
        m_usePlatform.reset();
        m_platform.reset();
        m_useClock.reset();
        m_clock.reset();
    }

    // ---- catalogue ------------------------------------------------------------------------

    void startupPicks_data()
    {
        QTest::addColumn<LiveStartupMode>("mode");
        QTest::addColumn<QString>("storedCategory");
        QTest::addColumn<qint64>("storedChannel");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("channel");
        QTest::newRow("nothing stored") << LiveStartupMode::normal << "" << qint64(0) << "all"
                                        << "c1";
        // The stored number is a stream id, not a channel id: 303 leads to c3.
        QTest::newRow("last channel by stream id") << LiveStartupMode::normal << "" << qint64(303) << "all"
                                                   << "c3";
        // The favourites category is kept even in normal mode, and the last channel is found in
        // the catalogue although no favourites have been set.
        QTest::newRow("favourites with a last channel")
            << LiveStartupMode::normal << "__favorites__" << qint64(303) << "__favorites__"
            << "c3";
        QTest::newRow("normal mode ignores the category") << LiveStartupMode::normal << "sports" << qint64(0) << "all"
                                                          << "c1";
        // Channel 101 is c1, which belongs to news. The stored category wins, so the first sports
        // channel, c3, is taken instead.
        QTest::newRow("favourites mode keeps a category")
            << LiveStartupMode::favoritesWithLastWatched << "sports" << qint64(101) << "sports"
            << "c3";
        // A category that is no longer in the catalogue falls back to all channels and the first
        // of them.
        QTest::newRow("favourites mode, category gone")
            << LiveStartupMode::favoritesWithLastWatched << "gone" << qint64(0) << "all"
            << "c1";
        QTest::newRow("favourites mode, all")
            << LiveStartupMode::favoritesWithLastWatched << "all" << qint64(304) << "all"
            << "c4";
    }
    void startupPicks()
    {
        QFETCH(LiveStartupMode, mode);
        QFETCH(QString, storedCategory);
        QFETCH(qint64, storedChannel);
        QFETCH(QString, category);
        QFETCH(QString, channel);
        QMap<QString, QString> stored{{QStringLiteral("live_startup_mode_v1"), liveStartupModeCode(mode)}};
        if (!storedCategory.isEmpty())
            stored.insert(QStringLiteral("last_live_category_id_v1"), storedCategory);
        // Zero in the column means that nothing is stored, so the key is left out and the
        // controller sees a missing value, not the text 0.
        if (storedChannel > 0)
            stored.insert(QStringLiteral("last_live_channel_id_v1"), QString::number(storedChannel));
        m_secure->setValues(stored);

        loadAndPlay();
        QCOMPARE(state().selectedCategoryId, category);
        QCOMPARE(state().selectedChannelId, std::optional<QString>(channel));
        QVERIFY(state().isInitialized && !state().isCatalogLoading);
        QCOMPARE(state().sourceName, std::optional<QString>(QStringLiteral("Xtream Codes")));
        // Autoplay played it, with the live headers and the format hint of its URL.
        QVERIFY(state().isVideoVisible);
        QVERIFY(activeEngine());
        QCOMPARE(activeEngine()->source().url, QStringLiteral("http://tv.example/%1.m3u8").arg(channel));
        QCOMPARE(activeEngine()->source().formatHint, std::optional(VideoFormat::hls));
        QCOMPARE(activeEngine()->source().headers.value(0).second,
                 QStringLiteral("Mozilla/5.0 (Android TV; Orvane Live)"));
        QVERIFY(PlaybackRegistry::instance().isRegistered(live()->activeVideoController().get()));
        // The played channel and its category are remembered.
        const auto expectedStreamId = channel.mid(1).toInt() + (channel == "c1" || channel == "c2" ? 100 : 300);
        QCOMPARE(m_secure->values().value(QStringLiteral("last_live_channel_id_v1")),
                 QString::number(expectedStreamId));
        QCOMPARE(m_secure->values().value(QStringLiteral("last_live_category_id_v1")), category);
    }

    void reloadForgetsTheStoredChannelAndEmptiesFirst()
    {
        m_secure->setValues({{QStringLiteral("last_live_channel_id_v1"), QStringLiteral("304")}});
        loadAndPlay();
        QCOMPARE(state().selectedChannelId, std::optional<QString>("c4"));
        FakeVideoEngine *first = activeEngine();

        // The delay opens a window in which the old catalogue is gone and the new one has not
        // arrived.
        m_repo->latency = 3s;
        auto reload = probe(live()->loadCatalog(false));
        run();
        QVERIFY(state().isCatalogLoading);
        QVERIFY(state().channels().isEmpty() && !state().selectedChannelId);
        // The player is released as soon as the reload starts, not when the new list arrives,
        // since the channel it played may no longer exist.
        QVERIFY(first->isDisposed());
        QVERIFY(!live()->activeVideoController());
        run(3s);
        QVERIFY(reload->done);
        // The stored id still points to c4, but a reload starts from the first channel; only the
        // first load uses the stored one.
        QCOMPARE(state().selectedChannelId, std::optional<QString>("c1"));
        QVERIFY(!live()->activeVideoController());
    }

    // A reload asked for while the start-up channel still starts (the catalogue is in) is not
    // dropped: it runs once that start ends. One asked for while the catalogue loads is.
    void reloadDuringTheStartupChannel()
    {
        // Five seconds of initialising keep the first load's task open although its catalogue is
        // already in.
        m_platform->behaviour.initializeDelay = 5s;
        m_container->read(appPreferencesProvider);
        run();
        auto first = probe(live()->loadCatalog(true));
        run(100ms);
        QVERIFY(!state().isCatalogLoading);
        QVERIFY(state().isPlayerLoading);
        QVERIFY(!first->done);
        live()->reload(true);
        run(100ms);
        // The request is held back, not lost: nothing more has been loaded yet, and the loop below
        // sees the second load once the start has ended.
        QCOMPARE(m_repo->loads, 1);
        for (int i = 0; i < 100 && m_repo->loads < 2; ++i)
            run(100ms);
        QVERIFY(first->done);
        QCOMPARE(m_repo->loads, 2);
        for (int i = 0; i < 100 && !state().isVideoVisible; ++i)
            run(100ms);
        QVERIFY(state().isVideoVisible);
        QCOMPARE(state().selectedChannelId, std::optional<QString>("c1"));

        // Now the catalogue itself is slow, so the second request arrives while it is loading. The
        // count stays at 3, even after another 10 s.
        m_repo->latency = 2s;
        live()->reload(false);
        run();
        QVERIFY(state().isCatalogLoading);
        live()->reload(true);
        run(3s);
        QCOMPARE(m_repo->loads, 3);
        run(10s);
        QCOMPARE(m_repo->loads, 3);
    }

    void catalogueShapes()
    {
        m_repo->result.catalog.categories.clear();
        loadAndPlay(false);
        QCOMPARE(state().categories.size(), 1);
        QCOMPARE(state().categories.first().id, QStringLiteral("all"));
        QCOMPARE(state().categories.first().name, QStringLiteral("All Channels"));
        // The category for all channels is made by the controller and marked as synthetic. It is
        // there even when the source supplies no categories.
        QVERIFY(state().categories.first().isSynthetic);
        QCOMPARE(m_platform->createdCount(), 0);

        // Without channels there is nothing to select, so no player is created although autoplay
        // is asked for. The repository's message still reaches the state.
        m_repo->result.catalog.channels.clear();
        m_repo->result.infoMessage = QStringLiteral("Xtream API failed, using M3U playlist instead.");
        auto empty = probe(live()->loadCatalog(true));
        run(1s);
        QVERIFY(empty->done);
        QVERIFY(!state().selectedChannelId);
        QCOMPARE(state().catalogInfoMessage, m_repo->result.infoMessage);
        QCOMPARE(m_platform->createdCount(), 0);
    }

    void autoplayWaitsForAnActiveSurface()
    {
        // Set before the load: the channel is still selected, but no engine may be created while
        // the surface is inactive.
        live()->setPlaybackSurfaceActive(false);
        loadAndPlay(true);
        QCOMPARE(state().selectedChannelId, std::optional<QString>("c1"));
        QCOMPARE(m_platform->createdCount(), 0);
        // The load is over: a retry from the screen may load again.
        m_repo->latency = 1s;
        auto again = probe(live()->loadCatalog(false));
        run(2s);
        QCOMPARE(m_repo->loads, 2);
    }

    void catalogueFailures()
    {
        // A failed load still ends its task and leaves an empty, idle state with the error text.
        m_repo->failure = std::make_exception_ptr(PlaylistFormatException(QStringLiteral("empty")));
        loadAndPlay();
        QCOMPARE(state().catalogErrorMessage, std::optional<QString>("Invalid playlist format."));
        QVERIFY(state().channels().isEmpty() && !state().isCatalogLoading && !state().selectedChannelId);

        // Longer than 25 s: the requests are cancelled and the late result dropped.
        m_repo->failure = nullptr;
        m_repo->latency = 40s;
        auto slow = probe(live()->loadCatalog(true));
        run(24s);
        QVERIFY(!slow->done);
        // A second request during a load returns at once and does not reach the repository: the
        // count stays at 2, one for the failed load and one for the slow one.
        auto ignored = probe(live()->loadCatalog(true));
        run();
        QVERIFY(ignored->done);
        QCOMPARE(m_repo->loads, 2);
        // Completes the 25 s. The task ends here, 15 s before the repository would have answered.
        run(1s);
        QVERIFY(slow->done);
        QVERIFY(m_repo->lastCancel.isCancelled());
        QCOMPARE(state().catalogErrorMessage,
                 std::optional<QString>("Live TV catalog request timed out. Please retry."));
        // By now 45 s have passed, so the answer due at 40 s has come in. It must not fill the
        // list or start a player.
        run(20s);
        QVERIFY(state().channels().isEmpty());
        QCOMPARE(m_platform->createdCount(), 0);
    }

    // The 25 s limit also aborts the requests underneath instead of leaving them to their own
    // time-outs.
    void replacedCatalogueIsFreedOffTheUiThread()
    {
        // Adds 3000 channels to the standard four, enough for the indexing to go to a worker. The
        // probe sits in the metadata of the last one and reports which thread destroys the list.
        LiveCatalog big = standardCatalog();
        for (int i = 0; i < 3000; ++i)
            big.channels.append(channel(QStringLiteral("x%1").arg(i), "news", 1000 + i));
        std::shared_ptr<std::atomic<QThread *>> releasedOn;
        {
            auto probe = std::make_shared<ReleaseProbe>();
            // The inner scope drops the local pointer to the probe, leaving the catalogue as its
            // only owner.
            releasedOn = probe->releasedOn;
            big.channels.last().setMetadata({{QStringLiteral("probe"), QVariant::fromValue(probe)}});
        }
        m_repo->result = {big, std::nullopt};
        // Gives up the test's own copy. If the test still held the last reference, the probe would
        // be released on this thread and prove nothing.
        big = LiveCatalog();
        loadAndPlay(false);
        QCOMPARE(state().channels().size(), 3004);
        // Also makes the controller hold a filtered list, so the replacement has more than the
        // full list to let go of.
        live()->selectCategory(QStringLiteral("news"));

        m_repo->result = {standardCatalog(), std::nullopt};
        loadAndPlay(false);
        QCOMPARE(state().channels().size(), 4);
        // The release happens on another thread in real time, so the test polls with the event
        // loop running and does not move the virtual clock.
        QTRY_VERIFY_WITH_TIMEOUT(releasedOn->load() != nullptr, 10000);
        QVERIFY(releasedOn->load() != QThread::currentThread());
    }

    void catalogueTimeoutAbortsTheRequests()
    {
        ScriptedHttpServer server;
        server.on("GET", "/player_api.php", ScriptedResponse::hang());
        // Uses the real repository with real HTTP clients against a local server that does not
        // answer, so that cancelling has an actual request to abort.
        m_repo->inner = std::make_shared<LiveTvRepository>(
            std::make_shared<XtreamLiveService>(std::make_shared<XtreamHttpClient>()),
            std::make_shared<M3uPlaylistService>(std::make_shared<HttpEngine>()));
        AuthSession session;
        session.credentials.baseUrl = server.baseUrl();
        session.credentials.username = QStringLiteral("user");
        session.credentials.password = QStringLiteral("secret");
        m_container->overrideWithValue(liveTvSignedInSessionProvider, std::optional<AuthSession>(session));
        auto load = probe(live()->loadCatalog(true));
        // The request must have reached the server before virtual time moves on; otherwise the
        // limit could pass before there is anything to cancel.
        QTRY_COMPARE(server.requestCount(), 1);
        run(24s);
        QVERIFY(!load->done);
        run(1s);
        QVERIFY(load->done);
        QCOMPARE(state().catalogErrorMessage,
                 std::optional<QString>("Live TV catalog request timed out. Please retry."));
        // The abort comes back through the event loop. Without it the inner load would stay open
        // until the HTTP client's own time-out.
        QTRY_VERIFY(*m_repo->innerFinished);
        QCOMPARE(server.requestCount(), 1); // cancelled, not retried
        // The session's password must not turn up in a diagnostic line, not even on this failure
        // path.
        QVERIFY(!logged("secret"));
    }

    void readsTheAccountAndPlaylistChoice()
    {
        AuthSession session;
        session.credentials.baseUrl = QStringLiteral("http://xtream.example");
        session.credentials.username = QStringLiteral("u");
        m_container->overrideWithValue(liveTvSignedInSessionProvider, std::optional<AuthSession>(session));
        // The stored address has blanks around it; the selection passed to the repository must
        // have them trimmed.
        m_prefs->setValues({{QStringLiteral("m3u_url_server"), QStringLiteral(" http://pl.example/list.m3u ")}});
        auto init = probe(live()->initializeIfNeeded());
        run(1s);
        QVERIFY(init->done);
        QVERIFY(m_repo->lastAccount && *m_repo->lastAccount);
        QCOMPARE((*m_repo->lastAccount)->credentials.username, QStringLiteral("u"));
        QCOMPARE(m_repo->lastSelection->source, PlaylistSource::server);
        QCOMPARE(m_repo->lastSelection->m3uUrl, std::optional<QString>("http://pl.example/list.m3u"));
        // The controller is already initialised, so the second call must not load again.
        auto again = probe(live()->initializeIfNeeded());
        run();
        QCOMPARE(m_repo->loads, 1);
    }

    // ---- selection, search, zapping, favourites --------------------------------------------

    void selectCategory()
    {
        // The tests below count created engines from this point: a channel that is kept adds none,
        // and a real change adds one.
        loadAndPlay();
        FakeVideoEngine *c1 = activeEngine();
        const int created = m_platform->createdCount();

        // The playing channel is in the category: kept, not restarted.
        live()->selectCategory(QStringLiteral("news"));
        run(1s);
        QCOMPARE(state().selectedCategoryId, QStringLiteral("news"));
        QCOMPARE(state().selectedChannelId, std::optional<QString>("c1"));
        QCOMPARE(state().focusRegion, LiveTvFocusRegion::channels);
        QCOMPARE(m_platform->createdCount(), created);

        // Another category: its first channel plays.
        live()->selectCategory(QStringLiteral("sports"));
        run(1s);
        QCOMPARE(state().selectedChannelId, std::optional<QString>("c3"));
        QVERIFY(c1->isDisposed());
        QCOMPARE(activeEngine()->source().url, QStringLiteral("http://tv.example/c3.m3u8"));
        QCOMPARE(m_secure->values().value(QStringLiteral("last_live_category_id_v1")), QStringLiteral("sports"));

        // An empty category clears the selection and leaves the preview playing.
        FakeVideoEngine *c3 = activeEngine();
        live()->selectCategory(QStringLiteral("empty"));
        run(1s);
        QVERIFY(!state().selectedChannelId);
        QVERIFY(!c3->isDisposed());
        QVERIFY(state().visibleChannels().isEmpty());

        // The selected category again while searching: the search ends, nothing replays.
        live()->searchChannels(QStringLiteral("c"));
        // Moves the focus away first, so that its return to the channels below is caused by the
        // selection and not left over.
        live()->setFocusRegion(LiveTvFocusRegion::player);
        live()->selectCategory(QStringLiteral("empty"));
        run();
        QCOMPARE(state().searchQuery, QString());
        QCOMPARE(state().focusRegion, LiveTvFocusRegion::channels);
        // Since the first count only c3 was started; neither the empty category nor choosing it
        // again created an engine.
        QCOMPARE(m_platform->createdCount(), created + 1);
        // An empty id is ignored and the selected category stays as it is.
        live()->selectCategory(QString());
        QCOMPARE(state().selectedCategoryId, QStringLiteral("empty"));
    }

    void search()
    {
        loadAndPlay();
        // Hides the bar first, so that its return shows that even a blank search counts as user
        // activity.
        live()->toggleTopBarVisibility();
        QVERIFY(!state().isTopBarVisible);
        const LiveTvViewState before = state();
        int publishes = 0;
        connect(live(), &NotifierObject::stateChanged, this, [&] { ++publishes; });
        live()->searchChannels(QStringLiteral("  ")); // same as the empty text: no publish but the top bar
        QCOMPARE(state().searchQuery, QString());
        QVERIFY(state().isTopBarVisible);
        publishes = 0;
        // The ends are trimmed for the stored query but the inner blanks stay. Matching ignores
        // case and runs of blanks, so this finds Channel c3.
        live()->searchChannels(QStringLiteral("  CHANNEL   c3 "));
        QCOMPARE(publishes, 1);
        QCOMPARE(state().searchQuery, QStringLiteral("CHANNEL   c3"));
        QCOMPARE(channelIds(state().visibleChannels()), QStringList{"c3"});
        QCOMPARE(state().focusRegion, LiveTvFocusRegion::channels);
        QCOMPARE(live()->visibleChannelsModel()->count(), 1);
        publishes = 0;
        // Equal to the stored query after trimming, so nothing is published and bindings are not
        // evaluated again.
        live()->searchChannels(QStringLiteral("CHANNEL   c3"));
        QCOMPARE(publishes, 0);
        Q_UNUSED(before);
        live()->clearChannelSearch();
        QCOMPARE(state().searchQuery, QString());
        QCOMPARE(live()->visibleChannelsModel()->count(), 4);
    }

    void zapping_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("target");
        QTest::newRow("next") << "all"
                              << "c1" << 1 << "c2";
        QTest::newRow("past the end wraps") << "all"
                                            << "c4" << 1 << "c1";
        QTest::newRow("before the first wraps") << "all"
                                                << "c1" << -1 << "c4";
        QTest::newRow("within the category") << "sports"
                                             << "c4" << 1 << "c3";
        // A selection outside the visible list counts as position 0. Sports shows c3 and c4, so
        // one step forward gives c4, and one step back wraps round to c4 as well.
        QTest::newRow("hidden selection, +1 plays the second") << "sports"
                                                               << "c1" << 1 << "c4";
        QTest::newRow("hidden selection, -1 plays the last") << "sports"
                                                             << "c1" << -1 << "c4";
        QTest::newRow("step 0 does nothing") << "all"
                                             << "c2" << 0 << "c2";
    }
    void zapping()
    {
        QFETCH(QString, category);
        QFETCH(QString, start);
        QFETCH(int, step);
        QFETCH(QString, target);
        loadAndPlay(false);
        auto first = probe(live()->switchToChannelById(start));
        run(1s);
        // Select the category without replaying: set the state as a hidden selection would be.
        if (category != QLatin1String("all")) {
            // Choosing sports while c1 plays moves the selection to c3. Switching back by id
            // restores c1 without changing the category, which gives the hidden selection; c4 is
            // visible in sports and needs no such step.
            const QString keep = start;
            live()->selectCategory(category);
            run(1s);
            if (!findLiveChannel(state().visibleChannels().toList(), keep)) {
                auto back = probe(live()->switchToChannelById(keep));
                run(1s);
            }
        }
        QCOMPARE(state().selectedChannelId, std::optional<QString>(start));
        auto zap = probe(live()->zapChannel(step));
        run(1s);
        QVERIFY(zap->done);
        QCOMPARE(state().selectedChannelId, std::optional<QString>(target));
        QCOMPARE(activeEngine()->source().url, QStringLiteral("http://tv.example/%1.m3u8").arg(target));
    }

    void zapWithNothingVisible()
    {
        // No catalogue has been loaded, so the list is empty. The task must still end, without
        // dividing by the list's size or creating a player.
        auto zap = probe(live()->zapChannel(1));
        run();
        QVERIFY(zap->done);
        QCOMPARE(m_platform->createdCount(), 0);
    }

    void favourites()
    {
        loadAndPlay(false);
        // One favourite is unknown to the catalogue and the other is taken from it, so both kinds
        // are covered.
        QList<LiveChannel> favs{channel("f1", "__favorites__", 901), state().channels().at(1)};
        int publishes = 0;
        connect(live(), &NotifierObject::stateChanged, this, [&] { ++publishes; });
        live()->setFavoriteChannels(favs);
        QCOMPARE(publishes, 1);
        // Headers and variants are not compared; the logo is.
        QList<LiveChannel> sameButHeaders = favs;
        sameButHeaders[0].setHeaders({{QStringLiteral("Referer"), QStringLiteral("x")}});
        sameButHeaders[0].setStreamVariants({variant("v", "http://tv.example/v.ts")});
        live()->setFavoriteChannels(sameButHeaders);
        QCOMPARE(publishes, 1);
        QList<LiveChannel> newLogo = favs;
        newLogo[0].setLogo(QStringLiteral("http://img.example/f1.png"));
        live()->setFavoriteChannels(newLogo);
        QCOMPARE(publishes, 2);

        // The favourites folder with nothing selected selects the first favourite, without playing it.
        live()->selectCategory(QStringLiteral("__favorites__"));
        run(1s);
        const int created = m_platform->createdCount();
        // Emptying the favourites and passing through the empty category is how the test reaches
        // the favourites folder with no channel selected.
        live()->setFavoriteChannels({});
        live()->selectCategory(QStringLiteral("empty"));
        live()->selectCategory(QStringLiteral("__favorites__"));
        QVERIFY(!state().selectedChannelId);
        live()->setFavoriteChannels(favs);
        QCOMPARE(state().selectedChannelId, std::optional<QString>("f1"));
        run(1s);
        QCOMPARE(m_platform->createdCount(), created);

        // A favourite outside the catalogue is found for a switch.
        auto sw = probe(live()->switchToChannelById(QStringLiteral("f1")));
        run(1s);
        QCOMPARE(activeEngine()->source().url, QStringLiteral("http://tv.example/f1.m3u8"));
        // An unknown id ends the task quietly and leaves the current channel playing.
        auto unknown = probe(live()->switchToChannelById(QStringLiteral("nope")));
        run(1s);
        QCOMPARE(activeEngine()->source().url, QStringLiteral("http://tv.example/f1.m3u8"));
    }

    void topBarTiming()
    {
        loadAndPlay(false);
        run(5s);
        QVERIFY(!state().isTopBarVisible);
        live()->showTopBar();
        QVERIFY(state().isTopBarVisible);
        run(2s);
        // Showing the bar again restarts its 3 s. At 4 s it is still up, because only 2 s have
        // passed since this call, and at 5 s it is gone.
        live()->showTopBar();
        run(2s);
        QVERIFY(state().isTopBarVisible);
        run(1s);
        QVERIFY(!state().isTopBarVisible);

        live()->toggleTopBarVisibility();
        QVERIFY(state().isTopBarVisible);
        QCOMPARE(state().lastInteractionAt, std::optional<qint64>(m_clock->nowMs()));
        // Hiding by hand is final: no timer left from the earlier showing may change it during the
        // next 5 s.
        live()->toggleTopBarVisibility();
        QVERIFY(!state().isTopBarVisible);
        run(5s);
        QVERIFY(!state().isTopBarVisible);

        // The region already recorded changes nothing and shows no bar.
        live()->setFocusRegion(LiveTvFocusRegion::player);
        QVERIFY(!state().isTopBarVisible);
        live()->setFocusRegion(LiveTvFocusRegion::categories);
        QVERIFY(state().isTopBarVisible);
        QCOMPARE(state().lastInteractionAt, std::optional<qint64>(m_clock->nowMs()));

        // Publishing the bar never resets the channel list.
        QSignalSpy resets(live()->visibleChannelsModel(), &QAbstractItemModel::modelReset);
        // Three changes of the bar follow: shown by an interaction, hidden by its timer, then
        // toggled. A model reset would make the views rebuild their rows each time.
        live()->registerUserInteraction();
        run(4s);
        live()->toggleTopBarVisibility();
        QCOMPARE(resets.size(), 0);
    }

    // ---- switching -----------------------------------------------------------------------------

    // Fast zapping: every superseded handle goes at once; only the newest survives.
    void fastZappingKeepsOnlyTheNewestHandle()
    {
        loadAndPlay(false);
        // Initialising takes longer than the pauses between the switches, so each switch meets an
        // engine that is not ready yet.
        m_platform->behaviour.initializeDelay = 5s;
        auto a = probe(live()->switchToChannelById(QStringLiteral("c1")));
        run(1s);
        auto b = probe(live()->switchToChannelById(QStringLiteral("c2")));
        run();
        // The old engine is disposed as soon as the next switch starts, not when its 5 s are over;
        // otherwise several streams could be open at once.
        QVERIFY(enginesFor("c1.m3u8").first()->isDisposed());
        QCOMPARE(liveEngines(), 1);
        auto c = probe(live()->switchToChannelById(QStringLiteral("c3")));
        run();
        QVERIFY(enginesFor("c2.m3u8").first()->isDisposed());
        QCOMPARE(liveEngines(), 1);
        QVERIFY(state().isPlayerLoading);
        run(10s);
        // The replaced switches must also finish, or whoever awaits them would hang.
        QVERIFY(a->done && b->done && c->done);
        QCOMPARE(liveEngines(), 1);
        QCOMPARE(activeEngine()->source().url, QStringLiteral("http://tv.example/c3.m3u8"));
        QCOMPARE(PlaybackRegistry::instance().activeVideoPlayers().size(), 1);
        QVERIFY(state().isVideoVisible && !state().isPlayerLoading);
    }

    void variantFallback_data()
    {
        QTest::addColumn<QString>("failing");    // URL part whose initialise fails
        QTest::addColumn<QString>("firstAudio"); // audio metadata of the HLS variant
        QTest::addColumn<bool>("single");
        QTest::addColumn<QString>("played");
        QTest::newRow("first ranked plays") << ""
                                            << "" << false << "hls";
        QTest::newRow("failing variant falls back") << "hls.m3u8"
                                                    << "" << false << "ts";
        // TrueHD is refused only because ts is there as an alternative. In the next row it is the
        // single variant and is played all the same.
        QTest::newRow("truehd refused beside another") << ""
                                                       << "truehd" << false << "ts";
        QTest::newRow("truehd played when alone") << ""
                                                  << "truehd" << true << "hls";
        QTest::newRow("e-ac-3 is acceptable") << ""
                                              << "ec-3" << false << "hls";
    }
    void variantFallback()
    {
        QFETCH(QString, failing);
        QFETCH(QString, firstAudio);
        QFETCH(bool, single);
        QFETCH(QString, played);
        LiveMetadata audio;
        if (!firstAudio.isEmpty())
            audio.insert(QStringLiteral("audioCodec"), firstAudio);
        // The list has ts first, so a result of hls shows that the ranking was applied and not the
        // list order.
        QList<LiveStreamVariant> variants{variant("ts", "http://tv.example/ts.ts"),
                                          variant("hls", "http://tv.example/hls.m3u8", audio)};
        if (single)
            variants.removeFirst();
        m_repo->result.catalog.channels = {channel("v1", "news", 1, variants)};
        // Runs for each engine as it is created, with its source already set, and makes just the
        // matching one fail. The text is captured by value because the platform keeps this
        // function after the test body has ended.
        m_platform->onCreate = [failing](FakeVideoEngine &e) {
            if (!failing.isEmpty() && e.source().url.contains(failing))
                e.behaviour().initializeMode = FakeVideoEngine::InitializeMode::fail;
        };
        loadAndPlay();
        QCOMPARE(state().selectedVariantId, std::optional<QString>(played));
        QVERIFY(activeEngine()->source().url.contains(played == "ts" ? "ts.ts" : "hls.m3u8"));
        QCOMPARE(activeEngine()->volume(), std::optional<double>(1.0));
        // The engine of a variant that failed or was refused must not stay open beside the one
        // that plays.
        QCOMPARE(liveEngines(), 1);
        // The played URL becomes the channel's stream URL, in the list model too.
        QCOMPARE(state().selectedChannel()->streamUrl(), activeEngine()->source().url);
        LiveChannelListModel *model = live()->visibleChannelsModel();
        QCOMPARE(model->data(model->index(0), LiveChannelListModel::StreamUrlRole).toString(),
                 activeEngine()->source().url);
    }

    // A channel that plays from its own stream URL stays as it is stored: a switch copies no
    // list and the list model keeps its rows.
    void switchingKeepsTheStoredLists()
    {
        loadAndPlay();
        QVERIFY(state().isVideoVisible);
        // Addresses are compared, not contents: a copied index or a detached list would move and
        // fail the checks below. constData is used because it does not itself detach a shared
        // list.
        const LiveChannelIndex *index = &state().channelIndex();
        const LiveChannel *stored = state().channels().constData();
        LiveChannelListModel *model = live()->visibleChannelsModel();
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
        // Comes back to c3 at the end, so returning to a channel already played is covered as
        // well.
        for (const QString &id : {QStringLiteral("c3"), QStringLiteral("c2"), QStringLiteral("c3")}) {
            auto sw = probe(live()->switchToChannelById(id));
            run(1s);
            QVERIFY(sw->done);
            QCOMPARE(state().selectedChannelId, std::optional<QString>(id));
            QVERIFY(state().isVideoVisible);
        }
        QCOMPARE(&state().channelIndex(), index);
        QCOMPARE(state().channels().constData(), stored);
        QCOMPARE(model->channels().source().constData(), stored);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 0);
    }

    void noGeometryFailsTheVariant()
    {
        loadAndPlay(false);
        // A handle that never reports a usable picture: the first-frame wait gives up without
        // failing, the geometry wait fails after the handle's 2 s, and a reconnect is due.
        m_platform->behaviour.initializedValue.isInitialized = false;
        auto noFrames = probe(live()->switchToChannelById(QStringLiteral("c3")));
        run(1900ms);
        QVERIFY(!noFrames->done);
        run(3s);
        QVERIFY(noFrames->done);
        QVERIFY(state().isReconnectPending && !state().isVideoVisible && !state().isPlayerLoading);
        QVERIFY(live()->reconnectDueAt());
        // The exact moment of failure lies somewhere inside the 3 s step, so the due time is
        // checked as a range: still ahead, and no more than the first 2 s wait away.
        QVERIFY(*live()->reconnectDueAt() > m_clock->nowMs() && *live()->reconnectDueAt() <= m_clock->nowMs() + 2000);
        QVERIFY(logged("_performSwitch failed channel=c3 error=Bad state: No video frames detected"));
    }

    void initialiseTimesOutAfter18Seconds()
    {
        loadAndPlay(false);
        // Far longer than the limit, so it is the controller that ends the wait and not the
        // engine.
        m_platform->behaviour.initializeDelay = 60s;
        auto sw = probe(live()->switchToChannelById(QStringLiteral("c2")));
        run(17s);
        QVERIFY(!sw->done);
        run(1s);
        QVERIFY(sw->done);
        QVERIFY(state().isReconnectPending);
        // An engine whose initialise has not returned is disposed too; otherwise it could start
        // playing long after its channel was given up.
        QVERIFY(enginesFor("c2.m3u8").first()->isDisposed());
    }

    void backoffAndLiveEdge()
    {
        loadAndPlay(false);
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::fail;
        auto sw = probe(live()->switchToChannelById(QStringLiteral("c2")));
        run();
        QVERIFY(state().isReconnectPending);
        // The probe host resolves all along: it says nothing, the back-off stands.
        QList<qint64> attempts;
        // Initialising fails without delay, so the time between two created engines is the
        // back-off itself, measured in steps of 100 ms.
        qint64 last = m_clock->nowMs();
        int engines = m_platform->createdCount();
        for (int i = 0; i < 6; ++i) {
            while (m_platform->createdCount() == engines)
                run(100ms);
            engines = m_platform->createdCount();
            attempts.append(m_clock->nowMs() - last);
            last = m_clock->nowMs();
        }
        // The waits grow over four steps, 2, 5, 10 and 15 s, and then stay at the last one. The
        // index therefore stops at 3 however many attempts follow.
        QCOMPARE(attempts, (QList<qint64>{2000, 5000, 10000, 15000, 15000, 15000}));
        QCOMPARE(live()->reconnectBackoffIndex(), 3);

        // The next attempt succeeds: a reconnect seeks to the live edge before and after the reveal.
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::succeed;
        // One second more than the longest wait, so the next attempt falls inside it.
        run(16s);
        QVERIFY(state().isVideoVisible && !state().isReconnectPending);
        QCOMPARE(activeEngine()->seeks(), (QList<std::chrono::microseconds>{60s, 60s}));
        // Success sets the back-off to its start, so a later failure begins with 2 s again.
        QCOMPARE(live()->reconnectBackoffIndex(), 0);

        // A manual switch never seeks.
        auto manual = probe(live()->switchToChannelById(QStringLiteral("c3")));
        run(1s);
        QVERIFY(activeEngine()->seeks().isEmpty());
    }

    void errorStandsThroughReconnectAttempts_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("an attempt plays") << "plays";
        QTest::newRow("the user retries") << "retry";
        QTest::newRow("the user zaps") << "zap";
    }
    // A dead channel's error text stays shown while background attempts run (the preview keeps
    // its error box and Retry under the remote's focus); it goes when the channel plays or the
    // user asks for playback.
    void errorStandsThroughReconnectAttempts()
    {
        QFETCH(QString, ending);
        loadAndPlay(false);
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::fail;
        // Each attempt now lasts 3 s, so the loop below looks at the error text during attempts
        // and not only between them.
        m_platform->behaviour.initializeDelay = 3s;
        auto sw = probe(live()->switchToChannelById(QStringLiteral("c2")));
        run(3s);
        QVERIFY(sw->done);
        QVERIFY(state().isReconnectPending);
        const QString shown = live()->playerErrorText();
        QVERIFY(!shown.isEmpty());

        QSignalSpy changes(live(), &LiveTvController::playerErrorChanged);
        const int engines = m_platform->createdCount();
        bool attempting = false;
        // With waits of 2, 5 and 10 s and 3 s per failing attempt, the third new engine appears
        // about 23 s in; the loop gives up at 60 s.
        for (int i = 0; i < 600 && m_platform->createdCount() < engines + 3; ++i) {
            run(100ms);
            attempting = attempting || (m_platform->engines().last() && !m_platform->engines().last()->isDisposed());
            QCOMPARE(live()->playerErrorText(), shown);
        }
        QCOMPARE(m_platform->createdCount(), engines + 3);
        // Shows that an attempt was really seen running. Without this check an unchanged text
        // could mean that nothing was going on.
        QVERIFY(attempting);
        QCOMPARE(changes.count(), 0);

        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::succeed;
        m_platform->behaviour.initializeDelay = 0ms;
        if (ending == QLatin1String("plays")) {
            // Even if the attempt under way still fails after its 3 s, the next one comes 15 s
            // later, at 18 s, inside this step.
            run(20s);
        } else if (ending == QLatin1String("retry")) {
            auto retry = probe(live()->retryPlayback());
            run();
            // The text goes as soon as the user acts, before the new attempt has had its time to
            // play.
            QVERIFY(live()->playerErrorText().isEmpty());
            run(1s);
        } else {
            auto zap = probe(live()->zapChannel(1));
            run();
            QVERIFY(live()->playerErrorText().isEmpty());
            run(1s);
        }
        QVERIFY(state().isVideoVisible && !state().isReconnectPending);
        QVERIFY(live()->playerErrorText().isEmpty());
    }

    void retrySeeksAndPrefersTheVariant()
    {
        m_repo->result.catalog.channels = {channel(
            "v1", "news", 1, {variant("a", "http://tv.example/a.m3u8"), variant("b", "http://tv.example/b.ts")})};
        loadAndPlay();
        QCOMPARE(state().selectedVariantId, std::optional<QString>("a"));
        auto retry = probe(live()->retryPlayback());
        run(1s);
        QVERIFY(retry->done);
        QVERIFY(activeEngine()->source().url.endsWith("a.m3u8"));
        // A retry seeks to the live edge twice, as a reconnect does, unlike a plain channel
        // switch.
        QCOMPARE(activeEngine()->seeks().size(), 2);
    }

    // ---- recovery -------------------------------------------------------------------------------

    void stallKinds_data()
    {
        // The second column is the limit in seconds after which the watchdog gives up on the
        // handle; 0 means that it is given up at once.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("afterSeconds");
        QTest::newRow("buffering-stall") << "buffering-stall" << 12;
        QTest::newRow("position-stall") << "position-stall" << 15;
        QTest::newRow("playback-stopped") << "playback-stopped" << 15;
        QTest::newRow("player-error") << "player-error" << 0;
    }
    void stallKinds()
    {
        QFETCH(QString, kind);
        QFETCH(int, afterSeconds);
        loadAndPlay();
        FakeVideoEngine *playing = activeEngine();
        QVERIFY(playing);
        // There is no branch for position-stall: the fake engine's position stays put unless a
        // test publishes it, so doing nothing is that case.
        if (kind == "buffering-stall")
            publishActive([](VideoPlayerValue &v) { v.isBuffering = true; });
        else if (kind == "playback-stopped")
            publishActive([](VideoPlayerValue &v) { v.isPlaying = false; });
        else if (kind == "player-error")
            publishActive([](VideoPlayerValue &v) { v.errorDescription = QStringLiteral("demuxer died"); });
        if (afterSeconds > 0) {
            // The watchdog ticks every 2 s from the success; nothing before the limit.
            run(std::chrono::seconds(afterSeconds - 2));
            QVERIFY(!playing->isDisposed());
            QVERIFY(state().isVideoVisible);
            // Goes 2 s past the limit, which leaves room for one tick. With a limit of 15 s and
            // ticks every 2 s, the stall is noticed no earlier than the tick at 16 s.
            run(4s);
        } else {
            run();
        }
        QVERIFY(playing->isDisposed());
        QVERIFY(logged(QStringLiteral("handlePlaybackInterruption channel=c1 reason=") + kind));
        QVERIFY(state().isReconnectPending && !state().isVideoVisible);
        QVERIFY(!live()->activeVideoController());
        // Released, then replayed 2 s later.
        run(2s);
        run(1s);
        QVERIFY(state().isVideoVisible);
        QVERIFY(activeEngine() && activeEngine() != playing);
    }

    void movingPositionIsHealthy()
    {
        loadAndPlay();
        FakeVideoEngine *playing = activeEngine();
        // The position moves for 20 s, longer than both the 12 s and the 15 s limits, so a
        // watchdog that missed the movement would have acted.
        for (int i = 1; i <= 20; ++i) {
            publishActive([i](VideoPlayerValue &v) { v.position = std::chrono::seconds(i); });
            run(1s);
        }
        QVERIFY(!playing->isDisposed());
        // A handle that keeps buffering is a buffering stall after 12 s, never a stopped one.
        publishActive([](VideoPlayerValue &v) {
            // Both signs are set together: a handle that waits for data is also not playing, and
            // buffering has to take precedence as the reason.
            v.isBuffering = true;
            v.isPlaying = false;
        });
        run(10s);
        QVERIFY(!playing->isDisposed());
        run(4s);
        QVERIFY(playing->isDisposed());
        QVERIFY(logged("reason=buffering-stall"));
        QVERIFY(!logged("reason=playback-stopped"));
    }

    void oneInterruptionAtATime()
    {
        loadAndPlay();
        FakeVideoEngine *playing = activeEngine();
        // Releasing the old engine fails, and the reconnect must be planned regardless.
        playing->behaviour().disposeFails = true;
        live()->reportSurfacePlaybackError(QStringLiteral("surface lost"));
        live()->reportSurfacePlaybackError(QStringLiteral("surface lost again"));
        // Works on the saved engine pointer, because after the first report the controller may no
        // longer have an active handle.
        VideoPlayerValue failed = playing->value();
        failed.errorDescription = QStringLiteral("boom");
        playing->publish(failed);
        run();
        QVERIFY(state().isReconnectPending);
        // Three reports, two from the surface and one from the engine, lead to one release and one
        // step of the back-off. Handling each alone would lengthen the wait for a single fault.
        QCOMPARE(playing->disposeCalls(), 1);
        QCOMPARE(live()->reconnectBackoffIndex(), 1);

        // Surface errors in the wrong state are only logged.
        live()->reportSurfacePlaybackError(QStringLiteral("ignored"));
        live()->reportSurfacePlaybackError(QStringLiteral("   "));
        QCOMPARE(live()->reconnectBackoffIndex(), 1);
    }

    void probeBringsAnAttemptForwardAfterAnOutage()
    {
        loadAndPlay(false);
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::fail;
        // The outage begins before the first failure, so the probe has seen the host unreachable
        // by the time it comes back.
        setProbeAnswers(false);
        auto sw = probe(live()->switchToChannelById(QStringLiteral("c2")));
        run();
        // Attempts at 2 s and 5 s later; the third is due 10 s after.
        run(2s);
        run(5s);
        const int engines = m_platform->createdCount();
        QVERIFY(live()->reconnectDueAt());
        QCOMPARE(*live()->reconnectDueAt() - m_clock->nowMs(), qint64(10000));
        // Leaves 6 s of the 10 s wait, so an attempt in the next 2 s can only come from the probe.
        run(4s); // the probe keeps failing: nothing is brought forward
        QCOMPARE(m_platform->createdCount(), engines);
        setProbeAnswers(true);
        run(2s); // the next probe tick resolves after the outage
        QCOMPARE(m_platform->createdCount(), engines + 1);
        // The outage was reported once: while the host keeps resolving, the back-off holds.
        QVERIFY(live()->reconnectDueAt());
        const qint64 nextIn = *live()->reconnectDueAt() - m_clock->nowMs();
        // The attempt brought forward has failed too and the 15 s wait applies. Some of it may
        // have passed in the 2 s step, and the bound is loose for that reason.
        QVERIFY2(nextIn > 6000, qPrintable(QString::number(nextIn)));
        // Stops 100 ms short of the due time to show that the probe, which now resolves, does not
        // bring a second attempt forward.
        run(std::chrono::milliseconds(nextIn - 100));
        QCOMPARE(m_platform->createdCount(), engines + 1);
        run(100ms);
        QCOMPARE(m_platform->createdCount(), engines + 2);
    }

    // ---- lifecycle ------------------------------------------------------------------------------

    void backgroundAndForeground()
    {
        loadAndPlay();
        FakeVideoEngine *playing = activeEngine();
        auto background = probe(PlaybackRegistry::instance().pauseAndStopAllPlayback(QStringLiteral("test")));
        run();
        QVERIFY(background->done);
        QVERIFY(playing->isDisposed());
        // A deliberate stop is not an interruption, so no reconnect may be waiting; one would
        // start the stream again in the background.
        QVERIFY(!state().isVideoVisible && !state().isReconnectPending && !state().isPlayerLoading);
        auto foreground = probe(PlaybackRegistry::instance().notifyForegroundResumed(QStringLiteral("test")));
        run(1s);
        QVERIFY(state().isVideoVisible);
        // Coming back counts as a resume and seeks to the live edge twice.
        QCOMPARE(activeEngine()->seeks().size(), 2);
    }

    void nothingResumesWithoutAChannel()
    {
        // There is no selected channel, so the foreground notice has nothing to replay and must
        // not create an engine.
        m_repo->result.catalog.channels.clear();
        loadAndPlay();
        auto background = probe(PlaybackRegistry::instance().pauseAndStopAllPlayback(QStringLiteral("test")));
        run();
        auto foreground = probe(PlaybackRegistry::instance().notifyForegroundResumed(QStringLiteral("test")));
        run(1s);
        QCOMPARE(m_platform->createdCount(), 0);
    }

    // After an application pause the channel resumes when the section is shown and uncovered.
    void resumesAfterAnApplicationPause()
    {
        loadAndPlay();
        // The screen pauses first and the registry's stop follows, so the stop finds no player
        // left to release.
        auto exit = probe(live()->pauseForExit());
        run();
        QVERIFY(!live()->activeVideoController());
        auto background =
            probe(PlaybackRegistry::instance().pauseAndStopAllPlayback(QStringLiteral("appLifecycle:paused")));
        run(2s);
        auto foreground =
            probe(PlaybackRegistry::instance().notifyForegroundResumed(QStringLiteral("appLifecycle:resumed")));
        run();
        // The foreground notice alone does not start playback here; the screen has to ask for it,
        // as it does next.
        QVERIFY(!live()->activeVideoController());
        auto resume = probe(live()->resumeSelectedChannelIfNeeded(QStringLiteral("screen-resumed")));
        run(1s);
        QVERIFY(state().isVideoVisible);
        QVERIFY(activeEngine());

        // Covered by another page: paused, kept; a resume request waits for the route.
        FakeVideoEngine *playing = activeEngine();
        auto covered = probe(live()->handleRouteCovered());
        run();
        QVERIFY(!playing->isDisposed());
        QCOMPARE(playing->pauseCalls(), 1);
        auto blocked = probe(live()->resumeSelectedChannelIfNeeded(QStringLiteral("screen-resumed")));
        run(1s);
        // While the page is covered the request does nothing: the paused engine is still the
        // active one and has not been replaced.
        QCOMPARE(activeEngine(), playing);
        auto visible = probe(live()->handleRouteVisible());
        run(1s);
        // Once visible again the channel is started on a new engine, since a paused live stream
        // would be behind the live edge.
        QVERIFY(playing->isDisposed());
        QVERIFY(state().isVideoVisible && activeEngine() != playing);

        // A healthy handle is left alone.
        const int created = m_platform->createdCount();
        auto healthy = probe(live()->resumeSelectedChannelIfNeeded(QStringLiteral("nav-tab-active")));
        run(1s);
        QCOMPARE(m_platform->createdCount(), created);

        // Leaving the section: no resume until it is shown again.
        live()->setPlaybackSurfaceActive(false);
        auto left = probe(live()->pauseForExit());
        run();
        auto skipped = probe(live()->resumeSelectedChannelIfNeeded(QStringLiteral("screen-resumed")));
        run(1s);
        QVERIFY(!live()->activeVideoController());
    }

    void pauseForExitResetsTheBackoff()
    {
        loadAndPlay(false);
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::fail;
        auto sw = probe(live()->switchToChannelById(QStringLiteral("c2")));
        run(2s);
        // Two failures so far: the switch itself and the attempt 2 s later.
        QCOMPARE(live()->reconnectBackoffIndex(), 2);
        auto exit = probe(live()->pauseForExit());
        run();
        QVERIFY(!state().isReconnectPending);
        QCOMPARE(live()->reconnectBackoffIndex(), 0);
        const int created = m_platform->createdCount();
        // Twice the longest wait of 15 s, so a reconnect that had not been cancelled would show up
        // here.
        run(30s);
        QCOMPARE(m_platform->createdCount(), created);
    }

    // ---- variant enrichment -----------------------------------------------------------------------

    void masterExpandedBeforePlay()
    {
        // Returns two variants that rank equally. The first, low, is played, because the order is
        // stable.
        m_repo->enrich = [](const LiveChannel &c) {
            return c.copyWith(std::nullopt, QList<LiveStreamVariant>{variant("low", "http://tv.example/low.m3u8"),
                                                                     variant("high", "http://tv.example/high.m3u8")});
        };
        loadAndPlay();
        // This Xtream channel is enriched once, inside the switch and before playback; no second
        // run follows in the background.
        QCOMPARE(m_repo->enrichCalls, 1);
        QCOMPARE(state().selectedVariantId, std::optional<QString>("low"));
        QCOMPARE(state().selectedChannel()->streamVariants().size(), 2);
    }

    void backgroundEnrichmentOfAnM3uChannel()
    {
        LiveChannel m3u = channel("m1", "news", std::nullopt);
        m3u.setSourceType(LiveSourceType::m3u);
        m_repo->result.catalog.channels = {m3u};
        int calls = 0;
        m_repo->enrich = [&calls](const LiveChannel &c) {
            // Before playing the master is not expanded; the background run expands it.
            if (++calls == 1)
                return c;
            return c.copyWith(std::nullopt, QList<LiveStreamVariant>{variant("r0", "http://tv.example/r0.m3u8"),
                                                                     variant("r1", "http://tv.example/r1.m3u8")});
        };
        // The enrichment needs some duration, otherwise the flag that marks it as running could
        // not be observed.
        m_repo->enrichLatency = 2s;
        loadAndPlay();
        // The first run of 2 s took place inside the switch. The flag now belongs to the second
        // one, which ends 2 s later.
        QVERIFY(state().isEnrichingSelectedChannelVariants);
        run(2s);
        QVERIFY(!state().isEnrichingSelectedChannelVariants);
        QCOMPARE(state().selectedVariantId, std::optional<QString>("r0"));
        QCOMPARE(state().channels().first().streamVariants().size(), 2);
    }

    // An enrichment that outlives its catalogue is dropped.
    void enrichmentOfAReplacedCatalogueIsDropped()
    {
        LiveChannel m3u = channel("m1", "news", std::nullopt);
        m3u.setSourceType(LiveSourceType::m3u);
        m_repo->result.catalog.channels = {m3u};
        int calls = 0;
        m_repo->enrich = [&calls](const LiveChannel &c) {
            if (++calls == 1)
                return c;
            LiveChannel stale =
                c.copyWith(std::nullopt, QList<LiveStreamVariant>{variant("old0", "http://tv.example/old0.m3u8"),
                                                                  variant("old1", "http://tv.example/old1.m3u8")});
            // The late answer carries another name as well as variants, so the test can tell
            // whether any part of it reached the new list.
            stale.setName(QStringLiteral("Old name"));
            return stale;
        };
        m_repo->enrichLatency = 4s;
        loadAndPlay(); // the first enrichment runs inside the switch
        QVERIFY(state().isEnrichingSelectedChannelVariants);
        // The background enrichment is running; the catalogue is reloaded meanwhile.
        auto reload = probe(live()->loadCatalog(false));
        // One second more than the enrichment takes, so its answer has arrived by the time of the
        // checks. Autoplay is off for the reload, so no start-up switch asks for variants again.
        run(5s);
        QVERIFY(reload->done);
        QCOMPARE(state().channels().first().name(), QStringLiteral("Channel m1"));
        QVERIFY(state().channels().first().streamVariants().isEmpty());
    }

    // ---- disposal ----------------------------------------------------------------------------------

    void invalidationDisposesTheController()
    {
        loadAndPlay();
        FakeVideoEngine *playing = activeEngine();
        // Tracks the old controller without owning it, so the test can see both when it is
        // disposed and when it is deleted.
        QPointer<LiveTvController> old = live();
        const int hooks = PlaybackRegistry::instance().lifecycleHookCount();
        m_container->invalidate(liveTvControllerProvider);
        QVERIFY(old->isDisposed());
        // The lifecycle hook must go at once: the registry would otherwise call a controller that
        // is about to be deleted.
        QCOMPARE(PlaybackRegistry::instance().lifecycleHookCount(), hooks - 1);
        // The object still exists until its deferred deletion, and calls that reach it in between
        // must do no harm.
        old->showTopBar();
        old->toggleTopBarVisibility();
        run(1s);
        QVERIFY(playing->isDisposed());
        QVERIFY(PlaybackRegistry::instance().activeVideoPlayers().isEmpty());
        // Deferred deletion waits for an event loop. The test does not return to one here, so the
        // event is sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
        m_live.clear();
        QVERIFY(!live()->isInitialized());
    }

    void disposeDuringASwitch()
    {
        loadAndPlay(false);
        m_platform->behaviour.initializeDelay = 5s;
        auto sw = probe(live()->switchToChannelById(QStringLiteral("c2")));
        // Leaves the switch waiting on an engine that needs 4 s more, so the controller goes away
        // in the middle of it.
        run(1s);
        m_container->invalidate(liveTvControllerProvider);
        run(10s);
        // The task of the interrupted switch must still end, and the engine it was waiting for
        // must be neither left open nor left registered.
        QVERIFY(sw->done);
        QCOMPARE(liveEngines(), 0);
        QVERIFY(PlaybackRegistry::instance().activeVideoPlayers().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLiveTvController)
#include "tst_live_tv_controller.moc"
