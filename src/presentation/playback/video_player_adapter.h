#pragma once

#include "platform/async/clock.h"
#include "platform/async/shared_task.h"
#include "platform/media/video_player_engine.h"

#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class VideoPlayerController;
using VideoPlayerControllerPtr = std::shared_ptr<VideoPlayerController>;

// The system's player handle: one engine controller for one network stream, its value mirrored
// and its operations guarded. Operations other than initialise and the waits do nothing before
// initialisation or after disposal. UI thread only.
//
// Handles are shared (VideoPlayerControllerPtr); whoever created one disposes it. A coroutine
// that holds a handle across an await keeps it alive, so it resumes into valid memory even when
// the handle was disposed meanwhile.
class VideoPlayerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Player handles are made by the players")

    Q_PROPERTY(bool isInitialized READ isInitialized NOTIFY valueChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY valueChanged)
    Q_PROPERTY(bool isBuffering READ isBuffering NOTIFY valueChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY valueChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY valueChanged)
    Q_PROPERTY(QSizeF size READ size NOTIFY valueChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY valueChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY valueChanged)
    Q_PROPERTY(QString errorDescription READ errorDescription NOTIFY valueChanged)
    Q_PROPERTY(bool isDisposed READ isDisposed NOTIFY disposedChanged)
    Q_PROPERTY(VideoPlayerEngine *engine READ engine CONSTANT)

public:
    // A handle for a network stream; its engine controller comes from the registered platform.
    [[nodiscard]] static VideoPlayerControllerPtr networkUrl(const QUrl &url, const VideoHttpHeaders &headers,
                                                             VideoViewType viewType,
                                                             std::optional<VideoFormat> formatHint = std::nullopt,
                                                             std::optional<QString> debugLabel = std::nullopt);
    ~VideoPlayerController() override;

    [[nodiscard]] const VideoPlayerValue &value() const { return m_value; }
    [[nodiscard]] const QUrl &dataSource() const { return m_dataSource; }
    [[nodiscard]] const VideoHttpHeaders &httpHeaders() const { return m_httpHeaders; }
    [[nodiscard]] VideoViewType viewType() const { return m_viewType; }
    [[nodiscard]] const std::optional<QString> &debugLabel() const { return m_debugLabel; }
    [[nodiscard]] VideoPlayerEngine *engine() const { return m_engine.get(); }
    [[nodiscard]] bool isDisposed() const { return m_isDisposed; }
    // An initialisation is running.
    [[nodiscard]] bool isInitializing() const { return m_initializeInFlight.has_value(); }

    // Fails with StateError("Controller disposed") after disposal; shared while one runs; a call
    // after a failed one starts a new attempt.
    QCoro::Task<> initialize();
    QCoro::Task<> play();
    QCoro::Task<> pause();
    // A negative position seeks to 0.
    QCoro::Task<> seekTo(std::chrono::microseconds position);
    // Clamped to 0..1.
    QCoro::Task<> setVolume(double volume);
    QCoro::Task<> setLooping(bool looping);
    // Pauses and rewinds; never fails.
    QCoro::Task<> stop();
    // Idempotent; never fails. A pending first-frame wait completes.
    QCoro::Task<> dispose();
    // Completes when the value is ready to be shown (or 900 ms after the last call once
    // initialised); fails with the value's error.
    QCoro::Task<> waitUntilFirstFrameRendered();
    // Completes once the value has usable geometry; gives up after 2 s with
    // StateError("No video frames detected").
    QCoro::Task<> waitUntilVideoGeometryAvailable();
    [[nodiscard]] bool isAudioTrackSupportAvailable() const { return false; }

    [[nodiscard]] bool isInitialized() const { return m_value.isInitialized; }
    [[nodiscard]] bool isPlaying() const { return m_value.isPlaying; }
    [[nodiscard]] bool isBuffering() const { return m_value.isBuffering; }
    [[nodiscard]] qint64 positionMs() const;
    [[nodiscard]] qint64 durationMs() const;
    [[nodiscard]] QSizeF size() const { return m_value.size; }
    [[nodiscard]] double aspectRatio() const { return m_value.aspectRatio(); }
    [[nodiscard]] bool hasError() const { return m_value.hasError(); }
    [[nodiscard]] QString errorDescription() const { return m_value.errorDescription.value_or(QString()); }

    // Readiness for reveal: initialised and (an error, or playing, or not buffering).
    [[nodiscard]] static bool isReadyForReveal(const VideoPlayerValue &value);
    // Initialised, and either a real frame size or a positive finite aspect ratio.
    [[nodiscard]] static bool hasUsableVideoGeometry(const VideoPlayerValue &value);
    // The URL as the debug line shows it: credentials masked, trimmed, cut after 220 characters.
    [[nodiscard]] static QString preview(const QUrl &url);

signals:
    void valueChanged();
    void disposedChanged();
    // A view cannot show the picture (the value's error says so too); the next view retries.
    void renderFailed(const QString &message);

private:
    struct FirstFrameWait;

    VideoPlayerController(QUrl url, VideoViewType viewType, std::optional<QString> debugLabel);

    QCoro::Task<> initializeImpl();
    QCoro::Task<> watchInitialize(SharedTask<> task, quint64 serial);
    void handleDelegateValueChanged();
    void syncFromDelegate();
    void armFirstFrameFallback();
    void debugLog(const QString &message) const;

    QUrl m_dataSource;
    VideoHttpHeaders m_httpHeaders;
    VideoViewType m_viewType = VideoViewType::textureView;
    std::optional<QString> m_debugLabel;
    std::unique_ptr<VideoPlayerEngine> m_engine;
    QMetaObject::Connection m_delegateListener;
    std::optional<SharedTask<>> m_initializeInFlight;
    quint64 m_initializeSerial = 0;
    bool m_isDisposed = false;
    std::shared_ptr<FirstFrameWait> m_firstFrameWaiter;
    TimerHandle m_firstFrameFallbackTimer;
    VideoPlayerValue m_value;
};

// The movie and series players' guess of a stream's format from its URL text (path, query and
// all, in lower case): ".m3u8" HLS, ".mpd" DASH, ".ism" or "manifest" Smooth Streaming, ".mp4",
// ".mkv", ".ts" or ".mov" other, tested in that order; none of them: no hint.
[[nodiscard]] std::optional<VideoFormat> inferMoviePlayerFormatHint(const QString &url);

// "texture" or "platform".
[[nodiscard]] QString videoViewTypeKey(VideoViewType viewType);
// The view types a player tries, in order.
[[nodiscard]] QList<VideoViewType> preferredAndroidVideoViewTypes(bool isTv);
