/*
 * Imitates a video engine without playing anything: calls are counted or their arguments recorded,
 * and the state changes by editing a copy of the current value and handing it to setValue(). The
 * behaviour given at construction decides which calls throw and how initialize() ends. In hold
 * mode initialize() parks its caller until completeInitialize() or failInitialize() stores an
 * outcome and resumes it. The platform at the end creates these engines, gives them away and keeps
 * only guarded pointers.
 */
#include "platform/media/fake_video_engine.h"

#include "platform/async/clock.h"

#include <coroutine>

using namespace std::chrono_literals;

VideoPlayerValue FakeVideoEngine::defaultInitializedValue()
{
    VideoPlayerValue value;
    value.isInitialized = true;
    value.duration = 60s;
    value.size = QSizeF(1280, 720);
    return value;
}

FakeVideoEngine::FakeVideoEngine(VideoPlayerSource source, Behaviour behaviour, QObject *parent)
    : VideoPlayerEngine(parent)
    , m_source(std::move(source))
    , m_behaviour(std::move(behaviour))
{}

VideoPlayerException FakeVideoEngine::failure(const QString &message) const
{
    return VideoPlayerException(m_behaviour.failureCode, message, m_source.url);
}

QCoro::Task<> FakeVideoEngine::initialize()
{
    ++m_initializeCalls;
    QPointer<FakeVideoEngine> self(this);
    // This copy lives in the coroutine frame, so mode, delay and failure text stay fixed across
    // the waits below.
    const Behaviour behaviour = m_behaviour;
    if (behaviour.initializeMode == InitializeMode::hold) {
        ++m_pendingInitializes;
        struct Held {
            FakeVideoEngine *engine;
            // An outcome stored before this call lets it pass straight through without suspending.
            bool await_ready() const noexcept { return engine->m_heldOutcome.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) { engine->m_heldWaiters.push_back(handle); }
            void await_resume() const noexcept {}
        };
        // Resumed directly by completeInitialize()/failInitialize(); never when destroyed first.
        Held held{this};
        co_await held;
        --m_pendingInitializes;
        const std::exception_ptr outcome = *m_heldOutcome;
        // The last caller out clears the outcome: with two held calls the count goes 2, 1, 0, both
        // read the same result, and a later initialize() holds again.
        if (m_pendingInitializes == 0)
            m_heldOutcome.reset();
        if (outcome)
            std::rethrow_exception(outcome);
    } else {
        if (behaviour.initializeDelay > 0ms)
            co_await Clock::instance().delay(behaviour.initializeDelay);
        // The engine may be destroyed during the delay, so no member is touched before this check.
        if (!self)
            co_return;
        if (behaviour.initializeMode == InitializeMode::fail) {
            throw failure(behaviour.failureMessage);
        }
    }
    if (isDisposed())
        throw VideoPlayerException(QStringLiteral("VideoError"), QStringLiteral("Player disposed"));
    setValue(m_behaviour.initializedValue);
}

void FakeVideoEngine::resumeHeld()
{
    // The list is emptied first, so a resumed caller that starts another held initialize() adds to
    // a fresh list, not to the one being walked.
    for (auto waiter : std::exchange(m_heldWaiters, {}))
        waiter.resume();
}

void FakeVideoEngine::completeInitialize()
{
    // A null exception pointer inside the optional means success; an empty optional means not
    // decided yet.
    m_heldOutcome = std::exception_ptr();
    resumeHeld();
}

void FakeVideoEngine::failInitialize(const QString &message)
{
    VideoPlayerValue v = value();
    v.errorDescription = message;
    m_heldOutcome = std::make_exception_ptr(failure(message));
    // Set before the waiters resume, so they already find the error text in the value.
    setValue(v);
    resumeHeld();
}

QCoro::Task<> FakeVideoEngine::play()
{
    // Counted before the failure check, so a call that throws counts too; pause(), seekTo() and
    // dispose() keep the same order.
    ++m_playCalls;
    if (m_behaviour.playFails)
        throw failure(QStringLiteral("play failed"));
    VideoPlayerValue v = value();
    v.isPlaying = true;
    v.isBuffering = m_behaviour.bufferAfterPlay;
    setValue(v);
    co_return;
}

QCoro::Task<> FakeVideoEngine::pause()
{
    ++m_pauseCalls;
    if (m_behaviour.pauseFails)
        throw failure(QStringLiteral("pause failed"));
    VideoPlayerValue v = value();
    v.isPlaying = false;
    setValue(v);
    co_return;
}

QCoro::Task<> FakeVideoEngine::seekTo(std::chrono::microseconds position)
{
    m_seeks.append(position);
    if (m_behaviour.seekFails)
        throw failure(QStringLiteral("seek failed"));
    VideoPlayerValue v = value();
    v.position = position;
    setValue(v);
    co_return;
}

QCoro::Task<> FakeVideoEngine::setVolume(double volume)
{
    m_volume = volume;
    co_return;
}

QCoro::Task<> FakeVideoEngine::setLooping(bool looping)
{
    m_looping = looping;
    co_return;
}

QCoro::Task<> FakeVideoEngine::dispose()
{
    ++m_disposeCalls;
    if (m_behaviour.disposeFails)
        throw failure(QStringLiteral("dispose failed"));
    co_return;
}

std::unique_ptr<VideoPlayerEngine> FakeVideoPlatform::createNetworkEngine(const VideoPlayerSource &source)
{
    auto engine = std::make_unique<FakeVideoEngine>(source, behaviour);
    // The hook runs before the caller gets the engine. Ownership goes to the caller, and the
    // stored QPointer turns null once the engine is deleted.
    if (onCreate)
        onCreate(*engine);
    m_engines.append(QPointer<FakeVideoEngine>(engine.get()));
    return engine;
}
