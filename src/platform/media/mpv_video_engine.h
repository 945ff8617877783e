#pragma once

#include "platform/media/video_player_engine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

struct mpv_handle;
struct mpv_event;
struct mpv_event_property;

// Forwards a callback that libmpv makes on one of its own threads to a queued call of a slot
// on a QObject's thread. The target is cleared (under the lock) before it is destroyed.
class MpvCallbackRelay {
public:
    MpvCallbackRelay(QObject *target, const char *slot)
        : m_target(target)
        , m_slot(slot)
    {}

    // Any thread. Coalesces: one queued call at a time until the target calls rearm().
    void notify();
    // Target's thread, at the start of the slot.
    void rearm() { m_queued.store(false); }
    void detach();

    // For libmpv's C callbacks: `ctx` is an MpvCallbackRelay.
    static void callback(void *ctx);

private:
    std::mutex m_mutex;
    QObject *m_target = nullptr;
    const char *m_slot = nullptr;
    std::atomic<bool> m_queued{false};
};

// One mpv core, shared by its engine (UI thread) and the renderer of the video item (render
// thread) so that it outlives the render context. The last owner's release destroys the core on
// a pool thread: mpv_terminate_destroy can wait for network I/O.
class MpvCore {
public:
    // A configured and initialised core, or null when libmpv cannot create one.
    [[nodiscard]] static std::shared_ptr<MpvCore> create();
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    [[nodiscard]] mpv_handle *handle() const { return m_handle; }

    // Render thread: a render context now exists (or is gone). Video output follows it, because
    // libmpv's video output cannot start without one.
    void setRenderContextAttached(bool attached);
    [[nodiscard]] bool isRenderContextAttached() const { return m_renderAttached.load(); }
    // UI thread: the video track libmpv plays, so that a new render context can bring it back.
    void rememberVideoTrack(qint64 id) { m_videoTrack.store(id); }

    // UI thread: events of the core are announced to `relay` (not owned; must outlive the core or
    // be detached first).
    void setWakeupRelay(std::shared_ptr<MpvCallbackRelay> relay);

private:
    explicit MpvCore(mpv_handle *handle)
        : m_handle(handle)
    {}

    mpv_handle *m_handle = nullptr;
    std::shared_ptr<MpvCallbackRelay> m_wakeup;
    std::atomic<bool> m_renderAttached{false};
    std::atomic<qint64> m_videoTrack{0};
};

// The libmpv backend of an engine controller: one mpv core per controller.
class MpvVideoEngine : public VideoPlayerEngine {
    Q_OBJECT

public:
    explicit MpvVideoEngine(VideoPlayerSource source, QObject *parent = nullptr);
    ~MpvVideoEngine() override;

    QCoro::Task<> initialize() override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> seekTo(std::chrono::microseconds position) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setLooping(bool looping) override;
    QCoro::Task<> dispose() override;

    // The core for the video item; null once disposed.
    [[nodiscard]] std::shared_ptr<MpvCore> core() const { return m_core; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

    // The network schemes a stream may use; others are refused before libmpv sees them.
    [[nodiscard]] static const QStringList &allowedSchemes();

signals:
    void disposed();
    void loadSettled();

private:
    friend struct MpvPropertyTable;
    enum class LoadState { idle, loading, loaded, failed };

    Q_INVOKABLE void drainEvents();
    void handleEvent(const mpv_event &event);
    void handlePropertyChange(quint64 id, const mpv_event_property &property);
    void handleEndFile(const mpv_event &event);
    void completeLoadIfReady();
    void failLoad(const VideoPlayerException &error);
    void publish(bool flushPosition);
    void flushPosition();
    void shutDown();
    void setFlag(const char *name, bool on);
    void command(std::initializer_list<const char *> args);
    [[nodiscard]] QString maskedUrl() const;

    VideoPlayerSource m_source;
    std::shared_ptr<MpvCore> m_core;
    std::shared_ptr<MpvCallbackRelay> m_relay;
    LoadState m_loadState = LoadState::idle;
    std::exception_ptr m_loadError;
    bool m_disposed = false;

    // Mirror of the observed properties.
    bool m_pause = true;
    bool m_pausedForCache = false;
    bool m_seeking = false;
    bool m_eofReached = false;
    bool m_fileLoaded = false;
    bool m_restarted = false;
    bool m_durationAsked = false;
    bool m_durationAnswered = false;
    bool m_playIntent = false;
    double m_timePos = 0;
    double m_duration = 0;
    qint64 m_width = 0;
    qint64 m_height = 0;
    std::optional<QString> m_error;
    QStringList m_recentErrors;

    QElapsedTimer m_sincePositionPublish;
    QTimer m_positionTimer;
};

class MpvVideoPlatform : public VideoPlayerPlatform {
public:
    [[nodiscard]] std::unique_ptr<VideoPlayerEngine> createNetworkEngine(const VideoPlayerSource &source) override;
};
