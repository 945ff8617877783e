/*
 * Table-driven Qt Test checks for three jobs: building stream URLs from account credentials and a
 * numeric id, resolving a provider's direct source text against the account's base URL, and
 * picking a playable URL out of a plain or JSON payload. A slot ending in _data fills a table of
 * named rows, and Qt then runs the slot of the same name once per row, which fetches its values by
 * column name. The expected strings are compared exactly, so they also pin down escaping, letter
 * case and default ports.
 */
#include "data/utils/stream_url_utils.h"

#include <QtTest>

namespace {
const AuthCredentials kAccount{QStringLiteral("http://host.tv:8080"), QStringLiteral("user"), QStringLiteral("pass")};
}

class TestStreamUrlUtils : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a test with its table purely by name, so a slot and its _data partner must be
    // renamed together, or the fetches find no columns.
    void streamUrls_data();
    void streamUrls();
    void resolveDirectSource_data();
    void resolveDirectSource();
    void extractFromPayload_data();
    void extractFromPayload();
};

void TestStreamUrlUtils::streamUrls_data()
{
    // Rows must stream their values in this column order and with these types. String literals are
    // stored as QString, but ids need the qint64 cast because a plain int does not match the
    // column type and aborts the test.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");
    QTest::newRow("movie") << "movie"
                           << "http://host.tv:8080"
                           << "user"
                           << "pass" << qint64(42) << "mkv"
                           << "http://host.tv:8080/movie/user/pass/42.mkv";
    // The base path stays in front of the kind segment and its trailing slash is not doubled. The
    // extension loses its leading dot and is lower-cased, so ".MKV" ends as "42.mkv".
    QTest::newRow("base path and .MKV") << "movie"
                                        << "http://host.tv/iptv/"
                                        << "user"
                                        << "pass" << qint64(42) << ".MKV"
                                        << "http://host.tv/iptv/movie/user/pass/42.mkv";
    QTest::newRow(".TS with spaces, live") << "live"
                                           << "http://host.tv"
                                           << "u"
                                           << "p" << qint64(7) << "  .TS "
                                           << "http://host.tv/live/u/p/7.ts";
    QTest::newRow("empty extension, live") << "live"
                                           << "http://host.tv"
                                           << "u"
                                           << "p" << qint64(7) << ""
                                           << "http://host.tv/live/u/p/7.ts";
    // After trimming and dropping the dot nothing is left of " . ", so it counts as empty. The
    // fallback depends on the kind: mp4 for movies and episodes, ts for live.
    QTest::newRow("empty extension, movie") << "movie"
                                            << "http://host.tv"
                                            << "u"
                                            << "p" << qint64(7) << " . "
                                            << "http://host.tv/movie/u/p/7.mp4";
    QTest::newRow("empty extension, episode") << "series"
                                              << "http://host.tv"
                                              << "u"
                                              << "p" << qint64(7) << ""
                                              << "http://host.tv/series/u/p/7.mp4";
    // Left raw, the slash would split the password into two segments, "#" would start a fragment,
    // "?" a query, and "%" would read as the start of an escape.
    QTest::newRow("awkward password") << "series"
                                      << "http://host.tv"
                                      << "u"
                                      << "a b/c#d%e?f" << qint64(1) << "mp4"
                                      << "http://host.tv/series/u/a%20b%2Fc%23d%25e%3Ff/1.mp4";
    // These characters are legal inside a path segment, so they must come through unescaped.
    QTest::newRow("sub-delims, @ and : stay") << "movie"
                                              << "http://host.tv"
                                              << "u@x"
                                              << "p:+&=!$;,'()*" << qint64(1) << "mp4"
                                              << "http://host.tv/movie/u@x/p:+&=!$;,'()*/1.mp4";
    // Escaping works on UTF-8 bytes: "é" is the two bytes C3 A9 and becomes %C3%A9.
    QTest::newRow("non-ASCII user") << "movie"
                                    << "http://host.tv" << QString::fromUtf8("josé") << "p" << qint64(1) << "mp4"
                                    << "http://host.tv/movie/jos%C3%A9/p/1.mp4";
    // 9000000000 is above the 32-bit limit of 4294967295, so narrowing the id anywhere on the way
    // would change the URL.
    QTest::newRow("64-bit id") << "movie"
                               << "http://host.tv"
                               << "u"
                               << "p" << qint64(9000000000LL) << "mp4"
                               << "http://host.tv/movie/u/p/9000000000.mp4";
    // The host is lower-cased and port 443 disappears because it is the default for https, while
    // the scheme itself stays.
    QTest::newRow("no scheme, https kept") << "movie"
                                           << "https://Host.TV:443/"
                                           << "u"
                                           << "p" << qint64(1) << "mp4"
                                           << "https://host.tv/movie/u/p/1.mp4";
    // A base without a scheme gets http. The text before the colon has to be read as a host with
    // port 8000, although a generic URL parser could take it for a scheme.
    QTest::newRow("user info of base kept") << "live"
                                            << "host.tv:8000"
                                            << "u"
                                            << "p" << qint64(3) << "m3u8"
                                            << "http://host.tv:8000/live/u/p/3.m3u8";
    QTest::newRow("IPv6 base") << "live"
                               << "http://[::1]:8080"
                               << "u"
                               << "p" << qint64(3) << "ts"
                               << "http://[::1]:8080/live/u/p/3.ts";
}

void TestStreamUrlUtils::streamUrls()
{
    QFETCH(QString, kind);
    QFETCH(QString, baseUrl);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(qint64, id);
    QFETCH(QString, extension);
    QFETCH(QString, expected);
    const AuthCredentials credentials{baseUrl, username, password};
    QString url;
    // Every kind other than "live" and "movie" is built as a series episode, here and in the
    // prefix choice below, so a new kind needs a branch in both places.
    if (kind == QLatin1String("live"))
        url = buildLiveStreamUrl(credentials, id, extension);
    else if (kind == QLatin1String("movie"))
        url = buildMovieStreamUrl(credentials, id, extension);
    else
        url = buildSeriesEpisodeUrl(credentials, id, extension);
    QCOMPARE(url, expected);
    // One prefix per load serves every title of it alike.
    const StreamUrlPrefix prefix = kind == QLatin1String("live")    ? StreamUrlPrefix::live(credentials)
                                   : kind == QLatin1String("movie") ? StreamUrlPrefix::movie(credentials)
                                                                    : StreamUrlPrefix::seriesEpisode(credentials);
    // Only the final extension of the expected URL is swapped, for example "7.ts" to "7.mkv". The
    // pattern is anchored at the end, so the dots in the host are left alone.
    QCOMPARE(prefix.url(id, QStringLiteral("mkv")),
             QString(expected).replace(QRegularExpression(QStringLiteral("\\.[a-z0-9]+$")), QStringLiteral(".mkv")));
    // The same prefix now takes the row's raw extension, so clean-up and the per-kind fallback
    // must happen on each url() call too.
    QCOMPARE(prefix.url(id, extension), expected);
    // The password survives a round trip through a URL parser as its own segment.
    const QStringList segments = QUrl(url).path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    QCOMPARE(QUrl::fromPercentEncoding(segments.at(segments.size() - 2).toUtf8()), password);
}

void TestStreamUrlUtils::resolveDirectSource_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("directSource");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "http://host.tv"
                           << "   "
                           << "";
    QTest::newRow("full http URL") << "http://host.tv"
                                   << " http://cdn.tv/a/b.m3u8?t=1 "
                                   << "http://cdn.tv/a/b.m3u8?t=1";
    // A leading slash replaces the whole base path, so /base is gone from the result.
    QTest::newRow("absolute path") << "http://host.tv:8080/base"
                                   << "/hls/x.m3u8"
                                   << "http://host.tv:8080/hls/x.m3u8";
    QTest::newRow("bare file under base path") << "http://host.tv:8080/base"
                                               << "x.m3u8"
                                               << "http://host.tv:8080/base/x.m3u8";
    QTest::newRow("JSON data.url") << "http://host.tv"
                                   << R"({"data":{"url":"https://cdn.tv/v.mp4"}})"
                                   << "https://cdn.tv/v.mp4";
    // A JSON payload without a playable URL gives none, so the built episode URL is used.
    QTest::newRow("JSON other key only") << "http://host.tv"
                                         << R"({"other":"https://cdn.tv/v.mp4"})"
                                         << "";
    QTest::newRow("empty JSON object") << "http://host.tv"
                                       << "{}"
                                       << "";
    QTest::newRow("empty JSON list") << "http://host.tv"
                                     << " [] "
                                     << "";
    // Text that opens like JSON but does not parse yields nothing, rather than being appended to
    // the base as a relative file name.
    QTest::newRow("broken JSON") << "http://host.tv"
                                 << R"({"url":)"
                                 << "";
    QTest::newRow("rtmp found") << "http://host.tv"
                                << R"(["rtmp://live.tv/app"])"
                                << "rtmp://live.tv/app";
    // A full ftp URL is passed through here, whereas the payload extraction tested further down
    // rejects that scheme.
    QTest::newRow("ftp kept as candidate") << "http://host.tv"
                                           << "ftp://files.tv/x.mp4"
                                           << "ftp://files.tv/x.mp4";
    // The same kind of path given as plain text would be joined to the host; inside JSON only
    // complete URLs count.
    QTest::newRow("relative path in JSON is not a playable URL") << "http://host.tv"
                                                                 << R"({"url":"/x.mp4"})"
                                                                 << "";
    QTest::newRow("space in relative path encoded") << "http://host.tv/base/"
                                                    << "my file.mp4"
                                                    << "http://host.tv/base/my%20file.mp4";
}

void TestStreamUrlUtils::resolveDirectSource()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, directSource);
    QFETCH(QString, expected);
    // No expected value contains the user name or password: only the base URL matters when
    // resolving.
    QCOMPARE(resolveDirectSourceUrl(AuthCredentials{baseUrl, "u", "p"}, directSource), expected);
}

void TestStreamUrlUtils::extractFromPayload_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("expected"); // empty: none
    QTest::newRow("blank") << "  "
                           << "";
    QTest::newRow("plain URL") << " https://a.tv/x "
                               << "https://a.tv/x";
    QTest::newRow("plain non-URL") << "hello"
                                   << "";
    QTest::newRow("udp") << "udp://239.0.0.1:1234"
                         << "udp://239.0.0.1:1234";
    // The scheme is matched without regard to case, and the text is returned as it was written.
    QTest::newRow("rtsp upper case") << "RTSP://cam.tv/s"
                                     << "RTSP://cam.tv/s";
    QTest::newRow("ftp not playable") << "ftp://a.tv/x"
                                      << "";
    QTest::newRow("host not required") << "http:stream"
                                       << "http:stream";
    // A fixed key priority decides, not the position in the text: "file" comes first here, yet
    // "stream_url" wins.
    QTest::newRow("url key order") << R"({"file":"http://f.tv","stream_url":"http://s.tv"})"
                                   << "http://s.tv";
    QTest::newRow("direct keys before containers") << R"({"data":{"url":"http://d.tv"},"src":"http://src.tv"})"
                                                   << "http://src.tv";
    // A container key may hold the URL directly as a string, and "result" is tried before "video".
    QTest::newRow("container order") << R"({"video":"http://v.tv","result":"http://r.tv"})"
                                     << "http://r.tv";
    QTest::newRow("non-url under url key falls through") << R"({"url":"nope","link":"http://l.tv"})"
                                                         << "http://l.tv";
    // The number and the "x" yield nothing and are skipped; the object then supplies the URL
    // before the last string is reached.
    QTest::newRow("list first non-empty") << R"([1, "x", {"url":"http://a.tv"}, "http://b.tv"])"
                                          << "http://a.tv";
    QTest::newRow("other key ignored") << R"({"href":"http://a.tv"})"
                                       << "";
    QTest::newRow("four containers deep") << R"({"data":{"data":{"data":{"data":{"url":"http://deep.tv"}}}}})"
                                          << "http://deep.tv";
    // One level more than the row above, which still succeeds: the search stops at a fixed nesting
    // depth, so deep payloads cannot recurse without bound.
    QTest::newRow("five containers deep") << R"({"data":{"data":{"data":{"data":{"data":{"url":"http://deep.tv"}}}}}})"
                                          << "";
    QTest::newRow("broken JSON is a text") << R"({"url":"http://a.tv")"
                                           << "";
    // Values that are not strings are ignored, not converted to text.
    QTest::newRow("numbers and booleans") << R"({"url":5,"src":true})"
                                          << "";
}

void TestStreamUrlUtils::extractFromPayload()
{
    QFETCH(QString, payload);
    QFETCH(QString, expected);
    const auto found = extractPlayableStreamUrlFromPayload(payload);
    // An empty expectation demands an empty optional. Comparing value_or() alone would also accept
    // an optional that holds an empty string.
    if (expected.isEmpty())
        QVERIFY2(!found.has_value(), qPrintable(found.value_or(QString())));
    else
        QCOMPARE(found.value_or(QString()), expected);
}

// Generates a main() with a core application only, so no display is needed. The moc output is
// included after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestStreamUrlUtils)
#include "tst_stream_url_utils.moc"
