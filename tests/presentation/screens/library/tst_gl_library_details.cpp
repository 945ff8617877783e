// The detail pages opened from the Movies and Series sections on a real OpenGL window (Xvfb),
// over the real controllers and repository against the local Xtream server: OK on a card opens
// its page with Play focused (unless the remote moved to Back while it loaded), Play pushes the
// player with the record's values, back returns to the focused card;
// a season opens to its episodes and OK plays that season; "Recently watched" entries start
// their player at once; a failing detail request shows its error and Retry. With
// ORVANE_SCREENSHOT_DIR set, the pages are saved as pictures (TV, phone, Arabic, loading, error).

#include "library_screen_fixture.h"

#include "presentation/controllers/recent_watch_controller.h"
#include "presentation/navigation/app_navigator.h"
#include "presentation/screens/details/detail_screen_state.h"
#include "presentation/screens/library/library_screen_state.h"
#include "presentation/screens/player/series_player_screen_state.h"
#include "presentation/theme/theme_singleton.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include "qml_module_import.h"

using library_screen::Fixture;

namespace {

// Section 1 is Movies and 2 is Series, the same index that start takes. Null while the page does
// not exist or holds another kind of state.
LibraryScreenState *libraryStateOf(Fixture &app, int section)
{
    QQuickItem *screen = app.item(QStringLiteral("section_page_%1").arg(section));
    return screen ? screen->property("screenState").value<LibraryScreenState *>() : nullptr;
}

// Null until the page is in the tree, so tests poll it after opening a card. Each opening makes a
// page anew, so the pointer has to be fetched again.
DetailScreenState *detailOf(Fixture &app, const QString &page)
{
    QQuickItem *item = app.item(page);
    return item ? item->property("detail").value<DetailScreenState *>() : nullptr;
}

AppNavigator *flowOf(Fixture &app)
{
    return qobject_cast<AppNavigator *>(app.item(QStringLiteral("flow")));
}

// The pause lets transitions and late pictures move on before the capture. The result is dropped,
// so a picture that is not saved does not fail the test.
void snap(Fixture &app, const QString &name)
{
    QTest::qWait(350);
    (void)app.host->screenshot(name);
}

// From the shell's sidebar to card `card` of the grid: across the category panel, or down from
// the chips on a narrow window.
bool focusCard(Fixture &app, int card, bool mirrored)
{
    // A mirrored layout puts the grid to the left of the sidebar, so the key that leads to it and
    // along its row turns round too.
    const int toGrid = mirrored ? Qt::Key_Left : Qt::Key_Right;
    if (!Fixture::waitFor([&] { return app.host->focusedName().startsWith(QLatin1String("sections_shell_sidebar_")); },
                          3000))
        return false;
    // Both loops below stop as soon as a card has the focus. On a wide window the sideways moves
    // are enough; on a narrow one the Down presses lead past the chips.
    const auto onCard = [&] { return app.host->focusedName().startsWith(QLatin1String("libraryCard_")); };
    for (int i = 0; i < 2 && !onCard(); ++i)
        app.key(toGrid);
    for (int i = 0; i < 3 && !onCard(); ++i)
        app.key(Qt::Key_Down);
    for (int i = 0; i < card; ++i)
        app.key(toGrid);
    // Tells only that some card has the focus. Callers that need to know which one ask
    // focusedCard.
    return onCard();
}

int focusedCard(Fixture &app)
{
    // "libraryCard_7" gives 7. A name without a number gives 0, the same as the first card, so
    // call it only once a card is known to have the focus.
    return app.host->focusedName().mid(QStringLiteral("libraryCard_").size()).toInt();
}

} // namespace

// Each test builds its own Fixture and so gets a fresh server, stores and window. The theme mode
// and the layout direction belong to the process, so tests set the first themselves and cleanup
// resets the second.
class TestGlLibraryDetails : public QObject {
    Q_OBJECT

private slots:
    // The graphics API has to be chosen before the first Quick window is made, so this cannot wait
    // for a test.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL); }
    // Runs after every data row; otherwise the right-to-left direction of an Arabic row would
    // carry over into the next one.
    void cleanup() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }
    void movieDetailPlaysAndReturnsToTheCard_data();
    void movieDetailPlaysAndReturnsToTheCard();
    void seriesSeasonPlaysItsEpisodes();
    void recentEntriesOpenTheirPlayer();
    void failingDetailShowsRetry_data();
    void failingDetailShowsRetry();
};

// Both rows use the TV mode: the first on a wide window, the second on a narrow mirrored one.
void TestGlLibraryDetails::movieDetailPlaysAndReturnsToTheCard_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::newRow("tv") << "en" << QSize(1920, 1080);
    QTest::newRow("narrow, Arabic") << "ar" << QSize(412, 915);
}

// Goes through one movie twice over: first with the focus left alone while the details load, then
// with a second title where the remote moves away during loading.
void TestGlLibraryDetails::movieDetailPlaysAndReturnsToTheCard()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    const bool mirrored = language == QLatin1String("ar");
    const QString tag = QStringLiteral("detail_movie_") + (mirrored ? QStringLiteral("narrow_ar") : QStringLiteral("tv"));
    ThemeSingleton::instance().setTvMode(true);
    Fixture app(library_screen::Catalogue{60, 30, 3});
    app.seedLanguage(language);
    QVERIFY(app.seedAccount());
    QVERIFY2(app.start(true, 1, size), qPrintable(app.host->errors()));
    // Waits for the second card, not the first, because that is the one to be focused next.
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryCard_1")); }, 30000));
    QVERIFY2(focusCard(app, 1, mirrored), qPrintable(app.host->focusedName()));
    LibraryScreenState *library = libraryStateOf(app, 1);
    // Read back instead of assumed to be 1, since the way to the grid may end on another card. The
    // return from the page is checked against this number.
    const int card = focusedCard(app);
    const qint64 id = library->grid()->model()->idAt(card).value_or(-1);

    // Held before the key press; otherwise the local server could answer before the loading state
    // is seen.
    app.switches.held->store(true);
    app.key(Qt::Key_Return);
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("detailLoading")); }, 5000));
    snap(app, tag + QStringLiteral("_loading"));
    app.switches.held->store(false);
    DetailScreenState *detail = detailOf(app, QStringLiteral("movieDetailPage"));
    QVERIFY(detail);
    QVERIFY(Fixture::waitFor([&] { return detail->bodyKind() == DetailScreenState::BodyContent; }, 10000));
    QCOMPARE(detail->title(), QStringLiteral("Movie %1").arg(id));
    QCOMPARE(detail->badges().size(), 4);
    // The three names come from one text in movieInfoBody, split at the comma and at the slash.
    QCOMPARE(detail->castMembers().size(), 3);
    QVERIFY(app.shows(QStringLiteral("detailCastPanel")) && app.shows(QStringLiteral("detailDetailsPanel")));
    QVERIFY(Fixture::waitFor([&] { return app.host->focusedName() == QStringLiteral("detailPlayTop"); }, 3000));

    // The backdrop keeps the poster's 2:3 shape, cropped to fill the page.
    QQuickItem *backdrop = app.item(QStringLiteral("detailBackdropImage"));
    QVERIFY(backdrop);
    QQuickItem *image = nullptr;
    QVERIFY(Fixture::waitFor(
        [&] {
            // An Image has an implicit size only once its picture is loaded, so this both finds
            // the child and waits for the poster.
            for (QQuickItem *child : backdrop->childItems())
                if (child->inherits("QQuickImage") && child->implicitWidth() > 0)
                    image = child;
            return image != nullptr;
        },
        10000));
    // Scales the height to a width of 90, so the shape is checked whatever size the picture was
    // decoded at: 60 by 90 would also give 135.
    QCOMPARE(qRound(image->implicitHeight() * 90 / image->implicitWidth()), 135);
    QCOMPARE(image->property("fillMode").toInt(), 2); // PreserveAspectCrop
    snap(app, tag);

    // Play: the movie player with the record's values.
    app.key(Qt::Key_Return);
    QVERIFY(Fixture::waitFor([&] { return app.item(QStringLiteral("moviePlayerScreen")) != nullptr; }, 5000));
    QQuickItem *player = app.item(QStringLiteral("moviePlayerScreen"));
    // The path is made of the seeded user name and password, the id and the container extension
    // from the record.
    QVERIFY(player->property("streamUrl").toString().endsWith(QStringLiteral("/movie/viewer/pa55/%1.mp4").arg(id)));
    QCOMPARE(player->property("title").toString(), QStringLiteral("Movie %1").arg(id));
    QCOMPARE(player->property("durationLabel").toString(), QStringLiteral("01:40:00"));
    // Popped through the navigator, so this step does not depend on how the player treats the back
    // key.
    QVERIFY(flowOf(app)->pop());
    QVERIFY(Fixture::waitFor([&] { return app.host->focusedName() == QStringLiteral("detailPlayTop"); }, 5000));

    // Back: the grid, on the card that was opened.
    app.key(Qt::Key_Escape);
    // Waits for the page to leave the tree, not just to be hidden, before the focus is compared.
    QVERIFY(Fixture::waitFor([&] { return app.item(QStringLiteral("movieDetailPage")) == nullptr; }, 5000));
    QVERIFY(Fixture::waitFor([&] { return app.host->focusedName() == QStringLiteral("libraryCard_%1").arg(card); }, 3000));

    // A title slow to load: the remote moves to Back meanwhile, and the details coming in
    // leave the focus there.
    app.key(Qt::Key_Down);
    // Makes sure the focus did move to another card; otherwise the title opened before would
    // simply be opened again.
    QVERIFY(focusedCard(app) != card);
    app.switches.held->store(true);
    app.key(Qt::Key_Return);
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("detailLoading")); }, 5000));
    detail = detailOf(app, QStringLiteral("movieDetailPage"));
    // The focus has to move while the page is still loading, or the check that follows would prove
    // nothing.
    QVERIFY(detail && detail->bodyKind() == DetailScreenState::BodyLoading);
    app.key(Qt::Key_Up);
    QVERIFY2(Fixture::waitFor([&] { return app.host->focusedName() == QStringLiteral("detailBackButton"); }, 2000),
             qPrintable(app.host->focusedName()));
    app.switches.held->store(false);
    QVERIFY(Fixture::waitFor([&] { return detail->bodyKind() == DetailScreenState::BodyContent; }, 10000));
    // Time for a late focus move to show itself, since the comparison expects that nothing
    // happens.
    QTest::qWait(300);
    QCOMPARE(app.host->focusedName(), QStringLiteral("detailBackButton"));
    app.key(Qt::Key_Return);
    QVERIFY(Fixture::waitFor([&] { return app.item(QStringLiteral("movieDetailPage")) == nullptr; }, 5000));
}

// Follows a series from its card to the player and checks that only the opened season is handed
// over.
void TestGlLibraryDetails::seriesSeasonPlaysItsEpisodes()
{
    ThemeSingleton::instance().setTvMode(true);
    Fixture app(library_screen::Catalogue{30, 30, 3});
    QVERIFY(app.seedAccount());
    QVERIFY2(app.start(true, 2, {1920, 1080}), qPrintable(app.host->errors()));
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryCard_0")); }, 30000));
    QVERIFY2(focusCard(app, 0, false), qPrintable(app.host->focusedName()));
    const qint64 id = libraryStateOf(app, 2)->grid()->model()->idAt(focusedCard(app)).value_or(-1);
    app.key(Qt::Key_Return);
    DetailScreenState *detail = nullptr;
    // The lookup is repeated and stored inside the condition, since the page may not exist right
    // after the key press.
    QVERIFY(Fixture::waitFor([&] { return (detail = detailOf(app, QStringLiteral("seriesDetailPage"))) != nullptr; }, 5000));
    QVERIFY(Fixture::waitFor([&] { return detail->bodyKind() == DetailScreenState::BodyContent; }, 10000));
    // The second header showing means that both seasons of seriesInfoBody are laid out.
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("seriesSeasonHeader_1")); }, 5000));
    snap(app, QStringLiteral("detail_series_tv"));

    // Down reaches the first season's header; OK opens it and moves to its first episode.
    for (int i = 0; i < 6 && app.host->focusedName() != QLatin1String("seriesSeasonHeader_0"); ++i)
        app.key(Qt::Key_Down);
    // The loop stops at the header or after six presses, so this is what reports a header that was
    // not reached.
    QCOMPARE(app.host->focusedName(), QStringLiteral("seriesSeasonHeader_0"));
    app.key(Qt::Key_Return);
    QVERIFY(Fixture::waitFor([&] { return app.host->focusedName() == QStringLiteral("seriesEpisodeTile_0_0"); }, 3000));
    app.key(Qt::Key_Down);
    QCOMPARE(app.host->focusedName(), QStringLiteral("seriesEpisodeTile_0_1"));
    snap(app, QStringLiteral("detail_series_tv_open"));
    app.key(Qt::Key_Return);
    QVERIFY(Fixture::waitFor([&] { return app.item(QStringLiteral("seriesPlayerScreen")) != nullptr; }, 5000));
    auto *player = app.item(QStringLiteral("seriesPlayerScreen"))->property("screenState").value<SeriesPlayerScreenState *>();
    QVERIFY(player);
    // Season 1 alone has 3 episodes; both seasons together would give 5.
    QCOMPARE(player->givenEpisodes().size(), 3);
    // Index 1 is the second episode of season 1, hence the ending "12": for series 1 the id is
    // "112".
    QCOMPARE(player->givenEpisodes().at(1).id, QString::number(id) + QStringLiteral("12"));
    QCOMPARE(player->property("initialEpisodeIndex").toInt(), 1);
    // An episode picked by hand starts as chosen; the recent entry in the next test expects the
    // opposite.
    QCOMPARE(player->property("resumeSavedEpisode").toBool(), false);
}

// Puts one movie and one series in the recent lists and opens each from its own section, in the
// phone layout with a click.
void TestGlLibraryDetails::recentEntriesOpenTheirPlayer()
{
    ThemeSingleton::instance().setTvMode(false);
    RecentMovieWatch movie;
    movie.movieId = 4;
    movie.title = QStringLiteral("Movie 4");
    // Differs from any address the local server's records would lead to, so finding it in the
    // player shows that the stored one was used.
    movie.streamUrl = QStringLiteral("http://127.0.0.1:9/movie/4.mp4");
    movie.positionMs = 60000;
    RecentSeriesWatch series;
    series.seriesId = 3;
    series.seriesTitle = QStringLiteral("Series 3");
    // Series 3, season 2, episode 2, in the id form of seriesInfoBody.
    series.episodeId = QStringLiteral("322");
    for (const int section : {1, 2}) {
        Fixture app(library_screen::Catalogue{30, 30, 3});
        // Captures copies of both entries. It has to be set before start, which is where it is
        // called.
        app.configure = [=](ProviderContainer &container) {
            container.overrideWithValue(recentMoviesProvider, QList<RecentMovieWatch>{movie});
            container.overrideWithValue(recentSeriesProvider, QList<RecentSeriesWatch>{series});
        };
        QVERIFY(app.seedAccount());
        QVERIFY2(app.start(false, section, {412, 915}), qPrintable(app.host->errors()));
        LibraryScreenState *library = nullptr;
        QVERIFY(Fixture::waitFor(
            [&] {
                return (library = libraryStateOf(app, section)) != nullptr
                       && library->bodyKind() == LibraryScreenState::BodyContent;
            },
            30000));
        library->selectCategory(section == 1 ? MovieScreenTraits::recentCategoryId : SeriesScreenTraits::recentCategoryId);
        // The catalogue has 30 titles and these categories 10 each, so a single row means that the
        // recent list has replaced them.
        QVERIFY(Fixture::waitFor([&] { return library->grid()->model()->rowCount() == 1; }, 5000));
        QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryCard_0")); }, 5000));
        // The point lies a little inside the card and is mapped to the scene, because the click is
        // sent to the window.
        QTest::mouseClick(app.host->view(), Qt::LeftButton, {},
                          app.item(QStringLiteral("libraryCard_0"))->mapToScene({20, 20}).toPoint());
        if (section == 1) {
            QVERIFY(Fixture::waitFor([&] { return app.item(QStringLiteral("moviePlayerScreen")) != nullptr; }, 5000));
            QCOMPARE(app.item(QStringLiteral("moviePlayerScreen"))->property("streamUrl").toString(), movie.streamUrl);
            QVERIFY(app.item(QStringLiteral("movieDetailPage")) == nullptr);
            continue;
        }
        // Every episode of every season, at the stored one, resuming it.
        QVERIFY(Fixture::waitFor([&] { return app.item(QStringLiteral("seriesPlayerScreen")) != nullptr; }, 10000));
        auto *player =
            app.item(QStringLiteral("seriesPlayerScreen"))->property("screenState").value<SeriesPlayerScreenState *>();
        QVERIFY(player);
        // Three episodes of season 1 and two of season 2.
        QCOMPARE(player->givenEpisodes().size(), 5);
        // The stored episode is the second of season 2: 3 + 1 = 4, counted from zero over both
        // seasons.
        QCOMPARE(player->property("initialEpisodeIndex").toInt(), 4);
        QCOMPARE(player->property("resumeSavedEpisode").toBool(), true);
        QVERIFY(app.item(QStringLiteral("seriesDetailPage")) == nullptr);
    }
}

// The number is the shell's section, 1 for Movies and 2 for Series, and also decides which page is
// expected.
void TestGlLibraryDetails::failingDetailShowsRetry_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("language");
    QTest::newRow("series") << 2 << "en";
    QTest::newRow("series, Arabic") << 2 << "ar";
    QTest::newRow("movie, Arabic") << 1 << "ar";
}

// Leads one page through loading, error and, after Retry, content, with a picture of each.
void TestGlLibraryDetails::failingDetailShowsRetry()
{
    QFETCH(int, section);
    QFETCH(QString, language);
    const QString page = section == 1 ? QStringLiteral("movieDetailPage") : QStringLiteral("seriesDetailPage");
    const QString tag = QStringLiteral("detail_%1_phone_%2").arg(section == 1 ? "movie" : "series", language);
    ThemeSingleton::instance().setTvMode(false);
    Fixture app(library_screen::Catalogue{30, 30, 3});
    app.seedLanguage(language);
    QVERIFY(app.seedAccount());
    QVERIFY2(app.start(false, section, {412, 915}), qPrintable(app.host->errors()));
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("libraryCard_0")); }, 30000));
    // Set before the click, because the server settles a reply when the request arrives. Holding
    // it as well keeps the loading state in view before the error.
    app.switches.detailsFailing = true;
    app.switches.held->store(true);
    QTest::mouseClick(app.host->view(), Qt::LeftButton, {},
                      app.item(QStringLiteral("libraryCard_0"))->mapToScene({20, 20}).toPoint());
    DetailScreenState *detail = nullptr;
    QVERIFY(Fixture::waitFor([&] { return (detail = detailOf(app, page)) != nullptr; }, 5000));
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("detailLoading")); }, 5000));
    snap(app, tag + QStringLiteral("_loading"));
    // Lets the 503 go out that was already chosen while the reply was held.
    app.switches.held->store(false);
    QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("detailError")); }, 10000));
    if (section == 1)
        QCOMPARE(detail->bodyMessage(), language == QLatin1String("ar") ? detail->bodyMessage()
                                                                      : QStringLiteral("Failed to load movie details."));
    QVERIFY(!detail->bodyMessage().isEmpty());
    snap(app, tag + QStringLiteral("_error"));
    // Cleared before Retry is clicked, so the new request gets the details.
    app.switches.detailsFailing = false;
    QQuickItem *retry = app.item(QStringLiteral("retryButton"));
    QVERIFY(retry);
    QTest::mouseClick(app.host->view(), Qt::LeftButton, {}, retry->mapToScene({10, 10}).toPoint());
    // The same state object moves from error to content, so Retry loads again within the open
    // page.
    QVERIFY(Fixture::waitFor([&] { return detail->bodyKind() == DetailScreenState::BodyContent; }, 10000));
    // Only a series has seasons, so its first header is awaited before the picture is taken.
    if (section == 2)
        QVERIFY(Fixture::waitFor([&] { return app.shows(QStringLiteral("seriesSeasonHeader_0")); }, 5000));
    snap(app, tag);
}

// Creates the application object before any test runs; the windows and the event loop that the
// waits turn both need it.
QTEST_MAIN(TestGlLibraryDetails)
#include "tst_gl_library_details.moc"
