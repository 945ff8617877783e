#pragma once

#include "platform/media/video_player_engine.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class MpvRenderHub;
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
// thread) so that it outlives the render context. Made and initialised on a thread of its own
// pool; the last owner's release destroys it there too: mpv_terminate_destroy can wait for
// network I/O.
class MpvCore {
public:
    // A configured and initialised core, or null when libmpv cannot create one. Blocks for
    // milliseconds: call it off the UI thread. `demuxerHint` names the FFmpeg demuxer to use
    // ("hls", "dash"); empty leaves libmpv's own probing.
    [[nodiscard]] static std::shared_ptr<MpvCore> create(QByteArray demuxerHint = {});
    // The FFmpeg demuxer a format hint asks for; empty when libmpv should probe.
    [[nodiscard]] static QByteArray demuxerFor(std::optional<VideoFormat> formatHint);
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    [[nodiscard]] mpv_handle *handle() const { return m_handle; }

    // Render thread: a render context now exists (or is gone). Video output follows it, because
    // libmpv's video output cannot start without one.
    void setRenderContextAttached(bool attached);
    // Before the first loadfile: from now on a new render context restarts the video chain.
    void markLoadStarted() { m_loadStarted.store(true); }
    [[nodiscard]] bool isRenderContextAttached() const { return m_renderAttached.load(); }
    // UI thread: the video track libmpv plays, so that a new render context can bring it back.
    void rememberVideoTrack(qint64 id) { m_videoTrack.store(id); }
    // UI thread writes the display size it observes; the render hub reads it (any thread), so
    // the hub never asks libmpv synchronously from its thread.
    void setVideoSize(qint64 width, qint64 height)
    {
        m_videoWidth.store(width);
        m_videoHeight.store(height);
    }
    [[nodiscard]] qint64 videoWidth() const { return m_videoWidth.load(); }
    [[nodiscard]] qint64 videoHeight() const { return m_videoHeight.load(); }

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
    std::atomic<bool> m_loadStarted{false};
    std::atomic<qint64> m_videoTrack{0};
    std::atomic<qint64> m_videoWidth{0};
    std::atomic<qint64> m_videoHeight{0};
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

    // The core for the video item; null until it has been made (off the UI thread) and once
    // disposed.
    [[nodiscard]] std::shared_ptr<MpvCore> core() const { return m_core; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    // A live stream: libmpv cannot seek in it and its size is unknown, or its duration kept
    // growing while it played. Its duration reads 0.
    [[nodiscard]] bool isLive() const;

    // UI thread. A view of this engine appears: the render hub it draws from, made (again, when
    // the last one failed) as needed; null while there is no core. `view` hears of new frames.
    [[nodiscard]] std::shared_ptr<MpvRenderHub> attachView(std::shared_ptr<MpvCallbackRelay> view);
    void detachView(const MpvCallbackRelay *view);
    [[nodiscard]] std::shared_ptr<MpvRenderHub> renderHub() const { return m_renderHub; }

    // The network schemes a stream may use; others are refused before libmpv sees them.
    [[nodiscard]] static const QStringList &allowedSchemes();

signals:
    void disposed();
    void loadSettled();
    // The core has been made (core() is set) or could not be.
    void coreChanged();
    // A new render hub replaced a failed one: views attach to it again.
    void renderHubChanged();

private:
    friend struct MpvPropertyTable;
    enum class LoadState { idle, loading, loaded, failed };
    enum class CoreState { creating, ready, failed };

    // One load attempt's outcome, awaited by every initialize() call of that attempt. The
    // awaiter holds a plain pointer; each waiting frame owns the state, so a waiter never needs
    // the engine after it resumes.
    struct LoadWait {
        bool settled = false;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;

        void settle(std::exception_ptr failure);

        struct Awaiter {
            LoadWait *wait = nullptr;
            bool await_ready() const noexcept { return wait->settled; }
            void await_suspend(std::coroutine_handle<> handle) { wait->waiters.push_back(handle); }
            void await_resume() const noexcept {}
        };
    };

    void onCoreCreated();
    void adoptCore(QFuture<std::shared_ptr<MpvCore>> future);
    Q_INVOKABLE void onRenderStatus();
    void startRenderHub();
    void startLoad();
    void askLoadFacts();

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
    QFutureWatcher<std::shared_ptr<MpvCore>> m_coreWatcher;
    CoreState m_coreState = CoreState::creating;
    std::shared_ptr<MpvCore> m_core;
    std::shared_ptr<MpvCallbackRelay> m_relay;
    std::shared_ptr<MpvRenderHub> m_renderHub;
    std::shared_ptr<MpvCallbackRelay> m_renderStatus;
    // Why the picture cannot be shown; part of the value's error.
    std::optional<QString> m_renderError;
    // A view has asked for the picture: render failures are reported from then on.
    bool m_viewAttached = false;
    LoadState m_loadState = LoadState::idle;
    std::shared_ptr<LoadWait> m_loadWait;
    bool m_disposed = false;
    // Set before the core exists; applied once it does.
    std::optional<double> m_pendingVolume;
    std::optional<bool> m_pendingLooping;

    // Mirror of the observed properties.
    bool m_pause = true;
    bool m_pausedForCache = false;
    bool m_seeking = false;
    bool m_eofReached = false;
    bool m_fileLoaded = false;
    bool m_restarted = false;
    bool m_factsAsked = false;
    int m_factsPending = 0;
    bool m_playIntent = false;
    double m_timePos = 0;
    double m_duration = 0;
    // The duration when the load completed, and whether it has grown clearly since.
    double m_loadedDuration = 0;
    bool m_durationGrew = false;
    std::optional<bool> m_seekable;
    qint64 m_fileSize = 0;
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
