#pragma once

#include "platform/async/clock.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/start_detached.h"
#include "platform/media/video_player_value.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_handle.h"
#include "presentation/controllers/live_channel_list_model.h"
#include "presentation/controllers/live_tv_view_state.h"
#include "presentation/playback/playback_recovery.h"
#include "presentation/playback/playback_recovery_loop.h"
#include "presentation/playback/video_player_adapter.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class LiveTvRepository;

// Why live playback is started or switched.
enum class LivePlaybackTransitionReason { idle, startup, manualSwitch, reconnect, failureRecovery };

[[nodiscard]] QString livePlaybackTransitionReasonName(LivePlaybackTransitionReason reason);

// The controller of the Live TV section: the live catalogue, the selection, the search text, the
// favourite channels, the focused panel, the top bar and the preview playback of the selected
// channel with variant fallback, a stall watchdog and a reconnect loop. It owns every player
// handle it creates. UI thread only; every asynchronous operation checks after each await that
// the controller still lives and that its play session and switch token still hold.
class LiveTvController
    : public Notifier<LiveTvViewState>
    , private PlaybackRecoveryLoop::Host {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through LiveTvControllerHandle")
    Q_PROPERTY(bool isCatalogLoading READ isCatalogLoading NOTIFY stateChanged)
    Q_PROPERTY(QString catalogErrorMessage READ catalogErrorMessage NOTIFY stateChanged)
    Q_PROPERTY(bool isPlayerLoading READ isPlayerLoading NOTIFY stateChanged)
    Q_PROPERTY(bool isReconnectPending READ isReconnectPending NOTIFY stateChanged)
    Q_PROPERTY(bool isVideoVisible READ isVideoVisible NOTIFY stateChanged)
    Q_PROPERTY(bool isTopBarVisible READ isTopBarVisible NOTIFY stateChanged)
    Q_PROPERTY(bool isInitialized READ isInitialized NOTIFY stateChanged)
    Q_PROPERTY(bool isEnrichingSelectedChannelVariants READ isEnrichingSelectedChannelVariants NOTIFY stateChanged)
    Q_PROPERTY(QString selectedCategoryId READ selectedCategoryId NOTIFY stateChanged)
    Q_PROPERTY(QString selectedChannelId READ selectedChannelId NOTIFY stateChanged)
    Q_PROPERTY(QString selectedVariantId READ selectedVariantId NOTIFY stateChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY stateChanged)
    Q_PROPERTY(QString catalogInfoMessage READ catalogInfoMessage NOTIFY stateChanged)
    Q_PROPERTY(int focusRegion READ focusRegionValue NOTIFY stateChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY stateChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY stateChanged)
    Q_PROPERTY(int selectedVisibleChannelIndex READ selectedVisibleChannelIndex NOTIFY stateChanged)
    Q_PROPERTY(int channelCount READ channelCount NOTIFY stateChanged)
    Q_PROPERTY(int favoriteChannelCount READ favoriteChannelCount NOTIFY stateChanged)
    Q_PROPERTY(LiveChannelListModel *visibleChannels READ visibleChannelsModel CONSTANT)
    Q_PROPERTY(LiveCategoryListModel *categories READ categoriesModel CONSTANT)
    Q_PROPERTY(VideoPlayerController *activeVideoController READ activeVideoControllerObject NOTIFY
                   activeVideoControllerChanged)
    Q_PROPERTY(QString playerError READ playerErrorText NOTIFY playerErrorChanged)

public:
    static constexpr std::chrono::milliseconds topBarDuration{3000};
    static constexpr std::chrono::milliseconds catalogTimeout{25000};
    static constexpr std::chrono::milliseconds initializeTimeout{18000};
    static constexpr std::chrono::milliseconds firstFrameTimeout{1200};
    static constexpr std::chrono::milliseconds revealSettle{180};
    // The player handle's own limit for usable geometry.
    static constexpr std::chrono::milliseconds geometryTimeout{2000};
    static constexpr std::chrono::milliseconds watchdogPeriod = PlaybackRecovery::watchdogPeriod;

    LiveTvController();
    ~LiveTvController() override;

    // QML properties.
    [[nodiscard]] bool isCatalogLoading() const { return state().isCatalogLoading; }
    [[nodiscard]] QString catalogErrorMessage() const { return state().catalogErrorMessage.value_or(QString()); }
    [[nodiscard]] bool isPlayerLoading() const { return state().isPlayerLoading; }
    [[nodiscard]] bool isReconnectPending() const { return state().isReconnectPending; }
    [[nodiscard]] bool isVideoVisible() const { return state().isVideoVisible; }
    [[nodiscard]] bool isTopBarVisible() const { return state().isTopBarVisible; }
    [[nodiscard]] bool isInitialized() const { return state().isInitialized; }
    [[nodiscard]] bool isEnrichingSelectedChannelVariants() const { return state().isEnrichingSelectedChannelVariants; }
    [[nodiscard]] QString selectedCategoryId() const { return state().selectedCategoryId; }
    [[nodiscard]] QString selectedChannelId() const { return state().selectedChannelId.value_or(QString()); }
    [[nodiscard]] QString selectedVariantId() const { return state().selectedVariantId.value_or(QString()); }
    [[nodiscard]] QString sourceName() const { return state().sourceName.value_or(QString()); }
    [[nodiscard]] QString catalogInfoMessage() const { return state().catalogInfoMessage.value_or(QString()); }
    [[nodiscard]] int focusRegionValue() const { return int(state().focusRegion); }
    [[nodiscard]] QString searchQuery() const { return state().searchQuery; }
    [[nodiscard]] bool isSearching() const { return state().isSearching(); }
    [[nodiscard]] int selectedVisibleChannelIndex() const { return state().selectedVisibleChannelIndex(); }
    [[nodiscard]] int channelCount() const { return int(state().channels().size()); }
    [[nodiscard]] int favoriteChannelCount() const { return int(state().favoriteChannels().size()); }
    [[nodiscard]] LiveChannelListModel *visibleChannelsModel() { return &m_visibleChannelsModel; }
    [[nodiscard]] LiveCategoryListModel *categoriesModel() { return &m_categoriesModel; }

    // The handle that now plays the selected channel, or none.
    [[nodiscard]] const VideoPlayerControllerPtr &activeVideoController() const { return m_activeVideoController; }
    [[nodiscard]] VideoPlayerController *activeVideoControllerObject() const { return m_activeVideoController.get(); }
    // The error text for the video surfaces: why the selected channel failed to open, until the
    // next attempt starts.
    [[nodiscard]] const std::optional<QString> &playerErrorNotifier() const { return m_playerErrorNotifier; }
    [[nodiscard]] QString playerErrorText() const { return m_playerErrorNotifier.value_or(QString()); }

    // What QML calls: each starts the operation below without waiting for it.
    Q_INVOKABLE void initialize() { startDetached(initializeIfNeeded(), u"LiveTvController", u"initializeIfNeeded"); }
    Q_INVOKABLE void reload(bool autoPlay)
    {
        startDetached(loadCatalog(autoPlay), u"LiveTvController", u"loadCatalog");
    }
    Q_INVOKABLE void playChannel(const QString &channelId)
    {
        startDetached(switchToChannelById(channelId), u"LiveTvController", u"switchToChannelById");
    }
    Q_INVOKABLE void zap(int step) { startDetached(zapChannel(step), u"LiveTvController", u"zapChannel"); }
    Q_INVOKABLE void retry() { startDetached(retryPlayback(), u"LiveTvController", u"retryPlayback"); }
    Q_INVOKABLE void routeVisible() { startDetached(handleRouteVisible(), u"LiveTvController", u"handleRouteVisible"); }
    Q_INVOKABLE void routeCovered() { startDetached(handleRouteCovered(), u"LiveTvController", u"handleRouteCovered"); }
    Q_INVOKABLE void exitPlayback() { startDetached(pauseForExit(), u"LiveTvController", u"pauseForExit"); }
    Q_INVOKABLE void resume(const QString &reason)
    {
        startDetached(resumeSelectedChannelIfNeeded(reason), u"LiveTvController", u"resumeSelectedChannelIfNeeded");
    }
    // A LiveTvFocusRegion value.
    Q_INVOKABLE void setFocusRegionValue(int region) { setFocusRegion(LiveTvFocusRegion(qBound(0, region, 2))); }

    // Catalogue.
    QCoro::Task<> initializeIfNeeded();
    QCoro::Task<> loadCatalog(bool autoPlay);

    // Selection, search, favourites.
    QCoro::Task<> switchToChannelById(QString channelId);
    QCoro::Task<> zapChannel(int step);
    Q_INVOKABLE void selectCategory(const QString &categoryId);
    // Shows another folder in place of a selected category that the screen cannot show, leaving
    // the selected channel (and what plays) as it is: the start-up channel, the last one
    // watched, is not replaced by the folder's first channel.
    void showCategoryKeepingChannel(const QString &categoryId);
    Q_INVOKABLE void searchChannels(const QString &query);
    Q_INVOKABLE void clearChannelSearch();
    void setFavoriteChannels(const QList<LiveChannel> &channels);

    // Focus and the top bar.
    void setFocusRegion(LiveTvFocusRegion region);
    Q_INVOKABLE void registerUserInteraction();
    Q_INVOKABLE void showTopBar();
    Q_INVOKABLE void toggleTopBarVisibility();

    // Playback requests of the screen and the fullscreen page.
    QCoro::Task<> retryPlayback();
    Q_INVOKABLE void reportSurfacePlaybackError(const QString &message);
    QCoro::Task<> handleRouteVisible();
    QCoro::Task<> handleRouteCovered();
    QCoro::Task<> pauseForExit();
    QCoro::Task<> resumeSelectedChannelIfNeeded(QString reason);
    Q_INVOKABLE void setPlaybackSurfaceActive(bool active);

    // Tears the controller down; the provider's on-dispose hook. Idempotent.
    void dispose();

    // Test support: the current play session and switch token.
    [[nodiscard]] int playSessionId() const { return m_playSessionId; }
    [[nodiscard]] int switchToken() const { return m_switchToken; }
    [[nodiscard]] LivePlaybackTransitionReason playbackTransitionReason() const { return m_playbackTransitionReason; }
    [[nodiscard]] int reconnectBackoffIndex() const { return m_recovery.schedule().backoffIndex(); }
    [[nodiscard]] std::optional<qint64> reconnectDueAt() const { return m_recovery.schedule().dueAtMs(); }
    [[nodiscard]] bool isPlaybackSurfaceActive() const { return m_playbackSurfaceActive; }
    [[nodiscard]] bool isDisposed() const { return m_isDisposed; }

signals:
    void activeVideoControllerChanged();
    void playerErrorChanged();

protected:
    LiveTvViewState build(Ref ref) override;

private:
    void log(const QString &message) const;
    void publish(LiveTvViewState::Changes changes);
    void publishState(LiveTvViewState next);
    void clearPlayerErrorNotifier();
    void setPlayerErrorNotifier(const QString &text);
    void setActiveVideoController(VideoPlayerControllerPtr handle);
    void syncModels();
    [[nodiscard]] std::shared_ptr<LiveTvRepository> repository() const;

    // Catalogue and selection helpers.
    [[nodiscard]] QString pickStartupCategoryId(const QList<LiveCategory> &categories) const;
    [[nodiscard]] std::optional<LiveChannel> pickPreferredChannel(const QList<LiveChannel> &channels);
    [[nodiscard]] static LiveChannel pickStartupChannelForCategory(const LiveChannel &channel,
                                                                   const QString &categoryId,
                                                                   const QList<LiveChannel> &channels);
    [[nodiscard]] const LiveChannel *findChannelById(const QString &id) const;
    [[nodiscard]] QString selectedCategoryIdForChannelSwitch(const LiveChannel &channel) const;
    [[nodiscard]] QList<LiveChannel> channelsForCategory(const QString &id) const;
    void replaceChannelInState(const LiveChannel &channel);
    [[nodiscard]] LiveTvViewState syncSelectedChannelInState(const LiveChannel &channel) const;
    void persistLastCategoryPreference(const QString &categoryId);
    void persistLastChannelPreference(const LiveChannel &channel);

    // Sessions and switching.
    int beginPlaySession(const QString &trigger, LivePlaybackTransitionReason reason);
    void invalidatePlaySession(const QString &reason);
    void setPlaybackTransitionReason(LivePlaybackTransitionReason reason, const QString &source);
    [[nodiscard]] bool isStalePlaySession(int session) const;
    [[nodiscard]] bool isStaleSwitch(int session, int token) const;
    void prepareForDirectPlaybackRequest(const QString &reason);
    void disposeSupersededHandle();
    QCoro::Task<> switchToChannel(QString channelId, LivePlaybackTransitionReason reason,
                                  std::optional<QString> preferredVariantId);
    QCoro::Task<> performSwitch(LiveChannel channel, int session, std::optional<QString> preferredVariantId,
                                bool showLoader, LivePlaybackTransitionReason reason);
    // The channel with the variants of its master playlist; none when reading it failed, the
    // controller went away or the catalogue was replaced meanwhile.
    QCoro::Task<std::optional<LiveChannel>> currentEnrichment(LiveChannel channel);
    QCoro::Task<LiveChannel> prepareChannelForPlayback(LiveChannel channel, int session, int token);
    QCoro::Task<> seekToLiveEdgeIfPossible(VideoPlayerControllerPtr handle, int session, QString reason);
    QCoro::Task<> enrichSelectedChannelVariantsIfNeeded(QString channelId, int token);
    QCoro::Task<> runVariantEnrichment(LiveChannel channel, int token);
    QCoro::Task<> releaseCurrentVideoController();

    // Health, watchdog, reconnect, probe.
    void attachActiveVideoListener(const VideoPlayerControllerPtr &handle, int session);
    void detachActiveVideoListener();
    void handleActiveValueChanged(int session, const VideoPlayerController *handle);
    void startStallWatchdog(const VideoPlayerControllerPtr &handle, int session);
    void stopStallWatchdog(const QString &reason);
    QCoro::Task<> handlePlaybackInterruption(QString details, int session, QString kind);
    void scheduleReconnect(int session, const QString &reason, bool immediate = false);
    void cancelReconnectTimer(const QString &reason);
    void stopReconnectFlow(const QString &reason, bool resetBackoff = true);
    void stopReachabilityProbe(const QString &reason);

    // PlaybackRecoveryLoop::Host.
    [[nodiscard]] QString recoveryTag() const override;
    void recoveryLog(const QString &line) const override;
    [[nodiscard]] QString recoverySubject() const override;
    [[nodiscard]] QString recoverySessionSuffix(int session) const override;
    [[nodiscard]] QString recoveryTarget() const override;
    [[nodiscard]] bool isCurrentRecoverySession(int session) const override;
    [[nodiscard]] bool wantsRecovery(int session) const override;
    [[nodiscard]] bool isWatchedHandle(int session, const VideoPlayerController *handle) const override;
    [[nodiscard]] bool isSwitchRunning() const override;
    [[nodiscard]] bool isRecoveryPlaybackEnded(const VideoPlayerValue &value) const override;
    [[nodiscard]] bool shouldProbeReachability(int session) const override;
    void onPlaybackInterrupted(const QString &reason) override;
    QCoro::Task<> releaseForRecovery() override;
    void onReconnectScheduled(const QString &reason) override;
    void onReconnectFlowStopped() override;
    QCoro::Task<> runRecoveryAttempt(int session, QString trigger) override;

    // Lifecycle.
    QCoro::Task<> handleAppBackground();
    QCoro::Task<> handleAppForeground();
    QCoro::Task<> pauseActiveVideo();
    // Starts the reload queued while the last load was finishing, if any.
    void runPendingReload();
    // Builds the search texts of a big catalogue on a worker, for the first search.
    void prepareSearchTexts();
    QCoro::Task<> adoptSearchTexts(QList<LiveChannel> channels, std::shared_ptr<const char> origin);

    VideoPlayerControllerPtr m_activeVideoController;
    std::optional<QString> m_playerErrorNotifier;
    TimerHandle m_topBarTimer;
    // The probe's lookup, read when the first reconnect flow needs the probe.
    std::shared_ptr<HostLookup> m_probeLookup;
    PlaybackRecoveryLoop m_recovery;
    int m_switchToken = 0;
    bool m_isDisposed = false;
    bool m_isLoadingCatalog = false;
    // A reload asked for while the start-up channel of a finished catalogue load was still
    // starting: it runs once that load ends (with autoplay when any request asked for it).
    std::optional<bool> m_pendingReloadAutoPlay;
    bool m_preferredChannelConsumed = false;
    bool m_resumeOnForeground = false;
    bool m_playbackSurfaceActive = true;
    int m_playSessionId = 0;
    LivePlaybackTransitionReason m_playbackTransitionReason = LivePlaybackTransitionReason::idle;
    quint64 m_variantEnrichmentInFlight = 0;
    quint64 m_variantEnrichmentRuns = 0;
    // Raised whenever the catalogue is emptied or replaced: enrichment of an older one is dropped.
    quint64 m_catalogGeneration = 0;
    QMetaObject::Connection m_activeVideoListener;
    const VideoPlayerController *m_listenedVideoController = nullptr;
    // The handle the running switch is preparing; disposed as soon as the switch is superseded.
    VideoPlayerControllerPtr m_switchHandle;
    LiveChannelListModel m_visibleChannelsModel;
    LiveCategoryListModel m_categoriesModel;
};

// The Live TV section's controller; invalidating it disposes the controller and the next read
// makes a fresh one.
extern const StateNotifierProvider<LiveTvController> liveTvControllerProvider;

// How the Live TV screen reaches the current controller.
class LiveTvControllerHandle : public ControllerHandle {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LiveTvController *controller READ controller NOTIFY controllerChanged)
public:
    [[nodiscard]] LiveTvController *controller() const { return controllerAs<LiveTvController>(); }
    explicit LiveTvControllerHandle(QObject *parent = nullptr)
        : ControllerHandle(liveTvControllerProvider, parent)
    {}
};
