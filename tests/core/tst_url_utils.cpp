#include "core/utils/url_utils.h"

#include <QtTest>

class TestUrlUtils : public QObject {
    Q_OBJECT
private slots:
    void normalizeBaseUrl_data();
    void normalizeBaseUrl();
    void encodeQueryComponent_data();
    void encodeQueryComponent();
};

void TestUrlUtils::normalizeBaseUrl_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("spaces only") << "   " << "";
    QTest::newRow("spaces around") << "  http://host.tv  " << "http://host.tv";
    QTest::newRow("no scheme") << "host.tv" << "http://host.tv";
    QTest::newRow("no scheme with port and slash") << "host.tv:8080/" << "http://host.tv:8080";
    QTest::newRow("https stays") << "https://host.tv" << "https://host.tv";
    QTest::newRow("upper-case scheme") << "HTTP://Host.TV" << "http://host.tv";
    QTest::newRow("mixed-case https") << "Https://host.tv/" << "https://host.tv";
    QTest::newRow("one trailing slash") << "http://host.tv/" << "http://host.tv";
    QTest::newRow("several trailing slashes") << "http://host.tv///" << "http://host.tv";
    QTest::newRow("path kept, slashes dropped") << "http://host.tv/iptv//" << "http://host.tv/iptv";
    QTest::newRow("query and fragment dropped") << "http://host.tv/a?x=1#frag" << "http://host.tv/a";
    QTest::newRow("query on bare host") << "http://host.tv/?username=a&password=b" << "http://host.tv";
    QTest::newRow("user info kept") << "http://user:pass@host.tv" << "http://user:pass@host.tv";
    QTest::newRow("host lower-cased") << "http://HOST.Example.COM/Path" << "http://host.example.com/Path";
    QTest::newRow("default http port dropped") << "http://host.tv:80" << "http://host.tv";
    QTest::newRow("default https port dropped") << "https://host.tv:443/x" << "https://host.tv/x";
    QTest::newRow("port 8080 kept") << "http://host.tv:8080" << "http://host.tv:8080";
    QTest::newRow("port 443 on http kept") << "http://host.tv:443" << "http://host.tv:443";
    QTest::newRow("IPv6 keeps brackets") << "http://[2001:db8::1]:8080/" << "http://[2001:db8::1]:8080";
    QTest::newRow("IPv6 without scheme") << "[::1]" << "http://[::1]";
    QTest::newRow("IPv4 without scheme") << "10.0.0.5:25461" << "http://10.0.0.5:25461";
    QTest::newRow("ftp gets http in front") << "ftp://host.tv" << "http://ftp//host.tv";
    QTest::newRow("no host") << "http:///" << "http:";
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
    QTest::newRow("plain") << "abc-._~123" << "abc-._~123";
    QTest::newRow("space") << "a b" << "a+b";
    QTest::newRow("plus") << "a+b" << "a%2Bb";
    QTest::newRow("ampersand, hash, percent, equals") << "&#%=" << "%26%23%25%3D";
    QTest::newRow("slash and question mark") << "/?" << "%2F%3F";
    QTest::newRow("non-ASCII as UTF-8") << QString::fromUtf8("é") << "%C3%A9";
}

void TestUrlUtils::encodeQueryComponent()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(::encodeQueryComponent(input), expected);
    QCOMPARE(QUrlQuery(QStringLiteral("k=") + ::encodeQueryComponent(input)).queryItemValue(QStringLiteral("k"), QUrl::FullyDecoded).replace(QLatin1Char('+'), QLatin1Char(' ')).isEmpty(), input.isEmpty());
}

QTEST_GUILESS_MAIN(TestUrlUtils)
#include "tst_url_utils.moc"
