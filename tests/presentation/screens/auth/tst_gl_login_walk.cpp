/*
 * Walks the real login page in a window against scripted HTTP servers on this machine, in its
 * phone and TV forms. A test sets the server's handler, seeds mode, language or accounts, and only
 * then starts the app, which reads them on its way to the login page. From there it acts through
 * clicks, keys or the on-screen keyboard and waits with runUntil for the page to follow, because
 * the answers arrive asynchronously. XtreamProvider plays the account server, and changing its
 * answers between two starts turns a saved account from accepted to refused. Screenshots are taken
 * along the way.
 */
#include "presentation/screens/app_root/app_walk_remote.h"

#include "platform/async/clock.h"
#include "support/log_capture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTcpServer>
#include <QTest>

#include "qml_module_import.h"

using namespace std::chrono_literals;
using TestSupport::RecordedRequest;
using TestSupport::ScriptedResponse;
using AppWalk::arrowTo;
using AppWalk::fieldText;
using AppWalk::fill;
using AppWalk::isFocusedIn;
using AppWalk::pressDone;
using AppWalk::pressKey;
using AppWalk::reachesLauncher;
using AppWalk::typeOnScreen;

namespace {

// The user this file's provider accepts. It is separate from AppWalk::kUser, which the tests with
// seeded accounts name in full.
const QString kUser = QStringLiteral("walker");
// Inner blank and a plus: both must reach the provider as typed.
const QString kPassword = QStringLiteral("se cret+9");

// A query value as a form decodes it: "+" is a blank, "%2B" a plus.
QString formValue(const RecordedRequest &request, const QString &key)
{
    // The fully encoded form keeps "+" and "%2B" apart. Blanks must be put in before
    // percent-decoding: "se+cret%2B9" becomes "se cret%2B9" and then "se cret+9". The other way
    // round, the real plus would turn into a blank as well.
    QString raw = request.query.queryItemValue(key, QUrl::FullyEncoded);
    raw.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(raw.toUtf8());
}

// The provider: one good account (refused while `refusing`), an expired one, one whose server
// answers a web page, and the catalogue the launcher loads.
struct XtreamProvider {
    // Read at each request. The handlers hold the provider by reference, so a test can flip this
    // between two starts without setting a new handler.
    bool refusing = false;

    std::optional<ScriptedResponse> answer(const RecordedRequest &request) const
    {
        if (request.path != QLatin1String("/player_api.php"))
            return std::nullopt;
        const QString user = formValue(request, QStringLiteral("username"));
        const QString password = formValue(request, QStringLiteral("password"));
        // The two special users are matched by name alone, before the credential check, which
        // would otherwise refuse them as unknown. Their password and the refusing flag play no
        // part.
        if (user == QLatin1String("webpage"))
            return ScriptedResponse::bytes("<!DOCTYPE html><html><body><h1>Welcome</h1></body></html>", "text/html");
        if (user == QLatin1String("lapsed"))
            return ScriptedResponse::json("{\"user_info\":{\"auth\":1,\"status\":\"Expired\"},\"server_info\":{}}");
        // Covers a wrong user, a wrong password and an account refused for now; the app cannot
        // tell these apart, as the answer is the same.
        if (user != kUser || password != kPassword || refusing)
            return ScriptedResponse::json("{\"user_info\":{\"auth\":0}}");
        const QString action = request.query.queryItemValue(QStringLiteral("action"));
        // A request without an action is the sign-in itself. Those with an action ask for the
        // catalogue, and they too pass the credential check above.
        if (action.isEmpty())
            return ScriptedResponse::json(
                "{\"user_info\":{\"auth\":1,\"status\":\"Active\",\"exp_date\":\"1900000000\","
                "\"max_connections\":\"2\",\"is_trial\":\"0\"},\"server_info\":{}}");
        if (action == QLatin1String("get_vod_categories"))
            return ScriptedResponse::json("[{\"category_id\":\"1\",\"category_name\":\"Action\"}]");
        if (action == QLatin1String("get_vod_streams"))
            return ScriptedResponse::json(
                "[{\"stream_id\":11,\"name\":\"First\",\"container_extension\":\"mkv\",\"category_id\":\"1\"}]");
        if (action == QLatin1String("get_series_categories"))
            return ScriptedResponse::json("[{\"category_id\":\"7\",\"category_name\":\"Kids\"}]");
        if (action == QLatin1String("get_series"))
            return ScriptedResponse::json("[{\"series_id\":5,\"name\":\"Show\",\"category_id\":\"7\"}]");
        // Any other action gets an empty list, which is valid JSON, so the launcher can load
        // without a script for each request it makes.
        return ScriptedResponse::json("[]");
    }
};

// A local address where nothing listens.
QString unreachableServer()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Port 0 let the system choose a free port. It has to be read before close, because a server
    // that no longer listens reports 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

} // namespace

class TestLoginWalk : public QObject {
    Q_OBJECT

private slots:
    // Qt takes the graphics API only before the first window is made, so this belongs in
    // initTestCase, which runs ahead of the tests.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL); }

    // Mobile: each failure shows its message and keeps the form; then the three fields sign in.
    void mobileFieldsAndFailures()
    {
        // Created before the app, so that lines written during start and sign-in are captured too.
        TestSupport::LogCapture log;
        AppWalk::Fixture app;
        XtreamProvider provider;
        app.server().setHandler([&provider](const RecordedRequest &r) { return provider.answer(r); });
        app.seedMode(QStringLiteral("mobile"));
        QVERIFY(app.start({412, 915}));
        // The long limit leaves room for the splash, which holds for 8 s before the login page can
        // come.
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("login_server_field")); }, 20s));
        // A phone without saved accounts shows no saved-accounts section.
        QVERIFY(!app.shows(QStringLiteral("savedAccountsSection")));
        QVERIFY(app.screenshot(QStringLiteral("31_login_mobile_en")));

        // Up and Down walk the controls, also from a text field.
        app.click(app.item(QStringLiteral("login_server_field")));
        QVERIFY(isFocusedIn(app, QStringLiteral("login_server_field")));
        // The server field has the text cursor here, so this shows that a single-line field passes
        // Up and Down on instead of keeping them.
        app.key(Qt::Key_Down);
        QVERIFY(isFocusedIn(app, QStringLiteral("login_username_field")));
        app.key(Qt::Key_Up);
        QVERIFY(isFocusedIn(app, QStringLiteral("login_server_field")));

        // An empty field: the snack bar and the gate's message, and the same form stays.
        fill(app, QStringLiteral("login_server_field"), app.server().baseUrl());
        // Only the server is filled in; user name and password are still empty, which is what the
        // form must object to.
        app.click(app.item(QStringLiteral("login_submit")));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("loginSnackBar")); }, 5s));
        QCOMPARE(app.item(QStringLiteral("loginSnackBarText"))->property("text").toString(),
                 QStringLiteral("Please fill in all required fields."));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("loginGateMessage")); }, 5s));
        QVERIFY(app.screenshot(QStringLiteral("34_login_mobile_snack_en")));
        // The snack bar goes after its time.
        QVERIFY(app.runUntil([&] { return !app.shows(QStringLiteral("loginSnackBar")); }, 6s));

        // Another language relabels the page and keeps what was typed.
        app.click(app.item(QStringLiteral("loginLanguageSelector")));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("login_language_fr")); }, 5s));
        app.click(app.item(QStringLiteral("login_language_fr")));
        QVERIFY(app.runUntil(
            [&] {
                return app.item(QStringLiteral("loginLanguageLabel"))->property("text").toString()
                       == QStringLiteral("Francais");
            },
            5s));
        QCOMPARE(fieldText(app, QStringLiteral("login_server_field")), app.server().baseUrl());
        // Back to English, since the later pictures of this test are filed as English ones.
        app.click(app.item(QStringLiteral("loginLanguageSelector")));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("login_language_en")); }, 5s));
        app.click(app.item(QStringLiteral("login_language_en")));

        struct Attempt {
            QString server;
            QString user;
            QString password;
            QString message;
        };
        const QString good = app.server().baseUrl();
        // Each row fails at a different point. "se cret+8" gets auth 0; "lapsed" signs in but is
        // Expired; the unreachable server refuses the connection, so the provider sees no request;
        // "webpage" gets HTML where JSON is expected. Neighbouring rows need different messages,
        // because the wait below would otherwise end at once on the text left by the row before.
        const QList<Attempt> attempts{
            {good, kUser, QStringLiteral("se cret+8"), QStringLiteral("Invalid server URL, username, or password.")},
            {good, QStringLiteral("lapsed"), kPassword,
             QStringLiteral("Your IPTV account has expired or is disabled.")},
            {unreachableServer(), kUser, kPassword, QStringLiteral("Network error. Check your internet connection.")},
            {good, QStringLiteral("webpage"), kPassword, QStringLiteral("Unable to parse server response.")},
        };
        for (const Attempt &attempt : attempts) {
            fill(app, QStringLiteral("login_server_field"), attempt.server);
            fill(app, QStringLiteral("login_username_field"), attempt.user);
            fill(app, QStringLiteral("login_password_field"), attempt.password);
            app.click(app.item(QStringLiteral("login_submit")));
            QVERIFY2(app.runUntil(
                         [&] {
                             // Looked up again on each poll and checked for null, because the
                             // message may be absent while the sign-in runs.
                             QQuickItem *message = app.item(QStringLiteral("loginGateMessage"));
                             return message && message->isVisible()
                                    && message->property("text").toString() == attempt.message;
                         },
                         30s),
                     qPrintable(attempt.message));
            // What was typed must survive the failure, the password included, so that the user can
            // correct one field and try again.
            QCOMPARE(fieldText(app, QStringLiteral("login_server_field")), attempt.server);
            QCOMPARE(fieldText(app, QStringLiteral("login_username_field")), attempt.user);
            QCOMPARE(fieldText(app, QStringLiteral("login_password_field")), attempt.password);
        }
        QVERIFY(app.screenshot(QStringLiteral("32_login_mobile_failed_en")));

        // The last attempt left the webpage user in the form, so the fields are filled afresh with
        // the good account.
        fill(app, QStringLiteral("login_server_field"), good);
        fill(app, QStringLiteral("login_username_field"), kUser);
        fill(app, QStringLiteral("login_password_field"), kPassword);
        // Hidden until asked for.
        QCOMPARE(app.item(QStringLiteral("login_password_field"))->property("obscureText").toBool(), true);
        app.click(app.item(QStringLiteral("login_password_visibility")));
        QCOMPARE(app.item(QStringLiteral("login_password_field"))->property("obscureText").toBool(), false);
        // Submitted while the password is visible; showing it must not change what is sent.
        app.click(app.item(QStringLiteral("login_submit")));
        QVERIFY(reachesLauncher(app));
        // Checks the accepted password and the mistyped one, since a failed sign-in must not write
        // its password to the log either.
        QVERIFY(log.linesRevealing({kPassword, QStringLiteral("se cret+8")}).isEmpty());
    }

    // Mobile: a get.php link pasted into the M3U field signs in.
    void mobilePastedLink()
    {
        AppWalk::Fixture app;
        XtreamProvider provider;
        app.server().setHandler([&provider](const RecordedRequest &r) { return provider.answer(r); });
        app.seedMode(QStringLiteral("mobile"));
        QVERIFY(app.start({412, 915}));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("login_mode_m3u")); }, 20s));
        app.click(app.item(QStringLiteral("login_mode_m3u")));
        QVERIFY(app.shows(QStringLiteral("login_m3u_field")));
        QVERIFY(!app.shows(QStringLiteral("login_server_field")));
        // The link carries the password percent-encoded: "se%20cret%2B9" is "se cret+9". The
        // sign-in succeeds only if the app decodes the link and encodes the value again for its
        // own request.
        QGuiApplication::clipboard()->setText(app.server().baseUrl()
                                              + QStringLiteral("/get.php?username=walker&password=se%20cret%2B9"
                                                               "&type=m3u_plus&output=ts"));
        app.click(app.item(QStringLiteral("login_m3u_field")));
        // Sent to the window, so the paste lands in whichever item has focus; the click before it
        // puts focus in the link field.
        QTest::keyClick(app.window(), Qt::Key_V, Qt::ControlModifier);
        // Lets the paste reach the field before its text is read.
        app.run(300ms);
        QVERIFY(fieldText(app, QStringLiteral("login_m3u_field")).contains(QStringLiteral("get.php")));
        QVERIFY(app.screenshot(QStringLiteral("33_login_mobile_m3u_en")));
        app.click(app.item(QStringLiteral("login_submit")));
        QVERIFY(reachesLauncher(app));
    }

    // TV with the remote only: arrows, OK, back and the on-screen keyboard; then the saved
    // account signs in with one OK, and is removed after the question.
    void tvRemoteOnly()
    {
        TestSupport::LogCapture log;
        AppWalk::Fixture app;
        XtreamProvider provider;
        app.server().setHandler([&provider](const RecordedRequest &r) { return provider.answer(r); });
        app.seedMode(QStringLiteral("tv"));
        QVERIFY(app.start({1920, 1080}));
        // On TV the page opens with focus on the language selector. Waiting for that gives the
        // arrow keys a known place to start from.
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("loginLanguageSelector"); }, 20s));
        QVERIFY(app.shows(QStringLiteral("savedAccountsEmpty")));
        QVERIFY(app.screenshot(QStringLiteral("41_login_tv_en")));

        // Server: typed on the keyboard, Done moves on to the user name.
        QVERIFY(arrowTo(app, QStringLiteral("login_server_field")));
        // OK on a field opens the on-screen keyboard; the preview showing is the sign that it is
        // ready for typing.
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("tvKeyboardPreview")); }, 5s));
        const QString server = app.server().baseUrl().mid(QStringLiteral("http://").size());
        QVERIFY(typeOnScreen(app, server));
        QVERIFY(app.screenshot(QStringLiteral("42_login_tv_keyboard_en")));
        QVERIFY(pressDone(app));
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("login_username_field"); }, 5s));
        QCOMPARE(fieldText(app, QStringLiteral("login_server_field")), server);

        // User name: back keeps what was typed and returns to the field; Backspace cuts one.
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("tvKeyboardPreview")); }, 5s));
        QVERIFY(typeOnScreen(app, kUser + QStringLiteral("x")));
        // Escape plays the remote's Back key. Here it closes the keyboard only; the login page
        // stays.
        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("login_username_field"); }, 5s));
        QCOMPARE(fieldText(app, QStringLiteral("login_username_field")), kUser + QStringLiteral("x"));
        // The keyboard is closed by now, so this Backspace acts on the focused field itself and
        // takes off the extra x.
        app.key(Qt::Key_Backspace);
        QCOMPARE(fieldText(app, QStringLiteral("login_username_field")), kUser);

        // Password: hidden in the keyboard too; Done signs in.
        QVERIFY(arrowTo(app, QStringLiteral("login_password_field")));
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("tvKeyboardPreview")); }, 5s));
        QVERIFY(typeOnScreen(app, kPassword));
        // Looks for "cret", a piece of the password without the blank or the plus, so that a
        // preview showing only part of it is caught as well.
        QVERIFY(!app.item(QStringLiteral("tvKeyboardPreview"))
                     ->property("text")
                     .toString()
                     .contains(QStringLiteral("cret")));
        // Password is the last field, so Done submits the form and the submit button is not
        // pressed at all.
        QVERIFY(pressDone(app));
        QVERIFY(reachesLauncher(app));
        QVERIFY(log.linesRevealing({kPassword}).isEmpty());

        // The next start finds the account refused: the login page lists it.
        app.stop();
        // Flipped while the app is stopped. The sign-in with the saved account at the next start
        // then gets auth 0, which leads to the login page and not the launcher.
        provider.refusing = true;
        QVERIFY(app.start({1920, 1080}));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("saved_account_switch_0")); }, 20s));
        QCOMPARE(app.item(QStringLiteral("saved_account_name_0"))->property("text").toString(), kUser);
        QVERIFY(app.screenshot(QStringLiteral("43_login_tv_saved_en")));
        // Must be reset before OK is pressed on the row, or the saved account would be refused
        // again.
        provider.refusing = false;
        QVERIFY(arrowTo(app, QStringLiteral("saved_account_switch_0")));
        app.key(Qt::Key_Return);
        QVERIFY(reachesLauncher(app));

        // Removal: back answers no; Remove removes the account.
        app.stop();
        provider.refusing = true;
        QVERIFY(app.start({1920, 1080}));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("saved_account_remove_0")); }, 20s));
        QVERIFY(arrowTo(app, QStringLiteral("saved_account_remove_0")));
        app.key(Qt::Key_Return);
        // The question opens with focus on Cancel, so reaching Remove takes a deliberate step to
        // the side.
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("removeAccountCancel"); }, 5s));
        QCOMPARE(app.item(QStringLiteral("removeAccountPrompt"))->property("text").toString(),
                 QStringLiteral("Remove ") + kUser + QStringLiteral("?"));
        QVERIFY(app.screenshot(QStringLiteral("44_login_tv_remove_en")));
        app.key(Qt::Key_Escape);
        // Focus has to come back to the same Remove button: the next OK is sent without any arrows
        // and must open the question again.
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("saved_account_remove_0"); }, 5s));
        QVERIFY(app.shows(QStringLiteral("saved_account_switch_0")));
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("removeAccountCancel"); }, 5s));
        app.key(Qt::Key_Right);
        QCOMPARE(app.focusedName(), QStringLiteral("removeAccountConfirm"));
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("savedAccountsEmpty")); }, 10s));
        // The row must be gone from the page, not just hidden, so the lookup itself has to find
        // nothing.
        QVERIFY(!app.item(QStringLiteral("saved_account_switch_0")));
        // Focus leaves the row that went for the form's first field, in view.
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("login_server_field"); }, 5s));
        // Holding focus is not enough: the page may be scrolled down to the accounts, and the
        // field must be visible as well.
        QVERIFY(app.shows(QStringLiteral("login_server_field")));
    }

    // Two saved accounts with one user name on two servers: each row and the removal question
    // name the server too.
    void sharedUserNames_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        // The row names match the mode and language tag used in the screenshot names.
        QTest::newRow("tv_en") << QStringLiteral("tv") << QStringLiteral("en") << QSize(1920, 1080);
        QTest::newRow("mobile_en") << QStringLiteral("mobile") << QStringLiteral("en") << QSize(412, 915);
        QTest::newRow("tv_ar") << QStringLiteral("tv") << QStringLiteral("ar") << QSize(1920, 1080);
    }
    void sharedUserNames()
    {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        AppWalk::Fixture app;
        TestSupport::ScriptedHttpServer other;
        // This server gets a working provider's answers while the accounts are seeded; the
        // refusing handler replaces them only before the start.
        other.setHandler(AppWalk::answerPlayerApi);
        app.seedAccount(other.baseUrl());
        app.seedAccount();
        // Both refused at the next start: the login page lists them.
        const auto refuse = [](const RecordedRequest &) -> std::optional<ScriptedResponse> {
            return ScriptedResponse::json("{\"user_info\":{\"auth\":0}}");
        };
        // The same refusal goes to both servers, so neither account can carry the start on to the
        // launcher.
        app.server().setHandler(refuse);
        other.setHandler(refuse);
        app.seedMode(mode);
        app.seedLanguage(language);
        QVERIFY(app.start(size));
        // Rows count from 0, so the switch with number 1 appearing means that both accounts are
        // listed.
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("saved_account_switch_1")); }, 20s));
        const auto hostOf = [](const QString &url) { return QUrl(url).authority(); };
        const QString first = app.item(QStringLiteral("saved_account_name_0"))->property("text").toString();
        const QString second = app.item(QStringLiteral("saved_account_name_1"))->property("text").toString();
        // Compared as sets, because the order of the rows is not what is tested. Two equal labels
        // would collapse into one entry and fail the comparison.
        QCOMPARE(QSet<QString>({first, second}),
                 QSet<QString>({AppWalk::kUser + QStringLiteral(" (") + hostOf(app.server().baseUrl()) + u')',
                                AppWalk::kUser + QStringLiteral(" (") + hostOf(other.baseUrl()) + u')'}));
        const QString tag = mode + u'_' + language;
        QVERIFY(app.screenshot(QStringLiteral("45_login_shared_names_") + tag));
        // The TV page is worked with arrows and OK, the phone page with a click; both must end in
        // the same question.
        if (mode == QLatin1String("tv"))
            QVERIFY(arrowTo(app, QStringLiteral("saved_account_remove_1")));
        else
            app.click(app.item(QStringLiteral("saved_account_remove_1")));
        if (mode == QLatin1String("tv"))
            app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("removeAccountPrompt")); }, 5s));
        // The second row's button was pressed, so the question must carry that row's full label,
        // server included. The user name alone would not tell which account goes.
        QVERIFY(app.item(QStringLiteral("removeAccountPrompt"))->property("text").toString().contains(second));
        QVERIFY(app.screenshot(QStringLiteral("46_login_shared_names_remove_") + tag));
    }

    // The saved account is found expired at start: the login page says so and still lists it.
    void expiredAtStart_data() { sharedUserNames_data(); }
    // Runs over the same modes, languages and sizes as the shared-names test, through its data
    // function.
    void expiredAtStart()
    {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        AppWalk::Fixture app;
        app.seedAccount();
        // Unlike a refusal, this answer has auth 1 and only the status says Expired, so the app
        // must look at the status to give the right message. It is set after the account was
        // seeded.
        app.server().setHandler([](const RecordedRequest &) -> std::optional<ScriptedResponse> {
            return ScriptedResponse::json("{\"user_info\":{\"auth\":1,\"status\":\"Expired\"},\"server_info\":{}}");
        });
        app.seedMode(mode);
        app.seedLanguage(language);
        QVERIFY(app.start(size));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("loginGateMessage")); }, 20s));
        const QString text = app.item(QStringLiteral("loginGateMessage"))->property("text").toString();
        // The error texts are the same in every language.
        QCOMPARE(text, QStringLiteral("Your IPTV account has expired or is disabled."));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("saved_account_switch_0")); }, 5s));
        QVERIFY(app.screenshot(QStringLiteral("47_login_expired_") + mode + u'_' + language));
    }

    // The login page in Arabic, both interfaces: it mirrors.
    void arabic_data()
    {
        // The language is fixed to Arabic here, so a row needs only the mode and the window size.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QSize>("size");
        QTest::newRow("tv") << QStringLiteral("tv") << QSize(1920, 1080);
        QTest::newRow("mobile") << QStringLiteral("mobile") << QSize(412, 915);
    }
    void arabic()
    {
        QFETCH(QString, mode);
        QFETCH(QSize, size);
        AppWalk::Fixture app;
        XtreamProvider provider;
        app.server().setHandler([&provider](const RecordedRequest &r) { return provider.answer(r); });
        app.seedMode(mode);
        app.seedLanguage(QStringLiteral("ar"));
        QVERIFY(app.start(size));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("login_server_field")); }, 20s));
        // The number comes from the mode: TV gives 51_login_tv_ar, mobile 52_login_mobile_ar. The
        // later pictures go on in pairs, 53 and 54, then 55 and 56.
        QVERIFY(app.screenshot(QStringLiteral("5%1_login_%2_ar").arg(mode == QLatin1String("tv") ? 1 : 2).arg(mode)));
        // Only the TV page is checked for the order of its two cards. Scene x grows to the right
        // whatever the language, so the larger x is the card further right.
        if (mode == QLatin1String("tv")) {
            // The info card stands at the start, on the right.
            QVERIFY(app.item(QStringLiteral("loginInfoCard"))->mapToScene({0, 0}).x()
                    > app.item(QStringLiteral("loginFormCard"))->mapToScene({0, 0}).x());
        }
        // The language menu mirrors as well: the current language's tick stands at the start.
        app.click(app.item(QStringLiteral("loginLanguageSelector")));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("login_language_ar")); }, 5s));
        QVERIFY(app.screenshot(QStringLiteral("5%1_login_language_%2_ar").arg(mode == QLatin1String("tv") ? 3 : 4).arg(mode)));
        QQuickItem *row = app.item(QStringLiteral("login_language_ar"));
        QQuickItem *tick = nullptr;
        QQuickItem *label = nullptr;
        // Searches the row's children at every depth. An icon counts only while visible, because a
        // row may hold a tick that is not shown.
        for (QQuickItem *part : row->findChildren<QQuickItem *>()) {
            if (part->inherits("QQuickText"))
                label = part;
            else if (part->inherits("AppIcon") && part->isVisible())
                tick = part;
        }
        // Both parts are used through their pointers next, so a row without a label or a visible
        // tick has to fail here.
        QVERIFY(tick && label);
        // The tick's left edge must lie beyond the label's right edge, which is the label's x plus
        // its width. Comparing left edges alone would let the two overlap.
        QVERIFY(tick->mapToScene({0, 0}).x() > label->mapToScene({label->width(), 0}).x());

        // A saved account the server now refuses: the removal question mirrors too.
        app.stop();
        // The order matters: a working provider while the account is seeded, then the refusal,
        // then the start. The account is thus saved but turned down, and the login page lists it.
        app.server().setHandler(AppWalk::answerPlayerApi);
        app.seedAccount();
        app.server().setHandler(
            [](const RecordedRequest &) { return ScriptedResponse::json("{\"user_info\":{\"auth\":0}}"); });
        QVERIFY(app.start(size));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("saved_account_remove_0")); }, 20s));
        if (mode == QLatin1String("tv")) {
            QVERIFY(arrowTo(app, QStringLiteral("saved_account_remove_0")));
            app.key(Qt::Key_Return);
        } else {
            app.click(app.item(QStringLiteral("saved_account_remove_0")));
        }
        // Focus is awaited on the phone as well, where the question was opened by a click.
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("removeAccountCancel"); }, 5s));
        QVERIFY(app.screenshot(QStringLiteral("5%1_login_remove_%2_ar").arg(mode == QLatin1String("tv") ? 5 : 6).arg(mode)));
        // Cancel at the start (right), Remove after it; the texts start at the right.
        QVERIFY(app.item(QStringLiteral("removeAccountCancel"))->mapToScene({0, 0}).x()
                > app.item(QStringLiteral("removeAccountConfirm"))->mapToScene({0, 0}).x());
        // The effective alignment is the one left after mirroring. The plain horizontalAlignment
        // property keeps its unmirrored value and would not show whether the text really starts at
        // the right.
        QCOMPARE(app.item(QStringLiteral("removeAccountPrompt"))->property("effectiveHorizontalAlignment").toInt(),
                 int(Qt::AlignRight));
        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return !app.shows(QStringLiteral("removeAccountCancel")); }, 5s));
        // Back answers no in Arabic too, so the account must still be listed.
        QVERIFY(app.shows(QStringLiteral("saved_account_switch_0")));
    }

    // A sign-in on a server that takes the request and never answers: the wait says what it
    // waits for, and Back gives it up at once and brings back the filled form, saving nothing.
    void backCancelsAHangingSignIn()
    {
        // Declared before the fixture, so it is destroyed after it and still holds the open
        // connection while the app shuts down.
        TestSupport::ScriptedHttpServer silent;
        silent.setHandler([](const RecordedRequest &) { return ScriptedResponse::hang(); });
        AppWalk::Fixture app;
        app.seedMode(QStringLiteral("mobile"));
        QVERIFY(app.start({412, 915}));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("login_server_field")); }, 20s));
        fill(app, QStringLiteral("login_server_field"), silent.baseUrl());
        fill(app, QStringLiteral("login_username_field"), QStringLiteral("walker"));
        fill(app, QStringLiteral("login_password_field"), QStringLiteral("pw-walk-1"));
        app.click(app.item(QStringLiteral("login_submit")));
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("authLoadingPage")); }, 5s));
        // Waits until the request has really arrived. Back then interrupts a sign-in that is under
        // way and not one that is still to be sent.
        QVERIFY(app.runUntil([&] { return silent.requestCount() == 1; }, 5s));
        // Three more seconds without an answer must not end the wait by themselves.
        app.run(3s);
        QVERIFY(app.shows(QStringLiteral("authLoadingPage")));
        // The text names the server as it was typed, so the user can spot a wrong address while
        // waiting.
        QCOMPARE(app.item(QStringLiteral("authLoadingPage"))->property("status").toString(),
                 QStringLiteral("Signing in to %1... Press Back to cancel.").arg(silent.baseUrl()));
        QVERIFY(app.screenshot(QStringLiteral("38_login_mobile_signing_in")));

        // Taken before the key is sent, so the measured time covers the handling of the key as
        // well as the return to the form.
        const qint64 backAt = Clock::instance().nowMs();
        app.key(Qt::Key_Escape);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("login_server_field")); }, 2s));
        QVERIFY(Clock::instance().nowMs() - backAt < 2000);
        QCOMPARE(fieldText(app, QStringLiteral("login_server_field")), silent.baseUrl());
        QCOMPARE(fieldText(app, QStringLiteral("login_username_field")), QStringLiteral("walker"));
        QCOMPARE(fieldText(app, QStringLiteral("login_password_field")), QStringLiteral("pw-walk-1"));
        // Giving up is the user's own choice and not a failed sign-in, so the form comes back
        // without a message.
        QVERIFY(!app.shows(QStringLiteral("loginGateMessage")));

        // The abandoned request changes nothing later: no account is saved or signed in.
        app.runIdle(200s);
        // After 200 s a late end of the dropped request would have shown itself, as an error, a
        // saved account or a change of page. The form must still be there.
        QVERIFY(app.shows(QStringLiteral("login_server_field")));
        QVERIFY(!app.shows(QStringLiteral("savedAccountsSection")));
        // The launcher must not exist at all; one built behind the login page would fail this too.
        QVERIFY(!app.item(QStringLiteral("startupLauncherScreen")));
    }

};

// These tests need windows and the clipboard, so this main creates a GUI application object.
QTEST_MAIN(TestLoginWalk)
#include "tst_gl_login_walk.moc"
