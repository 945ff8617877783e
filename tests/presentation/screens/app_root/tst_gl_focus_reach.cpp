// Every arrow from every focus stop of every built screen, by real key events on the real
// window, in English and in Arabic: each visible, enabled focus stop must be reachable. A new
// screen adds itself as a step of a flow below (or a new flow), calling reachable().

#include "app_walk_fixture.h"
#include "support/focus_reachability.h"

#include "presentation/screens/startup/exit_confirmation.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include "qml_module_import.h"

using namespace std::chrono_literals;

namespace {

// The fixture's player API with two live channels whose streams are missing (dead channels:
// the preview shows its error box with Retry), or with a live catalogue that fails to load.
std::optional<TestSupport::ScriptedResponse> focusReachPlayerApi(const TestSupport::RecordedRequest &request,
                                                                 bool liveFails)
{
    using TestSupport::ScriptedResponse;
    const QString action = request.query.queryItemValue(QStringLiteral("action"));
    if (request.path == QLatin1String("/player_api.php")) {
        if (action == QLatin1String("get_live_categories"))
            return liveFails ? ScriptedResponse::text("down", 500)
                             : ScriptedResponse::json("[{\"category_id\":\"3\",\"category_name\":\"News\"}]");
        if (action == QLatin1String("get_live_streams"))
            return liveFails
                       ? ScriptedResponse::text("down", 500)
                       : ScriptedResponse::json("[{\"stream_id\":31,\"name\":\"Dead One\",\"category_id\":\"3\"},"
                                                "{\"stream_id\":32,\"name\":\"Dead Two\",\"category_id\":\"3\"}]");
    }
    return AppWalk::answerPlayerApi(request);
}

} // namespace

class TestFocusReach : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The walk waits a fixed time after every key and outlasts the suite's five minutes;
        // it runs on request until it waits for an idle scene instead.
        if (!qEnvironmentVariableIsSet("ORVANE_FOCUS_REACH"))
            QSKIP("set ORVANE_FOCUS_REACH=1 to run the full reachability walk");
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    }
    void init()
    {
        ExitConfirmation::setQuitHandler([this] { ++m_quits; });
    }
    void cleanup() { ExitConfirmation::setQuitHandler({}); }

    void firstStart_data() { languages(); }
    // The interface-mode question.
    void firstStart()
    {
        QFETCH(QString, language);
        AppWalk::Fixture app;
        app.seedLanguage(language);
        QVERIFY(app.start({1920, 1080}));
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("app_mode_tv"); }));
        reachable(app, QStringLiteral("mode_choice_") + language);
    }

    void signedIn_data() { languages(); }
    // The launcher, its exit question, the hub, the shell, Live TV with a dead channel playing
    // and its fullscreen page.
    void signedIn()
    {
        QFETCH(QString, language);
        AppWalk::Fixture app;
        app.server().setHandler([](const TestSupport::RecordedRequest &r) { return focusReachPlayerApi(r, false); });
        app.seedAccount();
        app.seedMode(QStringLiteral("tv"));
        app.seedLanguage(language);
        QVERIFY(app.start({1920, 1080}));
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("startup_section_0"); }, 70s));
        reachable(app, QStringLiteral("launcher_") + language);

        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("exitDialogCancel"); }));
        reachable(app, QStringLiteral("exit_question_") + language);
        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("startup_section_0"); }));

        // The shell on Movies, then the hub.
        app.item(QStringLiteral("startup_section_1"))->forceActiveFocus();
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("section_page_1")); }));
        QVERIFY2(app.runUntil([&] { return app.focusedName().startsWith(QStringLiteral("sections_shell_")); }, 5s),
                 qPrintable(app.focusedName()));
        reachable(app, QStringLiteral("shell_") + language);
        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("home_section_1"); }));
        reachable(app, QStringLiteral("hub_") + language);

        // Live TV: the channels, then a dead channel playing (its error box and Retry).
        app.item(QStringLiteral("home_section_0"))->forceActiveFocus();
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("tvCategoriesPanel")); }, 20s));
        app.run(1s);
        reachable(app, QStringLiteral("live_tv_") + language);
        // The favourites folder opens first: News below it.
        app.item(QStringLiteral("tvCategoriesPanel"))->forceActiveFocus();
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil(
            [&] {
                return app.item(QStringLiteral("tvChannelsPanel"))->property("trailing").toString()
                       == QStringLiteral("2");
            },
            20s));
        app.item(QStringLiteral("tvChannelsPanel"))->forceActiveFocus();
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("playerRetryButton")); }, 40s));
        app.item(QStringLiteral("tvChannelsPanel"))->forceActiveFocus();
        app.run(300ms);
        reachable(app, QStringLiteral("live_tv_dead_channel_") + language);

        // Fullscreen on the dead channel (OK on the preview): Retry is a stop there too.
        app.item(QStringLiteral("playerSurface"))->forceActiveFocus();
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("fullscreenPlayerPage")); }, 10s));
        QVERIFY(app.runUntil(
            [&] {
                QQuickItem *page = app.item(QStringLiteral("fullscreenPlayerPage"));
                QQuickItem *retry = page ? AppWalk::findItemNamed(page, QStringLiteral("playerRetryButton")) : nullptr;
                return retry && retry->isVisible();
            },
            20s));
        // Retry took the focus when it appeared: the only stop on the page.
        QCOMPARE(app.focusedName(), QStringLiteral("playerRetryButton"));
        reachable(app, QStringLiteral("fullscreen_") + language);
    }

    void liveTvFailing_data() { languages(); }
    // Live TV whose catalogue fails: the error view and its retry.
    void liveTvFailing()
    {
        QFETCH(QString, language);
        AppWalk::Fixture app;
        app.server().setHandler([](const TestSupport::RecordedRequest &r) { return focusReachPlayerApi(r, true); });
        app.seedAccount();
        app.seedMode(QStringLiteral("tv"));
        app.seedLanguage(language);
        QVERIFY(app.start({1920, 1080}));
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("startup_section_0"); }, 70s));
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("section_page_0")); }, 20s));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("retryButton")); }, 60s));
        reachable(app, QStringLiteral("live_tv_failed_") + language);
    }

    void signIn_data() { languages(); }
    // The login screen with no account yet, and the on-screen keyboard over it.
    void signIn()
    {
        QFETCH(QString, language);
        AppWalk::Fixture app;
        app.seedMode(QStringLiteral("tv"));
        app.seedLanguage(language);
        QVERIFY(app.start({1920, 1080}));
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("loginLanguageSelector"); }, 20s));
        reachable(app, QStringLiteral("login_") + language);

        app.item(QStringLiteral("login_server_field"))->forceActiveFocus();
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("tvKeyboardPreview")); }, 5s));
        QVERIFY(app.runUntil([&] { return app.focusedName().startsWith(QStringLiteral("key_")); }, 5s));
        reachable(app, QStringLiteral("keyboard_") + language);
    }

private:
    static void languages()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("ar") << QStringLiteral("ar");
    }

    // Walks every arrow from every stop of the screen on show; fails with the walk's report.
    static void reachable(AppWalk::Fixture &app, const QString &screen)
    {
        (void)app.screenshot(QStringLiteral("reach_") + screen);
        const TestSupport::FocusWalk walk = TestSupport::walkArrows(app.window(), [&] { app.run(100ms); });
        QVERIFY2(walk.complete(), qPrintable(screen + QStringLiteral("\n") + walk.report()));
    }

    int m_quits = 0;
};

QTEST_MAIN(TestFocusReach)
#include "tst_gl_focus_reach.moc"
