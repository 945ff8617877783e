#include "platform/async/clock.h"
#include "platform/http/http_engine.h"

#include "support/scripted_http_server.h"

#include <QCoroTask>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// A self-signed certificate for 127.0.0.1, made for these tests only.
const char kTestCertificate[] = "-----BEGIN CERTIFICATE-----\n"
                                "MIIBmzCCAUGgAwIBAgIUb5neMQYCRi3HQ7hW7GlC7XtdXfQwCgYIKoZIzj0EAwIw\n"
                                "FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNTA3NDkxNloYDzIxMjYxMTIx\n"
                                "MDc0OTE2WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO\n"
                                "PQMBBwNCAATRO/L9me17+NkPYVF12v2q2hnjV0qF1NneQ2/OAp5G3nWU5/BOPEQ0\n"
                                "ZQ92pRGcJ1HXCYgwHfmvNH7q0I1VGj5Qo28wbTAdBgNVHQ4EFgQUqyEsATmf7C0s\n"
                                "o/LDr3mOLfgLa/YwHwYDVR0jBBgwFoAUqyEsATmf7C0so/LDr3mOLfgLa/YwDwYD\n"
                                "VR0TAQH/BAUwAwEB/zAaBgNVHREEEzARhwR/AAABgglsb2NhbGhvc3QwCgYIKoZI\n"
                                "zj0EAwIDSAAwRQIgTsFnBuIJrmNTKmn4lQajMfxJnQu/dI7H3F7NHdS8Ce0CIQDA\n"
                                "M5euahosZ4cRHY9BpScOKbq1GC9DiXPU/oeUKWWGnA==\n"
                                "-----END CERTIFICATE-----\n";
const char kTestPrivateKey[] = "-----BEGIN PRIVATE KEY-----\n"
                               "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgNuN1DS9qOg2OTRi3\n"
                               "9NllMHkQMjnvTKNL7+AQxUOYYS6hRANCAATRO/L9me17+NkPYVF12v2q2hnjV0qF\n"
                               "1NneQ2/OAp5G3nWU5/BOPEQ0ZQ92pRGcJ1HXCYgwHfmvNH7q0I1VGj5Q\n"
                               "-----END PRIVATE KEY-----\n";

struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<HttpException> error;

    [[nodiscard]] HttpFailureKind kind() const { return error ? error->kind() : HttpFailureKind::unknown; }
};

QCoro::Task<Outcome> capture(QCoro::Task<HttpResponse> task)
{
    Outcome out;
    try {
        out.response = co_await std::move(task);
    } catch (const HttpException &e) {
        out.error = e;
    }
    co_return out;
}

Outcome run(QCoro::Task<HttpResponse> task) { return QCoro::waitFor(capture(std::move(task))); }

HttpRequest get(const QUrl &url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

// Accepts connections and never reads or writes: a peer that stalls.
class SilentServer {
public:
    SilentServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setReadBufferSize(1); // take (almost) nothing, so the sender's buffers fill
                m_sockets.append(socket);
            }
        });
    }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] int connections() const { return int(m_sockets.size()); }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
};

// An https peer with the test certificate that answers every request with `reply`.
class TlsServer {
public:
    explicit TlsServer(QByteArray reply)
        : m_reply(std::move(reply))
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(QByteArray(kTestCertificate)));
        tls.setPrivateKey(QSslKey(QByteArray(kTestPrivateKey), QSsl::Ec));
        m_server.setSslConfiguration(tls);
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, &m_server, [this] {
            while (auto *socket = static_cast<QSslSocket *>(m_server.nextPendingConnection())) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    if (buffer->contains("\r\n\r\n")) {
                        ++m_requests;
                        socket->write(m_reply);
                        socket->disconnectFromHost();
                    }
                });
            }
        });
    }
    [[nodiscard]] QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    [[nodiscard]] int requests() const { return m_requests; }

private:
    QSslServer m_server;
    QByteArray m_reply;
    int m_requests = 0;
};

HttpEngineOptions standardOptions()
{
    HttpEngineOptions options;
    options.connectTimeout = 30s;
    options.sendTimeout = 30s;
    options.receiveTimeout = 90s;
    options.maxRedirects = 5;
    return options;
}

} // namespace

class TstHttpEngine : public QObject {
    Q_OBJECT

private slots:
    // A server that takes the request and never answers: receive time-out, not earlier.
    void receiveTimeout()
    {
        VirtualClock clock;
        ClockOverride use(clock);
        ScriptedHttpServer server;
        server.on("GET", "/hang", ScriptedResponse::hang());
        HttpEngine engine(standardOptions());
        auto task = capture(engine.send(get(server.url("/hang"))));
        QTRY_COMPARE(server.requestCount(), 1);
        clock.advance(89999ms);
        QVERIFY(!task.isReady());
        clock.advance(1ms);
        QVERIFY(task.isReady());
        const Outcome out = QCoro::waitFor(task);
        QVERIFY(out.error);
        QCOMPARE(out.kind(), HttpFailureKind::receiveTimeout);
        QVERIFY(!out.error->isTotalTimeout());
        QVERIFY(out.error->isTimeout());
    }

    // The receive limit is a stall limit: a reply whose parts each come within it succeeds,
    // though the whole takes longer.
    void receiveTimeoutRestartsWithData()
    {
        VirtualClock clock;
        ClockOverride use(clock);
        ScriptedHttpServer server;
        server.on("GET", "/slow", ScriptedResponse::text("body").withDelayBeforeHeaders(60s).withDelayBeforeBody(60s));
        HttpEngine engine(standardOptions());
        auto task = capture(engine.send(get(server.url("/slow"))));
        QTRY_COMPARE(server.requestCount(), 1);
        clock.advance(60s);
        // Headers in: the receive limit now runs from 60 s, so the server's body at 120 s is next.
        QTRY_COMPARE(clock.nextDueMs(), qint64(120000));
        clock.advance(60s);
        QTRY_VERIFY(task.isReady());
        const Outcome out = QCoro::waitFor(task);
        QVERIFY2(out.response, out.error ? qPrintable(out.error->message()) : "");
        QCOMPARE(out.response->body, QByteArray("body"));
    }

    // An engine made without a clock of its own (as a process-wide one is) follows the installed
    // clock step by step: when the installed clock goes away during an exchange, the rest of the
    // exchange runs on the clock installed after it.
    void exchangeOutlivesTheInstalledClock()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTcpSocket *peer = nullptr;
        QByteArray received;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [&] { received += peer->readAll(); });
        });
        HttpEngine engine(standardOptions());
        std::optional<QCoro::Task<Outcome>> task;
        {
            auto clock = std::make_unique<VirtualClock>();
            ClockOverride use(*clock);
            task.emplace(
                capture(engine.send(get(QUrl(QStringLiteral("http://127.0.0.1:%1/late").arg(server.serverPort()))))));
            QTRY_VERIFY(received.contains("\r\n\r\n"));
        }
        peer->write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody");
        QTRY_VERIFY(task->isReady());
        const Outcome out = QCoro::waitFor(*task);
        QVERIFY2(out.response, out.error ? qPrintable(out.error->message()) : "");
        QCOMPARE(out.response->body, QByteArray("body"));
    }

    // A peer that takes the connection but never completes the TLS handshake.
    void connectionTimeout()
    {
        VirtualClock clock;
        ClockOverride use(clock);
        SilentServer server;
        HttpEngine engine(standardOptions());
        auto task = capture(engine.send(get(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(server.port())))));
        QTRY_COMPARE(server.connections(), 1);
        clock.advance(29999ms);
        QVERIFY(!task.isReady());
        clock.advance(1ms);
        const Outcome out = QCoro::waitFor(task);
        QCOMPARE(out.kind(), HttpFailureKind::connectionTimeout);
    }

    // A large body to a peer that does not read it: the upload stalls.
    void sendTimeout()
    {
        VirtualClock clock;
        ClockOverride use(clock);
        SilentServer server;
        HttpEngineOptions options = standardOptions();
        options.connectTimeout = 0ms; // only the send limit can end this exchange
        options.receiveTimeout = 0ms;
        HttpEngine engine(options);
        HttpRequest request = get(QUrl(QStringLiteral("http://127.0.0.1:%1/upload").arg(server.port())));
        request.method = "POST";
        request.body = QByteArray(64 * 1024 * 1024, 'x');
        auto task = capture(engine.send(request));
        QTRY_COMPARE(server.connections(), 1);
        QTRY_VERIFY_WITH_TIMEOUT((clock.advance(30s), task.isReady()), 10000);
        const Outcome out = QCoro::waitFor(task);
        QCOMPARE(out.kind(), HttpFailureKind::sendTimeout);
    }

    // The whole-exchange limit of the plain request, against a reply held back by the server.
    void totalTimeout_data()
    {
        QTest::addColumn<int>("serverDelayS");
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("reply after 20 s of a 15 s limit") << 20 << true;
        QTest::newRow("reply after 5 s of a 15 s limit") << 5 << false;
    }

    void totalTimeout()
    {
        QFETCH(int, serverDelayS);
        QFETCH(bool, timesOut);
        VirtualClock clock;
        ClockOverride use(clock);
        ScriptedHttpServer server;
        server.on("GET", "/list.m3u",
                  ScriptedResponse::text("#EXTM3U").withDelayBeforeHeaders(std::chrono::seconds(serverDelayS)));
        HttpEngine engine;
        auto task = capture(engine.request("GET", server.url("/list.m3u"), {}, 15s));
        QTRY_COMPARE(server.requestCount(), 1);
        clock.advance(std::chrono::seconds(std::min(serverDelayS, 15)));
        QTRY_VERIFY(task.isReady());
        const Outcome out = QCoro::waitFor(task);
        if (timesOut) {
            QVERIFY(out.error);
            QVERIFY(out.error->isTimeout());
            QVERIFY(out.error->isTotalTimeout());
        } else {
            QVERIFY(out.response);
            QCOMPARE(out.response->body, QByteArray("#EXTM3U"));
        }
    }

    void connectionFailures_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("reset in the middle of the body") << "reset";
        QTest::newRow("connection refused") << "refused";
    }

    void connectionFailures()
    {
        QFETCH(QString, what);
        ScriptedHttpServer server;
        server.on("GET", "/cut", ScriptedResponse::resetMidBody(QByteArray(65536, 'x'), 100));
        QUrl url = server.url("/cut");
        if (what == QLatin1String("refused")) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort()));
            probe.close();
        }
        HttpEngine engine(standardOptions());
        const Outcome out = run(engine.send(get(url)));
        QVERIFY(out.error);
        QCOMPARE(out.kind(), HttpFailureKind::connectionError);
    }

    void errorStatusesKeepTheReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404 page") << 404 << QByteArray("text/html") << QByteArray("<h1>Not here</h1>");
        QTest::newRow("500 JSON") << 500 << QByteArray("application/json") << QByteArray("{\"message\":\"down\"}");
        QTest::newRow("401 empty") << 401 << QByteArray("text/plain") << QByteArray();
    }

    void errorStatusesKeepTheReply()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        ScriptedHttpServer server;
        server.on("GET", "/x", ScriptedResponse::bytes(body, contentType, status).withHeader("X-Trace", "t1"));
        HttpEngineOptions options = standardOptions();
        options.decodeJson = true;
        HttpEngine engine(options);
        const Outcome out = run(engine.send(get(server.url("/x"))));
        QVERIFY(out.error);
        QCOMPARE(out.kind(), HttpFailureKind::badResponse);
        QCOMPARE(out.error->statusCode(), std::optional<int>(status));
        QVERIFY(out.error->response());
        QCOMPARE(out.error->response()->body, body);
        QCOMPARE(out.error->response()->header("x-trace"), std::optional<QByteArray>("t1"));
        // decoded before the status check
        QCOMPARE(out.error->response()->json.has_value(), contentType == "application/json");

        // The plain request takes any status as a reply.
        const Outcome plain = run(engine.request("GET", server.url("/x")));
        QVERIFY(plain.response);
        QCOMPARE(plain.response->statusCode, status);
        QCOMPARE(plain.response->body, body);
    }

    void jsonDecoding()
    {
        ScriptedHttpServer server;
        server.on("GET", "/ok", ScriptedResponse::json("[1,2.0]"));
        server.on("GET", "/problem", ScriptedResponse::bytes("{\"a\":1}", "application/problem+json"));
        server.on("GET", "/broken", ScriptedResponse::json("{\"a\":"));
        server.on("GET", "/html", ScriptedResponse::bytes("{\"a\":1}", "text/html"));
        HttpEngineOptions options;
        options.decodeJson = true;
        HttpEngine engine(options);
        Outcome out = run(engine.send(get(server.url("/ok"))));
        QVERIFY(out.response && out.response->json);
        QCOMPARE(out.response->json->root().get_array().value().size(), size_t(2));
        out = run(engine.send(get(server.url("/problem"))));
        QVERIFY(out.response && out.response->json);
        out = run(engine.send(get(server.url("/html"))));
        QVERIFY(out.response && !out.response->json);
        out = run(engine.send(get(server.url("/broken"))));
        QCOMPARE(out.kind(), HttpFailureKind::unknown);
        QCOMPARE(out.error->statusCode(), std::optional<int>(200));
    }

    void redirects()
    {
        ScriptedHttpServer server;
        ScriptedHttpServer other;
        server.on("GET", "/a", ScriptedResponse::redirect("/b"));
        server.on("GET", "/b", ScriptedResponse::text("done"));
        server.on("GET", "/loop", ScriptedResponse::redirect("/loop"));
        server.on("GET", "/away", ScriptedResponse::redirect(other.url("/there").toEncoded()));
        server.on("POST", "/form", ScriptedResponse::redirect("/b", 303));
        other.on("GET", "/there", ScriptedResponse::text("elsewhere"));
        HttpEngine engine(standardOptions());

        Outcome out = run(engine.send(get(server.url("/a"))));
        QVERIFY(out.response);
        QCOMPARE(out.response->body, QByteArray("done"));
        QCOMPARE(out.response->url.path(), QStringLiteral("/b"));

        server.clearRequests();
        out = run(engine.send(get(server.url("/loop"))));
        QCOMPARE(out.kind(), HttpFailureKind::unknown);
        QCOMPARE(server.requestCount(), 6); // the first request and 5 redirects
        QCOMPARE(out.error->statusCode(), std::optional<int>(302));

        // A bearer request that must stay on its origin.
        HttpRequest bearer = get(server.url("/away"));
        bearer.headers = {{"Authorization", "Bearer secret-token"}};
        bearer.sameOriginRedirectsOnly = true;
        out = run(engine.send(bearer));
        QCOMPARE(out.kind(), HttpFailureKind::unknown);
        QCOMPARE(other.requestCount(), 0);

        // Without the option the hop is made, but the credentials stay behind.
        bearer.sameOriginRedirectsOnly = false;
        out = run(engine.send(bearer));
        QVERIFY(out.response);
        QCOMPARE(out.response->body, QByteArray("elsewhere"));
        QCOMPARE(other.requestCount(), 1);
        QVERIFY(!other.requests().at(0).hasHeader("authorization"));

        HttpRequest post = get(server.url("/form"));
        post.method = "POST";
        post.body = "a=1";
        server.clearRequests();
        out = run(engine.send(post));
        QVERIFY(out.response);
        QCOMPARE(server.requests().at(1).method, QByteArray("GET"));
        QVERIFY(server.requests().at(1).body.isEmpty());
    }

    void tls()
    {
        ScriptedHttpServer plain;
        plain.on("GET", "/insecure", ScriptedResponse::text("plain"));
        TlsServer secure("HTTP/1.1 302 Found\r\nLocation: " + plain.url("/insecure").toEncoded()
                         + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");

        // Not trusted: the certificate is rejected, never ignored.
        HttpEngine untrusting(standardOptions());
        Outcome out = run(untrusting.send(get(secure.url("/"))));
        QCOMPARE(out.kind(), HttpFailureKind::badCertificate);
        QCOMPARE(secure.requests(), 0);

        // Trusted: the https reply's redirect to http is refused.
        HttpEngineOptions options = standardOptions();
        options.extraCaCertificates = {QSslCertificate(QByteArray(kTestCertificate))};
        HttpEngine trusting(options);
        out = run(trusting.send(get(secure.url("/"))));
        QCOMPARE(secure.requests(), 1);
        QCOMPARE(out.kind(), HttpFailureKind::unknown);
        QCOMPARE(out.error->message(), QStringLiteral("Redirect from https to http refused"));
        QCOMPARE(plain.requestCount(), 0);
    }

    void cancellation()
    {
        ScriptedHttpServer server;
        server.on("GET", "/hang", ScriptedResponse::hang());
        HttpEngine engine(standardOptions());
        HttpRequest request = get(server.url("/hang"));
        auto task = capture(engine.send(request));
        QTRY_COMPARE(server.requestCount(), 1);
        request.cancelToken.cancel();
        QTRY_VERIFY(task.isReady());
        QCOMPARE(QCoro::waitFor(task).kind(), HttpFailureKind::cancelled);

        HttpRequest early = get(server.url("/hang"));
        early.cancelToken.cancel();
        QCOMPARE(run(engine.send(early)).kind(), HttpFailureKind::cancelled);

        // An engine destroyed while its exchange waits ends that exchange.
        auto doomed = std::make_unique<HttpEngine>(standardOptions());
        auto pending = capture(doomed->send(get(server.url("/hang"))));
        QTRY_COMPARE(server.requestCount(), 2); // the early-cancelled request was never sent
        doomed.reset();
        QTRY_VERIFY(pending.isReady());
        QCOMPARE(QCoro::waitFor(pending).kind(), HttpFailureKind::cancelled);
    }

    // Base URL, default headers under per-request ones, and the three interceptor hooks.
    void baseUrlHeadersAndInterceptors()
    {
        struct Recorder : HttpInterceptor {
            QStringList events;
            QList<HttpRequest> seen;
            void onRequest(HttpRequest &request) override
            {
                events << QStringLiteral("request");
                seen.append(request);
                setHttpHeader(request.headers, "X-Intercepted", "1");
            }
            void onResponse(const HttpRequest &, const HttpResponse &response) override
            {
                events << QStringLiteral("response %1").arg(response.statusCode);
            }
            void onError(const HttpRequest &, const HttpException &error) override
            {
                events << QStringLiteral("error %1").arg(httpFailureKindName(error.kind()));
            }
        };
        ScriptedHttpServer server;
        server.on("GET", "/api/v1/device/playlist", ScriptedResponse::json("{}"));
        HttpEngineOptions options;
        options.baseUrl = server.baseUrl() + QStringLiteral("/api/");
        options.defaultHeaders = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
        HttpEngine engine(options);
        auto recorder = std::make_shared<Recorder>();
        engine.addInterceptor(recorder);

        HttpRequest request;
        request.url = QUrl(QStringLiteral("v1/device/playlist"));
        request.headers = {{"accept", "text/plain"}};
        Outcome out = run(engine.send(request));
        QVERIFY(out.response);
        const RecordedRequest seen = server.requests().at(0);
        QCOMPARE(seen.path, QStringLiteral("/api/v1/device/playlist"));
        QCOMPARE(seen.header("Accept"), QByteArray("text/plain"));
        QCOMPARE(seen.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(seen.header("X-Intercepted"), QByteArray("1"));
        // The interceptor saw the request as sent.
        QCOMPARE(recorder->seen.at(0).url, server.url("/api/v1/device/playlist"));
        QCOMPARE(httpHeaderValue(recorder->seen.at(0).headers, "content-type"),
                 std::optional<QByteArray>("application/json"));

        request.url = QUrl(QStringLiteral("/missing"));
        out = run(engine.send(request));
        QCOMPARE(recorder->events, (QStringList{"request", "response 200", "request", "error badResponse"}));
    }

    void bodyCharsets_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("invalid");
        QTest::addColumn<QString>("charset");
        QTest::newRow("utf-8") << QByteArray("text/plain; charset=utf-8") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC")
                               << QStringLiteral("café €") << false << "utf-8";
        QTest::newRow("utf8 spelling, quoted") << QByteArray("audio/x-mpegurl; charset=\"UTF8\"")
                                               << QByteArray("\xC3\xA9") << QStringLiteral("é") << false << "utf8";
        QTest::newRow("latin1") << QByteArray("text/plain;charset=ISO-8859-1") << QByteArray("caf\xE9")
                                << QStringLiteral("café") << false << "iso-8859-1";
        QTest::newRow("no charset is utf-8")
            << QByteArray("text/plain") << QByteArray("\xC3\xA9") << QStringLiteral("é") << false << "utf-8";
        QTest::newRow("invalid utf-8 detected") << QByteArray("text/plain; charset=utf-8") << QByteArray("a\xC3\x28z")
                                                << QStringLiteral("a\uFFFD(z") << true << "utf-8";
        QTest::newRow("latin1 bytes sent as utf-8")
            << QByteArray("text/plain") << QByteArray("caf\xE9") << QStringLiteral("caf\uFFFD") << true << "utf-8";
        QTest::newRow("byte-order mark dropped") << QByteArray("text/plain") << QByteArray("\xEF\xBB\xBF#EXTM3U")
                                                 << QStringLiteral("#EXTM3U") << false << "utf-8";
    }

    // Decoded from a real reply, by the charset its content type names.
    void bodyCharsets()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(bool, invalid);
        QFETCH(QString, charset);
        ScriptedHttpServer server;
        server.on("GET", "/p", ScriptedResponse::bytes(body, contentType));
        HttpEngine engine;
        const Outcome out = run(engine.request("GET", server.url("/p")));
        QVERIFY(out.response);
        const DecodedHttpBody decoded = out.response->decodedBody();
        QCOMPARE(decoded.text, text);
        QCOMPARE(decoded.hasInvalidBytes, invalid);
        QCOMPARE(decoded.charset, charset);
    }

    void unknownCharsetFallsBackToUtf8()
    {
        const DecodedHttpBody decoded = decodeHttpBody("\xC3\xA9", "text/plain; charset=x-made-up");
        QVERIFY(decoded.unknownCharset);
        QCOMPARE(decoded.text, QStringLiteral("é"));
    }
};

QTEST_GUILESS_MAIN(TstHttpEngine)
#include "tst_http_engine.moc"
