/*
 * Tracks the video players in use and the background and foreground hooks of playback owners.
 * Players are held weakly and leave the list when disposed, and hooks leave when their owner is
 * destroyed. Stopping runs the background hooks first and then pauses the players still playing;
 * resuming runs only the foreground hooks. Both work one at a time in registration order, and the
 * registry must outlive a running stop.
 */
#include "presentation/services/playback_registry.h"

#include "platform/log/debug_log.h"

PlaybackRegistry::PlaybackRegistry() = default;

PlaybackRegistry::~PlaybackRegistry()
{
    // The connected lambdas use the member lists, which are destroyed before the QObject base
    // drops its connections, so they are cut here.
    for (const ActiveEntry &entry : std::as_const(m_activeVideoPlayers))
        disconnect(entry.disposedConnection);
    for (const LifecycleHooks &hooks : std::as_const(m_lifecycleHooks))
        disconnect(hooks.destroyedConnection);
}

PlaybackRegistry &PlaybackRegistry::instance()
{
    static PlaybackRegistry registry;
    return registry;
}

void PlaybackRegistry::registerVideoPlayerController(const VideoPlayerControllerPtr &handle)
{
    if (!handle || handle->isDisposed() || isRegistered(handle.get()))
        return;
    ActiveEntry entry;
    entry.key = handle.get();
    entry.handle = handle;
    // Capturing the shared handle instead would keep the controller alive through its own
    // connection.
    const VideoPlayerController *key = handle.get();
    // A disposed handle is never kept; destruction follows disposal.
    entry.disposedConnection = connect(handle.get(), &VideoPlayerController::disposedChanged, this,
                                       [this, key] { unregisterVideoPlayerController(key); });
    m_activeVideoPlayers.append(entry);
}

// Compares addresses only and does not dereference the handle, so it can be called for a
// controller being disposed.
void PlaybackRegistry::unregisterVideoPlayerController(const VideoPlayerController *handle)
{
    if (!handle)
        return;
    for (qsizetype i = 0; i < m_activeVideoPlayers.size(); ++i) {
        if (m_activeVideoPlayers.at(i).key == handle) {
            disconnect(m_activeVideoPlayers.at(i).disposedConnection);
            m_activeVideoPlayers.removeAt(i);
            return;
        }
    }
}

void PlaybackRegistry::replaceActiveVideoPlayerController(const VideoPlayerControllerPtr &next,
                                                          const VideoPlayerController *previous)
{
    // Removal comes first: passing the same controller as both arguments leaves it registered, at
    // the end of the list.
    if (previous)
        unregisterVideoPlayerController(previous);
    if (next)
        registerVideoPlayerController(next);
}

bool PlaybackRegistry::isRegistered(const VideoPlayerController *handle) const
{
    for (const ActiveEntry &entry : m_activeVideoPlayers) {
        // An expired entry does not count, so a new controller that reuses its address can still
        // be registered.
        if (entry.key == handle && !entry.handle.expired())
            return true;
    }
    return false;
}

QList<VideoPlayerControllerPtr> PlaybackRegistry::activeVideoPlayers() const
{
    QList<VideoPlayerControllerPtr> out;
    for (const ActiveEntry &entry : m_activeVideoPlayers) {
        // The returned shared pointers keep these players alive while the caller works through
        // them.
        if (auto handle = entry.handle.lock())
            out.append(handle);
    }
    return out;
}

void PlaybackRegistry::registerLifecycleHooks(QObject *owner, LifecycleHook onBackground, LifecycleHook onForeground)
{
    if (!owner)
        return;
    // Registering an owner again replaces both hooks, even with empty ones, and keeps its place
    // and destroyed connection.
    for (LifecycleHooks &hooks : m_lifecycleHooks) {
        if (hooks.key == owner) {
            hooks.onBackground = std::move(onBackground);
            hooks.onForeground = std::move(onForeground);
            return;
        }
    }
    LifecycleHooks hooks;
    hooks.key = owner;
    hooks.onBackground = std::move(onBackground);
    hooks.onForeground = std::move(onForeground);
    // Hooks usually capture their owner: they must not outlive it.
    hooks.destroyedConnection =
        connect(owner, &QObject::destroyed, this, [this, owner] { unregisterLifecycleHooks(owner); });
    m_lifecycleHooks.append(std::move(hooks));
}

// Also runs from the owner's destroyed signal, when its derived part is already gone; only the
// address is used.
void PlaybackRegistry::unregisterLifecycleHooks(const QObject *owner)
{
    for (qsizetype i = 0; i < m_lifecycleHooks.size(); ++i) {
        if (m_lifecycleHooks.at(i).key == owner) {
            disconnect(m_lifecycleHooks.at(i).destroyedConnection);
            m_lifecycleHooks.removeAt(i);
            return;
        }
    }
}

// Takes the hook by value so that a lambda's captures stay in this coroutine's frame until the
// hook has finished.
QCoro::Task<> PlaybackRegistry::runHook(LifecycleHook hook)
{
    if (!hook)
        co_return;
    try {
        co_await hook();
    } catch (...) {
        // one failing owner never keeps the others from running
    }
}

QCoro::Task<> PlaybackRegistry::pauseAndStopAllPlayback(QString source)
{
    logDebug(u"PlaybackManager", QStringLiteral("stopAll source=%1 hooks=%2 video=%3")
                                     .arg(source)
                                     .arg(m_lifecycleHooks.size())
                                     .arg(m_activeVideoPlayers.size()));
    // Copies: a hook may register or remove hooks and handles while this runs.
    const QList<LifecycleHooks> hooks = m_lifecycleHooks;
    for (const LifecycleHooks &pair : hooks)
        co_await runHook(pair.onBackground);
    // Taken after the hooks have run, so players they disposed or added are accounted for.
    const QList<VideoPlayerControllerPtr> handles = activeVideoPlayers();
    for (const VideoPlayerControllerPtr &handle : handles) {
        // Checked when the player's turn comes, so one already paused by a hook is skipped.
        if (!handle->value().isInitialized || !handle->value().isPlaying)
            continue;
        try {
            co_await handle->pause();
        } catch (...) {
            // the next handle is still paused
        }
    }
}

QCoro::Task<> PlaybackRegistry::notifyForegroundResumed(QString source)
{
    logDebug(u"PlaybackManager",
             QStringLiteral("foreground source=%1 hooks=%2").arg(source).arg(m_lifecycleHooks.size()));
    // A copy, since a hook may change the list while this is suspended. If the second of three
    // hooks throws, the third still runs.
    const QList<LifecycleHooks> hooks = m_lifecycleHooks;
    for (const LifecycleHooks &pair : hooks)
        co_await runHook(pair.onForeground);
}

#include "moc_playback_registry.cpp"
