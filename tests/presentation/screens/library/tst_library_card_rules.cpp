/*
 * Checks the library's logic without a window or a server: rating badges, grid layout, the press
 * tracker, the grid state and the category navigation. Most tests drive one state object through
 * its setters, as the QML views would, and read the answer from its signals with QSignalSpy or
 * from its getters. Press timing runs on a virtual clock, which has to be installed before the
 * tracker is used. The navigation object only asks for a selection; the test plays the screen and
 * answers with setSelectedId, so the order of those calls is part of what is checked.
 */
#include "platform/async/clock.h"
#include "presentation/screens/library/category_navigation_state.h"
#include "presentation/screens/library/library_card_press_tracker.h"
#include "presentation/screens/library/library_card_rules.h"
#include "presentation/screens/library/library_grid_state.h"
#include "presentation/screens/library/library_traits.h"
#include "presentation/utils/tv_key_event.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

using OptText = std::optional<QString>;

// One step of a press: after `atMs` of virtual time since the start, a key event (or none:
// only time passes).
struct PressStep {
    // Times are absolute and must not decrease, since the test advances the clock by the
    // difference from its current time.
    qint64 atMs = 0;
    std::optional<TvKeyKind> kind;
    int key = Qt::Key_Return;
    int row = 0;
};
using PressSteps = QList<PressStep>;

// A repeat is passed to Qt's form as a press with the auto-repeat flag, and only Up counts as a
// release. If the conversion yields nothing, a default event is returned.
TvKeyEvent libraryRulesKey(int qtKey, TvKeyKind kind)
{
    const std::optional<TvKeyEvent> event =
        TvKeyEvent::fromQt(kind != TvKeyKind::Up, qtKey, Qt::NoModifier, kind == TvKeyKind::Repeat, 0, QString());
    return event.value_or(TvKeyEvent{});
}

// Ids run on from firstId: a count of 20 from 11 gives ids 11 to 30, so id 21 stands at index 10.
QList<MediaCategory> libraryRulesCategories(int count, qint64 firstId = 1)
{
    QList<MediaCategory> categories;
    for (int i = 0; i < count; ++i)
        categories.append({firstId + i, QStringLiteral("Category %1").arg(firstId + i)});
    return categories;
}

} // namespace

// These make the types usable as test data columns. The macro has to stand at global scope,
// outside the unnamed namespace, and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(PressSteps)
Q_DECLARE_METATYPE(OptText)

class TestLibraryCardRules : public QObject {
    Q_OBJECT

private slots:
    void ratingBadges_data();
    void ratingBadges();
    void confirmKeys_data();
    void confirmKeys();
    void gridLayout_data();
    void gridLayout();
    void twinsDifferOnlyByTheirTraits();
    void pressTracking_data();
    void pressTracking();
    void focusLossCancelsThePress();
    void gridStateRemembersTheFocusedTitle();
    void gridPostersWaitWhileFlickingFast();
    void panelCentresAndKeepsFocus();
    void panelSelectionNotInTheList();
    void chipsScrollOnlyForOutsideSelections();
    void panelMetricsScaleWithTheRowHeight_data();
    void panelMetricsScaleWithTheRowHeight();
    void panelUpAndDownMoveOneRow_data();
    void panelUpAndDownMoveOneRow();
};

void TestLibraryCardRules::ratingBadges_data()
{
    // One input and two expectations, because movies and series turn the same text into different
    // badges. An empty optional means no badge.
    QTest::addColumn<OptText>("rating");
    QTest::addColumn<OptText>("movie");
    QTest::addColumn<OptText>("series");
    const OptText none;
    QTest::newRow("absent") << none << none << none;
    QTest::newRow("blank") << OptText(u"  "_qs) << none << none;
    QTest::newRow("0") << OptText(u"0"_qs) << none << none;
    QTest::newRow("0.0") << OptText(u"0.0"_qs) << none << none;
    QTest::newRow("7.5") << OptText(u"7.5"_qs) << OptText(u"7.5"_qs) << OptText(u"7.5"_qs);
    // The movie badge keeps the comma as written; the series badge is formatted from the parsed
    // number and gets a point.
    QTest::newRow("7,5") << OptText(u"7,5"_qs) << OptText(u"7,5"_qs) << OptText(u"7.5"_qs);
    // Series double a low plain number, 4 to 8 and 4.5 to 9, while 6.8 and 7.5 stay as they are.
    // Movies never double here.
    QTest::newRow("4") << OptText(u"4"_qs) << OptText(u"4"_qs) << OptText(u"8"_qs);
    QTest::newRow("4.5") << OptText(u"4.5"_qs) << OptText(u"4.5"_qs) << OptText(u"9"_qs);
    QTest::newRow("padded") << OptText(u" 6.8 "_qs) << OptText(u"6.8"_qs) << OptText(u"6.8"_qs);
    QTest::newRow("85") << OptText(u"85"_qs) << OptText(u"85"_qs) << OptText(u"85"_qs);
    QTest::newRow("8/10") << OptText(u"8/10"_qs) << OptText(u"8"_qs) << OptText(u"8"_qs);
    // A fraction is brought to a scale of ten for both kinds: 3.5 / 5 * 10 = 7.
    QTest::newRow("3.5/5") << OptText(u"3.5/5"_qs) << OptText(u"7"_qs) << OptText(u"7"_qs);
    QTest::newRow("7.5 / 10.0") << OptText(u"7.5 / 10.0"_qs) << OptText(u"7.5"_qs) << OptText(u"7.5"_qs);
    // 9 / 20 * 10 = 4.5, and the series badge stays at 4.5: a scaled fraction is not doubled the
    // way a plain 4.5 is.
    QTest::newRow("9/20") << OptText(u"9/20"_qs) << OptText(u"4.5"_qs) << OptText(u"4.5"_qs);
    QTest::newRow("0/10") << OptText(u"0/10"_qs) << none << none;
    // Where no number can be worked out, as with a zero divisor or words, movies show the text
    // unchanged and series show nothing.
    QTest::newRow("8/0") << OptText(u"8/0"_qs) << OptText(u"8/0"_qs) << none;
    QTest::newRow("6.8 stars") << OptText(u"6.8 stars"_qs) << OptText(u"6.8 stars"_qs) << none;
    QTest::newRow("N/A") << OptText(u"N/A"_qs) << OptText(u"N/A"_qs) << none;
}

void TestLibraryCardRules::ratingBadges()
{
    QFETCH(OptText, rating);
    QFETCH(OptText, movie);
    QFETCH(OptText, series);
    QCOMPARE(LibraryCardRules::movieRatingBadge(rating), movie);
    QCOMPARE(LibraryCardRules::seriesRatingBadge(rating), series);
}

void TestLibraryCardRules::confirmKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("select") << int(Qt::Key_Select) << true;
    QTest::newRow("enter") << int(Qt::Key_Return) << true;
    QTest::newRow("numpad enter") << int(Qt::Key_Enter) << true;
    QTest::newRow("space") << int(Qt::Key_Space) << true;
    // Play/pause is kept apart from the confirm keys; the press tracker leaves it unhandled too.
    QTest::newRow("media play/pause") << int(Qt::Key_MediaTogglePlayPause) << false;
    QTest::newRow("escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("arrow") << int(Qt::Key_Down) << false;
}

void TestLibraryCardRules::confirmKeys()
{
    QFETCH(int, key);
    QFETCH(bool, confirm);
    QCOMPARE(LibraryCardRules::isConfirmKey(libraryRulesKey(key, TvKeyKind::Down)), confirm);
}

void TestLibraryCardRules::gridLayout_data()
{
    QTest::addColumn<bool>("smallPhone");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<double>("padding");
    QTest::newRow("tv") << false << 1500.0 << 5 << 8.0 << 10.0;
    QTest::newRow("phone") << true << 412.0 << 2 << 10.0 << 12.0;
    // For a small phone 650 is the first width with four columns; 649 still gives two. The wider
    // screens here get five whatever their width.
    QTest::newRow("phone, wide area") << true << 650.0 << 4 << 10.0 << 12.0;
    QTest::newRow("phone, just under") << true << 649.0 << 2 << 10.0 << 12.0;
    QTest::newRow("tablet") << false << 800.0 << 5 << 8.0 << 10.0;
}

void TestLibraryCardRules::gridLayout()
{
    QFETCH(bool, smallPhone);
    QFETCH(double, width);
    QFETCH(int, columns);
    QFETCH(double, spacing);
    QFETCH(double, padding);
    // For the 1500 wide row, four gaps of 8 and two paddings of 10 leave 1448, so a cell is 289.6
    // wide. For the 412 phone, (412 - 10 - 24) / 2 = 189.
    const LibraryCardRules::GridLayout layout = LibraryCardRules::gridLayout(smallPhone, width);
    QCOMPARE(layout.columns, columns);
    QCOMPARE(layout.spacing, spacing);
    QCOMPARE(layout.padding, padding);
    // The cells fill the width exactly, 0.66 wide to high.
    QCOMPARE(layout.columns * layout.cellWidth + (columns - 1) * spacing + 2 * padding, width);
    // QCOMPARE compares doubles approximately, so rounding in the division does no harm.
    QCOMPARE(layout.cellWidth / layout.cellHeight, 0.66);
}

void TestLibraryCardRules::twinsDifferOnlyByTheirTraits()
{
    MovieCategoryNavigation movies;
    SeriesCategoryNavigation series;
    // The same checks run over both navigations through their base class; just the ids, icon,
    // prefix and label in this table may differ.
    const struct {
        CategoryNavigationState *nav;
        qint64 all, favorites, recent;
        QString allIcon, prefix, allLabel;
    } twins[] = {{&movies, -990000, -990004, -990001, u"video_collection"_qs, u"movies_category_"_qs, u"All Movies"_qs},
                 {&series, -990003, -990005, -990002, u"tv"_qs, u"series_category_"_qs, u"All Series"_qs}};
    for (const auto &twin : twins) {
        QCOMPARE(twin.nav->iconFor(twin.all, false), twin.allIcon);
        QCOMPARE(twin.nav->iconFor(twin.favorites, false), u"favorite"_qs);
        QCOMPARE(twin.nav->iconFor(twin.recent, true), u"history"_qs);
        // 42 is none of the virtual ids, so it gets the folder icons, and the flag chooses between
        // open and closed.
        QCOMPARE(twin.nav->iconFor(42, true), u"folder_open"_qs);
        QCOMPARE(twin.nav->iconFor(42, false), u"folder"_qs);
        QCOMPARE(twin.nav->headerIconFor(true, twin.all, false), twin.allIcon);
        QCOMPARE(twin.nav->headerIconFor(true, 42, false), u"folder_open"_qs);
        QCOMPARE(twin.nav->headerIconFor(false, 0, false), u"folder_open"_qs);
        // A magnifier for search results, whatever the category.
        QCOMPARE(twin.nav->headerIconFor(true, twin.favorites, true), u"search"_qs);
    }
    const QList<MediaCategory> movieRows =
        CategoryNavigationOf<MovieScreenTraits>::withVirtualCategories({{7, u"Drama"_qs}});
    const QList<MediaCategory> seriesRows = CategoryNavigationOf<SeriesScreenTraits>::withVirtualCategories({});
    // One server category plus three virtual ones. The virtual rows come first, in the order All,
    // Favorites, Recently watched, which puts Drama at index 3.
    QCOMPARE(movieRows.size(), 4);
    QCOMPARE(movieRows.at(0).name, u"All Movies"_qs);
    QCOMPARE(movieRows.at(1).id, qint64(-990004));
    QCOMPARE(movieRows.at(2).name, u"Recently watched"_qs);
    QCOMPARE(seriesRows.at(0).name, u"All Series"_qs);
    QCOMPARE(seriesRows.at(2).id, qint64(-990002));
    movies.setCategories(movieRows);
    // The focus name is the kind's prefix followed by the category id, not the row number, so it
    // stays with the category when rows shift.
    QCOMPARE(movies.rows()->data(movies.rows()->index(3), LibraryCategoryRowsModel::FocusNameRole).toString(),
             u"movies_category_7"_qs);

    MovieGridState movieGrid;
    SeriesGridState seriesGrid;
    QCOMPARE(movieGrid.placeholderIcon(), u"movie"_qs);
    QCOMPARE(seriesGrid.placeholderIcon(), u"tv"_qs);
    QCOMPARE(movieGrid.emptyText(), u"No movies available in this category."_qs);
    // A query changes the reason given for an empty grid; a message set explicitly takes
    // precedence even while the query is still there.
    seriesGrid.setQuery(u"abc"_qs);
    QCOMPARE(seriesGrid.emptyText(), u"No series match your search across all categories."_qs);
    seriesGrid.setEmptyMessage(u"Nothing here"_qs);
    QCOMPARE(seriesGrid.emptyText(), u"Nothing here"_qs);
    SeriesItem rated;
    rated.id = 3;
    rated.rating = u"4"_qs;
    seriesGrid.setItems({rated});
    // Reads the badge through the model, which shows that the series grid applies the series rule:
    // 4 becomes 8.
    QCOMPARE(seriesGrid.model()->data(seriesGrid.model()->index(0), LibraryGridModelBase::RatingBadgeRole).toString(),
             u"8"_qs);
}

void TestLibraryCardRules::pressTracking_data()
{
    // Rows that end with an empty step let time run on after the release, so an action fired late
    // would show up as an extra entry.
    QTest::addColumn<PressSteps>("steps");
    QTest::addColumn<QString>("expected"); // "tap@<ms>:<row>" / "long@<ms>:<row>", comma-separated
    using K = TvKeyKind;
    QTest::newRow("quick release opens at the release")
        << PressSteps{{0, K::Down}, {300, K::Up}, {3000, {}}} << u"tap@300:0"_qs;
    // The open comes from a timer at 700 ms, not from the key; the release at 1500 adds no second
    // one.
    QTest::newRow("held without repeats opens at 700 ms")
        << PressSteps{{0, K::Down}, {1500, K::Up}, {3000, {}}} << u"tap@700:0"_qs;
    // The repeat at 500 arrives before the 700 ms limit and holds the open back. The sheet then
    // comes at exactly 2000, between the events at 1500 and 2100, and the release does nothing
    // more.
    QTest::newRow("repeats hold the open back, 2 s gives the sheet")
        << PressSteps{{0, K::Down},      {500, K::Repeat}, {1000, K::Repeat}, {1500, K::Repeat},
                      {2100, K::Repeat}, {2200, K::Up},    {4000, {}}}
        << u"long@2000:0"_qs;
    QTest::newRow("release after repeats before 2 s opens")
        << PressSteps{{0, K::Down}, {500, K::Repeat}, {1200, K::Repeat}, {1500, K::Up}, {4000, {}}} << u"tap@1500:0"_qs;
    // Some remotes' held keys look like this: plain downs without the repeat flag. The gaps are at
    // most 450 ms, so the 2 s still count from the first down.
    QTest::newRow("key down within 700 ms counts as held")
        << PressSteps{{0, K::Down},    {400, K::Down},  {800, K::Down}, {1200, K::Down},
                      {1600, K::Down}, {2050, K::Down}, {2100, K::Up}}
        << u"long@2000:0"_qs;
    // The down at 1300 comes 800 ms after the last event, too late to continue the old press. The
    // new press is released after 300 ms and opens then.
    QTest::newRow("key down after 700 ms is a new press")
        << PressSteps{{0, K::Down}, {500, K::Repeat}, {1300, K::Down}, {1600, K::Up}, {4000, {}}} << u"tap@1600:0"_qs;
    // Space replaces Return as the tracked key at 400, so the Return release at 500 is ignored and
    // the one of Space at 600 opens.
    QTest::newRow("a second confirm key starts over; the first key's release does nothing") << PressSteps{
        {0, K::Down}, {200, K::Repeat}, {400, K::Down, Qt::Key_Space}, {500, K::Up}, {600, K::Up, Qt::Key_Space},
        {4000, {}}} << u"tap@600:0"_qs;
    // The press moves to row 5, and only that row opens; row 0 gets neither its 700 ms open nor a
    // release.
    QTest::newRow("another card's keys start over") << PressSteps{{0, K::Down, Qt::Key_Return, 0},
                                                                  {300, K::Down, Qt::Key_Return, 5},
                                                                  {500, K::Up, Qt::Key_Return, 5},
                                                                  {4000, {}}}
                                                    << u"tap@500:5"_qs;
    QTest::newRow("media play/pause is not tracked") << PressSteps{{0, K::Down, Qt::Key_MediaTogglePlayPause},
                                                                   {100, K::Up, Qt::Key_MediaTogglePlayPause},
                                                                   {4000, {}}}
                                                     << QString();
}

void TestLibraryCardRules::pressTracking()
{
    QFETCH(PressSteps, steps);
    QFETCH(QString, expected);
    VirtualClock clock;
    // Installed before the tracker exists, so that the tracker's timers run on the virtual clock.
    ClockOverride use(clock);
    LibraryCardPressTracker tracker;
    QStringList actions;
    connect(&tracker, &LibraryCardPressTracker::tapRequested, this,
            [&](int row) { actions << u"tap@%1:%2"_qs.arg(clock.nowMs()).arg(row); });
    connect(&tracker, &LibraryCardPressTracker::longPressRequested, this,
            [&](int row) { actions << u"long@%1:%2"_qs.arg(clock.nowMs()).arg(row); });
    for (const PressStep &step : steps) {
        // Time moves before the key is delivered, so a timer due earlier than the key acts first,
        // as it would in real use.
        clock.advance(std::chrono::milliseconds(step.atMs - clock.nowMs()));
        if (step.kind) {
            const bool handled = tracker.handleKey(step.row, libraryRulesKey(step.key, *step.kind));
            // Confirm keys count as handled even when they cause nothing, such as the release of a
            // replaced key. Only play/pause is passed on.
            QCOMPARE(handled, step.key != Qt::Key_MediaTogglePlayPause);
        }
    }
    QCOMPARE(actions.join(u','), expected);
    // Each press has to end with its timers gone, whichever way it ended.
    QCOMPARE(clock.pendingTimers(), 0);
}

void TestLibraryCardRules::focusLossCancelsThePress()
{
    VirtualClock clock;
    ClockOverride use(clock);
    LibraryCardPressTracker tracker;
    QSignalSpy taps(&tracker, &LibraryCardPressTracker::tapRequested);
    QSignalSpy longs(&tracker, &LibraryCardPressTracker::longPressRequested);
    tracker.handleKey(3, libraryRulesKey(Qt::Key_Return, TvKeyKind::Down));
    clock.advance(300ms);
    tracker.handleKey(3, libraryRulesKey(Qt::Key_Return, TvKeyKind::Repeat));
    tracker.cardFocusChanged(4, false); // another card: nothing
    QCOMPARE(tracker.trackedRow(), 3);
    // The tracked card itself loses the focus, which drops the press. The 3 s after it exceed both
    // the 700 ms and the 2 s limit, and the late release finds nothing to open.
    tracker.cardFocusChanged(3, false);
    clock.advance(3s);
    tracker.handleKey(3, libraryRulesKey(Qt::Key_Return, TvKeyKind::Up));
    QCOMPARE(taps.count(), 0);
    QCOMPARE(longs.count(), 0);
    QCOMPARE(clock.pendingTimers(), 0);
}

void TestLibraryCardRules::gridStateRemembersTheFocusedTitle()
{
    MovieGridState grid;
    // Watches the model through the calls below and reports a breach of the item model contract as
    // a test failure.
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<MovieItem> movies;
    for (int i = 0; i < 10; ++i) {
        MovieItem movie;
        movie.id = 100 + i;
        movie.title = u"Movie %1"_qs.arg(i);
        movies.append(movie);
    }
    QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
    grid.setItems(movies);
    grid.setItems(movies); // the same list object: nothing
    QCOMPARE(resets.count(), 1);
    // Before a card has had the focus, the first row is the one to focus.
    QCOMPARE(grid.rowToFocus(), 0);
    grid.cardFocused(6);
    // The title is remembered by id, not by row, which is what lets it be found again in another
    // list.
    QCOMPARE(grid.focusedId(), std::optional<qint64>(106));
    // A narrower list that still holds the title: its new row.
    grid.setItems(movies.mid(4));
    // The list now starts at id 104, so 106 is at row 2.
    QCOMPARE(grid.rowToFocus(), 2);
    // Gone from the list: the first card.
    grid.setItems(movies.mid(8));
    QCOMPARE(grid.rowToFocus(), 0);
    // Hearts: a new id set bumps the revision once.
    const int before = grid.favoriteIds()->revision();
    // The second call passes an equal set in a new object; it must not bump the revision, or the
    // hearts would be refreshed for nothing.
    grid.favoriteIds()->setIds({108});
    grid.favoriteIds()->setIds({108});
    QCOMPARE(grid.favoriteIds()->revision(), before + 1);
    QVERIFY(grid.favoriteIds()->contains(108));
}

void TestLibraryCardRules::gridPostersWaitWhileFlickingFast()
{
    SeriesGridState grid;
    QSignalSpy changes(&grid, &LibraryGridState::postersEnabledChanged);
    QVERIFY(grid.postersEnabled());
    // The velocity is negative here, so its size is what counts: 1200 keeps the posters on and
    // 6000 turns them off.
    grid.setFlickVelocity(-1200);
    QVERIFY(grid.postersEnabled());
    grid.setFlickVelocity(-6000);
    QVERIFY(!grid.postersEnabled());
    grid.setFlickVelocity(0);
    QVERIFY(grid.postersEnabled());
    // One change when the posters go off and one when they return; the slow flick that alters
    // nothing must not signal.
    QCOMPARE(changes.count(), 2);
}

void TestLibraryCardRules::panelCentresAndKeepsFocus()
{
    MovieCategoryNavigation nav;
    nav.setItemExtent(50);
    nav.setViewportHeight(500);
    // Forty rows of 50 plus 16 make 2016, so with a 500 high viewport the furthest scroll position
    // is 1516.
    nav.setContentHeight(40 * 50 + 16);
    nav.setCategories(libraryRulesCategories(40));
    QSignalSpy asks(&nav, &CategoryNavigationState::selectionRequested);
    QSignalSpy scrolls(&nav, &CategoryNavigationState::panelScrollRequested);
    QSignalSpy focusRows(&nav, &CategoryNavigationState::rowFocusRequested);

    // OK on row 20: asked for, focused and centred at once; nothing selected yet.
    nav.rowFocusChanged(21, true);
    // Ids start at 1, so id 21 is row 20. The call works with ids, while the focus request it
    // sends carries a row.
    nav.selectRow(21);
    QCOMPARE(asks.count(), 1);
    QCOMPARE(asks.last().at(0).toLongLong(), 21);
    QCOMPARE(focusRows.last().at(0).toInt(), 20);
    // The middle of the row goes to the middle of the viewport: 1000 - 225 = 775.
    QCOMPARE(scrolls.last().at(0).toDouble(), 20 * 50 - (500 - 50) / 2.0);
    QCOMPARE(nav.selectedId(), 0);
    // The screen selects it: centred again, the pending focus restored.
    focusRows.clear();
    // The answer to the request above. The focus id held since selectRow is used once for a focus
    // request and then cleared, so later selections do not pull the focus back.
    nav.setSelectedId(21);
    QCOMPARE(scrolls.last().at(0).toDouble(), 775.0);
    QCOMPARE(focusRows.count(), 1);
    QVERIFY(!nav.pendingFocusId());
    // OK again on the selected row: asked again, focus kept.
    nav.selectRow(21);
    QCOMPARE(asks.count(), 2);
    QCOMPARE(nav.focusedId(), std::optional<qint64>(21));
    // Near the ends the target stays within the list.
    QCOMPARE(CategoryNavigationState::centreTarget(1, 50, 500, 2016), 0.0);
    // Row 39 would ask for 1950 - 225 = 1725, beyond the end, and is held at 2016 - 500 = 1516.
    // Row 1 would ask for -175 and is held at 0.
    QCOMPARE(CategoryNavigationState::centreTarget(39, 50, 500, 2016), 1516.0);

    // The list shrinks after a reload: the focused row keeps the focus at its new place, the
    // selection is centred.
    focusRows.clear();
    scrolls.clear();
    // The height is updated before the categories, because setCategories centres the selection at
    // once and limits the target by this height.
    nav.setContentHeight(20 * 50 + 16);
    nav.setCategories(libraryRulesCategories(20, 11));
    QCOMPARE(focusRows.count(), 1);
    // The new list holds ids 11 to 30, so id 21 has moved from row 20 to row 10.
    QCOMPARE(focusRows.last().at(0).toInt(), 10);
    QCOMPARE(scrolls.count(), 1);
    QCOMPARE(nav.selectedRow(), 10);
    // The focused category leaves the list: no focus request, the focus id is dropped.
    focusRows.clear();
    // Ids 100 to 104 no longer include 21. Focusing some other row instead would move the user
    // without a key press.
    nav.setCategories(libraryRulesCategories(5, 100));
    QCOMPARE(focusRows.count(), 0);
    QVERIFY(!nav.hasFocusedRow());
}

void TestLibraryCardRules::panelSelectionNotInTheList()
{
    SeriesCategoryNavigation nav;
    nav.setViewportHeight(400);
    nav.setCategories(libraryRulesCategories(10));
    QSignalSpy scrolls(&nav, &CategoryNavigationState::panelScrollRequested);
    QSignalSpy asks(&nav, &CategoryNavigationState::selectionRequested);
    // An id that no row carries is neither scrolled to nor requested, and the selected row reads
    // -1.
    nav.setSelectedId(999);
    nav.selectRow(999);
    nav.viewReady();
    QCOMPARE(nav.selectedRow(), -1);
    QCOMPARE(scrolls.count(), 0);
    QCOMPARE(asks.count(), 0);
    // A panel laid out later centres then.
    SeriesCategoryNavigation early;
    QSignalSpy earlyScrolls(&early, &CategoryNavigationState::panelScrollRequested);
    early.setCategories(libraryRulesCategories(30));
    early.setSelectedId(20);
    // No viewport height is known yet, so the selection is kept without a scroll; viewReady does
    // the centring once the sizes are set.
    QCOMPARE(earlyScrolls.count(), 0);
    early.setViewportHeight(300);
    early.setContentHeight(30 * 50 + 16);
    early.viewReady();
    QCOMPARE(earlyScrolls.count(), 1);
}

void TestLibraryCardRules::chipsScrollOnlyForOutsideSelections()
{
    MovieCategoryNavigation nav;
    nav.setViewportWidth(400);
    nav.setContentWidth(3000);
    nav.setCategories(libraryRulesCategories(30));
    QSignalSpy scrolls(&nav, &CategoryNavigationState::chipScrollRequested);
    QSignalSpy asks(&nav, &CategoryNavigationState::selectionRequested);
    // A chip far to the right chosen: asked for; its selection does not move the row.
    nav.chooseChip(25);
    QCOMPARE(asks.count(), 1);
    // The selection answers the tap on that same chip, which the user can already see, so the row
    // must stay still.
    nav.setSelectedId(25);
    QCOMPARE(scrolls.count(), 0);
    // Choosing the selected chip asks again.
    nav.chooseChip(25);
    QCOMPARE(asks.count(), 2);
    // A selection made elsewhere moves the row to the chip: index x 100, within the row.
    nav.setSelectedId(3);
    QCOMPARE(scrolls.count(), 1);
    // Id 3 is index 2, so the target is 2 * 100 = 200.
    QCOMPARE(scrolls.last().at(0).toDouble(), 200.0);
    nav.setSelectedId(30);
    // Id 30 is index 29, which would give 2900, but the row can scroll no further than 3000 - 400
    // = 2600.
    QCOMPARE(scrolls.last().at(0).toDouble(), 2600.0);
}

void TestLibraryCardRules::panelUpAndDownMoveOneRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    // -1 means the panel does not take the key, which leaves it to the directional focus.
    QTest::addColumn<int>("target");
    // 43 rows: three virtual ones and 40 server categories.
    QTest::newRow("down from the top") << 0 << int(Qt::Key_Down) << 1;
    QTest::newRow("down past the twenty-first row") << 21 << int(Qt::Key_Down) << 22;
    QTest::newRow("down from the last row leaves the panel") << 42 << int(Qt::Key_Down) << -1;
    QTest::newRow("up from deep in the list") << 30 << int(Qt::Key_Up) << 29;
    QTest::newRow("up from the first row leaves the panel") << 0 << int(Qt::Key_Up) << -1;
    QTest::newRow("left is the directional focus's") << 5 << int(Qt::Key_Left) << -1;
    // Row 43 is one past the last, 42. Up from it gives -1 rather than 42: an unknown row is not
    // brought into range.
    QTest::newRow("a row not in the list") << 43 << int(Qt::Key_Up) << -1;
}

void TestLibraryCardRules::panelUpAndDownMoveOneRow()
{
    QFETCH(int, row);
    QFETCH(int, key);
    QFETCH(int, target);
    MovieCategoryNavigation nav;
    QList<MediaCategory> server;
    for (int id = 1; id <= 40; ++id)
        server.append({id, QStringLiteral("Category %1").arg(id)});
    nav.setCategories(CategoryNavigationOf<MovieScreenTraits>::withVirtualCategories(server));
    QCOMPARE(nav.rowForKey(row, key), target);
}

void TestLibraryCardRules::panelMetricsScaleWithTheRowHeight_data()
{
    QTest::addColumn<double>("extent");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("icon");
    QTest::addColumn<double>("font");
    // The base row: the other two scale from 50.
    QTest::newRow("mobile 50") << 50.0 << 12.0 << 16.0 << 11.0;
    // The factor is 60 / 50 = 1.2: radius 14.4 and font 13.2. The icon would be 19.2 but stops at
    // 19.
    QTest::newRow("tv 60") << 60.0 << 14.4 << 19.0 << 13.2;
    // The factor is 0.88: radius 10.56 and icon 14.08. The font would be 9.68 but is held at 10.5
    // to stay readable.
    QTest::newRow("tv 44") << 44.0 << 10.56 << 14.08 << 10.5;
}

void TestLibraryCardRules::panelMetricsScaleWithTheRowHeight()
{
    QFETCH(double, extent);
    QFETCH(double, radius);
    QFETCH(double, icon);
    QFETCH(double, font);
    const CategoryNavigationState::PanelMetrics m = CategoryNavigationState::panelMetrics(extent);
    // qFuzzyCompare is unreliable around zero, which does not matter here because each expected
    // size is well above it.
    QVERIFY(qFuzzyCompare(m.radius, radius));
    QVERIFY(qFuzzyCompare(m.iconSize, icon));
    QVERIFY(qFuzzyCompare(m.fontSize, font));
}

QTEST_MAIN(TestLibraryCardRules)
#include "tst_library_card_rules.moc"
