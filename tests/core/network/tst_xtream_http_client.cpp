/*
 * Runs XtreamHttpClient against a scripted server under a virtual clock, so that retry delays and
 * time-outs of several minutes are tested without waiting for them. Each test scripts the replies
 * and starts a request with run, which lets capture store the result in a shared Outcome; the test
 * then checks that result, the requests the server saw and often the virtual finish time. The
 * clock override has to be in place before the request starts and must be removed before its clock
 * is destroyed, which init and cleanup take care of.
 */
#include "core/errors/app_exception.h"
#include "core/network/xtream_http_client.h"
#include "platform/async/clock.h"
#include "support/scripted_http_server.h"
#include "support/virtual_time.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The result of one request. Once done is true, either body or error is set; before that both are
// empty.
struct Outcome {
    bool done = false;
    std::optional<XtreamResponseBody> body;
    std::exception_ptr error;
    // Virtual milliseconds, compared directly with spans such as 0 to 1999, so the clock has to
    // start at zero for each test. The initial -1 lies below every lower bound.
    qint64 finishedAtMs = -1;
};

// Awaits the task and files its result. The task and the shared pointer are taken by value, so
// they live in the coroutine frame after run has returned, and a late finish still writes to a
// living Outcome. The clock is a plain pointer and must outlive the request.
QCoro::Task<> capture(QCoro::Task<XtreamResponseBody> task, std::shared_ptr<Outcome> out, Clock *clock)
{
    try {
        out->body = co_await task;
    } catch (...) {
        // Keeping the exception pointer preserves the exact type, which failures() needs when it
        // rethrows.
        out->error = std::current_exception();
    }
    // The time and the result are stored before done is set, so whoever sees done finds the other
    // fields filled.
    out->finishedAtMs = clock->nowMs();
    out->done = true;
}

} // namespace

class TestXtreamHttpClient : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sendsQueryInOrderEncodedByHand_data();
    void sendsQueryInOrderEncodedByHand();
    void decodesByContentType_data();
    void decodesByContentType();
    void failures_data();
    void failures();
    void retriesOnceThenSucceeds();
    void largeReplyDecodes();
    void aSlowSteadyReplyLoads();

private:
    // Runs the request. Real sockets get a moment to deliver; when nothing arrives, virtual time
    // jumps to the next due timer (a retry delay or a time-out).
    std::shared_ptr<Outcome> run(XtreamHttpClient &client, const QString &url, XtreamQueryParams params = {},
                                 bool moveTime = true)
    {
        auto out = std::make_shared<Outcome>();
        // The returned task is dropped on purpose: the coroutine has already started and reports
        // through out. The client is held by reference, so callers keep it as a local until run
        // returns.
        capture(client.get(url, std::move(params)), out, m_clock.get());
        // Without moveTime the request first gets up to 10 seconds of real time, so that a jump of
        // the virtual clock cannot fire a time-out while data is still arriving. The call below
        // then normally finds the request done.
        if (!moveTime)
            (void)QTest::qWaitFor([&] { return out->done; }, 10000);
        TestSupport::waitWithVirtualTime([out] { return out->done; }, *m_clock, nullptr, 200, 400);
        return out;
    }

    // The order of these members matters: they are destroyed from last to first, and the override
    // refers to the clock.
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<ClockOverride> m_override;
    std::unique_ptr<ScriptedHttpServer> m_server;
};

// Qt Test calls this before each test function and again for each data row, so every row starts
// with a new clock and a server that has counted no requests.
void TestXtreamHttpClient::init()
{
    m_clock = std::make_unique<VirtualClock>();
    m_override = std::make_unique<ClockOverride>(*m_clock);
    m_server = std::make_unique<ScriptedHttpServer>();
    QVERIFY(m_server->isListening());
}

// Takes things down in reverse order; the clock goes last because the override still refers to it.
void TestXtreamHttpClient::cleanup()
{
    m_server.reset();
    m_override.reset();
    m_clock.reset();
}

void TestXtreamHttpClient::sendsQueryInOrderEncodedByHand_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("plain") << "secret" << QByteArray("secret");
    QTest::newRow("space") << "a b" << QByteArray("a+b");
    // A space is sent as "+", so a real plus must become %2B or the server would read it as a
    // space.
    QTest::newRow("plus") << "a+b" << QByteArray("a%2Bb");
    // Left as they are, these would break the query: & starts a new pair, # ends the query, %
    // starts an escape and = separates name from value.
    QTest::newRow("ampersand, hash, percent, equals") << "p&q#r%s=t" << QByteArray("p%26q%23r%25s%3Dt");
    // Each UTF-8 byte is escaped by itself, so ä, the bytes C3 A4, becomes %C3%A4.
    QTest::newRow("non-ASCII") << QString::fromUtf8("pässwörd") << QByteArray("p%C3%A4ssw%C3%B6rd");
}

void TestXtreamHttpClient::sendsQueryInOrderEncodedByHand()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, encoded);
    m_server->on("GET", "/player_api.php", ScriptedResponse::json("[]"));
    XtreamHttpClient client;
    const auto out = run(client, m_server->baseUrl() + "/player_api.php",
                         {{"username", "user name"},
                          {"password", password},
                          {"category_id", qint64(9000000000LL)},
                          {"flag", true},
                          {"action", "get_series"}});
    QVERIFY(out->done);
    QVERIFY(!out->error);
    // A good reply must not set off the retry.
    QCOMPARE(m_server->requestCount(), 1);
    // Comparing the raw target checks order and encoding together. The parameters are not
    // alphabetical, so a sorted container would move action to the front. 9000000000 does not fit
    // in 32 bits, so a narrowed id would show other digits.
    QCOMPARE(m_server->requests().first().target, "/player_api.php?username=user+name&password=" + encoded
                                                      + "&category_id=9000000000&flag=true&action=get_series");
    QCOMPARE(m_server->requests().first().method, QByteArray("GET"));
}

void TestXtreamHttpClient::decodesByContentType_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("isJson");
    QTest::addColumn<QString>("kind"); // object, array, scalar, none
    // The text kept for a body that is not JSON; rows with JSON expect it to be empty.
    QTest::addColumn<QString>("text");
    QTest::newRow("application/json object")
        << QByteArray("application/json; charset=utf-8") << QByteArray("{\"a\":1}") << true << "object"
        << "";
    QTest::newRow("text/json list") << QByteArray("text/json") << QByteArray("[1,2]") << true << "array"
                                    << "";
    QTest::newRow("+json scalar") << QByteArray("application/vnd.api+json") << QByteArray("42") << true << "scalar"
                                  << "";
    // An empty body still counts as JSON but has no value, so isJson alone does not promise that
    // value() holds something.
    QTest::newRow("empty JSON body") << QByteArray("application/json") << QByteArray() << true << "none"
                                     << "";
    // Panels serve JSON under other content types and after a byte-order mark.
    QTest::newRow("JSON as text/html") << QByteArray("text/html") << QByteArray(" {\"a\":1}") << true << "object"
                                       << "";
    QTest::newRow("JSON as text/plain") << QByteArray("text/plain; charset=utf-8") << QByteArray("[1,2]") << true
                                        << "array"
                                        << "";
    QTest::newRow("byte-order mark") << QByteArray("application/json") << QByteArray("\xEF\xBB\xBF{\"a\":1}") << true
                                     << "object"
                                     << "";
    QTest::newRow("byte-order mark, text/html")
        << QByteArray("text/html") << QByteArray("\xEF\xBB\xBF[1]") << true << "array"
        << "";
    // The braces inside the page must not make it count as JSON.
    QTest::newRow("HTML page stays text")
        << QByteArray("text/html") << QByteArray("<html>{oops}</html>") << false << "none"
        << "<html>{oops}</html>";
    // Starts like JSON but does not parse, so the reply falls back to text with its content
    // unchanged.
    QTest::newRow("broken JSON under text/html") << QByteArray("text/html") << QByteArray("{\"a\":") << false << "none"
                                                 << "{\"a\":";
    // Invalid JSON is a reply like any other (the data source calls it unparsable), not a
    // transport failure to retry.
    QTest::newRow("invalid JSON") << QByteArray("application/json") << QByteArray("{broken") << false << "none"
                                  << "{broken";
    QTest::newRow("no content type") << QByteArray() << QByteArray("hello") << false << "none"
                                     << "hello";
    // The literal is split because \xffb would be read as a single hex escape. The bad byte
    // becomes U+FFFD, whose UTF-8 form is EF BF BD.
    QTest::newRow("malformed UTF-8 replaced") << QByteArray("text/plain")
                                              << QByteArray("a\xff"
                                                            "b")
                                              << false << "none"
                                              << QString::fromUtf8("a\xEF\xBF\xBD"
                                                                   "b");
}

void TestXtreamHttpClient::decodesByContentType()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, isJson);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    m_server->on("GET", "/x", ScriptedResponse::bytes(body, contentType));
    XtreamHttpClient client;
    const auto out = run(client, m_server->baseUrl() + "/x");
    QVERIFY(out->done);
    QVERIFY(!out->error);
    QCOMPARE(out->body->isJson, isJson);
    QCOMPARE(out->body->text, text);
    // A simdjson element points into the document of its parser, so out has to stay alive while
    // value is in use.
    const auto value = out->body->value();
    // The last branch handles "scalar" and expects 42, the value of the one scalar row; another
    // scalar row would need its own expected number.
    if (kind == QLatin1String("none"))
        QVERIFY(!value.has_value());
    else if (kind == QLatin1String("object"))
        QVERIFY(out->body->isObject());
    else if (kind == QLatin1String("array"))
        QVERIFY(out->body->isArray());
    else
        QCOMPARE(int64_t(value->get_int64().value_unsafe()), 42);
}

void TestXtreamHttpClient::failures_data()
{
    // Replies in the order they are served. The last one is repeated: "connection cut twice"
    // scripts one reply and expects two requests.
    QTest::addColumn<QList<ScriptedResponse>>("responses");
    QTest::addColumn<QString>("expected"); // timeout or network
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("status"); // -1: none kept
    // The span of virtual time in which the request must end. It shows how many delays and
    // time-outs ran.
    QTest::addColumn<qint64>("minMs");
    QTest::addColumn<qint64>("maxMs");
    // The message a network failure shows: "net" for the connection's, "server" for a 5xx reply's.
    QTest::addColumn<QString>("message");
    // An HTTP error status is final. One request and an end before 2000 ms show that the retry
    // delay never started.
    QTest::newRow("401 at once") << QList{ScriptedResponse::json("{}", 401)} << "network" << 1 << 401 << qint64(0)
                                 << qint64(1999) << QStringLiteral("net");
    QTest::newRow("500 at once") << QList{ScriptedResponse::text("oops", 500)} << "network" << 1 << 500 << qint64(0)
                                 << qint64(1999) << QStringLiteral("server");
    QTest::newRow("503 at once") << QList{ScriptedResponse::statusOnly(503)} << "network" << 1 << 503 << qint64(0)
                                 << qint64(1999) << QStringLiteral("server");
    // The server did answer, but a 4xx status still gives the connection message; the server
    // message is kept for 5xx.
    QTest::newRow("404 at once") << QList{ScriptedResponse::statusOnly(404)} << "network" << 1 << 404 << qint64(0)
                                 << qint64(1999) << QStringLiteral("net");
    // A broken connection is tried once more after 2 seconds. An end before 4000 ms rules out a
    // second delay.
    QTest::newRow("connection cut twice") << QList{ScriptedResponse::resetMidBody(QByteArray(4096, 'x'), 10)}
                                          << "network" << 2 << -1 << qint64(2000) << qint64(3999) << QStringLiteral("net");
    // Two tries of 90 seconds with the 2 second delay between them make 182 seconds.
    QTest::newRow("server never answers")
        << QList{ScriptedResponse::hang()} << "timeout" << 2 << -1 << qint64(182000) << qint64(184000) << QStringLiteral("net");
    // The body is held back for 200 seconds, longer than the 90 second receive time-out, so both
    // tries fail just as with a silent server.
    QTest::newRow("reply stalls mid-way") << QList{ScriptedResponse::text("late").withDelayBeforeBody(200s)}
                                          << "timeout" << 2 << -1 << qint64(182000) << qint64(184000) << QStringLiteral("net");
    // 1 KiB every 2 s never meets the 90 s receive time-out; each 60 s window must bring 64 KiB.
    QTest::newRow("reply drips") << QList{ScriptedResponse::drip(QByteArray(1 << 20, ' '), "application/json", 1024,
                                                                 2s)}
                                 << "timeout" << 2 << -1 << qint64(122000) << qint64(128000) << QStringLiteral("net");
    // Sends 100 KiB and then nothing. The span allows for either limit ending the tries: 60 + 2 +
    // 60 seconds is 122, and 90 + 2 + 90 is 182.
    QTest::newRow("reply stops mid-body")
        << QList{ScriptedResponse::stallMidBody(QByteArray(1 << 20, ' '), "application/json", 100 << 10)} << "timeout"
        << 2 << -1 << qint64(122000) << qint64(184000) << QStringLiteral("net");
    // The cut is retried, but the 500 is not. The second failure decides the status and the
    // message.
    QTest::newRow("cut, then 500") << QList{ScriptedResponse::resetMidBody(QByteArray(100, 'x'), 5),
                                            ScriptedResponse::statusOnly(500)}
                                   << "network" << 2 << 500 << qint64(2000) << qint64(3999) << QStringLiteral("server");
}

void TestXtreamHttpClient::failures()
{
    QFETCH(QList<ScriptedResponse>, responses);
    QFETCH(QString, expected);
    QFETCH(int, requests);
    QFETCH(int, status);
    QFETCH(qint64, minMs);
    QFETCH(qint64, maxMs);
    QFETCH(QString, message);
    m_server->onSequence("GET", "/player_api.php", responses);
    XtreamHttpClient client;
    const auto out = run(client, m_server->baseUrl() + "/player_api.php", {{"username", "u"}});
    QVERIFY(out->done);
    QCOMPARE(m_server->requestCount(), requests);
    QVERIFY2(out->finishedAtMs >= minMs && out->finishedAtMs <= maxMs, qPrintable(QString::number(out->finishedAtMs)));
    // Must come before the rethrow, because rethrowing a null exception pointer is undefined
    // behaviour.
    QVERIFY(out->error);
    try {
        std::rethrow_exception(out->error);
    } catch (const TimeoutException &) {
        // For time-outs just the type is checked; the status and message columns of those rows are
        // not compared.
        QCOMPARE(expected, QStringLiteral("timeout"));
    } catch (const NetworkException &e) {
        QCOMPARE(expected, QStringLiteral("network"));
        // Turns a missing status into the -1 used in the table.
        QCOMPARE(e.statusCode().value_or(-1), status);
        QCOMPARE(e.message(), message == QLatin1String("server")
                                  ? QStringLiteral("Server error (HTTP %1). The server could not handle the request.").arg(status)
                                  : QStringLiteral("Network error. Check your internet connection."));
        // Checks the type in both directions: a 5xx failure must be a ServerErrorException, and
        // any other network failure must not be one.
        QCOMPARE(dynamic_cast<const ServerErrorException *>(&e) != nullptr, message == QLatin1String("server"));
    }
}

void TestXtreamHttpClient::retriesOnceThenSucceeds()
{
    m_server->onSequence("GET", "/a",
                         {ScriptedResponse::resetMidBody(QByteArray(50, 'x'), 3), ScriptedResponse::json("[1]")});
    XtreamHttpClient client;
    const auto out = run(client, m_server->baseUrl() + "/a", {{"password", "p+1"}});
    QVERIFY(out->done);
    QVERIFY(!out->error);
    QVERIFY(out->body->isArray());
    QCOMPARE(m_server->requestCount(), 2);
    // The retry must send the same bytes. "p+1" goes out as p%2B1; encoding the finished query a
    // second time would give p%252B1.
    QCOMPARE(m_server->requests().at(0).target, m_server->requests().at(1).target);
    // Shows that the 2 second delay ran before the second request.
    QVERIFY(out->finishedAtMs >= 2000);
}

// Just above the floor (70 KiB per 50 s) for a whole megabyte: slow, but it arrives.
void TestXtreamHttpClient::aSlowSteadyReplyLoads()
{
    QByteArray body = "[";
    // Each object brings its own comma, so the empty object added after the loop is what keeps the
    // list valid JSON.
    while (body.size() < (1 << 20))
        body += "{\"stream_id\":1,\"name\":\"Movie title number\"},";
    body += "{}]";
    // A chunk of 70 KiB every 50 seconds puts at least 64 KiB into each 60 second window, and the
    // gaps stay below the 90 second receive time-out.
    m_server->on("GET", "/slow", ScriptedResponse::drip(body, "application/json", 70 << 10, 50s));
    XtreamHttpClient client;
    const auto out = run(client, m_server->baseUrl() + "/slow");
    QVERIFY(out->done);
    QVERIFY(!out->error);
    QVERIFY(out->body->isArray());
    // One request in more than eleven minutes shows that a reply which keeps up the pace is not
    // cut off for its total length.
    QCOMPARE(m_server->requestCount(), 1);
    // Just over 1 MiB in chunks of 70 KiB takes 15 chunks, so there are at least 14 gaps of 50
    // seconds, or 700 seconds.
    QVERIFY(out->finishedAtMs >= 700000);
}

void TestXtreamHttpClient::largeReplyDecodes()
{
    QByteArray body = "[";
    for (int i = 0; i < 5000; ++i)
        body +=
            (i ? ",{\"stream_id\":" : "{\"stream_id\":") + QByteArray::number(i) + ",\"name\":\"Movie title number\"}";
    body += "]";
    // Guards the premise of the test: a shorter record text could otherwise shrink the reply
    // unnoticed.
    QVERIFY(body.size() >= 51200);
    m_server->on("GET", "/big", ScriptedResponse::json(body));
    XtreamHttpClient client;
    // Passes false so that the big reply arrives in real time before the virtual clock may move.
    const auto out = run(client, m_server->baseUrl() + "/big", {}, false);
    QVERIFY(out->done);
    QVERIFY(!out->error);
    QVERIFY(out->body->isArray());
    // Counting the entries shows that nothing was lost on the way, which isArray alone would not.
    QCOMPARE(int(out->body->value()->get_array().value_unsafe().size()), 5000);
}

QTEST_GUILESS_MAIN(TestXtreamHttpClient)
#include "tst_xtream_http_client.moc"
