/*
 * Checks how a server address, user name and password are read from a pasted playlist link, and
 * what is reported when that is impossible. The links come from query keys, stream paths, user
 * info in the address, or another link nested inside a query value. A success must carry
 * credentials and no message, a failure must carry a message and no credentials. Both may name a
 * detected server, which on failure is cut down to scheme, host and port.
 */
#include <QTest>

#include "presentation/utils/xtream_credentials_parser.h"

#include <QUrl>

namespace {

// The full text is repeated here so that a changed wording in the parser fails these rows.
const QString kMissing =
    QStringLiteral("This M3U link does not include Xtream username/password. Use Xtream fields or an "
                   "M3U/get.php URL with username and password.");

// Escapes a link for use as a query value. Without it the inner "&" would end the value and the
// inner keys would join the outer query. The result is plain ASCII, so fromLatin1 loses nothing.
QString enc(const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

} // namespace

class TestXtreamCredentialsParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void links_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");

        QTest::newRow("get.php") << "http://host.com:8080/get.php?username=user1&password=pass1&type=m3u_plus"
                                 << "http://host.com:8080"
                                 << "user1"
                                 << "pass1";
        // A link without a scheme is read as http, and "host.com:" must not be taken for a scheme.
        QTest::newRow("no scheme") << "host.com:8080/get.php?username=u&password=p"
                                   << "http://host.com:8080"
                                   << "u"
                                   << "p";
        // Scheme and host come back in lower case, so two spellings of one server give the same
        // base address.
        QTest::newRow("scheme in capitals") << "Http://Host.com/get.php?username=u&password=p"
                                            << "http://host.com"
                                            << "u"
                                            << "p";
        QTest::newRow("HTTPS in capitals") << "HTTPS://h.tv/get.php?username=u&password=p"
                                           << "https://h.tv"
                                           << "u"
                                           << "p";
        // Port 80 is what http implies, so it is left out; 8080 in the rows above is kept.
        QTest::newRow("default port dropped") << "http://h:80/get.php?username=u&password=p"
                                              << "http://h"
                                              << "u"
                                              << "p";
        // Only the last part, the playlist name, is dropped; the folders stay because the server
        // may live below them.
        QTest::newRow("m3u endpoint below a folder") << "http://h/sub/dir/tv.m3u?username=u&password=p"
                                                     << "http://h/sub/dir"
                                                     << "u"
                                                     << "p";
        // In a stream path the two parts after the stream word are the user name and the password.
        QTest::newRow("live stream link") << "http://h:8080/live/alice/secret/123.ts"
                                          << "http://h:8080"
                                          << "alice"
                                          << "secret";
        // What stands before the stream word belongs to the base address, here "/iptv".
        QTest::newRow("movie link below a prefix") << "http://h/iptv/movie/bob/pw/55.mkv"
                                                   << "http://h/iptv"
                                                   << "bob"
                                                   << "pw";
        QTest::newRow("series link, word in capitals") << "http://h/SERIES/u/p/1.mp4"
                                                       << "http://h"
                                                       << "u"
                                                       << "p";
        // Reading stops at "live", so "x" and "movie" are the credentials even though "movie" is a
        // stream word itself.
        QTest::newRow("first stream word decides") << "http://h/live/x/movie/u/p/1.mp4"
                                                   << "http://h"
                                                   << "x"
                                                   << "movie";
        // The password is decoded for the credentials, %40 becoming "@", while the base address
        // keeps the user info in its escaped form.
        QTest::newRow("user info") << "http://alice:s3cr%40t@h:8000/playlist.m3u"
                                   << "http://alice:s3cr%40t@h:8000"
                                   << "alice"
                                   << "s3cr@t";
        // The first colon separates name from password, and later ones belong to the password.
        QTest::newRow("user info, password with colon") << "http://al:a:b@h/list.m3u"
                                                        << "http://al:a:b@h"
                                                        << "al"
                                                        << "a:b";
        QTest::newRow("keys in capitals") << "http://h/get.php?USERNAME=u&Password=p"
                                          << "http://h"
                                          << "u"
                                          << "p";
        QTest::newRow("user/pass") << "http://h/get.php?user=u&pass=p"
                                   << "http://h"
                                   << "u"
                                   << "p";
        QTest::newRow("usr/pwd") << "http://h/get.php?usr=u&pwd=p"
                                 << "http://h"
                                 << "u"
                                 << "p";
        QTest::newRow("login") << "http://h/get.php?login=u&pwd=p"
                               << "http://h"
                               << "u"
                               << "p";
        // The key names have a ranking of their own: "username" beats "user" even though "user"
        // comes first in the link.
        QTest::newRow("username wins over user") << "http://h/get.php?user=a&username=b&password=p"
                                                 << "http://h"
                                                 << "b"
                                                 << "p";
        // A plus sign in a query means a blank, and a real plus arrives as %2B. Decoding happens
        // after the query is split, so %26 ends up as "&" inside the password.
        QTest::newRow("plus and escapes") << "http://h/get.php?username=john+doe&password=a%2Bb%25c%26d"
                                          << "http://h"
                                          << "john doe"
                                          << "a+b%c&d";
        // An empty value does not settle the key; the next one with content is used.
        QTest::newRow("blank value skipped") << "http://h/get.php?username=&username=bob&password=x"
                                             << "http://h"
                                             << "bob"
                                             << "x";
        // Keys that differ in case alone count as the same key, and the value expected is the one
        // further on in the link.
        QTest::newRow("later spelling of a key counts") << "http://h/get.php?Username=amy&username=bob&password=x"
                                                        << "http://h"
                                                        << "bob"
                                                        << "x";
        // Trimming has to follow decoding, since the blanks are still "%20" and "+" before it.
        QTest::newRow("values trimmed") << "http://h/get.php?username=%20u%20&password=+p+"
                                        << "http://h"
                                        << "u"
                                        << "p";
        // Without the brackets the port could not be told from the address.
        QTest::newRow("IPv6 host keeps brackets") << "http://[::1]:8080/get.php?username=u&password=p"
                                                  << "http://[::1]:8080"
                                                  << "u"
                                                  << "p";
        // The byte-order mark is not white space and stands before the blanks, so it has to be
        // removed for the trimming to reach them.
        QTest::newRow("surrounding blanks and BOM")
            << QStringLiteral("\uFEFF  http://h/get.php?username=u&password=p \t") << "http://h"
            << "u"
            << "p";
        // The inner link is tried first, so "outer" and "op" are ignored and the base address is
        // the inner server's, not the proxy's.
        QTest::newRow("nested link before own keys")
            << "http://proxy.example/watch?url="
                   + enc(QStringLiteral("http://inner.tv:8080/get.php?username=iu&password=ip"))
                   + "&username=outer&password=op"
            << "http://inner.tv:8080"
            << "iu"
            << "ip";
        QTest::newRow("nested link without scheme")
            << "http://p/x?m3u=" + enc(QStringLiteral("inner.tv/get.php?username=a&password=b")) << "http://inner.tv"
            << "a"
            << "b";
        // A nested link goes through the same ways of reading as an outer one, stream paths
        // included.
        QTest::newRow("nested key playlist, stream link inside")
            << "http://p/x?playlist=" + enc(QStringLiteral("http://s.tv/live/u/p/7.ts")) << "http://s.tv"
            << "u"
            << "p";
        // The innermost link is escaped twice, so each level must decode exactly once. Two levels
        // down is still searched; the failure table shows that three is not.
        QTest::newRow("nested twice") << "http://a/x?link="
                                             + enc("http://b/y?url="
                                                   + enc(QStringLiteral("http://c/get.php?username=u&password=p")))
                                      << "http://c"
                                      << "u"
                                      << "p";
        // A nested link that yields nothing is no failure yet: the outer keys are read next, with
        // the outer server as base address.
        QTest::newRow("nested link without credentials falls back to own query")
            << "http://a/get.php?url=" + enc(QStringLiteral("http://b/plain.m3u")) + "&username=u&password=p"
            << "http://a"
            << "u"
            << "p";
    }
    void links()
    {
        QFETCH(QString, input);
        QFETCH(QString, baseUrl);
        QFETCH(QString, username);
        QFETCH(QString, password);
        const XtreamCredentialsParseResult result = parseXtreamCredentialsFromM3uUrl(input);
        // On failure this prints the parser's own message and leaves the function before the
        // credentials are read.
        QVERIFY2(result.credentials.has_value(), qPrintable(result.errorMessage.value_or(QString())));
        QCOMPARE(result.credentials->baseUrl, baseUrl);
        QCOMPARE(result.credentials->username, username);
        QCOMPARE(result.credentials->password, password);
        QVERIFY(!result.errorMessage.has_value());
        QCOMPARE(result.detectedBaseUrl.value_or(QString()), baseUrl);
        QVERIFY(result.hasDetectedBaseUrl());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detected"); // null: none

        // A null QString in the last column means that no server may be reported, which failures()
        // tests with isNull().
        QTest::newRow("empty") << ""
                               << "Please enter M3U URL." << QString();
        QTest::newRow("blanks") << "   \t "
                                << "Please enter M3U URL." << QString();
        // A scheme without a host is a format error, not missing credentials, and there is no
        // server to report.
        QTest::newRow("no host") << "http://"
                                 << "Invalid M3U URL format." << QString();
        QTest::newRow("blank in host") << "ht tp://a b"
                                       << "Invalid M3U URL format." << QString();
        // A link that cannot be read reports its server as scheme, host and port only.
        QTest::newRow("user name only") << "http://h:8080/sub/get.php?username=u" << kMissing << "http://h:8080";
        // The endpoint and query are gone from the reported server, as is the folder "/tv" in the
        // next row.
        QTest::newRow("m3u8 endpoint dropped") << "http://h/list.m3u8?username=u" << kMissing << "http://h";
        QTest::newRow("plain playlist") << "https://example.com/tv/index.m3u" << kMissing << "https://example.com";
        // %20 decodes to a blank and is trimmed away, so the password counts as missing although
        // its key is there.
        QTest::newRow("blank password") << "http://h/get.php?username=u&password=%20" << kMissing << "http://h";
        // The stream word needs both a name and a password after it, and here only "u" follows.
        QTest::newRow("stream word at the end") << "http://h/a/live/u" << kMissing << "http://h";
        // The reported server may end up on screen or in a log, so "secretuser", the folder and
        // the token must not appear in it.
        QTest::newRow("user info, path and query never reported")
            << "http://secretuser@h:81/private/list.m3u?token=abc&password=" << kMissing << "http://h:81";
        // The only credentials sit one level deeper than the search goes. The server reported is
        // that of the outermost link.
        QTest::newRow("nested three deep is not searched")
            << "http://a/x?url="
                   + enc("http://b/y?url="
                         + enc("http://c/z?url=" + enc(QStringLiteral("http://d/get.php?username=u&password=p"))))
            << kMissing << "http://a";
        // Links of another scheme are refused, not read as a host named after the scheme.
        QTest::newRow("ftp") << "ftp://files.example/get.php?username=u&password=p"
                             << "Invalid M3U URL format." << QString();
        QTest::newRow("rtmp") << "rtmp://live.example:1935/live/u/p/1"
                              << "Invalid M3U URL format." << QString();
        QTest::newRow("file") << "file:///home/u/get.php?username=u&password=p"
                              << "Invalid M3U URL format." << QString();
    }

    // Thousands of query keys: the credentials at the end are still found (the key look-up is
    // indexed; a scan per key takes seconds here).
    void manyQueryKeys()
    {
        // The 20000 keys are all different, so each takes an entry of its own in the look-up, and
        // the wanted ones come after them.
        QString link = QStringLiteral("http://h:8080/get.php?");
        for (int i = 0; i < 20000; ++i)
            link += QStringLiteral("k%1=v&").arg(i);
        // The key in capitals comes first on purpose: the value expected below is "u", not
        // "first", as in the table row for two spellings.
        link += QStringLiteral("USERNAME=first&username=u&password=p&type=m3u");
        const XtreamCredentialsParseResult result = parseXtreamCredentialsFromM3uUrl(link);
        QVERIFY(result.credentials.has_value());
        QCOMPARE(result.credentials->username, QStringLiteral("u"));
        QCOMPARE(result.credentials->password, QStringLiteral("p"));
    }
    void failures()
    {
        QFETCH(QString, input);
        QFETCH(QString, message);
        QFETCH(QString, detected);
        const XtreamCredentialsParseResult result = parseXtreamCredentialsFromM3uUrl(input);
        QVERIFY(!result.credentials.has_value());
        QCOMPARE(result.errorMessage.value_or(QString()), message);
        // isNull() is needed here because isEmpty() would not tell "no server" from a server given
        // as an empty text.
        if (detected.isNull()) {
            QVERIFY(!result.detectedBaseUrl.has_value());
            QVERIFY(!result.hasDetectedBaseUrl());
        } else {
            QCOMPARE(result.detectedBaseUrl.value_or(QString()), detected);
        }
    }

    // Calls the factory directly to show that it cleans up its input itself: "host:8080/" gains a
    // scheme and loses the final slash, and the blanks around the user name go.
    void successNormalises()
    {
        const auto result = XtreamCredentialsParseResult::success(
            AuthCredentials{QStringLiteral("host:8080/"), QStringLiteral(" u "), QStringLiteral(" p ")});
        QCOMPARE(result.credentials->baseUrl, QStringLiteral("http://host:8080"));
        QCOMPARE(result.credentials->username, QStringLiteral("u"));
        // The detected server follows from the cleaned base address, so a caller of success() does
        // not pass it separately.
        QCOMPARE(result.detectedBaseUrl.value_or(QString()), QStringLiteral("http://host:8080"));
    }
};

// Parsing needs no GUI, so the core application of the guiless main will do.
QTEST_GUILESS_MAIN(TestXtreamCredentialsParser)
#include "tst_xtream_credentials_parser.moc"
