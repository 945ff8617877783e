#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/async/shared_task.h"
#include "presentation/playback/active_player_set.h"
#include "presentation/playback/video_player_adapter.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

// The outcome of VideoControllerManager::switchTo.
struct VideoSwitchResult {
    bool success = false;
    bool superseded = false;
    bool reusedActive = false;
    VideoPlayerControllerPtr controller;
    std::exception_ptr error;

    [[nodiscard]] static VideoSwitchResult succeeded(VideoPlayerControllerPtr controller);
    [[nodiscard]] static VideoSwitchResult reused(VideoPlayerControllerPtr controller);
    [[nodiscard]] static VideoSwitchResult wasSuperseded();
    [[nodiscard]] static VideoSwitchResult failed(std::exception_ptr error);
};

// Owns every player handle of one movie or series player and decides which one is active. A
// switch builds (or takes a pre-warmed) handle, starts it and only then replaces the active one,
// so the picture goes from one playing stream to the next without a gap. Up to two handles are
// pre-warmed, one after another; the oldest is evicted first. Every switch raises the
// generation: an overtaken switch or pre-warm drops its handle at its next checkpoint.
// UI thread only.
class VideoControllerManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(VideoPlayerController *active READ activeController NOTIFY activeChanged)

public:
    // Makes a new, uninitialised handle; may fail.
    using Factory = std::function<QCoro::Task<VideoPlayerControllerPtr>()>;

    static constexpr int maxPreloadedControllers = 2;
    static constexpr std::chrono::milliseconds reuseWindow{400};
    static constexpr std::chrono::milliseconds switchInitializeTimeout{20000};
    static constexpr std::chrono::milliseconds preloadInitializeTimeout{12000};

    // `registry` (the process-wide PlaybackRegistry) outlives the manager.
    explicit VideoControllerManager(ActivePlayerSet &registry, QObject *parent = nullptr);
    ~VideoControllerManager() override;

    // The active handle, or null.
    [[nodiscard]] const VideoPlayerControllerPtr &active() const { return m_active; }
    [[nodiscard]] VideoPlayerController *activeController() const { return m_active.get(); }
    [[nodiscard]] const std::optional<QString> &activeKey() const { return m_activeKey; }
    [[nodiscard]] quint64 generation() const { return m_generation; }
    [[nodiscard]] bool isDisposed() const { return m_isDisposed; }
    // Keys of the pre-warmed handles, oldest first.
    [[nodiscard]] const QStringList &preloadOrder() const { return m_preloadOrder; }
    [[nodiscard]] VideoPlayerControllerPtr preloadedController(const QString &key) const;

    // Never fails.
    QCoro::Task<VideoSwitchResult> switchTo(bool autoplay, Factory factory, QString key,
                                            std::chrono::microseconds startPosition);
    // Completes when this request and every earlier one has been handled; never fails.
    QCoro::Task<> preload(Factory factory, QString key);
    QCoro::Task<> stopAndReleaseActiveController();
    // Releases everything without waiting; later calls do nothing.
    void dispose();

signals:
    void activeChanged();

private:
    QCoro::Task<VideoSwitchResult> runSwitch(bool autoplay, Factory factory, QString key,
                                             std::chrono::microseconds startPosition, quint64 generation);
    QCoro::Task<> runPreloadStep(SharedTask<> previous, Factory factory, QString key, quint64 generation);
    VideoPlayerControllerPtr takePreloadedController(const QString &key);
    void storePreloadedController(const QString &key, VideoPlayerControllerPtr handle);
    void trimPreloadedControllers();
    void setActive(VideoPlayerControllerPtr handle);

    static QCoro::Task<> safePlay(VideoPlayerControllerPtr handle);
    static QCoro::Task<> safeDispose(VideoPlayerControllerPtr handle);
    // Starts a disposal that nobody waits for.
    static void disposeDetached(VideoPlayerControllerPtr handle);

    ActivePlayerSet &m_registry;
    VideoPlayerControllerPtr m_active;
    QHash<QString, VideoPlayerControllerPtr> m_preloaded;
    QStringList m_preloadOrder;
    SharedTask<> m_preloadChain;
    quint64 m_generation = 0;
    std::optional<QString> m_activeKey;
    qint64 m_activeSinceMs = 0;
    bool m_isDisposed = false;
    // Last: it dies first, so suspended coroutines see the manager gone.
    LifetimeGuard m_guard;
};
