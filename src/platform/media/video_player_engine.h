#pragma once

#include "platform/media/video_player_value.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

// One engine controller: the native player of one network stream. Lives on the UI thread; every
// operation returns at once or suspends, never blocks. valueChanged() is emitted on the UI thread
// after value() has changed.
class VideoPlayerEngine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Engine controllers are made by the player handles")

public:
    explicit VideoPlayerEngine(QObject *parent = nullptr);
    ~VideoPlayerEngine() override;

    [[nodiscard]] const VideoPlayerValue &value() const { return m_value; }

    // Opens the stream paused; completes once its metadata is known, or throws
    // VideoPlayerException.
    virtual QCoro::Task<> initialize() = 0;
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> seekTo(std::chrono::microseconds position) = 0;
    // 0..1.
    virtual QCoro::Task<> setVolume(double volume) = 0;
    virtual QCoro::Task<> setLooping(bool looping) = 0;
    // Releases the native player; the value stops changing. Never blocks the UI thread.
    virtual QCoro::Task<> dispose() = 0;

signals:
    void valueChanged();
    // The picture cannot be shown in a view (the value's error says the same); a view that
    // attaches later tries again.
    void renderFailed(const QString &message);

protected:
    // Emits valueChanged() when `value` differs from the current one.
    void setValue(const VideoPlayerValue &value);

private:
    VideoPlayerValue m_value;
};

// What an engine controller is created for.
struct VideoPlayerSource {
    QString url;
    std::optional<VideoFormat> formatHint;
    VideoHttpHeaders headers;
    VideoViewType viewType = VideoViewType::textureView;
};

// The schemes of the network streams an engine opens: http, https, rtmp, rtmps, rtsp, udp, rtp.
[[nodiscard]] const QStringList &playableStreamSchemes();
// Whether an engine may open `url`: valid, one of those schemes, and a host ("http:/../x.mp4"
// has none and would reach a local file).
[[nodiscard]] bool isPlayableStreamUrl(const QUrl &url);

// Makes engine controllers. The application uses the libmpv backend; tests install a fake.
class VideoPlayerPlatform {
public:
    VideoPlayerPlatform() = default;
    virtual ~VideoPlayerPlatform();
    VideoPlayerPlatform(const VideoPlayerPlatform &) = delete;
    VideoPlayerPlatform &operator=(const VideoPlayerPlatform &) = delete;

    [[nodiscard]] virtual std::unique_ptr<VideoPlayerEngine> createNetworkEngine(const VideoPlayerSource &source) = 0;

    // The registered platform; the libmpv backend unless another one was installed.
    [[nodiscard]] static VideoPlayerPlatform &instance();
    // Installs `platform` (not owned); nullptr restores the libmpv backend. UI thread only.
    static void setInstance(VideoPlayerPlatform *platform);
};

// Installs a platform for one scope (tests).
class VideoPlayerPlatformOverride {
public:
    explicit VideoPlayerPlatformOverride(VideoPlayerPlatform &platform);
    ~VideoPlayerPlatformOverride();
    VideoPlayerPlatformOverride(const VideoPlayerPlatformOverride &) = delete;
    VideoPlayerPlatformOverride &operator=(const VideoPlayerPlatformOverride &) = delete;

private:
    VideoPlayerPlatform *m_previous = nullptr;
};
