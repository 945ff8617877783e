/*
 * Exercises LiveTvRepository against local scripted HTTP servers in two areas: which source a
 * catalog load settles on when the account or the playlist link fails, and how a channel's
 * variants are expanded from an HLS master. Table-driven slots build servers, session and
 * selection from one row, then compare the resulting catalog or exception. In the fallback timing
 * tests the load runs through runLoad while the test moves a virtual clock, waiting for the
 * expected request before the next jump. Slots without a clock share one repository, so its state
 * carries over between them; slots with a clock build their own.
 */
#include <QTest>

#include "core/errors/app_exception.h"
#include "core/network/xtream_http_client.h"
#include "platform/async/clock.h"
#include "platform/async/with_timeout.h"
#include "platform/http/http_engine.h"
#include "presentation/live_tv/repositories/live_tv_repository.h"
#include "presentation/live_tv/services/live_tv_errors.h"
#include "presentation/live_tv/services/m3u_playlist_service.h"
#include "presentation/live_tv/services/xtream_live_service.h"
#include "presentation/live_tv/wait_or_throw.h"
#include "support/scripted_http_server.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QFile>

using namespace std::chrono_literals;
using LiveTvTest::waitOrThrow;

// Lets the enum travel through QVariant as a test data column. The macro has to stand at global
// scope, hence its place before the anonymous namespace.
Q_DECLARE_METATYPE(PlaylistSource)

namespace {

// A missing fixture aborts the whole run. Returning empty bytes instead would look like a server
// that answered with an empty playlist, and the "unchanged" tests could then pass for the wrong
// reason.
QByteArray fixture(const QString &name)
{
    QFile file(TestSupport::sourceDir() + QStringLiteral("/tests/fixtures/m3u/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Turns {'auth':0} into {"auth":0}, which keeps the JSON below readable without escapes. Every
// single quote is replaced, so the text must not contain an apostrophe.
QByteArray j(const char *text)
{
    QByteArray out(text);
    out.replace('\'', '"');
    return out;
}

// How a player API answers.
enum class Api { ok, empty, fails, refused, htmlPage, nullList, emptyObject, numbered };

// The handler takes the API mode by value because it runs long after this call has returned. It
// can be combined with routes set through on(): sourceChoice relies on that to serve playlists
// from the same server.
void serveApi(ScriptedHttpServer &server, Api api)
{
    server.setHandler([api](const RecordedRequest &request) -> std::optional<ScriptedResponse> {
        // Leaves other paths to the routes registered with on(); without this, a playlist request
        // would be answered with API JSON.
        if (request.path != QLatin1String("/player_api.php"))
            return std::nullopt;
        const QString action = request.query.queryItemValue(QStringLiteral("action"));
        switch (api) {
        case Api::fails: return ScriptedResponse::text("down", 503);
        case Api::refused: return ScriptedResponse::json(j("{'user_info':{'auth':0}}"));
        case Api::empty: return ScriptedResponse::json("[]");
        case Api::htmlPage: return ScriptedResponse::bytes("<html><body>Maintenance</body></html>", "text/html");
        // Only the stream list is broken in these two modes. The categories request breaks out to
        // the normal answer below, so a load can fail here solely because of the shape of the
        // stream list.
        case Api::nullList:
        case Api::emptyObject:
            if (action == QLatin1String("get_live_streams"))
                return ScriptedResponse::json(api == Api::nullList ? "null" : "{}");
            break;
        // Both lists arrive as objects keyed by position, {"0":{...}} in place of [{...}], with
        // the same single category and stream as the ok mode.
        case Api::numbered:
            if (action == QLatin1String("get_live_categories"))
                return ScriptedResponse::json(j("{'0':{'category_id':'1','category_name':'News'}}"));
            return ScriptedResponse::json(j("{'0':{'stream_id':5,'name':'Five','category_id':'1'}}"));
        case Api::ok: break;
        }
        if (action == QLatin1String("get_live_categories"))
            return ScriptedResponse::json(j("[{'category_id':'1','category_name':'News'}]"));
        // Any other action, or none at all, gets the list with one stream. Its category_id matches
        // the category above.
        return ScriptedResponse::json(j("[{'stream_id':5,'name':'Five','category_id':'1'}]"));
    });
}

// Drives a load without blocking the caller, so a test can move the clock while the load is
// pending. The last three parameters are references written after suspension, so the caller's
// variables must outlive the task.
QCoro::Task<> runLoad(QCoro::Task<LiveCatalogLoadResult> task, std::optional<LiveCatalogLoadResult> &result,
                      std::exception_ptr &error, bool &done)
{
    try {
        result = co_await std::move(task);
    } catch (...) {
        // The exception is stored because nobody awaits this task in the tests; they inspect or
        // rethrow it later.
        error = std::current_exception();
    }
    // Set last, on both paths, so a test that sees done can rely on either the result or the error
    // being in place.
    done = true;
}

// Builds a variant whose label is fixed to "Auto"; masterExpanded later expects that text as the
// parent label of the renditions. The format hint is derived from the URL, so the URL's form
// matters even in tests that never fetch it.
LiveStreamVariant variant(const QString &id, const QString &url, bool isDefault, LiveMetadata metadata = {})
{
    LiveStreamVariant v;
    v.id = id;
    v.url = url;
    v.label = QStringLiteral("Auto");
    v.formatHint = inferLiveStreamFormatHint(url);
    v.isDefault = isDefault;
    v.metadata = std::move(metadata);
    return v;
}

// Marks the default variant with a star, so one list comparison checks the ids, their order and
// which entry is the default. A default "a" followed by "b" gives "a*", "b".
QStringList idsOf(const QList<LiveStreamVariant> &variants)
{
    QStringList out;
    for (const LiveStreamVariant &v : variants)
        out << v.id + (v.isDefault ? QStringLiteral("*") : QString());
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named like another plus _data supplies its
// rows. One instance serves the whole run, so the members below live across all tests and rows.
class TestLiveTvRepository : public QObject {
    Q_OBJECT
private:
    // Members are initialised in declaration order: the engine must come before the playlist
    // service built on it, and both services before the repository that receives them.
    std::shared_ptr<HttpEngine> m_engine = std::make_shared<HttpEngine>();
    std::shared_ptr<XtreamLiveService> m_xtream =
        std::make_shared<XtreamLiveService>(std::make_shared<XtreamHttpClient>());
    std::shared_ptr<M3uPlaylistService> m_m3u = std::make_shared<M3uPlaylistService>(m_engine);
    LiveTvRepository m_repository{m_xtream, m_m3u};

private Q_SLOTS:
    // Each row is one combination of account answer and playlist link. The playlistApi column
    // matters for the getphp rows, as that link is the only one carrying credentials. In rows that
    // expect a failure the notice is never compared, because the test returns before reaching it.
    void sourceChoice_data()
    {
        QTest::addColumn<int>("account");      // -1: not signed in, else an Api
        QTest::addColumn<QString>("playlist"); // "", "m3u", "m3u404", "getphp"
        QTest::addColumn<int>("playlistApi");  // how the playlist link's own server answers the API
        QTest::addColumn<PlaylistSource>("source");
        QTest::addColumn<QString>("expected"); // a source name, or "!Type" for a failure
        QTest::addColumn<bool>("notice");

        const int none = -1;
        QTest::newRow("account") << int(Api::ok) << "" << int(Api::ok) << PlaylistSource::none << "Xtream Codes"
                                 << false;
        QTest::newRow("account beats playlist")
            << int(Api::ok) << "m3u" << int(Api::ok) << PlaylistSource::server << "Xtream Codes" << false;
        // An empty list is a valid answer: the account wins with no channels and the playlist is
        // not tried. The null and {} rows further down are the counterpart, where the answer
        // counts as a failure.
        QTest::newRow("account with no channels")
            << int(Api::empty) << "m3u" << int(Api::ok) << PlaylistSource::server << "Xtream Codes" << false;
        QTest::newRow("account fails, server playlist")
            << int(Api::fails) << "m3u" << int(Api::ok) << PlaylistSource::server << "Server Playlist" << true;
        QTest::newRow("account serves an HTML page, server playlist")
            << int(Api::htmlPage) << "m3u" << int(Api::ok) << PlaylistSource::server << "Server Playlist" << true;
        QTest::newRow("account refused, manual playlist")
            << int(Api::refused) << "m3u" << int(Api::ok) << PlaylistSource::manual << "Manual Playlist" << true;
        QTest::newRow("account answers a null live list, server playlist")
            << int(Api::nullList) << "m3u" << int(Api::ok) << PlaylistSource::server << "Server Playlist" << true;
        QTest::newRow("account answers an empty object, manual playlist")
            << int(Api::emptyObject) << "m3u" << int(Api::ok) << PlaylistSource::manual << "Manual Playlist" << true;
        // Numbered objects are read as lists, so this row has a channel and no notice, unlike the
        // empty object above.
        QTest::newRow("account answers lists as numbered objects")
            << int(Api::numbered) << "m3u" << int(Api::ok) << PlaylistSource::server << "Xtream Codes" << false;
        // With no playlist to fall back to, the account's own error reaches the caller: a 503
        // becomes a NetworkException here, and auth 0 an InvalidCredentialsException in the next
        // row.
        QTest::newRow("account fails, no playlist")
            << int(Api::fails) << "" << int(Api::ok) << PlaylistSource::none << "!NetworkException" << false;
        QTest::newRow("account refused, no playlist") << int(Api::refused) << "" << int(Api::ok) << PlaylistSource::none
                                                      << "!InvalidCredentialsException" << false;
        // When both fail, the playlist's error is the one reported, not the account's 503.
        QTest::newRow("account and playlist fail")
            << int(Api::fails) << "m3u404" << int(Api::ok) << PlaylistSource::server << "!HttpException" << false;
        // The link's username and password open the player API on the link's server. The catalog
        // is therefore named "Xtream Codes" although the account failed, and the notice is still
        // set.
        QTest::newRow("account fails, credentials in playlist link")
            << int(Api::fails) << "getphp" << int(Api::ok) << PlaylistSource::server << "Xtream Codes" << true;
        QTest::newRow("neither") << none << "" << int(Api::ok) << PlaylistSource::none << "!LiveTvStateException"
                                 << false;
        // A link with source none still loads; the source only decides the name, here the generic
        // "M3U Playlist".
        QTest::newRow("playlist only") << none << "m3u" << int(Api::ok) << PlaylistSource::none << "M3U Playlist"
                                       << false;
        QTest::newRow("playlist only, fails")
            << none << "m3u404" << int(Api::ok) << PlaylistSource::server << "!HttpException" << false;
        QTest::newRow("credentials in playlist link")
            << none << "getphp" << int(Api::ok) << PlaylistSource::manual << "Xtream Codes" << false;
        // If the link's own API fails or refuses, the same get.php link is read as a plain
        // playlist. There is no notice, since no account was signed in that could have failed.
        QTest::newRow("credentials in link, its server fails: read as playlist")
            << none << "getphp" << int(Api::fails) << PlaylistSource::manual << "Manual Playlist" << false;
        QTest::newRow("credentials in link, refused: read as playlist")
            << none << "getphp" << int(Api::refused) << PlaylistSource::server << "Server Playlist" << false;
    }
    // Runs one row: sets up both servers, turns the row into a session and a selection, then takes
    // either the failure branch or the catalog checks.
    void sourceChoice()
    {
        QFETCH(int, account);
        QFETCH(QString, playlist);
        QFETCH(int, playlistApi);
        QFETCH(PlaylistSource, source);
        QFETCH(QString, expected);
        QFETCH(bool, notice);

        // Account and playlist get separate servers so that the request logs show which of the two
        // was asked.
        ScriptedHttpServer accountServer;
        // The value -1 is no Api value, so it must not be cast. The mode chosen instead has no
        // effect, because the session stays empty and nothing points to this server.
        serveApi(accountServer, account >= 0 ? Api(account) : Api::fails);
        ScriptedHttpServer playlistServer;
        serveApi(playlistServer, Api(playlistApi));
        const QByteArray m3u = "#EXTM3U\n#EXTINF:-1 group-title=\"G\",From playlist\nhttp://cdn.example/1.m3u8\n";
        playlistServer.on("GET", "/tv.m3u", ScriptedResponse::bytes(m3u, "audio/x-mpegurl"));
        playlistServer.on("GET", "/get.php", ScriptedResponse::bytes(m3u, "audio/x-mpegurl"));
        playlistServer.on("GET", "/gone.m3u", ScriptedResponse::statusOnly(404));

        std::optional<AuthSession> session;
        if (account >= 0) {
            session = AuthSession{};
            session->credentials =
                AuthCredentials{accountServer.baseUrl(), QStringLiteral("acc"), QStringLiteral("pw")};
        }
        PlaylistSelection selection;
        selection.source = source;
        // The link is padded with blanks on both sides, so every m3u row also checks that
        // surrounding space does not keep the playlist from loading.
        if (playlist == QLatin1String("m3u"))
            selection.m3uUrl =
                QStringLiteral("  ") + playlistServer.url(QStringLiteral("/tv.m3u")).toString() + QStringLiteral(" ");
        else if (playlist == QLatin1String("m3u404"))
            selection.m3uUrl = playlistServer.url(QStringLiteral("/gone.m3u")).toString();
        else if (playlist == QLatin1String("getphp"))
            selection.m3uUrl =
                playlistServer.url(QStringLiteral("/get.php?username=lnk&password=lpw&type=m3u_plus")).toString();

        // "!HttpException" becomes "HttpException" and is compared inside the handler that caught
        // the exception, so an error of another listed type fails the row.
        if (expected.startsWith(QLatin1Char('!'))) {
            const QString type = expected.mid(1);
            try {
                waitOrThrow(m_repository.loadCatalog(session, selection));
                QFAIL("expected a failure");
            } catch (const LiveTvStateException &e) {
                QCOMPARE(type, QStringLiteral("LiveTvStateException"));
                QCOMPARE(e.message(),
                         QStringLiteral("No Live TV source available. Please login or configure an M3U playlist."));
                QCOMPARE(e.description(), QStringLiteral("Bad state: ") + e.message());
            } catch (const InvalidCredentialsException &) {
                QCOMPARE(type, QStringLiteral("InvalidCredentialsException"));
            } catch (const NetworkException &) {
                QCOMPARE(type, QStringLiteral("NetworkException"));
            } catch (const HttpException &e) {
                QCOMPARE(type, QStringLiteral("HttpException"));
                // The status in the message shows that the error stems from /gone.m3u and not from
                // the account's API.
                QCOMPARE(e.message(), QStringLiteral("Playlist request failed with status 404"));
            }
            return;
        }
        const LiveCatalogLoadResult result = waitOrThrow(m_repository.loadCatalog(session, selection));
        QCOMPARE(result.catalog.sourceName, expected);
        QCOMPARE(result.infoMessage.has_value(), notice);
        if (notice)
            QCOMPARE(*result.infoMessage, QStringLiteral("Xtream API failed, using M3U playlist instead."));
        // The "all" category comes first whatever the source, even in the catalog without
        // channels.
        QCOMPARE(result.catalog.categories.first().id, QStringLiteral("all"));
        if (expected == QLatin1String("Xtream Codes")) {
            QCOMPARE(result.catalog.sourceType, LiveSourceType::xtream);
            // Gives 0 for the row "account with no channels" and 1 for the other Xtream rows. The
            // getphp condition covers a link whose own API supplies the channel.
            const bool empty = account == int(Api::empty) && playlist != QLatin1String("getphp");
            QCOMPARE(result.catalog.channels.size(), empty ? 0 : 1);
            if (playlist == QLatin1String("getphp")) {
                // The link's own credentials, sent to the link's server.
                const RecordedRequest last = playlistServer.requests().last();
                QCOMPARE(last.query.queryItemValue(QStringLiteral("username")), QStringLiteral("lnk"));
            }
        } else {
            QCOMPARE(result.catalog.sourceType, LiveSourceType::m3u);
            QCOMPARE(result.catalog.channels.size(), 1);
            QCOMPARE(result.catalog.channels[0].name(), QStringLiteral("From playlist"));
        }
        // An account that answers, even with an empty list, must leave the playlist server without
        // a single request.
        if (account == int(Api::ok) || account == int(Api::empty))
            QCOMPARE(playlistServer.requestCount(), 0);
    }

    // A player API that stops answering leaves the playlist its time: the load answers inside one
    // budget, with the playlist or with a time-out, never after minutes.
    void silentServerFallsBackInTime_data()
    {
        QTest::addColumn<bool>("playlistSilent");
        QTest::newRow("playlist answers") << false;
        QTest::newRow("playlist on the same silent host") << true;
    }
    // Walks the virtual clock up to each deadline and stops one millisecond short, so both a
    // fallback that comes too early and one that comes too late fail the test.
    void silentServerFallsBackInTime()
    {
        QFETCH(bool, playlistSilent);
        // Time moves only through advance(), so long budgets cost no real waiting. The QTRY macros
        // still poll in real time for the network traffic.
        VirtualClock clock;
        ClockOverride useClock(clock);
        ScriptedHttpServer accountServer;
        accountServer.on("GET", "/player_api.php", ScriptedResponse::hang());
        const QByteArray m3u = "#EXTM3U\n#EXTINF:-1,From playlist\nhttp://cdn.example/1.m3u8\n";
        accountServer.on("GET", "/tv.m3u",
                         playlistSilent ? ScriptedResponse::hang() : ScriptedResponse::bytes(m3u, "audio/x-mpegurl"));
        LiveTvRepository repository(std::make_shared<XtreamLiveService>(std::make_shared<XtreamHttpClient>()),
                                    std::make_shared<M3uPlaylistService>(std::make_shared<HttpEngine>()));
        AuthSession session;
        session.credentials = AuthCredentials{accountServer.baseUrl(), QStringLiteral("acc"), QStringLiteral("pw")};
        PlaylistSelection selection;
        selection.source = PlaylistSource::server;
        selection.m3uUrl = accountServer.url(QStringLiteral("/tv.m3u")).toString();

        // Declared before the task that writes to them by reference.
        bool done = false;
        std::optional<LiveCatalogLoadResult> result;
        std::exception_ptr error;
        QCoro::Task<> run = runLoad(repository.loadCatalog(session, selection), result, error, done);
        // Makes sure the load is really stuck on the player API before any time passes.
        QTRY_COMPARE(accountServer.requestCount("GET", QStringLiteral("/player_api.php")), 1);
        clock.advance(LiveTvRepository::xtreamShareBeforeFallback - 1ms);
        // A request that must not happen cannot be waited for, so pending events are run once to
        // give an early fallback the chance to show up in the count.
        QCoreApplication::processEvents();
        QCOMPARE(accountServer.requestCount("GET", QStringLiteral("/tv.m3u")), 0);
        clock.advance(1ms);
        QTRY_COMPARE(accountServer.requestCount("GET", QStringLiteral("/tv.m3u")), 1);
        // Once the playlist answers, the load has to finish without any further movement of the
        // clock.
        if (!playlistSilent) {
            QTRY_VERIFY(done);
            QVERIFY(!error);
            QCOMPARE(result->catalog.sourceName, QStringLiteral("Server Playlist"));
            QVERIFY(result->infoMessage.has_value());
            return;
        }
        // The clock already stands at the API's share. Adding the budget minus that share minus 1
        // ms brings it to 1 ms before the whole budget, where the load must still be pending; the
        // next advance lands exactly on the budget.
        clock.advance(LiveTvRepository::loadBudget - LiveTvRepository::xtreamShareBeforeFallback - 1ms);
        QCoreApplication::processEvents();
        QVERIFY(!done);
        clock.advance(1ms);
        QTRY_VERIFY(done);
        QVERIFY(error);
        // A spent budget is reported as a time-out of the whole load, not as a network or playlist
        // error.
        QVERIFY_THROWS_EXCEPTION(OperationTimeoutError, std::rethrow_exception(error));
        QVERIFY(clock.nowMs() <= LiveTvRepository::loadBudget.count());
    }

    // The playlist is the server's own get.php link while its player API hangs or stalls: the
    // link's player API is not asked again (signed in) or gets only its share (signed out), and
    // the playlist arrives inside the budget.
    void getPhpOnAStuckServerStillLoads_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<ScriptedResponse>("api");
        const ScriptedResponse hang = ScriptedResponse::hang();
        // The body begins with 64 << 10 = 65536 spaces, which JSON allows as whitespace, and then
        // stalls. Data has arrived but no value has, so a limit on the wait for the first byte
        // alone would not end this request.
        const ScriptedResponse stall =
            ScriptedResponse::stallMidBody(QByteArray(64 << 10, ' '), "application/json", 1000);
        QTest::newRow("signed in, API hangs") << true << hang;
        QTest::newRow("signed in, API stalls mid-body") << true << stall;
        QTest::newRow("signed out, API hangs") << false << hang;
        QTest::newRow("signed out, API stalls mid-body") << false << stall;
    }
    // One advance by the API's share has to be enough in all four rows. A signed-in load that
    // asked the stuck API again for the link would need a second wait, and done would not come.
    void getPhpOnAStuckServerStillLoads()
    {
        QFETCH(bool, signedIn);
        QFETCH(ScriptedResponse, api);
        VirtualClock clock;
        ClockOverride useClock(clock);
        ScriptedHttpServer server;
        server.on("GET", "/player_api.php", api);
        const QByteArray m3u = "#EXTM3U\n#EXTINF:-1,From playlist\nhttp://cdn.example/1.m3u8\n";
        server.on("GET", "/get.php", ScriptedResponse::bytes(m3u, "audio/x-mpegurl"));
        LiveTvRepository repository(std::make_shared<XtreamLiveService>(std::make_shared<XtreamHttpClient>()),
                                    std::make_shared<M3uPlaylistService>(std::make_shared<HttpEngine>()));
        // When signed in, the account and the link share server, username and password, so the
        // link leads to the very API that has just hung.
        std::optional<AuthSession> session;
        if (signedIn) {
            session = AuthSession{};
            session->credentials = AuthCredentials{server.baseUrl(), QStringLiteral("acc"), QStringLiteral("pw")};
        }
        PlaylistSelection selection;
        selection.source = PlaylistSource::server;
        selection.m3uUrl = server.url(QStringLiteral("/get.php?username=acc&password=pw&type=m3u_plus")).toString();

        bool done = false;
        std::optional<LiveCatalogLoadResult> result;
        std::exception_ptr error;
        QCoro::Task<> run = runLoad(repository.loadCatalog(session, selection), result, error, done);
        QTRY_VERIFY(server.requestCount("GET", QStringLiteral("/player_api.php")) >= 1);
        clock.advance(LiveTvRepository::xtreamShareBeforeFallback);
        QTRY_COMPARE(server.requestCount("GET", QStringLiteral("/get.php")), 1);
        QTRY_VERIFY(done);
        QVERIFY(!error);
        QCOMPARE(result->catalog.sourceName, QStringLiteral("Server Playlist"));
        QCOMPARE(result->catalog.channels.size(), 1);
        // The notice reports a failed account, so a signed-out load that skips the link's API
        // gives none.
        QCOMPARE(result->infoMessage.has_value(), signedIn);
        QVERIFY(clock.nowMs() < LiveTvRepository::loadBudget.count());
        // Signed in, the stuck player API is asked by the account's load only.
        if (signedIn)
            QCOMPARE(server.requestCount("GET", QStringLiteral("/player_api.php")), 1);
    }

    // A master with several renditions: one variant per rendition, then the master itself.
    void masterExpanded()
    {
        ScriptedHttpServer server;
        server.on("GET", "/m/master.m3u8",
                  ScriptedResponse::bytes(fixture(QStringLiteral("master.m3u8")), "application/vnd.apple.mpegurl"));
        LiveChannel channel;
        channel.setId(QStringLiteral("m3u:1:news"));
        const QString master = server.url(QStringLiteral("/m/master.m3u8")).toString();
        channel.setStreamUrl(master);
        channel.setHeaders(LiveHeaders{{QStringLiteral("User-Agent"), QStringLiteral("Chan/1")}});
        LiveStreamVariant auto_ = variant(QStringLiteral("m3u_1_auto"), master, true);
        auto_.headers = LiveHeaders{{QStringLiteral("Referer"), QStringLiteral("http://ref/")}};
        // Differs from the rendition's quality on purpose of the check below: the first child must
        // show FHD, so its label comes from the rendition and not from the parent.
        auto_.qualityLabel = QStringLiteral("SD");
        auto_.codecLabel = QStringLiteral("H.264");
        channel.setStreamVariants({auto_});

        const LiveChannel enriched = waitOrThrow(m_repository.enrichChannelVariants(channel));
        // Child ids are the parent id plus _hls_ and an index from 0. The default mark moves from
        // the master to the first rendition, and the master stays at the end as an ordinary
        // choice. The channel's stream URL remains the master's.
        QCOMPARE(idsOf(enriched.streamVariants()),
                 (QStringList{"m3u_1_auto_hls_0*", "m3u_1_auto_hls_1", "m3u_1_auto_hls_2", "m3u_1_auto"}));
        QCOMPARE(enriched.streamUrl(), master);
        const LiveStreamVariant first = enriched.streamVariants()[0];
        QCOMPARE(first.url, server.baseUrl() + QStringLiteral("/m/1080/index.m3u8"));
        QCOMPARE(first.qualityLabel.value_or(QString()), QStringLiteral("FHD"));
        QCOMPARE(first.codecLabel.value_or(QString()), QStringLiteral("H.264"));
        QCOMPARE(first.metadata.value(u"parentVariantId").toString(), QStringLiteral("m3u_1_auto"));
        QCOMPARE(first.metadata.value(u"parentVariantLabel").toString(), QStringLiteral("Auto"));
        QCOMPARE(first.metadata.value(u"bandwidth").toString(), QStringLiteral("6000000"));
        // The parent had no strategy, so none may appear in the child; an existing one is passed
        // on, as the next test shows.
        QVERIFY(!first.metadata.contains(u"strategy"));
        // The inspection carried the channel's headers with the variant's laid over them.
        const RecordedRequest request = server.requests().at(0);
        QCOMPARE(request.header("User-Agent"), QByteArray("Chan/1"));
        QCOMPARE(request.header("Referer"), QByteArray("http://ref/"));
        QCOMPARE(first.headers.value(u"Referer"), QStringLiteral("http://ref/"));
        QCOMPARE(first.headers.value(u"User-Agent"), QStringLiteral("Chan/1"));
    }

    // An Xtream channel: the HLS path master expands in place, behind the direct source.
    void xtreamPathMasterExpandedInPlace()
    {
        ScriptedHttpServer server;
        server.on("GET", "/live/u/p/7.m3u8",
                  ScriptedResponse::bytes(fixture(QStringLiteral("master.m3u8")), "application/x-mpegurl"));
        const LiveMetadata hlsMeta{{QStringLiteral("strategy"), QStringLiteral("xtream_path")},
                                   {QStringLiteral("extension"), QStringLiteral("m3u8")}};
        LiveChannel channel;
        channel.setId(QStringLiteral("xtream:7"));
        QList<LiveStreamVariant> variants{
            variant(QStringLiteral("direct_7_0"), QStringLiteral("http://127.0.0.1:1/direct.ts"), true,
                    {{QStringLiteral("strategy"), QStringLiteral("direct_source")}}),
            variant(QStringLiteral("xtream_7_hls"), server.url(QStringLiteral("/live/u/p/7.m3u8")).toString(), false,
                    hlsMeta),
            variant(QStringLiteral("xtream_7_ts"), server.url(QStringLiteral("/live/u/p/7.ts")).toString(), false),
        };
        variants[2].isFallback = true;
        channel.setStreamUrl(variants[0].url);
        channel.setStreamVariants(variants);
        const LiveChannel enriched = waitOrThrow(m_repository.enrichChannelVariants(channel));
        QCOMPARE(idsOf(enriched.streamVariants()),
                 (QStringList{"direct_7_0*", "xtream_7_hls_hls_0", "xtream_7_hls_hls_1", "xtream_7_hls_hls_2",
                              "xtream_7_hls", "xtream_7_ts"}));
        // The child keeps the parent's strategy and extension, with the parent's id added to them.
        const LiveStreamVariant child = enriched.streamVariants()[1];
        QCOMPARE(child.metadata.value(u"strategy").toString(), QStringLiteral("xtream_path"));
        QCOMPARE(child.metadata.value(u"parentVariantId").toString(), QStringLiteral("xtream_7_hls"));
        QCOMPARE(child.metadata.value(u"extension").toString(), QStringLiteral("m3u8"));
        // Index 5 is the TS variant: the direct source is 0, the three renditions 1 to 3 and their
        // master 4. Its fallback flag must survive the rebuilding of the list.
        QVERIFY(enriched.streamVariants()[5].isFallback);
        // The TS variant points to this server too, so a count of 1 proves that just the playlist
        // was inspected.
        QCOMPARE(server.requestCount(), 1);
    }

    // A channel with a stream URL alone is treated as having one default variant, named after the
    // channel id plus _default, which then expands like any other.
    void channelWithoutVariants()
    {
        ScriptedHttpServer server;
        server.on("GET", "/x.m3u8",
                  ScriptedResponse::bytes(fixture(QStringLiteral("master.m3u8")), "application/x-mpegurl"));
        LiveChannel channel;
        channel.setId(QStringLiteral("favorite:9"));
        channel.setStreamUrl(server.url(QStringLiteral("/x.m3u8")).toString());
        const LiveChannel enriched = waitOrThrow(m_repository.enrichChannelVariants(channel));
        QCOMPARE(idsOf(enriched.streamVariants()), (QStringList{"favorite:9_default_hls_0*", "favorite:9_default_hls_1",
                                                                "favorite:9_default_hls_2", "favorite:9_default"}));
    }

    // Nothing to expand: the very same channel comes back.
    void unchangedChannels_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<int>("status");
        QTest::newRow("one rendition") << "master_single.m3u8" << 200;
        QTest::newRow("renditions need separate audio") << "master_separate_audio.m3u8" << 200;
        QTest::newRow("media playlist") << "media_playlist.m3u8" << 200;
        QTest::newRow("not found") << "master.m3u8" << 404;
    }
    void unchangedChannels()
    {
        QFETCH(QString, fixtureName);
        QFETCH(int, status);
        ScriptedHttpServer server;
        server.on("GET", "/Live/Index.m3u8",
                  ScriptedResponse::bytes(fixture(fixtureName), "application/x-mpegurl", status));
        const QString url = server.url(QStringLiteral("/Live/Index.m3u8")).toString();
        LiveChannel channel;
        channel.setId(QStringLiteral("m3u:1:a"));
        channel.setStreamUrl(url);
        // Two URLs that differ only in letter case are inspected once.
        channel.setStreamVariants(
            {variant(QStringLiteral("a"), url, true), variant(QStringLiteral("b"), url.toLower(), false)});
        const LiveChannel enriched = waitOrThrow(m_repository.enrichChannelVariants(channel));
        // Compares addresses, not contents. Qt lists share their data until modified, so equal
        // pointers mean the list was handed back without being rebuilt.
        QCOMPARE(enriched.streamVariants().constData(), channel.streamVariants().constData());
        QCOMPARE(server.requestCount(), 1);
    }

    void failedInspectionFails()
    {
        // The server is destroyed at the end of the inner scope while its URL is kept, which
        // leaves an address where nothing listens any more. The connection error must reach the
        // caller.
        QUrl url;
        {
            ScriptedHttpServer server;
            url = server.url(QStringLiteral("/gone.m3u8"));
        }
        LiveChannel channel;
        channel.setId(QStringLiteral("m3u:1:a"));
        channel.setStreamUrl(url.toString());
        QVERIFY_THROWS_EXCEPTION(HttpException, waitOrThrow(m_repository.enrichChannelVariants(channel)));
    }

    // One master is inspected once for about two minutes, then again.
    void inspectionReusedForTwoMinutes()
    {
        VirtualClock clock;
        ClockOverride useClock(clock);
        ScriptedHttpServer server;
        server.on("GET", "/r.m3u8",
                  ScriptedResponse::bytes(fixture(QStringLiteral("master.m3u8")), "application/x-mpegurl"));
        LiveTvRepository repository(m_xtream, std::make_shared<M3uPlaylistService>(std::make_shared<HttpEngine>()));
        LiveChannel channel;
        channel.setId(QStringLiteral("m3u:1:r"));
        channel.setStreamUrl(server.url(QStringLiteral("/r.m3u8")).toString());
        // The size of 4 is three renditions plus the master; it must be the same whether the
        // inspection was fetched or reused.
        QCOMPARE(waitOrThrow(repository.enrichChannelVariants(channel)).streamVariants().size(), 4);
        clock.advance(LiveTvRepository::inspectionReuse - 1s);
        QCOMPARE(waitOrThrow(repository.enrichChannelVariants(channel)).streamVariants().size(), 4);
        QCOMPARE(server.requestCount(), 1);
        // The total is now the reuse period plus 1 s, while the last use was just 2 s ago. The
        // second request shows that age counts from the fetch and that reusing an inspection does
        // not prolong it.
        clock.advance(2s);
        QCOMPARE(waitOrThrow(repository.enrichChannelVariants(channel)).streamVariants().size(), 4);
        QCOMPARE(server.requestCount(), 2);
    }
};

// Creates a QCoreApplication without any GUI, enough for the event loop that the network code
// needs. The moc include below must stay, because the class with Q_OBJECT is defined in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestLiveTvRepository)
#include "tst_live_tv_repository.moc"
