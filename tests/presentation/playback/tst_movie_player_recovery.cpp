// The movie player's recovery in virtual time: stall watchdog, interruptions, the reconnect loop
// with its back-off, the reachability probe (fake lookup), resuming, and pauses while a switch runs.

#include "player_fixture.h"
#include "presentation/screens/player/controllers/series_player_controller.h"
#include "task_probe.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kRecoveryUrl = QStringLiteral("http://tv.example/movie/u/p/123.mp4");

} // namespace

class TestMoviePlayerRecovery : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PlayerFixture> f;
    std::unique_ptr<MoviePlayerController> c;

    FakeVideoEngine *active() const { return PlayerFixture::engineOf(c->videoController()); }
    qint64 now() const { return f->clock.nowMs(); }
    qint64 dueIn() const { return c->reconnectDueAtMs() ? *c->reconnectDueAtMs() - now() : -1; }

    void startPlaying()
    {
        auto started = probe(c->initialize());
        f->clock.runPending();
        QVERIFY(started->succeeded());
        QVERIFY(active() && c->videoController()->isPlaying());
    }

    // Moves the position on by one second per tick for `seconds`.
    void playFor(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            f->clock.advance(1s);
            PlayerFixture::publish(*c, [](VideoPlayerValue &v) { v.position += 1s; });
        }
    }

    // Interrupts a playing stream by letting it buffer; returns at the watchdog tick that
    // releases it (a reconnect is then due in 2 s and the probe ticks every 2 s from now).
    void stallWithBuffering()
    {
        PlayerFixture::publish(*c, [](VideoPlayerValue &v) { v.isBuffering = true; });
        for (int i = 0; i < 200 && !c->isReconnecting(); ++i)
            f->clock.advance(100ms);
        QVERIFY(!c->videoController());
        QVERIFY(c->isReconnecting());
        QCOMPARE(dueIn(), qint64(2000));
    }

private slots:
    void init()
    {
        f = std::make_unique<PlayerFixture>();
        f->platform.behaviour.initializedValue.duration = 120s;
        c = std::make_unique<MoviePlayerController>(true, kRecoveryUrl, f->services());
    }

    void cleanup()
    {
        c.reset();
        f->clock.advance(60s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.reset();
    }

    // Each stall kind releases the handle at the watchdog tick that sees it and schedules a
    // reconnect 2 s later.
    void stallKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("playSeconds");
        QTest::addColumn<qint64>("releasedAfterMs"); // after the stall begins
        QTest::addColumn<QString>("line");
        // The watchdog ticks every 2 s from the start; the stall begins 4 or 5 s in.
        QTest::newRow("buffering") << "buffering" << 4 << qint64(12000)
                                   << "reason=buffering-stall details=bufferingFor=12s";
        QTest::newRow("frozen while playing")
            << "frozen" << 5 << qint64(15000) << "reason=position-stall details=stalledFor=15s";
        QTest::newRow("stopped") << "stopped" << 5 << qint64(15000) << "reason=playback-stopped details=stalledFor=15s";
        QTest::newRow("player error") << "error" << 3 << qint64(0) << "reason=player-error details=Connection reset";
        QTest::newRow("surface error") << "surface" << 3 << qint64(0) << "reason=surface-error details=Decoder gave up";
    }

    void stallKinds()
    {
        QFETCH(QString, kind);
        QFETCH(int, playSeconds);
        QFETCH(qint64, releasedAfterMs);
        QFETCH(QString, line);
        startPlaying();
        playFor(playSeconds);
        FakeVideoEngine *engine = active();
        if (kind == "buffering")
            PlayerFixture::publish(*c, [](VideoPlayerValue &v) { v.isBuffering = true; });
        else if (kind == "stopped")
            PlayerFixture::publish(*c, [](VideoPlayerValue &v) { v.isPlaying = false; });
        else if (kind == "error")
            PlayerFixture::publish(
                *c, [](VideoPlayerValue &v) { v.errorDescription = QStringLiteral("Connection reset"); });
        else if (kind == "surface")
            c->reportSurfacePlaybackError(QStringLiteral("  Decoder gave up "));
        if (releasedAfterMs > 0) {
            f->clock.advance(std::chrono::milliseconds(releasedAfterMs - 1));
            QVERIFY(!engine->isDisposed());
            QVERIFY(!c->isReconnecting());
            f->clock.advance(1ms);
        } else {
            f->clock.runPending();
        }
        QVERIFY(engine->isDisposed());
        QVERIFY(!c->videoController());
        QVERIFY(c->isReconnecting());
        QVERIFY(!c->hasErrorMessage());
        QVERIFY(c->controlsVisible());
        QVERIFY(!c->wakelockHeld());
        QVERIFY(c->isReachabilityProbeRunning());
        QCOMPARE(f->logsWith(line).size(), 1);
        QCOMPARE(dueIn(), qint64(2000));

        // The attempt rebuilds the stream at the last position.
        f->clock.advance(2s);
        QVERIFY(c->videoController());
        QVERIFY(c->videoController()->isPlaying());
        QVERIFY(!c->isReconnecting());
        QVERIFY(!c->isReachabilityProbeRunning());
        QCOMPARE(c->backoffIndex(), 0);
        QCOMPARE(active()->seeks(), QList<std::chrono::microseconds>{std::chrono::seconds(playSeconds)});
        QVERIFY(c->isStallWatchdogRunning());
        QVERIFY(c->wakelockHeld());
    }

    // Failed attempts wait 5, 10, 15 and then 15 s while the probe host does not resolve; a title
    // that played before never gives up.
    void backoffWhileTheNetworkIsDown()
    {
        startPlaying();
        f->failAll = true; // before the other candidates are pre-warmed
        playFor(3);
        stallWithBuffering();
        QList<qint64> delays{dueIn()};
        for (int i = 0; i < 6; ++i) {
            f->clock.advance(std::chrono::milliseconds(dueIn()));
            QVERIFY(c->isReconnecting());
            delays << dueIn();
        }
        QCOMPARE(delays, (QList<qint64>{2000, 5000, 10000, 15000, 15000, 15000, 15000}));
        QVERIFY(!c->hasErrorMessage());
        QCOMPARE(f->logsWith("runReconnectAttempt trigger=timer").size(), 6);
        QCOMPARE(f->logsWith("resumeMs=3000").size(), 6);

        // The stream answers again: the next attempt resumes at the last position.
        f->failAll = false;
        f->clock.advance(15s);
        QVERIFY(c->videoController() && c->videoController()->isPlaying());
        QCOMPARE(active()->seeks(), QList<std::chrono::microseconds>{3s});
        QVERIFY(!c->isReconnecting());
        QCOMPARE(c->backoffIndex(), 0);
    }

    // playPause and a resume reconnect at once; an immediate schedule keeps the back-off.
    void immediateReconnects()
    {
        startPlaying();
        f->failAll = true;
        stallWithBuffering();
        f->clock.advance(2s); // first attempt fails: next in 5 s
        QCOMPARE(dueIn(), qint64(5000));
        QCOMPARE(c->backoffIndex(), 2);

        auto now_ = probe(c->playPause());
        QCOMPARE(dueIn(), qint64(0));
        QCOMPARE(c->backoffIndex(), 2);
        f->failAll = false;
        f->clock.runPending();
        QVERIFY(now_->succeeded());
        QCOMPARE(f->logsWith("runReconnectAttempt trigger=immediate").size(), 1);
        QVERIFY(c->videoController() && c->videoController()->isPlaying());
    }

    // Lifecycle pause during the loop stops timer and probe but keeps the back-off; resuming
    // reconnects at once.
    void lifecyclePauseDuringTheLoop()
    {
        startPlaying();
        f->failAll = true;
        stallWithBuffering();
        f->clock.advance(2s);
        QCOMPARE(c->backoffIndex(), 2);
        auto paused = probe(c->pauseForAppLifecycle());
        f->clock.runPending();
        QVERIFY(paused->succeeded());
        QVERIFY(!c->isReconnecting());
        QVERIFY(!c->isReconnectPending());
        QVERIFY(!c->isReachabilityProbeRunning());
        QVERIFY(c->resumeOnReturn());
        QCOMPARE(c->backoffIndex(), 2);
        const int made = f->platform.createdCount();
        f->clock.advance(60s);
        QCOMPARE(f->platform.createdCount(), made);

        f->failAll = false;
        auto resumed = probe(c->resumePlaybackIfNeeded(QStringLiteral("appResumed")));
        QCOMPARE(dueIn(), qint64(0));
        f->clock.runPending();
        QVERIFY(resumed->succeeded());
        QVERIFY(c->videoController() && c->videoController()->isPlaying());
        QCOMPARE(f->logsWith("reason=resume:appResumed").size(), 1);
    }

    // The probe brings a pending attempt forward only once the host failed to resolve and then
    // resolves again; an attempt due within 800 ms is left to its timer.
    void probeBringsAnAttemptForward_data()
    {
        QTest::addColumn<bool>("outageFirst");
        QTest::addColumn<bool>("expedited");
        QTest::newRow("host resolving all along") << false << false;
        QTest::newRow("host back after an outage") << true << true;
    }

    void probeBringsAnAttemptForward()
    {
        QFETCH(bool, outageFirst);
        QFETCH(bool, expedited);
        f->setProbeHostResolves(!outageFirst);
        startPlaying();
        f->failAll = true;
        stallWithBuffering();
        f->clock.advance(2s); // attempt 1 fails: 5 s
        f->clock.advance(5s); // attempt 2 fails: 10 s
        QCOMPARE(dueIn(), qint64(10000));
        f->failAll = false;
        f->clock.advance(2s); // a probe tick: the host does or does not resolve
        f->setProbeHostResolves(true);
        f->clock.advance(2s); // next probe tick
        if (expedited) {
            QCOMPARE(f->logsWith("probeReachability restored=true expediteReconnect=true").size(), 1);
            QVERIFY(c->videoController() && c->videoController()->isPlaying());
            QCOMPARE(c->backoffIndex(), 0);
        } else {
            QVERIFY(!c->videoController());
            QCOMPARE(dueIn(), qint64(6000));
            f->clock.advance(6s);
            QVERIFY(c->videoController());
        }
        QVERIFY(f->lookup.lookedUp().contains(PlayerFixture::probeHost));
    }

    // One failed lookup brings one attempt forward; after it the back-off holds again while the
    // host keeps resolving, for a title that played and for one that never started, in the movie
    // and in the series player.
    void oneFailedLookupBringsOneAttemptForward_data()
    {
        QTest::addColumn<bool>("series");
        QTest::addColumn<bool>("played");
        QTest::newRow("movie that played") << false << true;
        QTest::newRow("movie that never started") << false << false;
        QTest::newRow("episode that played") << true << true;
        QTest::newRow("episode that never started") << true << false;
    }

    void oneFailedLookupBringsOneAttemptForward()
    {
        QFETCH(bool, series);
        QFETCH(bool, played);
        if (series) {
            PlayerEpisode episode;
            episode.id = QStringLiteral("77");
            episode.title = QStringLiteral("Pilot");
            episode.streamUrl = kRecoveryUrl;
            episode.seasonNumber = 1;
            episode.episodeNumber = 1;
            c.reset();
            c = std::make_unique<SeriesPlayerController>(QList<PlayerEpisode>{episode}, 0, true, QStringLiteral("Show"),
                                                         f->services());
        }
        f->setProbeHostResolves(false);
        if (played) {
            startPlaying();
            f->failAll = true;
            playFor(3);
            stallWithBuffering();
        } else {
            f->failAll = true;
            auto started = probe(c->initialize());
            f->clock.runPending();
            QVERIFY(started->succeeded());
            QVERIFY(c->isReconnecting());
        }
        const qint64 loopStart = now();
        f->clock.advance(2s); // the first probe tick fails to resolve the host
        f->setProbeHostResolves(true);
        qint64 gaveUpAt = -1;
        for (int i = 0; i < 600 && now() - loopStart < 60000; ++i) {
            f->clock.advance(100ms);
            if (gaveUpAt < 0 && !c->playbackRequested())
                gaveUpAt = now() - loopStart;
        }
        const qsizetype attempts = f->logsWith("runReconnectAttempt trigger=").size();
        QCOMPARE(f->logsWith("probeReachability restored=true expediteReconnect=true").size(), 1);
        // 2 s, the expedited one, then 5, 10, 15, 15 s: about five in a minute, never dozens.
        QVERIFY2(attempts >= 4 && attempts <= 6, qPrintable(QString::number(attempts)));
        if (!played) {
            // The whole schedule runs before the title gives up.
            QVERIFY2(gaveUpAt >= 40000, qPrintable(QString::number(gaveUpAt)));
            QCOMPARE(c->errorMessage(),
                     QStringLiteral("Playback failed. Source may be invalid or codec is unsupported."));
        } else {
            QVERIFY(c->isReconnecting());
        }
    }

    void probeLeavesAnAttemptThatIsDueSoon()
    {
        f->setProbeHostResolves(false);
        f->lookup.setLatency(500ms);
        startPlaying();
        f->failAll = true;
        stallWithBuffering(); // due in 2 s; probe ticks at +2, +4, +6, ...
        f->clock.advance(2s); // a lookup starts (fails at +2.5); the attempt fails: due at +7
        QCOMPARE(dueIn(), qint64(5000));
        f->clock.advance(2600ms); // +4.6: the host failed twice
        f->setProbeHostResolves(true);
        f->clock.advance(1900ms); // the +6 lookup answers at +6.5, with the attempt 0.5 s away
        QVERIFY(f->logsWith("expediteReconnect=true").isEmpty());
        QCOMPARE(dueIn(), qint64(500));
        f->failAll = false;
        f->clock.advance(500ms);
        QCOMPARE(f->logsWith("runReconnectAttempt trigger=timer").size(), 2);
        QVERIFY(c->videoController() && c->videoController()->isPlaying());
    }

    // A lifecycle pause while the first switch still runs leaves the finished switch paused.
    void lifecyclePauseWhileTheSwitchRuns()
    {
        f->holdAll = true;
        auto started = probe(c->initialize());
        f->clock.runPending();
        QVERIFY(c->isLoading());
        auto paused = probe(c->pauseForAppLifecycle());
        f->clock.runPending();
        QVERIFY(paused->succeeded());
        QVERIFY(c->resumeOnReturn());
        f->platform.last()->completeInitialize();
        f->clock.runPending();
        QVERIFY(started->succeeded());
        QVERIFY(c->videoController());
        QVERIFY(!c->videoController()->isPlaying());
        QVERIFY(!c->playbackRequested());
        QVERIFY(!c->isStallWatchdogRunning());
        QVERIFY(!c->wakelockHeld());
        QVERIFY(!c->isLoading());
        f->clock.advance(60s);
        QVERIFY(!c->videoController()->isPlaying());

        auto resumed = probe(c->resumePlaybackIfNeeded(QStringLiteral("routeVisible")));
        f->clock.runPending();
        QVERIFY(resumed->succeeded());
        QVERIFY(c->videoController()->isPlaying());
        QVERIFY(c->wakelockHeld());
    }

    void lifecyclePauseWhileAReconnectAttemptRuns()
    {
        startPlaying();
        playFor(4);
        stallWithBuffering();
        f->holdAll = true;
        f->clock.advance(2s); // the attempt starts and waits for the stream
        QVERIFY(c->isLoading());
        auto paused = probe(c->pauseForAppLifecycle());
        f->clock.runPending();
        f->platform.last()->completeInitialize();
        f->clock.runPending();
        QVERIFY(c->videoController());
        QVERIFY(!c->videoController()->isPlaying());
        QVERIFY(!c->isReconnecting());
        QVERIFY(!c->wakelockHeld());
        QCOMPARE(PlayerFixture::engineOf(c->videoController())->seeks(), QList<std::chrono::microseconds>{4s});
    }

    // A title that never started gives up after 5 failed attempts with the start error; Retry
    // starts afresh.
    void aTitleThatNeverStartedGivesUp()
    {
        f->failAll = true;
        auto started = probe(c->initialize());
        f->clock.runPending();
        QVERIFY(started->succeeded());
        QVERIFY(c->isReconnecting());
        QList<qint64> delays;
        while (c->isReconnectPending()) {
            delays << dueIn();
            f->clock.advance(std::chrono::milliseconds(dueIn()));
        }
        QCOMPARE(delays, (QList<qint64>{2000, 5000, 10000, 15000, 15000}));
        QCOMPARE(c->errorMessage(), QStringLiteral("Playback failed. Source may be invalid or codec is unsupported."));
        QVERIFY(!c->isReconnecting());
        QVERIFY(!c->isLoading());
        QVERIFY(!c->playbackRequested());
        QVERIFY(!c->isReachabilityProbeRunning());
        const int made = f->platform.createdCount();
        f->clock.advance(120s);
        QCOMPARE(f->platform.createdCount(), made);

        f->failAll = false;
        auto retried = probe(c->retry());
        f->clock.runPending();
        QVERIFY(retried->succeeded());
        QVERIFY(!c->hasErrorMessage());
        QVERIFY(c->videoController() && c->videoController()->isPlaying());
    }

    // Without playback wanted (a lifecycle pause during the start), a failed start shows its text.
    void aFailedStartWhilePausedShowsTheText()
    {
        f->holdAll = true;
        auto started = probe(c->initialize());
        f->clock.runPending();
        auto paused = probe(c->pauseForAppLifecycle());
        f->clock.runPending();
        f->holdAll = false;
        f->failAll = true;
        f->platform.last()->failInitialize(QStringLiteral("Failed to load video"));
        f->clock.runPending();
        QVERIFY(started->succeeded());
        QCOMPARE(c->errorMessage(), QStringLiteral("Playback failed. Source may be invalid or codec is unsupported."));
        QVERIFY(!c->isReconnecting());
        // Coming back tries again at once.
        f->failAll = false;
        auto resumed = probe(c->resumePlaybackIfNeeded(QStringLiteral("appResumed")));
        f->clock.runPending();
        QVERIFY(resumed->succeeded());
        QVERIFY(!c->hasErrorMessage());
        QVERIFY(c->videoController() && c->videoController()->isPlaying());
    }
};

QTEST_GUILESS_MAIN(TestMoviePlayerRecovery)
#include "tst_movie_player_recovery.moc"
