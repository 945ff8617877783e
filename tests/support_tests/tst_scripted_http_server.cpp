/*
 * Drives the scripted HTTP server with a real QNetworkAccessManager over loopback sockets, and the
 * temporary folder on the real file system. An HTTP test scripts its routes, sends requests and
 * spins the event loop until a reply ends or the server has recorded the request, then compares
 * what the client saw with what the server noted. Where delays or time-outs matter, a VirtualClock
 * is advanced by hand, so the scripted seconds are not really waited for.
 */
#include "platform/async/clock.h"
#include "platform/async/with_timeout.h"
#include "support/scripted_http_server.h"
#include "support/temp_folder.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QFileInfo>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The reply is a child of `nam` as well as owned by the returned pointer, so callers declare the
// manager first. The reply is then destroyed before it; the other way round it would be deleted
// twice.
std::unique_ptr<QNetworkReply> get(QNetworkAccessManager &nam, const QUrl &url,
                                   const QList<QPair<QByteArray, QByteArray>> &headers = {})
{
    QNetworkRequest request(url);
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    return std::unique_ptr<QNetworkReply>(nam.get(request));
}

// Lets queued socket events through without waiting for time to pass.
void pumpEvents()
{
    // One pass is not enough, because handling one socket event can queue the next: accepting,
    // reading and answering may each take a turn.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

// Qt Test runs each private slot as a test of its own. The class has no fields, so nothing carries
// over from one to the next.
class TestScriptedHttpServer : public QObject {
    Q_OBJECT

private slots:
    void scriptedReplyAndRecord();
    void routesSequencesAndFallbacks();
    void redirectIsFollowed();
    void hangNeverAnswersUntilOurTimeout();
    void resetMidBodyFailsTheReply();
    void delaysFollowVirtualTime();
    void tempFolder();
};

void TestScriptedHttpServer::scriptedReplyAndRecord()
{
    ScriptedHttpServer server;
    QVERIFY(server.isListening());
    server.on("GET", "/player_api.php",
              ScriptedResponse::json(R"({"user_info":{"auth":1}})").withHeader("X-Served-By", "fixture"));
    server.on("POST", "/api/v1/device/xtream", ScriptedResponse::statusOnly(204));

    QNetworkAccessManager nam;
    auto reply = get(nam, server.url("/player_api.php?username=bob&password=p%40ss&action=get_vod_streams"),
                     {{"User-Agent", "Mozilla/5.0 (Android TV; Orvane Player)"}, {"Accept", "*/*"}});
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(reply->readAll(), QByteArray(R"({"user_info":{"auth":1}})"));
    QCOMPARE(reply->rawHeader("Content-Type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(reply->rawHeader("X-Served-By"), QByteArray("fixture"));

    QNetworkRequest post(server.url("/api/v1/device/xtream"));
    post.setRawHeader("Authorization", "Bearer tok");
    post.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    std::unique_ptr<QNetworkReply> posted(nam.post(post, QByteArray(R"({"a":1})")));
    QTRY_VERIFY_WITH_TIMEOUT(posted->isFinished(), 5000);
    QCOMPARE(posted->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);

    // Kept in a local because requests() returns by value and `first` below refers into the list.
    const auto requests = server.requests();
    QCOMPARE(requests.size(), 2);
    const RecordedRequest &first = requests[0];
    QCOMPARE(first.method, QByteArray("GET"));
    QCOMPARE(first.path, QStringLiteral("/player_api.php"));
    // The target keeps the encoded "p%40ss" as it was sent, while the query lookup on the next
    // line decodes it to "p@ss".
    QCOMPARE(first.target, QByteArray("/player_api.php?username=bob&password=p%40ss&action=get_vod_streams"));
    QCOMPARE(first.query.queryItemValue("password", QUrl::FullyDecoded), QStringLiteral("p@ss"));
    QCOMPARE(first.query.queryItemValue("action"), QStringLiteral("get_vod_streams"));
    // The lookups use other letter case than the request did, to show that header names match
    // regardless of case.
    QCOMPARE(first.header("user-agent"), QByteArray("Mozilla/5.0 (Android TV; Orvane Player)"));
    QCOMPARE(first.header("ACCEPT"), QByteArray("*/*"));
    QVERIFY(!first.hasHeader("Authorization"));
    QCOMPARE(requests[1].method, QByteArray("POST"));
    QCOMPARE(requests[1].body, QByteArray(R"({"a":1})"));
    QCOMPARE(requests[1].header("Authorization"), QByteArray("Bearer tok"));
    QCOMPARE(server.requestCount("POST", "/api/v1/device/xtream"), 1);
}

void TestScriptedHttpServer::routesSequencesAndFallbacks()
{
    ScriptedHttpServer server;
    // Three requests to this path get 405, 200 and 200, since the last response repeats.
    server.onSequence("*", "/v1/device/config", {ScriptedResponse::text("first", 405), ScriptedResponse::text("then")});
    server.setHandler([](const RecordedRequest &request) -> std::optional<ScriptedResponse> {
        // mid(6) drops the six characters of "/echo/", so "/echo/hello" answers "hello".
        // "/missing" gets nullopt and ends as the server's 404.
        if (request.path.startsWith(QLatin1String("/echo/")))
            return ScriptedResponse::bytes(request.path.mid(6).toUtf8(), "text/plain; charset=iso-8859-1");
        return std::nullopt;
    });

    QNetworkAccessManager nam;
    QList<int> statuses;
    QByteArrayList bodies;
    for (const QString &path :
         QStringList{"/v1/device/config", "/v1/device/config", "/v1/device/config", "/echo/hello", "/missing"}) {
        // Each reply finishes before the next request goes out. Sent together, they could make the
        // manager open several connections and break the count below.
        auto reply = get(nam, server.url(path));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
        statuses << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        bodies << reply->readAll();
    }
    QCOMPARE(statuses, (QList<int>{405, 200, 200, 200, 404}));
    QCOMPARE(bodies, (QByteArrayList{"first", "then", "then", "hello", "Not Found"}));
    // Sequential requests reuse one kept-alive connection.
    QCOMPARE(server.connectionCount(), 1);
    QCOMPARE(server.requestCount(), 5);
    server.clearRequests();
    QCOMPARE(server.requestCount(), 0);
}

void TestScriptedHttpServer::redirectIsFollowed()
{
    ScriptedHttpServer server;
    // The location is absolute and has to come from baseUrl(), as the port is only known once the
    // server listens.
    server.on("GET", "/get.php", ScriptedResponse::redirect(server.baseUrl().toUtf8() + "/playlist.m3u"));
    server.on("GET", "/playlist.m3u", ScriptedResponse::bytes("#EXTM3U\n", "audio/x-mpegurl"));
    QNetworkAccessManager nam;
    auto reply = get(nam, server.url("/get.php?username=u&password=p&type=m3u"));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    // After a redirect the reply's url() is the final address, not the one requested.
    QCOMPARE(reply->url(), server.url("/playlist.m3u"));
    QCOMPARE(reply->readAll(), QByteArray("#EXTM3U\n"));
    QCOMPARE(server.requestCount("GET", "/get.php"), 1);
    QCOMPARE(server.requestCount("GET", "/playlist.m3u"), 1);
}

void TestScriptedHttpServer::hangNeverAnswersUntilOurTimeout()
{
    VirtualClock clock;
    ScriptedHttpServer server;
    server.on("GET", "/hang", ScriptedResponse::hang());
    QNetworkAccessManager nam;
    auto reply = get(nam, server.url("/hang"));
    // Once the request is recorded, the silence that follows is the server's and not a connection
    // still being made.
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(), 1, 5000);
    pumpEvents();
    QVERIFY(!reply->isFinished());
    QCOMPARE(reply->bytesAvailable(), 0);

    bool timedOut = false;
    // The coroutine captures locals by reference, so the lambda and those locals must outlive the
    // `running` task.
    auto waitForReply = [&]() -> QCoro::Task<> {
        try {
            auto finished = [](QNetworkReply *r) -> QCoro::Task<> { co_await r; };
            auto abort = [&] { reply->abort(); };
            QCoro::Task<> waiting = finished(reply.get());
            QCoro::Task<> bounded = withTimeout(std::move(waiting), 15s, abort, clock);
            co_await std::move(bounded);
        } catch (const OperationTimeoutError &) {
            timedOut = true;
        }
    };
    // A QCoro task starts at once and runs to its first suspension, so the 15 s limit is already
    // counting when the clock is advanced.
    auto running = waitForReply();
    clock.advance(14999ms);
    pumpEvents();
    QVERIFY(!timedOut);
    // 14999 + 1 ms reaches the 15 s limit. No events are pumped before the checks, so the time-out
    // and the abort must both take effect inside advance().
    clock.advance(1ms);
    QVERIFY(timedOut);
    QVERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
}

void TestScriptedHttpServer::resetMidBodyFailsTheReply()
{
    ScriptedHttpServer server;
    // The reply announces 262144 bytes but only 1000 are sent, so the client can tell that the
    // body is cut.
    const QByteArray body(256 * 1024, 'x');
    server.on("GET", "/movie.mp4", ScriptedResponse::resetMidBody(body, 1000));
    QNetworkAccessManager nam;
    auto reply = get(nam, server.url("/movie.mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
    QVERIFY2(reply->error() != QNetworkReply::NoError, "a cut reply was reported as complete");
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200); // headers came first
    // Only an upper bound is checked, because a reset may also discard bytes that were already
    // sent.
    QVERIFY(reply->readAll().size() < body.size());
    QCOMPARE(server.requestCount(), 1);
}

void TestScriptedHttpServer::delaysFollowVirtualTime()
{
    // Declared before the server, which keeps a plain pointer to it, so that the clock is
    // destroyed last.
    VirtualClock clock;
    ScriptedHttpServer server;
    server.setClock(&clock);
    server.on("GET", "/slow", ScriptedResponse::text("late").withDelayBeforeHeaders(2s));
    server.on("GET", "/trickle", ScriptedResponse::text("body").withDelayBeforeBody(3s));
    QNetworkAccessManager nam;

    auto slow = get(nam, server.url("/slow"));
    // The delay starts with the request, so time advanced before the server has read it would not
    // count towards the 2 s.
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(), 1, 5000);
    clock.advance(1999ms);
    pumpEvents();
    QVERIFY(!slow->isFinished());
    // No status yet means that the headers are held back too, not just the body.
    QVERIFY(!slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    clock.advance(1ms);
    QTRY_VERIFY_WITH_TIMEOUT(slow->isFinished(), 5000);
    QCOMPARE(slow->readAll(), QByteArray("late"));

    auto trickle = get(nam, server.url("/trickle"));
    // The status reads as 0 until the headers arrive. Here they come without moving the clock, and
    // only the body waits for the 3 s.
    QTRY_COMPARE_WITH_TIMEOUT(trickle->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200, 5000);
    pumpEvents();
    QVERIFY(!trickle->isFinished());
    clock.advance(3s);
    QTRY_VERIFY_WITH_TIMEOUT(trickle->isFinished(), 5000);
    QCOMPARE(trickle->readAll(), QByteArray("body"));
}

void TestScriptedHttpServer::tempFolder()
{
    // Lives outside the block so that the path can still be checked after the folder object is
    // gone.
    QString kept;
    {
        TestSupport::TempFolder folder;
        QVERIFY(folder.isValid());
        kept = folder.path();
        QVERIFY(folder.fileNames().isEmpty());
        // "stores" does not exist yet, so this also covers the creation of parent folders.
        QVERIFY(folder.writeFile("stores/accounts.json", "[]"));
        QVERIFY(folder.exists("stores/accounts.json"));
        QCOMPARE(folder.readFile("stores/accounts.json"), QByteArray("[]"));
        QCOMPARE(folder.fileNames("stores"), QStringList{"accounts.json"});
        QVERIFY(folder.readFile("missing").isEmpty());
    }
    QVERIFY(!QFileInfo::exists(kept));
}

// The guiless main sets up a QCoreApplication, which gives the sockets an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestScriptedHttpServer)
#include "tst_scripted_http_server.moc"
