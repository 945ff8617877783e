#include "platform/log/credential_mask.h"
#include "platform/log/debug_log.h"

#include <QObject>
#include <QTest>
#include <QUrl>

class TestCredentialMask : public QObject {
    Q_OBJECT

private slots:
    void masks_data();
    void masks();
    void maskingIsIdempotent_data() { masks_data(); }
    void maskingIsIdempotent();
    void masksQUrl();
    void logLineIsTaggedAndMasked();
    void manyValuesAndLinksLeaveNoSecret();
};

void TestCredentialMask::masks_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // user-info
    QTest::newRow("user and password") << "http://bob:s3cret@example.com:8080/player_api.php"
                                       << "http://***:***@example.com:8080/player_api.php";
    QTest::newRow("user only") << "https://bob@example.com/"
                               << "https://***@example.com/";
    QTest::newRow("encoded at-sign in password") << "http://bob:p%40ss@example.com/x"
                                                 << "http://***:***@example.com/x";
    QTest::newRow("slash in password") << "http://bob:pa/ss@example.com:8080/get.php"
                                       << "http://***:***@example.com:8080/get.php";
    QTest::newRow("hash in password") << "http://bob:p#ss@example.com/x"
                                      << "http://***:***@example.com/x";
    QTest::newRow("question mark in password") << "https://bob:p?ss@example.com"
                                               << "https://***:***@example.com";
    QTest::newRow("at sign in a path with a port") << "http://cdn:8080/img/logo@2x.png"
                                                   << "http://cdn:8080/img/logo@2x.png";
    QTest::newRow("at sign in a query") << "http://h/x?email=a@b.example"
                                        << "http://h/x?email=a@b.example";
    QTest::newRow("ipv6 host kept") << "http://u:p@[::1]:8080/a"
                                    << "http://***:***@[::1]:8080/a";

    // query parameters
    QTest::newRow("player api query")
        << "http://example.com/player_api.php?username=bob&password=s3cret&action=get_vod_streams"
        << "http://example.com/player_api.php?username=***&password=***&action=get_vod_streams";
    QTest::newRow("names in any case") << "http://h/get.php?UserName=bob&PASSWORD=x&Token=abc&type=m3u"
                                       << "http://h/get.php?UserName=***&PASSWORD=***&Token=***&type=m3u";
    QTest::newRow("encoded value") << "http://h/p?password=p%40ss%26w%3Drd&x=1"
                                   << "http://h/p?password=***&x=1";
    QTest::newRow("encoded name") << "http://h/p?pass%77ord=secret"
                                  << "http://h/p?pass%77ord=***";
    QTest::newRow("other secret names") << "http://h/p?user=bob&pass=x&access_token=t&API_KEY=k&category_id=7"
                                        << "http://h/p?user=***&pass=***&access_token=***&API_KEY=***&category_id=7";
    QTest::newRow("other names untouched") << "http://h/p?passwd=x&username_hint=y&userid=3&compass=n"
                                           << "http://h/p?passwd=x&username_hint=y&userid=3&compass=n";
    QTest::newRow("value with spaces") << "http://h/get.php?username=bob smith&password=a b c&type=m3u"
                                       << "http://h/get.php?username=***&password=***&type=m3u";
    QTest::newRow("value with quotes") << "http://h/get.php?username=o'neil&password=p\"q'r&type=m3u"
                                       << "http://h/get.php?username=***&password=***&type=m3u";
    QTest::newRow("quoted value") << "login password=\"my secret\" user='bob smith' failed"
                                  << "login password=\"***\" user='***' failed";
    QTest::newRow("last value then text") << "GET http://h/p?password=pw' failed: timeout"
                                          << "GET http://h/p?password=***' failed: timeout";
    QTest::newRow("empty value stays empty") << "http://h/p?username=&password="
                                             << "http://h/p?username=&password=";
    QTest::newRow("fragment parameters") << "http://h/cb#token=abc&state=1"
                                         << "http://h/cb#token=***&state=1";

    // Xtream stream paths
    QTest::newRow("live") << "http://h:8080/live/bob/s3cret/1234.ts"
                          << "http://h:8080/live/***/***/1234.ts";
    QTest::newRow("live m3u8 under a base path") << "https://h/iptv/live/bob/s3cret/99.m3u8"
                                                 << "https://h/iptv/live/***/***/99.m3u8";
    QTest::newRow("movie") << "http://h/movie/bob/s3cret/55.mkv"
                           << "http://h/movie/***/***/55.mkv";
    QTest::newRow("series") << "http://h/series/bob/s3cret/77.mp4?x=1"
                            << "http://h/series/***/***/77.mp4?x=1";
    QTest::newRow("kind in any case") << "http://h/Live/bob/pw/1.ts"
                                      << "http://h/Live/***/***/1.ts";
    QTest::newRow("user named like a kind") << "http://h/live/live/movie/1.ts"
                                            << "http://h/live/***/***/1.ts";
    QTest::newRow("credentials without stream id") << "http://h/live/bob/pw"
                                                   << "http://h/live/***/***";
    QTest::newRow("everything at once") << "http://bob:pw@h/movie/bob/pw/5.mp4?token=t"
                                        << "http://***:***@h/movie/***/***/5.mp4?token=***";
    QTest::newRow("short stream form") << "http://h:8080/bob/s3cret/1234"
                                       << "http://h:8080/***/***/1234";
    QTest::newRow("short stream form with extension") << "http://h/bob/s3cret/1234.ts?x=1"
                                                      << "http://h/***/***/1234.ts?x=1";
    QTest::newRow("short form without id untouched") << "http://h/images/logos/bbc.png"
                                                     << "http://h/images/logos/bbc.png";
    QTest::newRow("timeshift") << "http://h/timeshift/bob/s3cret/60/2024-01-02:10-00/77.ts"
                               << "http://h/timeshift/***/***/60/2024-01-02:10-00/77.ts";
    QTest::newRow("scheme-less short form") << "stalled on h:8080/bob/pw/55.ts"
                                            << "stalled on h:8080/***/***/55.ts";
    QTest::newRow("other paths untouched") << "http://h/images/live.png?w=100"
                                           << "http://h/images/live.png?w=100";

    // nested links
    QTest::newRow("url inside error text")
        << "Error transferring http://bob:pw@h/player_api.php?username=bob&password=pw - server replied: Not Found"
        << "Error transferring http://***:***@h/player_api.php?username=***&password=*** - server replied: Not Found";
    QTest::newRow("two urls in quotes") << "open 'http://h/live/a/b/1.ts' then \"http://h/movie/c/d/2.mp4\""
                                        << "open 'http://h/live/***/***/1.ts' then \"http://h/movie/***/***/2.mp4\"";
    QTest::newRow("plain url inside a query value")
        << "http://proxy/fetch?url=http://h/get.php?username=bob&password=pw&type=m3u"
        << "http://proxy/fetch?url=http://h/get.php?username=***&password=***&type=m3u";
    QTest::newRow("encoded url inside a query value")
        << "http://proxy/fetch?url=http%3A%2F%2Fbob%3Apw%40h%2Flive%2Fbob%2Fpw%2F1.ts&x=1"
        << "http://proxy/fetch?url=http%3A%2F%2F***%3A***%40h%2Flive%2F***%2F***%2F1.ts&x=1";
    QTest::newRow("doubly encoded url inside a query value")
        << "http://proxy/f?next=http%253A%252F%252Fh%252Fp%253Fpassword%253Dpw"
        << "http://proxy/f?next=http%253A%252F%252Fh%252Fp%253Fpassword%253D***";
    QTest::newRow("encoded url inside a path segment") << "http://proxy/r/http%3A%2F%2Fh%2Fmovie%2Fbob%2Fpw%2F1.mp4"
                                                       << "http://proxy/r/http%3A%2F%2Fh%2Fmovie%2F***%2F***%2F1.mp4";
    QTest::newRow("encoded value without link untouched") << "http://h/s?q=caf%C3%A9%20bar"
                                                          << "http://h/s?q=caf%C3%A9%20bar";

    // free text
    QTest::newRow("scheme-less link") << "host:8080/get.php?username=bob&password=pw"
                                      << "host:8080/get.php?username=***&password=***";
    QTest::newRow("scheme-less stream path") << "stalled on h/live/bob/pw/3.ts"
                                             << "stalled on h/live/***/***/3.ts";
    QTest::newRow("json body") << R"({"username": "bob", "password":"p\"w", "status":"Active"})"
                               << R"({"username": "***", "password":"***", "status":"Active"})";
    QTest::newRow("numeric json password") << R"({"user":"bob","password": 123456,"pass":-7.5})"
                                           << R"({"user":"***","password": "***","pass":"***"})";
    QTest::newRow("basic authorization") << "Authorization: Basic Ym9iOnMzY3JldA=="
                                         << "Authorization: Basic ***";
    QTest::newRow("authorization in json") << R"({"Authorization":"Token abc123"})"
                                           << R"({"Authorization":"Token ***"})";
    QTest::newRow("basic in prose untouched") << "Basic plan expired"
                                              << "Basic plan expired";
    QTest::newRow("bearer token") << "Authorization: Bearer eyJhbGci.OiJIUzI1NiJ9.abc-_="
                                  << "Authorization: Bearer ***";
    QTest::newRow("link inside a value that runs to the next parameter")
        << "Error transferring http://h/get.php?username=bob://x=pw more&type=m3u"
        << "Error transferring http://h/get.php?username=***&type=m3u";
    QTest::newRow("link after a value ends it") << "password=pw see http://h/x?a=1&b=2"
                                                << "password=*** see http://h/x?a=1&b=2";
    QTest::newRow("link only inside a quoted secret") << "user=a b password=\"c http://x\" &type=m3u"
                                                      << "user=***&type=m3u";
    QTest::newRow("values over several lines") << "user=a b&x=1 password=p q&y\npass=r s\ntoken=t see http://h/?a&b"
                                               << "user=***&x=1 password=***&y\npass=***\ntoken=*** see http://h/?a&b";
    QTest::newRow("value with blanks that ends the line") << "login password=my secret pass\nnext line"
                                                          << "login password=***\nnext line";
    QTest::newRow("value then prose") << "login password=pw failed: timeout, retrying"
                                      << "login password=*** failed: timeout, retrying";
    QTest::newRow("value with blanks before another pair") << "user=bob smith password=a b"
                                                           << "user=*** smith password=***";
    QTest::newRow("more secret names")
        << "http://cdn/s.m3u8?u=bob&p=pw&auth=a1&key=k2&sig=s3&wmsAuthSign=w4&page=2"
        << "http://cdn/s.m3u8?u=***&p=***&auth=***&key=***&sig=***&wmsAuthSign=***&page=2";
    QTest::newRow("more secret names in free text") << "refused: u=bob p=pw sig=abc"
                                                    << "refused: u=*** p=*** sig=***";
    QTest::newRow("hls credentials path") << "http://h:8080/hls/bob/s3cret/1234/index.m3u8"
                                          << "http://h:8080/hls/***/***/1234/index.m3u8";
    QTest::newRow("play credentials path") << "https://h/play/bob/s3cret/55.ts"
                                           << "https://h/play/***/***/55.ts";
    QTest::newRow("hls path without credentials untouched") << "http://h/hls/index.m3u8 and http://h/play/a/b.ts"
                                                            << "http://h/hls/index.m3u8 and http://h/play/a/b.ts";
    QTest::newRow("scheme-less hls path") << "stalled on h/hls/bob/pw/9/x.ts"
                                          << "stalled on h/hls/***/***/9/x.ts";
    QTest::newRow("percent-encoded link in a message") << "cannot open http%3A%2F%2Fh%2Flive%2Fbob%2Fpw%2F1.ts: 404"
                                                       << "cannot open http%3A%2F%2Fh%2Flive%2F***%2F***%2F1.ts: 404";
    QTest::newRow("lower-case encoded link with a query")
        << "failed https%3a%2f%2fh%2fget.php%3fusername%3dbob%26password%3dpw now"
        << "failed https%3A%2F%2Fh%2Fget.php%3Fusername%3D***%26password%3D*** now";
    QTest::newRow("harmless text untouched") << "[LiveTvController] select category 12 (Sports)"
                                             << "[LiveTvController] select category 12 (Sports)";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCredentialMask::masks()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(maskCredentials(input), expected);
}

void TestCredentialMask::maskingIsIdempotent()
{
    QFETCH(QString, input);
    const QString once = maskCredentials(input);
    QCOMPARE(maskCredentials(once), once);
}

void TestCredentialMask::masksQUrl()
{
    QUrl url(QStringLiteral("http://example.com:8080/live/bob/pa%20ss/1.ts"));
    url.setUserName(QStringLiteral("bob"));
    url.setPassword(QStringLiteral("p@ss"));
    const QString masked = maskCredentials(url);
    QCOMPARE(masked, QStringLiteral("http://***:***@example.com:8080/live/***/***/1.ts"));
    QVERIFY(!masked.contains(QLatin1String("bob")));
}

void TestCredentialMask::logLineIsTaggedAndMasked()
{
    QCOMPARE(formatLogLine(u"MoviePlayerController", u"open http://h/movie/bob/pw/1.mp4"),
             QStringLiteral("[MoviePlayerController] open http://h/movie/***/***/1.mp4"));
    QTest::ignoreMessage(QtDebugMsg, "[Lifecycle] state=paused password=***");
    logDebug(u"Lifecycle", u"state=paused password=hunter2");
}

// A few megabytes of mixed log text: every secret goes, whatever shape carries it.
void TestCredentialMask::manyValuesAndLinksLeaveNoSecret()
{
    const QString unit =
        QStringLiteral("GET http://h:8080/hls/zz9secret/zz9secret/7/i.m3u8 u=zz9secret password=zz9secret word "
                       "http%3A%2F%2Fh%2Fmovie%2Fzz9secret%2Fzz9secret%2F1.mp4 {\"password\":\"zz9secret\"}\n");
    QString text;
    while (text.size() < (1 << 20))
        text += unit;
    const QString masked = maskCredentials(text);
    QVERIFY(!masked.contains(QStringLiteral("zz9secret")));
    QVERIFY(masked.contains(QStringLiteral("/hls/***/***/7/i.m3u8")));
}

QTEST_GUILESS_MAIN(TestCredentialMask)
#include "tst_credential_mask.moc"
