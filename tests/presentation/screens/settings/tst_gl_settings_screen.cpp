/*
 * Runs the whole application in an OpenGL window against the scripted player server and walks
 * through Settings by remote keys, by touch and for screenshots. openSettings seeds the storage,
 * starts the app and goes through the launcher tile, so the tests begin on the loaded page. From
 * there a step is an input followed by a wait with runUntil, because focus, dialogs and storage
 * change only while the event loop runs. Items are found by object name, and a name has to be
 * looked up again once the page it belongs to has been rebuilt.
 */
#include "presentation/screens/app_root/app_walk_fixture.h"
#include "presentation/screens/settings/settings_fixture.h"

#include "presentation/controllers/library_providers.h"
#include "presentation/services/favorites_storage.h"
#include "support/focus_reachability.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include "qml_module_import.h"

using namespace std::chrono_literals;

namespace {

// Makes the end of a coroutine visible to runUntil, which can only poll a condition. The flag is
// set after the task has finished, so it must outlive the task; if the task throws, it stays
// false.
QCoro::Task<> runAndFlag(QCoro::Task<> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

// The application on Settings, signed in as the fixture's account.
bool openSettings(AppWalk::Fixture &app, QSize size, const QString &mode, const QString &language = {})
{
    // Nobody changes this script later, so its flags stay false and the server answers normally
    // throughout.
    const auto script = std::make_shared<SettingsTest::ServerScript>();
    app.server().setHandler([script](const TestSupport::RecordedRequest &request) {
        return SettingsTest::answerPlayerApi(*script, request);
    });
    // The account, mode and language must be in storage before start(), which is when the app
    // reads them.
    app.seedAccount();
    app.seedMode(mode);
    if (!language.isEmpty())
        app.seedLanguage(language);
    if (!app.start(size))
        return false;
    // Waits first for the tile to exist and then, below, for it to be usable: a click on a hidden
    // or disabled tile would be lost.
    if (!app.runUntil([&] { return app.item(QStringLiteral("startup_section_3")) != nullptr; }, 70s))
        return false;
    QQuickItem *tile = app.item(QStringLiteral("startup_section_3"));
    if (!app.runUntil([&] { return tile->isVisible() && tile->isEnabled(); }, 30s))
        return false;
    app.click(tile);
    return app.runUntil([&] { return app.shows(QStringLiteral("settingsModeCard")); }, 10s);
}

// A hidden bar counts as no message, so text left over from an earlier one is not taken for a new
// one.
QString snackText(AppWalk::Fixture &app)
{
    QQuickItem *text = app.item(QStringLiteral("settingsSnackBarText"));
    return text && text->isVisible() ? text->property("text").toString() : QString();
}

} // namespace

class TestSettingsScreenGl : public QObject {
    Q_OBJECT

private slots:
    // Qt Quick takes the graphics API only before the first window is made, so this belongs here
    // and not in the single tests.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL); }

    // The TV interface by remote keys: focus starts on the mode field, every stop is reachable
    // by arrows, the favourites are cleared after the question, Arabic turns the page around.
    void remoteWalk()
    {
        AppWalk::Fixture app;
        QVERIFY(openSettings(app, {1920, 1080}, QStringLiteral("tv")));
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("settingsModeField"); }));
        // A card that filled the 1920 wide page would be far wider than 1000.
        QVERIFY(app.item(QStringLiteral("settingsSessionCard"))->width() < 1000); // two columns

        // The callback gives the app 100 ms to move the focus before the walk looks where it is.
        const TestSupport::FocusWalk walk = TestSupport::walkArrows(app.window(), [&] { app.run(100ms); });
        QVERIFY2(walk.complete(), qPrintable(walk.report()));
        // Named as well, because a button missing from the page altogether is not something the
        // walk's own result has to show.
        QVERIFY(walk.reached.contains(QStringLiteral("settingsReloadButton")));
        QVERIFY(walk.reached.contains(QStringLiteral("settingsLogoutButton")));

        // A live favourite to clear.
        const auto favorites = app.container()->read(favoritesStorageProvider);
        // The id and name are those of the one live stream the scripted server lists.
        FavoriteLiveChannel channel;
        channel.id = 31;
        channel.name = QStringLiteral("News One");
        bool saved = false;
        QCoro::Task<> saving = runAndFlag(favorites->saveFavoriteLiveChannels({channel}), &saved);
        QVERIFY(app.runUntil([&] { return saved; }));

        // Focus is set directly here and below; that the arrows can reach these stops was shown by
        // the walk above.
        app.item(QStringLiteral("settingsClearFavoritesButton"))->forceActiveFocus();
        app.key(Qt::Key_Return);
        // The question opens with Cancel focused, so a second press of OK by accident deletes
        // nothing. Right is needed to get to the confirming button.
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("confirmDialogCancel"); }));
        QCOMPARE(app.item(QStringLiteral("confirmDialogContent"))->property("text").toString(),
                 QStringLiteral("Remove all favorites from Live TV, Movies and Series?"));
        app.key(Qt::Key_Right);
        QCOMPARE(app.focusedName(), QStringLiteral("confirmDialogConfirm"));
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return snackText(app) == QStringLiteral("Favorites were cleared."); }));
        std::optional<QList<FavoriteLiveChannel>> left;
        // The storage and the result pointer are parameters, not captures: a coroutine copies its
        // parameters into its own frame, while captures live in the lambda object.
        auto read = [](std::shared_ptr<FavoritesStorage> storage,
                       std::optional<QList<FavoriteLiveChannel>> *out) -> QCoro::Task<> {
            QCoro::Task<QList<FavoriteLiveChannel>> reading = storage->getFavoriteLiveChannels();
            *out = co_await std::move(reading);
        };
        QCoro::Task<> reading = read(favorites, &left);
        // The optional stays empty until the read has finished, which keeps "not read yet" apart
        // from "read, and no favourites".
        QVERIFY(app.runUntil([&] { return left.has_value(); }));
        QVERIFY(left->isEmpty());
        // The closed dialog hands the focus back to the button that opened it; without that a
        // remote user would have no place on the page.
        QCOMPARE(app.focusedName(), QStringLiteral("settingsClearFavoritesButton"));

        // The add-account dialog: OK on the server field opens the on-screen keyboard; cancelling
        // it keeps what was typed and gives the field its focus back; back closes the dialog.
        app.item(QStringLiteral("settingsAddAccountButton"))->forceActiveFocus();
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("settingsAddAccountServer"); }));
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("tvKeyboardKeys")); }));
        // Sent to the window like a key of a real keyboard, while the on-screen keys are open.
        QTest::keyClick(app.window(), Qt::Key_H, Qt::NoModifier);
        app.run(300ms);
        // This Escape closes only the on-screen keyboard. The dialog below needs its own one
        // further down.
        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return !app.shows(QStringLiteral("tvKeyboardKeys")); }));
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("settingsAddAccountServer"); }));
        QCOMPARE(app.item(QStringLiteral("settingsAddAccountServer"))->property("text").toString(),
                 QStringLiteral("h"));
        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return !app.shows(QStringLiteral("settingsAddAccountTitle")); }));
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("settingsAddAccountButton"); }));

        // The language menu: English, French, Arabic.
        app.item(QStringLiteral("settingsLanguageField"))->forceActiveFocus();
        // The menu opens on the current entry, English, so two steps down land on the third,
        // Arabic.
        app.key(Qt::Key_Return);
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return QGuiApplication::layoutDirection() == Qt::RightToLeft; }));
        // The direction and the field's text are waited for separately, as one can change before
        // the other.
        QVERIFY(app.runUntil([&] {
            QQuickItem *value = app.item(QStringLiteral("settingsLanguageFieldValue"));
            return value && value->property("text").toString() == QStringLiteral("العربية");
        }));
        QVERIFY(app.screenshot(QStringLiteral("settings_walk_tv_ar")));

        // The interface mode: TV, then Mobile; the shell turns to its bottom bar.
        app.item(QStringLiteral("settingsModeField"))->forceActiveFocus();
        // Up and Down do not depend on the reading direction, so the same keys work although the
        // page is now turned around.
        app.key(Qt::Key_Return);
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("bottomNavigationBar")); }));
        // Also checks that the choice was written to the preferences; the changed shell alone
        // would not prove that it survives a restart.
        QCOMPARE(app.preferences().values().value(QStringLiteral("app_ui_mode_v1")).toString(),
                 QStringLiteral("mobile"));
    }

    // The phone by touch: an account added by its get.php link becomes the signed-in one (the
    // home flow is built afresh for it), then logging out shows the login screen.
    void touchAddByLinkAndLogout()
    {
        AppWalk::Fixture app;
        QVERIFY(openSettings(app, {412, 915}, QStringLiteral("mobile")));
        app.click(app.item(QStringLiteral("settingsAddAccountButton")));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("settingsAddAccountTitle")); }));
        // The second segment switches the dialog from the server fields to the link field.
        app.click(app.item(QStringLiteral("settingsAddAccountModeSegment_1")));
        // The text is set as a property, without typing. In the link pw%2B2 stands for "pw+2"; if
        // the app did not decode it, the server would refuse the account.
        app.item(QStringLiteral("settingsAddAccountM3u"))
            ->setProperty("text",
                          app.server().baseUrl()
                              + QStringLiteral("/get.php?username=second&password=pw%2B2&type=m3u_plus&output=ts"));
        app.click(app.item(QStringLiteral("settingsAddAccountSubmit")));
        AuthController *auth = app.container()->notifier(authControllerProvider);
        QVERIFY(app.runUntil([&] {
            const auto session = auth->currentSession();
            return session && session->credentials.username == SettingsTest::kSecondUser;
        }));
        // Gives -1 while the list has no value yet, so that "still loading" cannot pass for an
        // empty list.
        const auto accounts = [&] {
            const auto value = app.container()->read(savedAccountsProvider);
            return value.value() ? int(value.value()->size()) : -1;
        };
        QVERIFY(app.runUntil([&] { return accounts() == 2; }));

        // The new account's flow starts at the launcher; Settings again, then log out.
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("startup_section_3")); }, 30s));
        // Looked up anew, since the home flow was rebuilt and the tile clicked in openSettings
        // belonged to the old one.
        QQuickItem *tile = app.item(QStringLiteral("startup_section_3"));
        QVERIFY(app.runUntil([&] { return tile->isEnabled(); }, 30s));
        app.click(tile);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("settingsLogoutButton")); }));
        // Waits for both account rows before swiping: a row that arrives later would make the page
        // longer and move the button.
        QVERIFY(app.runUntil([&] {
            QQuickItem *row = app.item(QStringLiteral("settingsAccountRow_0"));
            return row && app.item(QStringLiteral("settingsAccountRow_1"));
        }));
        // Scrolled down by a swipe to the bottom of the page.
        QQuickItem *scroller = app.item(QStringLiteral("settingsScroller"));
        // Each swipe goes from y = 700 to y = 200 in ten moves of 50, 16 ms apart. Four of them
        // cover up to 2000 pixels, and the second after each lets the flick run out.
        for (int i = 0; i < 4; ++i) {
            const QPoint from(206, 700);
            QTest::mousePress(app.window(), Qt::LeftButton, Qt::NoModifier, from);
            for (int step = 1; step <= 10; ++step)
                QTest::mouseMove(app.window(), from - QPoint(0, step * 50), 16);
            QTest::mouseRelease(app.window(), Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 500), 16);
            app.run(1s);
        }
        // Proves that the swipes really scrolled the page and were not taken by a card under the
        // finger.
        QVERIFY(scroller->property("contentY").toDouble() > 300);
        app.click(app.item(QStringLiteral("settingsLogoutButton")));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("loginScreen")); }, 20s));
        // Logging out ends the session but keeps both saved accounts.
        QCOMPARE(accounts(), 2);
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("language");
        QTest::newRow("tv_1920_en") << QSize(1920, 1080) << "tv"
                                    << "en";
        QTest::newRow("mobile_1920_en") << QSize(1920, 1080) << "mobile"
                                        << "en";
        QTest::newRow("mobile_412_en") << QSize(412, 915) << "mobile"
                                       << "en";
        QTest::newRow("tv_1920_ar") << QSize(1920, 1080) << "tv"
                                    << "ar";
        QTest::newRow("mobile_412_ar") << QSize(412, 915) << "mobile"
                                       << "ar";
    }
    // Every card and dialog, for a person to look at.
    void screenshots()
    {
        // Asked before the app is started, so an ordinary run loses no time on these rows.
        if (qEnvironmentVariableIsEmpty("ORVANE_SCREENSHOT_DIR"))
            QSKIP("set ORVANE_SCREENSHOT_DIR to take the screenshots");
        QFETCH(QSize, size);
        QFETCH(QString, mode);
        QFETCH(QString, language);
        // Gives names such as settings_tv_1920x1080_en, to which each shot adds its number, so the
        // files of different rows do not overwrite each other.
        const QString tag =
            QStringLiteral("settings_%1_%2x%3_%4").arg(mode).arg(size.width()).arg(size.height()).arg(language);
        AppWalk::Fixture app;
        QVERIFY(openSettings(app, size, mode, language));
        app.run(1s);
        QVERIFY(app.screenshot(tag + QStringLiteral("_1_top")));
        QQuickItem *scroller = app.item(QStringLiteral("settingsScroller"));
        // The furthest the page can scroll. It is held at 0 for content lower than the view, as
        // 900 in a view of 1080 would give -180.
        const double bottom = std::max(0.0, scroller->property("contentHeight").toDouble() - scroller->height());
        scroller->setProperty("contentY", bottom / 2);
        QVERIFY(app.screenshot(tag + QStringLiteral("_2_middle")));
        scroller->setProperty("contentY", bottom);
        QVERIFY(app.screenshot(tag + QStringLiteral("_3_bottom")));

        // Opens a confirm dialog, takes its picture and leaves it by Escape, so nothing is removed
        // or cleared and the next shots see the same page. The button must already be scrolled
        // into view, because it is clicked.
        const auto dialog = [&](const QString &button, const QString &shot) {
            QQuickItem *it = app.item(button);
            QVERIFY(it);
            app.click(it);
            QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("confirmDialogConfirm")); }));
            QVERIFY(app.screenshot(tag + shot));
            app.key(Qt::Key_Escape);
            QVERIFY(app.runUntil([&] { return !app.shows(QStringLiteral("confirmDialogConfirm")); }));
        };
        // Taken while the page is still at the bottom; the next two buttons need it back at the
        // top.
        dialog(QStringLiteral("settingsRemoveAccount_0"), QStringLiteral("_4_remove_active"));
        scroller->setProperty("contentY", 0);
        app.run(300ms);
        dialog(QStringLiteral("settingsClearHistoryButton"), QStringLiteral("_5_clear_history"));
        dialog(QStringLiteral("settingsClearFavoritesButton"), QStringLiteral("_6_clear_favorites"));

        app.click(app.item(QStringLiteral("settingsAddAccountButton")));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("settingsAddAccountTitle")); }));
        QVERIFY(app.screenshot(tag + QStringLiteral("_7_add_xtream")));
        // Submitting with empty fields shows what is missing. The dialog stays open, and the steps
        // below go on in it.
        app.click(app.item(QStringLiteral("settingsAddAccountSubmit")));
        QVERIFY(app.screenshot(tag + QStringLiteral("_8_add_missing")));
        app.click(app.item(QStringLiteral("settingsAddAccountModeSegment_1")));
        // This link carries no user name or password, so it cannot sign in by itself. Submitting
        // it fills the server field instead.
        app.item(QStringLiteral("settingsAddAccountM3u"))
            ->setProperty("text", QStringLiteral("http://panel.example:8080/live/playlist.m3u?token=x"));
        QVERIFY(app.screenshot(tag + QStringLiteral("_9_add_m3u")));
        app.click(app.item(QStringLiteral("settingsAddAccountSubmit")));
        // Only the link's scheme, host and port reach the server field.
        QCOMPARE(app.item(QStringLiteral("settingsAddAccountServer"))->property("text").toString(),
                 QStringLiteral("http://panel.example:8080"));
        QVERIFY(app.screenshot(tag + QStringLiteral("_10_add_autofilled")));
        // Cancelled, so the example server is never saved or contacted as an account.
        app.click(app.item(QStringLiteral("settingsAddAccountCancel")));
        QVERIFY(app.runUntil([&] { return !app.shows(QStringLiteral("settingsAddAccountTitle")); }));

        app.click(app.item(QStringLiteral("settingsReloadButton")));
        // Any message will do here: the reload asks the server again, and the picture shows how it
        // ended.
        QVERIFY(app.runUntil([&] { return !snackText(app).isEmpty(); }, 20s));
        QVERIFY(app.screenshot(tag + QStringLiteral("_11_reloaded")));
    }
};

QTEST_MAIN(TestSettingsScreenGl)
#include "tst_gl_settings_screen.moc"
