/*
 * Switches playback between player handles and keeps a small store of pre-warmed ones. A switch
 * takes a stored handle or asks the factory for one, prepares it, then makes it active, tells the
 * registry and disposes of the old one. Pre-warm requests form a chain in which a step waits for
 * the one before it. Both paths share the generation and the disposed flag, which they check again
 * after awaits, and a handle that comes too late is disposed of.
 */
#include "presentation/playback/video_controller_manager.h"

#include "platform/async/clock.h"
#include "platform/async/with_timeout.h"
#include "presentation/playback/state_error.h"

using namespace std::chrono_literals;

namespace {

// Gives the pre-warm chain a finished first link, so the first step's wait on its predecessor ends
// at once.
QCoro::Task<> completedTask() { co_return; }

} // namespace

VideoSwitchResult VideoSwitchResult::succeeded(VideoPlayerControllerPtr controller)
{
    VideoSwitchResult result;
    result.success = true;
    result.controller = std::move(controller);
    return result;
}

VideoSwitchResult VideoSwitchResult::reused(VideoPlayerControllerPtr controller)
{
    VideoSwitchResult result = succeeded(std::move(controller));
    result.reusedActive = true;
    return result;
}

// Both `success` and `error` stay unset; `superseded` is what tells this outcome from a failure.
VideoSwitchResult VideoSwitchResult::wasSuperseded()
{
    VideoSwitchResult result;
    result.superseded = true;
    return result;
}

VideoSwitchResult VideoSwitchResult::failed(std::exception_ptr error)
{
    VideoSwitchResult result;
    result.error = std::move(error);
    return result;
}

VideoControllerManager::VideoControllerManager(ActivePlayerSet &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_preloadChain(completedTask())
{}

VideoControllerManager::~VideoControllerManager() { dispose(); }

VideoPlayerControllerPtr VideoControllerManager::preloadedController(const QString &key) const
{
    return m_preloaded.value(key);
}

QCoro::Task<> VideoControllerManager::safePlay(VideoPlayerControllerPtr handle)
{
    if (!handle || !handle->value().isInitialized)
        co_return;
    try {
        co_await handle->play();
    } catch (...) {
        // a play failure shows up in the handle's value; the switch goes on
    }
}

QCoro::Task<> VideoControllerManager::safeDispose(VideoPlayerControllerPtr handle)
{
    if (!handle)
        co_return;
    try {
        co_await handle->dispose();
    } catch (...) {
        // disposal never fails a caller
    }
}

void VideoControllerManager::disposeDetached(VideoPlayerControllerPtr handle)
{
    // The task holds the handle until its disposal is done.
    safeDispose(std::move(handle));
}

void VideoControllerManager::setActive(VideoPlayerControllerPtr handle)
{
    if (handle == m_active)
        return;
    m_active = std::move(handle);
    emit activeChanged();
}

QCoro::Task<VideoSwitchResult> VideoControllerManager::switchTo(bool autoplay, Factory factory, QString key,
                                                                std::chrono::microseconds startPosition)
{
    if (m_isDisposed)
        co_return VideoSwitchResult::failed(std::make_exception_ptr(StateError(QStringLiteral("Manager disposed"))));
    // Raised before anything else runs, so older switches and pre-warm requests count as overtaken
    // even when this call ends up reusing the active handle.
    const quint64 generation = ++m_generation;
    co_return co_await runSwitch(autoplay, std::move(factory), std::move(key), startPosition, generation);
}

QCoro::Task<VideoSwitchResult> VideoControllerManager::runSwitch(bool autoplay, Factory factory, QString key,
                                                                 std::chrono::microseconds startPosition,
                                                                 quint64 generation)
{
    // `life` tells whether `this` still exists after an await; nothing of the manager is touched
    // once it is gone.
    const LifetimeToken life = m_guard.token();
    // The order matters: the token is asked first, and the members are read just when the manager
    // still exists.
    const auto stale = [&] { return !life.isAlive() || m_isDisposed || generation != m_generation; };

    if (m_isDisposed)
        co_return VideoSwitchResult::failed(std::make_exception_ptr(StateError(QStringLiteral("Manager disposed"))));
    if (generation != m_generation)
        co_return VideoSwitchResult::wasSuperseded();

    Clock &clock = Clock::instance();
    // With the window of 400 ms, a handle activated at 1000 is reused for the same key at 1400 but
    // not at 1401. Neither the factory nor `startPosition` is used on this path.
    if (m_active && m_activeKey == key && clock.nowMs() - m_activeSinceMs <= reuseWindow.count()) {
        const VideoPlayerControllerPtr current = m_active;
        if (autoplay && !current->value().isPlaying)
            co_await safePlay(current);
        co_return VideoSwitchResult::reused(current);
    }

    VideoPlayerControllerPtr handle;
    // C++ forbids co_await inside a catch handler, so the outcome is kept in these locals and the
    // clean-up runs after the try block.
    std::exception_ptr failure;
    bool superseded = false;
    try {
        // Taking removes the handle from the store, so from here this coroutine must either make
        // it active or dispose of it.
        handle = takePreloadedController(key);
        if (!handle)
            handle = co_await factory();
        if (!handle)
            throw StateError(QStringLiteral("No player handle was made"));
        if (stale()) {
            superseded = true;
        } else {
            if (!handle->value().isInitialized) {
                QCoro::Task<> initializing = handle->initialize();
                QCoro::Task<> bounded = withTimeout(std::move(initializing), switchInitializeTimeout);
                co_await std::move(bounded);
            }
            if (stale()) {
                superseded = true;
            } else {
                co_await handle->setLooping(false);
                const auto duration = handle->value().duration;
                // A start at or past the end is ignored: with a duration of 60 s, 59 s is sought
                // and 60 s is not. A duration of zero also skips the seek.
                if (startPosition > 0us && duration > 0us && startPosition < duration)
                    co_await handle->seekTo(startPosition);
                if (autoplay) {
                    co_await safePlay(handle);
                    try {
                        co_await handle->waitUntilFirstFrameRendered();
                    } catch (...) {
                        // a late or failed first frame does not fail the switch
                    }
                    // Unlike the first-frame wait, a failure here reaches the outer catch: the
                    // switch fails and leaves the previous handle in place.
                    co_await handle->waitUntilVideoGeometryAvailable();
                } else if (handle->value().isPlaying) {
                    co_await handle->pause();
                }
                // Last check before the change. No await follows until the new handle, its key and
                // its time are recorded, so this coroutine is not suspended halfway.
                if (stale()) {
                    superseded = true;
                } else {
                    // Holds the old handle past setActive(), which drops the manager's own
                    // reference; the registry call and the disposal below still need it.
                    const VideoPlayerControllerPtr previous = m_active;
                    setActive(handle);
                    m_registry.replaceActiveVideoPlayerController(handle, previous.get());
                    m_activeKey = key;
                    m_activeSinceMs = clock.nowMs();
                    // If the factory hands back the handle that is already active, disposing of it
                    // would end the one just chosen.
                    if (previous && previous != handle)
                        co_await safeDispose(previous);
                    co_return VideoSwitchResult::succeeded(handle);
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (superseded) {
        co_await safeDispose(handle);
        co_return VideoSwitchResult::wasSuperseded();
    }
    // An exception can arrive after setActive(); the handle then belongs to the manager and must
    // not be disposed of here. If the manager is gone, `m_active` is not read.
    const bool isActive = life.isAlive() && handle && handle == m_active;
    if (handle && !isActive)
        co_await safeDispose(handle);
    co_return VideoSwitchResult::failed(failure);
}

QCoro::Task<> VideoControllerManager::preload(Factory factory, QString key)
{
    if (m_isDisposed || m_activeKey == key || m_preloaded.contains(key))
        co_return;
    // Remembers the generation of the request: asked for at 3, it is dropped once a switch raises
    // the counter to 4, whatever key that switch has.
    const quint64 generation = m_generation;
    const SharedTask<> previous = m_preloadChain;
    const SharedTask<> step(runPreloadStep(previous, std::move(factory), std::move(key), generation));
    m_preloadChain = step;
    co_await step;
}

QCoro::Task<> VideoControllerManager::runPreloadStep(SharedTask<> previous, Factory factory, QString key,
                                                     quint64 generation)
{
    // Taken before the first await, while the manager certainly exists.
    const LifetimeToken life = m_guard.token();
    const auto dropped = [&] { return !life.isAlive() || m_isDisposed || generation != m_generation; };

    co_await previous;
    // Repeats the tests of preload(), because during the wait an earlier step may have stored the
    // same key or a switch already under way may have activated it.
    if (dropped() || m_activeKey == key || m_preloaded.contains(key))
        co_return;

    VideoPlayerControllerPtr handle;
    bool keep = false;
    try {
        handle = co_await factory();
        if (handle && !handle->value().isInitialized) {
            QCoro::Task<> initializing = handle->initialize();
            QCoro::Task<> bounded = withTimeout(std::move(initializing), preloadInitializeTimeout);
            co_await std::move(bounded);
        }
        if (handle && !dropped()) {
            co_await handle->setLooping(false);
            keep = !dropped();
        }
    } catch (...) {
        // a failed pre-warm is silent; the chain goes on
    }
    // `keep` implies that the manager exists, and no await lies between its last test and the
    // store. A null handle passes through safeDispose() without effect.
    if (keep)
        storePreloadedController(key, handle);
    else
        co_await safeDispose(handle);
}

VideoPlayerControllerPtr VideoControllerManager::takePreloadedController(const QString &key)
{
    VideoPlayerControllerPtr handle = m_preloaded.take(key);
    m_preloadOrder.removeAll(key);
    return handle;
}

void VideoControllerManager::storePreloadedController(const QString &key, VideoPlayerControllerPtr handle)
{
    if (VideoPlayerControllerPtr old = m_preloaded.take(key)) {
        m_preloadOrder.removeAll(key);
        disposeDetached(std::move(old));
    }
    m_preloaded.insert(key, std::move(handle));
    m_preloadOrder.append(key);
    trimPreloadedControllers();
}

void VideoControllerManager::trimPreloadedControllers()
{
    // With the limit of 2 and the order a, b, storing c makes three entries, so a is evicted and
    // b, c remain.
    while (m_preloadOrder.size() > maxPreloadedControllers) {
        const QString oldest = m_preloadOrder.takeFirst();
        disposeDetached(m_preloaded.take(oldest));
    }
}

QCoro::Task<> VideoControllerManager::stopAndReleaseActiveController()
{
    if (m_isDisposed)
        co_return;
    const VideoPlayerControllerPtr handle = m_active;
    // The shared state is cleared before the first await; afterwards just the local handle is
    // used, so the manager may go away meanwhile.
    setActive(nullptr);
    if (handle)
        m_registry.unregisterVideoPlayerController(handle.get());
    m_activeKey.reset();
    m_activeSinceMs = 0;
    if (!handle)
        co_return;
    if (handle->value().isInitialized && handle->value().isPlaying) {
        try {
            co_await handle->pause();
        } catch (...) {
            // released anyway
        }
    }
    co_await safeDispose(handle);
}

void VideoControllerManager::dispose()
{
    if (m_isDisposed)
        return;
    // Set first, so suspended switches and pre-warm steps find the manager disposed when they
    // resume.
    m_isDisposed = true;
    const VideoPlayerControllerPtr active = m_active;
    setActive(nullptr);
    if (active) {
        m_registry.unregisterVideoPlayerController(active.get());
        disposeDetached(active);
    }
    const auto preloaded = std::exchange(m_preloaded, {});
    m_preloadOrder.clear();
    for (const VideoPlayerControllerPtr &handle : preloaded)
        disposeDetached(handle);
    m_activeKey.reset();
    // Comes after setActive(nullptr), so listeners still hear that the active handle is gone.
    disconnect(this, &VideoControllerManager::activeChanged, nullptr, nullptr);
}

#include "moc_video_controller_manager.cpp"
