// The series player controller over fake engines in virtual time: the episode list and its
// clamped start, select, next and previous without wrap-around, the highlight and the list that
// closes with the controls, neighbour pre-warming, the automatic advance once per end, and
// resuming after a pause or a stall.

#include "player_fixture.h"
#include "presentation/screens/player/controllers/series_player_controller.h"
#include "task_probe.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kBase = QStringLiteral("http://tv.example/series/u/p/");
// An expected pre-warm key is the stream URL with this tail directly behind it, compared as one
// string. Any change to the default headers or to the view type in the key therefore breaks the
// preloadOrder() checks below.
const QString kKeyTail = QStringLiteral("#Accept:*/*|User-Agent:Mozilla/5.0 (Android TV; Orvane Player)#texture");

// The number drives every field: episode(2, ...) has id "1002", episode number 2 and a URL ending
// in 102.mp4.
PlayerEpisode episode(int number, QString title)
{
    PlayerEpisode e;
    e.id = QString::number(1000 + number);
    e.title = std::move(title);
    e.streamUrl = kBase + QString::number(100 + number) + QStringLiteral(".mp4");
    e.seasonNumber = 1;
    e.episodeNumber = number;
    return e;
}

QList<PlayerEpisode> threeEpisodes()
{
    return {episode(1, QStringLiteral("One")), episode(2, QStringLiteral("Two")), episode(3, QStringLiteral("Three"))};
}

// Must build the same string as episode() does for its streamUrl, as the tests compare the two.
// The argument is the episode number, one more than the list index: index 0 plays url(1).
QString url(int number) { return kBase + QString::number(100 + number) + QStringLiteral(".mp4"); }

} // namespace

// Each test gets a new fixture and a three-episode player from init(). It drives the player
// through step() and toEnd(), and then compares the indexes with the URL of the engine that is
// really active.
class TestSeriesPlayerController : public QObject {
    Q_OBJECT

private:
    // Declared before the controller, which is built on its services, so that the controller is
    // destroyed first even without cleanup().
    std::unique_ptr<PlayerFixture> f;
    std::unique_ptr<SeriesPlayerController> c;

    // make_unique builds the new player before the assignment destroys the old one. Tests that
    // want another list or index call c.reset() first, so that two players never share the
    // fixture.
    void makePlayer(QList<PlayerEpisode> episodes, int index)
    {
        c = std::make_unique<SeriesPlayerController>(std::move(episodes), index, true, QStringLiteral("Show"),
                                                     f->services());
    }

    FakeVideoEngine *active() const { return PlayerFixture::engineOf(c->videoController()); }
    QString activeUrl() const { return active() ? active()->source().url : QString(); }
    // Engines made for `u`, with or without headers.
    int enginesFor(const QString &u) const
    {
        int n = 0;
        for (const auto &engine : f->platform.engines())
            n += engine && engine->source().url == u ? 1 : 0;
        return n;
    }

    // Runs the start to its end without moving the clock on to the delayed work: the pre-warming
    // due 350ms later is still ahead when this returns.
    void startPlaying()
    {
        auto started = probe(c->initialize());
        f->clock.runPending();
        QVERIFY(started->succeeded());
        QVERIFY(active() && c->videoController()->isPlaying());
    }

    // For tasks that end without virtual time passing. One that still waits for a later timer
    // fails the check, so such cases advance the clock themselves.
    void step(QCoro::Task<> task)
    {
        auto done = probe(std::move(task));
        f->clock.runPending();
        QVERIFY(done->succeeded());
    }

    // Publishes what an engine shows at its end: the position equal to the duration, 120s here,
    // and no longer playing, both in a single value.
    void toEnd()
    {
        PlayerFixture::publish(*c, [](VideoPlayerValue &v) {
            v.position = v.duration;
            v.isPlaying = false;
        });
    }

private slots:
    void init()
    {
        f = std::make_unique<PlayerFixture>();
        // Set before the player exists, so that the first engine already has a real length and
        // toEnd() has an end to reach.
        f->platform.behaviour.initializedValue.duration = 120s;
        makePlayer(threeEpisodes(), 0);
    }

    void cleanup()
    {
        // The order matters: the controller goes first, then 60s of virtual time let its leftover
        // timers run out while the clock and the fake platform still exist. The fixture goes last.
        c.reset();
        f->clock.advance(60s);
        // No event loop runs between the tests, so objects released with deleteLater() are deleted
        // here by hand, before the fixture they may refer to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.reset();
    }

    // Two digits are a minimum width, not a limit: 2 becomes "02", while 104 keeps its three
    // digits.
    void displayLabels_data()
    {
        QTest::addColumn<int>("season");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("label");
        QTest::newRow("padded") << 1 << 2 << "S01E02 - Pilot";
        QTest::newRow("long numbers stay whole") << 3 << 104 << "S03E104 - Pilot";
        QTest::newRow("two digits") << 12 << 10 << "S12E10 - Pilot";
    }

    void displayLabels()
    {
        QFETCH(int, season);
        QFETCH(int, number);
        QFETCH(QString, label);
        PlayerEpisode e;
        e.title = QStringLiteral("Pilot");
        e.seasonNumber = season;
        e.episodeNumber = number;
        QCOMPARE(e.displayLabel(), label);
    }

    // The start index is clamped to the list; an empty list plays the demonstration episodes.
    void startingEpisode_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("index");
        QTest::newRow("inside") << false << 1 << 1;
        QTest::newRow("beyond the list") << false << 9 << 2;
        QTest::newRow("negative") << false << -4 << 0;
        // The demonstration list also has three episodes and is put in before the clamping, so 7
        // ends at index 2 as it would in a given list.
        QTest::newRow("demonstration list, 7") << true << 7 << 2;
    }

    // The player is never initialised here: the indexes, the stream URL and the first audio track
    // must be right from the constructor on.
    void startingEpisode()
    {
        QFETCH(bool, empty);
        QFETCH(int, given);
        QFETCH(int, index);
        c.reset();
        makePlayer(empty ? QList<PlayerEpisode>() : threeEpisodes(), given);
        QCOMPARE(c->episodeCount(), 3);
        QCOMPARE(c->currentEpisodeIndex(), index);
        QCOMPARE(c->highlightedEpisodeIndex(), index);
        QCOMPARE(c->streamUrl(), c->episodes().at(index).streamUrl);
        QCOMPARE(c->audioTracks().first().streamUrl, c->episodes().at(index).streamUrl);
        if (empty) {
            const QList<PlayerEpisode> demo = c->episodes();
            QCOMPARE(demo.at(0).id, QStringLiteral("s1e1"));
            QCOMPARE(demo.at(1).title, QStringLiteral("Second Wind"));
            QCOMPARE(demo.at(2).displayLabel(), QStringLiteral("S01E03 - Breaking Point"));
            for (const PlayerEpisode &e : demo) {
                QVERIFY(e.streamUrl.startsWith(QLatin1String("https://"))
                        && e.streamUrl.contains(QLatin1String(".m3u8")));
                QVERIFY(e.image.isEmpty());
            }
        }
    }

    void nextAndPreviousWithoutWrapAround()
    {
        startPlaying();
        QCOMPARE(activeUrl(), url(1));

        // Before the first: nothing.
        const int made = f->platform.createdCount();
        step(c->playPreviousEpisode());
        QCOMPARE(c->currentEpisodeIndex(), 0);
        QCOMPARE(f->platform.createdCount(), made);

        // Outside the list: ignored.
        step(c->selectEpisode(3));
        step(c->selectEpisode(-1));
        QCOMPARE(c->currentEpisodeIndex(), 0);
        QCOMPARE(activeUrl(), url(1));

        // Opened only to show that changing the episode closes the list again and moves the
        // highlight along, from 0 to 1.
        c->openEpisodeList();
        step(c->playNextEpisode());
        QCOMPARE(c->currentEpisodeIndex(), 1);
        QCOMPARE(c->highlightedEpisodeIndex(), 1);
        QVERIFY(!c->episodeListOpen());
        QCOMPARE(activeUrl(), url(2));
        QCOMPARE(c->streamUrl(), url(2));
        QVERIFY(c->controlsVisible());

        step(c->playPreviousEpisode());
        QCOMPARE(c->currentEpisodeIndex(), 0);
        QCOMPARE(activeUrl(), url(1));

        // After the last: playback ends as at the end of a stream; the video is not paused.
        step(c->selectEpisode(2));
        QCOMPARE(c->currentEpisodeIndex(), 2);
        step(c->playNextEpisode());
        QCOMPARE(c->currentEpisodeIndex(), 2);
        // Counted rather than just looked for, so a second completion for the same request would
        // show.
        QCOMPARE(f->logsWith("handlePlaybackCompleted").size(), 1);
        QVERIFY(!c->playbackRequested());
        QVERIFY(c->controlsVisible());
        QVERIFY(c->videoController()->isPlaying());
    }

    // An episode whose every candidate fails keeps both indexes; the reconnect loop goes on with
    // the new episode's URL, and once it plays, that episode is the current one.
    void aFailedEpisodeSwitchKeepsTheIndexes()
    {
        startPlaying();
        // All three candidates of episode 2 have to fail. With one left out, the switch could fall
        // back to it and succeed.
        f->failing = {url(2), kBase + "102.m3u8", kBase + "102.ts"};
        step(c->selectEpisode(1));
        QCOMPARE(c->currentEpisodeIndex(), 0);
        QCOMPARE(c->highlightedEpisodeIndex(), 0);
        // The stream URL is already the new episode's while both indexes still say 0. The
        // reconnect works from this URL, and the indexes follow only once it plays.
        QCOMPARE(c->streamUrl(), url(2));
        QVERIFY(c->isReconnecting());
        QVERIFY(!c->hasErrorMessage());
        // The previous episode keeps playing meanwhile.
        QCOMPARE(activeUrl(), url(1));

        f->failing.clear();
        f->clock.advance(2s);
        QCOMPARE(activeUrl(), url(2));
        QVERIFY(!c->isReconnecting());
        QCOMPARE(c->currentEpisodeIndex(), 1);
        QCOMPARE(c->highlightedEpisodeIndex(), 1);
        QCOMPARE(c->currentEpisodeLabel(), QStringLiteral("S01E02 - Two"));
        // The episode reached by the reconnect pre-warms its neighbours like one that was
        // selected: for index 1 the next, url(3), then the previous, url(1).
        f->clock.advance(350ms);
        QCOMPARE(c->controllerManager().preloadOrder(), (QStringList{url(3) + kKeyTail, url(1) + kKeyTail}));
    }

    void highlightAndEpisodeList()
    {
        startPlaying();
        c->hideControlsOverlay();
        c->openEpisodeList();
        QVERIFY(c->episodeListOpen());
        QVERIFY(c->controlsVisible());
        QCOMPARE(c->highlightedEpisodeIndex(), 0);

        // Unlike playing, the highlight wraps around: -1 from index 0 gives 2, and +1 from 2 gives
        // 0.
        c->moveEpisodeHighlight(-1);
        QCOMPARE(c->highlightedEpisodeIndex(), 2);
        c->moveEpisodeHighlight(+1);
        QCOMPARE(c->highlightedEpisodeIndex(), 0);
        c->moveEpisodeHighlight(+1);
        c->moveEpisodeHighlight(+1);
        QCOMPARE(c->highlightedEpisodeIndex(), 2);
        c->moveEpisodeHighlight(+1);
        QCOMPARE(c->highlightedEpisodeIndex(), 0);
        // Leaves the highlight on 1, away from the current episode, so that the reset on closing
        // can be seen.
        c->moveEpisodeHighlight(+1);

        // Closing puts the highlight back on the current episode.
        c->toggleEpisodeList();
        QVERIFY(!c->episodeListOpen());
        QCOMPARE(c->highlightedEpisodeIndex(), 0);

        // The list closes with the controls when they hide by themselves.
        c->toggleEpisodeList();
        c->moveEpisodeHighlight(+1);
        // The controls hide 3000ms after the last action: at 2999ms the list is still open, and
        // one millisecond later both are gone.
        f->clock.advance(2999ms);
        QVERIFY(c->episodeListOpen());
        f->clock.advance(1ms);
        QVERIFY(!c->controlsVisible());
        QVERIFY(!c->episodeListOpen());
        QCOMPARE(c->highlightedEpisodeIndex(), 0);

        // Selecting the highlighted episode plays it.
        c->openEpisodeList();
        c->moveEpisodeHighlight(+1);
        c->moveEpisodeHighlight(+1);
        step(c->selectHighlightedEpisode());
        QCOMPARE(c->currentEpisodeIndex(), 2);
        QCOMPARE(activeUrl(), url(3));
        QVERIFY(!c->episodeListOpen());
    }

    // The neighbours replace the other candidates as the pre-warmed streams; the next episode
    // then starts from its pre-warmed handle.
    void neighboursArePrewarmed()
    {
        c.reset();
        // Starts in the middle, the only place in a list of three with a neighbour on each side.
        makePlayer(threeEpisodes(), 1);
        startPlaying();
        f->clock.advance(349ms);
        QVERIFY(c->controllerManager().preloadOrder().isEmpty());
        f->clock.advance(1ms);
        QCOMPARE(c->controllerManager().preloadOrder(), (QStringList{url(3) + kKeyTail, url(1) + kKeyTail}));

        // With this count unchanged after the switch, episode 3 must be playing on the engine
        // built while pre-warming.
        const int made = f->platform.createdCount();
        step(c->playNextEpisode());
        QCOMPARE(c->currentEpisodeIndex(), 2);
        QCOMPARE(activeUrl(), url(3));
        QCOMPARE(f->platform.createdCount(), made);

        // The last episode has one neighbour.
        f->clock.advance(350ms);
        // The switch took url(3) out of the order and left url(1) from before. Pre-warming the one
        // neighbour, url(2), then adds it behind.
        QCOMPARE(c->controllerManager().preloadOrder(), (QStringList{url(1) + kKeyTail, url(2) + kKeyTail}));
        // One engine played episode 2 at the start, and the second was built to pre-warm it after
        // the switch to episode 3.
        QCOMPARE(enginesFor(url(2)), 2);
    }

    // With no neighbours to replace them, the .m3u8 and .ts variants of the episode's own URL are
    // pre-warmed, in that order.
    void aSingleEpisodePrewarmsNothingButItsCandidates()
    {
        c.reset();
        makePlayer({episode(1, QStringLiteral("Only"))}, 0);
        startPlaying();
        f->clock.advance(350ms);
        QCOMPARE(c->controllerManager().preloadOrder(),
                 (QStringList{kBase + "101.m3u8" + kKeyTail, kBase + "101.ts" + kKeyTail}));
    }

    // The end of an episode starts the next one from its beginning exactly once, even when the
    // end is reported again while it starts.
    void autoAdvanceOncePerEnd()
    {
        startPlaying();
        // Gives the first episode a position other than zero, so the empty seek list further down
        // proves that it is not carried over to the next.
        PlayerFixture::publish(*c, [](VideoPlayerValue &v) { v.position = 50s; });
        // Keeps the next engine from finishing its initialisation, so that the advance is still
        // under way when the end is reported again.
        f->holdAll = true;
        toEnd();
        QVERIFY(c->isAutoAdvancing());
        f->clock.runPending();
        // Moves away from the end and back, so the second toEnd() is a real change of the value
        // and not a repeat of the same one.
        PlayerFixture::publish(*c, [](VideoPlayerValue &v) { v.position = 119s; });
        toEnd();
        f->clock.runPending();
        // No virtual time has passed since the start, so the pre-warming due after 350ms has built
        // nothing. The one engine for episode 2 belongs to the advance.
        QCOMPARE(enginesFor(url(2)), 1);
        FakeVideoEngine *next = f->platform.last();
        QCOMPARE(next->source().url, url(2));
        next->completeInitialize();
        f->clock.runPending();
        QVERIFY(!c->isAutoAdvancing());
        QCOMPARE(c->currentEpisodeIndex(), 1);
        QCOMPARE(activeUrl(), url(2));
        QVERIFY(active()->seeks().isEmpty());
        QVERIFY(c->playbackRequested());
        QCOMPARE(enginesFor(url(2)), 1);
        QVERIFY(f->logsWith("handlePlaybackCompleted").isEmpty());

        // The last episode's end ends playback.
        f->holdAll = false;
        // Holding is off again, since step() needs the switch to finish without further help.
        step(c->selectEpisode(2));
        toEnd();
        f->clock.runPending();
        QCOMPARE(c->currentEpisodeIndex(), 2);
        QCOMPARE(f->logsWith("handlePlaybackCompleted").size(), 1);
        QVERIFY(!c->playbackRequested());
    }

    // A failed advance clears the flag, so the next end advances again.
    void aFailedAdvanceCanBeRepeated()
    {
        startPlaying();
        f->failing = {url(2), kBase + "102.m3u8", kBase + "102.ts"};
        toEnd();
        f->clock.runPending();
        QVERIFY(!c->isAutoAdvancing());
        QCOMPARE(c->currentEpisodeIndex(), 0);
        QVERIFY(c->isReconnecting());

        f->failing.clear();
        // Steps back from the end first, so that the following toEnd() changes the position again.
        PlayerFixture::publish(*c, [](VideoPlayerValue &v) { v.position = 10s; });
        toEnd();
        f->clock.runPending();
        QCOMPARE(c->currentEpisodeIndex(), 1);
        QCOMPARE(activeUrl(), url(2));
    }

    // After a lifecycle pause the same episode resumes; after a stall the reconnect resumes the
    // current episode at the last position seen.
    void resumingStaysOnTheEpisode()
    {
        startPlaying();
        step(c->selectEpisode(1));
        FakeVideoEngine *playing = active();
        step(c->pauseForAppLifecycle());
        QVERIFY(!c->videoController()->isPlaying());
        QVERIFY(c->resumeOnReturn());
        step(c->resumePlaybackIfNeeded(QStringLiteral("routeVisible")));
        // The same engine, not just the same URL: a pause for the lifecycle keeps the stream, and
        // resuming builds no new one.
        QCOMPARE(active(), playing);
        QVERIFY(c->videoController()->isPlaying());

        // Position and clock move together, so this counts as normal playing and not as a stall.
        // Twenty steps of 1s from the episode's beginning leave the last seen position at 20s.
        for (int i = 0; i < 20; ++i) {
            f->clock.advance(1s);
            PlayerFixture::publish(*c, [](VideoPlayerValue &v) { v.position += 1s; });
        }
        PlayerFixture::publish(*c, [](VideoPlayerValue &v) { v.isBuffering = true; });
        // Waits for the stall to be noticed without fixing the exact delay. The limit of 200
        // steps, 20s of virtual time, ends the loop if it never is.
        for (int i = 0; i < 200 && !c->isReconnecting(); ++i)
            f->clock.advance(100ms);
        QVERIFY(c->isReconnecting());
        f->clock.advance(2s);
        QVERIFY(active() && active() != playing);
        QCOMPARE(activeUrl(), url(2));
        // One seek to exactly 20s: the new engine continues where the stalled one stopped and does
        // not start the episode over.
        QCOMPARE(active()->seeks(), QList<std::chrono::microseconds>{20s});
        QCOMPARE(c->currentEpisodeIndex(), 1);
        QVERIFY(!c->isReconnecting());
    }
};

// Runs on a QCoreApplication without a display. The class is declared in a source file, so the moc
// output has to be included below it.
QTEST_GUILESS_MAIN(TestSeriesPlayerController)
#include "tst_series_player_controller.moc"
