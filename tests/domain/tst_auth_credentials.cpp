#include "core/errors/app_exception.h"
#include "domain/entities/auth_credentials.h"
#include "domain/entities/auth_session.h"

#include <QtTest>

class TestAuthCredentials : public QObject {
    Q_OBJECT
private slots:
    void validity_data();
    void validity();
    void normalizedTrimsAndNormalizes();
    void sameAccount_data();
    void sameAccount();
    void copyWithKeepsEveryValue();
    void exceptionMessages_data();
    void exceptionMessages();
    void userMessageForOtherErrors();
    void networkExceptionKeepsStatus();
};

void TestAuthCredentials::validity_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("valid");
    QTest::newRow("complete") << "http://h"
                              << "u"
                              << "p" << true;
    QTest::newRow("no scheme") << "host:8080"
                               << "u"
                               << "p" << true;
    QTest::newRow("password of spaces") << "http://h"
                                        << "u"
                                        << "   " << false;
    QTest::newRow("blank user") << "http://h"
                                << " \t"
                                << "p" << false;
    QTest::newRow("blank url") << "  "
                               << "u"
                               << "p" << false;
    QTest::newRow("byte-order mark only") << "http://h" << QString(QChar(0xFEFF)) << "p" << false;
}

void TestAuthCredentials::validity()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(bool, valid);
    QCOMPARE((AuthCredentials{baseUrl, username, password}.isValid()), valid);
}

void TestAuthCredentials::normalizedTrimsAndNormalizes()
{
    const AuthCredentials n = AuthCredentials{"  Host.Example:8080/ ", "  User ", " p w "}.normalized();
    QCOMPARE(n.baseUrl, QStringLiteral("http://host.example:8080"));
    QCOMPARE(n.username, QStringLiteral("User"));
    QCOMPARE(n.password, QStringLiteral("p w"));
}

void TestAuthCredentials::sameAccount_data()
{
    QTest::addColumn<QString>("urlA");
    QTest::addColumn<QString>("userA");
    QTest::addColumn<QString>("urlB");
    QTest::addColumn<QString>("userB");
    QTest::addColumn<bool>("same");
    QTest::newRow("user case") << "http://h"
                               << "Bob"
                               << "http://h"
                               << "bOB" << true;
    QTest::newRow("trailing slash") << "http://h/"
                                    << "bob"
                                    << "http://h"
                                    << "bob" << true;
    QTest::newRow("missing scheme") << "h:8080"
                                    << "bob"
                                    << "http://h:8080"
                                    << "bob" << true;
    QTest::newRow("host case") << "http://H.Example"
                               << "bob"
                               << "http://h.example"
                               << "bob" << true;
    QTest::newRow("spaces around user") << "http://h"
                                        << " bob "
                                        << "http://h"
                                        << "bob" << true;
    QTest::newRow("http vs https") << "http://h"
                                   << "bob"
                                   << "https://h"
                                   << "bob" << false;
    QTest::newRow("other user") << "http://h"
                                << "bob"
                                << "http://h"
                                << "alice" << false;
    QTest::newRow("other port") << "http://h:8080"
                                << "bob"
                                << "http://h"
                                << "bob" << false;
}

void TestAuthCredentials::sameAccount()
{
    QFETCH(QString, urlA);
    QFETCH(QString, userA);
    QFETCH(QString, urlB);
    QFETCH(QString, userB);
    QFETCH(bool, same);
    const AuthCredentials a{urlA, userA, "one"};
    const AuthCredentials b{urlB, userB, "two"};
    QCOMPARE(a.isSameAccount(b), same);
    QCOMPARE(b.isSameAccount(a), same);
    QCOMPARE(a.accountKey() == b.accountKey(), same);
}

void TestAuthCredentials::copyWithKeepsEveryValue()
{
    AuthSession s;
    s.credentials = {"http://h", "u", "p"};
    s.status = "Active";
    s.isTrial = true;
    s.expDate = QDateTime::fromSecsSinceEpoch(1000, QTimeZone::utc());
    s.activeConnections = 1;
    s.maxConnections = 2;
    const AuthSession c = s.copyWith(XtreamSource::managed);
    QCOMPARE(c.credentials.baseUrl, s.credentials.baseUrl);
    QCOMPARE(c.credentials.username, s.credentials.username);
    QCOMPARE(c.credentials.password, s.credentials.password);
    QCOMPARE(c.status, s.status);
    QCOMPARE(c.isTrial, s.isTrial);
    QCOMPARE(c.expDate, s.expDate);
    QCOMPARE(c.activeConnections, s.activeConnections);
    QCOMPARE(c.maxConnections, s.maxConnections);
    QCOMPARE(AuthSession{}.status, QStringLiteral("Unknown"));
    QCOMPARE(xtreamSourceName(XtreamSource::managed), QStringLiteral("managed"));
    QCOMPARE(xtreamSourceFromName("manual"), std::optional(XtreamSource::manual));
    QVERIFY(!xtreamSourceFromName("Manual").has_value());
}

void TestAuthCredentials::exceptionMessages_data()
{
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("message");
    QTest::newRow("unauthorized") << std::make_exception_ptr(UnauthorizedException()) << "You need to log in again.";
    QTest::newRow("invalid") << std::make_exception_ptr(InvalidCredentialsException())
                             << "Invalid server URL, username, or password.";
    QTest::newRow("expired") << std::make_exception_ptr(ExpiredAccountException())
                             << "Your IPTV account has expired or is disabled.";
    QTest::newRow("timeout") << std::make_exception_ptr(TimeoutException())
                             << "Server is taking too long to respond. Please wait and try again.";
    QTest::newRow("network") << std::make_exception_ptr(NetworkException(401))
                             << "Network error. Check your internet connection.";
    QTest::newRow("parsing") << std::make_exception_ptr(ParsingException()) << "Unable to parse server response.";
    QTest::newRow("validation") << std::make_exception_ptr(ValidationException())
                                << "Please fill in all required fields.";
    QTest::newRow("other") << std::make_exception_ptr(std::runtime_error("secret detail"))
                           << "Something went wrong. Please try again.";
    QTest::newRow("not an exception") << std::make_exception_ptr(42) << "Something went wrong. Please try again.";
    QTest::newRow("none") << std::exception_ptr() << "Something went wrong. Please try again.";
}

void TestAuthCredentials::exceptionMessages()
{
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, message);
    QCOMPARE(userMessageFor(error), message);
}

void TestAuthCredentials::userMessageForOtherErrors()
{
    QCOMPARE(userMessageFor(ExpiredAccountException()),
             QStringLiteral("Your IPTV account has expired or is disabled."));
    QCOMPARE(userMessageFor(std::logic_error("x")), QStringLiteral("Something went wrong. Please try again."));
    QCOMPARE(QString::fromUtf8(TimeoutException().what()), TimeoutException().message());
}

void TestAuthCredentials::networkExceptionKeepsStatus()
{
    QCOMPARE(NetworkException(401).statusCode(), std::optional<int>(401));
    QVERIFY(!NetworkException().statusCode().has_value());
    try {
        throw NetworkException(500);
    } catch (const AppException &e) {
        QVERIFY(dynamic_cast<const NetworkException *>(&e));
        QVERIFY(!dynamic_cast<const TimeoutException *>(&e));
    }
}

QTEST_GUILESS_MAIN(TestAuthCredentials)
#include "tst_auth_credentials.moc"
