/*
 * Drives the settings page state, its account list and the add-account form directly, without a
 * view, and checks the outcome through messages, flags and what the stores hold afterwards. A
 * fresh Stack is built before each test function or data row and supplies the container, two
 * accounts and a scriptable server. Tests usually seed or sign in first, then build the state,
 * then make the server fail, and finally read the stores back. Dialogs are replaced by coroutines
 * with a fixed answer, and what was asked is recorded in a shared Asked record. Data-driven tests
 * keep their inputs and expected results in the matching _data function.
 */
#include <QtTest>

#include "presentation/controllers/language_providers.h"
#include "presentation/controllers/library_providers.h"
#include "presentation/controllers/live_tv_controller.h"
#include "presentation/screens/settings/add_account_dialog_state.h"
#include "presentation/screens/settings/settings_screen_state.h"
#include "presentation/services/favorites_storage.h"
#include "presentation/services/recent_watch_storage.h"
#include "presentation/utils/account_texts.h"
#include "presentation/screens/settings/settings_fixture.h"
#include "support/wait_or_throw.h"

using TestSupport::waitOrThrow;
using namespace SettingsTest;

namespace {

// Holds the number of confirm questions asked and the texts of the latest one; earlier texts are
// overwritten.
struct Asked {
    int count = 0;
    QString title;
    QString content;
};

// Stands in for the confirm dialog. The request is taken by value, so it lives in the coroutine
// frame, while asked is a bare pointer that must outlive the call. Nothing is awaited, so the
// answer is ready as soon as the coroutine has run.
QCoro::Task<bool> answerConfirm(bool answer, ConfirmDialogRequest request, Asked *asked)
{
    ++asked->count;
    asked->title = request.title;
    asked->content = request.content;
    co_return answer;
}

// An empty optional plays the user closing the account dialog without entering anything.
QCoro::Task<std::optional<AuthCredentials>> answerAccount(std::optional<AuthCredentials> credentials)
{
    co_return credentials;
}

// Runs the event loop until `done` or 20 s.
bool settleUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    // processEvents returns early when nothing is pending, so this loop polls; the 20 ms only caps
    // one round of event handling.
    while (!done() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The condition is evaluated once more, so one that became true during the last round still
    // counts after the time limit.
    return done();
}

} // namespace

class TestSettingsScreenState : public QObject {
    Q_OBJECT

    std::unique_ptr<Stack> m_stack;
    // The confirm callback installed by screen() writes here through a pointer. As a member it
    // outlives any page state, even one destroyed in the middle of an action.
    Asked m_asked;

    // Borrowed from m_stack, so it is valid only between init() and cleanup().
    ProviderContainer *container() { return m_stack->container(); }
    AuthController *auth() { return container()->notifier(authControllerProvider); }

    // Waits for the auth controller's first result before switching, so the switch does not
    // overlap its start-up. The QVERIFY returns from this helper only: on failure the test is
    // marked failed, but the caller carries on. The server must not be scripted to fail yet.
    void signIn(const AuthCredentials &account)
    {
        (void)waitOrThrow(container()->future(authControllerProvider));
        QVERIFY(waitOrThrow(auth()->switchAccount(account)));
    }
    QList<AuthCredentials> saved() { return waitOrThrow(container()->read(getSavedAccountsUseCaseProvider)->call()); }
    // Gives an empty string when nobody is signed in, so tests can compare it directly.
    QString signedInUser()
    {
        const auto session = auth()->currentSession();
        return session ? session->credentials.username : QString();
    }
    // Stores one live favorite, one movie favorite and one watch position: 65000 ms into a film of
    // 5400000 ms, that is 65 seconds into 90 minutes. The expected 1, 1 and 65000 in the data rows
    // come from here, and stored() looks the watch up by the same movie id, 11.
    void seedLibrary()
    {
        const auto favorites = container()->read(favoritesStorageProvider);
        FavoriteLiveChannel channel;
        channel.id = 31;
        channel.name = QStringLiteral("News One");
        FavoriteMovie movie;
        movie.id = 11;
        movie.title = QStringLiteral("First");
        waitOrThrow(favorites->saveFavoriteLiveChannels({channel}));
        waitOrThrow(favorites->saveFavoriteMovies({movie}));
        RecentMovieWatch watch;
        watch.movieId = 11;
        watch.title = QStringLiteral("First");
        watch.positionMs = 65000;
        watch.durationMs = 5400000;
        waitOrThrow(container()->read(recentWatchStorageProvider)->saveMovieWatch(watch));
    }
    struct Stored {
        int live = 0;
        int movies = 0;
        // Stays at -1 when no watch entry exists, which keeps a cleared history distinct from a
        // film stopped at 0.
        qint64 position = -1;
    };
    // Reads the storages themselves rather than the page state, so a test sees what was really
    // kept or erased.
    Stored stored()
    {
        const auto favorites = container()->read(favoritesStorageProvider);
        Stored out;
        out.live = int(waitOrThrow(favorites->getFavoriteLiveChannels()).size());
        out.movies = int(waitOrThrow(favorites->getFavoriteMovies()).size());
        const auto watch = waitOrThrow(container()->read(recentWatchStorageProvider)->getMovieWatch(11));
        out.position = watch ? watch->positionMs : -1;
        return out;
    }
    // Builds a page state whose confirm question is always answered with confirm. Tests that need
    // no dialog construct SettingsScreenState directly.
    std::unique_ptr<SettingsScreenState> screen(bool confirm = true)
    {
        auto state = std::make_unique<SettingsScreenState>(container());
        // Copying the address into a local lets the lambda capture a plain pointer by value, with
        // no reference to the state that owns the callback.
        Asked *asked = &m_asked;
        state->setConfirm([confirm, asked](ConfirmDialogRequest request) {
            return answerConfirm(confirm, std::move(request), asked);
        });
        return state;
    }

private slots:
    // QtTest calls this before every test function and every data row, so accounts, favorites and
    // question counts never carry over from one row to the next.
    void init()
    {
        m_stack = std::make_unique<Stack>();
        m_asked = {};
    }
    // Runs after the test function has returned, so page states local to the test are destroyed
    // before the container they were built on.
    void cleanup() { m_stack.reset(); }

    void layoutRules_data()
    {
        QTest::addColumn<bool>("tv");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("twoColumns");
        QTest::addColumn<double>("padding");
        // The rows take the conditions apart: 899x500 is landscape but narrow, 1080x1920 is wider
        // but portrait, and 1200x800 is landscape but not TV; all three stay at one column.
        // Padding is 22 for two columns, 20 for one column on TV and 16 off TV.
        QTest::newRow("tv 1280x720") << true << QSizeF(1280, 720) << true << 22.0;
        QTest::newRow("tv 1920x1080") << true << QSizeF(1920, 1080) << true << 22.0;
        QTest::newRow("tv 899 wide") << true << QSizeF(899, 500) << false << 20.0;
        QTest::newRow("tv portrait") << true << QSizeF(1080, 1920) << false << 20.0;
        QTest::newRow("mobile tablet") << false << QSizeF(1200, 800) << false << 16.0;
        QTest::newRow("phone") << false << QSizeF(412, 915) << false << 16.0;
    }
    void layoutRules()
    {
        QFETCH(bool, tv);
        QFETCH(QSizeF, size);
        SettingsScreenState state(container());
        state.setTvMode(tv);
        state.setViewportSize(size);
        QTEST(state.twoColumns(), "twoColumns");
        QTEST(state.pagePadding(), "padding");
    }

    void sizesAndScrolling()
    {
        // 1280 less 22 on both sides gives 1236. A width of 300 would fall below the floor, so 320
        // is returned, which is more than the viewport itself.
        QCOMPARE(SettingsLayout::contentWidth(1280), 1236.0);
        QCOMPARE(SettingsLayout::contentWidth(300), 320.0);
        // The gaps are taken off before dividing: (1236 - 18) / 2 = 609 and (1236 - 2 * 18) / 3 =
        // 400. A single column has no gap and keeps the full 500.
        QCOMPARE(SettingsLayout::gridChildWidth(1236, 2, 18), 609.0);
        QCOMPARE(SettingsLayout::gridChildWidth(1236, 3, 18), 400.0);
        QCOMPARE(SettingsLayout::gridChildWidth(500, 1, 18), 500.0);
        // Two actions side by side share the width less a gap of 10: (600 - 10) / 2 = 295. At 1000
        // the share would be 495 and is capped at 420. At 359, off TV, or with a single action,
        // the full width is used.
        QCOMPARE(SettingsLayout::actionWidth(true, 2, 600), 295.0);
        QCOMPARE(SettingsLayout::actionWidth(true, 2, 1000), 420.0);
        QCOMPARE(SettingsLayout::actionWidth(true, 2, 359), 359.0);
        QCOMPARE(SettingsLayout::actionWidth(false, 2, 600), 600.0);
        QCOMPARE(SettingsLayout::actionWidth(true, 1, 600), 600.0);
        // Forward only, just far enough to show the bottom edge.
        QCOMPARE(SettingsLayout::revealBottomOffset(900, 200, 0, 800, 2000), 300.0);
        // The bottom edge at 100 + 200 is already visible, so the current offset of 300 stays; the
        // page is not scrolled back.
        QCOMPARE(SettingsLayout::revealBottomOffset(100, 200, 300, 800, 2000), 300.0);
        // 1900 + 300 - 800 would be 1400, but content of 2000 in a viewport of 800 can scroll no
        // further than 1200.
        QCOMPARE(SettingsLayout::revealBottomOffset(1900, 300, 0, 800, 2000), 1200.0);
        SettingsScreenState state(container());
        QVERIFY(state.shouldScrollToTop(1));
        QVERIFY(!state.shouldScrollToTop(0.5));
    }

    void focusBootstrapOncePerTvStint()
    {
        SettingsScreenState state(container());
        // Asking outside TV mode yields false and must not use up the turn, because the first
        // request after entering TV mode still has to succeed.
        QVERIFY(!state.takeFocusBootstrap());
        state.setTvMode(true);
        QVERIFY(state.takeFocusBootstrap());
        QVERIFY(!state.takeFocusBootstrap());
        // Leaving TV mode and entering it again arms the bootstrap once more.
        state.setTvMode(false);
        state.setTvMode(true);
        QVERIFY(state.takeFocusBootstrap());
    }

    void activeStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("active");
        QTest::newRow("Active") << "Active" << true;
        // Covers the French spelling, lower case and surrounding spaces in one value.
        QTest::newRow("actif") << " actif " << true;
        // "Inactive" contains "active", so a plain substring match would wrongly accept it.
        QTest::newRow("Inactive") << "Inactive" << false;
        QTest::newRow("EXPIRED") << "EXPIRED" << false;
        QTest::newRow("banned") << "banned by admin" << false;
        QTest::newRow("denied") << "access denied" << false;
        QTest::newRow("Disabled") << "Disabled" << false;
        // Empty and unrecognised statuses count as not active: a status has to be known as good to
        // pass.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("Unknown") << "Unknown" << false;
    }
    void activeStatus()
    {
        QFETCH(QString, status);
        QTEST(isActiveAccountStatus(status), "active");
    }

    void sessionCardShowsTheAccount()
    {
        SettingsScreenState state(container());
        (void)waitOrThrow(container()->future(authControllerProvider));
        // Checked only after the auth controller has settled, so this is the real signed-out state
        // and not one that is still loading.
        QVERIFY(!state.hasSession());
        QVERIFY(!state.canReload());
        signIn(m_stack->first());
        // The account list may settle later than the sign-in itself, and the row checks below need
        // it filled.
        QVERIFY(settleUntil([&] { return state.accountsStatus() == SettingsScreenState::AccountsStatus::Accounts; }));
        QCOMPARE(state.sessionUsername(), kUser);
        QVERIFY(state.isSessionActive());
        // The expected text goes through the same formatter, so the check does not depend on the
        // time zone of the machine.
        QCOMPARE(state.sessionExpiry(), formatCompactDateTime(QDateTime::fromSecsSinceEpoch(1900000000)));
        QCOMPARE(state.sessionConnections(), QStringLiteral("1 / 2"));
        QVERIFY(state.canReload());
        QCOMPARE(state.accounts()->rowCount(), 1);
        QVERIFY(state.accounts()->isActive(0));
        // U+2066 and U+2069 isolate the date as left-to-right text, so it keeps its order inside a
        // right-to-left interface.
        QCOMPARE(state.accounts()->data(state.accounts()->index(0), SavedAccountListModel::SubtitleRole).toString(),
                 QStringLiteral("End At: ") + QChar(0x2066) + state.sessionExpiry() + QChar(0x2069));
    }

    // Rows of one user name on two servers carry the host, in the row and in a sentence.
    void accountRowsTellSharedNamesApart()
    {
        SavedAccountListModel rows;
        // The names "demo" and "DEMO" differ only in case and still count as shared, so both rows
        // need their host. The flag and subtitle lists are deliberately shorter than the three
        // accounts.
        rows.setAccounts({AuthCredentials{QStringLiteral("http://one.example.test"), QStringLiteral("demo"), QStringLiteral("a")},
                          AuthCredentials{QStringLiteral("http://two.example.test:8080"), QStringLiteral("DEMO"), QStringLiteral("b")},
                          AuthCredentials{QStringLiteral("http://one.example.test"), QStringLiteral("solo"), QStringLiteral("c")}},
                         {false, true}, {QStringLiteral("first")});
        QCOMPARE(rows.label(0), QStringLiteral("demo (one.example.test)"));
        QCOMPARE(rows.label(1), QStringLiteral("DEMO (two.example.test:8080)"));
        QCOMPARE(rows.label(2), QStringLiteral("solo"));
        // A label carrying a host is wrapped in the U+2068 and U+2069 isolates, so its brackets
        // and host do not get reordered inside a sentence; a plain name goes in unwrapped.
        QCOMPARE(rows.sentenceLabel(1), QChar(0x2068) + rows.label(1) + QChar(0x2069));
        QCOMPARE(rows.sentenceLabel(2), QStringLiteral("solo"));
        // Flags and subtitles short of the rows read as not active and empty.
        QVERIFY(rows.isActive(1));
        QVERIFY(!rows.isActive(2));
        QCOMPARE(rows.data(rows.index(2), SavedAccountListModel::SubtitleRole).toString(), QString());
        // Matching ignores the trailing slash, the case of the user name and the password, so row
        // 1 is found although the stored values differ in all three.
        QCOMPARE(rows.rowOf(AuthCredentials{QStringLiteral("http://two.example.test:8080/"), QStringLiteral("demo"), {}}), 1);
        QCOMPARE(rows.rowOf(AuthCredentials{QStringLiteral("http://three.example.test"), QStringLiteral("demo"), {}}), -1);
    }

    // Each action against the real stores, with and without a failing server.
    void actionsReportTheirOutcome_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<int>("liveFavorites");
        QTest::addColumn<int>("movieFavorites");
        // The watch position left in storage, with -1 for a history that was cleared.
        QTest::addColumn<qint64>("position");
        QTest::newRow("reload") << "reload" << true << false << true << "Xtream data reloaded." << 1 << 1
                                << qint64(65000);
        // A failed reload must leave favorites and history untouched.
        QTest::newRow("reload, server down")
            << "reload" << true << true << true << "Network error. Check your internet connection." << 1 << 1
            << qint64(65000);
        QTest::newRow("reload signed out")
            << "reload" << false << false << true << "No active account." << 1 << 1 << qint64(65000);
        QTest::newRow("clear cache") << "cache" << true << false << true << "Cache cleared." << 1 << 1 << qint64(65000);
        // Clearing the cache needs no session, unlike reloading, which reports a missing account.
        QTest::newRow("clear cache signed out")
            << "cache" << false << false << true << "Cache cleared." << 1 << 1 << qint64(65000);
        QTest::newRow("clear history") << "history" << true << false << true << "Recently watched was cleared." << 1
                                       << 1 << qint64(-1);
        QTest::newRow("clear history cancelled")
            << "history" << true << false << false << "" << 1 << 1 << qint64(65000);
        QTest::newRow("clear favorites") << "favorites" << true << false << true << "Favorites were cleared." << 0 << 0
                                         << qint64(65000);
        QTest::newRow("clear favorites cancelled")
            << "favorites" << true << false << false << "" << 1 << 1 << qint64(65000);
    }
    void actionsReportTheirOutcome()
    {
        QFETCH(QString, action);
        QFETCH(bool, signedIn);
        QFETCH(bool, failing);
        QFETCH(bool, confirm);
        // Seeded before the sign-in, so signing in also has to leave these entries alone.
        seedLibrary();
        if (signedIn)
            signIn(m_stack->first());
        else
            (void)waitOrThrow(container()->future(authControllerProvider));
        auto state = screen(confirm);
        // Set only after signing in, because an account switch fails while the server is down.
        m_stack->script().failing = failing;
        QSignalSpy busy(state.get(), &SettingsScreenState::busyChanged);
        // The chain picks one action by name, and any other name falls through to clearing
        // favorites, so a new action needs its own branch here.
        QCoro::Task<> running = action == u"reload"    ? state->runReloadData()
                                : action == u"cache"   ? state->runClearCache()
                                : action == u"history" ? state->runClearRecentlyWatched()
                                                       : state->runClearFavorites();
        waitOrThrow(std::move(running));
        QFETCH(QString, message);
        QCOMPARE(state->snackBars()->text(), message);
        QVERIFY(!state->isBusy());
        // Holds for the cancelled row too: the question is asked in either case, and only the
        // answer differs.
        if (action == u"favorites") {
            QCOMPARE(m_asked.content, QStringLiteral("Remove all favorites from Live TV, Movies and Series?"));
            QCOMPARE(m_asked.title, QStringLiteral("Clear Favorites"));
        }
        m_stack->script().failing = false;
        const Stored after = stored();
        QTEST(after.live, "liveFavorites");
        QTEST(after.movies, "movieFavorites");
        QTEST(after.position, "position");
        if (signedIn) {
            QCOMPARE(saved().size(), 1);
            QCOMPARE(signedInUser(), kUser);
        }
        // A declined question ends the action before the busy flag is ever raised, so not even a
        // short flicker is signalled.
        if (!confirm)
            QCOMPARE(busy.count(), 0);
    }

    // The live load and the library refreshes publish their failures as state: the reload
    // reads them back instead of reporting success.
    void reloadReportsALiveFailure()
    {
        signIn(m_stack->first());
        auto state = screen();
        // Only the live load is made to fail here, so success in the other parts of the reload
        // cannot hide it.
        m_stack->script().failLive = true;
        waitOrThrow(state->runReloadData());
        // The expected text is taken from the live controller itself, which ties the page message
        // to that failure and not to some general error.
        const auto live = container()->notifier(liveTvControllerProvider)->state().catalogErrorMessage;
        QVERIFY(live.has_value());
        QCOMPARE(state->snackBars()->text(), *live);
        QVERIFY(state->snackBars()->text() != QStringLiteral("Xtream data reloaded."));
        // The same page state reloads again, showing that an earlier failure does not stick to the
        // next result.
        m_stack->script().failLive = false;
        waitOrThrow(state->runReloadData());
        QCOMPARE(state->snackBars()->text(), QStringLiteral("Xtream data reloaded."));
        QCOMPARE(container()->notifier(liveTvControllerProvider)->state().channels().size(), 1);
    }

    void busyFlagsGuardTheActions()
    {
        signIn(m_stack->first());
        auto state = screen();
        // A QCoro task starts running when it is called, so the flags are already set here.
        // Keeping the task unawaited leaves the reload in flight for the checks below.
        QCoro::Task<> reloading = state->runReloadData();
        QVERIFY(state->isReloadingData());
        QVERIFY(state->isBusy());
        QVERIFY(!state->canReload());
        QVERIFY(!state->canLogout());
        // The clearing actions refuse to start while another action runs: no question asked.
        waitOrThrow(state->runClearFavorites());
        QCOMPARE(m_asked.count, 0);
        waitOrThrow(std::move(reloading));
        QVERIFY(!state->isBusy());
        // The same call asks its question now, so it was the running reload that held it back
        // before.
        waitOrThrow(state->runClearFavorites());
        QCOMPARE(m_asked.count, 1);
    }

    void accountsAreAddedSwitchedAndRemoved_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("savedAfter");
        QTest::addColumn<QString>("signedInAfter");
        QTest::newRow("add") << "add" << false << "Account added and activated." << 2 << kSecondUser;
        QTest::newRow("add rejected") << "add wrong" << false << "Unable to add account." << 1 << kUser;
        QTest::newRow("add, server down") << "add" << true << "Unable to add account." << 1 << kUser;
        // Closing the dialog without an entry is no failure: there is no message and no change.
        QTest::newRow("add cancelled") << "add none" << false << "" << 1 << kUser;
        QTest::newRow("switch") << "switch" << false << "Switched to second." << 2 << kSecondUser;
        // When the switch fails, the user stays signed in to the earlier account, and both
        // accounts remain saved.
        QTest::newRow("switch, server down") << "switch" << true << "Unable to switch account." << 2 << kUser;
        QTest::newRow("remove other") << "remove other" << false << "Account removed." << 1 << kUser;
        // Removing the account in use signs in to the remaining one, so the user does not end up
        // signed out.
        QTest::newRow("remove signed-in") << "remove active" << false << "Account removed." << 1 << kSecondUser;
    }
    void accountsAreAddedSwitchedAndRemoved()
    {
        QFETCH(QString, step);
        QFETCH(bool, failing);
        seedLibrary();
        // Switching and removing need two saved accounts with the first one active, hence signing
        // in to the second and then back to the first.
        if (step.startsWith(u"switch") || step.startsWith(u"remove")) {
            signIn(m_stack->second());
            QVERIFY(waitOrThrow(auth()->switchAccount(m_stack->first())));
        } else {
            signIn(m_stack->first());
        }
        auto state = screen();
        // Left empty for the "add none" step, which makes answerAccount report a cancelled dialog.
        std::optional<AuthCredentials> typed;
        if (step == u"add")
            typed = m_stack->second();
        else if (step == u"add wrong")
            typed = AuthCredentials{m_stack->baseUrl(), kSecondUser, QStringLiteral("wrong")};
        state->setAskAccount([typed]() { return answerAccount(typed); });
        // Has to follow the sign-ins above, which would fail themselves with the server down.
        m_stack->script().failing = failing;
        if (step.startsWith(u"add")) {
            waitOrThrow(state->runAddAccount());
        } else if (step == u"switch") {
            waitOrThrow(state->runSwitchAccount(m_stack->second()));
        } else {
            const AuthCredentials target = step == u"remove other" ? m_stack->second() : m_stack->first();
            waitOrThrow(state->runRemoveAccount(target));
            // The extra warning must appear when the account being removed is the one in use, and
            // must be absent for the other.
            QCOMPARE(m_asked.content.contains(QStringLiteral("You are removing the active account:")),
                     step == u"remove active");
        }
        m_stack->script().failing = false;
        QTEST(state->snackBars()->text(), "message");
        QVERIFY(!state->isBusy());
        QTEST(int(saved().size()), "savedAfter");
        QTEST(signedInUser(), "signedInAfter");
        // Nothing of the library is lost on the way.
        const Stored after = stored();
        QCOMPARE(after.live, 1);
        QCOMPARE(after.movies, 1);
        QCOMPARE(after.position, qint64(65000));
    }

    void removingTheLastAccountSignsOutQuietly()
    {
        signIn(m_stack->first());
        auto state = screen();
        // With no other account to fall back on, removal ends in a sign-out, and the snack bar
        // stays empty, unlike removal with an account left.
        waitOrThrow(state->runRemoveAccount(m_stack->first()));
        QCOMPARE(state->snackBars()->text(), QString());
        QVERIFY(saved().isEmpty());
        QCOMPARE(signedInUser(), QString());
    }

    // A switch that outlives the page goes on; its message and flag are dropped.
    void aSwitchOutlivesThePage()
    {
        signIn(m_stack->first());
        // Saves both accounts and leaves the first one active, so the switch below is a real
        // change.
        QVERIFY(waitOrThrow(auth()->switchAccount(m_stack->second())));
        QVERIFY(waitOrThrow(auth()->switchAccount(m_stack->first())));
        auto state = screen();
        QCoro::Task<> switching = state->runSwitchAccount(m_stack->second());
        QVERIFY(state->isSwitchingAccount());
        // Destroys the page state while its coroutine is still suspended. The task object is held
        // by the test, so it can still be awaited, and the coroutine must not touch the destroyed
        // state when it resumes.
        state.reset();
        waitOrThrow(std::move(switching));
        QCOMPARE(signedInUser(), kSecondUser);
    }

    void languageAndModeFollowTheControllers()
    {
        SettingsScreenState state(container());
        QCOMPARE(state.languageLabels().size(), 7);
        QSignalSpy changed(&state, &SettingsScreenState::preferencesChanged);
        state.chooseLanguage(2);
        // The choice reaches the state through the language controller and may arrive later, so
        // the index is polled.
        QVERIFY(settleUntil([&] { return state.languageIndex() == 2; }));
        QCOMPARE(container()->read(languageProvider), AppLanguage::ar);
        // An index of -1 leaves the current choice as it is; the same goes for the mode below.
        state.chooseLanguage(-1);
        QCOMPARE(state.languageIndex(), 2);
        state.chooseMode(1);
        QVERIFY(settleUntil([&] { return state.modeIndex() == 1; }));
        state.chooseMode(-1);
        QCOMPARE(state.modeIndex(), 1);
        // At least one signal is due for the language and one for the mode; additional ones are
        // allowed.
        QVERIFY(changed.count() >= 2);
    }

    void dialogSubmit_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("result"); // user@server, empty: stays open
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("modeAfter");
        QTest::addColumn<QString>("serverAfter");
        const int x = int(AddAccountDialogState::InputMode::Xtream);
        const int m = int(AddAccountDialogState::InputMode::M3u);
        QTest::newRow("fields normalised") << x << "  panel.test:8080/ "
                                           << " me "
                                           << " pw "
                                           << ""
                                           << "me@http://panel.test:8080"
                                           << "" << x << "  panel.test:8080/ ";
        // A user name made of spaces counts as blank, and the form stays open with its fields
        // unchanged.
        QTest::newRow("blank user") << x << "http://panel.test"
                                    << "   "
                                    << "pw"
                                    << ""
                                    << ""
                                    << "Please fill all account fields." << x << "http://panel.test";
        // The credentials come out of the query and the server out of the rest. The password is
        // percent-decoded, so "p%2B1" becomes "p+1".
        QTest::newRow("get.php link")
            << m << ""
            << ""
            << ""
            << "http://panel.test:8080/get.php?username=u1&password=p%2B1&type=m3u_plus&output=ts"
            << "u1@http://panel.test:8080"
            << "" << m << "";
        // Only the server part of the link reaches the server field.
        QTest::newRow("link without credentials")
            << m << ""
            << "kept"
            << ""
            << "http://onlyuser@list.test:8080/playlists/all.m3u?token=s3cr3t"
            << ""
            << "This M3U link does not include Xtream username/password. Use Xtream fields or an M3U/get.php URL "
               "with username and password. Server URL was filled automatically. Enter username and password."
            << x << "http://list.test:8080";
        // Path and query are dropped but the port is kept. The form moves to the Xtream fields,
        // where the missing user name and password can be entered.
        QTest::newRow("playlist path with a token")
            << m << ""
            << ""
            << ""
            << "http://panel.example:8080/live/playlist.m3u?token=x"
            << ""
            << "This M3U link does not include Xtream username/password. Use Xtream fields or an M3U/get.php URL "
               "with username and password. Server URL was filled automatically. Enter username and password."
            << x << "http://panel.example:8080";
        QTest::newRow("empty link") << m << ""
                                    << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "Please enter M3U URL." << m << "";
    }
    void dialogSubmit()
    {
        QFETCH(int, mode);
        QFETCH(QString, server);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, link);
        QFETCH(QString, result);
        AddAccountDialogState form(container());
        form.setMode(AddAccountDialogState::InputMode(mode));
        form.setServer(server);
        form.setUsername(username);
        form.setPassword(password);
        form.setM3uUrl(link);
        const bool closed = form.submit();
        // submit() returns true when the form may close, and the rows mark that by a non-empty
        // expected result.
        QCOMPARE(closed, !result.isEmpty());
        if (closed) {
            // result() is dereferenced only on this branch, since a rejected form has nothing to
            // give back.
            QCOMPARE(form.result()->username + u'@' + form.result()->baseUrl, result);
            QCOMPARE(form.resultMap().value("password").toString(),
                     mode == int(AddAccountDialogState::InputMode::M3u) ? QStringLiteral("p+1") : QStringLiteral("pw"));
        }
        QTEST(form.snackBars()->text(), "message");
        QTEST(int(form.mode()), "modeAfter");
        QTEST(form.server(), "serverAfter");
        // The field keeps what was typed in every row: a user name found in a link goes into the
        // result and not into the field, and "kept" is not replaced by the "onlyuser" of its link.
        QCOMPARE(form.username(), username);
    }

    void dialogKeyboards()
    {
        AddAccountDialogState form(container());
        QVERIFY(form.keyboardRequest(AddAccountDialogState::Field::PasswordField).obscureText);
        form.togglePasswordVisible();
        QVERIFY(!form.keyboardRequest(AddAccountDialogState::Field::PasswordField).obscureText);
        const TvKeyboardDialogRequest server = form.keyboardRequest(AddAccountDialogState::Field::ServerField);
        QCOMPARE(server.title, QStringLiteral("Server URL"));
        QCOMPARE(server.hintText, AddAccountDialogState::serverHint());
        QCOMPARE(server.language, TvKeyboardLanguage::English);
        // Confirming a field in the middle moves on to the next one, while confirming the password
        // submits the form.
        QCOMPARE(form.finishKeyboard(AddAccountDialogState::Field::ServerField, "http://a.test", true),
                 AddAccountDialogState::FollowUp::FocusNext);
        // Leaving the keyboard without confirming returns to the same field, yet the text typed so
        // far is stored.
        QCOMPARE(form.finishKeyboard(AddAccountDialogState::Field::UsernameField, "typed so far", false),
                 AddAccountDialogState::FollowUp::FocusField);
        QCOMPARE(form.username(), QStringLiteral("typed so far"));
        QCOMPARE(form.finishKeyboard(AddAccountDialogState::Field::PasswordField, "pw", true),
                 AddAccountDialogState::FollowUp::Submit);
        // Changed last, because the title check above expects English text.
        waitOrThrow(container()->notifier(languageProvider)->setLanguage(AppLanguage::ar));
        // The link field follows the app language, here Arabic.
        QCOMPARE(form.keyboardRequest(AddAccountDialogState::Field::M3uField).language, TvKeyboardLanguage::Arabic);
    }
};

// The Q_OBJECT class is defined in a .cpp, so its generated moc code has to be included after it,
// or the test would not link.
QTEST_MAIN(TestSettingsScreenState)
#include "tst_settings_screen_state.moc"
