#pragma once

#include "presentation/playback/active_player_set.h"
#include "presentation/playback/video_player_adapter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>

// The process-wide record of the active player handles and of the owners that want to hear when
// the application goes to the background and comes back. It refers to handles and owners without
// owning them: a handle leaves the set when it is disposed or destroyed, an owner's hooks when the
// owner is destroyed. UI thread only.
class PlaybackRegistry
    : public QObject
    , public ActivePlayerSet {
    Q_OBJECT

public:
    // May return a task; a hook that throws counts as a failed one.
    using LifecycleHook = std::function<QCoro::Task<>()>;

    PlaybackRegistry();
    ~PlaybackRegistry() override;

    [[nodiscard]] static PlaybackRegistry &instance();

    void registerVideoPlayerController(const VideoPlayerControllerPtr &handle);
    void unregisterVideoPlayerController(const VideoPlayerController *handle) override;
    // Removes `previous` (when given), then adds `next` (when given).
    void replaceActiveVideoPlayerController(const VideoPlayerControllerPtr &next,
                                            const VideoPlayerController *previous) override;
    // One pair per owner; registering again replaces the pair and keeps the owner's place.
    void registerLifecycleHooks(QObject *owner, LifecycleHook onBackground, LifecycleHook onForeground);
    void unregisterLifecycleHooks(const QObject *owner);

    // Runs every owner's background hook in turn, then pauses each registered handle that plays.
    // Never fails.
    QCoro::Task<> pauseAndStopAllPlayback(QString source);
    // Runs every owner's foreground hook in turn. Never fails.
    QCoro::Task<> notifyForegroundResumed(QString source);

    // The active set in insertion order (handles still alive).
    [[nodiscard]] QList<VideoPlayerControllerPtr> activeVideoPlayers() const;
    [[nodiscard]] bool isRegistered(const VideoPlayerController *handle) const;
    [[nodiscard]] int lifecycleHookCount() const { return int(m_lifecycleHooks.size()); }

private:
    struct ActiveEntry {
        const VideoPlayerController *key = nullptr;
        std::weak_ptr<VideoPlayerController> handle;
        QMetaObject::Connection disposedConnection;
    };
    struct LifecycleHooks {
        const QObject *key = nullptr;
        LifecycleHook onBackground;
        LifecycleHook onForeground;
        QMetaObject::Connection destroyedConnection;
    };

    static QCoro::Task<> runHook(LifecycleHook hook);

    QList<ActiveEntry> m_activeVideoPlayers;
    QList<LifecycleHooks> m_lifecycleHooks;
};
