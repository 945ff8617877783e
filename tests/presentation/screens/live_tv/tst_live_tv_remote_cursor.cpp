// The Live TV screen's remote keys and TV cursor without a window: every key of the TV layout by
// focused panel as a table, the few keys of the mobile layout, the favourite shortcut, the OK
// hold (key repeats and repeated key-down events, in virtual time), the armed channel, and the
// rules that keep the cursor valid on each build.

#include "presentation/screens/live_tv/live_tv_layout_rules.h"
#include "presentation/screens/live_tv/live_tv_remote_cursor.h"
#include "support/tv_key_metatypes.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

using R = LiveTvFocusRegion;
using K = TvLogicalKey;

// The id also goes into the name and the stream address, so channels made here differ from each
// other as long as their ids do. The category id is what places a channel under News or Sports.
LiveChannel cursorChannel(const QString &id, const QString &category)
{
    LiveChannel c;
    c.setId(id);
    c.setName(QStringLiteral("Channel ") + id);
    c.setCategoryId(category);
    c.setStreamUrl(QStringLiteral("http://tv.example/") + id + QStringLiteral(".m3u8"));
    return c;
}

// news: a b; sports: c d; favourites: c. News is selected, b plays.
LiveTvViewState catalogue(bool playing = true)
{
    // Starts from a default state and sets just the fields the cursor tests need. `playing`
    // changes `isVideoVisible` alone: `catalogue(false)` still has b selected, so a selected
    // channel and a visible picture can be tested apart.
    LiveTvViewState s;
    return s.copyWith({.isVideoVisible = playing,
                       .categories = QList<LiveCategory>{{"news", "News", 2, false}, {"sports", "Sports", 2, false}},
                       .channels = QList<LiveChannel>{cursorChannel("a", "news"), cursorChannel("b", "news"),
                                                      cursorChannel("c", "sports"), cursorChannel("d", "sports")},
                       .favoriteChannels = QList<LiveChannel>{cursorChannel("c", "sports")},
                       .selectedCategoryId = QStringLiteral("news"),
                       .selectedChannelId = QStringLiteral("b")});
}

// For `catalogue()` the column is the search entry at 0, the favourites at 1, News at 2 and Sports
// at 3. Tests further down use these positions as plain numbers, so a change to the catalogue's
// categories shifts them.
LiveCategoryColumn columnOf(const LiveTvViewState &state)
{
    return LiveTvLayout::buildDisplayCategoriesForTv(state, QStringLiteral("Search"), QStringLiteral("Favorites"),
                                                     QStringLiteral("All Channels"));
}

// The label stays empty unless a test gives one, so the result for an ordinary key depends on the
// logical key and the kind alone.
TvKeyEvent key(K logical, TvKeyKind kind = TvKeyKind::Down, const QString &label = {})
{
    TvKeyEvent e;
    e.kind = kind;
    e.logicalKey = logical;
    e.label = label;
    return e;
}

// Uses `K::Other`, so the label is the one thing that can tell the cursor which key this is.
TvKeyEvent labelled(const QString &label) { return key(K::Other, TvKeyKind::Down, label); }

// The switch has no default, which lets a compiler warn when a region is added without a name
// here. A value outside the enum gives an empty string.
QString regionName(R region)
{
    switch (region) {
    case R::player: return QStringLiteral("player");
    case R::categories: return QStringLiteral("categories");
    case R::channels: return QStringLiteral("channels");
    }
    return {};
}

// The commands in one line, in a fixed order, for the tables.
QString describe(const LiveTvRemoteCommands &c)
{
    // The order of the checks below is the word order of every expected string in this file, so
    // moving one breaks the tables. Commands with nothing set give an empty string, which is how a
    // table row says that a key does nothing at all.
    QStringList out;
    if (c.handled)
        out << QStringLiteral("handled");
    if (c.registerInteraction)
        out << QStringLiteral("interaction");
    // `notifyController` is printed only together with `closeSearch`. If it were set alone, no
    // table row would show it.
    if (c.closeSearch)
        out << (c.notifyController ? QStringLiteral("close-search-notify") : QStringLiteral("close-search"));
    if (c.openSearchKeyboard)
        out << QStringLiteral("search-keyboard");
    // Tests whether an id is present, not whether it has text: a present but empty id would still
    // print `select=`. The play and sheet ids below work the same way.
    if (c.selectCategoryId)
        out << QStringLiteral("select=") + *c.selectCategoryId;
    if (c.playChannelId)
        out << QStringLiteral("play=") + *c.playChannelId;
    // Zero stands for no zap. The sign is the direction: Up on the mobile player prints `zap=-1`,
    // Down prints `zap=1`.
    if (c.zapStep)
        out << QStringLiteral("zap=%1").arg(c.zapStep);
    if (c.showTopBar)
        out << QStringLiteral("topbar");
    if (c.openFullscreen)
        out << QStringLiteral("fullscreen");
    if (c.exitFullscreen)
        out << QStringLiteral("exit-fullscreen");
    if (c.retryPlayback)
        out << QStringLiteral("retry");
    if (c.favoriteSheetChannelId)
        out << QStringLiteral("sheet=") + *c.favoriteSheetChannelId;
    // `region=` and `focus=` are separate commands and both may name a panel. In the tables,
    // moving within the channel list gives `region=channels`, while moving to another panel gives
    // `focus=`.
    if (c.focusRegion)
        out << QStringLiteral("region=") + regionName(*c.focusRegion);
    if (c.focusPanel)
        out << QStringLiteral("focus=") + regionName(*c.focusPanel);
    if (c.focusShellSidebar)
        out << QStringLiteral("sidebar");
    if (c.popNavigator)
        out << QStringLiteral("pop");
    // Set when a cursor really moved. A key clamped at the end of a list is still handled but
    // lacks this word, which is how the tables tell the two apart.
    if (c.cursorChanged)
        out << QStringLiteral("cursor");
    return out.join(QLatin1Char(' '));
}

// One screen: the view state, its column and the cursor.
struct Screen {
    // Must stay the first member: `useClock` and `cursor` are initialised from it, and members are
    // built in the order of declaration and destroyed in reverse.
    VirtualClock clock;
    ClockOverride useClock{clock};
    LiveTvViewState state = catalogue();
    // Built once from the starting state. Tests that later replace `state` keep this column, which
    // still fits because they leave the categories and the search text it was built from alone, or
    // do not read the column afterwards.
    LiveCategoryColumn column = columnOf(state);
    LiveTvRemoteCursor cursor{clock};
    // A plain field that stands in for real focus. A `focus=` command does not change it, so a
    // test that wants the next key on another panel must set it itself.
    R focused = R::channels;
    bool tvLayout = true;
    bool fullscreen = false;
    bool search = false;
    bool errorShown = false;
    bool retryFocused = false;
    // Holds commands that came from the hold timer. Commands caused by a key are returned by
    // `press` instead, so a test can tell which of the two opened the sheet.
    QStringList fired;

    Screen()
    {
        // Puts the cursors on the selection, News and b, before any key. It is not run again by
        // `press`, so cursors set by a test stay as they are until a key or the test moves them.
        cursor.ensureCursorIds(state, column);
        // The callback captures `this`, so a Screen must stay where it was built and not be copied
        // or moved. The context is taken when the timer fires, not when OK was pressed, so it sees
        // the fields as they are by then.
        cursor.setHoldTimerCallback([this] {
            const QString commands = describe(cursor.holdTimerFired(context()));
            if (!commands.isEmpty())
                fired << commands;
        });
    }
    // Holds pointers to this Screen's state and column, so it must not outlive the Screen.
    // Building it afresh for every key lets tests change the fields between two presses.
    [[nodiscard]] LiveTvRemoteContext context() const
    {
        return {&state, &column, focused, tvLayout, fullscreen, search, errorShown, retryFocused};
    }
    QString press(const TvKeyEvent &event) { return describe(cursor.handleKey(event, context())); }
    // A missing cursor prints as `-`. For example `sports/-` means the category cursor is on
    // Sports and the channel cursor has been cleared.
    QString cursorIds() const
    {
        return cursor.categoryCursorId().value_or(QStringLiteral("-")) + QLatin1Char('/')
               + cursor.channelCursorId().value_or(QStringLiteral("-"));
    }
};

} // namespace

// `QTest::addColumn` and `QFETCH` need the type to be known to the meta-type system. The macro
// specialises a Qt template, so it has to stand at global scope, outside the unnamed namespace
// above.
Q_DECLARE_METATYPE(LiveTvFocusRegion)

class TestLiveTvRemoteCursor : public QObject {
    Q_OBJECT

private slots:
    // One key in the TV layout. Start: the category cursor on News, the channel cursor on the
    // playing channel b (not armed) unless `channelCursor` says otherwise.
    void tvKeys_data()
    {
        // The values of each row are streamed in the order of these columns, and `tvKeys` fetches
        // them by these names. The types must match exactly, or QtTest aborts the run.
        QTest::addColumn<LiveTvFocusRegion>("focused");
        QTest::addColumn<TvLogicalKey>("logical");
        QTest::addColumn<TvKeyKind>("kind");
        QTest::addColumn<QString>("categoryCursor");
        QTest::addColumn<QString>("channelCursor");
        QTest::addColumn<bool>("fullscreen");
        QTest::addColumn<bool>("search");
        QTest::addColumn<QString>("commands");
        QTest::addColumn<QString>("cursorAfter");

        // Short names keep the rows readable; P is the automatic repeat of a held key.
        const auto D = TvKeyKind::Down;
        const auto P = TvKeyKind::Repeat;
        // Up and down move the cursors, clamped; on the player nothing.
        QTest::newRow("categories down") << R::categories << K::ArrowDown << D << "news"
                                         << "b" << false << false << "handled interaction focus=categories cursor"
                                         << "sports/b";
        // A repeat moves the cursor just as a first press does, so holding the arrow scrolls the
        // list.
        QTest::newRow("categories down repeat")
            << R::categories << K::ArrowDown << P << "news"
            << "b" << false << false << "handled interaction focus=categories cursor"
            << "sports/b";
        // The search entry is the top of the column. The cursor does not wrap, and neither the
        // focus request nor the cursor word appears because nothing moved.
        QTest::newRow("categories up at top") << R::categories << K::ArrowUp << D << "__live_tv_search__"
                                              << "b" << false << false << "handled interaction"
                                              << "__live_tv_search__/b";
        QTest::newRow("categories down at bottom") << R::categories << K::ArrowDown << D << "sports"
                                                   << "b" << false << false << "handled interaction"
                                                   << "sports/b";
        QTest::newRow("channels down") << R::channels << K::ArrowDown << D << "news"
                                       << "a" << false << false << "handled interaction region=channels cursor"
                                       << "news/b";
        // Unlike the category column, the channel list still reports its region when the cursor is
        // clamped; only the cursor word is missing.
        QTest::newRow("channels down at last") << R::channels << K::ArrowDown << D << "news"
                                               << "b" << false << false << "handled interaction region=channels"
                                               << "news/b";
        QTest::newRow("channels up at first") << R::channels << K::ArrowUp << D << "news"
                                              << "a" << false << false << "handled interaction region=channels"
                                              << "news/a";
        // In the TV layout the player consumes Up without zapping. The same key in the mobile
        // layout gives `zap=-1`.
        QTest::newRow("player up") << R::player << K::ArrowUp << D << "news"
                                   << "b" << false << false << "handled interaction"
                                   << "news/b";
        // Left and right move between the panels; left of the categories is the shell.
        QTest::newRow("categories left") << R::categories << K::ArrowLeft << D << "news"
                                         << "b" << false << false << "interaction sidebar"
                                         << "news/b";
        // One step to the left at a time: player, channels, categories, and from there the
        // sidebar. Neither cursor moves on the way.
        QTest::newRow("channels left") << R::channels << K::ArrowLeft << D << "news"
                                       << "b" << false << false << "handled interaction focus=categories"
                                       << "news/b";
        QTest::newRow("player left") << R::player << K::ArrowLeft << D << "news"
                                     << "b" << false << false << "handled interaction focus=channels"
                                     << "news/b";
        QTest::newRow("categories right") << R::categories << K::ArrowRight << D << "news"
                                          << "b" << false << false << "handled interaction focus=channels"
                                          << "news/b";
        QTest::newRow("channels right") << R::channels << K::ArrowRight << D << "news"
                                        << "b" << false << false << "handled interaction focus=player"
                                        << "news/b";
        QTest::newRow("player right") << R::player << K::ArrowRight << D << "news"
                                      << "b" << false << false << "handled interaction"
                                      << "news/b";
        // OK.
        QTest::newRow("OK on the search entry") << R::categories << K::Select << D << "__live_tv_search__"
                                                << "b" << false << false << "handled interaction search-keyboard"
                                                << "__live_tv_search__/b";
        // Selecting a category clears the channel cursor, because b belongs to the old list. It
        // stays empty until `ensureCursorIds` runs against the new selection.
        QTest::newRow("OK on a category")
            << R::categories << K::Enter << D << "sports"
            << "b" << false << false << "handled interaction select=sports focus=categories"
            << "sports/-";
        // The search closes without the notify word, since a category is selected by the same key.
        // Leaving the search with a back key selects nothing and does carry the notify word.
        QTest::newRow("OK on a category while searching")
            << R::categories << K::Space << D << "news"
            << "b" << false << true << "handled interaction close-search select=news focus=categories"
            << "news/-";
        QTest::newRow("OK on a channel that does not play") << R::channels << K::NumpadEnter << D << "news"
                                                            << "a" << false << false << "handled interaction play=a"
                                                            << "news/a";
        // The first OK on the channel that already plays is not armed yet, so it shows the top
        // bar. `armedChannel` shows that a second one opens the fullscreen page.
        QTest::newRow("OK on the playing channel") << R::channels << K::GameButtonA << D << "news"
                                                   << "b" << false << false << "handled interaction topbar"
                                                   << "news/b";
        QTest::newRow("OK on the player") << R::player << K::Select << D << "news"
                                          << "b" << false << false << "handled interaction fullscreen"
                                          << "news/b";
        // A repeat on the player counts as another OK. Only the channel list treats repeats as
        // part of a hold.
        QTest::newRow("OK repeat on the player") << R::player << K::Select << P << "news"
                                                 << "b" << false << false << "handled interaction fullscreen"
                                                 << "news/b";
        // Back keys; Browser Back is not bound here.
        QTest::newRow("back leaves the shell") << R::channels << K::Escape << D << "news"
                                               << "b" << false << false << "pop"
                                               << "news/b";
        // Back closes the search first and does not leave the screen. The channel cursor pointed
        // into the search results, so it is cleared, and focus goes to the categories.
        QTest::newRow("back ends the search") << R::channels << K::Backspace << D << "news"
                                              << "b" << false << true << "handled close-search-notify focus=categories"
                                              << "news/-";
        QTest::newRow("game B ends the search")
            << R::player << K::GameButtonB << D << "news"
            << "b" << false << true << "handled close-search-notify focus=categories"
            << "news/-";
        // An empty result means the key is neither handled nor counted as an interaction, so it is
        // left entirely to others.
        QTest::newRow("browser back unbound") << R::channels << K::BrowserBack << D << "news"
                                              << "b" << false << false << ""
                                              << "news/b";
        // A release without a tracked hold gives nothing. After an OK in the channel list the
        // release is consumed instead, as the hold tests show.
        QTest::newRow("key up") << R::categories << K::ArrowDown << TvKeyKind::Up << "news"
                                << "b" << false << false << ""
                                << "news/b";
        // With the fullscreen page open.
        QTest::newRow("fullscreen OK") << R::player << K::Select << D << "news"
                                       << "b" << true << false << "handled interaction topbar"
                                       << "news/b";
        // With the page open, the panel focused underneath does not matter: OK gives the top bar
        // just as it does from the player.
        QTest::newRow("fullscreen OK on channels") << R::channels << K::Select << D << "news"
                                                   << "b" << true << false << "handled interaction topbar"
                                                   << "news/b";
        // The arrow is consumed, but the cursor stays on a although b lies below it, so the hidden
        // list does not move behind the page.
        QTest::newRow("fullscreen down") << R::channels << K::ArrowDown << D << "news"
                                         << "a" << true << false << "handled interaction"
                                         << "news/a";
        QTest::newRow("fullscreen right") << R::categories << K::ArrowRight << D << "news"
                                          << "b" << true << false << "handled interaction"
                                          << "news/b";
        // With the page open, Left asks for the sidebar even from the player, where it would
        // otherwise go to the channel list.
        QTest::newRow("fullscreen left") << R::player << K::ArrowLeft << D << "news"
                                         << "b" << true << false << "interaction sidebar"
                                         << "news/b";
        // A search is also active in this row. The page is closed first and the search stays, so
        // it takes a second Back to end it.
        QTest::newRow("fullscreen back") << R::player << K::Escape << D << "news"
                                         << "b" << true << true << "handled exit-fullscreen"
                                         << "news/b";
    }
    void tvKeys()
    {
        QFETCH(LiveTvFocusRegion, focused);
        QFETCH(TvLogicalKey, logical);
        QFETCH(TvKeyKind, kind);
        QFETCH(QString, categoryCursor);
        QFETCH(QString, channelCursor);
        QFETCH(bool, fullscreen);
        QFETCH(bool, search);
        QFETCH(QString, commands);
        QFETCH(QString, cursorAfter);

        // A new Screen for every row, so no armed channel, tracked hold or cursor carries over
        // from the row before.
        Screen screen;
        screen.focused = focused;
        screen.fullscreen = fullscreen;
        screen.search = search;
        // Set after the constructor has placed the cursors on News and b; these calls replace both
        // with the row's starting point.
        screen.cursor.setCategoryCursor(categoryCursor);
        screen.cursor.setChannelCursor(channelCursor);
        // The key must be pressed before the cursors are read, as the second check looks at what
        // the key left behind.
        QCOMPARE(screen.press(key(logical, kind)), commands);
        QCOMPARE(screen.cursorIds(), cursorAfter);
    }

    // The preview's error box in the TV layout: Down from the player and Up from its Retry go to
    // the directional focus (unhandled); OK on Retry retries (its repeats do nothing).
    void playerErrorBox_data()
    {
        QTest::addColumn<bool>("errorShown");
        QTest::addColumn<bool>("retryFocused");
        QTest::addColumn<TvLogicalKey>("logical");
        QTest::addColumn<TvKeyKind>("kind");
        QTest::addColumn<QString>("commands");

        const auto D = TvKeyKind::Down;
        // Without the handled word the key goes on to the directional focus, yet it still counts
        // as an interaction.
        QTest::newRow("down to Retry") << true << false << K::ArrowDown << D << "interaction";
        QTest::newRow("down without error box") << false << false << K::ArrowDown << D << "handled interaction";
        QTest::newRow("up from the player") << true << false << K::ArrowUp << D << "handled interaction";
        // The error box alone does not change OK. It retries only when Retry itself has the focus;
        // otherwise the fullscreen page opens.
        QTest::newRow("OK on the player") << true << false << K::Select << D << "handled interaction fullscreen";
        QTest::newRow("up from Retry") << true << true << K::ArrowUp << D << "interaction";
        QTest::newRow("down from Retry") << true << true << K::ArrowDown << D << "handled interaction";
        QTest::newRow("left from Retry") << true << true << K::ArrowLeft << D << "handled interaction focus=channels";
        QTest::newRow("OK on Retry") << true << true << K::Enter << D << "handled interaction retry";
        // The repeat is consumed without a command, so a held OK asks for one retry and not for a
        // stream of them.
        QTest::newRow("OK repeat on Retry") << true << true << K::Enter << TvKeyKind::Repeat << "handled interaction";
        QTest::newRow("OK released on Retry") << true << true << K::Enter << TvKeyKind::Up << "";
    }
    void playerErrorBox()
    {
        QFETCH(bool, errorShown);
        QFETCH(bool, retryFocused);
        QFETCH(TvLogicalKey, logical);
        QFETCH(TvKeyKind, kind);
        QFETCH(QString, commands);

        Screen screen;
        // Retry sits inside the player panel, so the region is the player in every row and
        // `retryFocused` tells the two places apart.
        screen.focused = R::player;
        screen.errorShown = errorShown;
        screen.retryFocused = retryFocused;
        QCOMPARE(screen.press(key(logical, kind)), commands);
    }

    // The mobile layout binds nothing; the root handler zaps from the player.
    void mobileKeys_data()
    {
        QTest::addColumn<LiveTvFocusRegion>("focused");
        QTest::addColumn<TvLogicalKey>("logical");
        QTest::addColumn<TvKeyKind>("kind");
        QTest::addColumn<QString>("commands");

        QTest::newRow("player up") << R::player << K::ArrowUp << TvKeyKind::Down << "handled interaction zap=-1";
        // Repeats zap too, so holding the arrow steps through channel after channel.
        QTest::newRow("player down repeat")
            << R::player << K::ArrowDown << TvKeyKind::Repeat << "handled interaction zap=1";
        QTest::newRow("player left") << R::player << K::ArrowLeft << TvKeyKind::Down
                                     << "handled interaction focus=channels";
        QTest::newRow("player right") << R::player << K::ArrowRight << TvKeyKind::Down << "interaction";
        QTest::newRow("player OK") << R::player << K::Select << TvKeyKind::Down << "interaction";
        QTest::newRow("player key up") << R::player << K::ArrowUp << TvKeyKind::Up << "";
        QTest::newRow("channels up") << R::channels << K::ArrowUp << TvKeyKind::Down << "interaction";
        // Escape stays unhandled here, with neither `pop` nor a closed search, while the TV layout
        // turns it into `pop`.
        QTest::newRow("channels back") << R::channels << K::Escape << TvKeyKind::Down << "interaction";
    }
    void mobileKeys()
    {
        QFETCH(LiveTvFocusRegion, focused);
        QFETCH(TvLogicalKey, logical);
        QFETCH(TvKeyKind, kind);
        QFETCH(QString, commands);

        Screen screen;
        screen.tvLayout = false;
        screen.focused = focused;
        QCOMPARE(screen.press(key(logical, kind)), commands);
    }

    // Info, Subtitle, Language and the context menu key open the favourite sheet: for the cursor
    // channel in the TV channel list, else for the selected channel.
    void favoriteShortcut_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("tvLayout");
        QTest::addColumn<LiveTvFocusRegion>("focused");
        QTest::addColumn<bool>("hasSelection");
        QTest::addColumn<QString>("commands");

        // The cursor is on a while b is selected, so `sheet=a` proves that the cursor channel was
        // taken. The other rows that open a sheet expect b, the selection.
        QTest::newRow("info in the channel list")
            << "Info" << true << R::channels << true << "handled interaction sheet=a";
        QTest::newRow("subtitle on the player")
            << "Subtitle" << true << R::player << true << "handled interaction sheet=b";
        // The spaces around the label are deliberate: the shortcut must be found despite them.
        QTest::newRow("language on the categories")
            << " Language " << true << R::categories << true << "handled interaction sheet=b";
        QTest::newRow("audio track mobile")
            << "Audio Track" << false << R::channels << true << "handled interaction sheet=b";
        QTest::newRow("context menu") << "Menu" << true << R::player << true << "handled interaction sheet=b";
        // The shortcut is still consumed when there is no channel to open a sheet for, but it does
        // not count as an interaction.
        QTest::newRow("no selection consumes") << "Info" << false << R::player << false << "handled";
        QTest::newRow("other key") << "Q" << false << R::player << true << "interaction";
    }
    void favoriteShortcut()
    {
        QFETCH(QString, label);
        QFETCH(bool, tvLayout);
        QFETCH(LiveTvFocusRegion, focused);
        QFETCH(bool, hasSelection);
        QFETCH(QString, commands);

        Screen screen;
        screen.tvLayout = tvLayout;
        screen.focused = focused;
        // Leaving a field out of `copyWith` keeps its old value, so emptying the selection needs
        // this separate flag.
        if (!hasSelection)
            screen.state = screen.state.copyWith({.clearSelectedChannelId = true});
        screen.cursor.setChannelCursor(QStringLiteral("a"));
        QCOMPARE(screen.press(labelled(label)), commands);
        // A held shortcut key must not open the sheet again. The check looks only for the word
        // `sheet`, because the rest of the answer differs from row to row.
        QVERIFY(!screen.press(key(K::Other, TvKeyKind::Repeat, label)).contains(QStringLiteral("sheet")));
    }

    // First OK plays, a second OK on the same channel (loading or playing) opens the page; a move
    // in between disarms.
    void armedChannel()
    {
        Screen screen;
        // b is still selected but no picture is visible. With the cursor on a, the first OK
        // therefore has to start a different channel.
        screen.state = catalogue(false);
        screen.cursor.setChannelCursor(QStringLiteral("a"));
        QCOMPARE(screen.press(key(K::Select)), QStringLiteral("handled interaction play=a"));
        QCOMPARE(screen.cursor.armedChannelId(), std::optional<QString>(QStringLiteral("a")));
        // The release ends the hold that the press began, so it is consumed. Without it the next
        // key-down would count as the same press being held.
        QCOMPARE(screen.press(key(K::Select, TvKeyKind::Up)), QStringLiteral("handled"));
        // The controller now loads a.
        screen.state = screen.state.copyWith({.isPlayerLoading = true, .selectedChannelId = QStringLiteral("a")});
        QCOMPARE(screen.press(key(K::Select)), QStringLiteral("handled interaction fullscreen"));
        // Opening the page uses up the arming, so the next OK on this channel starts again with
        // the top bar.
        QVERIFY(!screen.cursor.armedChannelId());
        QCOMPARE(screen.press(key(K::Select, TvKeyKind::Up)), QStringLiteral("handled"));

        // OK, Down, Up, OK: the move disarmed, so the top bar; one more OK opens the page.
        screen.clock.advance(1s);
        // Channel a is already selected, so it is not played again. Showing the top bar arms it
        // once more.
        QCOMPARE(screen.press(key(K::Select)), QStringLiteral("handled interaction topbar"));
        screen.press(key(K::Select, TvKeyKind::Up));
        QCOMPARE(screen.press(key(K::ArrowDown)), QStringLiteral("handled interaction region=channels cursor"));
        // The cursor is back on a, where it started, yet a stays disarmed: any move counts, not
        // just ending up on another channel.
        QCOMPARE(screen.press(key(K::ArrowUp)), QStringLiteral("handled interaction region=channels cursor"));
        QVERIFY(!screen.cursor.armedChannelId());
        QCOMPARE(screen.press(key(K::Select)), QStringLiteral("handled interaction topbar"));
        screen.press(key(K::Select, TvKeyKind::Up));
        screen.clock.advance(1s);
        QCOMPARE(screen.press(key(K::Select)), QStringLiteral("handled interaction fullscreen"));

        // A panel focus request other than the channels disarms; a tap on a row plays even the
        // channel that plays.
        screen.press(key(K::Select, TvKeyKind::Up));
        screen.clock.advance(1s);
        QCOMPARE(screen.press(key(K::Select)), QStringLiteral("handled interaction topbar"));
        // A direct call rather than a key, so the interaction word is missing.
        QCOMPARE(describe(screen.cursor.requestPanelFocus(R::player)), QStringLiteral("handled focus=player"));
        QVERIFY(!screen.cursor.armedChannelId());
        // OK on a would show the top bar here or open the page, because a is selected. An
        // activated row skips that choice and plays.
        QCOMPARE(describe(screen.cursor.channelActivated(cursorChannel("a", "news"))),
                 QStringLiteral("handled play=a focus=channels"));
    }

    // Holding OK: the first press is one OK, repeats do nothing, the sheet opens once after 2 s.
    void okHold_data()
    {
        QTest::addColumn<bool>("keyDownRepeats");
        // The second row sends key-down again and again with no release in between, and must
        // behave exactly like real repeats.
        QTest::newRow("key repeats") << false;
        QTest::newRow("repeated key-down events") << true;
    }
    void okHold()
    {
        QFETCH(bool, keyDownRepeats);
        Screen screen;
        screen.state = catalogue(false);
        screen.cursor.setChannelCursor(QStringLiteral("a"));
        const TvKeyEvent again = key(K::Enter, keyDownRepeats ? TvKeyKind::Down : TvKeyKind::Repeat);
        QCOMPARE(screen.press(key(K::Enter)), QStringLiteral("handled interaction play=a"));
        // 19 steps of 100 ms bring the clock to 1900 ms after the press, just short of the 2 s
        // limit. Every event on the way is consumed without playing or opening anything.
        for (int i = 0; i < 19; ++i) {
            screen.clock.advance(100ms);
            QCOMPARE(screen.press(again), QStringLiteral("handled"));
        }
        QVERIFY(screen.fired.isEmpty());
        // 2 s after the first press: the next event fires it, once.
        screen.clock.advance(100ms);
        // The clock is now at 2000 ms. The event itself notices that the time is up, so the sheet
        // comes back from `press` and not through `fired`.
        QCOMPARE(screen.press(again), QStringLiteral("handled interaction sheet=a"));
        QVERIFY(!screen.cursor.armedChannelId());
        screen.clock.advance(100ms);
        QCOMPARE(screen.press(again), QStringLiteral("handled"));
        screen.clock.advance(3s);
        // The clock has now run 3.1 s past the moment the sheet opened, long enough for a 2 s
        // timer started by any of the repeats. `fired` staying empty shows that the timer does not
        // open a second sheet.
        QVERIFY(screen.fired.isEmpty());
        QCOMPARE(screen.press(key(K::Enter, TvKeyKind::Up)), QStringLiteral("handled"));
        // The release ends the tracking even though the sheet has already been opened, so the next
        // press starts afresh.
        QVERIFY(!screen.cursor.isHoldTracked());
    }

    // With no event after the first repeat, the 2-second timer fires the sheet.
    void okHoldTimer()
    {
        Screen screen;
        screen.cursor.setChannelCursor(QStringLiteral("c"));
        // c is a Sports channel, so Sports must be selected for the cursor to stand on a visible
        // row.
        screen.state = screen.state.copyWith({.selectedCategoryId = QStringLiteral("sports")});
        QCOMPARE(screen.press(key(K::Select)), QStringLiteral("handled interaction play=c"));
        screen.clock.advance(300ms);
        QCOMPARE(screen.press(key(K::Select, TvKeyKind::Repeat)), QStringLiteral("handled"));
        // This is 2299 ms after the press but 1999 ms after the repeat, and nothing has fired. The
        // timer therefore counts from the first repeat, while an arriving event is measured
        // against the press.
        screen.clock.advance(1999ms);
        QVERIFY(screen.fired.isEmpty());
        screen.clock.advance(1ms);
        QCOMPARE(screen.fired, QStringList{QStringLiteral("handled interaction sheet=c")});
        screen.clock.advance(5s);
        // Five more seconds without a release add nothing: one hold gives one sheet.
        QCOMPARE(screen.fired.size(), 1);

        // Released before 2 s: nothing more than the first press.
        screen.press(key(K::Select, TvKeyKind::Up));
        // Emptied so that the checks below see only what later holds might fire.
        screen.fired.clear();
        screen.press(key(K::Select));
        screen.clock.advance(300ms);
        screen.press(key(K::Select, TvKeyKind::Repeat));
        screen.clock.advance(500ms);
        // Released 800 ms after the press. The release must also stop the timer, or the sheet
        // would open during the next 5 s.
        QCOMPARE(screen.press(key(K::Select, TvKeyKind::Up)), QStringLiteral("handled"));
        screen.clock.advance(5s);
        QVERIFY(screen.fired.isEmpty());

        // A move ends the hold: its timer never fires.
        screen.press(key(K::Select));
        screen.press(key(K::Select, TvKeyKind::Repeat));
        // c has d below it, so the cursor really moves. OK was not released, which shows that the
        // move alone ends the hold.
        screen.press(key(K::ArrowDown));
        screen.clock.advance(5s);
        QVERIFY(screen.fired.isEmpty());
    }

    // Two quick presses released in between are two OKs; the hold is only tracked in the
    // channel list.
    void quickPresses()
    {
        Screen screen;
        screen.state = catalogue(false);
        screen.cursor.setChannelCursor(QStringLiteral("a"));
        QCOMPARE(screen.press(key(K::Select)), QStringLiteral("handled interaction play=a"));
        QCOMPARE(screen.press(key(K::Select, TvKeyKind::Up)), QStringLiteral("handled"));
        screen.clock.advance(150ms);
        screen.state = screen.state.copyWith({.isPlayerLoading = true, .selectedChannelId = QStringLiteral("a")});
        // Only 150 ms have passed since the release, yet this is a second OK and not part of a
        // hold: the release decides, not the time.
        QCOMPARE(screen.press(key(K::Select)), QStringLiteral("handled interaction fullscreen"));

        screen.focused = R::categories;
        screen.cursor.setCategoryCursor(QStringLiteral("sports"));
        // The last OK in the channel list was not released. On the categories its repeat still
        // acts as a normal OK and ends the tracked hold.
        QCOMPARE(screen.press(key(K::Select, TvKeyKind::Repeat)),
                 QStringLiteral("handled interaction select=sports focus=categories"));
        QVERIFY(!screen.cursor.isHoldTracked());
    }

    // The rules run on each build.
    void cursorKeptValid()
    {
        LiveTvViewState state = catalogue();
        LiveCategoryColumn column = columnOf(state);
        LiveTvRemoteCursor cursor;
        // A new cursor has no ids; this call takes them from the selected category and channel.
        cursor.ensureCursorIds(state, column);
        QCOMPARE(cursor.categoryCursorId(), std::optional<QString>(QStringLiteral("news")));
        QCOMPARE(cursor.channelCursorId(), std::optional<QString>(QStringLiteral("b")));
        // Search is 0, favourites 1 and News 2.
        QCOMPARE(cursor.categoryCursorIndex(column), 2);
        QCOMPARE(cursor.channelCursorIndex(state.visibleChannels()), 1);

        // A cursor on a visible channel stays; one that vanished goes to the selection, else first.
        cursor.setChannelCursor(QStringLiteral("a"));
        cursor.ensureCursorIds(state, column);
        QCOMPARE(cursor.channelCursorId(), std::optional<QString>(QStringLiteral("a")));
        cursor.setChannelCursor(QStringLiteral("gone"));
        // The setter accepts an id that is in no list. Until the next `ensureCursorIds` the
        // position falls back to the first row, so there is still a row to show.
        QCOMPARE(cursor.channelCursorIndex(state.visibleChannels()), 0);
        cursor.ensureCursorIds(state, column);
        // The selected channel b is visible, so it is preferred to a, the first row.
        QCOMPARE(cursor.channelCursorId(), std::optional<QString>(QStringLiteral("b")));
        state = state.copyWith({.selectedCategoryId = QStringLiteral("sports")});
        cursor.ensureCursorIds(state, column);
        // Sports shows c and d. Neither the cursor's b nor the selected b is among them, so the
        // first row is taken.
        QCOMPARE(cursor.channelCursorId(), std::optional<QString>(QStringLiteral("c")));
        cursor.setCategoryCursor(QStringLiteral("gone"));
        cursor.ensureCursorIds(state, column);
        QCOMPARE(cursor.categoryCursorId(), std::optional<QString>(QStringLiteral("sports")));

        // Empty lists clear the cursors; positions are -1.
        const LiveTvViewState empty;
        // The selected category is in no list and the column is empty, so there is nothing to fall
        // back to.
        cursor.ensureCursorIds(empty.copyWith({.selectedCategoryId = QStringLiteral("none")}), {});
        QVERIFY(!cursor.categoryCursorId() && !cursor.channelCursorId());
        QCOMPARE(cursor.categoryCursorIndex({}), -1);
        QCOMPARE(cursor.channelCursorIndex({}), -1);
    }

    // With categories of its own the column has no "all": the favourites take the selection; the
    // channel list shows the cursor category meanwhile.
    void selectionMovedToFavorites()
    {
        LiveTvViewState state = catalogue().copyWith({.selectedCategoryId = LiveTvIds::all});
        const LiveCategoryColumn column = columnOf(state);
        QCOMPARE(column.at(1).id, LiveTvIds::favorites);
        LiveTvRemoteCursor cursor;
        cursor.setChannelCursor(QStringLiteral("b"));
        // The returned id is the category that should now be selected. The cursor does not change
        // the state itself; the caller has to apply the selection.
        QCOMPARE(cursor.syncSelectedCategoryIfNeeded(state, column), std::optional<QString>(LiveTvIds::favorites));
        QCOMPARE(cursor.categoryCursorId(), std::optional<QString>(LiveTvIds::favorites));
        // The list is about to change, so the old position on b is dropped.
        QVERIFY(!cursor.channelCursorId());
        // Position 1 is the favourites, which hold just c.
        QCOMPARE(LiveTvRemoteCursor::displayChannels(state, column, 1).size(), 1);
        cursor.setCategoryCursor(QStringLiteral("sports"));
        // Position 3 is Sports. Its channels are shown although the state still selects a category
        // missing from the column.
        const LiveChannelRows sports = LiveTvRemoteCursor::displayChannels(state, column, 3);
        QCOMPARE(sports.size(), 2);
        QCOMPARE(sports.first().id(), QStringLiteral("c"));
        // Once the selection is in the column, the visible channels.
        state = state.copyWith({.selectedCategoryId = QStringLiteral("news")});
        QVERIFY(!cursor.syncSelectedCategoryIfNeeded(state, column));
        // The cursor position is still Sports, but with News selected and present in the column
        // the position no longer decides the list.
        QVERIFY(LiveTvRemoteCursor::displayChannels(state, column, 3).isSameAs(state.visibleChannels()));
        // Moving the category cursor does not change the list; OK does.
        Screen screen;
        screen.focused = R::categories;
        screen.press(key(K::ArrowDown));
        QCOMPARE(screen.cursorIds(), QStringLiteral("sports/b"));
        QVERIFY(LiveTvRemoteCursor::displayChannels(screen.state, screen.column,
                                                    screen.cursor.categoryCursorIndex(screen.column))
                    .isSameAs(screen.state.visibleChannels()));
    }

    // After the fullscreen page the cursor follows the playing channel.
    void syncAfterFullscreen()
    {
        Screen screen;
        screen.cursor.setChannelCursor(QStringLiteral("a"));
        screen.cursor.setCategoryCursor(QStringLiteral("sports"));
        screen.state = screen.state.copyWith({.selectedChannelId = QStringLiteral("b")});
        // Both cursors were moved away on purpose. The call brings them back to the selected
        // category and channel without a key.
        screen.cursor.syncToSelectedChannel(screen.state);
        QCOMPARE(screen.cursorIds(), QStringLiteral("news/b"));
        screen.state = screen.state.copyWith({.searchQuery = QStringLiteral("chan")});
        screen.cursor.syncToSelectedChannel(screen.state);
        // With a search text the category cursor goes to the search entry instead of News,
        // although News is still the selected category.
        QCOMPARE(screen.cursorIds(), QStringLiteral("__live_tv_search__/b"));
    }
};

// Needs no GUI application, only a core one, which fits tests that open no window. The moc file is
// included below because the class with `Q_OBJECT` is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestLiveTvRemoteCursor)
#include "tst_live_tv_remote_cursor.moc"
