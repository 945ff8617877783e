// The player handle over the fake engine, in virtual time.

#include "platform/async/clock.h"
#include "support/fake_video_engine.h"
#include "presentation/playback/video_player_adapter.h"
#include "task_probe.h"

#include <QTest>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Drives a video player handle over a fake engine and checks three things: the handle's value, how
// its tasks end, and the calls the engine recorded. Before each test a new virtual clock and fake
// platform are installed, and time passes only when a test moves the clock, so a limit can be
// checked to the millisecond. What the engine should do is set on the platform before the handle
// is made, or on the engine itself afterwards. State changes are then played in through publish()
// or completeInitialize(), and the handle must follow them.
const QUrl kAdapterUrl(QStringLiteral("http://tv.example/movie/user/secret/42.mkv"));

// The two flags decide whether a first-frame wait is over: playing, or not buffering, counts as
// ready, so only (false, true) keeps a wait open. The 60 s duration leaves room for the 30 s seek
// used below.
VideoPlayerValue initialisedValue(bool playing, bool buffering, QSizeF size = QSizeF(1280, 720))
{
    VideoPlayerValue v;
    v.isInitialized = true;
    v.isPlaying = playing;
    v.isBuffering = buffering;
    v.duration = 60s;
    v.size = size;
    return v;
}

// Global because a Qt message handler is a plain function and can carry no state of its own. The
// lines stay from one test row to the next, so whoever captures must clear the list first.
QStringList g_lines;
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message) { g_lines.append(message); }

} // namespace

class TestVideoPlayerAdapter : public QObject {
    Q_OBJECT

private:
    // Raw pointers, deleted by hand in cleanup(): both objects must outlive their overrides and
    // any deferred deletions, an order that is spelled out there.
    VirtualClock *m_clock = nullptr;
    std::unique_ptr<ClockOverride> m_useClock;
    FakeVideoPlatform *m_platform = nullptr;
    std::unique_ptr<VideoPlayerPlatformOverride> m_usePlatform;

    // Without a label the handle logs nothing when it initialises; only the debug line test passes
    // one.
    VideoPlayerControllerPtr makeHandle(std::optional<QString> label = std::nullopt, QUrl url = kAdapterUrl)
    {
        return VideoPlayerController::networkUrl(url, {{QStringLiteral("User-Agent"), QStringLiteral("UA")}},
                                                 VideoViewType::textureView, VideoFormat::other, label);
    }
    // Null when the engine is not the fake one. The engine exists from the moment the handle is
    // made, before initialize(), and can still be reached after dispose().
    FakeVideoEngine *engineOf(const VideoPlayerControllerPtr &handle)
    {
        return qobject_cast<FakeVideoEngine *>(handle->engine());
    }
    // The value must be set on the platform before the handle is made, as it is what the engine
    // reports once initialised. A failure ends the whole run with qFatal, because QVERIFY returns
    // without a value and cannot be used in a function that returns one.
    VideoPlayerControllerPtr initialisedHandle(VideoPlayerValue value = initialisedValue(false, false))
    {
        m_platform->behaviour.initializedValue = value;
        auto handle = makeHandle();
        auto init = probe(handle->initialize());
        m_clock->runPending();
        if (!init->succeeded())
            qFatal("initialise failed");
        return handle;
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so no timers,
    // engine calls or behaviour carry over between rows.
    void init()
    {
        m_clock = new VirtualClock();
        m_useClock = std::make_unique<ClockOverride>(*m_clock);
        m_platform = new FakeVideoPlatform();
        m_usePlatform = std::make_unique<VideoPlayerPlatformOverride>(*m_platform);
    }

    void cleanup()
    {
        // The overrides go first, in the reverse of the order in init(), since each was given a
        // reference to an object deleted below.
        m_usePlatform.reset();
        m_useClock.reset();
        // Objects waiting in deleteLater() are destroyed now, while the platform and the clock
        // they may still use exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete m_platform;
        delete m_clock;
    }

    void createsTheEngineForTheStream()
    {
        // The header value holds a comma and a semicolon to show that separators inside a value
        // reach the engine unsplit and unescaped.
        auto handle =
            VideoPlayerController::networkUrl(kAdapterUrl, {{QStringLiteral("Referer"), QStringLiteral("a,b;c")}},
                                              VideoViewType::platformView, VideoFormat::hls);
        FakeVideoEngine *engine = engineOf(handle);
        QVERIFY(engine);
        QCOMPARE(engine->source().url, kAdapterUrl.toString());
        QCOMPARE(engine->source().formatHint, std::optional<VideoFormat>(VideoFormat::hls));
        QCOMPARE(engine->source().viewType, VideoViewType::platformView);
        QCOMPARE(engine->source().headers.size(), 1);
        QCOMPARE(engine->source().headers.first().second, QStringLiteral("a,b;c"));
        // Before initialize() the handle reports a default value, and the ratio falls back to 1.0
        // so that a layout never divides by an unknown size.
        QCOMPARE(handle->value(), VideoPlayerValue());
        QCOMPARE(handle->aspectRatio(), 1.0);
    }

    void concurrentInitialisationsShareOneAttempt()
    {
        // The engine keeps the attempt open until completeInitialize(), so the second call surely
        // arrives while the first is still running.
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::hold;
        auto handle = makeHandle();
        auto first = probe(handle->initialize());
        auto second = probe(handle->initialize());
        m_clock->runPending();
        QVERIFY(handle->isInitializing());
        QCOMPARE(engineOf(handle)->initializeCalls(), 1);
        QVERIFY(!first->done && !second->done);

        // Both callers are settled within this call; the clock does not have to move.
        engineOf(handle)->completeInitialize();
        QVERIFY(first->succeeded());
        QVERIFY(second->succeeded());
        QVERIFY(handle->value().isInitialized);
        QVERIFY(!handle->isInitializing());

        // Once initialised, a further call succeeds at once and does not reach the engine, so the
        // count stays at 1.
        auto third = probe(handle->initialize());
        QVERIFY(third->succeeded());
        QCOMPARE(engineOf(handle)->initializeCalls(), 1);
    }

    void aFailedInitialisationReachesEveryCallerAndCanBeRetried_data()
    {
        QTest::addColumn<std::chrono::milliseconds>("delay");
        QTest::addColumn<int>("attempts");
        // A failure without waiting is over before the second call, which then tries again.
        QTest::newRow("fails at once") << 0ms << 2;
        // The second call comes while the first attempt is still waiting for its 3000 ms and joins
        // it, hence one attempt for two callers.
        QTest::newRow("fails later") << 3000ms << 1;
    }

    // A failed attempt must not be remembered: the next initialize() asks the engine again. With
    // the rows' counts, the retry makes 3 calls after an immediate failure and 2 after a late one.
    void aFailedInitialisationReachesEveryCallerAndCanBeRetried()
    {
        QFETCH(std::chrono::milliseconds, delay);
        QFETCH(int, attempts);
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::fail;
        m_platform->behaviour.initializeDelay = delay;
        m_platform->behaviour.failureMessage = QStringLiteral("HTTP 404");
        auto handle = makeHandle();
        auto first = probe(handle->initialize());
        auto second = probe(handle->initialize());
        m_clock->advance(delay);
        QVERIFY(first->failed());
        QVERIFY(second->failed());
        QCOMPARE(errorText(first->error), QStringLiteral("HTTP 404"));
        QCOMPARE(errorText(second->error), QStringLiteral("HTTP 404"));
        QCOMPARE(engineOf(handle)->initializeCalls(), attempts);
        QVERIFY(!handle->value().isInitialized);

        // Changed on the engine, not on the platform, because the retry goes through the same
        // handle and the engine it already has.
        engineOf(handle)->behaviour().initializeMode = FakeVideoEngine::InitializeMode::succeed;
        auto retry = probe(handle->initialize());
        m_clock->advance(delay);
        QVERIFY(retry->succeeded());
        QCOMPARE(engineOf(handle)->initializeCalls(), attempts + 1);
        QVERIFY(handle->value().isInitialized);
    }

    void initialisationWaitsForTheEngineInVirtualTime()
    {
        m_platform->behaviour.initializeDelay = 5s;
        auto handle = makeHandle();
        auto init = probe(handle->initialize());
        // One millisecond short of the 5 s, so the check shows that the wait ends exactly on time
        // and not merely at some point.
        m_clock->advance(4999ms);
        QVERIFY(!init->done);
        m_clock->advance(1ms);
        QVERIFY(init->succeeded());
    }

    void operationsDoNothingBeforeInitialisation()
    {
        auto handle = makeHandle();
        // Each call must succeed rather than fail or wait, so callers need not ask first whether
        // the stream is ready. As stop() consists of a pause and a seek, the zero pause count and
        // empty seek list below cover it too.
        QVERIFY(probe(handle->play())->succeeded());
        QVERIFY(probe(handle->pause())->succeeded());
        QVERIFY(probe(handle->seekTo(5s))->succeeded());
        QVERIFY(probe(handle->stop())->succeeded());
        FakeVideoEngine *engine = engineOf(handle);
        QCOMPARE(engine->playCalls(), 0);
        QCOMPARE(engine->pauseCalls(), 0);
        QVERIFY(engine->seeks().isEmpty());
        // Volume and looping only need a live handle.
        QVERIFY(probe(handle->setVolume(1.0))->succeeded());
        QVERIFY(probe(handle->setLooping(false))->succeeded());
        QCOMPARE(engine->volume(), std::optional<double>(1.0));
        QCOMPARE(engine->looping(), std::optional<bool>(false));
    }

    // Values outside the range are pulled to the nearest limit, not refused: a seek to -20 ms
    // becomes 0, a volume of 1.7 becomes 1.0 and -0.2 becomes 0.0.
    void seekAndVolumeAreBounded_data()
    {
        QTest::addColumn<qint64>("seekMs");
        QTest::addColumn<qint64>("expectedSeekMs");
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("expectedVolume");
        QTest::newRow("in range") << qint64(1500) << qint64(1500) << 0.5 << 0.5;
        QTest::newRow("negative position, loud") << qint64(-20) << qint64(0) << 1.7 << 1.0;
        QTest::newRow("zero, negative volume") << qint64(0) << qint64(0) << -0.2 << 0.0;
    }

    void seekAndVolumeAreBounded()
    {
        QFETCH(qint64, seekMs);
        QFETCH(qint64, expectedSeekMs);
        QFETCH(double, volume);
        QFETCH(double, expectedVolume);
        auto handle = initialisedHandle();
        QVERIFY(probe(handle->seekTo(std::chrono::milliseconds(seekMs)))->succeeded());
        QVERIFY(probe(handle->setVolume(volume))->succeeded());
        // The whole list is compared, so exactly one seek may have been sent. The engine works in
        // microseconds: 1500 ms arrives as 1,500,000.
        QCOMPARE(engineOf(handle)->seeks(),
                 QList<std::chrono::microseconds>{std::chrono::milliseconds(expectedSeekMs)});
        QCOMPARE(engineOf(handle)->volume(), std::optional<double>(expectedVolume));
    }

    void engineFailuresOfPlayPauseAndSeekReachTheCaller()
    {
        auto handle = initialisedHandle();
        engineOf(handle)->behaviour().playFails = true;
        engineOf(handle)->behaviour().pauseFails = true;
        engineOf(handle)->behaviour().seekFails = true;
        QVERIFY(probe(handle->play())->failed());
        QVERIFY(probe(handle->pause())->failed());
        QVERIFY(probe(handle->seekTo(1s))->failed());
        // stop swallows both failures and still asks for both steps
        QVERIFY(probe(handle->stop())->succeeded());
        // One pause came from pause() and one from stop(). The fake records a call even when it is
        // told to fail it, which is why the rewind to 0 shows up as the last seek.
        QCOMPARE(engineOf(handle)->pauseCalls(), 2);
        QCOMPARE(engineOf(handle)->seeks().last(), std::chrono::microseconds(0));
    }

    // Looks at the handle's value after a stop that works, where the test above looks at the
    // engine's calls when it fails.
    void stopPausesAndRewinds()
    {
        auto handle = initialisedHandle();
        QVERIFY(probe(handle->play())->succeeded());
        QVERIFY(probe(handle->seekTo(30s))->succeeded());
        QVERIFY(probe(handle->stop())->succeeded());
        QVERIFY(!handle->value().isPlaying);
        QCOMPARE(handle->value().position, std::chrono::microseconds(0));
    }

    void theValueMirrorsTheEngine()
    {
        auto handle = initialisedHandle();
        int notified = 0;
        QObject counting; // ends the connection before the counter goes out of scope
        connect(handle.get(), &VideoPlayerController::valueChanged, &counting, [&] { ++notified; });
        // Starts from the current value so that only the position differs, which makes this a
        // single change and a single notification.
        VideoPlayerValue next = handle->value();
        next.position = 12s;
        engineOf(handle)->publish(next);
        QCOMPARE(handle->value(), next);
        QCOMPARE(handle->positionMs(), 12000);
        QCOMPARE(notified, 1);
        // Publishing an equal value must not notify again; otherwise everything bound to the
        // handle would update for nothing.
        engineOf(handle)->publish(next);
        QCOMPARE(notified, 1);
    }

    // The ratio is width by height only for an initialised value whose sides are both positive.
    // Every other case gives 1.0, which avoids a division by zero for 1280 x 0 and a negative
    // ratio for -4 x 3.
    void aspectRatio_data()
    {
        QTest::addColumn<bool>("initialised");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("expected");
        QTest::newRow("16:9") << true << QSizeF(1280, 720) << 1280.0 / 720.0;
        QTest::newRow("initialised without size") << true << QSizeF(0, 0) << 1.0;
        QTest::newRow("not initialised") << false << QSizeF(1280, 720) << 1.0;
        QTest::newRow("zero height") << true << QSizeF(1280, 0) << 1.0;
        QTest::newRow("negative width") << true << QSizeF(-4, 3) << 1.0;
    }

    void aspectRatio()
    {
        QFETCH(bool, initialised);
        QFETCH(QSizeF, size);
        QFETCH(double, expected);
        VideoPlayerValue v;
        v.isInitialized = initialised;
        v.size = size;
        QCOMPARE(v.aspectRatio(), expected);
    }

    void firstFrameWaitCompletesAtOnceWhenReady_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("buffering");
        QTest::newRow("playing while buffering") << true << true;
        QTest::newRow("paused, not buffering") << false << false;
    }

    void firstFrameWaitCompletesAtOnceWhenReady()
    {
        QFETCH(bool, playing);
        QFETCH(bool, buffering);
        auto handle = initialisedHandle(initialisedValue(playing, buffering));
        QVERIFY(probe(handle->waitUntilFirstFrameRendered())->succeeded());
        // A wait that is ready from the start must not leave its fallback timer running.
        QCOMPARE(m_clock->pendingTimers(), 0);
    }

    // Each call while waiting restarts the one shared fallback. The second call comes at 500 ms,
    // so both waits end at 500 + 900 = 1400 ms; at 1399 ms the first is still open, although its
    // own 900 ms are long over.
    void firstFrameWaitFallsBack900msAfterTheLastCall()
    {
        auto handle = initialisedHandle(initialisedValue(false, true));
        auto first = probe(handle->waitUntilFirstFrameRendered());
        m_clock->advance(500ms);
        auto second = probe(handle->waitUntilFirstFrameRendered());
        m_clock->advance(899ms);
        QVERIFY(!first->done && !second->done);
        m_clock->advance(1ms);
        QVERIFY(first->succeeded());
        QVERIFY(second->succeeded());
        // The completed wait stays recorded: a later call is done at once.
        auto later = probe(handle->waitUntilFirstFrameRendered());
        QVERIFY(later->succeeded());
    }

    void firstFrameWaitFollowsTheValue()
    {
        auto handle = initialisedHandle(initialisedValue(false, true));
        auto wait = probe(handle->waitUntilFirstFrameRendered());
        m_clock->advance(300ms);
        // Playing counts as ready even while buffering, so the wait ends inside publish(), 300 ms
        // in, and the fallback timer is cancelled with it.
        engineOf(handle)->publish(initialisedValue(true, true));
        QVERIFY(wait->succeeded());
        QCOMPARE(m_clock->pendingTimers(), 0);

        // A new wait after the settled one is a new wait.
        engineOf(handle)->publish(initialisedValue(false, true));
        auto failing = probe(handle->waitUntilFirstFrameRendered());
        VideoPlayerValue broken = initialisedValue(false, true);
        // An error ends the wait as soon as it is published, without waiting for the fallback, and
        // its text is passed on behind the "Bad state: " prefix.
        broken.errorDescription = QStringLiteral("decoder error");
        engineOf(handle)->publish(broken);
        QVERIFY(failing->failed());
        QCOMPARE(errorText(failing->error), QStringLiteral("Bad state: decoder error"));
    }

    void firstFrameFallbackWaitsForInitialisation()
    {
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::hold;
        m_platform->behaviour.initializedValue = initialisedValue(false, true);
        auto handle = makeHandle();
        auto init = probe(handle->initialize());
        auto wait = probe(handle->waitUntilFirstFrameRendered());
        // Far beyond the 900 ms fallback, which fires in this stretch but may not complete the
        // wait while the value is not initialised.
        m_clock->advance(5s);
        QVERIFY(!wait->done);
        engineOf(handle)->completeInitialize();
        QVERIFY(init->succeeded());
        // initialised and buffering: not ready, and the fallback has already fired
        QVERIFY(!wait->done);
        // With the fallback used up, only a ready value can end the wait now.
        engineOf(handle)->publish(initialisedValue(false, false));
        QVERIFY(wait->succeeded());
    }

    // The expected times fit a check every 120 ms. A value that becomes usable at 500 ms is missed
    // by the check at 480 ms and seen at 600 ms; giving up at 2040 ms is 17 such steps.
    void geometryWait_data()
    {
        QTest::addColumn<bool>("initialised");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("becomesUsableAfterMs"); // -1: never
        QTest::addColumn<int>("doneAfterMs");
        QTest::addColumn<QString>("error");
        QTest::newRow("frame size") << true << QSizeF(640, 360) << -1 << 0 << QString();
        // Being initialised is what counts: 0 x 0 passes through the fallback ratio of 1, while
        // the same size without initialisation fails in the next row.
        QTest::newRow("initialised 0 x 0 has ratio 1") << true << QSizeF(0, 0) << -1 << 0 << QString();
        QTest::newRow("never initialised")
            << false << QSizeF(0, 0) << -1 << 2040 << QStringLiteral("Bad state: No video frames detected");
        QTest::newRow("initialised later") << false << QSizeF(0, 0) << 500 << 600 << QString();
    }

    void geometryWait()
    {
        QFETCH(bool, initialised);
        QFETCH(QSizeF, size);
        QFETCH(int, becomesUsableAfterMs);
        QFETCH(int, doneAfterMs);
        QFETCH(QString, error);
        auto handle = makeHandle();
        VideoPlayerValue v;
        v.isInitialized = initialised;
        v.size = size;
        // The value is published directly, without initialize(), so the wait depends on the value
        // alone.
        engineOf(handle)->publish(v);
        auto wait = probe(handle->waitUntilVideoGeometryAvailable());
        if (becomesUsableAfterMs >= 0) {
            m_clock->advance(std::chrono::milliseconds(becomesUsableAfterMs));
            engineOf(handle)->publish(initialisedValue(false, false));
        }
        // Rows with 0 skip the clock altogether, so their wait must be over without any time
        // passing.
        if (doneAfterMs > 0) {
            // Stops 1 ms before the expected end, counting the time already spent: 600 - 500 - 1 =
            // 99 ms, or 2040 - 0 - 1 = 2039 ms. The max() turns the -1 of "never" into 0.
            m_clock->advance(std::chrono::milliseconds(doneAfterMs - std::max(becomesUsableAfterMs, 0) - 1));
            QVERIFY(!wait->done);
            m_clock->advance(1ms);
        }
        QVERIFY(wait->done);
        // A wait that succeeded has no error text, so the empty string in the data stands for
        // success.
        QCOMPARE(errorText(wait->error), error);
    }

    void geometryWaitStopsOnAnErrorOrDisposal()
    {
        auto erroring = makeHandle();
        auto disposed = makeHandle();
        auto errorWait = probe(erroring->waitUntilVideoGeometryAvailable());
        auto disposedWait = probe(disposed->waitUntilVideoGeometryAvailable());
        VideoPlayerValue broken;
        broken.errorDescription = QStringLiteral("HTTP 403");
        engineOf(erroring)->publish(broken);
        probe(disposed->dispose());
        // One step of the check is enough: both waits must end at the next look and not run on to
        // the 2040 ms limit.
        m_clock->advance(120ms);
        QCOMPARE(errorText(errorWait->error), QStringLiteral("Bad state: HTTP 403"));
        QCOMPARE(errorText(disposedWait->error), QStringLiteral("Bad state: Controller disposed"));
    }

    void disposalIsOnceAndSettlesTheFirstFrameWait()
    {
        auto handle = initialisedHandle(initialisedValue(false, true));
        auto wait = probe(handle->waitUntilFirstFrameRendered());
        FakeVideoEngine *engine = engineOf(handle);
        // A failing engine must not make dispose() fail, and the second dispose() succeeds without
        // asking the engine again.
        engine->behaviour().disposeFails = true;
        QVERIFY(probe(handle->dispose())->succeeded());
        QVERIFY(probe(handle->dispose())->succeeded());
        QCOMPARE(engine->disposeCalls(), 1);
        // An open first-frame wait ends with success on disposal, unlike a wait started
        // afterwards, which fails.
        QVERIFY(wait->succeeded());
        QCOMPARE(m_clock->pendingTimers(), 0);

        // Disposed: the value stays, the waits and initialise fail, the rest does nothing.
        const VideoPlayerValue before = handle->value();
        // The engine can still publish after disposal, but the handle no longer listens.
        engine->publish(initialisedValue(true, false));
        QCOMPARE(handle->value(), before);
        QCOMPARE(errorText(probe(handle->initialize())->error), QStringLiteral("Bad state: Controller disposed"));
        QCOMPARE(errorText(probe(handle->waitUntilFirstFrameRendered())->error),
                 QStringLiteral("Bad state: Controller disposed"));
        QCOMPARE(errorText(probe(handle->waitUntilVideoGeometryAvailable())->error),
                 QStringLiteral("Bad state: Controller disposed"));
        QVERIFY(probe(handle->play())->succeeded());
        QVERIFY(probe(handle->setVolume(1))->succeeded());
        QCOMPARE(engine->playCalls(), 0);
        // Still unset, so setVolume() reported success without reaching the engine.
        QCOMPARE(engine->volume(), std::nullopt);
    }

    void disposalWhileInitialisingKeepsTheValue()
    {
        m_platform->behaviour.initializeMode = FakeVideoEngine::InitializeMode::hold;
        auto handle = makeHandle();
        auto init = probe(handle->initialize());
        QVERIFY(probe(handle->dispose())->succeeded());
        // The engine's answer comes after the disposal. The caller must still be released,
        // whichever way its task ends, but the late success may not change the value.
        engineOf(handle)->completeInitialize();
        QVERIFY(init->done);
        QVERIFY(!handle->value().isInitialized);
    }

    // An empty expected text means that no line may be written. The label is trimmed, and one of
    // blanks only counts as none. In the url the user name and password are replaced by asterisks.
    void debugLine_data()
    {
        QTest::addColumn<std::optional<QString>>("label");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no label") << std::optional<QString>() << kAdapterUrl << QString();
        QTest::newRow("blank label") << std::optional<QString>(QStringLiteral("  ")) << kAdapterUrl << QString();
        QTest::newRow("live label, credentials masked")
            << std::optional<QString>(QStringLiteral(" live:7:7_default "))
            << QUrl(QStringLiteral("http://tv.example/live/user/secret/7.ts"))
            << QStringLiteral(
                   "[live:7:7_default] initialize url=http://tv.example/live/***/***/7.ts play=false view=texture");
        // The url is 18 + 300 = 318 characters long and is cut to its first 220, followed by three
        // dots.
        const QString longPath = QStringLiteral("http://tv.example/") + QString(300, QLatin1Char('a'));
        QTest::newRow("long url") << std::optional<QString>(QStringLiteral("live:1:2")) << QUrl(longPath)
                                  << QStringLiteral("[live:1:2] initialize url=") + longPath.left(220)
                                         + QStringLiteral("... play=false view=texture");
    }

    void debugLine()
    {
        QFETCH(std::optional<QString>, label);
        QFETCH(QUrl, url);
        QFETCH(QString, expected);
        auto handle = makeHandle(label, url);
        g_lines.clear();
        // Installed only around initialize(), which writes its line before it returns. The old
        // handler is put back before the first check, because a failing QVERIFY leaves the
        // function and would keep the capture in place.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        auto init = probe(handle->initialize());
        qInstallMessageHandler(previous);
        QVERIFY(init->succeeded());
        QCOMPARE(g_lines, expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    // The guess ignores case and looks for streaming formats before plain files: .m3u8 wins over
    // an mp4 in the query, and a manifest name without .m3u8 means smooth streaming. A last
    // segment without a dot gives no hint.
    void formatHintGuess_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("expected"); // -1: no hint
        QTest::newRow("mkv with a query")
            << QStringLiteral("http://h/movie/u/p/Movie.MKV?token=1") << int(VideoFormat::other);
        QTest::newRow("m3u8 before mp4") << QStringLiteral("http://h/index.m3u8?file=a.mp4") << int(VideoFormat::hls);
        QTest::newRow("smooth streaming") << QStringLiteral("http://h/channel.isml/Manifest") << int(VideoFormat::ss);
        QTest::newRow("dash") << QStringLiteral("http://h/v/stream.mpd") << int(VideoFormat::dash);
        QTest::newRow("manifest word, m3u8 without its dot")
            << QStringLiteral("http://h/live/MANIFEST(format=m3u8-aapl)") << int(VideoFormat::ss);
        QTest::newRow("ts") << QStringLiteral("http://h/live/u/p/7.ts") << int(VideoFormat::other);
        QTest::newRow("no dot in the last segment") << QStringLiteral("http://h/live/u/p/7") << -1;
    }

    void formatHintGuess()
    {
        QFETCH(QString, url);
        QFETCH(int, expected);
        const auto hint = inferMoviePlayerFormatHint(url);
        // Compared as numbers so that a missing hint can be written as -1 in the data.
        QCOMPARE(hint ? int(*hint) : -1, expected);
    }

    void viewTypes()
    {
        QCOMPARE(videoViewTypeKey(VideoViewType::textureView), QStringLiteral("texture"));
        QCOMPARE(videoViewTypeKey(VideoViewType::platformView), QStringLiteral("platform"));
        // Both arguments give the same list, with the texture view as its only entry.
        QCOMPARE(preferredAndroidVideoViewTypes(true), QList<VideoViewType>{VideoViewType::textureView});
        QCOMPARE(preferredAndroidVideoViewTypes(false), QList<VideoViewType>{VideoViewType::textureView});
        QVERIFY(!makeHandle()->isAudioTrackSupportAvailable());
    }
};

// No window is opened here, so a core application without a GUI is enough. The include after it is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestVideoPlayerAdapter)
#include "tst_video_player_adapter.moc"
