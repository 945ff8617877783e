#include "core/utils/url_utils.h"

#include <QtTest>

class TestUrlUtils : public QObject {
    Q_OBJECT
private slots:
    void normalizeBaseUrl_data();
    void normalizeBaseUrl();
    void encodeQueryComponent_data();
    void encodeQueryComponent();
    void authorityAndDefaultPorts_data();
    void authorityAndDefaultPorts();
    void trailingSlashes_data();
    void trailingSlashes();
    void percentDecoding_data();
    void percentDecoding();
    void sameOrigin_data();
    void sameOrigin();
};

void TestUrlUtils::normalizeBaseUrl_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("spaces only") << "   "
                                 << "";
    QTest::newRow("spaces around") << "  http://host.tv  "
                                   << "http://host.tv";
    QTest::newRow("no scheme") << "host.tv"
                               << "http://host.tv";
    QTest::newRow("no scheme with port and slash") << "host.tv:8080/"
                                                   << "http://host.tv:8080";
    QTest::newRow("https stays") << "https://host.tv"
                                 << "https://host.tv";
    QTest::newRow("upper-case scheme") << "HTTP://Host.TV"
                                       << "http://host.tv";
    QTest::newRow("mixed-case https") << "Https://host.tv/"
                                      << "https://host.tv";
    QTest::newRow("one trailing slash") << "http://host.tv/"
                                        << "http://host.tv";
    QTest::newRow("several trailing slashes") << "http://host.tv///"
                                              << "http://host.tv";
    QTest::newRow("path kept, slashes dropped") << "http://host.tv/iptv//"
                                                << "http://host.tv/iptv";
    QTest::newRow("query and fragment dropped") << "http://host.tv/a?x=1#frag"
                                                << "http://host.tv/a";
    QTest::newRow("query on bare host") << "http://host.tv/?username=a&password=b"
                                        << "http://host.tv";
    QTest::newRow("user info kept") << "http://user:pass@host.tv"
                                    << "http://user:pass@host.tv";
    QTest::newRow("host lower-cased") << "http://HOST.Example.COM/Path"
                                      << "http://host.example.com/Path";
    QTest::newRow("default http port dropped") << "http://host.tv:80"
                                               << "http://host.tv";
    QTest::newRow("default https port dropped") << "https://host.tv:443/x"
                                                << "https://host.tv/x";
    QTest::newRow("port 8080 kept") << "http://host.tv:8080"
                                    << "http://host.tv:8080";
    QTest::newRow("port 443 on http kept") << "http://host.tv:443"
                                           << "http://host.tv:443";
    QTest::newRow("IPv6 keeps brackets") << "http://[2001:db8::1]:8080/"
                                         << "http://[2001:db8::1]:8080";
    QTest::newRow("IPv6 without scheme") << "[::1]"
                                         << "http://[::1]";
    QTest::newRow("IPv4 without scheme") << "10.0.0.5:25461"
                                         << "http://10.0.0.5:25461";
    QTest::newRow("ftp gets http in front") << "ftp://host.tv"
                                            << "http://ftp//host.tv";
    QTest::newRow("no host") << "http:///"
                             << "http:";
}

void TestUrlUtils::normalizeBaseUrl()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(::normalizeBaseUrl(input), expected);
    // Normalising a URL with a host twice changes nothing.
    if (!QUrl(expected).host().isEmpty())
        QCOMPARE(::normalizeBaseUrl(::normalizeBaseUrl(input)), ::normalizeBaseUrl(input));
}

void TestUrlUtils::encodeQueryComponent_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "abc-._~123"
                           << "abc-._~123";
    QTest::newRow("space") << "a b"
                           << "a+b";
    QTest::newRow("plus") << "a+b"
                          << "a%2Bb";
    QTest::newRow("ampersand, hash, percent, equals") << "&#%="
                                                      << "%26%23%25%3D";
    QTest::newRow("slash and question mark") << "/?"
                                             << "%2F%3F";
    QTest::newRow("non-ASCII as UTF-8") << QString::fromUtf8("é") << "%C3%A9";
}

void TestUrlUtils::encodeQueryComponent()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(::encodeQueryComponent(input), expected);
    QCOMPARE(QUrlQuery(QStringLiteral("k=") + ::encodeQueryComponent(input))
                 .queryItemValue(QStringLiteral("k"), QUrl::FullyDecoded)
                 .replace(QLatin1Char('+'), QLatin1Char(' '))
                 .isEmpty(),
             input.isEmpty());
}

void TestUrlUtils::authorityAndDefaultPorts_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("defaultPort");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("dropped");
    QTest::newRow("plain host") << "http://host.tv/x" << 80 << "host.tv"
                                << "host.tv";
    QTest::newRow("http default port") << "http://host.tv:80" << 80 << "host.tv:80"
                                       << "host.tv";
    QTest::newRow("https default port") << "HTTPS://Host.tv:443/" << 443 << "host.tv:443"
                                        << "host.tv";
    QTest::newRow("other port") << "https://host.tv:8443" << 443 << "host.tv:8443"
                                << "host.tv:8443";
    QTest::newRow("user info encoded") << "http://us%20er:p%40ss@host.tv:8080" << 80 << "us%20er:p%40ss@host.tv:8080"
                                       << "us%20er:p%40ss@host.tv:8080";
    QTest::newRow("IPv6 in brackets") << "http://[2001:db8::1]:80/" << 80 << "[2001:db8::1]:80"
                                      << "[2001:db8::1]";
    QTest::newRow("websocket") << "wss://host.tv:443" << 443 << "host.tv:443"
                               << "host.tv";
    QTest::newRow("ftp") << "ftp://host.tv:21" << 21 << "host.tv:21"
                         << "host.tv";
    QTest::newRow("rtsp") << "rtsp://cam.local:554/live" << 554 << "cam.local:554"
                          << "cam.local";
    QTest::newRow("rtmp has none") << "rtmp://host.tv:1935/app" << -1 << "host.tv:1935"
                                   << "host.tv:1935";
    QTest::newRow("udp has none") << "udp://239.0.0.1:80" << -1 << "239.0.0.1:80"
                                  << "239.0.0.1:80";
}

void TestUrlUtils::authorityAndDefaultPorts()
{
    QFETCH(QString, url);
    QFETCH(int, defaultPort);
    QFETCH(QString, kept);
    QFETCH(QString, dropped);
    const QUrl parsed(url, QUrl::TolerantMode);
    QCOMPARE(::defaultPortForScheme(parsed.scheme()), defaultPort);
    QCOMPARE(::defaultPortForScheme(parsed.scheme().toUpper()), defaultPort);
    QCOMPARE(::urlAuthority(parsed, DefaultPort::Keep), kept);
    QCOMPARE(::urlAuthority(parsed, DefaultPort::Drop), dropped);
}

void TestUrlUtils::trailingSlashes_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << "http://a/b" << 0 << "http://a/b";
    QTest::newRow("several") << "http://a/b///" << 0 << "http://a/b";
    QTest::newRow("only slashes") << "///" << 0 << "";
    QTest::newRow("root path kept") << "/" << 1 << "/";
    QTest::newRow("root path of several") << "///" << 1 << "/";
    QTest::newRow("inner slashes stay") << "a//b/" << 0 << "a//b";
    QTest::newRow("empty") << "" << 0 << "";
}

void TestUrlUtils::trailingSlashes()
{
    QFETCH(QString, input);
    QFETCH(int, keep);
    QFETCH(QString, expected);
    QCOMPARE(::stripTrailingSlashes(input, keep), expected);
}

void TestUrlUtils::percentDecoding_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::newRow("plain") << "abc"
                           << "abc"
                           << "abc";
    QTest::newRow("escapes") << "a%20b%2Bc"
                             << "a b+c"
                             << "a b+c";
    QTest::newRow("plus") << "a+b"
                          << "a+b"
                          << "a b";
    QTest::newRow("UTF-8") << "%C3%A9t%C3%A9" << QString::fromUtf8("été") << QString::fromUtf8("été");
    QTest::newRow("lower-case hex") << "%2f"
                                    << "/"
                                    << "/";
    QTest::newRow("broken escapes stay") << "100%-%G1%4"
                                         << "100%-%G1%4"
                                         << "100%-%G1%4";
    QTest::newRow("decoded once") << "%2541"
                                  << "%41"
                                  << "%41";
}

void TestUrlUtils::percentDecoding()
{
    QFETCH(QString, input);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QCOMPARE(::percentDecode(input), path);
    QCOMPARE(::decodeQueryComponent(input), query);
    // What encodeQueryComponent writes reads back unchanged.
    QCOMPARE(::decodeQueryComponent(::encodeQueryComponent(query)), query);
}

void TestUrlUtils::sameOrigin_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("same host, other path") << "http://host.tv/a"
                                           << "http://host.tv/b?x" << true;
    QTest::newRow("letter case") << "HTTP://HOST.tv"
                                 << "http://host.TV/" << true;
    QTest::newRow("explicit default port") << "https://host.tv:443/a"
                                           << "https://host.tv/b" << true;
    QTest::newRow("other port") << "http://host.tv:8080"
                                << "http://host.tv" << false;
    QTest::newRow("other scheme") << "http://host.tv"
                                  << "https://host.tv" << false;
    QTest::newRow("other host") << "http://host.tv"
                                << "http://cdn.host.tv" << false;
    QTest::newRow("user info ignored") << "http://u:p@host.tv"
                                       << "http://host.tv" << true;
}

void TestUrlUtils::sameOrigin()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(::isSameOrigin(QUrl(a), QUrl(b)), same);
    QCOMPARE(::isSameOrigin(QUrl(b), QUrl(a)), same);
}

QTEST_GUILESS_MAIN(TestUrlUtils)
#include "tst_url_utils.moc"
