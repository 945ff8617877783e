// The movie player controller over fake engines in virtual time: candidates and header sets,
// pre-warming, controls, seeking, lifecycle, completion, wake lock and error texts.

#include "core/errors/app_exception.h"
#include "platform/async/with_timeout.h"
#include "platform/http/http_types.h"
#include "presentation/playback/state_error.h"
#include "presentation/playback/stream_url.h"
#include "player_fixture.h"
#include "task_probe.h"

#include <QTest>

#include <stdexcept>

using namespace std::chrono_literals;

// Lets the data tables of the error text tests carry exceptions, since QTest stores column values
// by meta type.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

const QString kUrl = QStringLiteral("http://tv.example/movie/u/p/123.mp4");
// What follows the URL in a controller key: the headers as name:value pairs joined by "|", then
// the view type. Without headers the middle part is empty, which gives "##texture".
const QString kDefaultKeyTail =
    QStringLiteral("#Accept:*/*|User-Agent:Mozilla/5.0 (Android TV; Orvane Player)#texture");

} // namespace

// Every test, and every row of a data table, gets a new fixture and player from init(). Calls that
// return a task are started through probe(); the test then moves the virtual clock and looks at
// the state, so delays can be checked to the millisecond.
class TestMoviePlayerController : public QObject {
    Q_OBJECT

private:
    // The player holds pointers into the fixture. Declared in this order, the player is destroyed
    // first even if cleanup() did not run.
    std::unique_ptr<PlayerFixture> f;
    std::unique_ptr<MoviePlayerController> c;

    // The new player is built before the assignment destroys the old one, so both exist for a
    // moment and share the fixture's services.
    void makePlayer(const QString &url = kUrl)
    {
        c = std::make_unique<MoviePlayerController>(true, url, f->services());
    }

    // Looked up afresh on each call, so it follows the player when its handle changes; null while
    // there is no handle.
    FakeVideoEngine *active() const { return PlayerFixture::engineOf(c->videoController()); }

    void startPlaying()
    {
        auto started = probe(c->initialize());
        // With an engine that does not fail or hold, running the pending work is enough for
        // initialize() to finish. Tests can therefore measure delays from the return of this
        // helper, as controlsAutoHide() does with its 2999 ms.
        f->clock.runPending();
        QVERIFY(started->succeeded());
        QVERIFY(active());
        QVERIFY(c->videoController()->isPlaying());
    }

private slots:
    void init()
    {
        f = std::make_unique<PlayerFixture>();
        makePlayer();
    }

    void cleanup()
    {
        // The player goes first. The minute that follows lets timers and coroutines it left behind
        // run out while the fakes they may touch still exist.
        c.reset();
        f->clock.advance(60s);
        // No event loop is running here to deliver deferred deletes, so they are carried out by
        // hand before the fixture goes away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.reset();
    }

    // The URL as given comes first, followed by the other known extensions in an order that
    // depends on the first: ts is followed by m3u8 and mp4, m3u8 by ts and mp4, mp4 by m3u8 and
    // ts. Without an extension the order is m3u8, mp4, ts; with an unknown one such as MKV it is
    // mp4, m3u8, ts.
    void candidateUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("candidates");
        const QString b = QStringLiteral("http://h.example:8080/series/u/p/");
        QTest::newRow("ts") << b + "123.ts" << QStringList{b + "123.ts", b + "123.m3u8", b + "123.mp4"};
        QTest::newRow("m3u8") << b + "123.m3u8" << QStringList{b + "123.m3u8", b + "123.ts", b + "123.mp4"};
        QTest::newRow("mp4") << b + "123.mp4" << QStringList{b + "123.mp4", b + "123.m3u8", b + "123.ts"};
        QTest::newRow("no extension") << b + "123"
                                      << QStringList{b + "123", b + "123.m3u8", b + "123.mp4", b + "123.ts"};
        QTest::newRow("other extension, stem keeps its case")
            << b + "Film.MKV" << QStringList{b + "Film.MKV", b + "Film.mp4", b + "Film.m3u8", b + "Film.ts"};
        // The extension is matched without regard to case: MP4 counts as mp4, so no Film.mp4
        // candidate is added.
        QTest::newRow("upper-case known extension")
            << b + "Film.MP4" << QStringList{b + "Film.MP4", b + "Film.m3u8", b + "Film.ts"};
        // Only the extension inside the path is exchanged. The token in the query has to reach the
        // other candidates too, so index.ts gets the same "?token=abc&x=1#t" tail.
        QTest::newRow("query and fragment kept") << "https://cdn.example/v/index.m3u8?token=abc&x=1#t"
                                                 << QStringList{"https://cdn.example/v/index.m3u8?token=abc&x=1#t",
                                                                "https://cdn.example/v/index.ts?token=abc&x=1#t",
                                                                "https://cdn.example/v/index.mp4?token=abc&x=1#t"};
        // A dot at the very start or end of the last segment does not begin an extension. The name
        // is kept whole and the suffix appended, so "a." becomes "a..m3u8".
        QTest::newRow("leading dot") << "http://h.example/.hidden"
                                     << QStringList{"http://h.example/.hidden", "http://h.example/.hidden.m3u8",
                                                    "http://h.example/.hidden.mp4", "http://h.example/.hidden.ts"};
        QTest::newRow("trailing dot") << "http://h.example/a."
                                      << QStringList{"http://h.example/a.", "http://h.example/a..m3u8",
                                                     "http://h.example/a..mp4", "http://h.example/a..ts"};
        // The escape stays as written: the stem is neither decoded to a space nor encoded again to
        // %2520.
        QTest::newRow("encoded segment") << "http://h.example/My%20Film.mkv"
                                         << QStringList{
                                                "http://h.example/My%20Film.mkv", "http://h.example/My%20Film.mp4",
                                                "http://h.example/My%20Film.m3u8", "http://h.example/My%20Film.ts"};
        // There is no file name to hang an extension on, so the URL itself is the only candidate.
        QTest::newRow("no path") << "http://h.example" << QStringList{"http://h.example"};
        QTest::newRow("root path") << "http://h.example/" << QStringList{"http://h.example/"};
        // Not network streams: nothing to try.
        QTest::newRow("network scheme without a host") << "http:/../x.mp4" << QStringList{};
        QTest::newRow("empty host") << "http:///movie/x.mp4" << QStringList{};
        QTest::newRow("local file") << "file:///tmp/x.mp4" << QStringList{};
        QTest::newRow("no scheme") << "no scheme at all" << QStringList{};
    }

    void candidateUrls()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, candidates);
        QCOMPARE(MoviePlayerController::buildCandidateUrls(url), candidates);
    }

    void keysAndTheStreamUrlParser()
    {
        // URL, headers and view type all enter the key, so one URL with and without headers gives
        // two different keys.
        QCOMPARE(MoviePlayerController::buildControllerKey(kUrl, MoviePlayerController::defaultHeaders(),
                                                           VideoViewType::textureView),
                 kUrl + kDefaultKeyTail);
        QCOMPARE(MoviePlayerController::buildControllerKey(kUrl, {}, VideoViewType::textureView), kUrl + "##texture");
        // Both inputs contain spaces. In the path of a proper URL the space is escaped to %20,
        // while text without a scheme is refused with an exception.
        QCOMPARE(parseStreamUrl(QStringLiteral("http://h.example/a b.ts")).toString(QUrl::FullyEncoded),
                 QStringLiteral("http://h.example/a%20b.ts"));
        QVERIFY_THROWS_EXCEPTION(StreamUrlFormatError, parseStreamUrl(QStringLiteral("no scheme at all")));
    }

    // A direct source such as "http:/../x.mp4" would make the engine open a local file: no handle
    // is made, the error shows at once and no reconnect follows.
    void aUrlWithoutAHostFailsAtOnceWithoutAnEngine_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("no host") << QStringLiteral("http:/../x.mp4");
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd");
    }

    void aUrlWithoutAHostFailsAtOnceWithoutAnEngine()
    {
        QFETCH(QString, url);
        makePlayer(url);
        auto started = probe(c->initialize());
        f->clock.runPending();
        // The task itself does not fail; the bad URL is reported through errorMessage() instead.
        QVERIFY(started->succeeded());
        QVERIFY(f->platform.engines().isEmpty());
        QCOMPARE(c->errorMessage(), QStringLiteral("Invalid stream URL. Please verify the source."));
        QVERIFY(!c->isReconnecting());
        QVERIFY(!c->isLoading());
        // A reconnect that had been scheduled after all would come out within this minute and
        // create an engine.
        f->clock.advance(60s);
        QVERIFY(f->platform.engines().isEmpty());
    }

    // The first candidate is tried with the headers, then without, before the next candidate.
    void candidatesAndHeaderSetsInOrder()
    {
        // With every engine failing, the player walks the whole list: three URLs times two header
        // sets make the six attempts below.
        f->failAll = true;
        auto started = probe(c->initialize());
        f->clock.runPending();
        QVERIFY(started->succeeded());
        const QString b = QStringLiteral("http://tv.example/movie/u/p/");
        QCOMPARE(f->attempts(),
                 (QStringList{b + "123.mp4|with headers", b + "123.mp4|no headers", b + "123.m3u8|with headers",
                              b + "123.m3u8|no headers", b + "123.ts|with headers", b + "123.ts|no headers"}));
        // Entries of the engine list can be null, so the first one is checked before its source is
        // read.
        const VideoHttpHeaders sent =
            f->platform.engines().value(0) ? f->platform.engines().value(0)->source().headers : VideoHttpHeaders();
        QCOMPARE(sent, MoviePlayerController::defaultHeaders());
        // Playback is wanted: the reconnect loop takes over instead of an error.
        QVERIFY(!c->isLoading());
        QVERIFY(c->isReconnecting());
        QVERIFY(!c->hasErrorMessage());
        // The failure is logged once for the whole pass, not once for each of the six attempts.
        QCOMPARE(f->logsWith("replaceController failed").size(), 1);
        // The stream URL is masked in every line.
        QVERIFY(f->logsWith("/u/p/").isEmpty());
    }

    void aCandidateWithoutHeadersWinsAndTheOthersArePrewarmed()
    {
        c.reset();
        const QString b = QStringLiteral("http://tv.example/movie/u/p/");
        makePlayer(b + "123");
        // The bare URL fails with either header set, and attempts with headers fail for every URL.
        // So 123 is lost twice, 123.m3u8 once, and the fourth attempt, 123.m3u8 without headers,
        // wins.
        f->failing = {b + "123"};
        f->failWithHeaders = true;
        auto started = probe(c->initialize());
        f->clock.runPending();
        QVERIFY(started->succeeded());
        QCOMPARE(f->attempts(), (QStringList{b + "123|with headers", b + "123|no headers", b + "123.m3u8|with headers",
                                             b + "123.m3u8|no headers"}));
        QCOMPARE(c->controllerManager().activeKey(), std::optional<QString>(b + "123.m3u8##texture"));
        QVERIFY(!c->isLoading());
        QVERIFY(!c->isReconnecting());

        // 350 ms later: the candidates after the first, except the winner, with the headers.
        f->failWithHeaders = false;
        // Checked on both sides of the limit: nothing is pre-warmed at 349 ms, and one more
        // millisecond starts it.
        f->clock.advance(349ms);
        QVERIFY(c->controllerManager().preloadOrder().isEmpty());
        f->clock.advance(1ms);
        // The candidates were 123, 123.m3u8, 123.mp4 and 123.ts. Without the first and the winning
        // m3u8, mp4 and ts remain, in that order.
        QCOMPARE(c->controllerManager().preloadOrder(),
                 (QStringList{b + "123.mp4" + kDefaultKeyTail, b + "123.ts" + kDefaultKeyTail}));
    }

    void controlsAutoHide()
    {
        QVERIFY(c->controlsVisible());
        // Without a picture the controls stay.
        c->registerInteraction();
        f->clock.advance(5s);
        QVERIFY(c->controlsVisible());

        startPlaying();
        // The countdown begins with playback, without any interaction: still visible at 2999 ms,
        // hidden at 3000 ms.
        f->clock.advance(2999ms);
        QVERIFY(c->controlsVisible());
        f->clock.advance(1ms);
        QVERIFY(!c->controlsVisible());

        c->registerInteraction();
        QVERIFY(c->controlsVisible());
        f->clock.advance(2s);
        c->registerInteraction(); // restarts the 3 s
        // Now 4 s after the first interaction but only 2 s after the second. Had the first
        // countdown survived, the controls would already be hidden.
        f->clock.advance(2s);
        QVERIFY(c->controlsVisible());
        f->clock.advance(1s);
        QVERIFY(!c->controlsVisible());

        c->toggleControlsOverlay();
        QVERIFY(c->controlsVisible());
        c->toggleControlsOverlay();
        QVERIFY(!c->controlsVisible());
        // Hiding by hand must leave no timer that brings the controls back or changes them later.
        f->clock.advance(5s);
        QVERIFY(!c->controlsVisible());
    }

    // The expected values rest on the fake engine's clip lasting 60 s. An absolute seek to 90000
    // ms is cut to 60000, 55 s plus 10 s also ends at 60000 instead of 65000, and 10 s minus 30 s
    // is raised to 0.
    void clampedSeeks_data()
    {
        QTest::addColumn<qint64>("fromMs");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<qint64>("amount"); // ms for absolute seeks, seconds for relative ones
        QTest::addColumn<qint64>("expectedMs");
        QTest::newRow("inside") << qint64(0) << false << qint64(30000) << qint64(30000);
        QTest::newRow("negative") << qint64(10000) << false << qint64(-5000) << qint64(0);
        QTest::newRow("beyond the end") << qint64(0) << false << qint64(90000) << qint64(60000);
        QTest::newRow("back before the start") << qint64(10000) << true << qint64(-30) << qint64(0);
        QTest::newRow("forward") << qint64(10000) << true << qint64(10) << qint64(20000);
        QTest::newRow("forward past the end") << qint64(55000) << true << qint64(10) << qint64(60000);
    }

    void clampedSeeks()
    {
        QFETCH(qint64, fromMs);
        QFETCH(bool, relative);
        QFETCH(qint64, amount);
        QFETCH(qint64, expectedMs);
        startPlaying();
        // Relative seeks count from the position the engine last reported, so it has to be
        // published before the seek starts.
        PlayerFixture::publish(*c, [&](VideoPlayerValue &v) { v.position = std::chrono::milliseconds(fromMs); });
        auto seeking =
            relative ? probe(c->seekBySeconds(int(amount))) : probe(c->seekTo(std::chrono::milliseconds(amount)));
        f->clock.runPending();
        QVERIFY(seeking->succeeded());
        // Both the command sent to the engine and the player's own lastPosition() must hold the
        // clamped target, not the one asked for. A negative request of -5000 ms, for example,
        // reaches the engine as 0.
        QCOMPARE(active()->seeks().last(), std::chrono::microseconds(std::chrono::milliseconds(expectedMs)));
        QCOMPARE(c->lastPosition(), std::chrono::microseconds(std::chrono::milliseconds(expectedMs)));
    }

    void seeksWithoutAPictureAndFailedSeeks()
    {
        auto nothing = probe(c->seekTo(10s));
        // Finished before the clock is run at all: without a handle there is nothing to seek, and
        // the call must not create an engine.
        QVERIFY(nothing->succeeded());
        QCOMPARE(f->platform.createdCount(), 0);

        startPlaying();
        active()->behaviour().seekFails = true;
        auto failing = probe(c->seekTo(10s));
        f->clock.runPending();
        // The player catches the engine's failure and turns it into errorMessage(), so the
        // caller's task still succeeds.
        QVERIFY(failing->succeeded());
        // The fake engine fails with the code "VideoError": its details stay out of the text.
        QCOMPARE(c->errorMessage(), QStringLiteral("Video not available"));
    }

    void playPauseAndTheWakeLock()
    {
        // No handle, no error, not reconnecting: nothing.
        auto idle = probe(c->playPause());
        f->clock.runPending();
        QVERIFY(idle->succeeded());
        QCOMPARE(f->platform.createdCount(), 0);
        QVERIFY(!c->wakelockHeld());

        startPlaying();
        QVERIFY(c->wakelockHeld());
        QVERIFY(c->isStallWatchdogRunning());
        // Pausing has to undo together what playing set up: the request to play, the stall
        // watchdog and the wake lock. If the watchdog kept running, the still picture could be
        // taken for a stall.
        auto pausing = probe(c->playPause());
        f->clock.runPending();
        QVERIFY(pausing->succeeded());
        QVERIFY(!c->videoController()->isPlaying());
        QVERIFY(!c->playbackRequested());
        QVERIFY(!c->isStallWatchdogRunning());
        QVERIFY(!c->wakelockHeld());
        // The user's pause never counts as a stall.
        f->clock.advance(60s);
        QVERIFY(!active()->isDisposed());
        QVERIFY(!c->isReconnecting());

        auto playing = probe(c->playPause());
        f->clock.runPending();
        QVERIFY(playing->succeeded());
        QVERIFY(c->videoController()->isPlaying());
        QVERIFY(c->playbackRequested());
        QVERIFY(c->isStallWatchdogRunning());
        QVERIFY(c->wakelockHeld());
        // One entry per change: enabled at the start, disabled by the pause, enabled by the second
        // play. The idle playPause() at the top adds none.
        QCOMPARE(f->wakeLock.calls(), (QStringList{"enable", "disable", "enable"}));
    }

    void completionOncePerEnd()
    {
        startPlaying();
        // Position and stopped state go out in one value, so the player sees the end as a single
        // update.
        const auto toEnd = [&] {
            PlayerFixture::publish(*c, [](VideoPlayerValue &v) {
                v.position = v.duration;
                v.isPlaying = false;
            });
        };
        toEnd();
        // Another update while the player still sits at the end. Only the size differs, so
        // completion must not be handled a second time.
        PlayerFixture::publish(*c, [](VideoPlayerValue &v) { v.size = QSizeF(640, 360); });
        QCOMPARE(f->logsWith("handlePlaybackCompleted").size(), 1);
        QVERIFY(!c->playbackRequested());
        QVERIFY(c->controlsVisible());
        QVERIFY(!c->wakelockHeld());
        QVERIFY(!c->isStallWatchdogRunning());
        // Nothing after the end counts as a stall.
        f->clock.advance(60s);
        QVERIFY(!c->isReconnecting());

        // Seeking away from the end and playing again makes the next end a new one, which brings
        // the log count to 2. The clock is run between the calls so that the seek is finished
        // before playback starts.
        auto back = probe(c->seekTo(10s));
        f->clock.runPending();
        auto again = probe(c->playPause());
        f->clock.runPending();
        QVERIFY(back->succeeded() && again->succeeded());
        toEnd();
        QCOMPARE(f->logsWith("handlePlaybackCompleted").size(), 2);
    }

    void lifecyclePauseAndResume()
    {
        startPlaying();
        // Well beyond the 350 ms delay, so all pre-warmed engines exist before they are counted;
        // one made later would spoil the comparisons with made.
        f->clock.advance(1s); // the other candidates are pre-warmed
        auto paused = probe(c->pauseForAppLifecycle());
        f->clock.runPending();
        QVERIFY(paused->succeeded());
        QVERIFY(!c->videoController()->isPlaying());
        // The difference from a pause by the user: the request to play is withdrawn here as well,
        // but resumeOnReturn() remembers that playback should come back.
        QVERIFY(c->resumeOnReturn());
        QVERIFY(!c->playbackRequested());
        QVERIFY(!c->isStallWatchdogRunning());
        QVERIFY(!c->wakelockHeld());
        const int made = f->platform.createdCount(); // the active one and the pre-warmed candidates
        // While paused for the lifecycle, neither the watchdog nor a reconnect may open another
        // engine.
        f->clock.advance(60s);
        QCOMPARE(f->platform.createdCount(), made);

        auto resumed = probe(c->resumePlaybackIfNeeded(QStringLiteral("appResumed")));
        f->clock.runPending();
        QVERIFY(resumed->succeeded());
        QVERIFY(c->videoController()->isPlaying());
        QVERIFY(c->playbackRequested());
        QVERIFY(!c->resumeOnReturn());
        QVERIFY(c->isStallWatchdogRunning());
        QVERIFY(c->wakelockHeld());
        QCOMPARE(f->logsWith("resumePlaybackIfNeeded resumed active controller reason=appResumed").size(), 1);
        // The paused handle is used again, so resuming creates no engine.
        QCOMPARE(f->platform.createdCount(), made);

        // Nothing to resume: only a line.
        auto again = probe(c->resumePlaybackIfNeeded(QStringLiteral("routeVisible")));
        f->clock.runPending();
        QCOMPARE(f->logsWith("resumePlaybackIfNeeded skipped reason=routeVisible").size(), 1);
    }

    void tracksAndFullscreen()
    {
        QCOMPARE(c->audioTracks().size(), 1);
        QCOMPARE(c->audioTracks().first().label, QStringLiteral("Default"));
        QCOMPARE(c->audioTracks().first().streamUrl, kUrl);
        // These tasks finish without the clock being run, so their values can be read right away.
        // Track 0 is already selected and counts as success; index 1 lies outside the list of one,
        // and both subtitle calls return false.
        auto same = probe(c->selectAudioTrack(0));
        auto outside = probe(c->selectAudioTrack(1));
        auto subtitle = probe(c->selectSubtitleTrack(0));
        auto toggle = probe(c->toggleSubtitles());
        QVERIFY(*same->value && !*outside->value && !*subtitle->value && !*toggle->value);
        QVERIFY(!c->subtitlesEnabled());
        // Choosing the track already in use must not open the stream, which would show up as an
        // engine here.
        QCOMPARE(f->platform.createdCount(), 0);

        // No window channel here: the switch is ignored, the flag follows the calls.
        QVERIFY(c->isFullscreen());
        auto toggled = probe(c->toggleFullscreen());
        f->clock.runPending();
        QVERIFY(toggled->succeeded());
        QVERIFY(!c->isFullscreen());
        auto entered = probe(c->enterFullscreenMode());
        auto exited = probe(c->exitFullscreenMode());
        f->clock.runPending();
        QVERIFY(entered->succeeded() && exited->succeeded());
        QVERIFY(c->isFullscreen());
    }

    void disposeReleasesEverything()
    {
        startPlaying();
        // Fetched beforehand, so the check does not depend on what dispose() does with the
        // player's handle.
        FakeVideoEngine *engine = active();
        c->dispose();
        QVERIFY(engine->isDisposed());
        QVERIFY(!c->wakelockHeld());
        QVERIFY(!c->isStallWatchdogRunning());
        QVERIFY(f->registry.activeVideoPlayers().isEmpty());
        // Starting a disposed player ends quietly and opens nothing. The 10 s also cover the 350
        // ms after which startPlaying() would have led to pre-warming, so a count of 1 shows that
        // dispose() cancelled that too.
        auto after = probe(c->initialize());
        f->clock.advance(10s);
        QVERIFY(after->succeeded());
        QCOMPARE(f->platform.createdCount(), 1);
    }

    void initializationErrorTexts_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        // A null pointer is valid input and gives the general text.
        QTest::newRow("none") << std::exception_ptr() << "Unable to start playback. Please try another source.";
        QTest::newRow("time-out") << std::make_exception_ptr(OperationTimeoutError(20s))
                                  << "Playback timed out. Please try again.";
        QTest::newRow("network") << std::make_exception_ptr(NetworkException())
                                 << "Network error while loading stream. Please check connection.";
        QTest::newRow("connection error")
            << std::make_exception_ptr(HttpException(HttpFailureKind::connectionError, "refused", QUrl()))
            << "Network error while loading stream. Please check connection.";
        QTest::newRow("format") << std::make_exception_ptr(StreamUrlFormatError())
                                << "Invalid stream URL. Please verify the source.";
        QTest::newRow("state") << std::make_exception_ptr(StateError("No video frames detected"))
                               << "Unable to start playback: Bad state: No video frames detected";
        QTest::newRow("other") << std::make_exception_ptr(std::runtime_error("boom"))
                               << "Unable to start playback: boom";
        QTest::newRow("codec") << std::make_exception_ptr(VideoPlayerException("VideoError", "Failed to load video"))
                               << "Playback failed. Source may be invalid or codec is unsupported.";
        // Neither the code "E" nor the message "x" says anything useful, so this row passes only
        // if the details are searched as well.
        QTest::newRow("decoder in details")
            << std::make_exception_ptr(VideoPlayerException("E", "x", "Decoder init failed"))
            << "Playback failed. Source may be invalid or codec is unsupported.";
        QTest::newRow("404") << std::make_exception_ptr(VideoPlayerException("HTTP", "Server returned 404"))
                             << "Stream source is unavailable. Please retry or switch source.";
        // The word in the message decides here, and the text differs from the one for a
        // NetworkException, which is recognised by its type.
        QTest::newRow("network in message") << std::make_exception_ptr(VideoPlayerException("E", "Network unreachable"))
                                            << "Stream source is unavailable. Please retry or switch source.";
        // A message with no known word in it is shown as it is. When the message is empty, as in
        // the next row, the code takes its place: "E2".
        QTest::newRow("plain platform error") << std::make_exception_ptr(VideoPlayerException("E1", "Weird thing"))
                                              << "Unable to start playback: Weird thing";
        QTest::newRow("platform error without message")
            << std::make_exception_ptr(VideoPlayerException("E2", "")) << "Unable to start playback: E2";
    }

    void initializationErrorTexts()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        QCOMPARE(MoviePlayerController::describeInitializationError(error), text);
    }

    // A description is trimmed before it is shown, so "  Connection lost " loses its blanks. Blank
    // text and text about codecs are replaced by the general line, as are time-outs and network
    // errors.
    void runtimeErrorTexts_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("description"); // used when there is no error
        QTest::addColumn<QString>("text");
        QTest::newRow("description") << std::exception_ptr() << "  Connection lost "
                                     << "Connection lost";
        QTest::newRow("codec description") << std::exception_ptr() << "Unsupported codec"
                                           << "Video not available";
        QTest::newRow("blank description") << std::exception_ptr() << "  "
                                           << "Video not available";
        QTest::newRow("platform message") << std::make_exception_ptr(VideoPlayerException("E", " Stream ended ")) << ""
                                          << "Stream ended";
        QTest::newRow("platform codec") << std::make_exception_ptr(VideoPlayerException("VideoError", "bad")) << ""
                                        << "Video not available";
        QTest::newRow("time-out") << std::make_exception_ptr(OperationTimeoutError(2s)) << ""
                                  << "Video not available";
        QTest::newRow("network") << std::make_exception_ptr(NetworkException()) << ""
                                 << "Video not available";
        // Unlike time-outs and network errors, a StateError keeps its own text, with "Bad state: "
        // in front.
        QTest::newRow("state") << std::make_exception_ptr(StateError("Controller disposed")) << ""
                               << "Bad state: Controller disposed";
    }

    void runtimeErrorTexts()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, description);
        QFETCH(QString, text);
        // Two overloads share one table: rows with a null error test the one that takes text, the
        // others the one that takes an exception.
        QCOMPARE(error ? MoviePlayerController::describeRuntimePlaybackError(error)
                       : MoviePlayerController::describeRuntimePlaybackError(description),
                 text);
    }
};

// The fakes need no window system, so a core application without a GUI is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestMoviePlayerController)
#include "tst_movie_player_controller.moc"
