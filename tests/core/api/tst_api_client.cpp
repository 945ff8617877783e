/*
 * Checks ApiClient and its diagnostic interceptor by sending real requests to a scripted server,
 * then comparing what that server received with what the diagnostic sink was told. The key and
 * redaction rules are also called directly, without any traffic. The last tests write env files
 * into a temp folder, load them through AppConfig and read the base URL back. AppConfig keeps the
 * loaded values between calls, so each load has to come right before the compare that depends on
 * it.
 */
#include "config/app_config.h"
#include "core/api/api_client.h"
#include "platform/async/clock.h"
#include "platform/http/http_engine.h"
#include "support/scripted_http_server.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

#include <QtTest>

namespace {
// One call of the diagnostic sink, copied so that the tests can inspect it after the request has
// ended.
struct Record {
    QString title;
    QVariantMap fields;
};
} // namespace

class TestApiClient : public QObject {
    Q_OBJECT
private slots:
    void sensitiveKeys_data();
    void sensitiveKeys();
    void redaction();
    void baseUrlNormalisation_data();
    void baseUrlNormalisation();
    void sendsJsonHeadersAndRecordsRedactedTraffic();
    void failuresReachCallerUnchanged();
    void apiBaseUrl_data();
    void apiBaseUrl();
    void missingOrEmptyEnvFileGivesEmpty();
};

void TestApiClient::sensitiveKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("sensitive");
    // The outer blanks and odd capitals show that a key is trimmed and compared without regard to
    // case.
    QTest::newRow("Authorization any case") << " AuthoriZation " << true;
    QTest::newRow("cookie") << "Cookie" << true;
    QTest::newRow("set-cookie") << "set-cookie" << true;
    QTest::newRow("x-api-key") << "X-API-Key" << true;
    QTest::newRow("api-key") << "api-key" << true;
    // From here the match is on a part of the key. clientSecret also needs the case ignored, as
    // its part is written Secret.
    QTest::newRow("contains token") << "access_token" << true;
    QTest::newRow("contains secret") << "clientSecret" << true;
    QTest::newRow("contains password") << "new_password" << true;
    QTest::newRow("username") << "username" << false;
    // Near misses: apikey lacks the dash of api-key and holds none of the words token, secret or
    // password, so its value stays readable.
    QTest::newRow("apikey without dash") << "apikey" << false;
    QTest::newRow("accept") << "Accept" << false;
}

void TestApiClient::sensitiveKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, sensitive);
    QCOMPARE(ApiDiagnosticInterceptor::isSensitiveKey(key), sensitive);
}

void TestApiClient::redaction()
{
    const QString longText(5000, QLatin1Char('a'));
    // Mixes the shapes that redaction has to walk: a sensitive key over plain text, one over a
    // map, one inside a map inside a list, and harmless values that must come out as they went in.
    const QVariantMap body{
        {"username", "bob"},
        {"password", "hunter2"},
        {"clientSecret", QVariantMap{{"a", 1}}},
        {"items", QVariantList{QVariantMap{{"token", "t"}, {"n", 2}}, "x", QVariant()}},
        {"long", longText},
        {"count", 3},
        {"flag", true},
        {"nothing", QVariant()},
    };
    const QVariantMap out = ApiDiagnosticInterceptor::redact(body).toMap();
    QCOMPARE(out.value("username"), QVariant("bob"));
    QCOMPARE(out.value("password"), QVariant("<redacted>"));
    // The inner key "a" is harmless, so it is the parent key that hides the whole map.
    QCOMPARE(out.value("clientSecret"), QVariant("<redacted>"));
    const QVariantList items = out.value("items").toList();
    // Redaction goes down through the list into its map, and hides the token while its neighbour n
    // survives.
    QCOMPARE(items.at(0).toMap().value("token"), QVariant("<redacted>"));
    QCOMPARE(items.at(0).toMap().value("n"), QVariant(2));
    QCOMPARE(items.at(1), QVariant("x"));
    // A null entry keeps its place; dropping it would shift the entries after it.
    QVERIFY(items.at(2).isNull());
    // The marker is added after the cut, so 5000 characters become 4000 plus the 14 of the marker,
    // 4014 in all.
    QCOMPARE(out.value("long").toString(), QString(4000, QLatin1Char('a')) + "...[truncated]");
    QCOMPARE(out.value("count"), QVariant(3));
    QCOMPARE(out.value("flag"), QVariant(true));
    QVERIFY(out.value("nothing").isNull());
    // A list under a sensitive key is replaced whole.
    QCOMPARE(ApiDiagnosticInterceptor::redact(QVariantList{1, 2}, "refresh_token"), QVariant("<redacted>"));
    // Exactly 4000 characters is the longest text left alone. A limit that was off by one would
    // add the marker and change the size.
    QCOMPARE(ApiDiagnosticInterceptor::redact(QString(4000, 'b')).toString().size(), 4000);
    // Other objects become plain JSON copies.
    QCOMPARE(ApiDiagnosticInterceptor::redact(QVariant::fromValue(QUrl("http://x"))).toString(),
             QStringLiteral("http://x"));
}

void TestApiClient::baseUrlNormalisation_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The blank after the slashes must be trimmed first, or the slashes would not be at the end of
    // the text when they are stripped.
    QTest::newRow("trailing slashes") << " https://prov.example/api/// "
                                      << "https://prov.example/api";
    QTest::newRow("plain") << "http://prov.example"
                           << "http://prov.example";
    QTest::newRow("empty") << ""
                           << "";
}

void TestApiClient::baseUrlNormalisation()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    ApiClient client(input);
    QCOMPARE(client.baseUrl(), expected);
    // The setter must normalise just as the constructor does. In the empty row it receives "  ///
    // ", which has to shrink to an empty text.
    client.setBaseUrl(QStringLiteral("  ") + expected + "/// ");
    QCOMPARE(client.baseUrl(), expected);
}

void TestApiClient::sendsJsonHeadersAndRecordsRedactedTraffic()
{
    ScriptedHttpServer server;
    // The reply carries one secret in its body and one in a header, so both places are tested for
    // redaction.
    server.on("GET", "/api/v1/device/xtream",
              ScriptedResponse::json("{\"username\":\"u\",\"password\":\"p\",\"server\":\"http://s\"}")
                  .withHeader("Set-Cookie", "sid=1"));
    // This slash and the leading one of the request URL meet when the two are joined; normalising
    // the base URL keeps the path at a single slash.
    ApiClient client(server.baseUrl() + "/");
    QList<Record> records;
    // The sink holds a reference to records and must be set before the request is sent, since the
    // first record describes the outgoing request.
    client.diagnostics()->setSink([&](const QString &title, const QVariantMap &fields) {
        records.append({title, fields});
    });

    HttpRequest request;
    // The URL has no scheme or host, so the client has to complete it from its base URL.
    request.url = QUrl("/api/v1/device/xtream?device_token=abc&mode=full");
    request.headers = {{"Authorization", "Bearer secret-token"}};
    // waitFor runs a nested event loop until the task ends, and rethrows if the request failed.
    const HttpResponse response = QCoro::waitFor(client.httpClient()->send(request));
    QCOMPARE(response.statusCode, 200);

    const RecordedRequest sent = server.requests().first();
    // The request sets neither this header nor Content-Type, so both must have been added by the
    // client.
    QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    // The server must still get the real token: redaction applies to the diagnostic copy and not
    // to the request itself.
    QCOMPARE(sent.header("Authorization"), QByteArray("Bearer secret-token"));

    // One record for the request, then one for the reply. A failed compare returns from the
    // function, which protects the indexing below.
    QCOMPARE(records.size(), 2);
    // The host in the title shows that the URL was already completed when it was recorded.
    QVERIFY(records[0].title.startsWith("GET http://127.0.0.1:"));
    QCOMPARE(records[0].fields.value("method"), QVariant("GET"));
    const QVariantMap headers = records[0].fields.value("headers").toMap();
    QCOMPARE(headers.value("Authorization"), QVariant("<redacted>"));
    const QVariantMap query = records[0].fields.value("query").toMap();
    QCOMPARE(query.value("device_token"), QVariant("<redacted>"));
    QCOMPARE(query.value("mode"), QVariant("full"));
    QCOMPARE(records[1].fields.value("statusCode"), QVariant(200));
    const QVariantMap body = records[1].fields.value("body").toMap();
    QCOMPARE(body.value("username"), QVariant("u"));
    QCOMPARE(body.value("password"), QVariant("<redacted>"));
    QCOMPARE(records[1].fields.value("headers").toMap().value("Set-Cookie"), QVariant("<redacted>"));
    for (const Record &r : records) {
        QVERIFY(!r.title.contains("secret-token"));
        // Searching the whole record as JSON also finds the token in a field that has no check of
        // its own.
        QVERIFY(!QJsonDocument::fromVariant(r.fields).toJson().contains("secret-token"));
    }
}

void TestApiClient::failuresReachCallerUnchanged()
{
    ScriptedHttpServer server;
    // A failing status with a JSON body, so that the error record has something to redact as well.
    server.on("GET", "/x", ScriptedResponse::json("{\"error\":\"no\",\"token\":\"t\"}", 405));
    ApiClient client(server.baseUrl());
    QList<Record> records;
    client.diagnostics()->setSink([&](const QString &title, const QVariantMap &fields) {
        records.append({title, fields});
    });
    HttpRequest request;
    request.url = server.url("/x?password=pw");
    bool done = false;
    // Both stay empty unless an HttpException is caught, so a request that wrongly succeeds fails
    // the compares below.
    std::optional<HttpFailureKind> kind;
    std::optional<int> status;
    // The lambda must stay a named object. Its coroutine reads the captures through the lambda
    // after it resumes, and a temporary would be gone by then.
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await client.httpClient()->send(request);
        } catch (const HttpException &e) {
            kind = e.kind();
            status = e.statusCode();
        }
        // Reached after success and after an HttpException. Another exception type skips it, and
        // the wait below then runs out after 10 seconds.
        done = true;
    };
    // A QCoro task starts at once and runs on when its Task object is dropped, so done is the
    // signal to wait for.
    run();
    QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
    QCOMPARE(kind, std::optional(HttpFailureKind::badResponse));
    QCOMPARE(status, std::optional<int>(405));
    QCOMPARE(records.size(), 2);
    // The word password does not contain "pw", so this matches the secret value and not the name
    // of the parameter.
    QVERIFY(!records[1].title.contains("pw"));
    QCOMPARE(records[1].fields.value("type"), QVariant("badResponse"));
    QCOMPARE(records[1].fields.value("statusCode"), QVariant(405));
    QCOMPARE(records[1].fields.value("responseBody").toMap().value("token"), QVariant("<redacted>"));
    QCOMPARE(records[1].fields.value("responseBody").toMap().value("error"), QVariant("no"));
}

void TestApiClient::apiBaseUrl_data()
{
    QTest::addColumn<QString>("envText");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "API_BASE_URL=https://prov.example"
                           << "https://prov.example";
    // The quotes have to go before the slashes can be stripped, as the closing quote is the last
    // character.
    QTest::newRow("trailing slashes") << "API_BASE_URL=\"https://prov.example/api//\""
                                      << "https://prov.example/api";
    // The export prefix, the comment and the trailing slash are all removed, which leaves the port
    // as the end of the address.
    QTest::newRow("export and comment") << "export API_BASE_URL=http://10.0.0.2:8080/ # lab"
                                        << "http://10.0.0.2:8080";
    // The scheme is checked without regard to case, but the address is returned as written.
    QTest::newRow("upper-case scheme") << "API_BASE_URL=HTTPS://prov.example"
                                       << "HTTPS://prov.example";
    QTest::newRow("no scheme") << "API_BASE_URL=prov.example"
                               << "";
    QTest::newRow("ftp") << "API_BASE_URL=ftp://prov.example"
                         << "";
    // An accepted scheme is not enough; without a host the result is empty.
    QTest::newRow("no host") << "API_BASE_URL=http://"
                             << "";
    QTest::newRow("empty value") << "API_BASE_URL="
                                 << "";
    QTest::newRow("other keys only") << "OTHER=http://x"
                                     << "";
}

void TestApiClient::apiBaseUrl()
{
    QFETCH(QString, envText);
    QFETCH(QString, expected);
    TestSupport::TempFolder folder;
    QVERIFY(folder.writeFile(".env", envText.toUtf8() + "\n"));
    // The rows share one process, so a row that expects an empty address also shows that the
    // address of the row before was not kept.
    AppConfig::loadEnvironment(folder.filePath(".env"));
    QCOMPARE(AppConfig::apiBaseUrlOrEmpty(), expected);
}

void TestApiClient::missingOrEmptyEnvFileGivesEmpty()
{
    TestSupport::TempFolder folder;
    AppConfig::loadEnvironment(folder.filePath("missing.env"));
    QCOMPARE(AppConfig::apiBaseUrlOrEmpty(), QString());
    // An empty file differs from a missing one: it opens, but has no lines to parse.
    QVERIFY(folder.writeFile("empty.env", QByteArray()));
    AppConfig::loadEnvironment(folder.filePath("empty.env"));
    QCOMPARE(AppConfig::apiBaseUrlOrEmpty(), QString());
    // The shipped asset loads and holds no address in the standard build.
    AppConfig::loadEnvironment(TestSupport::sourceDir() + "/assets/.env");
    QCOMPARE(AppConfig::apiBaseUrlOrEmpty(), QString());
    // Holds for a build set up without an address; a build that carries one fails here.
    QCOMPARE(AppConfig::buildTimeApiBaseUrl(), QString());
}

// Creates a QCoreApplication, which gives the sockets an event loop without a display. The moc
// include follows because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
