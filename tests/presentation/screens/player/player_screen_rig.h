#pragma once

// One player screen on a navigator in a window for the GL tests, over its own container, store,
// scripted HTTP server and clock. The server serves the HLS clips registered in
// playerScreenRigClips() under "/<folder>/index.m3u8" and "/<folder>/seg<N>.ts"; it can hang
// every request or hold segments from one on. libmpv runs in real time; the screen's and the
// player's timers run on a virtual clock that is moved on with the real one, faster while the
// player only waits.

#include "platform/async/clock.h"
#include "platform/state/provider_container.h"
#include "platform/store/encrypted_file_secure_storage.h"
#include "platform/store/memory_preferences_store.h"
#include "platform/store/secure_key_backend.h"
#include "platform/system/host_lookup.h"
#include "platform/system/screen_wake_lock.h"
#include "presentation/controllers/language_providers.h"
#include "presentation/controllers/preferences_store_provider.h"
#include "presentation/controllers/providers.h"
#include "presentation/localization/app_language.h"
#include "presentation/localization/translation_installer.h"
#include "presentation/navigation/app_navigator.h"
#include "presentation/playback/task_probe.h"
#include "presentation/playback/video_player_adapter.h"
#include "presentation/screens/player/controllers/movie_player_controller.h"
#include "presentation/screens/player/player_screen_state.h"
#include "presentation/services/playback_registry.h"
#include "support/quick_test_host.h"
#include "support/scripted_http_server.h"
#include "support/temp_folder.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHostAddress>
#include <QMap>
#include <QTest>

#include <functional>
#include <memory>

// The clips the rig's server serves, by folder: file name ("index.m3u8", "seg0.ts") to bytes.
inline QMap<QString, QMap<QString, QByteArray>> &playerScreenRigClips()
{
    static QMap<QString, QMap<QString, QByteArray>> clips;
    return clips;
}

class PlayerScreenRig {
public:
    static inline const QString probeHost = QStringLiteral("probe.test");

    PlayerScreenRig(const QByteArray &hostQml, bool arabic, QSize size)
        : m_useClock(clock)
    {
        using namespace std::chrono_literals;
        server.setClock(&clock);
        lookup.setAnswer(probeHost, {QHostAddress(QStringLiteral("192.0.2.7"))});
        PlayerScreenState::setDefaultPlayerServices(PlayerServices{&registry, &wakeLock, &lookup, probeHost});
        PlayerScreenState::setDefaultLifecycleNotifier(&lifecycle);
        secure = std::make_shared<EncryptedFileSecureStorage>(
            folder.path(), nullptr, std::make_shared<FileSecureKeyBackend>(folder.filePath(QStringLiteral("key"))));
        container = std::make_unique<ProviderContainer>();
        container->overrideWithValue(secureStorageProvider, secure);
        container->overrideWithValue(preferencesStoreProvider, std::static_pointer_cast<PreferencesStore>(
                                                                   std::make_shared<MemoryPreferencesStore>()));
        ProviderContainer::setRoot(container.get());
        server.setHandler([this](const RecordedRequest &request) { return answer(request); });
        if (arabic) {
            translations = std::make_unique<TranslationInstaller>(*container);
            auto chosen = probe(container->notifier(languageProvider)->setLanguage(AppLanguage::ar));
            driveUntil([chosen] { return chosen->done; }, 5000);
        }
        host = std::make_unique<QuickTestHost>(hostQml, size);
        if (translations)
            translations->registerEngine(host->view()->engine());
    }

    virtual ~PlayerScreenRig()
    {
        using namespace std::chrono_literals;
        host.reset();
        translations.reset();
        clock.advance(2s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(50);
        ProviderContainer::setRoot(nullptr);
        PlayerScreenState::setDefaultLifecycleNotifier(nullptr);
        PlayerScreenState::setDefaultPlayerServices({});
    }
    PlayerScreenRig(const PlayerScreenRig &) = delete;
    PlayerScreenRig &operator=(const PlayerScreenRig &) = delete;

    [[nodiscard]] QString clipUrl(const QString &clipFolder) const
    {
        return server.url(QLatin1Char('/') + clipFolder + QStringLiteral("/index.m3u8")).toString();
    }

    [[nodiscard]] AppNavigator *flow() const
    {
        return qobject_cast<AppNavigator *>(host->item(QStringLiteral("flow")));
    }

    // Pushes the screen's route and waits for its page.
    QQuickItem *push(const QString &route, const QVariantMap &properties)
    {
        flow()->pushNamed(route, properties);
        driveUntil([&] { return screen() != nullptr; }, 3000);
        return screen();
    }

    [[nodiscard]] QQuickItem *screen() const { return host ? host->item(QStringLiteral("screen")) : nullptr; }
    [[nodiscard]] PlayerScreenState *screenState() const
    {
        QQuickItem *page = screen();
        return page ? page->property("screenState").value<PlayerScreenState *>() : nullptr;
    }
    [[nodiscard]] MoviePlayerController *player() const { return screenState() ? screenState()->player() : nullptr; }
    [[nodiscard]] VideoPlayerController *video() const { return player() ? player()->videoController() : nullptr; }
    [[nodiscard]] qint64 positionMs() const { return video() ? video()->positionMs() : -1; }
    [[nodiscard]] bool playing() const { return video() && video()->isPlaying(); }

    // Real time for libmpv, virtual time for the screen: 20 ms of each per turn, or 500 ms of
    // virtual time while the player only waits (or always, when `fast`).
    bool driveUntil(const std::function<bool()> &done, int limitMs, bool fast = false)
    {
        using namespace std::chrono_literals;
        QElapsedTimer real;
        real.start();
        while (!done()) {
            if (real.elapsed() > limitMs)
                return false;
            QTest::qWait(20);
            MoviePlayerController *p = player();
            VideoPlayerController *h = p ? p->videoController() : nullptr;
            const bool waiting =
                fast || (p && !p->isLoading() && ((h && h->isBuffering()) || (!h && p->isReconnecting())));
            clock.advance(waiting ? 500ms : 20ms);
        }
        return true;
    }
    // Waits on something the screen's own timers bring: bounded by screen time, so a slow machine
    // (fewer turns per real second) still gives the timer its time. `step` is the screen time of
    // one 20 ms turn: more than 20 ms spends less of a short clip waiting.
    bool driveForScreenTime(const std::function<bool()> &done, std::chrono::milliseconds screenTime,
                            std::chrono::milliseconds step = std::chrono::milliseconds(20), int realCapMs = 60000)
    {
        QElapsedTimer real;
        real.start();
        std::chrono::milliseconds passed{0};
        while (!done()) {
            if (passed > screenTime || real.elapsed() > realCapMs)
                return false;
            QTest::qWait(20);
            clock.advance(step);
            passed += step;
        }
        return true;
    }
    // Moves both clocks on by about `ms`.
    void pass(int ms)
    {
        using namespace std::chrono_literals;
        for (int t = 0; t < ms; t += 20) {
            QTest::qWait(20);
            clock.advance(20ms);
        }
    }

    bool playingFrom(qint64 atLeastMs, int limitMs = 20000)
    {
        return driveUntil([&] { return playing() && positionMs() >= atLeastMs; }, limitMs);
    }

    [[nodiscard]] QObject *popup(const QString &name) const { return screen()->findChild<QObject *>(name); }
    [[nodiscard]] bool popupOpen(const QString &name) const
    {
        QObject *p = popup(name);
        return p && p->property("opened").toBool();
    }
    [[nodiscard]] QString focused() const { return host->focusedName(); }

    void shot(const QString &name) { (void)host->screenshot(name); }

    VirtualClock clock{1000000};
    TestSupport::TempFolder folder;
    ScriptedHttpServer server;
    PlaybackRegistry registry;
    FakeScreenWakeLock wakeLock;
    FakeHostLookup lookup;
    AppLifecycleNotifier lifecycle;
    std::shared_ptr<SecureStorage> secure;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<TranslationInstaller> translations;
    std::unique_ptr<QuickTestHost> host;
    bool hangAll = false;
    // Every request answered 404 at once: an error card without waiting for a network time-out.
    bool refuseAll = false;
    bool down = false;
    int firstHeldSegment = 1000000;

private:
    // "/<folder>/index.m3u8" and "/<folder>/seg<N>.ts" of the registered clips.
    std::optional<ScriptedResponse> answer(const RecordedRequest &request) const
    {
        if (hangAll)
            return ScriptedResponse::hang();
        if (refuseAll)
            return ScriptedResponse::bytes("gone", "text/plain", 404);
        const qsizetype slash = request.path.indexOf(QLatin1Char('/'), 1);
        if (!request.path.startsWith(QLatin1Char('/')) || slash < 0)
            return std::nullopt;
        const auto clip = playerScreenRigClips().constFind(request.path.mid(1, slash - 1));
        if (clip == playerScreenRigClips().cend())
            return std::nullopt;
        const QString file = request.path.mid(slash + 1);
        if (file == QLatin1String("index.m3u8"))
            return ScriptedResponse::bytes(clip->value(file), "application/vnd.apple.mpegurl");
        if (!clip->contains(file) || !file.startsWith(QLatin1String("seg")) || !file.endsWith(QLatin1String(".ts")))
            return std::nullopt;
        bool ok = false;
        const int segment = file.mid(3, file.size() - 6).toInt(&ok);
        if (ok && down && segment >= firstHeldSegment)
            return ScriptedResponse::hang();
        return ScriptedResponse::bytes(clip->value(file), "video/mp2t");
    }

    ClockOverride m_useClock;
};
