/*
 * Simulates a video player by editing a published value instead of decoding anything. Play, pause
 * and seek first record the call, then either throw the configured failure or copy the current
 * value, change it and publish it with setValue. Initialisations in hold mode wait on one shared
 * state, which completion, failure, disposal or destruction detaches and settles. The platform
 * class builds these engines and keeps guarded pointers to them.
 */
#include "support/fake_video_engine.h"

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

FakeVideoEngine::~FakeVideoEngine()
{
    // Held initialisations end with "Player disposed" on the next turn, never inside this destructor.
    if (auto held = std::exchange(m_held, nullptr)) {
        // The flag makes the resumed coroutine throw before it touches a member, because the
        // engine no longer exists on that turn. The lambda's shared pointer keeps the state alive
        // until then.
        held->engineGone = true;
        Clock::instance().post([held] { held->settle(nullptr); });
    }
}

VideoPlayerException FakeVideoEngine::failure(const QString &message) const
{
    return VideoPlayerException(m_behaviour.failureCode, message, m_source.url);
}

QCoro::Task<> FakeVideoEngine::initialize()
{
    ++m_initializeCalls;
    // Turns null if the engine is destroyed during the delay, which stops the coroutine before it
    // reads members again.
    QPointer<FakeVideoEngine> self(this);
    const Behaviour behaviour = m_behaviour;
    if (behaviour.initializeMode == InitializeMode::hold) {
        if (!m_held)
            m_held = std::make_shared<HeldInitialize>();
        // Keeps the wait alive after the engine is gone: a destroyed engine settles it later.
        const std::shared_ptr<HeldInitialize> held = m_held;
        ++m_pendingInitializes;
        HeldInitialize::Awaiter awaiter{held.get()};
        co_await awaiter;
        // Has to come before the decrement, which writes to the engine.
        if (held->engineGone)
            throw VideoPlayerException(QStringLiteral("VideoError"), QStringLiteral("Player disposed"));
        --m_pendingInitializes;
        if (held->outcome)
            std::rethrow_exception(held->outcome);
    } else {
        if (behaviour.initializeDelay > 0ms) {
            QCoro::Task<> delay = Clock::instance().delay(behaviour.initializeDelay);
            co_await delay;
        }
        if (!self)
            throw VideoPlayerException(QStringLiteral("VideoError"), QStringLiteral("Player disposed"));
        if (behaviour.initializeMode == InitializeMode::fail) {
            throw failure(behaviour.failureMessage);
        }
    }
    // Catches a dispose that arrived during the delay, or before initialise was called at all.
    if (isDisposed())
        throw VideoPlayerException(QStringLiteral("VideoError"), QStringLiteral("Player disposed"));
    // Taken from the member, not from the copy made at the start, so a test can still change this
    // value while initialise waits.
    setValue(m_behaviour.initializedValue);
}

void FakeVideoEngine::HeldInitialize::settle(std::exception_ptr result)
{
    if (settled)
        return;
    // Waiters run inside the loop below, so the flag and outcome are set first and the list is
    // detached from the state.
    settled = true;
    outcome = std::move(result);
    for (auto waiter : std::exchange(waiters, {}))
        waiter.resume();
}

void FakeVideoEngine::settleHeld(std::exception_ptr outcome)
{
    // Detached before settling, so an initialise started by a resumed waiter gets a new state.
    if (auto held = std::exchange(m_held, nullptr))
        held->settle(std::move(outcome));
}

void FakeVideoEngine::failRender(const QString &message)
{
    VideoPlayerValue v = value();
    v.errorDescription = message;
    setValue(v);
    emit renderFailed(message);
}

void FakeVideoEngine::completeInitialize() { settleHeld(nullptr); }

void FakeVideoEngine::failInitialize(const QString &message)
{
    VideoPlayerValue v = value();
    v.errorDescription = message;
    const std::exception_ptr outcome = std::make_exception_ptr(failure(message));
    // Published before the waiters resume, so code that catches the exception already finds the
    // error in the value.
    setValue(v);
    settleHeld(outcome);
}

QCoro::Task<> FakeVideoEngine::play()
{
    ++m_playCalls;
    if (m_behaviour.playFails)
        throw failure(QStringLiteral("play failed"));
    VideoPlayerValue v = value();
    v.isPlaying = true;
    // Written in both cases: with bufferAfterPlay off, play also clears an earlier buffering
    // state.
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
    // Stored before the failure check, so failed seeks are listed too.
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
    // Raised first, so isDisposed() is already true for coroutines resumed by the settling below.
    ++m_disposeCalls;
    if (m_disposeCalls == 1)
        settleHeld(std::make_exception_ptr(
            VideoPlayerException(QStringLiteral("VideoError"), QStringLiteral("Player disposed"))));
    if (m_behaviour.disposeFails)
        throw failure(QStringLiteral("dispose failed"));
    co_return;
}

std::unique_ptr<VideoPlayerEngine> FakeVideoPlatform::createNetworkEngine(const VideoPlayerSource &source)
{
    auto engine = std::make_unique<FakeVideoEngine>(source, behaviour);
    // The hook runs before the engine is listed, so last() still gives the previous engine inside
    // it.
    if (onCreate)
        onCreate(*engine);
    m_engines.append(QPointer<FakeVideoEngine>(engine.get()));
    return engine;
}
