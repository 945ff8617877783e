#pragma once

#include "platform/async/clock.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/start_detached.h"
#include "presentation/playback/playback_recovery.h"
#include "presentation/playback/playback_recovery_loop.h"
#include "presentation/playback/video_controller_manager.h"
#include "presentation/playback/video_player_adapter.h"
#include "presentation/screens/player/models/player_tracks.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class HostLookup;
class PlaybackRegistry;
class ScreenWakeLock;

// What a player controller uses of the platform. Empty members take the application's own:
// the process-wide registry, the system wake lock and host lookup, the configured probe host.
struct PlayerServices {
    PlaybackRegistry *registry = nullptr;
    ScreenWakeLock *wakeLock = nullptr;
    HostLookup *hostLookup = nullptr;
    QString probeHost;
};

// The playback state of one movie player screen. The screen creates it, calls initialize() and
// disposes it when it closes. It plays the stream by trying candidate URLs derived from it, each
// with the player's headers and then with none; keeps the screen awake while video plays; and
// recovers by itself: a 2 s watchdog and the value listener turn stalls and player errors into
// a reconnect loop (back-off 2, 5, 10, 15 s, brought forward by the reachability probe when the
// network comes back) that resumes at the last position. A title that never started stops after
// a few failed attempts with errorMessage set, so the screen can offer Retry.
// The screen drives it through the properties and invokable actions below; C++ and tests await
// the coroutine versions. UI thread only.
class MoviePlayerController
    : public QObject
    , private PlaybackRecoveryLoop::Host {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Player controllers are made by the player screens")

    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isReconnecting READ isReconnecting NOTIFY isReconnectingChanged)
    // Empty while there is none.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged)
    Q_PROPERTY(bool isFullscreen READ isFullscreen NOTIFY isFullscreenChanged)
    Q_PROPERTY(int selectedAudioTrackIndex READ selectedAudioTrackIndex NOTIFY selectedAudioTrackIndexChanged)
    Q_PROPERTY(int selectedSubtitleTrackIndex READ selectedSubtitleTrackIndex NOTIFY selectedSubtitleTrackIndexChanged)
    Q_PROPERTY(bool subtitlesEnabled READ subtitlesEnabled NOTIFY selectedSubtitleTrackIndexChanged)
    Q_PROPERTY(QStringList audioTrackLabels READ audioTrackLabels CONSTANT)
    // The active player handle, for the video surface; null while there is none.
    Q_PROPERTY(VideoPlayerController *videoController READ videoController NOTIFY videoControllerChanged)
    Q_PROPERTY(QString streamUrl READ streamUrl NOTIFY streamUrlChanged)

public:
    static constexpr std::chrono::milliseconds controlsAutoHide{3000};
    static constexpr std::chrono::milliseconds streamPreloadDelay{350};
    // Consecutive failed reconnect attempts after which a title that never played gives up.
    static constexpr int neverStartedAttemptLimit = 5;

    MoviePlayerController(bool isTvMode, QString streamUrl, PlayerServices services = {}, QObject *parent = nullptr);
    ~MoviePlayerController() override;

    // "User-Agent": "Mozilla/5.0 (Android TV; Orvane Player)", "Accept": "*/*".
    [[nodiscard]] static const VideoHttpHeaders &defaultHeaders();
    // The URL itself, then the same URL with its last path segment's extension changed.
    [[nodiscard]] static QStringList buildCandidateUrls(const QString &url);
    // URL + "#" + the headers sorted by name as name:value joined by "|" + "#" + view type key.
    [[nodiscard]] static QString buildControllerKey(const QString &url, const VideoHttpHeaders &headers,
                                                    VideoViewType viewType);
    // Makes an uninitialised handle; fails with StreamUrlFormatError for a URL without a scheme.
    [[nodiscard]] static QCoro::Task<VideoPlayerControllerPtr>
    buildNetworkController(VideoHttpHeaders headers, QString url, VideoViewType viewType);
    // The text of a failed start, and of a failure while playing.
    [[nodiscard]] static QString describeInitializationError(const std::exception_ptr &error);
    [[nodiscard]] static QString describeRuntimePlaybackError(const std::exception_ptr &error);
    [[nodiscard]] static QString describeRuntimePlaybackError(const QString &description);
    // Duration known and reached, neither playing nor buffering.
    [[nodiscard]] static bool isPlaybackEnded(const VideoPlayerValue &value);

    // Actions of the screen.
    virtual QCoro::Task<> initialize();
    QCoro::Task<> retry();
    QCoro::Task<bool> replaceStream(QString url);
    QCoro::Task<> playPause();
    QCoro::Task<> seekTo(std::chrono::microseconds position);
    QCoro::Task<> seekBySeconds(int seconds);
    QCoro::Task<> pauseForAppLifecycle();
    // `reason`: "appResumed" or "routeVisible".
    QCoro::Task<> resumePlaybackIfNeeded(QString reason);
    virtual void handlePlaybackCompleted();
    void reportSurfacePlaybackError(const QString &message);
    void registerInteraction();
    void showControlsOverlay();
    virtual void hideControlsOverlay();
    void toggleControlsOverlay();
    QCoro::Task<> enterFullscreenMode();
    QCoro::Task<> toggleFullscreen();
    QCoro::Task<> exitFullscreenMode();
    QCoro::Task<bool> selectAudioTrack(int index);
    QCoro::Task<bool> selectSubtitleTrack(int index);
    QCoro::Task<bool> toggleSubtitles();
    virtual void dispose();

    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] bool isReconnecting() const { return m_isReconnecting; }
    [[nodiscard]] QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    [[nodiscard]] bool hasErrorMessage() const { return m_errorMessage.has_value(); }
    [[nodiscard]] bool controlsVisible() const { return m_controlsVisible; }
    [[nodiscard]] bool isFullscreen() const { return m_isFullscreen; }
    [[nodiscard]] int selectedAudioTrackIndex() const { return m_selectedAudioTrackIndex; }
    [[nodiscard]] int selectedSubtitleTrackIndex() const { return m_selectedSubtitleTrackIndex; }
    [[nodiscard]] bool subtitlesEnabled() const { return m_selectedSubtitleTrackIndex >= 0; }
    [[nodiscard]] VideoPlayerController *videoController() const { return m_manager->activeController(); }
    [[nodiscard]] const VideoPlayerControllerPtr &activeVideoController() const { return m_manager->active(); }
    [[nodiscard]] QString streamUrl() const { return m_streamUrl; }
    [[nodiscard]] bool isTvMode() const { return m_isTvMode; }
    [[nodiscard]] const QList<PlayerAudioTrack> &audioTracks() const { return m_audioTracks; }
    [[nodiscard]] QStringList audioTrackLabels() const;
    [[nodiscard]] const QList<PlayerSubtitleTrack> &subtitleTracks() const { return m_subtitleTracks; }

    // The screen's actions from QML: each starts its task above and logs a failure.
    Q_INVOKABLE void startPlayback() { startDetached(initialize(), className(), u"initialize"); }
    Q_INVOKABLE void retryPlayback() { startDetached(retry(), className(), u"retry"); }
    Q_INVOKABLE void togglePlayPause() { startDetached(playPause(), className(), u"playPause"); }
    Q_INVOKABLE void seekToMs(qint64 positionMs)
    {
        startDetached(seekTo(std::chrono::milliseconds(positionMs)), className(), u"seekTo");
    }
    Q_INVOKABLE void seekBy(int seconds) { startDetached(seekBySeconds(seconds), className(), u"seekBySeconds"); }
    Q_INVOKABLE void pauseForLifecycle()
    {
        startDetached(pauseForAppLifecycle(), className(), u"pauseForAppLifecycle");
    }
    Q_INVOKABLE void resumeIfNeeded(const QString &reason)
    {
        startDetached(resumePlaybackIfNeeded(reason), className(), u"resumePlaybackIfNeeded");
    }
    Q_INVOKABLE void chooseAudioTrack(int index)
    {
        startDetached(selectAudioTrack(index), className(), u"selectAudioTrack");
    }
    Q_INVOKABLE void switchFullscreen() { startDetached(toggleFullscreen(), className(), u"toggleFullscreen"); }
    Q_INVOKABLE void enterFullscreen() { startDetached(enterFullscreenMode(), className(), u"enterFullscreenMode"); }
    Q_INVOKABLE void leaveFullscreen() { startDetached(exitFullscreenMode(), className(), u"exitFullscreenMode"); }
    Q_INVOKABLE void reportSurfaceError(const QString &message) { reportSurfacePlaybackError(message); }
    Q_INVOKABLE void interact() { registerInteraction(); }
    Q_INVOKABLE void showControls() { showControlsOverlay(); }
    Q_INVOKABLE void hideControls() { hideControlsOverlay(); }
    Q_INVOKABLE void toggleControls() { toggleControlsOverlay(); }

    // Recovery state, for the screens' diagnostics and for tests.
    [[nodiscard]] bool isDisposed() const { return m_isDisposed; }
    [[nodiscard]] bool playbackRequested() const { return m_playbackRequested; }
    [[nodiscard]] bool resumeOnReturn() const { return m_resumeOnReturn; }
    [[nodiscard]] bool wakelockHeld() const { return m_wakelockHeld; }
    [[nodiscard]] bool isStallWatchdogRunning() const { return m_recovery.isWatchdogRunning(); }
    [[nodiscard]] bool isReconnectPending() const { return m_recovery.schedule().isPending(); }
    [[nodiscard]] std::optional<qint64> reconnectDueAtMs() const { return m_recovery.schedule().dueAtMs(); }
    [[nodiscard]] int backoffIndex() const { return m_recovery.schedule().backoffIndex(); }
    [[nodiscard]] bool isReachabilityProbeRunning() const { return m_recovery.isProbeRunning(); }
    [[nodiscard]] std::chrono::microseconds lastPosition() const { return m_recovery.health().lastPosition(); }
    [[nodiscard]] VideoControllerManager &controllerManager() const { return *m_manager; }

signals:
    void isLoadingChanged();
    void isReconnectingChanged();
    void errorMessageChanged();
    void controlsVisibleChanged();
    void isFullscreenChanged();
    void selectedAudioTrackIndexChanged();
    void selectedSubtitleTrackIndexChanged();
    void videoControllerChanged();
    void streamUrlChanged();

protected:
    // Plays `url` through the candidates; answers whether one became active.
    QCoro::Task<bool> replaceController(bool autoplay, QString url,
                                        std::chrono::microseconds resumeFrom = std::chrono::microseconds(0));
    // Pre-warms up to 2 of `urls` after 350 ms, replacing a pending pre-warm.
    void scheduleStreamPreload(const QStringList &urls);
    // The active handle's position when initialised, else the last position seen.
    [[nodiscard]] std::chrono::microseconds currentResumePosition() const;
    void log(const QString &message) const;
    void setControlsVisible(bool visible);
    // "MoviePlayerController" or "SeriesPlayerController": the tag of the debug lines.
    [[nodiscard]] QString className() const;

private:
    void onActiveControllerChanged();
    void attachVideoListener(const VideoPlayerControllerPtr &handle);
    void detachVideoListener();
    void onVideoValueChanged();

    // Recovery.
    void resetPlaybackHealthTracking(const VideoPlayerValue &value);
    void updatePlaybackHealthTracking(const VideoPlayerValue &value);
    void startStallWatchdog(const VideoPlayerControllerPtr &handle);
    void stopStallWatchdog(const QString &reason);
    QCoro::Task<> handlePlaybackInterruption(QString details, QString reason);
    // Starts an interruption that nobody awaits.
    void interrupt(const QString &details, const QString &reason);
    void scheduleReconnect(const QString &reason, bool immediate = false);
    void stopReconnectFlow(const QString &reason, bool resetBackoff = true);

    // PlaybackRecoveryLoop::Host (one stream, no sessions).
    static constexpr int kRecoverySession = 0;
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
    void onRecoveryProgress() override;
    [[nodiscard]] bool shouldProbeReachability(int session) const override;
    void onPlaybackInterrupted(const QString &reason) override;
    QCoro::Task<> releaseForRecovery() override;
    void onReconnectScheduled(const QString &reason) override;
    void onReconnectFlowStopped() override;
    QCoro::Task<> runRecoveryAttempt(int session, QString trigger) override;

    void scheduleControlsAutoHide();
    void syncWakelockWithValue(const VideoPlayerValue &value);
    void syncWakelockWithController(const VideoPlayerControllerPtr &handle);
    void setWakelockEnabled(bool enabled);

    void setLoading(bool loading);
    void setReconnecting(bool reconnecting);
    void setErrorMessage(std::optional<QString> message);
    void setStreamUrl(const QString &url);

    QList<PlayerAudioTrack> m_audioTracks;
    QList<PlayerSubtitleTrack> m_subtitleTracks;
    QString m_streamUrl;
    bool m_isTvMode = true;
    int m_selectedAudioTrackIndex = 0;
    int m_selectedSubtitleTrackIndex = -1;
    PlaybackRegistry *m_registry = nullptr;
    ScreenWakeLock *m_wakeLock = nullptr;
    HostLookup *m_hostLookup = nullptr;
    std::unique_ptr<VideoControllerManager> m_manager;
    bool m_isLoading = true;
    bool m_isReconnecting = false;
    std::optional<QString> m_errorMessage;
    bool m_controlsVisible = true;
    bool m_isFullscreen = true;

    TimerHandle m_controlsHideTimer;
    TimerHandle m_preloadTimer;
    PlaybackRecoveryLoop m_recovery;

    QMetaObject::Connection m_videoListener;
    VideoPlayerControllerPtr m_listenedController;

    bool m_isDisposed = false;
    bool m_wakelockHeld = false;
    bool m_playbackRequested = false;
    bool m_resumeOnReturn = false;
    bool m_completionHandled = false;
    quint64 m_switchCounter = 0;
    // Raised by every lifecycle pause, so a switch that ends afterwards leaves its handle paused.
    quint64 m_lifecyclePauseCounter = 0;
    // The current stream has played since it was asked for; a stream that never did gives up
    // after neverStartedAttemptLimit failed attempts in a row.
    bool m_streamStarted = false;
    int m_failedAttempts = 0;
    // The switch counter value of the switch that a reconnect attempt runs.
    quint64 m_attemptSwitch = 0;

    // Last: it dies first, so suspended coroutines see the controller gone.
    LifetimeGuard m_guard;
};
