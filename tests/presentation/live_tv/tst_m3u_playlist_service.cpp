/*
 * Exercises M3uPlaylistService from outside: a playlist location (local path, file URL or HTTP
 * URL) goes in, and a catalogue of live channels, a list of HLS variants or an exception comes
 * out. Tests take their input from fixture files, from larger playlists in the test data folder,
 * or from a scripted HTTP server on the local machine. Simple cases run the service's coroutine to
 * its end with waitOrThrow; the two tests about time limits start it with runInto and move a
 * virtual clock while it is suspended. Those two build their own engine and service after
 * installing the clock, while the rest share the pair held by the test object.
 */
#include <QTest>

#include "platform/async/clock.h"
#include "platform/http/http_engine.h"
#include "presentation/live_tv/services/live_tv_errors.h"
#include "presentation/live_tv/services/m3u_playlist_parser.h"
#include "presentation/live_tv/services/m3u_playlist_service.h"
#include "presentation/live_tv/wait_or_throw.h"
#include "support/scripted_http_server.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <exception>

using namespace std::chrono_literals;
using LiveTvTest::waitOrThrow;

namespace {

QString fixturePath(const QString &name)
{
    return TestSupport::sourceDir() + QStringLiteral("/tests/fixtures/m3u/") + name;
}

// Hands back the raw bytes without decoding, so that a fixture in another charset reaches the
// server unchanged. A missing file stops the whole program through qFatal: an empty result would
// be a valid empty playlist body and would blur what a later failure means.
QByteArray m3uFixture(const QString &name)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The fixed name is what realPlaylists expects back as the catalogue's sourceName.
M3uLiveSourceConfig config(const QString &location)
{
    return M3uLiveSourceConfig{QStringLiteral("Server Playlist"), location, {}};
}

// Runs a task that is expected to fail and hands back its failure.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> &&task)
{
    // Used instead of QVERIFY_THROWS_EXCEPTION where a test wants to look inside the exception, at
    // its message, URL or status. The task's value is dropped, and a task that succeeds gives a
    // null pointer.
    try {
        waitOrThrow(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Drives a task under virtual time: started now, finished once `done` is set.
template <typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::optional<T> &value, std::exception_ptr &error, bool &done)
{
    // The results go out through references, so the caller's variables must outlive the coroutine.
    // An exception is stored rather than passed on, because the test polls `done` and does not
    // await this task.
    try {
        value = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    // Set last and on both paths: once a test sees `done`, the value or the error is already in
    // place.
    done = true;
}

} // namespace

// QTest runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once for each row.
class TestM3uPlaylistService : public QObject {
    Q_OBJECT
private:
    // Declared before m_service because members are initialised in declaration order and the
    // service is built from the engine.
    std::shared_ptr<HttpEngine> m_engine = std::make_shared<HttpEngine>();
    M3uPlaylistService m_service{m_engine};

private Q_SLOTS:
    // The two real playlists: one channel per "#EXTINF" entry, with the names, groups and logos
    // the file gives them (read here with a plain pattern, independently of the parser).
    void realPlaylists_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("free-tv") << TestSupport::testDataDir() + QStringLiteral("/m3u/free-tv-playlist.m3u8");
        QTest::newRow("free-tv newest") << TestSupport::testDataDir()
                                               + QStringLiteral("/m3u/free-tv-playlist-newest.m3u8");
    }
    void realPlaylists()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // Matches one key="value" pair with the blanks before it; the value may be empty but
        // cannot hold a quote.
        const QRegularExpression attr(QStringLiteral("\\s*([\\w-]+)=\"([^\"]*)\""));
        QStringList expected;
        int emptyTvgIds = 0;
        int rtmp = 0;
        for (const QString &line : lines) {
            // Counted before the "#EXTINF" filter below, since stream addresses stand on lines of
            // their own.
            if (line.startsWith(QLatin1String("rtmp://")) || line.startsWith(QLatin1String("rtsp://")))
                ++rtmp;
            if (!line.startsWith(QLatin1String("#EXTINF")))
                continue;
            QString group;
            QString logo;
            auto it = attr.globalMatch(line);
            while (it.hasNext()) {
                const auto m = it.next();
                if (m.captured(1) == QLatin1String("group-title"))
                    group = m.captured(2).trimmed();
                else if (m.captured(1) == QLatin1String("tvg-logo"))
                    logo = m.captured(2).trimmed();
                else if (m.captured(1) == QLatin1String("tvg-id") && m.captured(2).isEmpty())
                    ++emptyTvgIds;
            }
            // The attributes go first because a quoted value may hold a comma itself. For example,
            // `#EXTINF:-1 tvg-id="a" group-title="News, World",Some TV` shrinks to
            // `#EXTINF:-1,Some TV`, and the text after the first comma is the title.
            QString rest = line;
            rest.remove(attr);
            const QString title = rest.mid(rest.indexOf(QLatin1Char(',')) + 1).trimmed();
            // One text per entry, name|group|logo, so that two sorted string lists can stand for
            // the whole comparison. An entry with an empty or missing group is expected under
            // "Uncategorized".
            expected << title + QLatin1Char('|') + (group.isEmpty() ? QStringLiteral("Uncategorized") : group)
                            + QLatin1Char('|') + logo;
        }
        // Guards against a truncated or wrongly read file, for which the comparisons below would
        // prove little.
        QVERIFY(expected.size() > 1000);

        const LiveCatalog catalog = waitOrThrow(m_service.loadCatalog(config(path)));
        QCOMPARE(catalog.sourceType, LiveSourceType::m3u);
        QCOMPARE(catalog.sourceName, QStringLiteral("Server Playlist"));
        QCOMPARE(catalog.channels.size(), expected.size());
        QStringList actual;
        int noGuide = 0;
        int rtmpSeen = 0;
        int notUrls = 0;
        QSet<QString> ids;
        for (const LiveChannel &c : catalog.channels) {
            actual << c.name() + QLatin1Char('|') + c.categoryName() + QLatin1Char('|') + c.logo();
            QVERIFY(c.headers().isEmpty());
            // An ordinary playlist entry has one address, so its one variant must repeat the
            // channel's stream URL.
            QCOMPARE(c.streamVariants().size(), 1);
            QCOMPARE(c.streamVariants()[0].url, c.streamUrl());
            // Ids have to be unique across the catalogue even where the file repeats a name.
            QVERIFY(!ids.contains(c.id()));
            ids.insert(c.id());
            if (!c.epgChannelId())
                ++noGuide;
            if (c.streamUrl().toString().startsWith(QLatin1String("rtmp://"))
                || c.streamUrl().toString().startsWith(QLatin1String("rtsp://")))
                ++rtmpSeen;
            if (c.streamUrl() == QLatin1String("[NO PUBLIC STREAM]"))
                ++notUrls;
        }
        // The expected list is in file order and the catalogue in display order. Sorting both
        // compares content alone; the display order has its own check further down.
        expected.sort();
        actual.sort();
        QCOMPARE(actual, expected);
        // Not an equality: an entry with no tvg-id attribute also ends without a guide id, but the
        // loop over the file counts just the empty attributes.
        QVERIFY(noGuide >= emptyTvgIds);
        QCOMPARE(rtmpSeen, rtmp);

        // Display order: by lower-cased category name, then name.
        for (int i = 1; i < catalog.channels.size(); ++i) {
            // Checking neighbours is enough to prove the whole list sorted. Equal names within a
            // category are allowed, hence the <= 0 on the second comparison.
            const LiveChannel &a = catalog.channels[i - 1];
            const LiveChannel &b = catalog.channels[i];
            const int byCategory = a.categoryName().toString().toLower().compare(b.categoryName().toString().toLower());
            QVERIFY2(
                byCategory < 0
                    || (byCategory == 0 && a.name().toString().toLower().compare(b.name().toString().toLower()) <= 0),
                qPrintable(a.name() + QStringLiteral(" / ") + b.name()));
        }
        // "all" comes first and is left out of the sum. The categories after it must divide the
        // channels among themselves, each channel counted once.
        QCOMPARE(catalog.categories.first().id, QStringLiteral("all"));
        int total = 0;
        for (const LiveCategory &category : catalog.categories.mid(1))
            total += category.channelCount;
        QCOMPARE(total, catalog.channels.size());
        Q_UNUSED(notUrls);
    }

    // Relative entries of a playlist file resolve in its folder, by path and by file URL.
    void relativeEntriesOfFiles_data()
    {
        QTest::addColumn<QString>("location");
        QTest::newRow("path") << fixturePath(QStringLiteral("relative_entries.m3u"));
        // The blanks around the path must be dropped before the file is opened.
        QTest::newRow("path with blanks")
            << QStringLiteral("  ") + fixturePath(QStringLiteral("relative_entries.m3u")) + QStringLiteral(" ");
        QTest::newRow("file URL")
            << QUrl::fromLocalFile(fixturePath(QStringLiteral("relative_entries.m3u"))).toString();
    }
    void relativeEntriesOfFiles()
    {
        QFETCH(QString, location);
        const LiveCatalog catalog = waitOrThrow(m_service.loadCatalog(config(location)));
        QCOMPARE(catalog.channels.size(), 3);
        // Built as a fully encoded URL so that a source folder with, say, a space in its name
        // compares equal to the resolved address. The trailing slash lets the entry's relative
        // path be appended directly.
        const QString folder = QUrl::fromLocalFile(TestSupport::sourceDir() + QStringLiteral("/tests/fixtures/m3u/"))
                                   .toString(QUrl::FullyEncoded);
        QCOMPARE(catalog.channels[0].streamUrl(), folder + QStringLiteral("one.ts"));
        QCOMPARE(catalog.channels[1].streamUrl(), folder + QStringLiteral("sub/two.m3u8"));
        // An absolute address in the playlist is left as it is.
        QCOMPARE(catalog.channels[2].streamUrl(), QStringLiteral("http://cdn.example/live/3.m3u8"));
        // The metadata keeps the location exactly as it was given. In the row with blanks it still
        // has them, although the file was found without them.
        QCOMPARE(catalog.channels[0].metadata().value(u"source").toString(), location);
    }

    void fileFailures()
    {
        // A location of spaces and a tab counts as empty, and the message says so. This is a
        // format failure, not a file failure, because there is nothing to open.
        std::exception_ptr error = failureOf(m_service.loadCatalog(config(QStringLiteral("  \t "))));
        try {
            std::rethrow_exception(error);
        } catch (const PlaylistFormatException &e) {
            QCOMPARE(e.message(), QStringLiteral("Empty playlist URL/path"));
        } catch (...) {
            QFAIL("blank location: wrong failure");
        }
        QVERIFY_THROWS_EXCEPTION(PlaylistFormatException, waitOrThrow(m_service.loadPlaylistText(QString())));
        QVERIFY_THROWS_EXCEPTION(PlaylistFileException, waitOrThrow(m_service.loadCatalog(
                                                            config(fixturePath(QStringLiteral("missing.m3u"))))));
        // A drive letter followed by a colon reads like a URL scheme, yet this location has to be
        // treated as a path and end in a file failure.
        QVERIFY_THROWS_EXCEPTION(PlaylistFileException,
                                 waitOrThrow(m_service.loadCatalog(config(QStringLiteral("C:\\no\\such.m3u")))));
    }

    void mediaPlaylistFileIsOneStream()
    {
        const QString path = fixturePath(QStringLiteral("media_playlist.m3u8"));
        const LiveCatalog catalog = waitOrThrow(m_service.loadCatalog(config(path)));
        // The playlist itself is the stream, not its segment.
        QCOMPARE(catalog.channels.size(), 1);
        QCOMPARE(catalog.channels[0].name(), QStringLiteral("Live Stream"));
        // The address is the path as given, not a file URL, unlike the resolved entries in
        // relativeEntriesOfFiles.
        QCOMPARE(catalog.channels[0].streamUrl(), path);
    }

    // A local file that is not UTF-8 and names no charset is Windows-1252, not a failure.
    void fileNotUtf8IsWindows1252()
    {
        const LiveCatalog catalog =
            waitOrThrow(m_service.loadCatalog(config(fixturePath(QStringLiteral("invalid_utf8.m3u")))));
        QCOMPARE(catalog.channels.size(), 1);
        // The byte 0xFF cannot occur in UTF-8, while in Windows-1252 it is U+00FF. The name
        // therefore keeps a letter where a forced UTF-8 read would leave a replacement character.
        QCOMPARE(catalog.channels[0].name(), QStringLiteral("Broken \u00FF name"));
    }

    // The real playlist served over the network: the entries that are no stream URL at all
    // ("[NO PUBLIC STREAM]") are dropped; rtmp and rtsp entries stay.
    void realPlaylistOverHttp()
    {
        // A lambda that returns a value cannot use QVERIFY, which leaves the function with a plain
        // return. It gives an empty array on failure instead, and the check after it reports that.
        const QByteArray body = [] {
            QFile file(TestSupport::testDataDir() + QStringLiteral("/m3u/free-tv-playlist-newest.m3u8"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(!body.isEmpty());
        ScriptedHttpServer server;
        server.on("GET", "/free.m3u8", ScriptedResponse::bytes(body, "application/x-mpegurl"));
        const LiveCatalog remote =
            waitOrThrow(m_service.loadCatalog(config(server.url(QStringLiteral("/free.m3u8")).toString())));
        const QStringList lines = QString::fromUtf8(body).split(QLatin1Char('\n'));
        int entries = 0;
        int notUrls = 0;
        int rtmp = 0;
        // Counts what the catalogue should hold, independently of the parser: a line that is
        // neither blank nor a "#" line is an entry, and one without "://" is no address.
        for (const QString &line : lines) {
            const QString t = line.trimmed();
            if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
                continue;
            ++entries;
            if (!t.contains(QLatin1String("://")))
                ++notUrls;
            if (t.startsWith(QLatin1String("rtmp://")) || t.startsWith(QLatin1String("rtsp://")))
                ++rtmp;
        }
        // The file must contain at least one such entry, or the dropping would go untested. With
        // 10 entries of which 2 are no address, the next check expects 8 channels.
        QVERIFY(notUrls > 0);
        QCOMPARE(remote.channels.size(), entries - notUrls);
        int rtmpSeen = 0;
        for (const LiveChannel &c : remote.channels) {
            QVERIFY2(isNetworkStreamUrl(c.streamUrl().toString()), qPrintable(c.streamUrl().toString()));
            if (c.streamUrl().toString().startsWith(QLatin1String("rtmp://"))
                || c.streamUrl().toString().startsWith(QLatin1String("rtsp://")))
                ++rtmpSeen;
        }
        QCOMPARE(rtmpSeen, rtmp);
    }

    // Status 200 with a body that is no playlist: a format error, not a list of junk channels.
    void errorPageWithStatus200_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("HTML") << QByteArray("<html><body><h1>Account suspended</h1></body></html>")
                              << QByteArray("text/html");
        QTest::newRow("JSON") << QByteArray("{\"error\":\"expired\"}") << QByteArray("application/json");
        // The hard case of the three: the first line is a proper playlist header, so the header
        // alone cannot decide, and the lines after it that lack a "#" look like entries.
        QTest::newRow("HTML behind an M3U header")
            << QByteArray("#EXTM3U\n<!DOCTYPE html>\n<html><head><title>Error</title></head>\n"
                          "<body><h1>Account suspended</h1>\n<p>Contact your provider</p></body></html>\n")
            << QByteArray("audio/x-mpegurl");
    }
    void errorPageWithStatus200()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        ScriptedHttpServer server;
        // The reply is registered under the bare path, while the request also carries a query; the
        // server matches on the path.
        server.on("GET", "/get.php", ScriptedResponse::bytes(body, contentType));
        QVERIFY_THROWS_EXCEPTION(
            PlaylistFormatException,
            waitOrThrow(m_service.loadCatalog(config(server.url(QStringLiteral("/get.php?type=m3u")).toString()))));
    }

    void playlistOverHttpWithCharset()
    {
        ScriptedHttpServer server;
        // The charset named in the Content-Type header decides the decoding. The accented names
        // checked below come out right only if it is honoured.
        server.on(
            "GET", "/lists/tv.m3u",
            ScriptedResponse::bytes(m3uFixture(QStringLiteral("latin1.m3u")), "audio/x-mpegurl; charset=ISO-8859-1"));
        const QString location = server.url(QStringLiteral("/lists/tv.m3u")).toString();
        const LiveCatalog catalog = waitOrThrow(m_service.loadCatalog(config(location)));
        QCOMPARE(catalog.channels.size(), 1);
        QCOMPARE(catalog.channels[0].name(), QStringLiteral("Café Crème"));
        QCOMPARE(catalog.channels[0].categoryName(), QStringLiteral("Détente"));
        // The category id is the lower-cased group name, and the lower-casing leaves accented
        // letters intact.
        QCOMPARE(catalog.channels[0].categoryId(), QStringLiteral("détente"));
        QCOMPARE(catalog.channels[0].streamUrl(), server.baseUrl() + QStringLiteral("/lists/streams/cafe.ts"));
        // One load is one download. The count is taken before loadPlaylistText uses the same
        // location again.
        QCOMPARE(server.requestCount("GET", QStringLiteral("/lists/tv.m3u")), 1);
        QCOMPARE(waitOrThrow(m_service.loadPlaylistText(location)),
                 QString::fromLatin1(m3uFixture(QStringLiteral("latin1.m3u"))));
    }

    void emptyBodyIsAnEmptyCatalog()
    {
        ScriptedHttpServer server;
        server.on("GET", "/empty.m3u", ScriptedResponse::text(QByteArray()));
        const LiveCatalog catalog =
            waitOrThrow(m_service.loadCatalog(config(server.url(QStringLiteral("/empty.m3u")).toString())));
        // An empty body is a playlist without entries, not a format error, in contrast to the
        // blank location in fileFailures. One category is still listed.
        QVERIFY(catalog.channels.isEmpty());
        QCOMPARE(catalog.categories.size(), 1);
    }

    // Relative entries resolve against the URL that answered, after the redirect.
    void redirectWithRelativeEntries()
    {
        ScriptedHttpServer server;
        // The first URL lies in the server's root and the second in /cdn/v2/, so "one.ts" shows
        // which of them served as the base: /cdn/v2/one.ts, not /one.ts.
        server.on("GET", "/get.php", ScriptedResponse::redirect("/cdn/v2/list.m3u"));
        server.on("GET", "/cdn/v2/list.m3u",
                  ScriptedResponse::bytes(m3uFixture(QStringLiteral("relative_entries.m3u")), "audio/x-mpegurl"));
        const LiveCatalog catalog =
            waitOrThrow(m_service.loadCatalog(config(server.url(QStringLiteral("/get.php?type=m3u")).toString())));
        QCOMPARE(catalog.channels.size(), 3);
        QCOMPARE(catalog.channels[0].streamUrl(), server.baseUrl() + QStringLiteral("/cdn/v2/one.ts"));
        QCOMPARE(catalog.channels[1].streamUrl(), server.baseUrl() + QStringLiteral("/cdn/v2/sub/two.m3u8"));
    }

    void failedDownload_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
    }
    void failedDownload()
    {
        QFETCH(int, status);
        ScriptedHttpServer server;
        server.on("GET", "/tv.m3u", ScriptedResponse::text("nope", status));
        const QUrl url = server.url(QStringLiteral("/tv.m3u"));
        // The failure is captured first, since the test checks the status code, the URL and the
        // message and not just the type.
        std::exception_ptr error = failureOf(m_service.loadCatalog(config(url.toString())));
        try {
            std::rethrow_exception(error);
        } catch (const HttpException &e) {
            QCOMPARE(e.message(), QStringLiteral("Playlist request failed with status %1").arg(status));
            QCOMPARE(e.url(), url);
            // A missing status becomes 0 here and so fails the comparison.
            QCOMPARE(e.statusCode().value_or(0), status);
        } catch (...) {
            QFAIL("wrong failure");
        }
    }

    void connectionFailurePassesThrough()
    {
        // The server is destroyed at the end of the inner block, which leaves a well-formed URL to
        // a port where it no longer listens.
        QUrl url;
        {
            ScriptedHttpServer server;
            url = server.url(QStringLiteral("/tv.m3u"));
        }
        QVERIFY_THROWS_EXCEPTION(HttpException, waitOrThrow(m_service.loadCatalog(config(url.toString()))));
    }

    // A server that sends nothing: 15 seconds without a byte for a playlist, 5 seconds over the
    // whole exchange for a master, in virtual time.
    void slowServerTimesOut_data()
    {
        QTest::addColumn<bool>("master");
        QTest::newRow("playlist, 15 s") << false;
        QTest::newRow("master, 5 s") << true;
    }
    void slowServerTimesOut()
    {
        QFETCH(bool, master);
        // The override has to be in place before the engine and the service are built and start
        // timing.
        VirtualClock clock;
        ClockOverride useClock(clock);
        ScriptedHttpServer server;
        // 60 seconds lies beyond both limits, so a reply cannot arrive before the time-out under
        // test.
        server.on("GET", "/slow.m3u8", ScriptedResponse::text("#EXTM3U\n").withDelayBeforeHeaders(60s));
        auto engine = std::make_shared<HttpEngine>();
        M3uPlaylistService service(engine);
        const QString url = server.url(QStringLiteral("/slow.m3u8")).toString();
        const auto limit = master ? M3uPlaylistService::masterTimeout : M3uPlaylistService::playlistTimeout;

        // These variables stand before `run` so that they are destroyed after it; the coroutine
        // writes to them by reference. There are two optionals because the two calls give
        // different types.
        bool done = false;
        std::exception_ptr error;
        std::optional<LiveCatalog> catalog;
        std::optional<QList<LiveStreamVariant>> variants;
        QCoro::Task<> run = master ? runInto(service.inspectHlsMasterVariants(url, {}), variants, error, done)
                                   : runInto(service.loadCatalog(config(url)), catalog, error, done);
        // Waits until the request has reached the server. Time advanced before that would not
        // count as waiting for a reply.
        QTRY_COMPARE(server.requestCount(), 1);
        // Stops one millisecond short of the limit, at 14.999 s or 4.999 s. Events are then
        // processed, so a time-out that came too early would show in `done`; the last millisecond
        // must trigger it.
        clock.advance(limit - 1ms);
        QCoreApplication::processEvents();
        QVERIFY(!done);
        clock.advance(1ms);
        QTRY_VERIFY(done);
        QVERIFY(error);
        try {
            std::rethrow_exception(error);
        } catch (const HttpException &e) {
            QVERIFY(e.isTimeout());
            // Tells the two kinds of limit apart: the master has one for the whole exchange, the
            // playlist one for the gap between bytes.
            QCOMPARE(e.isTotalTimeout(), master);
        } catch (...) {
            QFAIL("not a time-out");
        }
    }

    // A download that keeps receiving is not cut at 15 seconds: only a gap of 15 seconds
    // without a byte ends it.
    void slowButSteadyDownloadCompletes()
    {
        VirtualClock clock;
        ClockOverride useClock(clock);
        ScriptedHttpServer server;
        server.setClock(&clock);
        const QByteArray m3u = "#EXTM3U\n#EXTINF:-1,Slow\nhttp://cdn.example/1.m3u8\n";
        // 10 s before the headers and 10 s before the body make 20 s in all. That is above the 15
        // s limit in total, but each gap stays below it.
        server.on("GET", "/slow.m3u",
                  ScriptedResponse::bytes(m3u, "audio/x-mpegurl").withDelayBeforeHeaders(10s).withDelayBeforeBody(10s));
        M3uPlaylistService service(std::make_shared<HttpEngine>());
        bool done = false;
        std::exception_ptr error;
        std::optional<LiveCatalog> catalog;
        QCoro::Task<> run = runInto(service.loadCatalog(config(server.url(QStringLiteral("/slow.m3u")).toString())),
                                    catalog, error, done);
        QTRY_COMPARE(server.requestCount(), 1);
        clock.advance(10s);
        // Real time for the headers to travel and be noticed. Were the clock moved on at once, the
        // client could see a single silence of 20 s and give up.
        QTest::qWait(50);
        clock.advance(10s);
        QTRY_VERIFY(done);
        QVERIFY(!error);
        QCOMPARE(catalog->channels.size(), 1);
        // The overall cap must lie above the 20 s used here, otherwise the test would meet the cap
        // and not the rule about gaps.
        QVERIFY(M3uPlaylistService::playlistDownloadCap > 20s);
    }

    void masterInspectedIntoVariants()
    {
        ScriptedHttpServer server;
        server.on("GET", "/live/ch1/master.m3u8",
                  ScriptedResponse::bytes(m3uFixture(QStringLiteral("master.m3u8")), "application/vnd.apple.mpegurl"));
        // The same headers must go out with the request for the master and be attached to the
        // variants found in it; both are checked below.
        const LiveHeaders headers{{QStringLiteral("User-Agent"), QStringLiteral("Agent/9")},
                                  {QStringLiteral("Referer"), QStringLiteral("http://ref.example/")}};
        const QList<LiveStreamVariant> v = waitOrThrow(m_service.inspectHlsMasterVariants(
            server.url(QStringLiteral("/live/ch1/master.m3u8?token=t1")).toString(), headers));
        QCOMPARE(v.size(), 3);
        // Variant addresses resolve in the master's folder, /live/ch1/, and do not take over its
        // token query.
        QCOMPARE(v[0].url, server.baseUrl() + QStringLiteral("/live/ch1/1080/index.m3u8"));
        QCOMPARE(v[2].url, server.baseUrl() + QStringLiteral("/live/ch1/360/index.m3u8"));
        QCOMPARE(v[0].qualityLabel.value_or(QString()), QStringLiteral("FHD"));
        QCOMPARE(v[1].qualityLabel.value_or(QString()), QStringLiteral("HD"));
        QCOMPARE(v[2].qualityLabel.value_or(QString()), QStringLiteral("360p"));
        QCOMPARE(v[0].headers, headers);
        const RecordedRequest request = server.requests().at(0);
        QCOMPARE(request.header("User-Agent"), QByteArray("Agent/9"));
        QCOMPARE(request.header("Referer"), QByteArray("http://ref.example/"));
        QCOMPARE(request.query.queryItemValue(QStringLiteral("token")), QStringLiteral("t1"));
    }

    void masterInspectionsThatGiveNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("requests");
        // A good master body sent with 404 still gives nothing: the status decides. It is no
        // exception either, whereas loadCatalog throws for the same status.
        QTest::newRow("not found") << "/a.m3u8" << m3uFixture(QStringLiteral("master.m3u8")) << 404 << 1;
        QTest::newRow("media playlist") << "/a.m3u8" << m3uFixture(QStringLiteral("media_playlist.m3u8")) << 200 << 1;
        QTest::newRow("separate audio") << "/a.m3u8" << m3uFixture(QStringLiteral("master_separate_audio.m3u8")) << 200
                                        << 1;
        // The body would give variants, but the URL is ruled out before any request, hence 0
        // requests.
        QTest::newRow("no .m3u8 in the URL") << "/live/1.ts" << m3uFixture(QStringLiteral("master.m3u8")) << 200 << 0;
    }
    void masterInspectionsThatGiveNothing()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, requests);
        ScriptedHttpServer server;
        server.on("GET", path, ScriptedResponse::bytes(body, "application/vnd.apple.mpegurl", status));
        QVERIFY(waitOrThrow(m_service.inspectHlsMasterVariants(server.url(path).toString(), {})).isEmpty());
        QCOMPARE(server.requestCount(), requests);
    }

    void masterUrlsNeverRequested_data()
    {
        QTest::addColumn<QString>("url");
        // The first two end in .m3u8 and so pass a test on the name; it is the scheme that rules
        // them out.
        QTest::newRow("rtmp") << "rtmp://127.0.0.1:1/live/a.m3u8";
        QTest::newRow("file") << "file:///tmp/a.m3u8";
        QTest::newRow("not a URL") << "::::";
    }
    void masterUrlsNeverRequested()
    {
        QFETCH(QString, url);
        QVERIFY(waitOrThrow(m_service.inspectHlsMasterVariants(url, {})).isEmpty());
    }

    void masterWithM3u8OnlyInQuery()
    {
        ScriptedHttpServer server;
        // The path has no .m3u8, but the query has, and that is enough for the URL to be
        // inspected. The base is still the path: from /play the variants resolve to the root, as
        // in /1080/index.m3u8.
        server.on("GET", "/play",
                  ScriptedResponse::bytes(m3uFixture(QStringLiteral("master.m3u8")), "application/x-mpegurl"));
        const auto v = waitOrThrow(
            m_service.inspectHlsMasterVariants(server.url(QStringLiteral("/play?f=x.m3u8")).toString(), {}));
        QCOMPARE(v.size(), 3);
        QCOMPARE(v[0].url, server.baseUrl() + QStringLiteral("/1080/index.m3u8"));
    }

    void masterConnectionFailureFails()
    {
        QUrl url;
        {
            ScriptedHttpServer server;
            url = server.url(QStringLiteral("/gone.m3u8"));
        }
        // A server that cannot be reached is an exception here, while one that answers with an
        // error status gives an empty list.
        QVERIFY_THROWS_EXCEPTION(HttpException, waitOrThrow(m_service.inspectHlsMasterVariants(url.toString(), {})));
    }
};

// The tests need an event loop but no display. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestM3uPlaylistService)
#include "tst_m3u_playlist_service.moc"
