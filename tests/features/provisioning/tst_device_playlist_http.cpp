/*
 * Exercises the device playlist request end to end against a scripted local HTTP server: retries,
 * time-outs, reading of the reply, redirects and disposal. `service()` builds an `ApiService` with
 * a fixed jitter sequence, and `run()` starts the request through `capture()` and drives it to its
 * end. Sockets are real but time is virtual, so long waits cost almost nothing and elapsed times
 * can be compared exactly. Clock, clock override and server are made anew for each row, while one
 * log capture spans the whole class and is searched at the end for the bearer token.
 */
#include <QtTest>

#include "features/provisioning/device_playlist_http.h"
#include "platform/async/clock.h"
#include "platform/system/secure_random.h"
#include "support/log_capture.h"
#include "support/scripted_http_server.h"
#include "support/virtual_time.h"

#include <QTcpServer>

using namespace std::chrono_literals;

namespace {

// A distinctive text, so that finding it in a log line can only mean that the token was written
// there.
const QString kPlaylistToken = QStringLiteral("dvc-Tk-5521-q9Zr");

// Shared between the test and the running coroutine. `finishedAtMs` stays at -1 until the request
// has ended, and the other values are meaningful only once `done` is true.
struct PlaylistOutcome {
    bool done = false;
    DevicePlaylistResponse response;
    qint64 finishedAtMs = -1;
};

// Parameters are taken by value because a coroutine outlives the call that starts it: its frame
// then owns the task and a share of the outcome. The clock is a bare pointer and has to stay alive
// until the request ends.
QCoro::Task<> capture(QCoro::Task<DevicePlaylistResponse> task, std::shared_ptr<PlaylistOutcome> out, Clock *clock)
{
    out->response = co_await std::move(task);
    out->finishedAtMs = clock->nowMs();
    // Set last, because the waiting loops look at this flag and then read the other two fields.
    out->done = true;
}

// `attempt` is the number of the attempt about to start, so the first retry is logged as "attempt
// 2/3".
QString attemptLine(const QString &reason, qint64 delayMs, int attempt)
{
    return QStringLiteral("[ApiService.fetchDevicePlaylist] %1 in %2ms (attempt %3/3)")
        .arg(reason)
        .arg(delayMs)
        .arg(attempt);
}

ScriptedResponse reply(int status, const QByteArray &contentType, const QByteArray &body)
{
    return ScriptedResponse::bytes(body, contentType, status);
}

using Replies = QList<ScriptedResponse>;

} // namespace

// Lets QtTest carry a list of scripted replies as a table column.
Q_DECLARE_METATYPE(Replies)

class TestDevicePlaylistHttp : public QObject {
    Q_OBJECT
private slots:
    // Installed before the first test, so the final token search covers the log output of the
    // whole class.
    void initTestCase() { m_log = std::make_unique<TestSupport::LogCapture>(); }
    void cleanupTestCase()
    {
        // A search through an empty capture would pass without proving anything, so some lines
        // must have been recorded first.
        QVERIFY(!m_log->lines().isEmpty());
        const QStringList leaks = m_log->linesRevealing({kPlaylistToken});
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QLatin1Char('\n'))));
        m_log.reset();
    }
    // The override comes before the server and any service, so that code which asks for the
    // current clock during a test finds the virtual one.
    void init()
    {
        m_clock = std::make_unique<VirtualClock>();
        m_override = std::make_unique<ClockOverride>(*m_clock);
        m_server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(m_server->isListening());
    }
    // Reverse order of `init()`: the server goes first, and the override is lifted before the
    // clock it refers to is destroyed.
    void cleanup()
    {
        m_server.reset();
        m_override.reset();
        m_clock.reset();
    }

    // Retried replies: 408, 425, 429 and 5xx, at most three attempts, 600 ms x 2^n plus jitter apart.
    void retriesTransientStatuses_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("finalStatus");
        QTest::addColumn<bool>("ok");
        QTest::newRow("503, 503, 200") << QList<int>{503, 503, 200} << 3 << 200 << true;
        QTest::newRow("408 then 200") << QList<int>{408, 200} << 2 << 200 << true;
        QTest::newRow("425 then 200") << QList<int>{425, 200} << 2 << 200 << true;
        QTest::newRow("429 then 200") << QList<int>{429, 200} << 2 << 200 << true;
        // 599 is the upper end of the retried range; the 600 row below marks the first status
        // beyond it.
        QTest::newRow("500 then 599 then 200") << QList<int>{500, 599, 200} << 3 << 200 << true;
        QTest::newRow("three 503: the third is returned") << QList<int>{503, 503, 503} << 3 << 503 << false;
        // The unused 200 is a trap: a mistaken retry would change the request count, the final
        // status and `ok` together.
        QTest::newRow("404 is final") << QList<int>{404, 200} << 1 << 404 << false;
        QTest::newRow("401 is final") << QList<int>{401, 200} << 1 << 401 << false;
        QTest::newRow("400 is final") << QList<int>{400, 200} << 1 << 400 << false;
        QTest::newRow("600 is final") << QList<int>{600, 200} << 1 << 600 << false;
    }
    void retriesTransientStatuses()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(int, requests);
        QFETCH(int, finalStatus);
        QFETCH(bool, ok);
        Replies replies;
        for (const int status : statuses)
            replies.append(ScriptedResponse::statusOnly(status));
        m_server->onSequence("GET", "/api/v1/device/playlist", replies);
        // The growing base delay plus the jitter handed out by the fake random source in
        // `service()`: 617 ms before the second attempt and 1403 ms before the third.
        const qint64 delays[] = {600 + 17, 1200 + 203};
        // Three requests mean two retry lines, so the loop stops one short. For n = 0 it expects
        // the status of the first reply, 617 ms and attempt 2. QtTest fails a test whose announced
        // message does not arrive, so this also proves that the lines are logged.
        for (int n = 0; n + 1 < requests; ++n)
            QTest::ignoreMessage(QtDebugMsg,
                                 qPrintable(attemptLine(QStringLiteral("retrying after HTTP %1").arg(statuses.at(n)),
                                                        delays[n], n + 2)));

        // The token goes in with blanks and a line break around it; the header check below expects
        // it trimmed.
        const auto out = run(service(), QStringLiteral("  ") + kPlaylistToken + QStringLiteral("\n"));
        QVERIFY(out->done);
        QCOMPARE(m_server->requestCount(), requests);
        QCOMPARE(out->response.statusCode, std::optional<int>(finalStatus));
        QCOMPARE(out->response.ok, ok);
        qint64 waited = 0;
        for (int n = 0; n + 1 < requests; ++n)
            waited += delays[n];
        // Replies take no virtual time, so the end time is just the sum of the delays: 0 for a
        // final status, 617 after one retry and 2020 after two. The comparison relies on a new
        // clock starting at zero.
        QCOMPARE(out->finishedAtMs, waited);
        // The headers are checked on every attempt, since a retry that lost the token or the
        // accept type would otherwise go unnoticed.
        for (const RecordedRequest &request : m_server->requests()) {
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.path, QStringLiteral("/api/v1/device/playlist"));
            QCOMPARE(request.header("authorization"), "Bearer " + kPlaylistToken.toUtf8());
            QCOMPARE(request.header("accept"), QByteArray("application/json"));
            QCOMPARE(request.header("connection").toLower(), QByteArray("close"));
            QVERIFY(request.body.isEmpty());
        }
    }

    // Transport failures are retried the same way; the third one ends in a failure record.
    void transportFailures()
    {
        // Listening and closing again yields a port number that was free a moment ago, so
        // connecting to it is refused at once.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        DevicePlaylistOptions options;
        options.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
        // Built here and not through `service()`, because the address has to be the closed port
        // and not the scripted server.
        ApiService api(nullptr, std::make_shared<FakeSecureRandom>(QByteArray(1, 'x'), QList<quint32>{17, 203}),
                       options, m_clock.get());
        // A pattern is used because the wording of the socket error depends on the platform.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^\\[ApiService\\.fetchDevicePlaylist\\] retrying after "
                                                               "socket error \".+\" in 617ms \\(attempt 2/3\\)$")));
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^\\[ApiService\\.fetchDevicePlaylist\\] retrying after "
                                                               "socket error \".+\" in 1403ms \\(attempt 3/3\\)$")));
        // The last failure has its own line without a delay, since no further attempt follows.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral(
                                             "^\\[ApiService\\.fetchDevicePlaylist\\] socket error: .+$")));
        const auto out = run(api, kPlaylistToken);
        QVERIFY(out->done);
        QVERIFY(!out->response.ok);
        // No reply was received, so there is no status to report, not even a zero.
        QVERIFY(!out->response.statusCode);
        QVERIFY2(out->response.message.startsWith(QStringLiteral("Network error while fetching playlist: ")),
                 qPrintable(out->response.message));
        // Refused connections take no virtual time, which leaves only the two delays: 2020 ms.
        QCOMPARE(out->finishedAtMs, 617 + 1403);
    }

    // A silent server: each attempt ends after 15 s; three of them and the two delays.
    void silentServerTimesOut_data()
    {
        QTest::addColumn<Replies>("replies");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<qint64>("finishedAtMs");
        // One scripted entry serves all three attempts. Three limits of 15000 ms plus 617 and 1403
        // ms give 47020 ms.
        QTest::newRow("three time-outs") << Replies{ScriptedResponse::hang()} << 3 << true
                                         << qint64(45000 + 617 + 1403);
        // Only the first attempt runs out of time, so the request ends at 15617 ms with the reply
        // of the second.
        QTest::newRow("time-out then a reply")
            << Replies{ScriptedResponse::hang(), ScriptedResponse::json("{\"m3u_url\":\"http://p.test/a.m3u\"}")} << 2
            << false << qint64(15000 + 617);
        // The body would arrive after 20 s, past the limit of 15 s, so the limit has to cover the
        // body as well as the headers.
        QTest::newRow("headers then a stalled body")
            << Replies{ScriptedResponse::json("{\"ok\":true}").withDelayBeforeBody(20s)} << 3 << true
            << qint64(45000 + 617 + 1403);
    }
    void silentServerTimesOut()
    {
        QFETCH(Replies, replies);
        QFETCH(int, requests);
        QFETCH(bool, timedOut);
        QFETCH(qint64, finishedAtMs);
        m_server->onSequence("GET", "/api/v1/device/playlist", replies);
        const auto out = run(service(), kPlaylistToken);
        QVERIFY(out->done);
        QCOMPARE(m_server->requestCount(), requests);
        QCOMPARE(out->finishedAtMs, finishedAtMs);
        if (timedOut) {
            QVERIFY(!out->response.ok);
            QVERIFY(!out->response.statusCode);
            QCOMPARE(out->response.message, QStringLiteral("Playlist request timed out after 15 seconds."));
            // The time-out line is looked up in the capture, which holds lines from the whole
            // class, and not announced beforehand as the retry lines are.
            QVERIFY(m_log->lines().contains(QStringLiteral("[ApiService.fetchDevicePlaylist] timeout after 15s")));
        } else {
            QCOMPARE(out->response.m3uUrl, std::optional<QString>(QStringLiteral("http://p.test/a.m3u")));
        }
    }

    // How the reply is read: lenient fields, fall-backs, charsets, the request id.
    void readsReply_data()
    {
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        // Null and empty differ in this table: a null string expects no value at all, and `opt`
        // below turns it into an empty optional.
        QTest::addColumn<QString>("m3uUrl"); // null: none
        QTest::addColumn<QString>("epgUrl");
        QTest::addColumn<QString>("requestId");
        const QByteArray json = "application/json";
        // Message and playlist address carry blanks that must be gone from the result.
        QTest::newRow("full reply") << reply(
            200, json,
            "{\"ok\":true,\"message\":\" Assigned \",\"data\":{\"m3u_url\":\" http://p.test/get.php?u=1 "
            "\",\"epg_url\":\"http://p.test/epg.xml\"},\"request_id\":\"r-1\"}")
                                    << true << "Assigned"
                                    << "http://p.test/get.php?u=1"
                                    << "http://p.test/epg.xml"
                                    << "r-1";
        QTest::newRow("404 without a body")
            << ScriptedResponse::statusOnly(404) << false << "No playlist assigned for this device" << QString()
            << QString() << QString();
        // An explicit `ok` outweighs the status: the reply counts as successful although all the
        // attempts end with 500, and the status is still reported as 500.
        QTest::newRow("ok yes with 500 (after the retries)")
            << reply(500, json, "{\"ok\":\"yes\"}") << true << "Playlist response received." << QString() << QString()
            << QString();
        // Text that is neither a yes nor a no is ignored, so the 200 decides.
        QTest::newRow("ok maybe falls back to the status")
            << reply(200, json, "{\"ok\":\"maybe\"}") << true << "Playlist response received." << QString() << QString()
            << QString();
        QTest::newRow("ok 0 is false") << reply(200, json, "{\"ok\":0}") << false << "Playlist response received."
                                       << QString() << QString() << QString();
        QTest::newRow("ok No is false") << reply(200, json, "{\"ok\":\"No\"}") << false << "Playlist response received."
                                        << QString() << QString() << QString();
        QTest::newRow("data wins over the top level")
            << reply(200, json, "{\"m3u_url\":\"http://top.test/a\",\"data\":{\"m3u_url\":\"http://data.test/a\"}}")
            << true << "Playlist response received."
            << "http://data.test/a" << QString() << QString();
        // A blank value counts as missing for each field separately, so an unusable entry in
        // `data` does not hide a good one outside it.
        QTest::newRow("blank in data falls back to the top level")
            << reply(200, json, "{\"m3u_url\":\"http://top.test/a\",\"data\":{\"m3u_url\":\"  \"}}") << true
            << "Playlist response received."
            << "http://top.test/a" << QString() << QString();
        // A `data` that is plain text is passed over, even when it looks like an address, and the
        // top level is read.
        QTest::newRow("data not an object")
            << reply(200, json, "{\"data\":\"http://x.test/a\",\"m3u_url\":\"http://top.test/b\"}") << true
            << "Playlist response received."
            << "http://top.test/b" << QString() << QString();
        // The address inside the list is not picked up: fields are read from an object only, and
        // the status alone gives `ok`.
        QTest::newRow("a JSON list") << reply(200, json, "[{\"m3u_url\":\"http://x.test/a\"}]") << true
                                     << "Playlist response received." << QString() << QString() << QString();
        QTest::newRow("an HTML page") << reply(200, "text/html", "<html><body>Welcome</body></html>") << true
                                      << "Playlist response received." << QString() << QString() << QString();
        QTest::newRow("a number as message")
            << reply(200, json, "{\"message\":42}") << true << "42" << QString() << QString() << QString();
        // The blank id in the body counts as missing, and the header value is trimmed to "hdr-7".
        QTest::newRow("request id from the header")
            << reply(200, json, "{\"request_id\":\"  \"}").withHeader("X-Request-Id", " hdr-7 ") << true
            << "Playlist response received." << QString() << QString() << "hdr-7";
        QTest::newRow("request id in the body wins")
            << reply(200, json, "{\"request_id\":\"body-1\"}").withHeader("x-request-id", "hdr-7") << true
            << "Playlist response received." << QString() << QString() << "body-1";
        // The bytes c3 a9 form one character in UTF-8 but would become two in Latin-1, so this row
        // and the next tell the two defaults apart.
        QTest::newRow("UTF-8 for application/json without a charset")
            << reply(200, json, "{\"message\":\"caf\xc3\xa9\"}") << true << QString::fromUtf8("caf\xc3\xa9")
            << QString() << QString() << QString();
        QTest::newRow("Latin-1 for other types without a charset")
            << reply(200, "text/plain", "{\"message\":\"caf\xc3\xa9\"}") << true << QString::fromLatin1("caf\xc3\xa9")
            << QString() << QString() << QString();
        // A lone e9 is not valid UTF-8, so this row would fail to decode if the JSON default were
        // applied to a reply without a type.
        QTest::newRow("Latin-1 without a content type")
            << reply(200, QByteArray(), "{\"message\":\"caf\xe9\"}") << true << QString::fromLatin1("caf\xe9")
            << QString() << QString() << QString();
        // A charset named in the header overrides the UTF-8 default for JSON.
        QTest::newRow("the named charset")
            << reply(200, "application/json; charset=iso-8859-1", "{\"message\":\"caf\xe9\"}") << true
            << QString::fromLatin1("caf\xe9") << QString() << QString() << QString();
        // The body is parsed whatever its content type says, since servers may label JSON as a
        // page.
        QTest::newRow("JSON served as text/html with utf-8")
            << reply(200, "text/html; charset=utf-8", "{\"m3u_url\":\"http://h.test/a\"}") << true
            << "Playlist response received."
            << "http://h.test/a" << QString() << QString();
    }
    void readsReply()
    {
        QFETCH(ScriptedResponse, response);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(QString, m3uUrl);
        QFETCH(QString, epgUrl);
        QFETCH(QString, requestId);
        // Registered as a standing reply and not as a sequence, so the row with status 500 gets
        // the same answer on its retries.
        m_server->on("GET", "/api/v1/device/playlist", response);
        const auto out = run(service(), kPlaylistToken);
        QVERIFY(out->done);
        QCOMPARE(out->response.statusCode, std::optional<int>(response.status));
        QCOMPARE(out->response.ok, ok);
        QCOMPARE(out->response.message, message);
        const auto opt = [](const QString &s) {
            return s.isNull() ? std::optional<QString>() : std::optional<QString>(s);
        };
        QCOMPARE(out->response.m3uUrl, opt(m3uUrl));
        // The helper must agree with the optional field, so both are compared in each row.
        QCOMPARE(out->response.hasM3uUrl(), !m3uUrl.isNull());
        QCOMPARE(out->response.epgUrl, opt(epgUrl));
        QCOMPARE(out->response.requestId, opt(requestId));
    }

    // Bytes that are not valid in the charset: an unexpected error, no status.
    void undecodableBody()
    {
        // The byte ff cannot occur in UTF-8, the default for this content type, so decoding has to
        // fail.
        m_server->on("GET", "/api/v1/device/playlist", reply(200, "application/json", "{\"message\":\"a\xff\"}"));
        const auto out = run(service(), kPlaylistToken);
        QVERIFY(out->done);
        QVERIFY(!out->response.ok);
        QVERIFY(!out->response.statusCode);
        QVERIFY(out->response.message.startsWith(QStringLiteral("Unexpected playlist fetch error: ")));
        // Asking again would bring the same bytes, so this failure is not retried, unlike a
        // transport error.
        QCOMPARE(m_server->requestCount(), 1);
    }

    void blankTokenSendsNothing_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("empty") << "";
        // Tabs and line breaks count as blank too, so trimming has to come before the check for an
        // empty token.
        QTest::newRow("blanks") << " \t\n";
    }
    void blankTokenSendsNothing()
    {
        QFETCH(QString, token);
        const auto out = run(service(), token);
        QVERIFY(out->done);
        QVERIFY(!out->response.ok);
        QCOMPARE(out->response.message, QStringLiteral("Playback token is required."));
        QVERIFY(!out->response.statusCode);
        // The request is turned down before any connection is made, so the server sees nothing.
        QCOMPARE(m_server->requestCount(), 0);
    }

    // The bearer token never follows a redirect to another origin; on its own origin it does.
    void redirectsStayOnTheOrigin()
    {
        // Another server on another port is a different origin, even though both run on the same
        // machine.
        ScriptedHttpServer elsewhere;
        elsewhere.on("GET", "/api/v1/device/playlist", ScriptedResponse::json("{\"m3u_url\":\"http://evil.test/a\"}"));
        m_server->on("GET", "/api/v1/device/playlist",
                     ScriptedResponse::redirect(elsewhere.url("/api/v1/device/playlist").toEncoded()));
        const auto away = run(service(), kPlaylistToken);
        QVERIFY(away->done);
        // The count on the other server is the real proof: the redirect was not followed at all,
        // not merely followed without the token.
        QCOMPARE(elsewhere.requestCount(), 0);
        QVERIFY(!away->response.ok);
        QVERIFY(!away->response.m3uUrl);
        QVERIFY2(away->response.message.startsWith(QStringLiteral("HTTP error while fetching playlist: ")),
                 qPrintable(away->response.message));

        // Registering the path again replaces the redirect to the other server, so the second half
        // of the test can reuse `m_server`.
        m_server->on("GET", "/api/v1/device/playlist", ScriptedResponse::redirect("/moved"));
        m_server->on("GET", "/moved", ScriptedResponse::json("{\"m3u_url\":\"http://p.test/a\"}"));
        const auto home = run(service(), kPlaylistToken);
        QVERIFY(home->done);
        QCOMPARE(home->response.m3uUrl, std::optional<QString>(QStringLiteral("http://p.test/a")));
        // The last recorded request is the one to "/moved", so it shows that the token was sent
        // again after the redirect.
        QCOMPARE(m_server->requests().last().header("authorization"), "Bearer " + kPlaylistToken.toUtf8());
    }

    // Disposed while waiting to retry: no further attempt, a failure record.
    void disposeStopsRetries()
    {
        m_server->on("GET", "/api/v1/device/playlist", ScriptedResponse::statusOnly(503));
        // The test owns this service itself, because it has to call `dispose()` while the request
        // is still under way.
        auto api =
            std::make_unique<ApiService>(nullptr, std::make_shared<FakeSecureRandom>(), options(), m_clock.get());
        auto out = std::make_shared<PlaylistOutcome>();
        // The returned task is dropped on purpose: the coroutine keeps running and reports through
        // `out`.
        capture(api->fetchDevicePlaylist(kPlaylistToken), out, m_clock.get());
        // The request travels over a real socket, so the event loop has to turn until the server
        // has seen it.
        QTRY_COMPARE(m_server->requestCount(), 1);
        QTRY_VERIFY(m_clock->pendingTimers() > 0);
        api->dispose();
        // Five seconds go well past the base delay of 600 ms, so a retry that survived disposal
        // would show up as a second request.
        m_clock->advance(5s);
        QTRY_VERIFY(out->done);
        QVERIFY(!out->response.ok);
        QVERIFY(!out->response.statusCode);
        QCOMPARE(m_server->requestCount(), 1);
    }

private:
    DevicePlaylistOptions options() const
    {
        DevicePlaylistOptions o;
        // The added slash checks that address and path are joined without a double slash, as the
        // recorded paths would reveal.
        o.baseUrl = m_server->baseUrl() + QStringLiteral("/");
        return o;
    }
    // Replaces the service from an earlier call, so a reference obtained before is no longer
    // valid. The list 17, 203 feeds the jitter of the first and second retry.
    ApiService &service()
    {
        m_service = std::make_unique<ApiService>(
            nullptr, std::make_shared<FakeSecureRandom>(QByteArray(1, 'x'), QList<quint32>{17, 203}), options(),
            m_clock.get());
        return *m_service;
    }
    // Real sockets get a moment to deliver; when nothing arrives, virtual time jumps to the next
    // due timer (a retry delay or a time-out).
    std::shared_ptr<PlaylistOutcome> run(ApiService &api, const QString &token)
    {
        // The waiting lambda and the coroutine each hold a share, so the outcome lives as long as
        // either needs it.
        auto out = std::make_shared<PlaylistOutcome>();
        capture(api.fetchDevicePlaylist(token), out, m_clock.get());
        TestSupport::waitWithVirtualTime([out] { return out->done; }, *m_clock, m_log.get());
        return out;
    }

    // Lives for the whole class, unlike the members below, which serve one row at a time.
    std::unique_ptr<TestSupport::LogCapture> m_log;
    std::unique_ptr<VirtualClock> m_clock;
    // Puts `m_clock` in place as the current clock for as long as this object exists.
    std::unique_ptr<ClockOverride> m_override;
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<ApiService> m_service;
};

QTEST_GUILESS_MAIN(TestDevicePlaylistHttp)
#include "tst_device_playlist_http.moc"
