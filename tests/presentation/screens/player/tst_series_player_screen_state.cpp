// The series player screen's rules without a window, over fake engines in virtual time and the
// real recently-watched store on an in-memory secure store: the key table with the episode
// list, restoring the stored episode (only when asked, or when it is the one opened), saving the
// episode that plays as the series' one entry, nothing stored for the demonstration episodes of an
// empty list, and disposal.

#include "platform/state/provider_container.h"
#include "platform/store/memory_preferences_store.h"
#include "platform/store/memory_secure_storage.h"
#include "presentation/controllers/preferences_store_provider.h"
#include "presentation/controllers/providers.h"
#include "presentation/controllers/recent_watch_controller.h"
#include "presentation/playback/player_fixture.h"
#include "presentation/playback/task_probe.h"
#include "presentation/screens/player/series_player_screen_state.h"
#include "presentation/services/recent_watch_storage.h"
#include "support/tv_key_metatypes.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The id the rig stores and reads entries under. It must not be 0, since the "no series id" row of
// save_data uses 0 for a series that is never saved.
constexpr qint64 kSeriesId = 9;
const QString kSeriesBase = QStringLiteral("http://example.test/series/u/p/");

// Episode n gets the id 500 + n, so number 2 has id 502 and an address ending in 502.mp4. Tests
// that need only the address pass an empty title.
PlayerEpisode seriesScreenEpisode(int number, QString title)
{
    PlayerEpisode e;
    e.id = QString::number(500 + number);
    e.title = std::move(title);
    e.streamUrl = kSeriesBase + QString::number(500 + number) + QStringLiteral(".mp4");
    e.seasonNumber = 2;
    e.episodeNumber = number;
    e.plot = QStringLiteral("Plot %1").arg(number);
    return e;
}

// The list index is the episode number minus one: index 0 is id 501 and index 2 is id 503. The
// data tables below mix indexes and ids and depend on this order.
QList<PlayerEpisode> seriesScreenEpisodes()
{
    return {seriesScreenEpisode(1, QStringLiteral("Arrival")), seriesScreenEpisode(2, QStringLiteral("Pilot")),
            seriesScreenEpisode(3, QStringLiteral("Finale"))};
}

// Members are destroyed in reverse order of declaration, so the fixture with its virtual clock
// outlives the container and the state. Keep it first.
struct SeriesScreenRig {
    PlayerFixture fixture;
    std::shared_ptr<MemorySecureStorage> secure = std::make_shared<MemorySecureStorage>();
    ProviderContainer container;
    AppLifecycleNotifier lifecycle;
    std::unique_ptr<SeriesPlayerScreenState> state;

    // Sets everything the screen is opened with but starts nothing, so a test can still put an
    // entry in the store before it calls startPlaying().
    explicit SeriesScreenRig(int initialIndex = 0, bool resume = false, qint64 seriesId = kSeriesId,
                             QList<PlayerEpisode> episodes = seriesScreenEpisodes())
    {
        container.overrideWithValue(secureStorageProvider, std::static_pointer_cast<SecureStorage>(secure));
        container.overrideWithValue(preferencesStoreProvider, std::static_pointer_cast<PreferencesStore>(
                                                                  std::make_shared<MemoryPreferencesStore>()));
        // Set after the overrides and before the state is built. The state is handed no container,
        // so the root is how it comes to use the same in-memory storage as store() and stored().
        ProviderContainer::setRoot(&container);
        state = std::make_unique<SeriesPlayerScreenState>();
        state->setPlayerServices(fixture.services());
        state->setLifecycleNotifier(&lifecycle);
        state->setEpisodes(std::move(episodes));
        state->setProperty("seriesId", seriesId);
        state->setProperty("seriesTitle", QStringLiteral("The Show"));
        state->setProperty("initialEpisodeIndex", initialIndex);
        state->setProperty("resumeSavedEpisode", resume);
        state->setProperty("poster", QStringLiteral("http://img.example/show.jpg"));
        state->setProperty("plot", QStringLiteral("A show."));
        state->setProperty("genre", QStringLiteral("Drama"));
    }
    // The order matters: the state goes first, then the clock runs on so that work it left behind
    // can finish while the container is still the root. The root is cleared last, or it would
    // point at a destroyed container when the next rig is built.
    ~SeriesScreenRig()
    {
        state.reset();
        fixture.clock.advance(1s);
        // Objects given to deleteLater normally wait for an event loop. This deletes them now,
        // while the fixture and the container still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProviderContainer::setRoot(nullptr);
    }

    std::shared_ptr<RecentWatchStorage> storage() { return container.read(recentWatchStorageProvider); }
    // Usable only between startPlaying() and dispose(): after disposal state->series() is null,
    // and this would dereference it.
    SeriesPlayerController &series() { return *state->series(); }

    // Puts one entry for the series in the store, as an earlier visit would have left it. Call it
    // before startPlaying(), as the screen restores while it starts. Fields not set here keep
    // their defaults.
    void store(const QString &episodeId, qint64 positionMs)
    {
        RecentSeriesWatch watch;
        watch.seriesId = kSeriesId;
        watch.seriesTitle = QStringLiteral("The Show");
        watch.episodeId = episodeId;
        watch.positionMs = positionMs;
        watch.durationMs = 60000;
        auto saved = probe(storage()->saveSeriesWatch(watch));
        // The save is a coroutine; running the pending work completes it without moving the
        // virtual time.
        fixture.clock.runPending();
        QVERIFY(saved->succeeded());
    }

    // Reads the series' entry back through the same storage the screen uses. The probe's value is
    // itself optional and holds an optional entry, so a read without a value and a series without
    // an entry both come out as nullopt.
    std::optional<RecentSeriesWatch> stored()
    {
        auto read = probe(storage()->getSeriesWatch(kSeriesId));
        fixture.clock.runPending();
        return read->value ? *read->value : std::nullopt;
    }

    // Starts the screen and lets 50 ms of virtual time pass, enough for the asynchronous start to
    // reach an initialized video controller. Tests that look at a restored position or a switched
    // episode advance the clock further.
    void startPlaying()
    {
        state->start();
        fixture.clock.advance(50ms);
        QVERIFY(state->series() && state->series()->videoController());
        QVERIFY(state->series()->videoController()->isInitialized());
    }

    // Puts the position straight into the player's value, as if playback had got there. No seek is
    // made, so seeks() still lists only what the code under test asked for.
    void setPosition(std::chrono::microseconds at)
    {
        PlayerFixture::publish(series(), [at](VideoPlayerValue &v) { v.position = at; });
    }

    // Asks the engine of the current video controller, so after a switch it gives the address of
    // the new episode. Empty when there is no engine.
    [[nodiscard]] QString playingUrl() const
    {
        FakeVideoEngine *engine = PlayerFixture::engineOf(state->series()->videoController());
        return engine ? engine->source().url : QString();
    }
    // Lists the seeks in the order made, for the engine of the current video controller only.
    [[nodiscard]] QList<std::chrono::microseconds> seeks() const
    {
        FakeVideoEngine *engine = PlayerFixture::engineOf(state->series()->videoController());
        return engine ? engine->seeks() : QList<std::chrono::microseconds>{};
    }
};

} // namespace

// Tests that play build a rig of their own, so the store, the clock and the list start afresh each
// time. Virtual time moves only when a test advances it, which is why a short advance follows most
// actions before their result is compared.
class TestSeriesPlayerScreenState : public QObject {
    Q_OBJECT

private slots:
    // The first three columns set the scene, the key follows, and the rest is what must hold
    // afterwards. All rows start on index 1, so up and down reach 0 and 2 without wrapping.
    // currentAfter is 1 in every row: moving the highlight must not change the episode that plays.
    void keys_data()
    {
        QTest::addColumn<bool>("listOpen");
        QTest::addColumn<bool>("overlay");
        QTest::addColumn<bool>("rootFocused");
        QTest::addColumn<TvLogicalKey>("key");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("seekSeconds"); // 0: no seek
        QTest::addColumn<bool>("toggles");
        QTest::addColumn<bool>("listAfter");
        QTest::addColumn<int>("highlightAfter");
        QTest::addColumn<int>("currentAfter");
        QTest::addColumn<bool>("overlayAfter");
        using S = SeriesPlayerScreenState;
        using K = TvLogicalKey;
        // Opened on the second episode of three.
        QTest::newRow("hidden: right opens the list on the playing episode")
            << false << false << true << K::ArrowRight << int(S::Handled) << 0 << false << true << 1 << 1 << true;
        QTest::newRow("hidden: left seeks back")
            << false << false << true << K::ArrowLeft << int(S::Handled) << -10 << false << false << 1 << 1 << true;
        QTest::newRow("hidden: up shows and focuses play")
            << false << false << true << K::ArrowUp << int(S::FocusPlayPause) << 0 << false << false << 1 << 1 << true;
        // Handled although nothing changes: the key is used up without bringing the controls back.
        QTest::newRow("hidden: down keeps it hidden")
            << false << false << true << K::ArrowDown << int(S::Handled) << 0 << false << false << 1 << 1 << false;
        QTest::newRow("hidden: OK toggles")
            << false << false << true << K::Select << int(S::Handled) << 0 << true << false << 1 << 1 << true;
        QTest::newRow("hidden: media key ignored")
            << false << false << true << K::MediaPlayPause << int(S::Ignored) << 0 << false << false << 1 << 1 << false;
        QTest::newRow("visible: right focuses subtitles")
            << false << true << true << K::ArrowRight << int(S::FocusSubtitles) << 0 << false << false << 1 << 1 << true;
        QTest::newRow("visible: left focuses rewind")
            << false << true << true << K::ArrowLeft << int(S::FocusRewind) << 0 << false << false << 1 << 1 << true;
        // With the focus on a control and the list closed, Ignored leaves the key to that control.
        QTest::newRow("visible, control focused: down passes on")
            << false << true << false << K::ArrowDown << int(S::Ignored) << 0 << false << false << 1 << 1 << true;
        QTest::newRow("list: up moves the highlight")
            << true << true << true << K::ArrowUp << int(S::Handled) << 0 << false << true << 0 << 1 << true;
        QTest::newRow("list: down moves the highlight")
            << true << true << true << K::ArrowDown << int(S::Handled) << 0 << false << true << 2 << 1 << true;
        QTest::newRow("list: left closes it")
            << true << true << true << K::ArrowLeft << int(S::Handled) << 0 << false << false << 1 << 1 << true;
        QTest::newRow("list: right does nothing and stays here")
            << true << true << true << K::ArrowRight << int(S::Handled) << 0 << false << true << 1 << 1 << true;
        // The list opens with the highlight on the playing episode, so OK here closes the list and
        // leaves the address as it was. The switch to another episode is tested in
        // theListPlaysTheHighlightedEpisode.
        QTest::newRow("list: OK plays the highlighted episode")
            << true << true << true << K::Enter << int(S::Handled) << 0 << false << false << 1 << 1 << true;
        // While the list is open its keys work wherever the focus is, unlike the row above where a
        // focused control gets the down key.
        QTest::newRow("list, a control focused: up still moves it")
            << true << true << false << K::ArrowUp << int(S::Handled) << 0 << false << true << 0 << 1 << true;
        // The state only reports the wish to close; the list is still open afterwards, as
        // listAfter says.
        QTest::newRow("list: escape asks to close")
            << true << true << true << K::Escape << int(S::RequestClose) << 0 << false << true << 1 << 1 << true;
        QTest::newRow("go back is the system's")
            << false << false << true << K::GoBack << int(S::Ignored) << 0 << false << false << 1 << 1 << false;
        QTest::newRow("game B asks to close")
            << false << false << true << K::GameButtonB << int(S::RequestClose) << 0 << false << false << 1 << 1
            << false;
    }
    // Brings the player into the row's state, sends one key and compares both the returned action
    // and what the key did to the player. The overlay column counts only when the list is closed,
    // since opening the list shows the controls too.
    void keys()
    {
        QFETCH(bool, listOpen);
        QFETCH(bool, overlay);
        QFETCH(bool, rootFocused);
        QFETCH(TvLogicalKey, key);
        QFETCH(int, action);
        QFETCH(int, seekSeconds);
        QFETCH(bool, toggles);
        QFETCH(bool, listAfter);
        QFETCH(int, highlightAfter);
        QFETCH(int, currentAfter);
        QFETCH(bool, overlayAfter);
        SeriesScreenRig rig(1);
        rig.startPlaying();
        SeriesPlayerController &series = rig.series();
        // Far enough from the start for the 10 s step back: 30 s - 10 s gives the expected seek to
        // 20 s.
        rig.setPosition(30s);
        if (listOpen)
            series.openEpisodeList();
        else if (overlay)
            series.showControlsOverlay();
        else
            series.hideControlsOverlay();
        // Taken before the key, so the toggle is checked as a change from whatever the state was.
        const bool wasPlaying = series.videoController()->isPlaying();
        const QString playing = rig.playingUrl();
        TvKeyEvent event;
        event.logicalKey = key;
        QCOMPARE(int(rig.state->keyAction(event, rootFocused)), action);
        // Lets a seek or a toggle finish, yet stays far below the 3 s after which the controls
        // hide by themselves and would spoil the overlay check.
        rig.fixture.clock.advance(50ms);
        if (seekSeconds != 0) {
            QCOMPARE(rig.seeks().size(), 1);
            QCOMPARE(rig.seeks().first(), std::chrono::microseconds(30s) + std::chrono::seconds(seekSeconds));
        } else {
            QCOMPARE(rig.seeks().size(), 0);
        }
        QCOMPARE(series.videoController()->isPlaying(), toggles ? !wasPlaying : wasPlaying);
        QCOMPARE(series.episodeListOpen(), listAfter);
        QCOMPARE(series.highlightedEpisodeIndex(), highlightAfter);
        QCOMPARE(series.currentEpisodeIndex(), currentAfter);
        QCOMPARE(series.controlsVisible(), overlayAfter);
        QCOMPARE(rig.playingUrl(), playing);

        // The same key held down must do nothing in any row, even where the first press was
        // handled. Otherwise a held OK or left key would toggle or seek again and again.
        event.kind = TvKeyKind::Repeat;
        QCOMPARE(int(rig.state->keyAction(event, rootFocused)), int(SeriesPlayerScreenState::Ignored));
    }

    // Right, Down twice (wrapping round to the first), OK: the first episode plays from its start.
    void theListPlaysTheHighlightedEpisode()
    {
        SeriesScreenRig rig(1);
        rig.startPlaying();
        // Made before the first key, so the single signal expected at the end also proves that
        // opening the list and moving the highlight announce no new episode.
        QSignalSpy line(rig.state.get(), &SeriesPlayerScreenState::currentEpisodeChanged);
        QCOMPARE(rig.state->currentEpisodeNumber(), 2);
        QCOMPARE(rig.state->currentEpisodeTitle(), QStringLiteral("Pilot"));
        rig.series().hideControlsOverlay();
        TvKeyEvent key;
        // Right opens the list on index 1, the first Down goes to 2, and the second passes the end
        // of the three episodes to 0.
        for (TvLogicalKey k : {TvLogicalKey::ArrowRight, TvLogicalKey::ArrowDown, TvLogicalKey::ArrowDown}) {
            key.logicalKey = k;
            QCOMPARE(int(rig.state->keyAction(key, true)), int(SeriesPlayerScreenState::Handled));
        }
        QCOMPARE(rig.series().highlightedEpisodeIndex(), 0);
        key.logicalKey = TvLogicalKey::Select;
        QCOMPARE(int(rig.state->keyAction(key, true)), int(SeriesPlayerScreenState::Handled));
        // The switch is asynchronous; the new index, title and address are compared only once it
        // has had time to finish.
        rig.fixture.clock.advance(100ms);
        QCOMPARE(rig.series().currentEpisodeIndex(), 0);
        QVERIFY(!rig.series().episodeListOpen());
        QCOMPARE(rig.playingUrl(), seriesScreenEpisode(1, {}).streamUrl);
        QCOMPARE(rig.state->currentEpisodeTitle(), QStringLiteral("Arrival"));
        QCOMPARE(rig.state->currentSeasonNumber(), 2);
        QCOMPARE(line.size(), 1);
    }

    // Left alone, the list closes with the controls; each key on it starts the 3 s again.
    void theListHidesWithTheControls()
    {
        SeriesScreenRig rig;
        rig.startPlaying();
        rig.series().hideControlsOverlay();
        TvKeyEvent key;
        key.logicalKey = TvLogicalKey::ArrowRight;
        rig.state->keyAction(key, true);
        // Right would let the list close at 3000 ms. Down at 2500 ms moves that to 5500 ms, so it
        // is still open at 5000 ms and closed at 5600 ms.
        rig.fixture.clock.advance(2500ms);
        key.logicalKey = TvLogicalKey::ArrowDown;
        rig.state->keyAction(key, true);
        rig.fixture.clock.advance(2500ms);
        QVERIFY(rig.series().episodeListOpen());
        QCOMPARE(rig.series().highlightedEpisodeIndex(), 1);
        rig.fixture.clock.advance(600ms);
        QVERIFY(!rig.series().controlsVisible());
        QVERIFY(!rig.series().episodeListOpen());
        // Closing puts the highlight back on the playing episode, index 0, though Down had moved
        // it to 1.
        QCOMPARE(rig.series().highlightedEpisodeIndex(), 0);
    }

    // The root is asked to take the focus when the list opens and not when it closes, so the
    // second toggle adds no signal.
    void openingTheListGivesTheRootTheKeys()
    {
        SeriesScreenRig rig;
        rig.startPlaying();
        QSignalSpy rootFocus(rig.state.get(), &PlayerScreenState::rootFocusRequested);
        rig.series().toggleEpisodeList();
        QCOMPARE(rootFocus.size(), 1);
        rig.series().toggleEpisodeList();
        QCOMPARE(rootFocus.size(), 1);
    }

    // Two decisions are covered: which episode plays, and whether it starts at the stored
    // position. A position counts only above 3000 ms. Ids 502 and 503 are indexes 1 and 2, and 999
    // is in no list.
    void restore_data()
    {
        QTest::addColumn<int>("initialIndex");
        QTest::addColumn<bool>("resume");
        QTest::addColumn<QString>("storedEpisodeId"); // empty: nothing stored
        QTest::addColumn<qint64>("storedMs");
        QTest::addColumn<int>("playsIndex");
        QTest::addColumn<qint64>("seekMs"); // -1: none
        QTest::newRow("nothing stored") << 1 << false << QString() << qint64(0) << 1 << qint64(-1);
        QTest::newRow("the stored episode resumes") << 1 << false << QStringLiteral("502") << qint64(40000) << 1
                                                    << qint64(40000);
        QTest::newRow("3000 ms stays at the start") << 1 << false << QStringLiteral("502") << qint64(3000) << 1
                                                    << qint64(-1);
        QTest::newRow("3001 ms resumes") << 1 << false << QStringLiteral("502") << qint64(3001) << 1 << qint64(3001);
        // The entry belongs to index 2 while index 0 is opened. Without resume there is no switch,
        // and the 40 s of the other episode must not be applied to this one.
        QTest::newRow("another episode without resume starts at the beginning")
            << 0 << false << QStringLiteral("503") << qint64(40000) << 0 << qint64(-1);
        QTest::newRow("resume switches to the stored episode")
            << 0 << true << QStringLiteral("503") << qint64(40000) << 2 << qint64(40000);
        // With resume on, an id that is not in the list leaves the opened episode in place but
        // still applies the stored 40 s to it.
        QTest::newRow("resume with the stored episode missing: the position on the one opened")
            << 1 << true << QStringLiteral("999") << qint64(40000) << 1 << qint64(40000);
        // The switch does not depend on the position: 2000 ms is too short to seek to, yet index 2
        // is still chosen.
        QTest::newRow("resume of a short position switches and stays at the start")
            << 0 << true << QStringLiteral("503") << qint64(2000) << 2 << qint64(-1);
    }
    void restore()
    {
        QFETCH(int, initialIndex);
        QFETCH(bool, resume);
        QFETCH(QString, storedEpisodeId);
        QFETCH(qint64, storedMs);
        QFETCH(int, playsIndex);
        QFETCH(qint64, seekMs);
        SeriesScreenRig rig(initialIndex, resume);
        // Has to come before startPlaying(), or the screen would find no entry to restore.
        if (!storedEpisodeId.isEmpty())
            rig.store(storedEpisodeId, storedMs);
        rig.startPlaying();
        rig.fixture.clock.advance(100ms);
        QCOMPARE(rig.series().currentEpisodeIndex(), playsIndex);
        QCOMPARE(rig.playingUrl(), seriesScreenEpisodes().at(playsIndex).streamUrl);
        if (seekMs < 0)
            QVERIFY(rig.seeks().isEmpty());
        else
            QCOMPARE(rig.seeks(), QList<std::chrono::microseconds>{std::chrono::milliseconds(seekMs)});
        // Saving must be running in every row, also when nothing was stored or no seek was made.
        QVERIFY(rig.state->progressTimerActive());
    }

    // The position must be above 1000 ms, and the series needs both an id and episodes of its own.
    // The last two rows use 20 s, so that only the missing id or the missing episodes can stop the
    // save.
    void save_data()
    {
        QTest::addColumn<qint64>("seriesId");
        QTest::addColumn<bool>("ownEpisodes");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<bool>("saved");
        QTest::newRow("1000 ms is not saved") << kSeriesId << true << qint64(1000) << false;
        QTest::newRow("1001 ms is saved") << kSeriesId << true << qint64(1001) << true;
        QTest::newRow("no series id") << qint64(0) << true << qint64(20000) << false;
        // The demonstration episodes of an empty list are not this series' episodes.
        QTest::newRow("empty episode list") << kSeriesId << false << qint64(20000) << false;
    }
    // Gives the screen each chance to save in turn: the periodic tick, being covered by another
    // route, and disposal. A row that expects no entry therefore proves that none of them writes
    // one.
    void save()
    {
        QFETCH(qint64, seriesId);
        QFETCH(bool, ownEpisodes);
        QFETCH(qint64, positionMs);
        QFETCH(bool, saved);
        SeriesScreenRig rig(1, false, seriesId, ownEpisodes ? seriesScreenEpisodes() : QList<PlayerEpisode>{});
        rig.startPlaying();
        // Holds for the empty list as well, since the demonstration also has three episodes. The
        // number of episodes cannot tell the two apart.
        QCOMPARE(rig.series().episodes().size(), 3);
        rig.setPosition(std::chrono::milliseconds(positionMs));
        // Long enough for a progress tick to come round at the position just set.
        rig.fixture.clock.advance(5000ms);
        // Also on leaving, by every path.
        rig.state->routeCovered();
        rig.state->dispose();
        // The write runs on after dispose() has returned, so it gets time to finish before the
        // store is read.
        rig.fixture.clock.advance(50ms);
        const std::optional<RecentSeriesWatch> entry = rig.stored();
        QCOMPARE(entry.has_value(), saved);
        if (!saved)
            return;
        QCOMPARE(entry->seriesId, kSeriesId);
        QCOMPARE(entry->seriesTitle, QStringLiteral("The Show"));
        QCOMPARE(entry->seriesPoster, QStringLiteral("http://img.example/show.jpg"));
        QCOMPARE(entry->seriesPlot, QStringLiteral("A show."));
        QCOMPARE(entry->episodeId, QStringLiteral("502"));
        QCOMPARE(entry->episodeTitle, QStringLiteral("Pilot"));
        QCOMPARE(entry->episodeStreamUrl, seriesScreenEpisode(2, {}).streamUrl);
        QCOMPARE(entry->seasonNumber, qint64(2));
        QCOMPARE(entry->episodeNumber, qint64(2));
        QCOMPARE(entry->positionMs, positionMs);
        // Nothing was stored beforehand, so this length was taken from the player.
        QCOMPARE(entry->durationMs, qint64(60000));
        QCOMPARE(entry->genre, std::optional<QString>(QStringLiteral("Drama")));
        // The rig sets a genre but no rating; a missing one is stored as absent and not as an
        // empty text.
        QCOMPARE(entry->rating, std::optional<QString>());
        QVERIFY(entry->updatedAtMs > 0);
    }

    // Opened on the third episode while the store holds the first at 20 s: the third starts at
    // its beginning, and the first tick past 1 s replaces the series' entry with it.
    void theNextTickStoresTheEpisodeThatPlays()
    {
        SeriesScreenRig rig(2);
        rig.store(QStringLiteral("501"), 20000);
        rig.startPlaying();
        rig.fixture.clock.advance(100ms);
        // The stored 20 s belong to episode 501 and must not move 503, which was opened without
        // resume.
        QVERIFY(rig.seeks().isEmpty());
        rig.setPosition(1500ms);
        rig.fixture.clock.advance(5000ms);
        QCOMPARE(rig.stored()->episodeId, QStringLiteral("503"));
        QCOMPARE(rig.stored()->positionMs, qint64(1500));

        // Previous switches without saving; the next tick stores the new episode.
        auto back = probe(rig.series().playPreviousEpisode());
        rig.fixture.clock.advance(100ms);
        QVERIFY(back->succeeded());
        // Still the old episode 100 ms after the switch: the entry changes only with a tick.
        QCOMPARE(rig.stored()->episodeId, QStringLiteral("503"));
        // Above the 1000 ms limit, or the next tick would skip the new episode and 503 would stay
        // stored.
        rig.setPosition(2500ms);
        rig.fixture.clock.advance(5000ms);
        QCOMPARE(rig.stored()->episodeId, QStringLiteral("502"));
        auto all = probe(rig.storage()->getRecentSeries());
        rig.fixture.clock.runPending();
        // Three episodes have been stored in turn, yet one entry is left, because entries are kept
        // by series and not by episode.
        QCOMPARE(all->value->size(), 1);
    }

    void anEmptyListPlaysTheDemonstrationAndReadsNothing()
    {
        // Resume is on and an entry exists, so reading it would show up as a seek to 40 s, as in
        // the restore row with an unknown episode id.
        SeriesScreenRig rig(0, true, kSeriesId, {});
        rig.store(QStringLiteral("s1e2"), 40000);
        rig.startPlaying();
        rig.fixture.clock.advance(100ms);
        QCOMPARE(rig.series().currentEpisode().id, QStringLiteral("s1e1"));
        QVERIFY(rig.seeks().isEmpty());
        QCOMPARE(rig.state->episodeModel()->rowCount(), 3);
        QCOMPARE(rig.state->episodeModel()->data(rig.state->episodeModel()->index(0), PlayerEpisodeListModel::LabelRole)
                     .toString(),
                 QStringLiteral("S01E01 - Pilot"));
        // The stored entry of the series is left as it was.
        rig.setPosition(9s);
        // At 9 s the position alone would allow a save, so an unchanged entry shows that the
        // demonstration episodes are what prevents it.
        rig.fixture.clock.advance(5000ms);
        QCOMPARE(rig.stored()->episodeId, QStringLiteral("s1e2"));
        QCOMPARE(rig.stored()->positionMs, qint64(40000));
    }

    // Reads the recent series once before disposal and once after. The first, empty result would
    // be served again if disposal did not invalidate the provider, so the second read must find
    // the new entry.
    void disposalSavesAndInvalidatesTheSeriesList()
    {
        SeriesScreenRig rig;
        rig.startPlaying();
        rig.setPosition(33s);
        QCoro::Task<QList<RecentSeriesWatch>> first = rig.container.future(recentSeriesProvider);
        auto before = probe(std::move(first));
        rig.fixture.clock.runPending();
        QVERIFY(before->value->isEmpty());
        rig.state->dispose();
        // The controller is gone as soon as dispose() returns, while the save is still under way.
        // The save must therefore not need the controller any more.
        QVERIFY(!rig.state->series());
        rig.fixture.clock.advance(50ms);
        QCOMPARE(rig.stored()->positionMs, qint64(33000));
        QCoro::Task<QList<RecentSeriesWatch>> second = rig.container.future(recentSeriesProvider);
        auto after = probe(std::move(second));
        rig.fixture.clock.runPending();
        QCOMPARE(after->value->size(), 1);
        QVERIFY(!rig.state->progressTimerActive());
    }

    // Needs no rig: turning the route's maps into episodes must work on a state that has no
    // services and has not been started.
    void episodeMapsFromTheRoute()
    {
        const QVariantMap map{{QStringLiteral("id"), QStringLiteral("77")},
                              {QStringLiteral("title"), QStringLiteral("Pilot")},
                              {QStringLiteral("streamUrl"), QStringLiteral("http://x.test/series/u/p/77.mkv")},
                              {QStringLiteral("seasonNumber"), 1},
                              {QStringLiteral("episodeNumber"), 2},
                              {QStringLiteral("plot"), QStringLiteral("P")}};
        SeriesPlayerScreenState state;
        state.setProperty("episodes", QVariantList{map});
        QCOMPARE(state.givenEpisodes().size(), 1);
        const PlayerEpisode &e = state.givenEpisodes().first();
        QCOMPARE(e.displayLabel(), QStringLiteral("S01E02 - Pilot"));
        QCOMPARE(e.streamUrl, QStringLiteral("http://x.test/series/u/p/77.mkv"));
        QCOMPARE(e.plot, QStringLiteral("P"));
        // The maps can also be read back from the state, under the same keys.
        QCOMPARE(state.episodeMaps().first().toMap().value(QStringLiteral("id")).toString(), QStringLiteral("77"));
    }
};

// Creates the application object before the tests run. The .moc include below is needed because
// the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestSeriesPlayerScreenState)
#include "tst_series_player_screen_state.moc"
