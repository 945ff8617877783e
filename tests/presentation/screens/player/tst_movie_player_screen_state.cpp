// The movie player screen's rules without a window, over fake engines in virtual time and the
// real recently-watched store on an in-memory secure store: the key table, restore (with the
// finished-movie rule), saving (every 5 s, on leaving the foreground, on being covered, on exit),
// the exit confirmation, the lifecycle and route reactions, and disposal.

#include "platform/state/provider_container.h"
#include "platform/store/memory_preferences_store.h"
#include "platform/store/memory_secure_storage.h"
#include "presentation/controllers/preferences_store_provider.h"
#include "presentation/controllers/providers.h"
#include "presentation/controllers/recent_watch_controller.h"
#include "presentation/playback/player_fixture.h"
#include "presentation/playback/task_probe.h"
#include "presentation/screens/player/movie_player_screen_state.h"
#include "presentation/services/recent_watch_storage.h"
#include "support/tv_key_metatypes.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The rig's default movie id and the key that store() and stored() use. A rig built with another
// id still looks up entry 42.
constexpr qint64 kScreenMovieId = 42;

// A screen state over a fixture: its own container with the stores, the player on fake engines.
struct ScreenRig {
    // Members are destroyed in reverse order, so the state goes before the notifier, container and
    // fixture it was wired to. Keep the state declared last.
    PlayerFixture fixture;
    std::shared_ptr<MemorySecureStorage> secure = std::make_shared<MemorySecureStorage>();
    ProviderContainer container;
    AppLifecycleNotifier lifecycle;
    std::unique_ptr<MoviePlayerScreenState> state;

    explicit ScreenRig(qint64 movieId = kScreenMovieId)
    {
        // Both overrides are in place before the state exists, so its first read of a store
        // already finds the in-memory one.
        container.overrideWithValue(secureStorageProvider, std::static_pointer_cast<SecureStorage>(secure));
        container.overrideWithValue(preferencesStoreProvider, std::static_pointer_cast<PreferencesStore>(
                                                                  std::make_shared<MemoryPreferencesStore>()));
        // The state is not handed the container anywhere here; the root is what links it to the
        // same stores that store() and stored() read. It therefore has to be set before the state
        // is constructed.
        ProviderContainer::setRoot(&container);
        state = std::make_unique<MoviePlayerScreenState>();
        state->setPlayerServices(fixture.services());
        state->setLifecycleNotifier(&lifecycle);
        // Properties are set by name, and QObject::setProperty with an undeclared name only adds a
        // dynamic property, so a renamed property would not stop the build. The year is left unset
        // on purpose for save(), which expects it to be stored as absent.
        state->setProperty("movieId", movieId);
        state->setProperty("title", QStringLiteral("The Clip"));
        state->setProperty("streamUrl", QStringLiteral("http://example.test/movie/u/p/42.mp4"));
        state->setProperty("rating", QStringLiteral("7.5"));
    }
    ~ScreenRig()
    {
        // The state goes first, while the clock, stores and root container still work, because
        // closing may save. Advancing the clock then runs what it left pending, and the explicit
        // DeferredDelete pass carries out deleteLater() calls, which no running event loop would
        // do here. The root pointer is cleared last, just before the container it points to is
        // destroyed.
        state.reset();
        fixture.clock.advance(1s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProviderContainer::setRoot(nullptr);
    }

    std::shared_ptr<RecentWatchStorage> storage() { return container.read(recentWatchStorageProvider); }

    // Seeds an entry as an earlier viewing would have left it. Call it before startPlaying(),
    // since the entry is looked up during start-up. A failed QVERIFY here leaves only this helper,
    // so the calling test runs on, though it is marked as failed.
    void store(qint64 positionMs, qint64 durationMs)
    {
        RecentMovieWatch watch;
        watch.movieId = kScreenMovieId;
        watch.title = QStringLiteral("The Clip");
        watch.positionMs = positionMs;
        watch.durationMs = durationMs;
        auto saved = probe(storage()->saveMovieWatch(watch));
        fixture.clock.runPending();
        QVERIFY(saved->succeeded());
    }

    // The outer value tells whether the read delivered a result, the inner optional whether there
    // is an entry; either one being empty gives nullopt. Only pending work is run, so looking does
    // not bring the next timed save closer.
    std::optional<RecentMovieWatch> stored()
    {
        auto read = probe(storage()->getMovieWatch(kScreenMovieId));
        fixture.clock.runPending();
        return read->value ? *read->value : std::nullopt;
    }

    // Starts and plays until the first stream is ready and the start-up has finished.
    void startPlaying()
    {
        // Start-up uses 50 ms of virtual time, which counts towards every timer started in it. The
        // timing tests leave room for this.
        state->start();
        fixture.clock.advance(50ms);
        QVERIFY(state->player() && state->player()->videoController());
        QVERIFY(state->player()->videoController()->isInitialized());
    }

    // Publishes a new position as if playback had reached it. No seek is sent to the engine, so
    // seeks() stays a record of what the screen itself asked for.
    void setPosition(std::chrono::microseconds at)
    {
        PlayerFixture::publish(*state->player(), [at](VideoPlayerValue &v) { v.position = at; });
    }

    // Needs a started player, because the player is dereferenced unchecked. Without an engine the
    // list is empty.
    [[nodiscard]] QList<std::chrono::microseconds> seeks() const
    {
        FakeVideoEngine *engine = PlayerFixture::engineOf(state->player()->videoController());
        return engine ? engine->seeks() : QList<std::chrono::microseconds>{};
    }
};

} // namespace

// Each test builds its own ScreenRig. Only one rig may live at a time, because the constructor
// installs its container as the process-wide root and the destructor clears that root.
class TestMoviePlayerScreenState : public QObject {
    Q_OBJECT

private slots:
    // The first three columns are the input, the rest the outcome. Seeking and toggling happen
    // inside keyAction() and show up in the player, while moving the focus and closing are only
    // returned as an action for the caller to carry out.
    void keys_data()
    {
        QTest::addColumn<bool>("overlay");
        QTest::addColumn<bool>("rootFocused");
        QTest::addColumn<TvLogicalKey>("key");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("seekSeconds"); // 0: no seek
        QTest::addColumn<bool>("toggles");
        QTest::addColumn<bool>("overlayAfter");
        using S = MoviePlayerScreenState;
        QTest::newRow("hidden: left seeks back")
            << false << true << TvLogicalKey::ArrowLeft << int(S::Handled) << -10 << false << true;
        QTest::newRow("hidden: right seeks on")
            << false << true << TvLogicalKey::ArrowRight << int(S::Handled) << 10 << false << true;
        QTest::newRow("hidden: up shows and focuses play")
            << false << true << TvLogicalKey::ArrowUp << int(S::FocusPlayPause) << 0 << false << true;
        // Handled although nothing changes: the key is consumed, but unlike the other arrows it
        // does not bring up the controls.
        QTest::newRow("hidden: down keeps it hidden")
            << false << true << TvLogicalKey::ArrowDown << int(S::Handled) << 0 << false << false;
        QTest::newRow("hidden: OK toggles")
            << false << true << TvLogicalKey::Select << int(S::Handled) << 0 << true << true;
        QTest::newRow("hidden: game A toggles")
            << false << true << TvLogicalKey::GameButtonA << int(S::Handled) << 0 << true << true;
        QTest::newRow("hidden: media key ignored")
            << false << true << TvLogicalKey::MediaPlayPause << int(S::Ignored) << 0 << false << false;
        QTest::newRow("visible: up focuses play")
            << true << true << TvLogicalKey::ArrowUp << int(S::FocusPlayPause) << 0 << false << true;
        QTest::newRow("visible: down focuses the bar")
            << true << true << TvLogicalKey::ArrowDown << int(S::FocusSeekBar) << 0 << false << true;
        QTest::newRow("visible: left focuses rewind")
            << true << true << TvLogicalKey::ArrowLeft << int(S::FocusRewind) << 0 << false << true;
        QTest::newRow("visible: right focuses subtitles")
            << true << true << TvLogicalKey::ArrowRight << int(S::FocusSubtitles) << 0 << false << true;
        QTest::newRow("visible: enter toggles")
            << true << true << TvLogicalKey::Enter << int(S::Handled) << 0 << true << true;
        // Same key and overlay as the rewind row above; only the root's focus differs. With a
        // control focused, the key is left to that control.
        QTest::newRow("visible, control focused: left passes on")
            << true << false << TvLogicalKey::ArrowLeft << int(S::Ignored) << 0 << false << true;
        // Asked with a control focused, unlike the other closing keys below, so closing does not
        // depend on the root having the focus.
        QTest::newRow("escape asks to close")
            << true << false << TvLogicalKey::Escape << int(S::RequestClose) << 0 << false << true;
        // The closing rows expect the overlay to stay hidden: a request to close does not wake the
        // controls.
        QTest::newRow("browser back asks to close")
            << false << true << TvLogicalKey::BrowserBack << int(S::RequestClose) << 0 << false << false;
        QTest::newRow("backspace asks to close")
            << false << true << TvLogicalKey::Backspace << int(S::RequestClose) << 0 << false << false;
        QTest::newRow("game B asks to close")
            << false << true << TvLogicalKey::GameButtonB << int(S::RequestClose) << 0 << false << false;
        QTest::newRow("go back is the system's")
            << false << true << TvLogicalKey::GoBack << int(S::Ignored) << 0 << false << false;
    }
    void keys()
    {
        QFETCH(bool, overlay);
        QFETCH(bool, rootFocused);
        QFETCH(TvLogicalKey, key);
        QFETCH(int, action);
        QFETCH(int, seekSeconds);
        QFETCH(bool, toggles);
        QFETCH(bool, overlayAfter);
        ScreenRig rig;
        rig.startPlaying();
        MoviePlayerController &player = *rig.state->player();
        // With 30 s in a 60 s clip, both seeks land inside it, at 20 s and 40 s, so clamping at
        // either end cannot hide a wrong step.
        rig.setPosition(30s);
        // The controls are up after start-up, so the hidden rows have to hide them explicitly.
        if (overlay)
            player.showControlsOverlay();
        else
            player.hideControlsOverlay();
        const bool wasPlaying = player.videoController()->isPlaying();
        TvKeyEvent event;
        event.logicalKey = key;
        QCOMPARE(int(rig.state->keyAction(event, rootFocused)), action);
        // Long enough for the seek or toggle to reach the engine, and far too short for the
        // controls to hide by themselves and spoil the last check.
        rig.fixture.clock.advance(10ms);
        if (seekSeconds != 0) {
            QCOMPARE(rig.seeks().size(), 1);
            QCOMPARE(rig.seeks().first(), std::chrono::microseconds(30s) + std::chrono::seconds(seekSeconds));
        } else {
            QCOMPARE(rig.seeks().size(), 0);
        }
        QCOMPARE(player.videoController()->isPlaying(), toggles ? !wasPlaying : wasPlaying);
        QCOMPARE(player.controlsVisible(), overlayAfter);

        // Repeats and key-ups do nothing: holding an arrow seeks once.
        event.kind = TvKeyKind::Repeat;
        // The event keeps its key and only the kind changes, so the same key that was just acted
        // on must now be refused.
        QCOMPARE(int(rig.state->keyAction(event, rootFocused)), int(MoviePlayerScreenState::Ignored));
        event.kind = TvKeyKind::Up;
        QCOMPARE(int(rig.state->keyAction(event, rootFocused)), int(MoviePlayerScreenState::Ignored));
    }

    void overlayHidingFocusesTheRoot()
    {
        ScreenRig rig;
        // The spy is attached before start-up, so the count of one also shows that starting does
        // not ask for root focus.
        QSignalSpy rootFocus(rig.state.get(), &PlayerScreenState::rootFocusRequested);
        rig.startPlaying();
        QVERIFY(rig.state->player()->controlsVisible());
        // Just past the three seconds after which idle controls hide.
        rig.fixture.clock.advance(3100ms);
        QVERIFY(!rig.state->player()->controlsVisible());
        QCOMPARE(rootFocus.size(), 1);
    }

    // The controls hiding behind the exit question leave the focus in it; cancelled, the focus
    // goes to the root rather than to a hidden button.
    void overlayHidingBehindTheExitQuestionKeepsItsFocus()
    {
        ScreenRig rig;
        QSignalSpy rootFocus(rig.state.get(), &PlayerScreenState::rootFocusRequested);
        rig.startPlaying();
        QVERIFY(rig.state->player()->controlsVisible());
        rig.state->requestExitPlayback();
        rig.fixture.clock.advance(3100ms);
        QVERIFY(!rig.state->player()->controlsVisible());
        // The request is held back, not dropped: it arrives once the question is answered with a
        // cancel.
        QCOMPARE(rootFocus.size(), 0);
        rig.state->exitDialogFinished(false);
        QCOMPARE(rootFocus.size(), 1);
    }

    // A position must be above 3000 ms to resume, and the movie must not count as finished. It is
    // finished with 30 s or less left, or past 97 %. At 570000 of 600000 ms only 95 % is played,
    // so the remaining time decides; at 5820001 of 6000000 ms almost 180 s are left, so the
    // percentage decides.
    void restore_data()
    {
        QTest::addColumn<qint64>("storedMs");
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<qint64>("seekMs"); // -1: none
        QTest::newRow("3000 ms stays at the start") << qint64(3000) << qint64(600000) << qint64(-1);
        QTest::newRow("3001 ms resumes") << qint64(3001) << qint64(600000) << qint64(3001);
        QTest::newRow("mid-film resumes") << qint64(40000) << qint64(600000) << qint64(40000);
        // With a duration of 0 the finished rule must not apply, or every stored position would
        // lie past the end and restart.
        QTest::newRow("unknown duration resumes") << qint64(40000) << qint64(0) << qint64(40000);
        QTest::newRow("31 s before the end of 10 min resumes") << qint64(569000) << qint64(600000) << qint64(569000);
        QTest::newRow("30 s before the end of 10 min restarts") << qint64(570000) << qint64(600000) << qint64(-1);
        QTest::newRow("at the end restarts") << qint64(600000) << qint64(600000) << qint64(-1);
        QTest::newRow("97 % of a long film resumes") << qint64(5820000) << qint64(6000000) << qint64(5820000);
        QTest::newRow("past 97 % of a long film restarts") << qint64(5820001) << qint64(6000000) << qint64(-1);
    }
    void restore()
    {
        QFETCH(qint64, storedMs);
        QFETCH(qint64, durationMs);
        QFETCH(qint64, seekMs);
        ScreenRig rig;
        // Stored before the start, because the position is restored once, during start-up.
        rig.store(storedMs, durationMs);
        rig.startPlaying();
        rig.fixture.clock.advance(50ms);
        if (seekMs < 0) {
            QVERIFY(rig.seeks().isEmpty());
        } else {
            // Exactly one seek. The rows at 569000 and 5820000 ms both arrive as 60 s, so they
            // prove that the movie resumed, while 3001 and 40000 ms also prove the exact position.
            QCOMPARE(rig.seeks().size(), 1);
            // The controller clamps to the player's duration (60 s here).
            QCOMPARE(rig.seeks().first(), std::chrono::microseconds(std::min(std::chrono::milliseconds(seekMs),
                                                                             std::chrono::milliseconds(60s))));
        }
        // Saving runs whether or not a position was restored.
        QVERIFY(rig.state->progressTimerActive());
    }

    void save_data()
    {
        QTest::addColumn<qint64>("movieId");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<bool>("saved");
        QTest::newRow("1000 ms is not saved") << kScreenMovieId << qint64(1000) << false;
        QTest::newRow("1001 ms is saved") << kScreenMovieId << qint64(1001) << true;
        // 20 s is well above the saving threshold, so only the missing id can prevent the save.
        QTest::newRow("no movie id") << qint64(0) << qint64(20000) << false;
    }
    void save()
    {
        QFETCH(qint64, movieId);
        QFETCH(qint64, positionMs);
        QFETCH(bool, saved);
        ScreenRig rig(movieId);
        rig.startPlaying();
        rig.setPosition(std::chrono::milliseconds(positionMs));
        // One full save period. The timer started during the 50 ms of start-up, so it fires once
        // in this stretch.
        rig.fixture.clock.advance(5000ms);
        const std::optional<RecentMovieWatch> entry = rig.stored();
        QCOMPARE(entry.has_value(), saved);
        if (saved) {
            QCOMPARE(entry->positionMs, positionMs);
            // The duration comes from the player, not from a property of the screen.
            QCOMPARE(entry->durationMs, qint64(60000));
            QCOMPARE(entry->title, QStringLiteral("The Clip"));
            QCOMPARE(entry->rating, std::optional<QString>(QStringLiteral("7.5")));
            // A property that was never set is stored as absent, not as an empty string.
            QCOMPARE(entry->year, std::optional<QString>());
            QVERIFY(entry->updatedAtMs > 0);
        }
    }

    void timerSavesEveryFiveSeconds()
    {
        ScreenRig rig;
        rig.startPlaying();
        rig.setPosition(7s);
        // The timer starts somewhere in the 50 ms of start-up, so at most 4950 ms have passed for
        // it here and nothing is saved. After 200 ms more at least 5100 ms have passed and the
        // first save is in. The next 5000 ms hold exactly the second one, which takes the new
        // position.
        rig.fixture.clock.advance(4900ms);
        QVERIFY(!rig.stored());
        rig.fixture.clock.advance(200ms);
        QCOMPARE(rig.stored()->positionMs, qint64(7000));
        rig.setPosition(12s);
        rig.fixture.clock.advance(5000ms);
        QCOMPARE(rig.stored()->positionMs, qint64(12000));
    }

    void leavingTheForegroundSavesAndPauses_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("inactive") << int(AppLifecycleState::inactive);
        QTest::newRow("hidden") << int(AppLifecycleState::hidden);
        QTest::newRow("paused") << int(AppLifecycleState::paused);
    }
    void leavingTheForegroundSavesAndPauses()
    {
        QFETCH(int, state);
        ScreenRig rig;
        rig.startPlaying();
        rig.setPosition(9s);
        MoviePlayerController &player = *rig.state->player();
        QVERIFY(player.videoController()->isPlaying());
        rig.lifecycle.notify(static_cast<AppLifecycleState>(state));
        // Only about 60 ms have passed since the start, so the entry found below comes from the
        // lifecycle change and not from the five-second timer.
        rig.fixture.clock.advance(10ms);
        QVERIFY(!rig.state->progressTimerActive());
        QVERIFY(!player.videoController()->isPlaying());
        QCOMPARE(rig.stored()->positionMs, qint64(9000));

        // Playback returns because it was running when the app left the foreground; the next test
        // covers the other case.
        rig.lifecycle.notify(AppLifecycleState::resumed);
        rig.fixture.clock.advance(10ms);
        QVERIFY(rig.state->progressTimerActive());
        QVERIFY(player.videoController()->isPlaying());
    }

    void aPausedMovieStaysPausedOnReturn()
    {
        ScreenRig rig;
        rig.startPlaying();
        MoviePlayerController &player = *rig.state->player();
        TvKeyEvent ok;
        ok.logicalKey = TvLogicalKey::Select;
        // Pauses the way a viewer does, through the key table, so the pause counts as the viewer's
        // own choice.
        rig.state->keyAction(ok, true);
        rig.fixture.clock.advance(10ms);
        QVERIFY(!player.videoController()->isPlaying());
        // Both notifications arrive without the clock moving in between, so the return is handled
        // before any delayed work of the leaving has run.
        rig.lifecycle.notify(AppLifecycleState::inactive);
        rig.lifecycle.notify(AppLifecycleState::resumed);
        rig.fixture.clock.advance(10ms);
        QVERIFY(!player.videoController()->isPlaying());
    }

    void coveredRouteSavesPausesAndResumes()
    {
        ScreenRig rig;
        rig.startPlaying();
        rig.setPosition(15s);
        MoviePlayerController &player = *rig.state->player();
        // Being covered by another route has the same effects as leaving the foreground: timer
        // stopped, position saved, playback paused, and all of it undone on return. As there, the
        // save comes long before the timer is due.
        rig.state->routeCovered();
        rig.fixture.clock.advance(10ms);
        QVERIFY(!rig.state->progressTimerActive());
        QVERIFY(!player.videoController()->isPlaying());
        QCOMPARE(rig.stored()->positionMs, qint64(15000));
        rig.state->routeVisible();
        rig.fixture.clock.advance(10ms);
        QVERIFY(rig.state->progressTimerActive());
        QVERIFY(player.videoController()->isPlaying());
    }

    void exitAsksOnceAndClosesAfterSaving()
    {
        ScreenRig rig;
        rig.startPlaying();
        rig.setPosition(21s);
        QSignalSpy dialog(rig.state.get(), &PlayerScreenState::exitDialogRequested);
        QSignalSpy close(rig.state.get(), &PlayerScreenState::closeRequested);

        // Two back presses open one dialog; playback goes on behind it.
        rig.state->popInvoked(false);
        rig.state->popInvoked(false);
        QCOMPARE(dialog.size(), 1);
        QVERIFY(rig.state->exitDialogOpen());
        QVERIFY(rig.state->player()->videoController()->isPlaying());

        // Cancel (or closing it without a choice) keeps the screen.
        rig.state->exitDialogFinished(false);
        rig.fixture.clock.advance(10ms);
        QCOMPARE(close.size(), 0);
        QVERIFY(!rig.state->exitConfirmed());
        // A cancelled exit saves nothing. At 21 s the position would qualify, and the timer is not
        // due yet, so an entry here could only come from the dialog.
        QVERIFY(!rig.stored());

        // Asks through the other entry point. The second signal shows that the cancel cleared the
        // guard against a double dialog.
        rig.state->requestExitPlayback();
        QCOMPARE(dialog.size(), 2);
        rig.state->exitDialogFinished(true);
        rig.fixture.clock.advance(10ms);
        QCOMPARE(close.size(), 1);
        QVERIFY(rig.state->exitConfirmed());
        QCOMPARE(rig.stored()->positionMs, qint64(21000));
        // Once confirmed, the route's own close is not asked about again.
        rig.state->popInvoked(false);
        QCOMPARE(dialog.size(), 2);
    }

    void disposalSavesInvalidatesAndStops()
    {
        ScreenRig rig;
        rig.startPlaying();
        rig.setPosition(33s);
        QPointer<VideoPlayerController> handle = rig.state->player()->videoController();
        FakeVideoEngine *engine = PlayerFixture::engineOf(handle);
        QVERIFY(engine);
        // The history list is read once, then again after the screen closed.
        QCoro::Task<QList<RecentMovieWatch>> first = rig.container.future(recentMoviesProvider);
        // This first read leaves an empty list in the provider. The second read finds the saved
        // movie only because disposal invalidates the provider after saving.
        auto before = probe(std::move(first));
        rig.fixture.clock.runPending();
        QVERIFY(before->succeeded());
        QVERIFY(before->value->isEmpty());

        // Disposal drops the player, but the state object itself lives on, so its accessors can
        // still be called below.
        rig.state->dispose();
        QVERIFY(!rig.state->player());
        rig.fixture.clock.advance(50ms);
        QCOMPARE(rig.stored()->positionMs, qint64(33000));
        QCoro::Task<QList<RecentMovieWatch>> second = rig.container.future(recentMoviesProvider);
        auto after = probe(std::move(second));
        rig.fixture.clock.runPending();
        QVERIFY(after->succeeded());
        QCOMPARE(after->value->size(), 1);
        QVERIFY(!rig.state->progressTimerActive());
        // No lifecycle reaction after disposal.
        rig.lifecycle.notify(AppLifecycleState::paused);
        // Ten seconds cover two save periods, so a timer or lifecycle handler left behind would
        // run here, with the player already gone.
        rig.fixture.clock.advance(10s);
    }

    void tracksAndSubtitlesSpeakUp()
    {
        ScreenRig rig;
        rig.startPlaying();
        QSignalSpy snacks(rig.state.get(), &PlayerScreenState::snackRequested);
        QSignalSpy sheet(rig.state.get(), &PlayerScreenState::audioSheetRequested);
        rig.state->showAudioTrackSheet();
        // The fake engine offers a single track, so there is nothing to choose: a message takes
        // the place of the sheet.
        QCOMPARE(sheet.size(), 0);
        // The signal carries a message key first and the English text second.
        QCOMPARE(snacks.last().at(0).toString(), QStringLiteral("only_one_audio_track"));
        QCOMPARE(snacks.last().at(1).toString(), QStringLiteral("Only one audio track is available."));
        rig.state->toggleSubtitles();
        // Unlike the audio check above, the subtitle answer is given time to arrive before it is
        // looked at.
        rig.fixture.clock.advance(10ms);
        QCOMPARE(snacks.size(), 2);
        QCOMPARE(snacks.last().at(0).toString(), QStringLiteral("no_subtitle_track"));
        QVERIFY(rig.state->snackVisible());
        QCOMPARE(rig.state->snackText(), QStringLiteral("No subtitle track available."));
        rig.fixture.clock.advance(4100ms);
        QVERIFY(!rig.state->snackVisible());
    }

    void tapsAndDoubleTaps()
    {
        ScreenRig rig;
        rig.startPlaying();
        MoviePlayerController &player = *rig.state->player();
        QSignalSpy focusPlay(rig.state.get(), &PlayerScreenState::playPauseFocusRequested);
        QVERIFY(player.controlsVisible());
        rig.state->tapped();
        // A single tap does not act at once, as it could be the first half of a double tap. It
        // takes effect within 310 ms, far sooner than the controls would hide by themselves.
        QVERIFY(player.controlsVisible());
        rig.fixture.clock.advance(310ms);
        QVERIFY(!player.controlsVisible());
        // Hiding by tap does not ask for play button focus; showing the controls does, once.
        QCOMPARE(focusPlay.size(), 0);
        rig.state->tapped();
        rig.fixture.clock.advance(310ms);
        QVERIFY(player.controlsVisible());
        QCOMPARE(focusPlay.size(), 1);

        // A double tap switches fullscreen and toggles nothing else.
        QVERIFY(player.isFullscreen());
        rig.state->tapped();
        // The second tap comes 100 ms after the first, while that one is still waiting. The 400 ms
        // that follow outlast the wait, so controls still showing prove that the pending single
        // tap was cancelled.
        rig.fixture.clock.advance(100ms);
        rig.state->doubleTapped();
        rig.fixture.clock.advance(400ms);
        QVERIFY(!player.isFullscreen());
        QVERIFY(player.controlsVisible());
    }
};

// QTEST_MAIN creates the application object before running the slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestMoviePlayerScreenState)
#include "tst_movie_player_screen_state.moc"
