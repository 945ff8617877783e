#include "platform/async/clock.h"
#include "support/fake_http_client.h"

#include <QCoroTask>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

QCoro::Task<QString> kindOf(QCoro::Task<HttpResponse> task)
{
    try {
        const HttpResponse response = co_await std::move(task);
        co_return QStringLiteral("ok %1").arg(response.statusCode);
    } catch (const HttpException &e) {
        co_return httpFailureKindName(e.kind()) + QStringLiteral(" %1").arg(e.statusCode().value_or(0));
    }
}

} // namespace

// The fake answers callers as the engine would: statuses checked, JSON parsed, failures typed.
class TstFakeHttpClient : public QObject {
    Q_OBJECT

private slots:
    void answersLikeTheEngine()
    {
        FakeHttpClient client([](const HttpRequest &request) -> HttpResponse {
            const QString path = request.url.path();
            if (path == QLatin1String("/down")) {
                throw FakeHttpClient::failure(HttpFailureKind::connectionError, request);
            }
            if (path == QLatin1String("/missing")) {
                return FakeHttpClient::text("<h1>404</h1>", 404, "text/html");
            }
            if (path == QLatin1String("/broken")) {
                return FakeHttpClient::json("{");
            }
            return FakeHttpClient::json("{\"ok\":true}");
        });
        HttpRequest request;
        request.url = QUrl(QStringLiteral("http://h/ok"));
        QCOMPARE(QCoro::waitFor(kindOf(client.send(request))), QStringLiteral("ok 200"));
        request.url = QUrl(QStringLiteral("http://h/missing"));
        QCOMPARE(QCoro::waitFor(kindOf(client.send(request))), QStringLiteral("badResponse 404"));
        QCOMPARE(QCoro::waitFor(kindOf(client.request("GET", request.url))), QStringLiteral("ok 404"));
        request.url = QUrl(QStringLiteral("http://h/broken"));
        QCOMPARE(QCoro::waitFor(kindOf(client.send(request))), QStringLiteral("unknown 200"));
        request.url = QUrl(QStringLiteral("http://h/down"));
        QCOMPARE(QCoro::waitFor(kindOf(client.send(request))), QStringLiteral("connectionError 0"));
        QCOMPARE(client.requests().size(), 5);
    }

    void latencyInVirtualTime()
    {
        VirtualClock clock;
        ClockOverride use(clock);
        FakeHttpClient client([](const HttpRequest &) { return FakeHttpClient::json("[]"); });
        client.setLatency(3s);
        HttpRequest request;
        request.url = QUrl(QStringLiteral("http://h/"));
        auto task = kindOf(client.send(request));
        clock.advance(2999ms);
        QVERIFY(!task.isReady());
        clock.advance(1ms);
        QCOMPARE(QCoro::waitFor(task), QStringLiteral("ok 200"));
    }
};

QTEST_GUILESS_MAIN(TstFakeHttpClient)
#include "tst_fake_http_client.moc"
