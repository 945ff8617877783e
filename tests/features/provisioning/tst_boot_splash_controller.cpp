#include <QtTest>

#include "features/provisioning/app_prefs.h"
#include "features/provisioning/boot_splash_controller.h"
#include "features/provisioning/device_playlist_http.h"
#include "features/provisioning/unanswered_hosts.h"
#include "platform/async/clock.h"
#include "platform/store/memory_preferences_store.h"
#include "platform/store/memory_secure_storage.h"
#include "platform/system/secure_random.h"
#include "support/log_capture.h"
#include "support/scripted_http_server.h"
#include "support/virtual_time.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace {

const QString kToken = QStringLiteral("bt-Tk-9051-Lp3x");
const QString kOld = QStringLiteral("http://old.example.test/list.m3u");

struct Outcome {
    bool done = false;
    std::optional<BootRoute> route;
    std::exception_ptr error;
    qint64 finishedAtMs = -1;
};

QCoro::Task<> capture(QCoro::Task<BootRoute> task, std::shared_ptr<Outcome> out, Clock *clock)
{
    try {
        out->route = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->finishedAtMs = clock->nowMs();
    out->done = true;
}

ScriptedResponse jsonReply(int status, const QByteArray &body) { return ScriptedResponse::json(body, status); }

} // namespace

Q_DECLARE_METATYPE(BootRoute)

class TestBootSplashController : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_log = std::make_unique<TestSupport::LogCapture>(); }
    void cleanupTestCase()
    {
        QVERIFY(!m_log->lines().isEmpty());
        const QStringList leaks = m_log->linesRevealing({kToken});
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QLatin1Char('\n'))));
        m_log.reset();
    }
    void init()
    {
        m_clock = std::make_unique<VirtualClock>();
        m_override = std::make_unique<ClockOverride>(*m_clock);
        m_server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(m_server->isListening());
        m_prefs = std::make_shared<MemoryPreferencesStore>(
            QVariantMap{{"m3u_url_server", kOld}, {"playback_token", QString(kToken)}});
        m_secure = std::make_shared<MemorySecureStorage>();
        m_silent = std::make_shared<UnansweredHosts>();
    }
    void cleanup()
    {
        m_server.reset();
        m_override.reset();
        m_clock.reset();
    }

    void decisionTable_data()
    {
        QTest::addColumn<ScriptedResponse>("reply");
        QTest::addColumn<BootRoute>("route");
        QTest::addColumn<QString>("stored"); // null: removed
        QTest::addColumn<int>("requests");
        QTest::newRow("200 with a URL inside data")
            << jsonReply(200, "{\"data\":{\"m3u_url\":\" https://p.example.test/get.php?type=m3u \"}}")
            << BootRoute::serverPlaylist << "https://p.example.test/get.php?type=m3u" << 1;
        QTest::newRow("200 with a top-level URL") << jsonReply(200, "{\"m3u_url\":\"http://p.example.test/a.m3u\"}")
                                                  << BootRoute::serverPlaylist << "http://p.example.test/a.m3u" << 1;
        // Panels hand out links with the password as typed, spaces and all.
        QTest::newRow("200 with a raw space in the password")
            << jsonReply(200, "{\"m3u_url\":\"http://p.example.test/get.php?username=u&password=pa ss&type=m3u\"}")
            << BootRoute::serverPlaylist << "http://p.example.test/get.php?username=u&password=pa ss&type=m3u" << 1;
        QTest::newRow("200 with raw brackets and a caret in the path")
            << jsonReply(200, "{\"m3u_url\":\"https://p.example.test/lists/my list^[1].m3u\"}")
            << BootRoute::serverPlaylist << "https://p.example.test/lists/my list^[1].m3u" << 1;
        QTest::newRow("200 with a space in the host counts as none")
            << jsonReply(200, "{\"m3u_url\":\"http://p example.test/a.m3u\"}") << BootRoute::fallback << QString() << 1;
        QTest::newRow("200 with a blank URL")
            << jsonReply(200, "{\"m3u_url\":\"  \"}") << BootRoute::fallback << QString() << 1;
        QTest::newRow("200 without a URL") << jsonReply(200, "{\"ok\":true}") << BootRoute::fallback << QString() << 1;
        QTest::newRow("200 with a file URL counts as none")
            << jsonReply(200, "{\"m3u_url\":\"file:///etc/passwd\"}") << BootRoute::fallback << QString() << 1;
        QTest::newRow("200 with a script URL counts as none")
            << jsonReply(200, "{\"m3u_url\":\"javascript:alert(1)\"}") << BootRoute::fallback << QString() << 1;
        QTest::newRow("200 with a host-less URL counts as none")
            << jsonReply(200, "{\"m3u_url\":\"http:/../x.m3u\"}") << BootRoute::fallback << QString() << 1;
        QTest::newRow("401") << jsonReply(401, "{\"m3u_url\":\"http://p.example.test/a\"}") << BootRoute::fallback
                             << QString() << 1;
        QTest::newRow("403") << ScriptedResponse::statusOnly(403) << BootRoute::fallback << QString() << 1;
        QTest::newRow("404 with a URL still removes")
            << jsonReply(404, "{\"m3u_url\":\"http://p.example.test/a\"}") << BootRoute::fallback << QString() << 1;
        QTest::newRow("500 with a URL keeps the stored one")
            << jsonReply(500, "{\"m3u_url\":\"http://p.example.test/new\"}") << BootRoute::fallback << kOld << 3;
        QTest::newRow("500 without a URL removes")
            << ScriptedResponse::statusOnly(500) << BootRoute::fallback << QString() << 3;
        QTest::newRow("400 with a file URL removes")
            << jsonReply(400, "{\"m3u_url\":\"file:///x\"}") << BootRoute::fallback << QString() << 1;
        QTest::newRow("three time-outs remove") << ScriptedResponse::hang() << BootRoute::fallback << QString() << 3;
    }
    void decisionTable()
    {
        QFETCH(ScriptedResponse, reply);
        QFETCH(BootRoute, route);
        QFETCH(QString, stored);
        QFETCH(int, requests);
        m_server->on("GET", ApiService::requestPath(), reply);
        BootSplashController controller(std::make_shared<AppPrefs>(m_prefs, m_secure), apiService());
        QSignalSpy chosen(&controller, &BootSplashController::routeChosen);
        const auto out = run(controller);
        QVERIFY(out->done);
        QVERIFY(!out->error);
        QCOMPARE(*out->route, route);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toBool(), route == BootRoute::serverPlaylist);
        QVERIFY(controller.hasNavigated());
        const std::optional<QString> kept = storedServerUrl();
        QCOMPARE(kept.value_or(QString()), stored);
        QCOMPARE(kept.has_value(), !stored.isNull());
        QVERIFY(!m_prefs->values().contains("m3u_url_server"));
        QCOMPARE(m_server->requestCount(), requests);
        if (reply.neverReply)
            QCOMPARE(out->finishedAtMs, qint64(3 * 15000 + 617 + 1403)); // about 47 s of progress indicator
        // Only a server that let the request run out of time is skipped by later requests.
        QCOMPARE(m_silent->isSilent(QUrl(m_server->baseUrl())), reply.neverReply);
        // Navigation happens once: a second run announces nothing more.
        const auto again = run(controller);
        QVERIFY(again->done);
        QCOMPARE(chosen.count(), 1);
    }

    // Without a token: no request, the auth gate at once, the stored playlist untouched.
    void noToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("none") << QString();
        QTest::newRow("blank") << "   ";
    }
    void noToken()
    {
        QFETCH(QString, token);
        QVariantMap values{{"m3u_url_server", kOld}};
        if (!token.isNull())
            values.insert("playback_token", token);
        m_prefs->setValues(values);
        BootSplashController controller(std::make_shared<AppPrefs>(m_prefs, m_secure), apiService());
        QSignalSpy chosen(&controller, &BootSplashController::routeChosen);
        controller.start();
        QTRY_COMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toBool(), false);
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(storedServerUrl().value_or(QString()), kOld);
        QVERIFY(m_log->lines().contains(QStringLiteral("[Boot] startup state: tokenExists=false")));
    }

    // A failing preferences store still opens the auth gate.
    void failingStoreOpensTheGate()
    {
        m_prefs->failOn("playback_token");
        BootSplashController controller(std::make_shared<AppPrefs>(m_prefs, m_secure), apiService());
        QSignalSpy chosen(&controller, &BootSplashController::routeChosen);
        const auto out = run(controller);
        QVERIFY(out->done);
        QVERIFY(out->error);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toBool(), false);
    }

    // A flow that ends after the screen has gone does nothing.
    void screenGoneBeforeTheReply()
    {
        m_server->on("GET", ApiService::requestPath(),
                     jsonReply(200, "{\"m3u_url\":\"http://p.example.test/a\"}").withDelayBeforeHeaders(2s));
        auto controller =
            std::make_unique<BootSplashController>(std::make_shared<AppPrefs>(m_prefs, m_secure), apiService());
        QSignalSpy chosen(controller.get(), &BootSplashController::routeChosen);
        controller->start();
        QTRY_COMPARE(m_server->requestCount(), 1);
        controller.reset();
        m_clock->advance(3s);
        QTest::qWait(50);
        QCOMPARE(chosen.count(), 0);
    }

private:
    // The server playlist as the live catalogue reads it (the link lives in the secure store).
    std::optional<QString> storedServerUrl()
    {
        AppPrefs prefs(m_prefs, m_secure);
        return QCoro::waitFor(prefs.getServerM3uUrl());
    }
    std::shared_ptr<ApiService> apiService()
    {
        DevicePlaylistOptions options;
        options.baseUrl = m_server->baseUrl();
        options.unansweredHosts = m_silent;
        return std::make_shared<ApiService>(
            nullptr, std::make_shared<FakeSecureRandom>(QByteArray(1, 'x'), QList<quint32>{17, 203}), options,
            m_clock.get());
    }
    std::shared_ptr<Outcome> run(BootSplashController &controller)
    {
        auto out = std::make_shared<Outcome>();
        capture(controller.runBootFlow(), out, m_clock.get());
        TestSupport::waitWithVirtualTime([out] { return out->done; }, *m_clock, m_log.get());
        return out;
    }

    std::unique_ptr<TestSupport::LogCapture> m_log;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<ClockOverride> m_override;
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::shared_ptr<MemoryPreferencesStore> m_prefs;
    std::shared_ptr<MemorySecureStorage> m_secure;
    std::shared_ptr<UnansweredHosts> m_silent;
};

QTEST_GUILESS_MAIN(TestBootSplashController)
#include "tst_boot_splash_controller.moc"
