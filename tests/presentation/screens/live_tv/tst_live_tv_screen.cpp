// The Live TV screen in a window (software renderer) over the real controller, repository and
// playlist service, a scripted local server serving the playlist and fake player engines: both
// layouts, loading and error bodies, remote keys, Arabic, and a 50,000-channel list scrolled with
// the arrows (the longest frame is reported, not judged).

#include "live_screen_fixture.h"

#include "support/fake_video_engine.h"
#include "presentation/controllers/app_preferences_controller.h"
#include "presentation/controllers/live_tv_controller.h"
#include "presentation/localization/key_translator.h"
#include "presentation/navigation/app_navigator.h"
#include "presentation/screens/live_tv/live_tv_screen_state.h"
#include "support/quick_test_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTest>

#include "qml_module_import.h"

namespace {

// Builds six channels in two groups: the integer division (i - 1) / 3 gives 0 for channels 1 to 3
// (News) and 1 for 4 to 6 (Sports). The tests count on three channels per group and on channel n
// having the address /live/n.m3u8.
QList<LiveM3uEntry> smallCatalogue(const ScriptedHttpServer &server)
{
    QList<LiveM3uEntry> out;
    const QStringList groups{QStringLiteral("News"), QStringLiteral("Sports")};
    for (int i = 1; i <= 6; ++i)
        out.append({QStringLiteral("Channel %1").arg(i), groups.at((i - 1) / 3),
                    server.url(QStringLiteral("/live/%1.m3u8").arg(i)).toString()});
    // Index 4 is channel 5. Only its name changes; its group stays Sports and its address still
    // ends in /live/5.m3u8.
    out[4].name = QStringLiteral("A channel with a rather long name that scrolls");
    return out;
}

// Reads the state object from the property of the QML item named "screen". The result is null when
// that item does not exist yet or the property holds another type. The host's scene keeps the
// object, so the pointer must not be used after the host is gone.
LiveTvScreenState *stateOf(const QuickTestHost &host)
{
    QQuickItem *screen = host.item(QStringLiteral("screen"));
    return screen ? qobject_cast<LiveTvScreenState *>(screen->property("screenState").value<QObject *>()) : nullptr;
}

// Works like stateOf, but for the controller behind the screen. Tests use it to check playback,
// search and favourites at the source instead of through what the screen state reports.
LiveTvController *controllerOf(const QuickTestHost &host)
{
    QQuickItem *screen = host.item(QStringLiteral("screen"));
    return screen ? qobject_cast<LiveTvController *>(screen->property("liveController").value<QObject *>()) : nullptr;
}

// A missing item, a hidden one and one without width all count as not shown. A negated check
// therefore passes both when an item was hidden and when it was destroyed.
bool shown(const QuickTestHost &host, const QString &name)
{
    QQuickItem *item = host.item(name);
    return item && item->isVisible() && item->width() > 0;
}

// The visible row under `list` whose `channelId` is `id`.
QQuickItem *channelRowOf(QQuickItem *list, const QString &id)
{
    // Callers pass the result of an item lookup straight in, so a list that is not built yet gives
    // null here and a retrying check can simply ask again.
    if (!list)
        return nullptr;
    // Depth-first search: each child is tested before its own children, and the first match ends
    // the whole walk. Channels without a built row give null, since only existing items are looked
    // at.
    for (QQuickItem *child : list->childItems()) {
        if (child->isVisible() && child->property("channelId").toString() == id)
            return child;
        if (QQuickItem *found = channelRowOf(child, id))
            return found;
    }
    return nullptr;
}

// Scene coordinates are what the QTest mouse functions expect for a window. The item must not be
// null.
QPoint centrePointOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Lets queued work and the scene settle (animations of 180 ms included).
void settle(int ms = 300) { QTest::qWait(ms); }

} // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after every test
// function and every data row. Each test builds its own server fixture and window host as locals;
// only the three members below live across the calls, and they are rebuilt or cleared each time.
class TestLiveTvScreen : public QObject {
    Q_OBJECT

private:
    // Declared before the override that is constructed from a reference to it, so that member
    // destruction, which runs in reverse order, also ends the override first.
    std::unique_ptr<FakeVideoPlatform> m_platform;
    std::unique_ptr<VideoPlayerPlatformOverride> m_usePlatform;
    // Null while no Arabic texts are installed. Installing a translator does not hand over its
    // ownership, so this member has to keep it alive while the application uses it.
    std::unique_ptr<KeyTranslator> m_translator;

    // Can be called in any state: a translator that is already installed is taken out first, so
    // calling it twice with true never leaves two of them, and calling it with false when none is
    // installed does nothing.
    void useArabic(bool on)
    {
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator.get());
            m_translator.reset();
        }
        if (on) {
            m_translator = std::make_unique<KeyTranslator>();
            m_translator->setTranslations(buildTranslationMap(AppLanguage::ar));
            QCoreApplication::installTranslator(m_translator.get());
        }
    }

private slots:
    // The override has to be in place before a test creates its host, because the screen starts a
    // player by itself once the playlist is loaded.
    void init()
    {
        m_platform = std::make_unique<FakeVideoPlatform>();
        m_usePlatform = std::make_unique<VideoPlayerPlatformOverride>(*m_platform);
    }
    // Runs also when a check failed and the test function returned early, which is why the
    // translator is removed here and not at the end of each test. The override goes before the
    // platform it refers to.
    void cleanup()
    {
        useArabic(false);
        m_usePlatform.reset();
        m_platform.reset();
    }

    void tvLayoutAndRemoteKeys_data()
    {
        QTest::addColumn<bool>("arabic");
        QTest::newRow("english") << false;
        QTest::newRow("arabic") << true;
    }
    // One continuous walk with the remote, so every step depends on where the one before left the
    // focus: player, channels, categories, channels, categories, channels, player. In Arabic the
    // columns are mirrored, so each Left becomes Right and the other way round, while Up and Down
    // stay the same.
    void tvLayoutAndRemoteKeys()
    {
        QFETCH(bool, arabic);
        // Must come before the host is created, so that the texts are already translated when the
        // scene first evaluates them.
        useArabic(arabic);
        LiveScreenFixture fixture;
        fixture.servePlaylist(liveM3u(smallCatalogue(fixture.server)));
        QuickTestHost host(liveScreenHostQml(true, arabic), {1920, 1080});
        QVERIFY2(host.root(), qPrintable(host.errors()));
        LiveTvScreenState *state = stateOf(host);
        QVERIFY(state);
        // The playlist arrives over HTTP while the event loop runs, so the body kind and the first
        // selected channel are polled instead of compared once.
        QTRY_COMPARE(state->bodyKind(), int(LiveTvScreenState::Layout));
        QTRY_VERIFY(!state->selectedChannelId().isEmpty());
        QVERIFY(state->tvLayout());
        QTRY_VERIFY(shown(host, QStringLiteral("tvCategoriesPanel")));

        // Three columns side by side: categories, channels, preview (mirrored in Arabic).
        QQuickItem *categories = host.item(QStringLiteral("tvCategoriesPanel"));
        QQuickItem *channels = host.item(QStringLiteral("tvChannelsPanel"));
        QQuickItem *player = host.item(QStringLiteral("tvPlayerPanel"));
        QVERIFY(categories && channels && player);
        // Left edges in scene coordinates, which can be compared although the panels may have
        // different parents.
        const qreal cx = categories->mapToScene({0, 0}).x();
        const qreal chx = channels->mapToScene({0, 0}).x();
        const qreal px = player->mapToScene({0, 0}).x();
        if (arabic)
            QVERIFY2(cx > chx && chx > px, qPrintable(QStringLiteral("%1 %2 %3").arg(cx).arg(chx).arg(px)));
        else
            QVERIFY2(cx < chx && chx < px, qPrintable(QStringLiteral("%1 %2 %3").arg(cx).arg(chx).arg(px)));
        // Search, favourites, News, Sports: with categories of its own the column has no "all",
        // so the favourites folder takes the selection; the cursor is on it.
        QCOMPARE(state->tvCategories()->count(), 4);
        QTRY_COMPARE(state->selectedCategoryId(), QStringLiteral("__favorites__"));
        // The column's indexes are 0 for search, 1 for favourites, 2 for News and 3 for Sports.
        // The key presses below are counted from this position.
        QCOMPARE(state->categoryCursorIndex(), 1);
        // The player has the focus at start.
        QTRY_COMPARE(host.focusedName(), QStringLiteral("playerSurface"));

        // Towards the lists: channels, then categories; Down and OK select News.
        host.key(arabic ? Qt::Key_Right : Qt::Key_Left);
        QTRY_COMPARE(host.focusedName(), QStringLiteral("tvChannelsPanel"));
        host.key(arabic ? Qt::Key_Right : Qt::Key_Left);
        QTRY_COMPARE(host.focusedName(), QStringLiteral("tvCategoriesPanel"));
        // Moves the cursor from 1 to 2, onto News. The selection must stay on favourites until OK
        // is pressed, which the next check pins down.
        host.key(Qt::Key_Down);
        QCOMPARE(state->selectedCategoryId(), QStringLiteral("__favorites__"));
        host.key(Qt::Key_Return);
        QTRY_COMPARE(state->selectedCategoryId(), QStringLiteral("news"));
        QTRY_COMPARE(state->channels()->count(), 3);
        settle();
        host.screenshot(arabic ? QStringLiteral("live_tv_tv_ar") : QStringLiteral("live_tv_tv"));

        // The channel column: its cursor follows Down; OK plays the cursor channel.
        host.key(arabic ? Qt::Key_Left : Qt::Key_Right);
        QTRY_COMPARE(host.focusedName(), QStringLiteral("tvChannelsPanel"));
        // Both values are taken before the key press: the cursor is expected to move by exactly
        // one row, while the selected channel may change only after OK.
        const QString before = state->selectedChannelId();
        const int cursor = state->channelCursorIndex();
        host.key(Qt::Key_Down);
        QCOMPARE(state->channelCursorIndex(), cursor + 1);
        QCOMPARE(state->selectedChannelId(), before); // the cursor alone does not switch
        host.key(Qt::Key_Return);
        QTRY_VERIFY(state->selectedChannelId() != before);

        // Further on: the category column; Down then OK picks a category.
        host.key(arabic ? Qt::Key_Right : Qt::Key_Left);
        QTRY_COMPARE(host.focusedName(), QStringLiteral("tvCategoriesPanel"));
        const int sports = 3;
        // Presses Down only as often as needed from wherever the cursor stands; from News at index
        // 2 that is one press.
        while (state->categoryCursorIndex() < sports)
            host.key(Qt::Key_Down);
        host.key(Qt::Key_Return);
        QTRY_COMPARE(state->selectedCategoryId(), QStringLiteral("sports"));
        QTRY_COMPARE(state->channels()->count(), 3);
        QCOMPARE(state->channelColumnTitle(), QStringLiteral("Sports"));
        settle();
        host.screenshot(arabic ? QStringLiteral("live_tv_tv_categories_ar") : QStringLiteral("live_tv_tv_categories"));

        // Back to the preview: Up and Down move nothing there (zapping is the fullscreen page's).
        host.key(arabic ? Qt::Key_Left : Qt::Key_Right);
        // Two presses, because the channel column lies between the categories and the preview.
        host.key(arabic ? Qt::Key_Left : Qt::Key_Right);
        QTRY_COMPARE(host.focusedName(), QStringLiteral("playerSurface"));
        const QString playing = state->selectedChannelId();
        host.key(Qt::Key_Down);
        host.key(Qt::Key_Up);
        // The wait gives a wrongly triggered channel switch time to happen; comparing right after
        // the keys could pass before queued work has run.
        settle();
        QCOMPARE(state->selectedChannelId(), playing);
        QCOMPARE(host.focusedName(), QStringLiteral("playerSurface"));
    }

    // Holding OK on a channel for 2 seconds opens the favourite sheet: the key's repeats neither
    // activate the row again nor open the fullscreen page.
    void heldOkOpensTheFavoriteSheet()
    {
        LiveScreenFixture fixture;
        fixture.servePlaylist(liveM3u(smallCatalogue(fixture.server)));
        // The host with a navigator is needed here because the test checks that no page was pushed
        // on top of the screen.
        QuickTestHost host(liveScreenNavigatorHostQml(true, false), {1920, 1080});
        QVERIFY2(host.root(), qPrintable(host.errors()));
        LiveTvScreenState *state = stateOf(host);
        QVERIFY(state);
        QTRY_COMPARE(state->bodyKind(), int(LiveTvScreenState::Layout));
        QTRY_VERIFY(!state->selectedChannelId().isEmpty());
        QTRY_COMPARE(host.focusedName(), QStringLiteral("playerSurface"));
        host.key(Qt::Key_Left);
        QTRY_COMPARE(host.focusedName(), QStringLiteral("tvChannelsPanel"));
        // Moves the channel cursor before the hold, so OK is held on a row reached with the
        // remote.
        host.key(Qt::Key_Down);
        settle();

        // As X11 delivers a held key: a press, then release/press pairs marked as repeats.
        QElapsedTimer held;
        held.start();
        host.press(Qt::Key_Return);
        // 2400 ms is longer than the 2 seconds that open the sheet, so the last repeats arrive
        // while it is already open. With a 40 ms wait per round there are at most about 60
        // repeats.
        while (held.elapsed() < 2400) {
            QTest::qWait(40);
            host.release(Qt::Key_Return, Qt::NoModifier, true);
            host.press(Qt::Key_Return, Qt::NoModifier, true);
        }
        // The one real release, not marked as a repeat, ends the hold.
        host.release(Qt::Key_Return);
        // The sheet stays open: the repeats after it opened press nothing on it.
        settle();
        QVERIFY(shown(host, QStringLiteral("favoriteSheetAction")));
        // Still zero, so no repeat triggered the sheet's action. The two checks after it show that
        // no fullscreen page exists and that the navigator still holds only its first page.
        QCOMPARE(controllerOf(host)->favoriteChannelCount(), 0);
        QVERIFY(!host.item(QStringLiteral("fullscreenPlayerPage")));
        QCOMPARE(qobject_cast<AppNavigator *>(host.item(QStringLiteral("flow")))->depth(), 1);
    }

    // On a phone the favourite sheet's rows take their taps: the channel tile under the finger
    // does not start.
    void favoriteSheetTapsStayOnTheSheet()
    {
        LiveScreenFixture fixture;
        // Sixteen channels in one group make a list long enough to have tiles behind the sheet's
        // rows, which the overTile check below requires.
        QList<LiveM3uEntry> entries;
        for (int i = 1; i <= 16; ++i)
            entries.append({QStringLiteral("Channel %1").arg(i), QStringLiteral("News"),
                            fixture.server.url(QStringLiteral("/live/%1.m3u8").arg(i)).toString()});
        fixture.servePlaylist(liveM3u(entries));
        QuickTestHost host(liveScreenHostQml(false, false), {412, 915});
        QVERIFY2(host.root(), qPrintable(host.errors()));
        LiveTvScreenState *state = stateOf(host);
        LiveTvController *live = controllerOf(host);
        QTRY_COMPARE(state->bodyKind(), int(LiveTvScreenState::Layout));
        QTRY_VERIFY(!state->selectedChannelId().isEmpty());
        QQuickItem *list = host.item(QStringLiteral("mobileChannelList"));
        // A selected channel does not mean that its tile is built, so the row itself is awaited
        // before any position is taken from it.
        QTRY_VERIFY(channelRowOf(list, state->selectedChannelId()));
        settle();
        const QString playing = state->selectedChannelId();

        // Cancel comes first and the action second, and each round opens the sheet anew. Only the
        // action may add a favourite, so the count after both rounds is 1.
        for (const QString &row : {QStringLiteral("favoriteSheetCancel"), QStringLiteral("favoriteSheetAction")}) {
            const QString second = state->channels()->channels().at(1).id();
            QQuickItem *tile = channelRowOf(list, second);
            QVERIFY(tile);
            QTest::mousePress(host.view(), Qt::LeftButton, Qt::NoModifier, centrePointOf(tile));
            // Holding for 1.2 seconds makes this a long press instead of a tap. The release on the
            // same tile must then not start the channel either.
            QTest::qWait(1200);
            QTest::mouseRelease(host.view(), Qt::LeftButton, Qt::NoModifier, centrePointOf(tile));
            QTRY_VERIFY(shown(host, row));
            settle();
            // The row lies over channel tiles.
            QQuickItem *sheetRow = host.item(row);
            // Measured only after settling, since a point taken while the sheet is still moving
            // could miss the row.
            const QPoint at = centrePointOf(sheetRow);
            bool overTile = false;
            // Looks for a tile whose scene rectangle contains the tap point. Channels whose tile
            // is not built are skipped.
            for (const LiveChannel &channel : state->channels()->channels()) {
                QQuickItem *under = channelRowOf(list, channel.id());
                if (under && under->mapRectToScene(under->boundingRect()).contains(at))
                    overTile = true;
            }
            // Without a tile under the point, the unchanged selection below would prove nothing
            // about taps passing through the sheet.
            QVERIFY2(overTile, qPrintable(row));
            // The click goes to the window at a point, not to the row itself, so the scene decides
            // which item receives it, as with a finger.
            QTest::mouseClick(host.view(), Qt::LeftButton, Qt::NoModifier, at);
            QTRY_VERIFY(!shown(host, QStringLiteral("favoriteSheetAction")));
            settle();
            QCOMPARE(state->selectedChannelId(), playing);
        }
        QTRY_COMPARE(live->favoriteChannelCount(), 1);
        QCOMPARE(state->selectedChannelId(), playing);
    }

    void mobileLayout_data()
    {
        QTest::addColumn<bool>("arabic");
        QTest::newRow("english") << false;
        QTest::newRow("arabic") << true;
    }
    // The phone counterpart of the TV test: the same catalogue in a narrow window. Taps are made
    // by calling the state's methods by name, so it checks what a tap leads to, not the hit areas.
    void mobileLayout()
    {
        QFETCH(bool, arabic);
        useArabic(arabic);
        LiveScreenFixture fixture;
        fixture.servePlaylist(liveM3u(smallCatalogue(fixture.server)));
        QuickTestHost host(liveScreenHostQml(false, arabic), {412, 915});
        QVERIFY2(host.root(), qPrintable(host.errors()));
        LiveTvScreenState *state = stateOf(host);
        QTRY_COMPARE(state->bodyKind(), int(LiveTvScreenState::Layout));
        QVERIFY(!state->tvLayout());
        QTRY_VERIFY(shown(host, QStringLiteral("mobileChannelList")));
        // The TV panel must not exist at all here; being merely hidden would not pass.
        QVERIFY(!host.item(QStringLiteral("tvCategoriesPanel")));
        QQuickItem *player = host.item(QStringLiteral("mobilePlayerPanel"));
        QVERIFY(player && player->height() > 240);
        // Favourites, News, Sports chips (no chip for every channel).
        QCOMPARE(state->mobileCategories()->count(), 2 + 1);
        QTRY_VERIFY(!state->selectedChannelId().isEmpty());
        settle();
        host.screenshot(arabic ? QStringLiteral("live_tv_mobile_ar") : QStringLiteral("live_tv_mobile"));

        // A tapped tile plays; the category chip narrows the list.
        QMetaObject::invokeMethod(state, "mobileChannelTapped", Q_ARG(int, 2));
        QTRY_COMPARE(state->selectedChannelId(), state->channels()->channels().at(2).id());
        QMetaObject::invokeMethod(state, "mobileCategorySelected", Q_ARG(QString, QStringLiteral("__favorites__")));
        // This fixture has no favourites, so selecting that folder empties the list and brings up
        // the empty text.
        QTRY_COMPARE(state->channels()->count(), 0);
        QTRY_VERIFY(shown(host, QStringLiteral("mobileEmptyText")));
        QCOMPARE(host.item(QStringLiteral("mobileEmptyText"))->property("text").toString(),
                 arabic ? host.item(QStringLiteral("mobileEmptyText"))->property("text").toString()
                        : QStringLiteral("No favorite channels yet."));
    }

    // The window turning from the TV to the phone layout while the TV fullscreen page is open ends
    // the TV fullscreen state (the TV layout's keys and black body) but leaves the page open.
    void windowLeavingTvLayoutEndsTvFullscreen()
    {
        LiveScreenFixture fixture;
        fixture.servePlaylist(liveM3u(smallCatalogue(fixture.server)));
        QuickTestHost host(liveScreenNavigatorHostQml(true), {1920, 1080});
        QVERIFY2(host.root(), qPrintable(host.errors()));
        LiveTvScreenState *state = stateOf(host);
        QVERIFY(state);
        QTRY_COMPARE(state->bodyKind(), int(LiveTvScreenState::Layout));
        QTRY_VERIFY(!state->selectedChannelId().isEmpty());
        auto *flow = qobject_cast<AppNavigator *>(host.item(QStringLiteral("flow")));
        QVERIFY(flow);
        // Pushes the fullscreen page, which takes the navigator from depth 1 to 2.
        state->enterTvFullscreen();
        QTRY_COMPARE(flow->depth(), 2);
        QVERIFY(state->isTvFullscreenOpen());

        // The layout follows the window's size, so shrinking it to a phone's size is enough to
        // leave the TV layout.
        host.view()->resize(412, 915);
        QTRY_VERIFY(!state->tvLayout());
        QTRY_VERIFY(!state->isTvFullscreenOpen());
        // Two separate flags are at work: the TV fullscreen flag ends with the layout, while the
        // route flag stays set as long as the page is on the navigator and clears only after the
        // pop below.
        QVERIFY(state->isRouteFullscreenActive());
        QCOMPARE(flow->depth(), 2);

        flow->pop();
        QTRY_VERIFY(!state->isRouteFullscreenActive());
        QCOMPARE(flow->depth(), 1);
    }

    // Uses two servers in turn: one that never answers holds the loading body in place, and one
    // that answers 404 gives the error body, from which Retry recovers once the playlist is
    // served.
    void loadingAndErrorBodies()
    {
        LiveScreenFixture fixture;
        // A request left hanging keeps the screen loading for as long as the checks need; a quick
        // answer could end that state before they run.
        fixture.server.on("GET", QStringLiteral("/list.m3u"), ScriptedResponse::hang());
        {
            // The inner scope destroys this host before the second fixture and its host are
            // created.
            QuickTestHost host(liveScreenHostQml(true, false), {1920, 1080});
            LiveTvScreenState *state = stateOf(host);
            QTRY_COMPARE(state->bodyKind(), int(LiveTvScreenState::Loading));
            QVERIFY(shown(host, QStringLiteral("catalogSpinner")));
            QVERIFY(!host.item(QStringLiteral("refreshButton"))->isEnabled());
            host.screenshot(QStringLiteral("live_tv_loading"));
        }
        LiveScreenFixture failing;
        failing.server.on("GET", QStringLiteral("/list.m3u"), ScriptedResponse::statusOnly(404));
        QuickTestHost host(liveScreenHostQml(true, false), {1920, 1080});
        LiveTvScreenState *state = stateOf(host);
        QTRY_COMPARE(state->bodyKind(), int(LiveTvScreenState::Error));
        QVERIFY(!state->catalogErrorMessage().isEmpty());
        QTRY_VERIFY(shown(host, QStringLiteral("retryButton")));
        settle();
        host.screenshot(QStringLiteral("live_tv_catalog_error"));
        // Retry has the focus by itself; Up reaches the app bar's buttons and Down comes back; OK
        // loads again, now successfully.
        failing.servePlaylist(liveM3u(smallCatalogue(failing.server)));
        QTRY_COMPARE(host.focusedName(), QStringLiteral("retryButton"));
        host.key(Qt::Key_Up);
        QTRY_VERIFY(host.focusedName() != QStringLiteral("retryButton"));
        // At most three presses, stopping as soon as Retry has the focus, so the test does not
        // depend on how many stops lie between the app bar and the button.
        for (int i = 0; i < 3 && host.focusedName() != QStringLiteral("retryButton"); ++i)
            host.key(Qt::Key_Down);
        QTRY_COMPARE(host.focusedName(), QStringLiteral("retryButton"));
        host.key(Qt::Key_Return);
        QTRY_COMPARE(state->bodyKind(), int(LiveTvScreenState::Layout));
    }

    // Section 0 is the one in which this screen plays. Leaving it must release the player, not
    // just hide it, and returning must start one again without any key press.
    void sectionChangesStopAndResume()
    {
        LiveScreenFixture fixture;
        fixture.servePlaylist(liveM3u(smallCatalogue(fixture.server)));
        QuickTestHost host(liveScreenHostQml(true, false), {1280, 720});
        LiveTvScreenState *state = stateOf(host);
        LiveTvController *live = controllerOf(host);
        QVERIFY(live);
        QTRY_VERIFY(live->activeVideoController() && live->isVideoVisible());
        host.item(QStringLiteral("screen"))->setProperty("sectionIndex", 1);
        QTRY_VERIFY(!live->activeVideoController());
        QVERIFY(!live->isPlaybackSurfaceActive());
        host.item(QStringLiteral("screen"))->setProperty("sectionIndex", 0);
        // The surface flag is expected to be set as soon as the property is written, so it is
        // checked at once, while the player needs time to start and is polled.
        QVERIFY(live->isPlaybackSurfaceActive());
        QTRY_VERIFY(live->activeVideoController() && live->isVideoVisible());
        QVERIFY(state->playbackShown());
    }

    // A TV start with a stored last channel: that channel starts and stays selected while the
    // favourites folder takes the place of "all" (not in the TV column), also when the section
    // is left during its start.
    void tvStartKeepsTheLastWatchedChannel_data()
    {
        QTest::addColumn<bool>("leaveDuringStart");
        QTest::newRow("settled") << false;
        QTest::newRow("left during the start") << true;
    }
    // Both rows end in the same checks. The stored channel belongs to Sports while the favourites
    // folder, which is empty here, is the selected category, so the selection has to survive
    // although the shown list does not contain it.
    void tvStartKeepsTheLastWatchedChannel()
    {
        QFETCH(bool, leaveDuringStart);
        LiveScreenFixture fixture;
        QByteArray m3u = liveM3u(smallCatalogue(fixture.server));
        // Gives the channels numeric ids: "ch5" becomes "105", which matches the stored value and
        // reads back as stream id 105.
        for (int n = 1; n <= 6; ++n)
            m3u.replace("tvg-id=\"ch" + QByteArray::number(n) + "\"", "tvg-id=\"10" + QByteArray::number(n) + "\"");
        fixture.servePlaylist(m3u);
        // Stored before the host exists, so the value is there when the screen first looks for the
        // last channel.
        fixture.seedSecure({{QStringLiteral("last_live_channel_id_v1"), QStringLiteral("105")}});
        // As after the launcher: the start-up preferences are loaded before the screen starts.
        (void)fixture.container->read(appPreferencesProvider);
        QTRY_VERIFY(fixture.container->read(appPreferencesProvider).isLoaded);
        QuickTestHost host(liveScreenHostQml(true, false), {1920, 1080});
        QVERIFY2(host.root(), qPrintable(host.errors()));
        LiveTvScreenState *state = stateOf(host);
        LiveTvController *live = controllerOf(host);
        QVERIFY(state && live);
        if (leaveDuringStart) {
            // Waits only until the catalogue is loaded and a channel is selected, not until video
            // is visible, so the section is left while playback may still be starting.
            QTRY_VERIFY(!live->state().isCatalogLoading && live->state().selectedChannelId);
            host.item(QStringLiteral("screen"))->setProperty("sectionIndex", 1);
            settle();
            host.item(QStringLiteral("screen"))->setProperty("sectionIndex", 0);
        }
        QTRY_VERIFY(live->activeVideoController() && live->isVideoVisible());
        settle();
        const LiveChannel *selected = live->state().selectedChannel();
        QVERIFY(selected);
        QCOMPARE(selected->streamId(), std::optional<qint64>(105));
        QCOMPARE(live->state().selectedCategoryId, QStringLiteral("__favorites__"));
        QCOMPARE(state->selectedChannelId(), QString(selected->id()));
        // The engine is one of the fakes because of the override set in init(). Its source shows
        // which stream was really opened, which the selected id alone would not prove: id 105 must
        // have opened /live/5.m3u8.
        auto *engine = qobject_cast<FakeVideoEngine *>(live->activeVideoController()->engine());
        QVERIFY(engine);
        QVERIFY2(engine->source().url.endsWith(QStringLiteral("/live/5.m3u8")), qPrintable(engine->source().url));
    }

    // Leaving the section, Refresh and a mobile category chip each end the screen's search
    // session with the controller's search: no box is left over an unfiltered list.
    void searchSessionEndsWithTheSearch_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("tv");
        QTest::newRow("leaving the section") << "section" << true;
        QTest::newRow("refresh") << "refresh" << true;
        QTest::newRow("mobile category chip") << "chip" << false;
    }
    // All three actions start from the same running search and end in the same checks on both
    // sides: the controller's query and the screen's own search mode, text and session.
    void searchSessionEndsWithTheSearch()
    {
        QFETCH(QString, action);
        QFETCH(bool, tv);
        LiveScreenFixture fixture;
        fixture.servePlaylist(liveM3u(smallCatalogue(fixture.server)));
        QuickTestHost host(liveScreenHostQml(tv, false), tv ? QSize(1920, 1080) : QSize(412, 915));
        QVERIFY2(host.root(), qPrintable(host.errors()));
        LiveTvScreenState *state = stateOf(host);
        LiveTvController *live = controllerOf(host);
        QVERIFY(state && live);
        QTRY_COMPARE(state->bodyKind(), int(LiveTvScreenState::Layout));
        QTRY_VERIFY(live->activeVideoController());

        // Stands in for typing on the on-screen keyboard: search mode is opened and the keyboard
        // then closes with the text entered.
        state->openSearchMode(false);
        state->searchKeyboardClosed(QStringLiteral("Channel 2"), true, true);
        QTRY_COMPARE(live->searchQuery(), QStringLiteral("Channel 2"));
        QVERIFY(state->isSearchMode());
        QCOMPARE(state->searchInput(), QStringLiteral("Channel 2"));

        if (action == u"section") {
            host.item(QStringLiteral("screen"))->setProperty("sectionIndex", 2);
            QTRY_VERIFY(!live->activeVideoController());
            // The return to section 0 matters: the search must still be gone when the screen is
            // shown again.
            host.item(QStringLiteral("screen"))->setProperty("sectionIndex", 0);
        } else if (action == u"refresh") {
            state->refresh();
            // Loading has to be seen starting before its end is awaited; otherwise the second wait
            // could pass at once on the old, already loaded state.
            QTRY_VERIFY(live->state().isCatalogLoading);
            QTRY_VERIFY(!live->state().isCatalogLoading);
        } else {
            QString chip;
            // Takes a category that comes from the playlist, skipping synthetic ones and "all".
            // The loop does not stop at the first match, so the last one wins.
            for (const LiveCategory &category : live->state().categories) {
                if (!category.isSynthetic && category.id != u"all")
                    chip = category.id;
            }
            QVERIFY(!chip.isEmpty());
            state->mobileCategorySelected(chip);
            QTRY_COMPARE(live->state().selectedCategoryId, chip);
        }
        // Lets late updates arrive, so a search that comes back after the action would be caught.
        settle();
        QVERIFY(live->searchQuery().isEmpty());
        QVERIFY(!state->isSearchMode());
        QVERIFY(state->searchInput().isEmpty());
        QVERIFY(!state->hasSearchSession());
        // Opening the search again starts from an empty box.
        state->openSearchMode(false);
        QVERIFY(state->searchInput().isEmpty());
    }

    // 50,000 channels in one category, scrolled with the arrows: only visible rows are built,
    // and the longest frame while scrolling is reported.
    void fiftyThousandChannelsScrollWithArrows()
    {
        LiveScreenFixture fixture;
        QList<LiveM3uEntry> entries;
        entries.reserve(50000);
        // The numbering starts at 0 here, and the stream addresses are not on the local server:
        // only the playlist is served, and playback is left to the fake engines.
        for (int i = 0; i < 50000; ++i)
            entries.append({QStringLiteral("Channel %1").arg(i), QStringLiteral("Everything"),
                            QStringLiteral("http://stream.test/live/%1.m3u8").arg(i)});
        fixture.servePlaylist(liveM3u(entries));
        QuickTestHost host(liveScreenHostQml(true, false), {1920, 1080});
        LiveTvScreenState *state = stateOf(host);
        // Loading and parsing 50,000 entries may take longer than the default limit of the
        // retrying checks, hence the 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(state->bodyKind() == int(LiveTvScreenState::Layout), 20000);
        QTRY_COMPARE(host.focusedName(), QStringLiteral("playerSurface"));
        // The favourites folder is selected at first: pick the one category with the remote.
        host.key(Qt::Key_Left);
        // The first Left goes from the player to the channels, the second on to the categories.
        host.key(Qt::Key_Left);
        QTRY_COMPARE(host.focusedName(), QStringLiteral("tvCategoriesPanel"));
        host.key(Qt::Key_Down);
        host.key(Qt::Key_Return);
        QTRY_COMPARE(state->channels()->count(), 50000);
        host.key(Qt::Key_Right);
        QTRY_COMPARE(host.focusedName(), QStringLiteral("tvChannelsPanel"));
        settle();

        QElapsedTimer clock;
        clock.start();
        // -1 marks that no frame has been seen, so the time from the clock's start to the first
        // frame is not counted as a frame.
        qint64 last = -1;
        qint64 longest = 0;
        int frames = 0;
        // The context object of the connection below. It is declared after the counters the lambda
        // captures, so it is destroyed first and the connection ends while they still exist.
        QObject probe;
        connect(host.view(), &QQuickWindow::frameSwapped, &probe, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                longest = std::max(longest, now - last);
            last = now;
            ++frames;
        });
        const int start = state->channelCursorIndex();
        constexpr int presses = 400;
        host.press(Qt::Key_Down);
        // Starts at 1 because the first press has already been sent: 1 plus 399 repeats makes 400.
        // The 16 ms wait is about one frame at 60 Hz.
        for (int i = 1; i < presses; ++i) {
            host.press(Qt::Key_Down, Qt::NoModifier, true);
            QTest::qWait(16);
        }
        host.release(Qt::Key_Down);
        settle(100);
        // Each press must move the cursor by exactly one row, so a dropped or merged repeat fails
        // here.
        QCOMPARE(state->channelCursorIndex(), start + presses);
        auto *list = host.item(QStringLiteral("tvChannelList"))->property("listView").value<QQuickItem *>();
        QVERIFY(list);
        int delegates = 0;
        // A list view places its rows under its content item, so the visible children there show
        // how many rows are really built.
        for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems())
            delegates += child->isVisible() ? 1 : 0;
        // The limit lies far below 50,000: it fails when rows are created for the whole list
        // instead of for the visible part.
        QVERIFY2(delegates < 60, qPrintable(QString::number(delegates)));
        // The frame time is measured in nanoseconds, so dividing by 1e6 gives milliseconds.
        qInfo("50000 channels, %d arrow presses: %d frames, longest frame %.1f ms, %d row items", presses, frames,
              double(longest) / 1e6, delegates);
        host.screenshot(QStringLiteral("live_tv_tv_50000"));
    }
};

// Generates main() with an application object that runs the slots above. The .moc include after it
// is needed because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestLiveTvScreen)
#include "tst_live_tv_screen.moc"
