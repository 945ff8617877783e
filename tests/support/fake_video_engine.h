#pragma once

#include "platform/media/video_player_engine.h"

#include <QList>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <vector>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// An engine controller for tests: no native player. A test decides how initialise ends (at once,
// after a delay on Clock::instance(), or when the test settles it) and drives the value by hand;
// every call is counted.
class FakeVideoEngine : public VideoPlayerEngine {
    Q_OBJECT

public:
    enum class InitializeMode { succeed, fail, hold };

    struct Behaviour {
        InitializeMode initializeMode = InitializeMode::succeed;
        // Applies to succeed and fail: the outcome comes after this much (virtual) time.
        std::chrono::milliseconds initializeDelay{0};
        // The value published when initialise succeeds.
        VideoPlayerValue initializedValue = defaultInitializedValue();
        QString failureCode = QStringLiteral("VideoError");
        QString failureMessage = QStringLiteral("Failed to load video");
        bool playFails = false;
        bool pauseFails = false;
        bool seekFails = false;
        bool disposeFails = false;
        // play() reports playing and buffering (a stream that has not started to move yet).
        bool bufferAfterPlay = false;
    };

    [[nodiscard]] static VideoPlayerValue defaultInitializedValue();

    explicit FakeVideoEngine(VideoPlayerSource source, Behaviour behaviour, QObject *parent = nullptr);
    ~FakeVideoEngine() override;

    QCoro::Task<> initialize() override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> seekTo(std::chrono::microseconds position) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setLooping(bool looping) override;
    QCoro::Task<> dispose() override;

    // Test controls.
    Behaviour &behaviour() { return m_behaviour; }
    void publish(const VideoPlayerValue &value) { setValue(value); }
    // What the libmpv backend does when a view cannot get a render context.
    void failRender(const QString &message);
    // Settles every held initialise (dispose and destruction settle them with "Player disposed").
    void completeInitialize();
    void failInitialize(const QString &message);
    [[nodiscard]] bool isInitializePending() const { return m_pendingInitializes > 0; }

    [[nodiscard]] const VideoPlayerSource &source() const { return m_source; }
    [[nodiscard]] int initializeCalls() const { return m_initializeCalls; }
    [[nodiscard]] int playCalls() const { return m_playCalls; }
    [[nodiscard]] int pauseCalls() const { return m_pauseCalls; }
    [[nodiscard]] int disposeCalls() const { return m_disposeCalls; }
    [[nodiscard]] QList<std::chrono::microseconds> seeks() const { return m_seeks; }
    [[nodiscard]] std::optional<double> volume() const { return m_volume; }
    [[nodiscard]] std::optional<bool> looping() const { return m_looping; }
    [[nodiscard]] bool isDisposed() const { return m_disposeCalls > 0; }

private:
    // The initialisations held until the test settles them. Awaiters hold a plain pointer (GCC 12
    // destroys a co_await operand's owning members twice); the waiting frame owns the state.
    struct HeldInitialize {
        bool settled = false;
        bool engineGone = false;
        std::exception_ptr outcome;
        std::vector<std::coroutine_handle<>> waiters;

        void settle(std::exception_ptr result);

        struct Awaiter {
            HeldInitialize *held = nullptr;
            bool await_ready() const noexcept { return held->settled; }
            void await_suspend(std::coroutine_handle<> handle) { held->waiters.push_back(handle); }
            void await_resume() const noexcept {}
        };
    };

    void settleHeld(std::exception_ptr outcome);

    [[nodiscard]] VideoPlayerException failure(const QString &message) const;

    VideoPlayerSource m_source;
    Behaviour m_behaviour;
    std::shared_ptr<HeldInitialize> m_held;
    int m_pendingInitializes = 0;
    int m_initializeCalls = 0;
    int m_playCalls = 0;
    int m_pauseCalls = 0;
    int m_disposeCalls = 0;
    QList<std::chrono::microseconds> m_seeks;
    std::optional<double> m_volume;
    std::optional<bool> m_looping;
};

// A platform that makes FakeVideoEngines with the behaviour set here and remembers them.
class FakeVideoPlatform : public VideoPlayerPlatform {
public:
    [[nodiscard]] std::unique_ptr<VideoPlayerEngine> createNetworkEngine(const VideoPlayerSource &source) override;

    FakeVideoEngine::Behaviour behaviour;
    // Runs on each new engine before it is handed out (per-engine behaviour by URL, for instance).
    std::function<void(FakeVideoEngine &)> onCreate;

    // Every engine made so far, oldest first; entries become null when their owner destroys them.
    [[nodiscard]] const QList<QPointer<FakeVideoEngine>> &engines() const { return m_engines; }
    [[nodiscard]] FakeVideoEngine *last() const { return m_engines.isEmpty() ? nullptr : m_engines.last().data(); }
    [[nodiscard]] int createdCount() const { return int(m_engines.size()); }

private:
    QList<QPointer<FakeVideoEngine>> m_engines;
};
