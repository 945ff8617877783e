/*
 * Checks how the managed Xtream credentials of a device are looked up: which addresses are asked,
 * in what order, and which reply ends the walk. `service()` wires the service from in-memory
 * stores, an `ApiClient` and a default address; `run()` starts the lookup and drives it with
 * virtual time, and `capture()` keeps either the result or the exception. Two scripted servers
 * play the configured and the default address, so their request counts show how far a walk went.
 * The environment has to be set before `service()` is called, because the client reads its address
 * while it is being built.
 */
#include <QtTest>

#include "config/app_config.h"
#include "core/api/api_client.h"
#include "features/provisioning/app_prefs.h"
#include "features/provisioning/device_identity_service.h"
#include "features/provisioning/device_xtream_config_service.h"
#include "features/provisioning/unanswered_hosts.h"
#include "platform/async/clock.h"
#include "platform/store/memory_preferences_store.h"
#include "platform/store/memory_secure_storage.h"
#include "presentation/live_tv/wait_or_throw.h"
#include "support/log_capture.h"
#include "support/scripted_http_server.h"
#include "support/virtual_time.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

using namespace std::chrono_literals;

namespace {

const QString kConfigToken = QStringLiteral("mgd-Tq-8830-vYw2");
// Distinctive, like the token, because both are searched for in the captured log once the tests
// are over.
const QString kPassword = QStringLiteral("Pz-4471-pass");

// The order is part of what is tested: `decisionTable` and `walksBothBases` compare the n-th
// request with the n-th entry here.
const QStringList kPaths{"/api/v1/device/xtream",        "/v1/device/xtream",       "/api/v1/device/playlist",
                         "/v1/device/playlist",          "/api/v1/device/config",   "/v1/device/config",
                         "/api/v1/device/xtream-config", "/v1/device/xtream-config"};

// Expected when no reply assigned credentials and the last failure, if there was one, is not worth
// a retry.
const QString kNotAssigned = QStringLiteral("No managed Xtream credentials assigned for this device.");
// The text that goes with `retryableError` when the service has an address but could not get a
// usable answer.
const QString kRetryLater = QStringLiteral("Unable to load managed Xtream config right now. Please retry.");

// Either `result` or `error` is filled once `done` is true. `result` is optional so that a failed
// lookup cannot be mistaken for a default result.
struct ConfigOutcome {
    bool done = false;
    std::optional<DeviceXtreamConfigResult> result;
    std::exception_ptr error;
    qint64 finishedAtMs = -1;
};

// Takes the task and the outcome by value, since the coroutine goes on after the starting call has
// returned.
QCoro::Task<> capture(QCoro::Task<DeviceXtreamConfigResult> task, std::shared_ptr<ConfigOutcome> out, Clock *clock)
{
    try {
        out->result = co_await std::move(task);
    } catch (...) {
        // Kept as a pointer so that the test can rethrow it and check its type. Nothing awaits
        // this coroutine, so an exception that left it would be lost to the test.
        out->error = std::current_exception();
    }
    // Reached on both paths, so a failed lookup ends the wait as well; `done` comes last because
    // the waiting loop watches it.
    out->finishedAtMs = clock->nowMs();
    out->done = true;
}

ScriptedResponse configJsonReply(int status, const QByteArray &body) { return ScriptedResponse::json(body, status); }
// Stands for a page from a web server that does not know the endpoint: the body is no JSON, so
// only the status can tell the service what to do.
ScriptedResponse htmlReply(int status)
{
    return ScriptedResponse::bytes("<html><body>Not here</body></html>", "text/html", status);
}

// Values are padded and the address lacks a scheme, so a match with the expected credentials
// proves the tidying. `extra` is put at the top level and has to bring its own leading comma, as
// in `,"ok":0`.
QByteArray managedBody(const QByteArray &extra = {})
{
    return "{\"xtream_mode\":\"managed\",\"xtream\":{\"server_url\":\"panel.example.test:8080/ \",\"username\":\" u1 "
           "\",\"password\":\" "
           + kPassword.toUtf8() + " \"}" + extra + "}";
}

} // namespace

// Lets the status be used as a table column.
Q_DECLARE_METATYPE(DeviceXtreamConfigStatus)

class TestDeviceXtreamConfigService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_log = std::make_unique<TestSupport::LogCapture>(); }
    void cleanupTestCase()
    {
        // The search for token and password means something only if log lines were captured at
        // all.
        QVERIFY(!m_log->lines().isEmpty());
        const QStringList leaks = m_log->linesRevealing({kConfigToken, kPassword});
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QLatin1Char('\n'))));
        m_log.reset();
    }
    void init()
    {
        // The clock and its override come first, so that servers and services work on virtual time
        // from the start.
        m_clock = std::make_unique<VirtualClock>();
        m_override = std::make_unique<ClockOverride>(*m_clock);
        m_server = std::make_unique<ScriptedHttpServer>();
        m_other = std::make_unique<ScriptedHttpServer>();
        QVERIFY(m_server->isListening());
        // Starts with no configured address; a test that wants one sets it before it calls
        // `service()`.
        AppConfig::setEnvironment({});
        // A stored identifier saves each test from generating one and gives the POST body a known
        // value.
        m_secure = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{{"device_id_v2", "dev-1"}});
        // The token is stored with blanks around it, so the exact header checks also prove that it
        // is trimmed.
        m_prefs = std::make_shared<MemoryPreferencesStore>(
            QVariantMap{{"playback_token", QString(" " + kConfigToken + " ")}});
    }
    // Empties the shared environment, then takes the servers down before the override and the
    // clock that they ran under.
    void cleanup()
    {
        AppConfig::setEnvironment({});
        m_other.reset();
        m_server.reset();
        m_override.reset();
        m_clock.reset();
    }

    // One reply at the first endpoint decides (or not); the rest of the server answers `rest`.
    void decisionTable_data()
    {
        QTest::addColumn<ScriptedResponse>("first");
        QTest::addColumn<ScriptedResponse>("rest");
        QTest::addColumn<DeviceXtreamConfigStatus>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("code");                // -1: none
        QTest::addColumn<QStringList>("credentials"); // empty: none
        QTest::addColumn<int>("requests");
        using S = DeviceXtreamConfigStatus;
        const QStringList managedCreds{"http://panel.example.test:8080", "u1", kPassword};
        const QStringList hostCreds{"http://h.example.test", "u", "p"};
        // The usual answer for the rest of the server. In rows that expect one request it should
        // never be fetched, and a walk that went on by mistake would raise the count.
        const ScriptedResponse html404 = htmlReply(404);

        QTest::newRow("managed with an xtream object") << configJsonReply(200, managedBody()) << html404 << S::managed
                                                       << "Device config loaded." << 200 << managedCreds << 1;
        // The mode is compared without regard to case, and `host`, `user` and `pass` are accepted
        // in place of the longer names.
        QTest::newRow("inside data, mode in capitals, other key spellings")
            << configJsonReply(200,
                               "{\"data\":{\"mode\":\"MANAGED\",\"credentials\":{\"host\":\"h.example.test\",\"user\":"
                               "\"u\",\"pass\":\"p\"}}}")
            << html404 << S::managed << "Device config loaded." << 200 << hostCreds << 1;
        // Envelope and top level are mixed: the message is found in `data` while the credentials
        // stand outside it. The number 12345 becomes the text "12345".
        QTest::newRow("base_url spelling, numeric password, message in data")
            << configJsonReply(200, "{\"data\":{\"message\":\"Assigned\"},\"xtream\":{\"base_url\":\"h.example.test\","
                                    "\"username\":\"u\",\"password\":12345}}")
            << html404 << S::managed << "Assigned" << 200 << QStringList{"http://h.example.test", "u", "12345"} << 1;
        // Here `credentials` is a string that itself holds JSON, so it has to be parsed a second
        // time.
        QTest::newRow("credentials as JSON text") << configJsonReply(
            200,
            "{\"credentials\":\"{\\\"host\\\":\\\"h.example.test\\\",\\\"user\\\":\\\"u\\\",\\\"pass\\\":\\\"p\\\"}\"}")
                                                  << html404 << S::managed << "Device config loaded." << 200
                                                  << hostCreds << 1;
        QTest::newRow("JSON served as text/html")
            << ScriptedResponse::bytes("{\"xtream\":{\"host\":\"h.example.test\",\"user\":\"u\",\"pass\":\"p\"}}",
                                       "text/html")
            << html404 << S::managed << "Device config loaded." << 200 << hostCreds << 1;
        // Complete credentials are enough to count as managed when no mode is given.
        QTest::newRow("credentials and no mode")
            << configJsonReply(200, "{\"xtream\":{\"host\":\"h.example.test\",\"user\":\"u\",\"pass\":\"p\"}}")
            << html404 << S::managed << "Device config loaded." << 200 << hostCreds << 1;
        // An explicit manual mode outweighs complete credentials, and these must not appear in the
        // result.
        QTest::newRow("mode manual drops credentials")
            << configJsonReply(200, "{\"mode\":\"manual\",\"message\":\"Use your "
                                    "own\",\"xtream\":{\"host\":\"h\",\"user\":\"u\",\"pass\":\"p\"}}")
            << html404 << S::manual << "Use your own" << 200 << QStringList() << 1;
        // A negative `ok` turns a complete managed reply into manual and drops its credentials,
        // but it still ends the walk at the first endpoint.
        QTest::newRow("ok as text no") << configJsonReply(200, managedBody(",\"ok\":\"no\"")) << html404 << S::manual
                                       << "Device config loaded." << 200 << QStringList() << 1;
        QTest::newRow("ok as number 0") << configJsonReply(200, managedBody(",\"ok\":0")) << html404 << S::manual
                                        << "Device config loaded." << 200 << QStringList() << 1;
        QTest::newRow("ok as text yes") << configJsonReply(200, managedBody(",\"ok\":\"yes\"")) << html404 << S::managed
                                        << "Device config loaded." << 200 << managedCreds << 1;
        QTest::newRow("ok as number 1 in data")
            << configJsonReply(
                   200, "{\"data\":{\"ok\":1,\"xtream\":{\"host\":\"h.example.test\",\"user\":\"u\",\"pass\":\"p\"}}}")
            << html404 << S::managed << "Device config loaded." << 200 << hostCreds << 1;
        // A password made of blanks counts as missing, and a managed mode without full credentials
        // becomes manual.
        QTest::newRow("managed without a password")
            << configJsonReply(200, "{\"mode\":\"managed\",\"xtream\":{\"host\":\"h\",\"user\":\"u\",\"pass\":\"  \"}}")
            << html404 << S::manual << "Device config loaded." << 200 << QStringList() << 1;
        QTest::newRow("an unknown mode") << configJsonReply(200, "{\"mode\":\"hybrid\"}") << html404 << S::manual
                                         << "Device config loaded." << 200 << QStringList() << 1;
        // The text in `data` is skipped and the mode is read from the top level. It is recognised,
        // so the walk ends, but without credentials the outcome is manual.
        QTest::newRow("data not an object")
            << configJsonReply(200, "{\"data\":\"managed\",\"mode\":\"managed\"}") << html404 << S::manual
            << "Device config loaded." << 200 << QStringList() << 1;
        QTest::newRow("error object with detail")
            << configJsonReply(400, "{\"error\":{\"detail\":\"Device unknown\"}}") << html404 << S::manual
            << "Device unknown" << 400 << QStringList() << 1;
        // A JSON message counts as an answer from the service itself, so even 503 gives manual
        // here; the same status with an HTML page, in the next row, is retryable.
        QTest::newRow("503 with a JSON message decides manual at once")
            << configJsonReply(503, "{\"message\":\"Maintenance\"}") << html404 << S::manual << "Maintenance" << 503
            << QStringList() << 1;
        QTest::newRow("503 page decides retryable at once")
            << htmlReply(503) << html404 << S::retryableError << kRetryLater << 503 << QStringList() << 1;
        // A refused token would be refused at the other paths too, so 401 ends the walk, whereas a
        // 404 page moves it on.
        QTest::newRow("401 page decides manual at once")
            << htmlReply(401) << html404 << S::manual << kNotAssigned << 401 << QStringList() << 1;
        QTest::newRow("403 with a message") << configJsonReply(403, "{\"message\":\"Token revoked\"}") << html404
                                            << S::manual << "Token revoked" << 403 << QStringList() << 1;
        // An empty object says nothing about the device, so the eight paths are tried. The replies
        // were no failures, hence no status code in the result.
        QTest::newRow("{} at every endpoint") << configJsonReply(200, "{}") << configJsonReply(200, "{}") << S::manual
                                              << kNotAssigned << -1 << QStringList() << 8;
        QTest::newRow("HTML at every endpoint") << ScriptedResponse::bytes("<html></html>", "text/html")
                                                << ScriptedResponse::bytes("<html></html>", "text/html") << S::manual
                                                << kNotAssigned << -1 << QStringList() << 8;
        // A list is not searched for a mode, even when its first element has one.
        QTest::newRow("a JSON list at every endpoint")
            << configJsonReply(200, "[{\"mode\":\"managed\"}]") << configJsonReply(200, "[]") << S::manual
            << kNotAssigned << -1 << QStringList() << 8;
        QTest::newRow("HTML 404 pages at every endpoint")
            << html404 << html404 << S::manual << kNotAssigned << 404 << QStringList() << 8;
        // The 429 page does not stop the walk as the 503 page does: the first path answers {}, the
        // other seven answer 429, and the last of these makes the result retryable.
        QTest::newRow("429 page at the last endpoint after unrecognised replies")
            << configJsonReply(200, "{}") << htmlReply(429) << S::retryableError << kRetryLater << 429 << QStringList()
            << 8;
        // The code reported is that of the last failure, 400, and not the 404 from the first path.
        QTest::newRow("a later 400 page is the last failure")
            << html404 << htmlReply(400) << S::manual << kNotAssigned << 400 << QStringList() << 8;
        // The status was 200 but the body could not be read, which counts as a failure that may
        // pass, so the result is retryable and still carries 200.
        QTest::newRow("a JSON body marked JSON that does not parse: retryable, next endpoint")
            << configJsonReply(200, "{not json") << configJsonReply(200, "{not json") << S::retryableError
            << kRetryLater << 200 << QStringList() << 8;
    }
    void decisionTable()
    {
        QFETCH(ScriptedResponse, first);
        QFETCH(ScriptedResponse, rest);
        QFETCH(DeviceXtreamConfigStatus, status);
        QFETCH(QString, message);
        QFETCH(int, code);
        QFETCH(QStringList, credentials);
        QFETCH(int, requests);
        // Only the first path gets the reply under test; the loop gives the remaining seven the
        // common one, for any method.
        m_server->on("GET", kPaths.first(), first);
        for (const QString &path : kPaths.mid(1))
            m_server->on("*", path, rest);
        const auto out = run(service(m_server->baseUrl()));
        QVERIFY(out->done);
        QVERIFY(!out->error);
        QCOMPARE(out->result->status, status);
        QCOMPARE(out->result->message, message);
        // The table uses -1 for "no code", which has to match an empty optional and not a number.
        QCOMPARE(out->result->statusCode, code < 0 ? std::optional<int>() : std::optional<int>(code));
        QCOMPARE(out->result->credentials.has_value(), !credentials.isEmpty());
        // Guards the access below: the line above has already failed the test if credentials are
        // present or absent against the table.
        if (out->result->credentials) {
            QCOMPARE(out->result->credentials->baseUrl, credentials.at(0));
            QCOMPARE(out->result->credentials->username, credentials.at(1));
            QCOMPARE(out->result->credentials->password, credentials.at(2));
        }
        QCOMPARE(m_server->requestCount(), requests);
        // Checks path by path, so an endpoint that was skipped, repeated or asked out of order is
        // caught even when the total is right.
        for (int i = 0; i < m_server->requestCount(); ++i) {
            const RecordedRequest request = m_server->requests().at(i);
            QCOMPARE(request.path, kPaths.at(i));
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.header("authorization"), "Bearer " + kConfigToken.toUtf8());
            QCOMPARE(request.header("accept"), QByteArray("application/json"));
        }
    }

    // With API_BASE_URL configured: its eight paths, then the default address's eight.
    void walksBothBases()
    {
        // The path behind the address must be dropped: the requests below are expected at the
        // usual paths, not beneath "/ignored/path/".
        AppConfig::setEnvironment({{"API_BASE_URL", m_other->baseUrl() + "/ignored/path/"}});
        const auto out = run(service(m_server->baseUrl()));
        QVERIFY(out->done);
        QCOMPARE(out->result->status, DeviceXtreamConfigStatus::manual);
        // Neither server has any path registered, so the code is the 404 of the last of sixteen
        // requests.
        QCOMPARE(out->result->statusCode, std::optional<int>(404));
        QCOMPARE(m_other->requestCount(), 8);
        QCOMPARE(m_server->requestCount(), 8);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(m_other->requests().at(i).path, kPaths.at(i));
            QCOMPARE(m_server->requests().at(i).path, kPaths.at(i));
        }
        // The logged address has no trace of the configured path either, and the line says that
        // the walk goes on.
        QVERIFY(m_log->lines().contains("[DeviceXtreamConfigService] Endpoint unavailable (404) at "
                                        + m_other->baseUrl() + kPaths.first() + ". Trying next candidate."));
    }

    void candidateEndpoints_data()
    {
        QTest::addColumn<QStringList>("bases");
        QTest::addColumn<QStringList>("servers");
        // Empty entries are skipped and do not lead to relative addresses.
        QTest::newRow("default only") << QStringList{"", "", "https://prov.example.test"}
                                      << QStringList{"https://prov.example.test"};
        // Scheme and host are compared in lower case and the path is ignored, so three entries
        // shrink to one server and its paths are asked only once.
        QTest::newRow("same server in other case and with a path")
            << QStringList{"HTTPS://Prov.Example.Test/api/", "HTTPS://Prov.Example.Test/api/",
                           "https://prov.example.test"}
            << QStringList{"https://prov.example.test"};
        // Port 443 is implied by https and disappears, while 8443 has to stay. An entry without a
        // scheme gets http.
        QTest::newRow("scheme added, default port dropped, port kept")
            << QStringList{"api.example.test:8443", "", "https://prov.example.test:443/"}
            << QStringList{"http://api.example.test:8443", "https://prov.example.test"};
        // Blanks and a scheme without a host give no server, so the list is empty and not an
        // error.
        QTest::newRow("nothing usable") << QStringList{"", "  ", "http://"} << QStringList{};
    }
    void candidateEndpoints()
    {
        QFETCH(QStringList, bases);
        QFETCH(QStringList, servers);
        // The server is the outer loop, so one server's eight paths are finished before the next
        // begins: two servers make sixteen entries.
        QStringList expected;
        for (const QString &server : servers)
            for (const QString &path : kPaths)
                expected.append(server + path);
        QCOMPARE(DeviceXtreamConfigService::candidateEndpoints(bases), expected);
    }

    // A 405 to the GET is asked again as a POST carrying the device body.
    void postAfterNotAllowed_data()
    {
        QTest::addColumn<ScriptedResponse>("post");
        QTest::addColumn<DeviceXtreamConfigStatus>("status");
        QTest::addColumn<int>("requests");
        // One GET and one POST, both at the first path; the managed reply then ends the walk.
        QTest::newRow("POST answers managed")
            << configJsonReply(200, managedBody()) << DeviceXtreamConfigStatus::managed << 2;
        // GET and POST at the first path, then one GET at each of the seven others, which answer
        // 404: nine requests.
        QTest::newRow("405 page to both: next endpoint") << htmlReply(405) << DeviceXtreamConfigStatus::manual << 2 + 7;
    }
    void postAfterNotAllowed()
    {
        QFETCH(ScriptedResponse, post);
        QFETCH(DeviceXtreamConfigStatus, status);
        QFETCH(int, requests);
        // GET and POST are registered apart, so the server can refuse one and answer the other at
        // the same path.
        m_server->on("GET", kPaths.first(), htmlReply(405));
        m_server->on("POST", kPaths.first(), post);
        const auto out = run(service(m_server->baseUrl()));
        QVERIFY(out->done);
        QCOMPARE(out->result->status, status);
        QCOMPARE(m_server->requestCount(), requests);
        // The POST has to follow at once at the same path, before any other endpoint is tried.
        const RecordedRequest second = m_server->requests().at(1);
        QCOMPARE(second.method, QByteArray("POST"));
        QCOMPARE(second.path, kPaths.first());
        QCOMPARE(second.header("authorization"), "Bearer " + kConfigToken.toUtf8());
        QCOMPARE(second.header("content-type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(second.body).object();
        // The identifier stored in `init()`, which shows that the body is filled from the identity
        // service.
        QCOMPARE(body.value("device_hash").toString(), QStringLiteral("dev-1"));
        QCOMPARE(body.value("package_id").toString(), QStringLiteral("com.orvane.androidtv"));
        // No third key may slip in: the body holds the identifier and the package, and the token
        // travels in the header only.
        QCOMPARE(body.keys().size(), 2);
    }

    // Unreachable and silent servers: each request ends (10 s at most), the walk goes on, and
    // the last endpoint's failure gives a retryable error. A server that took a request and let
    // it run out of time is not asked its other paths.
    void unreachableAndSilentServers()
    {
        // Opened only to learn a port number, then closed again so that connections to it are
        // refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString refused = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();

        const auto none = run(service(refused));
        QVERIFY(none->done);
        QCOMPARE(none->result->status, DeviceXtreamConfigStatus::retryableError);
        QCOMPARE(none->result->message, kRetryLater);
        // No server ever answered, so the failure has no status code.
        QVERIFY(!none->result->statusCode);

        m_server->on("*", kPaths.first(), ScriptedResponse::hang());
        for (const QString &path : kPaths.mid(1))
            m_server->on("*", path, ScriptedResponse::hang());
        // The clock already served the walk above, so the time is measured from here and not from
        // zero.
        const qint64 started = m_clock->nowMs();
        const auto silent = run(service(m_server->baseUrl()));
        QVERIFY(silent->done);
        QCOMPARE(silent->result->status, DeviceXtreamConfigStatus::retryableError);
        // One limit of 10 s and not eight: after the first time-out the other seven paths are left
        // out, which saves 70 s. No shared record is passed in here, so the walk remembers the
        // silent server by itself.
        QCOMPARE(silent->finishedAtMs - started, qint64(10000));
        QCOMPARE(m_server->requestCount(), 1);

        // Unreachable configured server, then the default address assigns credentials.
        AppConfig::setEnvironment({{"API_BASE_URL", refused}});
        m_other->on("GET", kPaths.first(), configJsonReply(200, managedBody()));
        // `service()` is called after the environment was set, so the refused address becomes the
        // configured one and is tried first.
        const auto fallback = run(service(m_other->baseUrl()));
        QVERIFY(fallback->done);
        QCOMPARE(fallback->result->status, DeviceXtreamConfigStatus::managed);
        QCOMPARE(m_other->requestCount(), 1);
    }

    // Servers already silent in this run (the boot screen's playlist request timed out there)
    // are skipped; one that times out during the walk joins them; a refused connection does not.
    void silentServersAreNotAskedAgain_data()
    {
        QTest::addColumn<bool>("configuredSilent");
        QTest::addColumn<bool>("defaultKnownSilent");
        QTest::addColumn<int>("configuredRequests");
        QTest::addColumn<int>("defaultRequests");
        QTest::addColumn<qint64>("waitedMs");
        QTest::addColumn<DeviceXtreamConfigStatus>("status");
        // The configured server answers its eight paths with 404 pages, and the default is skipped
        // without waiting. The result is still retryable, because the skipped server might have
        // had an answer.
        QTest::newRow("default address known silent")
            << false << true << 8 << 0 << qint64(0) << DeviceXtreamConfigStatus::retryableError;
        // The configured server costs one request and 10 s, and the default adds neither.
        QTest::newRow("both silent, default known")
            << true << true << 1 << 0 << qint64(10000) << DeviceXtreamConfigStatus::retryableError;
        // After the 10 s lost on the configured server, the first path of the default delivers
        // credentials, so one request each.
        QTest::newRow("configured silent, default answers")
            << true << false << 1 << 1 << qint64(10000) << DeviceXtreamConfigStatus::managed;
    }
    void silentServersAreNotAskedAgain()
    {
        QFETCH(bool, configuredSilent);
        QFETCH(bool, defaultKnownSilent);
        QFETCH(int, configuredRequests);
        QFETCH(int, defaultRequests);
        QFETCH(qint64, waitedMs);
        QFETCH(DeviceXtreamConfigStatus, status);
        AppConfig::setEnvironment({{"API_BASE_URL", m_other->baseUrl()}});
        for (const QString &path : kPaths) {
            m_other->on("*", path, configuredSilent ? ScriptedResponse::hang() : htmlReply(404));
            m_server->on("*", path,
                         defaultKnownSilent ? ScriptedResponse::hang() : configJsonReply(200, managedBody()));
        }
        auto silent = std::make_shared<UnansweredHosts>();
        // Marked with the playlist path, yet the walk must skip every path of that server: the
        // record goes by server and not by full address.
        if (defaultKnownSilent)
            silent->markSilent(QUrl(m_server->baseUrl() + "/api/v1/device/playlist"));
        const qint64 started = m_clock->nowMs();
        const auto out = run(service(m_server->baseUrl(), silent));
        QVERIFY(out->done);
        QCOMPARE(out->result->status, status);
        QCOMPARE(out->finishedAtMs - started, waitedMs);
        QCOMPARE(m_other->requestCount(), configuredRequests);
        QCOMPARE(m_server->requestCount(), defaultRequests);
        // The record belongs to the test and is shared with the service, so a time-out met during
        // the walk has to be visible here afterwards. In the row where the server answers 404 it
        // must stay unmarked.
        QCOMPARE(silent->isSilent(QUrl(m_other->baseUrl())), configuredSilent);
    }

    // The token never follows a redirect to another origin.
    void redirectAwayIsRefused()
    {
        // The other server would hand out valid credentials, so following the redirect would show
        // at once as a managed result.
        m_other->on("*", kPaths.first(), configJsonReply(200, managedBody()));
        m_server->on("GET", kPaths.first(), ScriptedResponse::redirect(m_other->url(kPaths.first()).toEncoded()));
        const auto out = run(service(m_server->baseUrl()));
        QVERIFY(out->done);
        QCOMPARE(m_other->requestCount(), 0);
        QCOMPARE(out->result->status, DeviceXtreamConfigStatus::manual);
        // A refused redirect does not end the walk: the remaining paths are not registered, and
        // the 404 of the last one is reported.
        QCOMPARE(out->result->statusCode, std::optional<int>(404));
    }

    void noTokenSendsNothing_data()
    {
        QTest::addColumn<QVariantMap>("prefs");
        QTest::newRow("none") << QVariantMap{};
        QTest::newRow("blank") << QVariantMap{{"playback_token", "   "}};
    }
    void noTokenSendsNothing()
    {
        QFETCH(QVariantMap, prefs);
        // Replaces the token stored in `init()`, so the service finds none, or only blanks.
        m_prefs->setValues(prefs);
        const auto out = run(service(m_server->baseUrl()));
        QVERIFY(out->done);
        QCOMPARE(out->result->status, DeviceXtreamConfigStatus::manual);
        QCOMPARE(out->result->message, kNotAssigned);
        // Nothing was asked, so there is no code, and the result looks like that of a device
        // without an assignment.
        QVERIFY(!out->result->statusCode);
        QCOMPARE(m_server->requestCount(), 0);
    }

    void notConfigured()
    {
        // With no configured address and an empty default there is no endpoint to try. This has a
        // message of its own, apart from the usual text for a retry.
        const auto out = run(service(QString()));
        QVERIFY(out->done);
        QCOMPARE(out->result->status, DeviceXtreamConfigStatus::retryableError);
        QCOMPARE(out->result->message, QStringLiteral("Managed Xtream service URL is not configured."));
        QVERIFY(!out->result->statusCode);
    }

    // Store failures are not turned into results.
    void storeFailuresReachTheCaller()
    {
        // Makes reading the device identifier fail, which the lookup needs for its request body.
        m_secure->failOn(MemorySecureStorage::Operation::Read);
        const auto identity = run(service(m_server->baseUrl()));
        QVERIFY(identity->done);
        QVERIFY(identity->error);
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, std::rethrow_exception(identity->error));
        // Without this the second lookup could fail on the secure store again and never show the
        // token failure.
        m_secure->clearFailures();

        m_prefs->failOn("playback_token");
        const auto token = run(service(m_server->baseUrl()));
        QVERIFY(token->done);
        QVERIFY_THROWS_EXCEPTION(PreferencesStoreException, std::rethrow_exception(token->error));
        // Covers both lookups: each failed before anything was sent.
        QCOMPARE(m_server->requestCount(), 0);
    }

private:
    // Builds a new service for each call and drops the previous one. `silent` stays null unless a
    // test wants to share the record of unanswered servers.
    DeviceXtreamConfigService &service(const QString &defaultBaseUrl, std::shared_ptr<UnansweredHosts> silent = nullptr)
    {
        DeviceXtreamConfigOptions options;
        options.defaultBaseUrl = defaultBaseUrl;
        options.unansweredHosts = std::move(silent);
        // Identity and preferences use the same secure store as the test, so a failure switched on
        // in `m_secure` reaches the service.
        auto identity = std::make_shared<DeviceIdentityService>(m_secure);
        // The configured address is read here, at the moment of building; changing the environment
        // later does not affect this client.
        auto apiClient = std::make_shared<ApiClient>(AppConfig::apiBaseUrlOrEmpty(), m_clock.get());
        auto prefs = std::make_shared<AppPrefs>(m_prefs, m_secure);
        m_service = std::make_unique<DeviceXtreamConfigService>(identity, apiClient, prefs, options);
        return *m_service;
    }
    std::shared_ptr<ConfigOutcome> run(DeviceXtreamConfigService &service)
    {
        auto out = std::make_shared<ConfigOutcome>();
        // The task is not kept: the coroutine runs on by itself and fills `out`, which the wait
        // below polls.
        capture(service.fetchForCurrentDevice(), out, m_clock.get());
        // Moves the virtual clock on when the sockets have nothing to deliver, so a limit of 10 s
        // passes without a real wait.
        TestSupport::waitWithVirtualTime([out] { return out->done; }, *m_clock, m_log.get());
        return out;
    }

    std::unique_ptr<TestSupport::LogCapture> m_log;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<ClockOverride> m_override;
    std::unique_ptr<ScriptedHttpServer> m_server;
    // The second server: the configured address in some tests, the default or the target of a
    // redirect in others.
    std::unique_ptr<ScriptedHttpServer> m_other;
    // Shared with the service and not handed over, so that a test can change contents or switch on
    // failures while the service uses it.
    std::shared_ptr<MemorySecureStorage> m_secure;
    std::shared_ptr<MemoryPreferencesStore> m_prefs;
    std::unique_ptr<DeviceXtreamConfigService> m_service;
};

QTEST_GUILESS_MAIN(TestDeviceXtreamConfigService)
#include "tst_device_xtream_config_service.moc"
