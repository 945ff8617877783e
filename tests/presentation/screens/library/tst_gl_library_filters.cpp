// The library's search, filter menu and reload on a real OpenGL window (Xvfb), over the real
// controllers and repository against a local Xtream server of 100,000 movies with genres,
// language tags, years and ratings: a search typed on the on-screen keyboard finds titles of
// every category and closing it shows the category again; the TV dialog (remote keys alone) and
// the phone sheet (touch) narrow the grid by genre, language, year and minimum rating; the
// app-bar reload fetches the library again and says so when it fails. With
// ORVANE_SCREENSHOT_DIR set, the states are saved as pictures (TV, phone, Arabic).

#include "library_screen_fixture.h"

#include "presentation/screens/library/library_screen_state.h"
#include "presentation/theme/theme_singleton.h"
#include "support/focus_reachability.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSet>
#include <QSGRendererInterface>
#include <QTest>

#include "qml_module_import.h"

using library_screen::Fixture;
using library_screen::MovieFacets;

namespace {

constexpr int kFilterMovies = 100000;
constexpr int kFilterSeries = 20000;

LibraryScreenState *filterScreenState(Fixture &app, int section)
{
    QQuickItem *screen = app.item(QStringLiteral("section_page_%1").arg(section));
    return screen ? screen->property("screenState").value<LibraryScreenState *>() : nullptr;
}

void shootFilters(Fixture &app, const QString &name)
{
    QTest::qWait(350);
    (void)app.host->screenshot(name);
}

// Arrow keys from the focused stop towards `target` by their places on screen, as a user
// with a remote would go.
bool walkFocusTo(Fixture &app, QQuickItem *target)
{
    for (int step = 0; step < 40 && target && app.host->focused() != target; ++step) {
        QQuickItem *focused = app.host->focused();
        if (!focused)
            return false;
        app.key(TestSupport::arrowTowards(focused, target));
    }
    return target && app.host->focused() == target;
}

void tapItem(Fixture &app, const QString &name)
{
    QQuickItem *target = app.item(name);
    QVERIFY2(target, qPrintable(name));
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(app.host->view(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QTest::qWait(150);
}

struct FilterChoice {
    QString genre;
    QString language;
    QString year;
    int ratingIndex = 0;
};

// The movies of the fixture that pass `choice`.
int expectedFilterMatches(const FilterChoice &choice)
{
    static const std::array<double, 4> minimum{0, 4, 6, 8};
    int count = 0;
    for (int i = 1; i <= kFilterMovies; ++i) {
        const MovieFacets f = library_screen::movieFacets(i);
        if (!choice.genre.isEmpty() && QString::fromLatin1(f.genre).toLower() != choice.genre.toLower())
            continue;
        if (!choice.language.isEmpty() && QString::fromLatin1(f.language) != choice.language)
            continue;
        if (!choice.year.isEmpty() && QString::number(f.year) != choice.year)
            continue;
        if (choice.ratingIndex > 0 && (f.rating == 0 || f.tenScale() < minimum.at(std::size_t(choice.ratingIndex))))
            continue;
        ++count;
    }
    return count;
}

// The movies the grid shows.
QList<MovieItem> shownMovies(LibraryScreenState *state)
{
    auto *movies = qobject_cast<MoviesScreenState *>(state);
    return movies ? movies->grid()->model()->items() : QList<MovieItem>();
}

} // namespace

class TestGlLibraryFilters : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL); }
    void cleanup() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }
    void tvDialogByRemoteKeysAndSearch_data();
    void tvDialogByRemoteKeysAndSearch();
    void phoneSheetByTouch_data();
    void phoneSheetByTouch();
    void reloadFromTheAppBar();
};

void TestGlLibraryFilters::tvDialogByRemoteKeysAndSearch_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en";
    QTest::newRow("Arabic") << "ar";
}

void TestGlLibraryFilters::tvDialogByRemoteKeysAndSearch()
{
    QFETCH(QString, language);
    const QString tag = QStringLiteral("filters_tv_") + language;
    ThemeSingleton::instance().setTvMode(true);
    Fixture app(library_screen::Catalogue{kFilterMovies, kFilterSeries, 30, true});
    app.seedLanguage(language);
    QVERIFY(app.seedAccount());
    QVERIFY2(app.start(true, 1, {1920, 1080}), qPrintable(app.host->errors()));
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryCard_0")); }, 60000));
    LibraryScreenState *state = filterScreenState(app, 1);
    QVERIFY(state);
    QCOMPARE(state->selectedCategoryId(), qint64(1));
    const QString sidebarStop = QStringLiteral("sections_shell_sidebar_1");
    QVERIFY(Fixture::waitFor([&] { return app.host->focusedName() == sidebarStop; }, 5000));

    // Search: the toggle, OK on the box opens the on-screen keyboard, typed keys, then its
    // Search key. The results come from every category.
    QVERIFY(walkFocusTo(app, app.item(QStringLiteral("librarySearchToggle"))));
    app.key(Qt::Key_Return);
    QVERIFY(Fixture::waitFor([&] { return app.host->focusedName() == QLatin1String("librarySearchBox"); }, 5000));
    app.key(Qt::Key_Return);
    QVERIFY(Fixture::waitFor([&] { return app.host->focusedName() == QLatin1String("key_0_0"); }, 5000));
    QVERIFY(state->isSearchKeyboardOpen());
    for (const QChar c : QStringLiteral("4242"))
        app.host->key(Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
    shootFilters(app, tag + QStringLiteral("_search_keyboard"));
    QVERIFY(walkFocusTo(app, app.item(QStringLiteral("tvKeyboardDone"))));
    app.key(Qt::Key_Return);
    // The shown category's matches may come first, while the complete list is still arriving;
    // the search across every title follows.
    const bool found = Fixture::waitFor(
        [&] { return state->contentKind() == LibraryScreenState::ContentGrid && state->grid()->model()->rowCount() >= 11; },
        30000);
    if (!found)
        shootFilters(app, tag + QStringLiteral("_search_missing"));
    QVERIFY2(found, qPrintable(state->activeSearchQuery() + QStringLiteral(" kind ") + QString::number(state->contentKind())));
    QCOMPARE(state->activeSearchQuery(), QStringLiteral("4242"));
    QCOMPARE(state->selectedCategoryId(), qint64(-990000));
    // Movie 4242, 14242, ..., 42420 to 42429 and more; from many categories.
    QSet<qint64> categories;
    for (const MovieItem &m : shownMovies(state))
        categories.insert(m.categoryId.value_or(0));
    QVERIFY(state->grid()->model()->rowCount() >= 11);
    QVERIFY(categories.size() > 1);
    shootFilters(app, tag + QStringLiteral("_search_results"));
    // The toggle ends the search: the category shown before is back.
    QVERIFY(walkFocusTo(app, app.item(QStringLiteral("librarySearchToggle"))));
    app.key(Qt::Key_Return);
    QVERIFY(Fixture::waitFor([&] { return state->selectedCategoryId() == 1 && !state->showsSearchResults(); }, 20000));

    // The filter menu by remote keys alone.
    QVERIFY(walkFocusTo(app, app.item(QStringLiteral("libraryFiltersButton"))));
    app.key(Qt::Key_Return);
    QVERIFY(Fixture::waitFor([&] { return state->filterMenu() && app.host->focusedName() == QLatin1String("libraryFilterGenre"); }, 30000));
    LibraryFilterMenuState *menu = state->filterMenu();
    // Category 1's titles without a genre (every eleventh) gain theirs from the details while the
    // menu is open: 200 at most, and "Action" joins the choices.
    QVERIFY(Fixture::waitFor([&] { return !menu->enriching(); }, 60000));
    QVERIFY(menu->genreItems().contains(QStringLiteral("Action")));
    QVERIFY(state->enrichmentRequests() > 0 && state->enrichmentRequests() <= 200);
    QCOMPARE(app.switches.detailRequests.load(), state->enrichmentRequests());
    shootFilters(app, tag + QStringLiteral("_dialog"));
    // Every stop of the dialog is reached by arrows.
    const TestSupport::FocusWalk walk = TestSupport::walkArrows(app.host->view(), [&] { QTest::qWait(60); });
    QVERIFY2(walk.complete(), qPrintable(walk.report()));
    QVERIFY(walkFocusTo(app, app.item(QStringLiteral("libraryFilterGenre"))));

    // Each field: OK opens its list, Down to the item, OK chooses.
    const auto choose = [&](const QString &field, int index) {
        QVERIFY(walkFocusTo(app, app.item(field)));
        app.key(Qt::Key_Return);
        QVERIFY(Fixture::waitFor([&] { return app.item(field)->property("menuOpen").toBool(); }, 5000));
        for (int i = 0; i < index; ++i)
            app.key(Qt::Key_Down);
        app.key(Qt::Key_Return);
        QVERIFY(Fixture::waitFor([&] { return app.host->focusedName() == field; }, 5000));
        QCOMPARE(app.item(field)->property("currentIndex").toInt(), index);
    };
    const FilterChoice choice{QStringLiteral("Horror"), QStringLiteral("FR"), QStringLiteral("1999"), 2};
    choose(QStringLiteral("libraryFilterGenre"), int(menu->genreItems().indexOf(choice.genre)));
    choose(QStringLiteral("libraryFilterLanguage"), int(menu->languageItems().indexOf(choice.language)));
    choose(QStringLiteral("libraryFilterYear"), int(menu->yearItems().indexOf(choice.year)));
    choose(QStringLiteral("libraryFilterRating"), choice.ratingIndex);
    shootFilters(app, tag + QStringLiteral("_dialog_chosen"));
    QVERIFY(walkFocusTo(app, app.item(QStringLiteral("libraryFilterApply"))));
    app.key(Qt::Key_Return);
    // Applied over the complete list ("All").
    const int expected = expectedFilterMatches(choice);
    QVERIFY(expected > 0);
    QVERIFY2(Fixture::waitFor(
                 [&] {
                     return !state->filterMenu() && state->contentKind() == LibraryScreenState::ContentGrid
                            && state->grid()->model()->rowCount() == expected;
                 },
                 30000),
             qPrintable(QStringLiteral("%1 of %2 shown, menu %3, genre %4 %5 %6 %7")
                            .arg(state->grid()->model()->rowCount())
                            .arg(expected)
                            .arg(state->filterMenu() != nullptr)
                            .arg(state->appliedGenre(), state->appliedLanguage(), state->appliedYear())
                            .arg(state->appliedRatingIndex())));
    QCOMPARE(state->selectedCategoryId(), qint64(-990000));
    QVERIFY(state->filtersActive());
    for (const MovieItem &m : shownMovies(state))
        QVERIFY2(m.title.toString().endsWith(QLatin1String("[FR]")), qPrintable(m.title.toString()));
    QCOMPARE(app.host->focusedName(), QStringLiteral("libraryFiltersButton"));
    shootFilters(app, tag + QStringLiteral("_filtered"));

    // Opened again: the fields show the selection in force; Back closes it and keeps it.
    app.key(Qt::Key_Return);
    QVERIFY(Fixture::waitFor([&] { return state->filterMenu() && app.host->focusedName() == QLatin1String("libraryFilterGenre"); }, 30000));
    QCOMPARE(app.item(QStringLiteral("libraryFilterGenre"))->property("currentIndex").toInt(),
             int(state->filterMenu()->genreItems().indexOf(choice.genre)));
    app.key(Qt::Key_Escape);
    QVERIFY(Fixture::waitFor([&] { return !state->filterMenu(); }, 5000));
    QVERIFY(state->filtersActive());
    QCOMPARE(state->grid()->model()->rowCount(), expected);
}

void TestGlLibraryFilters::phoneSheetByTouch_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en";
    QTest::newRow("Arabic") << "ar";
}

void TestGlLibraryFilters::phoneSheetByTouch()
{
    QFETCH(QString, language);
    const QString tag = QStringLiteral("filters_phone_") + language;
    ThemeSingleton::instance().setTvMode(false);
    Fixture app(library_screen::Catalogue{kFilterMovies, kFilterSeries, 30, true});
    app.seedLanguage(language);
    QVERIFY(app.seedAccount());
    QVERIFY2(app.start(false, 1, {412, 915}), qPrintable(app.host->errors()));
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryCard_0")); }, 60000));
    LibraryScreenState *state = filterScreenState(app, 1);
    QVERIFY(state);

    tapItem(app, QStringLiteral("libraryFiltersButton"));
    QVERIFY(Fixture::waitFor([&] { return state->filterMenu() && app.shows(QStringLiteral("libraryFilterBar")); }, 30000));
    LibraryFilterMenuState *menu = state->filterMenu();
    QVERIFY(Fixture::waitFor([&] { return !menu->enriching(); }, 60000));
    // Narrow: the four fields one below the other.
    QQuickItem *genre = app.item(QStringLiteral("libraryFilterGenre"));
    QQuickItem *rating = app.item(QStringLiteral("libraryFilterRating"));
    QVERIFY(genre && rating);
    QCOMPARE(genre->width(), app.item(QStringLiteral("libraryFilterBar"))->width());
    QVERIFY(rating->mapToScene({0, 0}).y() > genre->mapToScene({0, 0}).y() + 2 * genre->height());
    shootFilters(app, tag + QStringLiteral("_sheet"));

    const FilterChoice choice{QStringLiteral("Drama"), QStringLiteral("EN"), QString(), 3};
    const auto choose = [&](const QString &field, int index) {
        tapItem(app, field);
        const bool opened = Fixture::waitFor([&] { return app.item(field)->property("menuOpen").toBool(); }, 5000);
        if (!opened)
            shootFilters(app, tag + QStringLiteral("_tap_missed"));
        QVERIFY(opened);
        const QString option = field + QStringLiteral("Option_") + QString::number(index);
        QVERIFY(Fixture::waitFor([&] { return app.shows(option); }, 5000));
        tapItem(app, option);
        QVERIFY(Fixture::waitFor([&] { return app.item(field)->property("currentIndex").toInt() == index; }, 5000));
        // The list has gone before the next touch.
        QVERIFY(Fixture::waitFor([&] { return !app.item(field)->property("menuOpen").toBool(); }, 5000));
        QTest::qWait(300);
    };
    choose(QStringLiteral("libraryFilterGenre"), int(menu->genreItems().indexOf(choice.genre)));
    choose(QStringLiteral("libraryFilterLanguage"), int(menu->languageItems().indexOf(choice.language)));
    choose(QStringLiteral("libraryFilterRating"), choice.ratingIndex);
    shootFilters(app, tag + QStringLiteral("_sheet_chosen"));
    tapItem(app, QStringLiteral("libraryFilterApply"));
    const int expected = expectedFilterMatches(choice);
    QVERIFY(Fixture::waitFor(
        [&] { return !state->filterMenu() && state->grid()->model()->rowCount() == expected; }, 30000));
    QVERIFY(state->filtersActive());
    shootFilters(app, tag + QStringLiteral("_filtered"));

    // Cancel leaves the selection in force.
    tapItem(app, QStringLiteral("libraryFiltersButton"));
    QVERIFY(Fixture::waitFor([&] { return state->filterMenu() && app.shows(QStringLiteral("libraryFilterCancel")); }, 30000));
    tapItem(app, QStringLiteral("libraryFilterCancel"));
    QVERIFY(Fixture::waitFor([&] { return !state->filterMenu(); }, 5000));
    QCOMPARE(state->grid()->model()->rowCount(), expected);
}

void TestGlLibraryFilters::reloadFromTheAppBar()
{
    ThemeSingleton::instance().setTvMode(true);
    Fixture app(library_screen::Catalogue{600, 300, 30, true});
    QVERIFY(app.seedAccount());
    QVERIFY2(app.start(true, 1, {1920, 1080}), qPrintable(app.host->errors()));
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryCard_0")); }, 30000));
    LibraryScreenState *state = filterScreenState(app, 1);
    QVERIFY(state);
    QVERIFY(Fixture::waitFor([&] { return app.host->focusedName() == QLatin1String("sections_shell_sidebar_1"); }, 5000));
    QVERIFY(walkFocusTo(app, app.item(QStringLiteral("libraryReloadButton"))));

    // A failing server: the snack bar says so, the flag is cleared.
    app.switches.failing = true;
    const qint64 before = app.switches.lastCatalogueReplyMs.load();
    app.key(Qt::Key_Return);
    QVERIFY(Fixture::waitFor([&] { return !state->isReloading(); }, 30000));
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("librarySnackBarText")); }, 5000));
    QVERIFY(!app.item(QStringLiteral("librarySnackBarText"))->property("text").toString().isEmpty());
    shootFilters(app, QStringLiteral("filters_tv_en_reload_failed"));

    // The server answers again: the library is fetched anew and shown.
    app.switches.failing = false;
    QVERIFY(Fixture::waitFor([&] { return !app.shows(QStringLiteral("librarySnackBarText")); }, 15000));
    app.key(Qt::Key_Return);
    QVERIFY(Fixture::waitFor(
        [&] {
            return !state->isReloading() && state->bodyKind() == LibraryScreenState::BodyContent
                   && state->contentKind() == LibraryScreenState::ContentGrid && app.shows(QStringLiteral("libraryCard_0"));
        },
        30000));
    QVERIFY(app.switches.lastCatalogueReplyMs.load() > before);
    QVERIFY(!app.shows(QStringLiteral("librarySnackBarText")));
}

QTEST_MAIN(TestGlLibraryFilters)
#include "tst_gl_library_filters.moc"
