/*
 * Drives the application from its first screen to the exit question with key presses and clicks,
 * and checks focus, visible items, stored preferences and server requests along the way. Each test
 * builds its own AppWalk::Fixture and seeds what must already exist (account, interface mode,
 * language) before start(), because the first screens depend on it. After an input whose effect
 * may take time, a test polls with runUntil() up to a limit, and only then asserts details or
 * takes a screenshot. The tests share just the quit counter, which init() resets and the quit
 * handler increments.
 */
#include "app_walk_remote.h"

#include "config/app_config.h"
#include "config/app_settings.h"
#include "platform/async/clock.h"
#include "presentation/screens/home/nav_index.h"
#include "presentation/screens/startup/exit_confirmation.h"

#include <QQuickWindow>
#include <QScopeGuard>
#include <QSGRendererInterface>
#include <QTest>

#include "qml_module_import.h"

using namespace std::chrono_literals;

namespace {

// The fixture's player API with two live channels whose streams are missing.
std::optional<TestSupport::ScriptedResponse> deadChannelsPlayerApi(const TestSupport::RecordedRequest &request)
{
    using TestSupport::ScriptedResponse;
    // A request without an action gives an empty string here, matches neither live action and goes
    // on to the fixture's usual answer.
    const QString action = request.query.queryItemValue(QStringLiteral("action"));
    if (request.path == QLatin1String("/player_api.php")) {
        // The category id "3" ties the two answers together: both streams carry it, so both
        // channels are listed under News.
        if (action == QLatin1String("get_live_categories"))
            return ScriptedResponse::json("[{\"category_id\":\"3\",\"category_name\":\"News\"}]");
        if (action == QLatin1String("get_live_streams"))
            return ScriptedResponse::json("[{\"stream_id\":31,\"name\":\"Dead One\",\"category_id\":\"3\"},"
                                          "{\"stream_id\":32,\"name\":\"Dead Two\",\"category_id\":\"3\"}]");
    }
    // Everything but the two live lists keeps the fixture's answer, so the account and the other
    // sections work as in the other tests.
    return AppWalk::answerPlayerApi(request);
}

// The back keys of a remote: Escape and the remote's Back.
void addBackKeyRows()
{
    // The column type must be the one QFETCH names in the tests, hence the casts of the Qt::Key
    // values to int in the rows.
    QTest::addColumn<int>("backKey");
    QTest::newRow("escape") << int(Qt::Key_Escape);
    QTest::newRow("remote back") << int(Qt::Key_Back);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and runs a test once per row of
// the matching _data slot. A failed QVERIFY or QCOMPARE returns from the slot at once, so later
// steps may rely on earlier ones having held.
class TestAppWalk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As the application: libmpv's render API needs OpenGL.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    }

    void init()
    {
        // init() runs before each test and each data row. The tests compare the count exactly, so
        // a quit left over from an earlier row would make a wait for m_quits == 1 fail.
        m_quits = 0;
        // Exit is only counted, so a test can go on after choosing it, even starting the
        // application again as firstStartKeyWalk does.
        ExitConfirmation::setQuitHandler([this] { ++m_quits; });
    }
    // The handler captures this, so it is taken back after each test; Qt Test calls cleanup()
    // after a failed test too.
    void cleanup() { ExitConfirmation::setQuitHandler({}); }

    // First start in the TV interface with arrows, OK and back only: the mode question, the
    // splash, the launcher's synchronisation, each of the four sections, and the exit question.
    void firstStartKeyWalk()
    {
        // No mode is seeded here, which is what brings up the mode question; the tests that call
        // seedMode() go past it.
        AppWalk::Fixture app;
        app.seedAccount();
        QVERIFY(app.start({1920, 1080}));

        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("appUiModeSelectionScreen")); }));
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("app_mode_tv"); }));
        QVERIFY(app.screenshot(QStringLiteral("01_mode_selection_tv")));
        app.key(Qt::Key_Right);
        QCOMPARE(app.focusedName(), QStringLiteral("app_mode_mobile"));
        QVERIFY(
            app.item(QStringLiteral("appModeHint"))->property("text").toString().contains(QStringLiteral("mobile")));
        // Moving between the cards is only a preview: the hint text follows the focus, but nothing
        // is stored until OK is pressed.
        QVERIFY(!app.preferences().values().contains(QStringLiteral("app_ui_mode_v1")));
        app.key(Qt::Key_Left);
        QCOMPARE(app.focusedName(), QStringLiteral("app_mode_tv"));
        app.key(Qt::Key_Return);
        // The stored value is polled rather than compared at once, so the test does not depend on
        // the preference being written within the key press itself.
        QVERIFY(app.runUntil([&] {
            return app.preferences().values().value(QStringLiteral("app_ui_mode_v1")) == QStringLiteral("tv");
        }));

        // The splash holds for 8 seconds, whatever the account does meanwhile.
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("splashScreen")); }, 2s));
        app.run(1s);
        QVERIFY(app.screenshot(QStringLiteral("02_splash_tv")));
        // With the second before the screenshot this makes about 6 of the 8 seconds, so the splash
        // must still be up and the launcher must not exist yet.
        app.run(5s);
        QVERIFY(app.shows(QStringLiteral("splashScreen")));
        QVERIFY(!app.item(QStringLiteral("startupLauncherScreen")));

        // The launcher runs the synchronisation, then shows the tiles with the first focused.
        QVERIFY(app.runUntil([&] { return app.item(QStringLiteral("startupLauncherScreen")); }, 20s));
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("startup_section_0"); }));
        // Focus reaches the first tile only after the synchronisation, so the percentage must
        // already be at its end here; no further wait is needed.
        QCOMPARE(app.item(QStringLiteral("syncPercent"))->property("text").toString(), QStringLiteral("100%"));
        QVERIFY(app.screenshot(QStringLiteral("03_launcher_tv")));
        // At least five requests must have reached the scripted server, which shows that the
        // launcher's 100% stands for real traffic.
        QVERIFY(app.server().requestCount() > 4);

        // Launcher -> Movies.
        app.key(Qt::Key_Right);
        QCOMPARE(app.focusedName(), QStringLiteral("startup_section_1"));
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("section_page_1")); }));
        QVERIFY(app.shows(QStringLiteral("sections_shell_sidebar_0")));
        // Tile, page and navigation index use the same number: startup_section_1 opens
        // section_page_1 and sets the provider to 1. Reading the provider checks the state as well
        // as what is drawn.
        QCOMPARE(app.container()->read(navIndexProvider), 1);
        QVERIFY(app.screenshot(QStringLiteral("04_shell_movies_tv")));

        // Back: the hub, Movies focused and selected.
        app.key(Qt::Key_Escape);
        // The hub puts the focus on the section just left, not on the first tile. The next steps
        // count on it: a single Right from Movies is Series.
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("home_section_1"); }));
        QVERIFY(app.screenshot(QStringLiteral("05_home_tv")));

        // Hub -> Series, back; -> Settings, back; -> Live TV.
        app.key(Qt::Key_Right);
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("section_page_2")); }));
        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("home_section_2"); }));
        app.key(Qt::Key_Right);
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("section_page_3")); }));
        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("home_section_3"); }));
        // One press more than needed: 3 to 2 to 1 to 0, and the fourth must leave the focus on 0.
        // A row that wrapped round would end on 3 again.
        for (int i = 0; i < 4; ++i)
            app.key(Qt::Key_Left);
        QCOMPARE(app.focusedName(), QStringLiteral("home_section_0"));
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("section_page_0")); }));
        QCOMPARE(app.container()->read(navIndexProvider), 0);

        // The sidebar: to Settings and open it; Live TV's page stays alive.
        app.key(Qt::Key_Left);
        // Only entering the sidebar is checked, not which entry takes the focus; the loop below
        // works from whichever it is.
        QVERIFY(app.focusedName().startsWith(QStringLiteral("sections_shell_sidebar_")));
        // The bound keeps a stuck focus from looping for ever: after four presses the loop ends
        // and the comparison below reports where the focus stopped.
        for (int i = 0; i < 4 && app.focusedName() != QStringLiteral("sections_shell_sidebar_3"); ++i)
            app.key(Qt::Key_Down);
        QCOMPARE(app.focusedName(), QStringLiteral("sections_shell_sidebar_3"));
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("section_page_3")); }));
        // item() instead of shows(): the page has to exist still, not to be the one on view.
        QVERIFY(app.item(QStringLiteral("section_page_0")));
        QCOMPARE(app.container()->read(navIndexProvider), 3);
        QVERIFY(app.screenshot(QStringLiteral("06_shell_settings_tv")));

        // Back to the hub, back again: the exit question; back closes it, Exit quits.
        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("home_section_3"); }));
        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("exitDialogCancel"); }));
        QVERIFY(app.screenshot(QStringLiteral("07_exit_dialog_tv")));
        app.key(Qt::Key_Escape);
        // Closing the question must return the focus to the tile it came from, without counting a
        // quit.
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("home_section_3"); }));
        QCOMPARE(m_quits, 0);
        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("exitDialogCancel"); }));
        // The question opens on Cancel each time, so a stray OK does not quit; Exit takes one
        // deliberate arrow first.
        app.key(Qt::Key_Right);
        QCOMPARE(app.focusedName(), QStringLiteral("exitDialogExit"));
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return m_quits == 1; }, 5s));

        // The next start keeps the mode: no question, straight to the splash.
        app.stop();
        QVERIFY(app.start({1920, 1080}));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("splashScreen")); }, 10s));
        QVERIFY(!app.item(QStringLiteral("appUiModeSelectionScreen")));
    }

    // While the start-up synchronisation still runs no tile has focus: back asks to exit all
    // the same, by Escape and by the remote's Back.
    void backDuringSyncAsksToExit_data() { addBackKeyRows(); }
    void backDuringSyncAsksToExit()
    {
        QFETCH(int, backKey);
        AppWalk::Fixture app;
        app.seedAccount();
        app.seedMode(QStringLiteral("tv"));
        // Only the film list is held back, by 6 seconds, which keeps the synchronisation running
        // once the launcher is up. The other answers pass through unchanged, and so does an empty
        // optional, which cannot be delayed.
        app.server().setHandler([](const TestSupport::RecordedRequest &request) {
            auto answer = AppWalk::answerPlayerApi(request);
            if (answer && request.query.queryItemValue(QStringLiteral("action")) == QLatin1String("get_vod_streams"))
                return std::optional(answer->withDelayBeforeHeaders(6s));
            return answer;
        });
        QVERIFY(app.start({1920, 1080}));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("startupLauncherScreen")); }, 20s));
        app.run(1s);
        // This is the precondition of the test: if a tile already had the focus, the
        // synchronisation would be over and the back key would prove nothing about it.
        QVERIFY(!app.focusedName().startsWith(QStringLiteral("startup_section_")));
        app.key(backKey);
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("exitDialogCancel"); }, 5s));
        app.key(backKey);
        QVERIFY(app.runUntil([&] { return !app.shows(QStringLiteral("exitDialogCancel")); }, 5s));
        QCOMPARE(m_quits, 0);
        // The question must not have stopped the synchronisation: once closed, the launcher still
        // finishes and focuses its first tile.
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("startup_section_0"); }, 70s));
    }

    // Arabic in the TV interface: everything mirrors and the tile arrows swap.
    void arabicTv()
    {
        AppWalk::Fixture app;
        app.seedAccount();
        app.seedMode(QStringLiteral("tv"));
        app.seedLanguage(QStringLiteral("ar"));
        // Counted after seeding, so that requests made by the seeding itself do not matter; the
        // comparison after the first frame is then about start() alone.
        const int seeded = app.server().requestCount();
        QVERIFY(app.start({1920, 1080}));
        // The first frame is drawn before the account is checked with the provider.
        QVERIFY(app.firstFrameDrawn());
        QCOMPARE(app.server().requestCount(), seeded);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("splashScreen")); }, 10s));
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("startup_section_0"); }, 70s));
        QVERIFY(app.screenshot(QStringLiteral("11_launcher_tv_ar")));
        QQuickItem *first = app.item(QStringLiteral("startup_section_0"));
        QQuickItem *second = app.item(QStringLiteral("startup_section_1"));
        // Both origins are mapped to scene coordinates, so the comparison holds whatever parents
        // the tiles have. Mirrored, the first tile lies to the right of the second.
        QVERIFY(first->mapToScene({0, 0}).x() > second->mapToScene({0, 0}).x());
        // The first tile is at the right edge now, so Right has nowhere to go and the focus stays;
        // Left is the way to the second tile.
        app.key(Qt::Key_Right);
        QCOMPARE(app.focusedName(), QStringLiteral("startup_section_0"));
        app.key(Qt::Key_Left);
        QCOMPARE(app.focusedName(), QStringLiteral("startup_section_1"));
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("section_page_1")); }));
        QVERIFY(app.screenshot(QStringLiteral("12_shell_movies_tv_ar")));
        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("home_section_1"); }));
        QVERIFY(app.screenshot(QStringLiteral("13_home_tv_ar")));
        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("exitDialogCancel"); }));
        QVERIFY(app.screenshot(QStringLiteral("14_exit_dialog_tv_ar")));
        // The dialog mirrors too: Cancel at the start (right), Exit after it, reached by Left.
        QQuickItem *cancel = app.item(QStringLiteral("exitDialogCancel"));
        QQuickItem *exit = app.item(QStringLiteral("exitDialogExit"));
        QVERIFY(cancel->mapToScene({0, 0}).x() > exit->mapToScene({0, 0}).x());
        app.key(Qt::Key_Left);
        QCOMPARE(app.focusedName(), QStringLiteral("exitDialogExit"));
        app.key(Qt::Key_Right);
        QCOMPARE(app.focusedName(), QStringLiteral("exitDialogCancel"));
    }

    // The mobile interface, in English and in Arabic: the launcher, the shell with its bottom bar.
    void mobile_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("ar") << QStringLiteral("ar");
    }
    void mobile()
    {
        QFETCH(QString, language);
        AppWalk::Fixture app;
        app.seedAccount();
        app.seedMode(QStringLiteral("mobile"));
        app.seedLanguage(language);
        QVERIFY(app.start({412, 915}));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("splashScreen")); }, 10s));
        // The language is part of the file name so that the second row does not overwrite the
        // pictures of the first.
        QVERIFY(app.screenshot(QStringLiteral("21_splash_mobile_") + language));
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("startup_section_0"); }, 70s));
        QVERIFY(app.screenshot(QStringLiteral("22_launcher_mobile_") + language));
        app.click(app.item(QStringLiteral("startup_section_2")));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("section_page_2")); }));
        QVERIFY(app.shows(QStringLiteral("bottomNavigationBar")));
        // The two kinds of navigation exclude each other: the mobile shell shows the bottom bar
        // and no sidebar.
        QVERIFY(!app.shows(QStringLiteral("sections_shell_sidebar_0")));
        QVERIFY(app.screenshot(QStringLiteral("23_shell_series_mobile_") + language));
        app.click(app.item(QStringLiteral("bottom_nav_0")));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("section_page_0")); }));
        QCOMPARE(app.container()->read(navIndexProvider), 0);
        QVERIFY(app.screenshot(QStringLiteral("24_shell_live_mobile_") + language));

        // The platform's back (Escape on a desktop): the hub, then the exit question; back
        // closes it, Exit quits.
        app.key(Qt::Key_Escape);
        // Both conditions are needed, since the hub could be visible while the shell is still
        // being removed; the next Escape is meant for the hub alone.
        QVERIFY(app.runUntil(
            [&] { return app.shows(QStringLiteral("homeScreen")) && !app.item(QStringLiteral("sectionsShell")); }));
        QVERIFY(app.screenshot(QStringLiteral("25_home_mobile_") + language));
        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("exitDialogCancel"); }));
        QVERIFY(app.screenshot(QStringLiteral("26_exit_dialog_mobile_") + language));
        app.key(Qt::Key_Escape);
        // Any hub tile will do here, unlike in the TV walk, where the exact tile is checked.
        QVERIFY(app.runUntil([&] { return app.focusedName().startsWith(QStringLiteral("home_section_")); }));
        QCOMPARE(m_quits, 0);
        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("exitDialogCancel"); }));
        app.click(app.item(QStringLiteral("exitDialogExit")));
        QVERIFY(app.runUntil([&] { return m_quits == 1; }, 5s));
    }

    // Back from a library after a search on the on-screen keyboard: the hub with the library's
    // tile, then the exit question; never the launcher.
    void backFromSearchReachesTheHub_data() { addBackKeyRows(); }
    void backFromSearchReachesTheHub()
    {
        QFETCH(int, backKey);
        AppWalk::Fixture app;
        app.seedAccount();
        app.seedMode(QStringLiteral("tv"));
        QVERIFY(app.start({1920, 1080}));
        QVERIFY(AppWalk::reachesLauncher(app));
        QVERIFY(AppWalk::arrowTo(app, QStringLiteral("startup_section_1")));
        app.key(Qt::Key_Return);
        QVERIFY2(AppWalk::searchByRemote(app, QStringLiteral("sec")), qPrintable(app.focusedName()));
        // One remaining item shows that the typed text has really filtered the grid, so the back
        // key below is pressed after a finished search.
        QVERIFY(app.runUntil([&] { return AppWalk::libraryGridCount(app) == 1; }, 10s));
        // The focus must have left the on-screen keyboard for the search box, otherwise the back
        // key would be tested from the wrong place.
        QVERIFY2(app.runUntil([&] { return app.focusedName() == QStringLiteral("librarySearchBox"); }, 5s),
                 qPrintable(app.focusedName()));
        app.key(backKey);
        QVERIFY2(app.runUntil([&] { return app.focusedName() == QStringLiteral("home_section_1"); }, 10s),
                 qPrintable(app.focusedName()));
        // The pause gives a late navigation or focus change time to show itself; the hub's tile
        // must still hold the focus afterwards.
        app.run(2s);
        QCOMPARE(app.focusedName(), QStringLiteral("home_section_1"));
        app.key(backKey);
        QVERIFY2(app.runUntil([&] { return app.focusedName() == QStringLiteral("exitDialogCancel"); }, 5s),
                 qPrintable(app.focusedName()));
        QVERIFY(!app.item(QStringLiteral("startupLauncherScreen")));
    }

    // First start on a phone-sized window: the mobile card is chosen and kept.
    void firstStartChoosesMobile()
    {
        AppWalk::Fixture app;
        app.seedAccount();
        QVERIFY(app.start({412, 915}));
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("app_mode_tv"); }));
        QVERIFY(app.screenshot(QStringLiteral("20_mode_selection_phone")));
        // In the narrow window the second card is reached with Down; in the 1920 by 1080 window it
        // is Right. The TV card has the first focus in both.
        app.key(Qt::Key_Down);
        QCOMPARE(app.focusedName(), QStringLiteral("app_mode_mobile"));
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] {
            return app.preferences().values().value(QStringLiteral("app_ui_mode_v1")) == QStringLiteral("mobile");
        }));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("splashScreen")); }, 10s));
    }

    // A provisioned device whose provisioning server takes every request and never answers:
    // the boot screen and the wait after the splash say what they wait for, and the login
    // screen shows within a minute, also when API_BASE_URL names a second silent server.
    void silentProvisioningServer_data()
    {
        QTest::addColumn<bool>("secondServer");
        QTest::newRow("default address") << false;
        QTest::newRow("and a silent API_BASE_URL") << true;
    }
    void silentProvisioningServer()
    {
        QFETCH(bool, secondServer);
        TestSupport::ScriptedHttpServer provisioning;
        TestSupport::ScriptedHttpServer configured;
        // Both servers share this handler: it accepts any request and leaves it without an answer,
        // so only the application's own time limits can end the wait.
        const auto hang = [](const TestSupport::RecordedRequest &) { return TestSupport::ScriptedResponse::hang(); };
        provisioning.setHandler(hang);
        configured.setHandler(hang);
        const QByteArray oldUrl = qgetenv(AppSettings::provisioningUrlVariable);
        qputenv(AppSettings::provisioningUrlVariable, provisioning.baseUrl().toUtf8());
        if (secondServer)
            AppConfig::setEnvironment({{QStringLiteral("API_BASE_URL"), configured.baseUrl()}});
        // A failed check returns early, so the environment is put back by a guard. It is declared
        // before the Fixture and therefore runs after the Fixture is destroyed, while both
        // servers, declared earlier still, are alive.
        const auto restore = qScopeGuard([&] {
            AppConfig::setEnvironment({});
            qputenv(AppSettings::provisioningUrlVariable, oldUrl);
        });

        AppWalk::Fixture app;
        app.seedMode(QStringLiteral("tv"));
        // The map is read, extended and written back whole, which keeps the seeded mode in it. No
        // account is seeded, so the playlist has to come from the provisioning server.
        QVariantMap values = app.preferences().values();
        values.insert(QStringLiteral("playback_token"), QStringLiteral("dev-token-5518"));
        app.preferences().setValues(values);
        // Taken before start(), so the minute checked below includes the boot screen and the
        // splash.
        const qint64 started = Clock::instance().nowMs();
        QVERIFY(app.start({1920, 1080}));

        QVERIFY(app.runUntil([&] { return provisioning.requestCount() == 1; }, 5s));
        QVERIFY(app.shows(QStringLiteral("bootSplashScreen")));
        QCOMPARE(app.item(QStringLiteral("splashStatus"))->property("text").toString(),
                 QStringLiteral("Asking the provisioning server for this device's playlist..."));
        QVERIFY(app.screenshot(QStringLiteral("05_boot_waiting_tv")));

        // Either page ends the splash: the loading page while something is still being asked, or
        // the login screen if nothing is.
        QVERIFY(app.runUntil(
            [&] { return app.shows(QStringLiteral("authLoadingPage")) || app.shows(QStringLiteral("loginScreen")); },
            90s));
        if (secondServer) {
            // The splash is over while the configured server is still being asked.
            QCOMPARE(app.item(QStringLiteral("authLoadingPage"))->property("status").toString(),
                     QStringLiteral("Asking the provisioning server for this device's account..."));
            QVERIFY(app.screenshot(QStringLiteral("06_auth_waiting_tv")));
        }
        // The wait is far longer than the permitted minute on purpose: a start of 75 seconds gets
        // through here and then fails below with its measured time, instead of a bare timeout.
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("loginScreen")); }, 300s));
        const qint64 waited = Clock::instance().nowMs() - started;
        qInfo("login screen after %lld ms", waited);
        QVERIFY2(waited <= 60000, qPrintable(QString::number(waited)));
        // The silent default address was not asked again for managed credentials.
        QCOMPARE(provisioning.requestCount(), 3);
        // The second server runs in both rows but is named by API_BASE_URL only in one, so it must
        // see one request there and none in the other.
        QCOMPARE(configured.requestCount(), secondServer ? 1 : 0);
    }

    // The fullscreen page on a dead channel: with the error box's Retry focused by the remote,
    // Up and Down still zap.
    void fullscreenDeadChannelRetryZaps()
    {
        AppWalk::Fixture app;
        app.server().setHandler(deadChannelsPlayerApi);
        app.seedAccount();
        app.seedMode(QStringLiteral("tv"));
        QVERIFY(app.start({1920, 1080}));
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("startup_section_0"); }, 70s));
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("tvCategoriesPanel")); }, 20s));
        // News, below the favourites folder; its first channel, then the preview.
        app.item(QStringLiteral("tvCategoriesPanel"))->forceActiveFocus();
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Return);
        app.item(QStringLiteral("tvChannelsPanel"))->forceActiveFocus();
        app.key(Qt::Key_Return);
        // The error box must first appear in the preview; only then is the channel known to be
        // dead before going fullscreen.
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("playerRetryButton")); }, 40s));
        app.item(QStringLiteral("playerSurface"))->forceActiveFocus();
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("fullscreenPlayerPage")); }, 10s));
        QQuickItem *page = app.item(QStringLiteral("fullscreenPlayerPage"));
        const auto retryShown = [&] {
            // The preview has a button of the same name, so the search is limited to the
            // fullscreen page. The result is null until the error box has been built, hence the
            // check before isVisible().
            QQuickItem *retry = AppWalk::findItemNamed(page, QStringLiteral("playerRetryButton"));
            return retry && retry->isVisible();
        };
        QVERIFY(app.runUntil(retryShown, 40s));
        app.key(Qt::Key_Right);
        QCOMPARE(app.focusedName(), QStringLiteral("playerRetryButton"));
        QVERIFY(app.screenshot(QStringLiteral("31_fullscreen_dead_retry")));
        QQuickItem *name = AppWalk::findItemNamed(page, QStringLiteral("topBarName"));
        QVERIFY(name);
        // Reads the label anew on each call, from the first child of the name item, and gives an
        // empty string while there is no child.
        const auto shownName = [&] {
            const auto labels = name->childItems();
            return labels.isEmpty() ? QString() : labels.constFirst()->property("text").toString();
        };
        // The names are compared with each other and not with a fixed text: Down must change the
        // label and Up must bring this one back.
        const QString before = shownName();
        app.key(Qt::Key_Down);
        QVERIFY2(app.runUntil([&] { return shownName() != before; }, 5s), qPrintable(before));
        QVERIFY(app.shows(QStringLiteral("fullscreenPlayerPage")));
        // The second channel is dead too, so its own error box is awaited and Retry focused again;
        // that way Up is also pressed from Retry and not from the bare page.
        QVERIFY(app.runUntil(retryShown, 40s));
        app.key(Qt::Key_Right);
        QCOMPARE(app.focusedName(), QStringLiteral("playerRetryButton"));
        app.key(Qt::Key_Up);
        QVERIFY2(app.runUntil([&] { return shownName() == before; }, 5s), qPrintable(shownName()));
    }

private:
    // Quits asked for in the current test or data row; incremented by the handler that init()
    // installs.
    int m_quits = 0;
};

// The Q_OBJECT class lives in this source file and not in a header, so the generated .moc has to
// be included after it.
QTEST_MAIN(TestAppWalk)
#include "tst_gl_app_walk.moc"
