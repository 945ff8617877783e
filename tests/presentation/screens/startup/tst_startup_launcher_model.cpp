/*
 * Checks what the startup screen shows: the accounts card, the compact date, the look for each
 * status, and the model's progress text and focus signal. The card and the look come from free
 * functions, tested with tables of inputs and expected fields and no model. Text is resolved
 * through the English translation map, so the tables hold the words a user would read. Only the
 * last test builds a StartupLauncherModel, because it depends on the order of status changes.
 */
#include "presentation/screens/startup/startup_launcher_model.h"

#include "core/errors/app_exception.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(StartupStatus)

namespace {

// Server and password are the same for every account; only the user name differs, as that is what
// the card shows.
AuthCredentials account(QString user)
{
    return {QStringLiteral("http://h.test"), std::move(user), QStringLiteral("pw")};
}

// An empty expiry stands for a session whose server gave no end date.
AuthSession session(QString user, std::optional<QDateTime> expiry)
{
    AuthSession s;
    s.credentials = account(std::move(user));
    s.expDate = std::move(expiry);
    return s;
}

using Accounts = AsyncValue<QList<AuthCredentials>>;

} // namespace

// Stands outside the anonymous namespace because the macro specialises a Qt template, which must
// be done at global scope.
Q_DECLARE_METATYPE(Accounts)
Q_DECLARE_METATYPE(std::optional<AuthSession>)

class TestStartupLauncherModel : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests, so dates are formatted with UTC as the local zone.
    // Otherwise 23:00 UTC on 2025-12-31 could show as the next day in a zone ahead of UTC.
    void initTestCase() { qputenv("TZ", "UTC"); }

    void accountsCard_data()
    {
        QTest::addColumn<Accounts>("accounts");
        QTest::addColumn<std::optional<AuthSession>>("session");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QRgb>("accent");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("errorAccent");

        const std::optional<AuthSession> none;
        const auto expiry = QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);
        // Plain literals are enough for the QString columns: Qt Test converts them to QString when
        // they are streamed into a row.
        QTest::newRow("loading") << Accounts::loading() << none << "account"
                                 << "Loading..."
                                 << "No active account."
                                 << "..." << QRgb(0xFF8ECAE6u) << true << false;
        // The message of an AppException is shown as it is. The next row carries a
        // std::runtime_error, whose text "boom" must give way to the general message.
        QTest::newRow("an app failure shows its message")
            << Accounts::error(std::make_exception_ptr(AppException(QStringLiteral("Could not read accounts."))))
            << none << "account"
            << "Could not read accounts."
            << "No active account."
            << "!" << QRgb(0) << false << true;
        QTest::newRow("any other failure")
            << Accounts::error(std::make_exception_ptr(std::runtime_error("boom"))) << none << "account"
            << "Something went wrong. Please try again."
            << "No active account."
            << "!" << QRgb(0) << false << true;
        // An empty list is a loaded result, not loading: the card is not busy, shows 0 in the pill
        // and changes to the outline icon.
        QTest::newRow("no account") << Accounts::data({}) << none << "account_outline"
                                    << "No saved accounts yet."
                                    << "No active account."
                                    << "0" << QRgb(0xFF9CA3AFu) << false << false;
        // One account takes the singular wording, "1 account saved"; the row with three takes the
        // plural. The pill holds the bare count.
        QTest::newRow("one account, signed in with an expiry")
            << Accounts::data({account(QStringLiteral("alice"))})
            << std::optional<AuthSession>(session(QStringLiteral("alice"), expiry)) << "account"
            << "1 account saved"
            << "alice  |  End At: 2025-03-07"
            << "1" << QRgb(0xFF90BE6Du) << false << false;
        // The user name is shown untrimmed: " bob " keeps its own blanks in front of the two that
        // belong to the separator. A missing expiry gives words instead of a date.
        QTest::newRow("three accounts, session without expiry")
            << Accounts::data(
                   {account(QStringLiteral("a")), account(QStringLiteral("b")), account(QStringLiteral("c"))})
            << std::optional<AuthSession>(session(QStringLiteral(" bob "), std::nullopt)) << "account"
            << "3 accounts saved"
            << " bob   |  End At: Not provided"
            << "3" << QRgb(0xFF90BE6Du) << false << false;
        // Two blanks as user name hide the session even though it has an expiry. Summary, pill and
        // accent still follow the list of accounts.
        QTest::newRow("a blank user name counts as no session")
            << Accounts::data({account(QStringLiteral("a"))})
            << std::optional<AuthSession>(session(QStringLiteral("  "), expiry)) << "account"
            << "1 account saved"
            << "No active account."
            << "1" << QRgb(0xFF90BE6Du) << false << false;
    }
    void accountsCard()
    {
        QFETCH(Accounts, accounts);
        QFETCH(std::optional<AuthSession>, session);
        QFETCH(QString, icon);
        QFETCH(QString, summary);
        QFETCH(QString, detail);
        QFETCH(QString, pill);
        QFETCH(QRgb, accent);
        QFETCH(bool, busy);
        QFETCH(bool, errorAccent);
        const StartupStatusCardData card = accountsStatusCard(accounts, session, buildTranslationMap(AppLanguage::en));
        QCOMPARE(card.title, QStringLiteral("Saved Xtream Accounts"));
        QCOMPARE(card.icon, icon);
        QCOMPARE(card.summary, summary);
        QCOMPARE(card.detail, detail);
        QCOMPARE(card.pill, pill);
        QCOMPARE(card.busy, busy);
        QCOMPARE(card.errorAccent, errorAccent);
        // With errorAccent set the card's own accent is not compared, so QRgb(0) in the error rows
        // is only a filler.
        if (!errorAccent)
            QCOMPARE(card.accent.rgba(), accent);
    }

    void compactDate()
    {
        // The year is padded to four digits, 987 to 0987, which keeps the width of the date fixed.
        QCOMPARE(formatCompactDateTime(QDateTime(QDate(987, 1, 2), QTime(10, 0), Qt::UTC)),
                 QStringLiteral("0987-01-02"));
        QCOMPARE(formatCompactDateTime(QDateTime(QDate(2025, 12, 31), QTime(23, 0), Qt::UTC)),
                 QStringLiteral("2025-12-31"));
    }

    void statusLook_data()
    {
        QTest::addColumn<StartupStatus>("status");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<bool>("tilesShown");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("hint");
        // Idle shares icon and hint with Error; the two differ only in the error flag.
        QTest::newRow("idle") << StartupStatus::Idle << "error_outline" << false << false << false
                              << "Startup sync failed.";
        QTest::newRow("running") << StartupStatus::Running << "sync" << true << false << false
                                 << "Updating Xtream data...";
        QTest::newRow("ready") << StartupStatus::Ready << "verified" << false << true << false
                               << "Tap a section to open Home";
        QTest::newRow("error") << StartupStatus::Error << "error_outline" << false << false << true
                               << "Startup sync failed.";
    }
    void statusLook()
    {
        QFETCH(StartupStatus, status);
        QFETCH(QString, icon);
        QFETCH(bool, bar);
        QFETCH(bool, tilesShown);
        QFETCH(bool, error);
        QFETCH(QString, hint);
        const StartupStatusLook look = startupStatusLook(status);
        QCOMPARE(look.icon, icon);
        QCOMPARE(look.showBar, bar);
        QCOMPARE(look.showTiles, tilesShown);
        QCOMPARE(look.errorColour, error);
        // The look carries a translation key and a fallback, not finished text, so the hint is
        // resolved before it is compared.
        QCOMPARE(lookupTranslation(buildTranslationMap(AppLanguage::en), look.hintKey, look.hintFallback), hint);
    }

    // Each passage to ready focuses the first tile once; progress shows as a whole percentage.
    void focusOnEachPassageToReady()
    {
        // The cast gives the null parent a definite type; a bare nullptr could match any
        // constructor that takes a pointer.
        StartupLauncherModel model(static_cast<QObject *>(nullptr));
        // The spy must be connected before the first status change, or the first request would go
        // uncounted.
        QSignalSpy focus(&model, &StartupLauncherModel::focusFirstTileRequested);
        QCOMPARE(model.progressText(), QStringLiteral("0%"));
        model.setStatus(StartupStatus::Running);
        // 0.426 is 42.6 percent and shows as 43%, so the value is rounded; cutting it off would
        // give 42%.
        model.setProgress(0.426);
        QCOMPARE(model.progressText(), QStringLiteral("43%"));
        model.setStatus(StartupStatus::Ready);
        QCOMPARE(focus.count(), 1);
        // Setting Ready while already Ready is no passage, so focus is not taken back from where
        // the user may have moved it.
        model.setStatus(StartupStatus::Ready);
        QCOMPARE(focus.count(), 1);
        // Leaving Ready and returning counts as a new passage and asks for focus again, hence 2.
        model.setStatus(StartupStatus::Running);
        model.setStatus(StartupStatus::Ready);
        QCOMPARE(focus.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestStartupLauncherModel)
#include "tst_startup_launcher_model.moc"
