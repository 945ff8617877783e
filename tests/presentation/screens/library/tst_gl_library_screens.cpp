// The Movies and Series sections of the sections shell on a real OpenGL window (Xvfb), over the
// real controllers and repository against a local Xtream server: the category panel and the grid
// by remote keys alone (a long category list to its end, All, Favorites, Recently watched, back
// to the panel), the chips and the grid by touch on a phone, the loading grid, and a failing
// server's error whose Retry works once the server answers. With ORVANE_SCREENSHOT_DIR set, the
// states are saved as pictures (TV, phone, Arabic).

#include "library_screen_fixture.h"

#include "presentation/navigation/app_navigator.h"
#include "presentation/screens/library/library_screen_state.h"
#include "presentation/theme/theme_singleton.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include "qml_module_import.h"

using library_screen::Fixture;

namespace {

QString categoryStop(const QString &prefix, qint64 id) { return prefix + QString::number(id); }

LibraryScreenState *stateOf(Fixture &app, int section)
{
    QQuickItem *screen = app.item(QStringLiteral("section_page_%1").arg(section));
    return screen ? screen->property("screenState").value<LibraryScreenState *>() : nullptr;
}

void shoot(Fixture &app, const QString &name)
{
    QTest::qWait(350);
    (void)app.host->screenshot(name);
}

} // namespace

class TestGlLibraryScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL); }
    void cleanup() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }
    void remoteKeysWalkCategoriesAndGrid_data();
    void remoteKeysWalkCategoriesAndGrid();
    void chipsAndCardsByTouch_data();
    void chipsAndCardsByTouch();
    void failingServerShowsRetryThatWorksLater_data();
    void failingServerShowsRetryThatWorksLater();
    void resizingBuildsOnlyTheShownCategoryView();
};

void TestGlLibraryScreens::remoteKeysWalkCategoriesAndGrid_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("language");
    QTest::newRow("movies") << 1 << "en";
    QTest::newRow("series, Arabic") << 2 << "ar";
}

void TestGlLibraryScreens::remoteKeysWalkCategoriesAndGrid()
{
    QFETCH(int, section);
    QFETCH(QString, language);
    const bool movies = section == 1;
    const QString prefix = movies ? QStringLiteral("movies_category_") : QStringLiteral("series_category_");
    const QString kind = movies ? QStringLiteral("movies") : QStringLiteral("series");
    const QString tag = kind + QStringLiteral("_tv_") + language;
    const qint64 allId = movies ? -990000 : -990003;
    const qint64 favoritesId = movies ? -990004 : -990005;
    const qint64 recentId = movies ? -990001 : -990002;

    ThemeSingleton::instance().setTvMode(true);
    Fixture app(library_screen::Catalogue{600, 300, 30});
    app.seedLanguage(language);
    QVERIFY(app.seedAccount());
    app.switches.held->store(true);
    QVERIFY2(app.start(true, section, {1920, 1080}), qPrintable(app.host->errors()));
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryBodyLoading")); }, 10000));
    shoot(app, tag + QStringLiteral("_loading"));
    app.switches.held->store(false);
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryCard_0")); }, 30000));
    LibraryScreenState *state = stateOf(app, section);
    QVERIFY(state);
    QCOMPARE(state->selectedCategoryId(), qint64(1));
    shoot(app, tag + QStringLiteral("_filled"));

    // The shell's sidebar holds the focus: Right (Left when mirrored) reaches the category
    // panel, then the grid; back towards the panel, and Up to "All".
    const int toPanel = language == QLatin1String("ar") ? Qt::Key_Right : Qt::Key_Left;
    const int toGrid = language == QLatin1String("ar") ? Qt::Key_Left : Qt::Key_Right;
    const QString sidebarStop = QStringLiteral("sections_shell_sidebar_%1").arg(section);
    QVERIFY(Fixture::waitFor([&] { return app.host->focusedName() == sidebarStop; }, 3000));
    app.key(toGrid);
    QVERIFY2(app.host->focusedName().startsWith(prefix), qPrintable(app.host->focusedName()));
    app.key(toGrid);
    QVERIFY2(app.host->focusedName().startsWith(QLatin1String("libraryCard_")), qPrintable(app.host->focusedName()));
    app.key(toPanel);
    QVERIFY2(app.host->focusedName().startsWith(prefix), qPrintable(app.host->focusedName()));
    for (int i = 0; i < 40 && app.host->focusedName() != categoryStop(prefix, allId); ++i)
        app.key(Qt::Key_Up);
    QCOMPARE(app.host->focusedName(), categoryStop(prefix, allId));

    // Down to the end of the 33 rows, one row per key.
    for (int row = 1; row <= 32; ++row) {
        app.key(Qt::Key_Down);
        const QString expected =
            row < 3 ? categoryStop(prefix, row == 1 ? favoritesId : recentId) : categoryStop(prefix, row - 2);
        QCOMPARE(app.host->focusedName(), expected);
    }
    // OK on the last category, then back to the top with Up.
    app.key(Qt::Key_Return);
    QVERIFY(Fixture::waitFor([&] { return state->selectedCategoryId() == 30 && app.shows("libraryCard_0"); }, 20000));
    for (int row = 32; row > 0; --row)
        app.key(Qt::Key_Up);
    QCOMPARE(app.host->focusedName(), categoryStop(prefix, allId));

    // All: the complete list.
    app.key(Qt::Key_Return);
    QVERIFY(Fixture::waitFor(
        [&] {
            return state->contentKind() == LibraryScreenState::ContentGrid
                   && state->grid()->model()->rowCount() == (movies ? 600 : 300);
        },
        20000));
    QCOMPARE(state->headerTitle(), state->nav()->rows()->items().first().name);
    // Into the grid and back.
    app.key(toGrid);
    QVERIFY2(app.host->focusedName().startsWith(QLatin1String("libraryCard_")), qPrintable(app.host->focusedName()));
    app.key(Qt::Key_Down);
    QVERIFY(app.host->focusedName().startsWith(QLatin1String("libraryCard_")));
    app.key(Qt::Key_Up);
    // The grid gives the focus to the remembered title, which need not be in the first column:
    // back towards the panel until it is reached, at most a row's width of keys.
    for (int i = 0; i < 8 && !app.host->focusedName().startsWith(prefix); ++i)
        app.key(toPanel);
    QVERIFY2(app.host->focusedName().startsWith(prefix), qPrintable(app.host->focusedName()));

    // Favorites and Recently watched: empty, with their texts.
    for (int i = 0; i < 40 && app.host->focusedName() != categoryStop(prefix, allId); ++i)
        app.key(Qt::Key_Up);
    app.key(Qt::Key_Down);
    app.key(Qt::Key_Return);
    QCOMPARE(state->selectedCategoryId(), favoritesId);
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryPosterGrid")); }, 5000));
    QCOMPARE(state->grid()->model()->rowCount(), 0);
    QCOMPARE(app.host->focusedName(), categoryStop(prefix, favoritesId));
    shoot(app, tag + QStringLiteral("_empty"));
    app.key(Qt::Key_Down);
    app.key(Qt::Key_Return);
    QCOMPARE(state->selectedCategoryId(), recentId);
    QCOMPARE(state->grid()->model()->rowCount(), 0);
    // Back to the shell's sidebar (its nearest tile).
    app.key(toPanel);
    QVERIFY2(app.host->focusedName().startsWith(QLatin1String("sections_shell_sidebar_")),
             qPrintable(app.host->focusedName()));
}

void TestGlLibraryScreens::chipsAndCardsByTouch_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("language");
    QTest::newRow("movies") << 1 << "en";
    QTest::newRow("series, Arabic") << 2 << "ar";
}

void TestGlLibraryScreens::chipsAndCardsByTouch()
{
    QFETCH(int, section);
    QFETCH(QString, language);
    const bool movies = section == 1;
    const QString prefix = movies ? QStringLiteral("movies_category_") : QStringLiteral("series_category_");
    const QString tag =
        (movies ? QStringLiteral("movies") : QStringLiteral("series")) + QStringLiteral("_phone_") + language;
    const qint64 allId = movies ? -990000 : -990003;
    const qint64 favoritesId = movies ? -990004 : -990005;

    ThemeSingleton::instance().setTvMode(false);
    Fixture app(library_screen::Catalogue{200, 200, 6});
    app.seedLanguage(language);
    QVERIFY(app.seedAccount());
    app.switches.held->store(true);
    QVERIFY2(app.start(false, section, {412, 915}), qPrintable(app.host->errors()));
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryBodyLoading")); }, 10000));
    shoot(app, tag + QStringLiteral("_loading"));
    app.switches.held->store(false);
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryCard_0")); }, 30000));
    QVERIFY(app.shows(QStringLiteral("libraryCategoryChips")));
    QVERIFY(!app.shows(QStringLiteral("libraryCategoryPanel")));
    LibraryScreenState *state = stateOf(app, section);
    QVERIFY(state);
    shoot(app, tag + QStringLiteral("_filled"));

    const auto tap = [&](const QString &name) {
        QQuickItem *target = app.item(name);
        QVERIFY2(target, qPrintable(name));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(app.host->view(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTest::qWait(100);
    };
    QQuickItem *chipList = app.item(QStringLiteral("categoryChipList"));
    QVERIFY(chipList);
    // The row may still be scrolling to the selected chip (on a busy machine that animation can
    // outlast the positioning below): tap once the chip stands inside the row, and again if the
    // row moved it away before the tap landed.
    const QString allChip = QStringLiteral("chip_") + categoryStop(prefix, allId);
    const auto chipInRow = [&] {
        QQuickItem *chip = app.item(allChip);
        if (!chip || !app.shows(allChip))
            return false;
        const QRectF row = chipList->mapRectToScene(QRectF(0, 0, chipList->width(), chipList->height()));
        const QRectF at = chip->mapRectToScene(QRectF(0, 0, chip->width(), chip->height()));
        return row.contains(at.center());
    };
    for (int attempt = 0; attempt < 3 && state->selectedCategoryId() != allId; ++attempt) {
        QMetaObject::invokeMethod(chipList, "positionViewAtBeginning");
        QVERIFY(Fixture::waitFor(chipInRow, 5000));
        QTest::qWait(300);
        if (!chipInRow())
            continue;
        tap(allChip);
        (void)Fixture::waitFor([&] { return state->selectedCategoryId() == allId; }, 3000);
    }
    QCOMPARE(state->selectedCategoryId(), allId);
    QVERIFY(Fixture::waitFor(
        [&] {
            return state->contentKind() == LibraryScreenState::ContentGrid && state->grid()->model()->rowCount() == 200;
        },
        20000));
    QSignalSpy opened(state, &LibraryScreenState::openTitleRequested);
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryCard_1")); }, 5000));
    tap(QStringLiteral("libraryCard_1"));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().at(0).toLongLong(), state->grid()->model()->idAt(1).value_or(-1));
    // The card opened its detail page over the section; back to the section.
    auto *flow = qobject_cast<AppNavigator *>(app.item(QStringLiteral("flow")));
    QVERIFY(flow && flow->depth() == 2);
    QVERIFY(flow->pop());
    QVERIFY(Fixture::waitFor([&] { return flow->depth() == 1; }, 3000));
    QTest::qWait(400);
    tap(QStringLiteral("chip_") + categoryStop(prefix, favoritesId));
    QCOMPARE(state->selectedCategoryId(), favoritesId);
    shoot(app, tag + QStringLiteral("_empty"));
}

// The hidden category view holds no rows; a resize across the wide layout's edge builds the
// other one, scrolled to the selection, and the remote reaches it again.
void TestGlLibraryScreens::resizingBuildsOnlyTheShownCategoryView()
{
    ThemeSingleton::instance().setTvMode(true);
    Fixture app(library_screen::Catalogue{200, 200, 40});
    QVERIFY(app.seedAccount());
    QVERIFY2(app.start(true, 1, {1920, 1080}), qPrintable(app.host->errors()));
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryCard_0")); }, 30000));
    LibraryScreenState *state = stateOf(app, 1);
    QVERIFY(state);
    const auto rowsOf = [&](const QString &list) {
        QQuickItem *view = app.item(list);
        return view ? view->property("count").toInt() : -1;
    };
    const QString panelList = QStringLiteral("categoryPanelList");
    const QString chipList = QStringLiteral("categoryChipList");
    QCOMPARE(rowsOf(panelList), 43);
    QCOMPARE(rowsOf(chipList), 0);
    QVERIFY(!app.item(QStringLiteral("chip_movies_category_-990000")));

    // The last server category, far down the list, is the selection when the layout changes.
    const qint64 lastId = 40;
    state->selectCategory(lastId);
    QVERIFY(Fixture::waitFor([&] { return state->selectedCategoryId() == lastId; }, 10000));
    app.host->view()->resize(600, 900);
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryCategoryChips")); }, 10000));
    QVERIFY(Fixture::waitFor([&] { return rowsOf(chipList) == 43; }, 10000));
    QCOMPARE(rowsOf(panelList), 0);
    // The row scrolls towards the selected chip, far along it.
    QVERIFY(Fixture::waitFor([&] { return app.item(chipList)->property("contentX").toDouble() > 1000; }, 10000));

    app.host->view()->resize(1920, 1080);
    QVERIFY(Fixture::waitFor([&] { return rowsOf(panelList) == 43 && rowsOf(chipList) == 0; }, 10000));
    const QString lastRow = QStringLiteral("movies_category_%1").arg(lastId);
    QVERIFY(Fixture::waitFor([&] { return app.shows(lastRow); }, 10000));
    QVERIFY(app.item(lastRow)->property("activeFocusOnTab").toBool());
}

void TestGlLibraryScreens::failingServerShowsRetryThatWorksLater_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("tv");
    QTest::addColumn<QString>("language");
    QTest::newRow("movies, TV") << 1 << true << "en";
    QTest::newRow("series, phone") << 2 << false << "en";
    QTest::newRow("movies, TV, Arabic") << 1 << true << "ar";
}

void TestGlLibraryScreens::failingServerShowsRetryThatWorksLater()
{
    QFETCH(int, section);
    QFETCH(bool, tv);
    QFETCH(QString, language);
    const QString tag = (section == 1 ? QStringLiteral("movies_") : QStringLiteral("series_"))
                        + (tv ? QStringLiteral("tv_") : QStringLiteral("phone_")) + language;
    ThemeSingleton::instance().setTvMode(tv);
    Fixture app(library_screen::Catalogue{120, 120, 4});
    app.seedLanguage(language);
    QVERIFY(app.seedAccount());
    app.switches.failing = true;
    QVERIFY2(app.start(tv, section, tv ? QSize(1920, 1080) : QSize(412, 915)), qPrintable(app.host->errors()));
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryBodyError")); }, 30000));
    shoot(app, tag + QStringLiteral("_error"));

    // Retry while the server still fails: the error again, Retry keeps the focus; then it works.
    QQuickItem *error = app.item(QStringLiteral("libraryBodyError"));
    QVERIFY(error);
    const auto pressRetry = [&] {
        if (tv) {
            app.key(Qt::Key_Return);
            return;
        }
        QQuickItem *retry = app.item(QStringLiteral("retryButton"));
        QVERIFY(retry);
        const QPointF centre = retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2));
        QTest::mouseClick(app.host->view(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    };
    if (tv) {
        // From the shell's sidebar the remote reaches Retry.
        app.key(language == QLatin1String("ar") ? Qt::Key_Left : Qt::Key_Right);
        QCOMPARE(app.host->focusedName(), QStringLiteral("retryButton"));
    }
    LibraryScreenState *state = stateOf(app, section);
    QVERIFY(state);
    bool reloaded = false;
    QObject::connect(state, &LibraryScreenState::viewChanged, state,
                     [&] { reloaded = reloaded || state->bodyKind() == LibraryScreenState::BodyLoading; });
    pressRetry();
    QVERIFY(Fixture::waitFor([&] { return reloaded; }, 5000));
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryBodyError")); }, 30000));
    if (tv)
        QVERIFY(Fixture::waitFor([&] { return app.host->focusedName() == QLatin1String("retryButton"); }, 2000));

    app.switches.failing = false;
    pressRetry();
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryCard_0")); }, 30000));
    if (tv)
        QVERIFY2(Fixture::waitFor([&] { return app.host->focusedName() == QLatin1String("movies_category_1"); }, 2000),
                 qPrintable(app.host->focusedName()));
    QVERIFY(!app.shows(QStringLiteral("libraryBodyError")));
}

QTEST_MAIN(TestGlLibraryScreens)
#include "tst_gl_library_screens.moc"
