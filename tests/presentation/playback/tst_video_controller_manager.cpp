// The controller manager over fake engines in virtual time.

#include "platform/async/clock.h"
#include "platform/async/with_timeout.h"
#include "support/fake_video_engine.h"
#include "presentation/playback/video_controller_manager.h"
#include "presentation/services/playback_registry.h"
#include "task_probe.h"

#include <QTest>

#include <stdexcept>

using namespace std::chrono_literals;

// Each test works on a real manager and registry over a virtual clock and a fake platform.
// switchTo() and preload() tasks are held in probes, so a test can look at a task before it is
// done, then move the clock or answer for an engine and look again.
class TestVideoControllerManager : public QObject {
    Q_OBJECT

private:
    // Plain pointers, made in init() and deleted in cleanup(), because the teardown has an order
    // of its own with clock steps between the deletions.
    VirtualClock *m_clock = nullptr;
    // Refers to m_clock, so it has to be reset before the clock is deleted. The platform override
    // below depends on m_platform in the same way.
    std::unique_ptr<ClockOverride> m_useClock;
    FakeVideoPlatform *m_platform = nullptr;
    std::unique_ptr<VideoPlayerPlatformOverride> m_usePlatform;
    PlaybackRegistry *m_registry = nullptr;
    VideoControllerManager *m_manager = nullptr;
    // Counts runs of the factory's body, not calls of factory(). It stays the same when the
    // manager reuses a handle or refuses a request.
    int m_factoryCalls = 0;

    VideoControllerManager::Factory factory(const QString &name)
    {
        // The coroutine reads its captures through the lambda object, which must outlive it. The
        // body never waits, so it is finished when the call returns; a co_await added here would
        // make the lifetime of the lambda matter.
        return [this, name]() -> QCoro::Task<VideoPlayerControllerPtr> {
            ++m_factoryCalls;
            co_return VideoPlayerController::networkUrl(QUrl(QStringLiteral("http://tv.example/") + name), {},
                                                        VideoViewType::textureView);
        };
    }
    static VideoControllerManager::Factory failingFactory()
    {
        return []() -> QCoro::Task<VideoPlayerControllerPtr> {
            throw std::runtime_error("Invalid stream URL");
            // Never reached, but the co_return is what makes the lambda a coroutine. The exception
            // is therefore kept in the task and appears when the manager awaits it, instead of
            // leaving the call itself.
            co_return VideoPlayerControllerPtr();
        };
    }
    // Null for an empty handle and for an engine that is not a fake one.
    static FakeVideoEngine *engineOf(const VideoPlayerControllerPtr &handle)
    {
        return handle ? qobject_cast<FakeVideoEngine *>(handle->engine()) : nullptr;
    }
    // The slash in front makes the whole last part of the path match. The first match is returned,
    // so a test that builds the same name twice has to go through engineOf() and the handle.
    FakeVideoEngine *engineFor(const QString &name) const
    {
        for (const auto &engine : m_platform->engines()) {
            if (engine && engine->source().url.endsWith(QLatin1Char('/') + name))
                return engine;
        }
        return nullptr;
    }
    // The key is also the name in the URL, so engineFor(key) finds the engine of this switch. The
    // clock is left alone, and the caller decides when time passes.
    std::shared_ptr<TaskProbe<VideoSwitchResult>> switchTo(const QString &key, bool autoplay = true,
                                                           std::chrono::microseconds start = 0us)
    {
        return probe(m_manager->switchTo(autoplay, factory(key), key, start));
    }
    // Brings the manager to a known playing stream. It returns a handle, and QVERIFY can only
    // leave a function that returns void, so a failed setup stops the run with qFatal.
    VideoPlayerControllerPtr playing(const QString &key)
    {
        auto result = switchTo(key);
        m_clock->runPending();
        if (!result->succeeded() || !result->value->success)
            qFatal("switch failed");
        return result->value->controller;
    }

private slots:
    // Clock and platform are put in place before the manager is made, so that everything it starts
    // already uses virtual time and fake engines.
    void init()
    {
        m_clock = new VirtualClock(100000);
        m_useClock = std::make_unique<ClockOverride>(*m_clock);
        m_platform = new FakeVideoPlatform();
        m_usePlatform = std::make_unique<VideoPlayerPlatformOverride>(*m_platform);
        m_registry = new PlaybackRegistry();
        m_manager = new VideoControllerManager(*m_registry);
        m_factoryCalls = 0;
    }

    void cleanup()
    {
        // The manager goes first. The 60s then outlast the longest waits used here, 20s for a
        // switch and 12s for a pre-warm, while the registry and both overrides are still there for
        // the coroutines that wake up.
        delete m_manager;
        m_clock->advance(60s);
        delete m_registry;
        m_usePlatform.reset();
        m_useClock.reset();
        // Runs the pending deleteLater() calls before the platform goes, as no event loop does it
        // between the tests.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete m_platform;
        delete m_clock;
    }

    void aSwitchStartsTheStreamThenActivatesIt()
    {
        int activeChanges = 0;
        QObject counting; // ends the connection before the counter goes out of scope
        connect(m_manager, &VideoControllerManager::activeChanged, &counting, [&] { ++activeChanges; });
        auto result = switchTo(QStringLiteral("a"));
        // No clock step is needed: with the fake's default behaviour the whole switch runs through
        // during the call.
        QVERIFY(result->succeeded());
        QVERIFY(result->value->success);
        QVERIFY(!result->value->superseded && !result->value->reusedActive);
        const VideoPlayerControllerPtr handle = result->value->controller;
        QCOMPARE(m_manager->active(), handle);
        QCOMPARE(m_manager->activeKey(), std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(m_manager->generation(), quint64(1));
        QCOMPARE(activeChanges, 1);
        QCOMPARE(m_registry->activeVideoPlayers(), QList<VideoPlayerControllerPtr>{handle});
        // The optional separates "set to false" from "never set", so this shows that looping is
        // switched off explicitly.
        QCOMPARE(engineOf(handle)->looping(), std::optional<bool>(false));
        QCOMPARE(engineOf(handle)->playCalls(), 1);
        QVERIFY(handle->value().isPlaying);

        // The next stream replaces and disposes the first only once it plays.
        m_clock->advance(1s);
        auto next = switchTo(QStringLiteral("b"));
        QVERIFY(next->value->success);
        QVERIFY(engineOf(handle)->isDisposed());
        QCOMPARE(m_registry->activeVideoPlayers(), QList<VideoPlayerControllerPtr>{next->value->controller});
        // Replacing a stream is announced once. There is no extra signal for a moment without an
        // active handle, which would make this 3.
        QCOMPARE(activeChanges, 2);
    }

    // A seek is made only when the start lies above zero and below the duration. 10000 of 60000
    // seeks, 60000 of 60000 does not, and a live stream with duration 0 has no position to seek
    // to.
    void startPosition_data()
    {
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<bool>("seeks");
        QTest::newRow("inside") << qint64(10000) << qint64(60000) << true;
        QTest::newRow("at the end") << qint64(60000) << qint64(60000) << false;
        QTest::newRow("beyond the end") << qint64(70000) << qint64(60000) << false;
        QTest::newRow("live stream") << qint64(10000) << qint64(0) << false;
        QTest::newRow("beginning") << qint64(0) << qint64(60000) << false;
    }

    void startPosition()
    {
        QFETCH(qint64, startMs);
        QFETCH(qint64, durationMs);
        QFETCH(bool, seeks);
        m_platform->behaviour.initializedValue.duration = std::chrono::milliseconds(durationMs);
        auto result = switchTo(QStringLiteral("a"), true, std::chrono::milliseconds(startMs));
        QVERIFY(result->value->success);
        const auto seeksDone = engineOf(result->value->controller)->seeks();
        QCOMPARE(seeksDone.isEmpty(), !seeks);
        // Exactly one seek, to the exact start: 10000ms is 10s.
        if (seeks)
            QCOMPARE(seeksDone, QList<std::chrono::microseconds>{std::chrono::milliseconds(startMs)});
    }

    void withoutAutoplayAPlayingHandleIsPaused()
    {
        // The engine reports playing right after its initialisation, without a play call. With
        // autoplay off, the manager has to stop it.
        m_platform->behaviour.initializedValue.isPlaying = true;
        auto result = switchTo(QStringLiteral("a"), false);
        QVERIFY(result->value->success);
        FakeVideoEngine *engine = engineOf(result->value->controller);
        QCOMPARE(engine->playCalls(), 0);
        QCOMPARE(engine->pauseCalls(), 1);
        QVERIFY(!result->value->controller->value().isPlaying);
    }

    void theAutoplayWaitsForTheFirstFrameOrItsFallback()
    {
        // Play fails (ignored) and the stream stays buffering: the first-frame fallback decides.
        m_platform->behaviour.playFails = true;
        m_platform->behaviour.initializedValue.isBuffering = true;
        auto result = switchTo(QStringLiteral("a"));
        // The fallback comes after 900ms: at 899ms the switch is still open and nothing is active,
        // and one millisecond later it succeeds although no frame was seen.
        m_clock->advance(899ms);
        QVERIFY(!result->done);
        QVERIFY(!m_manager->active());
        m_clock->advance(1ms);
        QVERIFY(result->value->success);
        // The failed play is not tried again during the wait.
        QCOMPARE(engineOf(result->value->controller)->playCalls(), 1);
    }

    void aNewerSwitchSupersedesAnOlderOne()
    {
        // Both engines hold, so the test decides in which order they answer: the newer one first.
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::hold;
        auto first = switchTo(QStringLiteral("a"));
        auto second = switchTo(QStringLiteral("b"));
        engineFor(QStringLiteral("b"))->completeInitialize();
        QVERIFY(second->value->success);
        // Being overtaken does not end the older switch at once. It stays open until its own
        // engine answers, and only then finds that it is out of date.
        QVERIFY(!first->done);
        engineFor(QStringLiteral("a"))->completeInitialize();
        QVERIFY(first->succeeded());
        QVERIFY(first->value->superseded);
        QVERIFY(!first->value->success);
        // A superseded switch hands out no handle. It has disposed of its engine itself, so the
        // caller has nothing to release.
        QVERIFY(!first->value->controller);
        QVERIFY(engineFor(QStringLiteral("a"))->isDisposed());
        QCOMPARE(m_manager->active(), second->value->controller);
        QCOMPARE(m_registry->activeVideoPlayers(), QList<VideoPlayerControllerPtr>{second->value->controller});
    }

    void theSameKeyWithin400msReusesTheActiveHandle()
    {
        auto handle = playing(QStringLiteral("a"));
        // Paused on purpose, so that the check at the end of this step shows that reusing a handle
        // with autoplay starts it again.
        probe(handle->pause());
        // The limit belongs to the window: at exactly 400ms the handle is still reused.
        m_clock->advance(400ms);
        auto again = switchTo(QStringLiteral("a"));
        QVERIFY(again->value->success);
        QVERIFY(again->value->reusedActive);
        QCOMPARE(again->value->controller, handle);
        QCOMPARE(m_factoryCalls, 1);
        QVERIFY(handle->value().isPlaying);

        // 401ms after the first switch but only 1ms after the reuse. A new handle is built, so
        // reusing one does not start the window again.
        m_clock->advance(1ms);
        auto fresh = switchTo(QStringLiteral("a"));
        QVERIFY(fresh->value->success);
        QVERIFY(!fresh->value->reusedActive);
        QCOMPARE(m_factoryCalls, 2);
        QVERIFY(fresh->value->controller != handle);
        QVERIFY(handle->isDisposed());
    }

    void aSlowInitialisationFailsAfter20sAndLeavesThePreviousStream()
    {
        auto previous = playing(QStringLiteral("a"));
        m_clock->advance(1s);
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::hold;
        auto late = switchTo(QStringLiteral("b"));
        // The limit is 20s: open at 19999ms, failed one millisecond later.
        m_clock->advance(19999ms);
        QVERIFY(!late->done);
        m_clock->advance(1ms);
        QVERIFY(late->succeeded());
        // A timeout is a failure with an error and not a superseded switch, as no newer request
        // took its place.
        QVERIFY(!late->value->success && !late->value->superseded);
        QCOMPARE(errorText(late->value->error), QStringLiteral("timeout"));
        FakeVideoEngine *lateEngine = engineFor(QStringLiteral("b"));
        QVERIFY(lateEngine->isDisposed());
        QCOMPARE(m_manager->active(), previous);
        QVERIFY(previous->value().isPlaying);
        // The late answer changes nothing.
        lateEngine->completeInitialize();
        // The engine was already given up, so its late success must neither activate it nor put it
        // in the registry.
        QCOMPARE(m_manager->active(), previous);
        QCOMPARE(m_registry->activeVideoPlayers(), QList<VideoPlayerControllerPtr>{previous});
    }

    void failuresDisposeTheNewHandleAndKeepThePrevious_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("factory") << QStringLiteral("factory") << QStringLiteral("Invalid stream URL");
        QTest::newRow("initialise") << QStringLiteral("initialise") << QStringLiteral("Failed to load video");
        QTest::newRow("seek") << QStringLiteral("seek") << QStringLiteral("seek failed");
        QTest::newRow("value error") << QStringLiteral("value error") << QStringLiteral("Bad state: decoder error");
    }

    void failuresDisposeTheNewHandleAndKeepThePrevious()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        auto previous = playing(QStringLiteral("a"));
        m_clock->advance(1s);
        // Set after the first stream plays, so the faults reach only the engine of "b" and the
        // previous stream stays healthy.
        m_platform->onCreate = [&](FakeVideoEngine &engine) {
            auto &b = engine.behaviour();
            if (fault == QLatin1String("initialise"))
                b.initializeMode = FakeVideoEngine::InitializeMode::fail;
            if (fault == QLatin1String("seek"))
                b.seekFails = true;
            if (fault == QLatin1String("value error")) {
                // A failing play and a buffering value keep the switch waiting for its first
                // frame, which leaves time to publish the error. Otherwise the switch would be
                // done before the fault.
                b.playFails = true;
                b.initializedValue.isBuffering = true;
            }
        };
        std::shared_ptr<TaskProbe<VideoSwitchResult>> result;
        if (fault == QLatin1String("factory"))
            result = probe(m_manager->switchTo(true, failingFactory(), QStringLiteral("b"), 0us));
        else
            result = probe(m_manager->switchTo(true, factory(QStringLiteral("b")), QStringLiteral("b"), 20s));
        if (fault == QLatin1String("value error")) {
            // The engine drops the stream while the switch waits for its first frame.
            QVERIFY(!result->done);
            VideoPlayerValue broken;
            broken.errorDescription = QStringLiteral("decoder error");
            engineFor(QStringLiteral("b"))->publish(broken);
        }
        m_clock->runPending();
        QVERIFY(result->succeeded());
        QVERIFY(!result->value->success && !result->value->superseded);
        QCOMPARE(errorText(result->value->error), error);
        // With the factory fault no engine for "b" was ever built, so there is nothing to check
        // for disposal.
        if (FakeVideoEngine *engine = engineFor(QStringLiteral("b")))
            QVERIFY(engine->isDisposed());
        QCOMPARE(m_manager->active(), previous);
        QVERIFY(!previous->isDisposed());
        QVERIFY(previous->value().isPlaying);
    }

    // A failed play alone costs no time: the stream is not buffering, so the switch succeeds
    // during the call, without the 900ms fallback.
    void playAndFirstFrameFailuresDoNotFailTheSwitch()
    {
        m_platform->behaviour.playFails = true;
        auto result = switchTo(QStringLiteral("a"));
        QVERIFY(result->value->success);
        QCOMPARE(engineOf(result->value->controller)->playCalls(), 1);
    }

    void preWarmsRunInTurnAndEvictTheOldest()
    {
        // With one second for each initialisation, the queue can be followed step by step: p1 is
        // ready after 1s, p2 after 2s and p3 after 3s.
        m_platform->behaviour.initializeDelay = 1s;
        auto one = probe(m_manager->preload(factory(QStringLiteral("p1")), QStringLiteral("p1")));
        auto two = probe(m_manager->preload(factory(QStringLiteral("p2")), QStringLiteral("p2")));
        auto three = probe(m_manager->preload(factory(QStringLiteral("p3")), QStringLiteral("p3")));
        QCOMPARE(m_platform->createdCount(), 1); // one after another
        m_clock->advance(1s);
        QVERIFY(one->succeeded());
        QVERIFY(!two->done);
        QCOMPARE(m_manager->preloadOrder(), QStringList{QStringLiteral("p1")});
        m_clock->advance(1s);
        QVERIFY(two->succeeded());
        m_clock->advance(1s);
        QVERIFY(three->succeeded());
        // At most two pre-warmed streams are kept, oldest first. The arrival of p3 pushes out p1
        // and disposes of it.
        QCOMPARE(m_manager->preloadOrder(), (QStringList{QStringLiteral("p2"), QStringLiteral("p3")}));
        QVERIFY(engineFor(QStringLiteral("p1"))->isDisposed());
        QVERIFY(!engineFor(QStringLiteral("p2"))->isDisposed());
        QCOMPARE(engineFor(QStringLiteral("p3"))->looping(), std::optional<bool>(false));

        // Already pre-warmed, or active: nothing is built.
        QVERIFY(probe(m_manager->preload(factory(QStringLiteral("p2")), QStringLiteral("p2")))->succeeded());
        QCOMPARE(m_platform->createdCount(), 3);

        // A switch takes the pre-warmed handle as it is.
        auto taken = switchTo(QStringLiteral("p3"));
        m_clock->runPending();
        QVERIFY(taken->value->success);
        QCOMPARE(engineOf(taken->value->controller), engineFor(QStringLiteral("p3")));
        // Still one initialisation, the one made while pre-warming, so the switch did not start
        // the engine over.
        QCOMPARE(engineFor(QStringLiteral("p3"))->initializeCalls(), 1);
        QCOMPARE(m_manager->preloadOrder(), QStringList{QStringLiteral("p2")});
        // p3 is now active and no longer in the pre-warm order, and asking to pre-warm it still
        // builds nothing: the count stays at 3.
        QVERIFY(probe(m_manager->preload(factory(QStringLiteral("p3")), QStringLiteral("p3")))->succeeded());
        QCOMPARE(m_platform->createdCount(), 3);
    }

    void aPreWarmOvertakenByASwitchIsDropped()
    {
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::hold;
        auto busy = probe(m_manager->preload(factory(QStringLiteral("p0")), QStringLiteral("p0")));
        auto queued = probe(m_manager->preload(factory(QStringLiteral("p1")), QStringLiteral("p1")));
        // Applies to engines made from here on. The one for p0 exists already and goes on holding,
        // so p0 blocks the chain while the switch can succeed.
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::succeed;
        auto switched = switchTo(QStringLiteral("s"));
        QVERIFY(switched->value->success); // a switch never waits for the chain
        engineFor(QStringLiteral("p0"))->completeInitialize();
        // Both tasks end normally although their streams were dropped: to the caller a dropped
        // pre-warm is not an error.
        QVERIFY(busy->succeeded());
        QVERIFY(queued->succeeded());
        QVERIFY(engineFor(QStringLiteral("p0"))->isDisposed());
        QVERIFY(!engineFor(QStringLiteral("p1"))); // never built
        QVERIFY(m_manager->preloadOrder().isEmpty());
    }

    void aPreWarmThatTimesOutIsDisposedAndTheChainGoesOn()
    {
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::hold;
        auto slow = probe(m_manager->preload(factory(QStringLiteral("p0")), QStringLiteral("p0")));
        // p0 keeps holding, while p1 would succeed at once if it did not have to wait its turn
        // behind p0.
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::succeed;
        auto next = probe(m_manager->preload(factory(QStringLiteral("p1")), QStringLiteral("p1")));
        m_clock->advance(11999ms);
        QVERIFY(!slow->done);
        // The limit for a pre-warm is 12s, shorter than the 20s of a switch. At 12000ms p0 is
        // given up, and p1 is built and ready at the same moment.
        m_clock->advance(1ms);
        QVERIFY(slow->succeeded());
        QVERIFY(next->succeeded());
        QVERIFY(engineFor(QStringLiteral("p0"))->isDisposed());
        QCOMPARE(m_manager->preloadOrder(), QStringList{QStringLiteral("p1")});
        auto failing = probe(m_manager->preload(failingFactory(), QStringLiteral("bad")));
        // A factory that throws is treated like the timeout: the task ends normally, and the
        // streams already pre-warmed stay.
        QVERIFY(failing->succeeded());
        QCOMPARE(m_manager->preloadOrder(), QStringList{QStringLiteral("p1")});
    }

    void disposingWhileASwitchInitialises_data()
    {
        QTest::addColumn<bool>("initialisationFails");
        QTest::newRow("initialisation ends well") << false;
        QTest::newRow("initialisation fails") << true;
    }

    void disposingWhileASwitchInitialises()
    {
        QFETCH(bool, initialisationFails);
        auto active = playing(QStringLiteral("a"));
        m_clock->advance(1s);
        // Gives the manager one handle of each kind before it is disposed: "a" active, "p"
        // pre-warmed and "b" in the middle of its initialisation.
        probe(m_manager->preload(factory(QStringLiteral("p")), QStringLiteral("p")));
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::hold;
        auto pending = switchTo(QStringLiteral("b"));
        m_manager->dispose();
        // The second call must do nothing. The dispose counts of exactly 1 below would show a
        // handle that was released twice.
        m_manager->dispose();
        QVERIFY(!m_manager->active());
        QVERIFY(!m_registry->isRegistered(active.get()));
        QCOMPARE(engineFor(QStringLiteral("a"))->disposeCalls(), 1);
        QCOMPARE(engineFor(QStringLiteral("p"))->disposeCalls(), 1);
        // Disposing does not finish the open switch. It waits for its engine and cleans up after
        // that.
        QVERIFY(!pending->done);
        if (initialisationFails)
            engineFor(QStringLiteral("b"))->failInitialize(QStringLiteral("gone"));
        else
            engineFor(QStringLiteral("b"))->completeInitialize();
        QVERIFY(pending->succeeded());
        // The two outcomes differ: an engine that becomes ready too late gives a superseded
        // result, while one that fails gives a plain failure. Neither is a success, and "b" is
        // disposed of once in both.
        QCOMPARE(pending->value->superseded, !initialisationFails);
        QVERIFY(!pending->value->success);
        QCOMPARE(engineFor(QStringLiteral("b"))->disposeCalls(), 1);
        QVERIFY(!m_manager->active());

        auto refused = switchTo(QStringLiteral("c"));
        QVERIFY(refused->value && !refused->value->success);
        QCOMPARE(errorText(refused->value->error), QStringLiteral("Bad state: Manager disposed"));
        // Three runs for "a", "p" and "b". The switch to "c" was refused before its factory was
        // called.
        QCOMPARE(m_factoryCalls, 3);
    }

    void destroyingTheManagerMidSwitchIsSafe()
    {
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::hold;
        auto pending = switchTo(QStringLiteral("b"));
        delete m_manager;
        // cleanup() deletes m_manager, so the pointer must hold a live object again. The open
        // switch still belongs to the deleted manager, not to this one.
        m_manager = new VideoControllerManager(*m_registry);
        engineFor(QStringLiteral("b"))->completeInitialize();
        // The coroutine outlives its manager: it still ends, reports itself superseded and
        // disposes of the engine it was waiting for.
        QVERIFY(pending->value->superseded);
        QVERIFY(engineFor(QStringLiteral("b"))->isDisposed());
    }

    void releasingTheActiveHandle()
    {
        auto handle = playing(QStringLiteral("a"));
        probe(m_manager->preload(factory(QStringLiteral("p")), QStringLiteral("p")));
        m_clock->runPending();
        QVERIFY(probe(m_manager->stopAndReleaseActiveController())->succeeded());
        QVERIFY(!m_manager->active());
        QCOMPARE(m_manager->activeKey(), std::nullopt);
        QVERIFY(m_registry->activeVideoPlayers().isEmpty());
        QCOMPARE(engineOf(handle)->pauseCalls(), 1);
        QVERIFY(handle->isDisposed());
        // Only the active handle is released; the pre-warmed stream stays ready for a later
        // switch.
        QCOMPARE(m_manager->preloadOrder(), QStringList{QStringLiteral("p")});
        // The same key right after a release builds a new handle.
        auto again = switchTo(QStringLiteral("a"));
        // No time has passed, so the 400ms window alone would allow a reuse. After a release there
        // is no active handle left to reuse.
        QVERIFY(again->value->success && !again->value->reusedActive);
    }
};

QTEST_GUILESS_MAIN(TestVideoControllerManager)
#include "tst_video_controller_manager.moc"
