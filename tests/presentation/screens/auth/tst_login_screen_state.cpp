/*
 * Drives LoginScreenState as the page would, through its setters, submit() and its keyboard and
 * removal calls, with no window. Each row gets a new ProviderContainer whose repository, device
 * config, secure storage and translations are replaced by fakes or fixed values, and whose timers
 * run on a virtual clock. Tests script m_repo, build the form on the container and then call
 * settle() to let delayed work finish. Checks that count signals or repository calls settle first,
 * so that start-up work is not counted. Several tests are tables whose expected values sit in the
 * _data() twin.
 */
#include <QtTest>

#include "platform/store/memory_secure_storage.h"
#include "presentation/controllers/auth_fakes.h"
#include "presentation/controllers/auth_providers.h"
#include "presentation/controllers/language_providers.h"
#include "presentation/live_tv/wait_or_throw.h"
#include "presentation/localization/translation_tables.h"
#include "presentation/screens/auth/login_screen_state.h"

using namespace std::chrono_literals;
using namespace AuthFakes;

// Column types in addColumn and QFETCH go through Qt's meta-type system, and the macro has to
// stand outside any namespace, ahead of the first use.
Q_DECLARE_METATYPE(LoginScreenState::Field)
Q_DECLARE_METATYPE(LoginScreenState::KeyboardFollowUp)

namespace {
// The password is derived from the user name, so account("one") has the password "pw-one". Calls
// with the same arguments give equal values, which lets a test rebuild an account to get its key.
AuthCredentials account(const QString &user, const QString &server = QStringLiteral("http://own.example.test"))
{
    return AuthCredentials{server, user, QStringLiteral("pw-") + user};
}
} // namespace

class TestLoginScreenState : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each row of a table, not just once per function, so calls, drafts
    // and saved accounts from one row cannot reach the next.
    void init()
    {
        // The override is built on the clock, so the clock has to exist first.
        m_clock = std::make_unique<VirtualClock>();
        m_override = std::make_unique<ClockOverride>(*m_clock);
        m_repo = std::make_shared<FakeRepository>();
        // Shorter than one 100 ms step of settle(), so a single step covers one reply.
        m_repo->delay = 50ms;
        m_config = std::make_shared<FakeConfigService>();
        // The answer has to hold a result before its status can be set through it.
        m_config->answer = DeviceXtreamConfigResult{};
        m_config->answer->status = DeviceXtreamConfigStatus::manual;
        m_container = std::make_unique<ProviderContainer>();
        // The cast gives the value the interface type of the provider. Ownership is shared: m_repo
        // still points at the same fake, so a test can change its behaviour after the container
        // has been set up.
        m_container->overrideWithValue(xtreamRepositoryProvider, std::shared_ptr<XtreamRepository>(m_repo));
        m_container->overrideWithValue(secureStorageProvider,
                                       std::shared_ptr<SecureStorage>(std::make_shared<MemorySecureStorage>()));
        m_container->overrideWithValue(deviceXtreamConfigServiceProvider,
                                       std::shared_ptr<DeviceXtreamConfigService>(m_config));
        // Fixes the wording to the English table, since many tests compare whole messages
        // literally.
        m_container->overrideWithValue(translationsProvider, buildTranslationMap(AppLanguage::en));
    }
    void cleanup()
    {
        // Opposite order to init(): the container goes while the virtual clock is still in place,
        // then the override, and last the clock it was built on.
        m_container.reset();
        m_override.reset();
        m_clock.reset();
    }

    // The content and form columns are upper limits, not resulting widths: "tv narrow" expects
    // 1180 on a viewport only 960 wide. Zero stands for an absent optional, because a table column
    // cannot be left out in a single row.
    void layoutFollowsTheViewport_data()
    {
        QTest::addColumn<bool>("tv");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("keyboardHighlight");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("content");
        QTest::addColumn<double>("form"); // 0: no limit
        QTest::addColumn<double>("logo");
        QTest::addColumn<double>("field");
        QTest::addColumn<double>("scaleMax"); // 0: system scale
        QTest::newRow("tv wide") << true << QSizeF(1920, 1080) << false << false << 1380.0 << 560.0 << 110.0 << 62.0
                                 << 0.0;
        QTest::newRow("tv narrow") << true << QSizeF(960, 540) << false << false << 1180.0 << 560.0 << 92.0 << 58.0
                                   << 0.0;
        QTest::newRow("phone portrait") << false << QSizeF(412, 915) << false << false << 420.0 << 0.0 << 88.0 << 56.0
                                        << 0.0;
        QTest::newRow("phone landscape") << false << QSizeF(915, 412) << false << true << 680.0 << 520.0 << 76.0 << 50.0
                                         << 0.82;
        QTest::newRow("small landscape clamps up")
            << false << QSizeF(330, 300) << false << true << 320.0 << 0.0 << 76.0 << 50.0 << 0.82;
        // Compact sizes and the text scale limit are separate outcomes. This row has the compact
        // logo and field heights of the landscape rows, 76 and 50, yet leaves the system text
        // scale alone.
        QTest::newRow("short portrait") << false << QSizeF(400, 480) << false << true << 420.0 << 0.0 << 76.0 << 50.0
                                        << 0.0;
        // The only row here with the keyboard highlight on; its text scale limit is 0.92, against
        // 0.82 in the landscape rows.
        QTest::newRow("desktop") << false << QSizeF(1280, 800) << true << false << 420.0 << 520.0 << 88.0 << 56.0
                                 << 0.92;
    }
    void layoutFollowsTheViewport()
    {
        QFETCH(bool, tv);
        QFETCH(QSizeF, size);
        QFETCH(bool, keyboardHighlight);
        const LoginLayout layout = LoginLayout::forViewport(tv, size.width(), size.height(), keyboardHighlight);
        QTEST(layout.compact, "compact");
        QTEST(layout.maxContentWidth, "content");
        // An absent limit becomes 0 to match the table. QTEST needs the actual value to have
        // exactly the column's type, here double.
        QTEST(layout.maxFormWidth.value_or(0), "form");
        QTEST(layout.logoHeight, "logo");
        QTEST(layout.fieldHeight, "field");
        QTEST(layout.textScaleRange ? layout.textScaleRange->second : 0.0, "scaleMax");
        // The table holds only the upper bound; the lower one is the same for each row that has a
        // range.
        if (layout.textScaleRange)
            QCOMPARE(layout.textScaleRange->first, 0.78);
    }

    // The draft is kept by the container, not by the form: the inner block destroys the first
    // form, and a second one on the same container must start with the same fields and mode.
    void theDraftOutlivesTheScreen()
    {
        {
            LoginScreenState form(m_container.get());
            form.setServer("http://a.test:8080");
            form.setUsername("me");
            form.setPassword("p w+1");
            form.setM3uUrl("http://b.test/get.php");
            form.setMode(LoginInputMode::M3u);
            QVERIFY(!form.showPassword());
        }
        // No settle() in between, so the draft has to be readable as soon as the new form is
        // constructed.
        LoginScreenState again(m_container.get());
        QCOMPARE(again.server(), QStringLiteral("http://a.test:8080"));
        QCOMPARE(again.username(), QStringLiteral("me"));
        QCOMPARE(again.password(), QStringLiteral("p w+1"));
        QCOMPARE(again.m3uUrl(), QStringLiteral("http://b.test/get.php"));
        QCOMPARE(again.mode(), LoginInputMode::M3u);
        QVERIFY(!again.showPassword());
    }

    // Each row starts from the same typed server, user and password and varies only mode and link.
    // A link without credentials makes no request; it fills the server field and switches the mode
    // to Xtream, so the user can type the rest. The other rows leave both as they were.
    void submitSignsInOrExplains_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("request"); // the sign-in asked for, empty: none
        QTest::addColumn<QString>("snack");
        QTest::addColumn<QString>("serverAfter");
        QTest::addColumn<int>("modeAfter");
        const int x = int(LoginInputMode::Xtream);
        const int m = int(LoginInputMode::M3u);
        QTest::newRow("xtream fields as typed") << x << ""
                                                << "authenticate:me@http://typed.test:8080"
                                                << ""
                                                << "http://typed.test:8080" << x;
        QTest::newRow("link with credentials")
            << m << "http://panel.test:8080/get.php?username=u1&password=p%2B1&type=m3u_plus"
            << "authenticate:u1@http://panel.test:8080"
            << ""
            << "http://typed.test:8080" << m;
        // Only the server part of an unreadable link reaches the server field.
        QTest::newRow("link without credentials")
            << m << "http://onlyuser@list.test:8080/playlists/all.m3u?token=s3cr3t"
            << ""
            << "No Xtream username/password found in M3U URL. Server URL was filled automatically. Enter username and "
               "password."
            << "http://list.test:8080" << x;
        // An empty link and a malformed one get different messages, but both stop before any
        // request and leave the mode on M3u.
        QTest::newRow("empty link") << m << ""
                                    << ""
                                    << "Please enter M3U URL."
                                    << "http://typed.test:8080" << m;
        QTest::newRow("not a link") << m << "::::"
                                    << ""
                                    << "Invalid M3U URL format."
                                    << "http://typed.test:8080" << m;
    }
    // Submits once and then checks what went out, what was shown, and which fields changed.
    void submitSignsInOrExplains()
    {
        QFETCH(int, mode);
        QFETCH(QString, link);
        QFETCH(QString, request);
        LoginScreenState form(m_container.get());
        QSignalSpy snacks(&form, &LoginScreenState::snackBarRequested);
        form.setServer("http://typed.test:8080");
        form.setUsername("me");
        form.setPassword("pw");
        form.setMode(LoginInputMode(mode));
        form.setM3uUrl(link);
        // Lets start-up work finish before the call log is cleared; otherwise a late call from it
        // could be taken for one made by submit().
        settle();
        m_repo->calls.clear();
        form.submit();
        settle();
        // The filter keeps entries containing this text, so other repository calls do not matter.
        // The whole list is compared, so a second sign-in would fail the row as well.
        const QStringList signIns = m_repo->calls.filter("authenticate:");
        QCOMPARE(signIns, request.isEmpty() ? QStringList() : QStringList{request});
        QFETCH(QString, snack);
        // Only the end of the message is compared: section(". ", -2) keeps the last two sentences.
        // For the long message that is "Server URL was filled automatically. Enter username and
        // password."; a message of one sentence is kept whole.
        if (snack.isEmpty())
            QCOMPARE(snacks.count(), 0);
        else
            QCOMPARE(snacks.last().first().toString().endsWith(snack.section(". ", -2)), true);
        QTEST(form.server(), "serverAfter");
        QTEST(int(form.mode()), "modeAfter");
        // Signing in through a link takes user and server from the link for the request only. In
        // the "link with credentials" row the request is for u1 at panel.test, while the fields
        // still read "me" and typed.test.
        QCOMPARE(form.m3uUrl(), link);
        QCOMPARE(form.username(), QStringLiteral("me"));
        // The stored draft must agree with the form after submitting, including a server or mode
        // that submit() itself changed.
        QCOMPARE(m_container->read(loginDraftProvider), (LoginDraft{form.server(), "me", "pw", link, form.mode()}));
        // A sign-in that was sent must also end in a session at the auth gate.
        if (!request.isEmpty())
            QVERIFY(m_container->read(authGateStateProvider).session.has_value());
    }

    // The expected texts for rejected and expired accounts come from userMessageFor(), so these
    // rows check that the form passes that mapping on, not the wording itself.
    void failuresReachTheSnackBar_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("snack");
        QTest::newRow("empty field") << ""
                                     << "Please fill in all required fields.";
        QTest::newRow("rejected") << "invalid"
                                  << userMessageFor(std::make_exception_ptr(InvalidCredentialsException()));
        QTest::newRow("expired") << "expired" << userMessageFor(std::make_exception_ptr(ExpiredAccountException()));
        QTest::newRow("unexpected") << "boom"
                                    << "Something went wrong. Please try again.";
    }
    void failuresReachTheSnackBar()
    {
        QFETCH(QString, user);
        // The keys are the user names of the table, so the name typed into the form picks the
        // failure. The empty name has no entry.
        m_repo->outcomes = {{"invalid", "invalid"}, {"expired", "expired"}, {"boom", "boom"}};
        LoginScreenState form(m_container.get());
        // The spy is attached only after start-up has settled, because exactly one message is
        // expected below.
        settle();
        QSignalSpy snacks(&form, &LoginScreenState::snackBarRequested);
        form.setServer("http://typed.test");
        form.setUsername(user);
        form.setPassword("pw");
        form.submit();
        settle();
        QCOMPARE(snacks.count(), 1);
        QTEST(snacks.first().first().toString(), "snack");
        // A failure has to end the loading state and keep the typed name, so the user can correct
        // it and try again.
        QVERIFY(!form.isLoading());
        QCOMPARE(form.username(), user);
    }

    // Finishing the server or user name moves on to the next field, and finishing the password or
    // the link submits. Cancelling returns to the field that was being edited.
    void keyboardFollowUps_data()
    {
        QTest::addColumn<LoginScreenState::Field>("field");
        QTest::addColumn<bool>("submitted");
        QTest::addColumn<LoginScreenState::KeyboardFollowUp>("next");
        using F = LoginScreenState::Field;
        using K = LoginScreenState::KeyboardFollowUp;
        QTest::newRow("server done") << F::Server << true << K::FocusNext;
        QTest::newRow("user done") << F::Username << true << K::FocusNext;
        QTest::newRow("password done submits") << F::Password << true << K::Submit;
        QTest::newRow("link done submits") << F::M3u << true << K::Submit;
        QTest::newRow("server cancelled") << F::Server << false << K::FocusField;
        QTest::newRow("password cancelled") << F::Password << false << K::FocusField;
    }
    // Walks one dialog through its cycle: beginKeyboard() opens it and refuses a second one,
    // finishKeyboard() stores the text, closes it and returns where to go next, and after that a
    // new dialog may open.
    void keyboardFollowUps()
    {
        QFETCH(LoginScreenState::Field, field);
        QFETCH(bool, submitted);
        LoginScreenState form(m_container.get());
        QVERIFY(form.beginKeyboard());
        QVERIFY(!form.beginKeyboard());
        QTEST(form.finishKeyboard(field, "typed", submitted), "next");
        QVERIFY(!form.isKeyboardOpen());
        // Cancelled or not, the dialog's text is kept.
        const QString kept = field == LoginScreenState::Field::Server     ? form.server()
                             : field == LoginScreenState::Field::Username ? form.username()
                             : field == LoginScreenState::Field::Password ? form.password()
                                                                          : form.m3uUrl();
        QCOMPARE(kept, QStringLiteral("typed"));
        // Shows that finishing released the guard, also after a cancel.
        QVERIFY(form.beginKeyboard());
    }

    // Takes one form through the four states of the list: loading, empty, failed and filled.
    void savedAccountsSection()
    {
        LoginScreenState form(m_container.get());
        // Read before settle(), while the first load is still pending.
        QCOMPARE(form.savedAccountsStatus(), LoginScreenState::SavedAccountsStatus::Loading);
        settle();
        QCOMPARE(form.savedAccountsStatus(), LoginScreenState::SavedAccountsStatus::Empty);
        // An empty section is hidden on other devices but shown in TV mode.
        QVERIFY(!form.isSavedAccountsVisible());
        form.setTvMode(true);
        QVERIFY(form.isSavedAccountsVisible());

        // The flag makes the store fail on the next load. retrySavedAccounts() is then used twice,
        // once to reach the failure and once to recover from it.
        m_repo->failStore = true;
        form.retrySavedAccounts();
        settle();
        QCOMPARE(form.savedAccountsStatus(), LoginScreenState::SavedAccountsStatus::Failed);
        QCOMPARE(form.savedAccountsError(), QStringLiteral("Something went wrong. Please try again."));
        m_repo->failStore = false;
        m_repo->saved = {account("two"), account("one")};
        form.retrySavedAccounts();
        settle();
        QCOMPARE(form.savedAccountsStatus(), LoginScreenState::SavedAccountsStatus::Accounts);
        QCOMPARE(form.savedAccounts()->rowCount(), 2);
        // Rows keep the order of the repository, so row 1 is "one". Both accounts share a server,
        // but their user names differ, so the prompt shows the bare name.
        QCOMPARE(form.removalPrompt(1), QStringLiteral("Remove one?"));
    }

    // Rows whose user names match (in any case) also show their server's host and port, in the
    // list and in the removal question; a name of its own stands alone.
    void sharedUserNamesShowTheirHost()
    {
        // Rows 0, 2 and 3 clash once case is ignored. Rows 0 and 3 also share a host and differ
        // only by port 8080, so the label needs the port to tell them apart.
        m_repo->saved = {account("demo", "http://one.example.test:8080/"), account("solo"),
                         account("DEMO", "https://two.example.test"), account("demo", "http://one.example.test")};
        LoginScreenState form(m_container.get());
        settle();
        SavedAccountListModel *rows = form.savedAccounts();
        QCOMPARE(rows->rowCount(), 4);
        const auto label = [&](int row) {
            return rows->data(rows->index(row), SavedAccountListModel::LabelRole).toString();
        };
        // Scheme and trailing slash are dropped from the server, while the user name keeps the
        // case it was saved with.
        QCOMPARE(label(0), QStringLiteral("demo (one.example.test:8080)"));
        QCOMPARE(label(1), QStringLiteral("solo"));
        QCOMPARE(label(2), QStringLiteral("DEMO (two.example.test)"));
        QCOMPARE(label(3), QStringLiteral("demo (one.example.test)"));
        // Views find a role by its name, so "label" has to be published as well as the enum value.
        QVERIFY(rows->roleNames().values().contains("label"));
        // U+2068 and U+2069 are Unicode's isolate marks: they keep the text direction of the label
        // from reordering the sentence around it. The bare name in the next check goes without
        // them.
        QCOMPARE(form.removalPrompt(2), QStringLiteral("Remove \u2068DEMO (two.example.test)\u2069?"));
        QCOMPARE(form.removalPrompt(1), QStringLiteral("Remove solo?"));
    }

    // Removing the only account succeeds without a message, while removing one of two is
    // confirmed. When the store refuses, both accounts stay and the error is shown.
    void removingAnAccount_data()
    {
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<bool>("failStore");
        QTest::addColumn<QString>("snack"); // empty: none
        QTest::addColumn<int>("left");
        QTest::newRow("one of two") << QStringList{"two", "one"} << false << "Account removed." << 1;
        QTest::newRow("the only one") << QStringList{"one"} << false << "" << 0;
        QTest::newRow("store refuses") << QStringList{"two", "one"} << true << "Something went wrong. Please try again."
                                       << 2;
    }
    void removingAnAccount()
    {
        QFETCH(QStringList, saved);
        QFETCH(bool, failStore);
        // Filled before the form is built, so that its first load finds these accounts.
        for (const QString &user : saved)
            m_repo->saved << account(user);
        LoginScreenState form(m_container.get());
        settle();
        QSignalSpy snacks(&form, &LoginScreenState::snackBarRequested);
        // Set only after the list has loaded, so the failure hits the removal and not the load.
        m_repo->failStore = failStore;
        // The last row is removed, so the second call, for row 0, names a different account
        // whenever two are saved.
        const int last = form.savedAccounts()->rowCount() - 1;
        form.removeAccount(last);
        // Checked before the clock moves: the removal counts as running from the moment it is
        // asked for.
        QVERIFY(form.isRemoving());
        form.removeAccount(0); // ignored while one runs
        settle();
        QVERIFY(!form.isRemoving());
        QFETCH(QString, snack);
        QCOMPARE(snacks.count(), snack.isEmpty() ? 0 : 1);
        if (!snack.isEmpty())
            QCOMPARE(snacks.first().first().toString(), snack);
        // One call in the log shows that the second request was dropped, not queued until the
        // first had finished.
        QCOMPARE(m_repo->calls.filter("remove:").size(), 1);
        m_repo->failStore = false;
        QTEST(int(m_repo->saved.size()), "left");
    }

    void removingTheSignedInAccountWarns()
    {
        m_repo->saved = {account("Me")};
        // The active account is recognised by its key. Both this and the list are set before the
        // form loads them.
        m_repo->activeKey = account("Me").accountKey();
        LoginScreenState form(m_container.get());
        settle();
        // The list's active mark and the longer warning have to agree on the same row.
        QVERIFY(form.savedAccounts()->isActive(0));
        QCOMPARE(form.removalPrompt(0),
                 QStringLiteral("You are removing the active account:\n\nMe\n\nThe app will switch to another saved "
                                "account if available, or return to login."));
    }

    // Rows without a text scale range expect 1.0; 0.82 and 0.92 are the upper bounds from the
    // layout table.
    void pageSizesFollowTheViewport_data()
    {
        QTest::addColumn<bool>("tv");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("keyboardHighlight");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("form"); // 0: no limit
        QTest::addColumn<double>("field");
        QTest::addColumn<double>("textScale");
        // TV mode outweighs the keyboard highlight: the flag is on, yet the text scale stays 1.0.
        QTest::newRow("tv") << true << QSizeF(1920, 1080) << true << false << 560.0 << 62.0 << 1.0;
        // Same size as the next row, so the drop from 1.0 to 0.92 comes from the highlight flag
        // alone.
        QTest::newRow("desktop phone") << false << QSizeF(412, 915) << true << false << 0.0 << 56.0 << 0.92;
        QTest::newRow("touch phone") << false << QSizeF(412, 915) << false << false << 0.0 << 56.0 << 1.0;
        QTest::newRow("touch landscape") << false << QSizeF(915, 412) << false << true << 520.0 << 50.0 << 0.82;
    }
    void pageSizesFollowTheViewport()
    {
        QFETCH(bool, tv);
        QFETCH(QSizeF, size);
        QFETCH(bool, keyboardHighlight);
        LoginScreenState form(m_container.get());
        form.setKeyboardFocusHighlight(keyboardHighlight);
        form.setTvMode(tv);
        form.setViewportSize(size);
        // The form must combine its three setters into the same layout as a direct call. The two
        // widths and heights compared with it take their numbers from there, the rest from the
        // table.
        const LoginLayout expected = LoginLayout::forViewport(tv, size.width(), size.height(), keyboardHighlight);
        QCOMPARE(form.maxContentWidth(), expected.maxContentWidth);
        QCOMPARE(form.logoHeight(), expected.logoHeight);
        QTEST(form.isCompact(), "compact");
        QTEST(form.maxFormWidth(), "form");
        QTEST(form.fieldHeight(), "field");
        QTEST(form.textScale(), "textScale");
    }

    void revealMovesTheLeastNeeded_data()
    {
        QTest::addColumn<double>("itemY");
        QTest::addColumn<double>("itemHeight");
        QTest::addColumn<double>("contentY");
        QTest::addColumn<double>("offset");
        // Viewport 500 high over content 1200 high.
        QTest::newRow("already shown") << 100.0 << 60.0 << 0.0 << 0.0;
        // The item ends at 700 + 60 = 760, so the view has to start at 760 - 500 = 260.
        QTest::newRow("below: its end at the viewport's end") << 700.0 << 60.0 << 0.0 << 260.0;
        QTest::newRow("above: its start at the viewport's start") << 100.0 << 60.0 << 300.0 << 100.0;
        // Aligning the end would scroll to 200 + 800 - 500 = 500 and hide the item's start, so the
        // start wins.
        QTest::newRow("taller than the viewport: its start") << 200.0 << 800.0 << 0.0 << 200.0;
        // Aligning the end would give 1180 + 60 - 500 = 740, but the furthest possible offset is
        // 1200 - 500 = 700.
        QTest::newRow("never past the content's end") << 1180.0 << 60.0 << 0.0 << 700.0;
    }
    void revealMovesTheLeastNeeded()
    {
        QFETCH(double, itemY);
        QFETCH(double, itemHeight);
        QFETCH(double, contentY);
        LoginScreenState form(m_container.get());
        QTEST(form.revealOffset(itemY, itemHeight, contentY, 500, 1200), "offset");
    }

    // The step is the move in focus order: 1 forward, -1 back, and 0 when the form leaves the key
    // alone. TV mode and an open keyboard dialog both give 0 for a key that would otherwise move.
    void arrowsWalkTheFormOutsideTv_data()
    {
        QTest::addColumn<bool>("tv");
        QTest::addColumn<bool>("keyboardOpen");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("step");
        QTest::newRow("mobile down") << false << false << int(Qt::Key_Down) << 1;
        QTest::newRow("mobile up") << false << false << int(Qt::Key_Up) << -1;
        QTest::newRow("mobile left stays") << false << false << int(Qt::Key_Left) << 0;
        QTest::newRow("tv leaves arrows to the shell") << true << false << int(Qt::Key_Down) << 0;
        QTest::newRow("keyboard open") << false << true << int(Qt::Key_Down) << 0;
    }
    void arrowsWalkTheFormOutsideTv()
    {
        QFETCH(bool, tv);
        QFETCH(bool, keyboardOpen);
        QFETCH(int, key);
        LoginScreenState form(m_container.get());
        form.setTvMode(tv);
        if (keyboardOpen)
            QVERIFY(form.beginKeyboard());
        QTEST(form.arrowFocusStep(key), "step");
    }

    // Differs from finishKeyboard(), where a finished password or link submits. Enter on the
    // system keyboard keeps the focus on those two fields instead.
    void systemKeyboardEnterNeverSubmits()
    {
        using F = LoginScreenState::Field;
        using K = LoginScreenState::KeyboardFollowUp;
        LoginScreenState form(m_container.get());
        QCOMPARE(form.enterKeyFollowUp(F::Server), K::FocusNext);
        QCOMPARE(form.enterKeyFollowUp(F::Username), K::FocusNext);
        QCOMPARE(form.enterKeyFollowUp(F::Password), K::FocusField);
        QCOMPARE(form.enterKeyFollowUp(F::M3u), K::FocusField);
    }

    // The hint column only says whether a hint is present. Text is obscured for the password field
    // alone, and only while the password is hidden.
    void keyboardRequestsPerField_data()
    {
        QTest::addColumn<LoginScreenState::Field>("field");
        QTest::addColumn<bool>("showPassword");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<bool>("obscure");
        using F = LoginScreenState::Field;
        QTest::newRow("server") << F::Server << false << false << "Server URL" << true << false;
        QTest::newRow("user") << F::Username << false << false << "Username" << false << false;
        QTest::newRow("hidden password") << F::Password << false << false << "Password" << false << true;
        QTest::newRow("shown password") << F::Password << true << false << "Password" << false << false;
        QTest::newRow("link in arabic") << F::M3u << false << true << "M3U URL" << true << false;
    }
    void keyboardRequestsPerField()
    {
        QFETCH(LoginScreenState::Field, field);
        QFETCH(bool, showPassword);
        QFETCH(bool, arabic);
        LoginScreenState form(m_container.get());
        form.setServer("http://a.test");
        form.setUsername("me");
        form.setPassword("p w+1");
        form.setM3uUrl("http://b.test/get.php");
        if (showPassword)
            form.toggleShowPassword();
        // Changes the keyboard layout but not the texts: init() fixed the translations to English,
        // so title and buttons stay English in the Arabic row. The request is read at once,
        // without settle().
        if (arabic)
            form.chooseLanguage("ar");
        const TvKeyboardDialogRequest request = form.keyboardRequest(field);
        QTEST(request.title, "title");
        QFETCH(bool, hint);
        QCOMPARE(request.hintText.isEmpty(), !hint);
        QTEST(request.obscureText, "obscure");
        QCOMPARE(request.language, arabic ? TvKeyboardLanguage::Arabic : TvKeyboardLanguage::English);
        QCOMPARE(request.doneLabel, QStringLiteral("Done"));
        QCOMPARE(request.cancelLabel, QStringLiteral("Cancel"));
        QVERIFY(!request.startUppercase);
        const QString expectedText = field == LoginScreenState::Field::Server     ? form.server()
                                     : field == LoginScreenState::Field::Username ? form.username()
                                     : field == LoginScreenState::Field::Password ? form.password()
                                                                                  : form.m3uUrl();
        QCOMPARE(request.initialText, expectedText);
    }

    // Advances the clock by hand, because the 4 s that settle() lets pass would blur the timing
    // under test.
    void snackBarsReplaceEachOtherAndFade()
    {
        LoginScreenState form(m_container.get());
        settle();
        form.setMode(LoginInputMode::M3u);
        form.submit(); // empty link
        QVERIFY(form.isSnackBarShown());
        QCOMPARE(form.snackBarText(), QStringLiteral("Please enter M3U URL."));
        // The second message appears at 3 s. At 6 s it is 3 s old and still shown, though the
        // first would be 6 s old by then; at 7.5 s it is 4.5 s old and gone.
        m_clock->advance(3s);
        form.setM3uUrl("::::");
        form.submit();
        QCOMPARE(form.snackBarText(), QStringLiteral("Invalid M3U URL format."));
        // The replacement runs its own full time.
        m_clock->advance(3s);
        QVERIFY(form.isSnackBarShown());
        m_clock->advance(1500ms);
        QVERIFY(!form.isSnackBarShown());
        // A message that has faded does not block the next one, and dismissing hides it without
        // waiting for the clock.
        form.submit();
        QVERIFY(form.isSnackBarShown());
        form.dismissSnackBar();
        QVERIFY(!form.isSnackBarShown());
    }

private:
    // Lets 40 steps of 100 ms, 4 s of virtual time, pass without real waiting.
    void settle()
    {
        (void)m_container->read(authGateStateProvider);
        // Small steps with event processing in between let work that one timer queues run, and
        // start further timers, before the clock moves on. One jump of 4 s would not give it that
        // chance.
        for (int i = 0; i < 40; ++i) {
            m_clock->advance(100ms);
            QCoreApplication::processEvents();
        }
        // Provider changes still pending after the last step are delivered here, and then the
        // events they may have posted.
        m_container->flush();
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order, so the container still goes before the override and
    // the clock, as in cleanup().
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<ClockOverride> m_override;
    std::shared_ptr<FakeRepository> m_repo;
    std::shared_ptr<FakeConfigService> m_config;
    std::unique_ptr<ProviderContainer> m_container;
};

// Needs no display, but still creates the application object whose events settle() processes.
QTEST_GUILESS_MAIN(TestLoginScreenState)
#include "tst_login_screen_state.moc"
