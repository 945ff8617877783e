// The libmpv backend against a real local HTTP server, and its video item on a real OpenGL
// window (run on Xvfb). Clips come from tests/fixtures/media (see make_clips.sh there).

#include "platform/media/mpv_video_engine.h"
#include "platform/media/mpv_video_item.h"
#include "presentation/playback/state_error.h"
#include "presentation/playback/video_player_adapter.h"
#include "support/scripted_http_server.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <clocale>

#include "qml_module_import.h"

using namespace std::chrono_literals;

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(TestSupport::sourceDir() + QStringLiteral("/tests/fixtures/media/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("test clip missing");
    return file.readAll();
}

// Runs a task to its end on a nested event loop and hands back its failure, if any.
// (QCoro::waitFor itself never returns when the task throws.)
std::exception_ptr runTask(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::waitFor([](QCoro::Task<> t, std::exception_ptr &out) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            out = std::current_exception();
        }
    }(std::move(task), error));
    return error;
}

template <typename E>
std::optional<E> failureAs(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const E &e) {
        return e;
    } catch (...) {}
    return std::nullopt;
}

bool isRed(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
bool isBlue(QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; }

} // namespace

class TestGlMpvVideoEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        std::setlocale(LC_NUMERIC, "C");
        m_server.on("GET", QStringLiteral("/clip.mp4"),
                    ScriptedResponse::bytes(fixture(QStringLiteral("two_colour_2s.mp4")), "video/mp4"));
        m_server.on(
            "GET", QStringLiteral("/hls/index.m3u8"),
            ScriptedResponse::bytes(fixture(QStringLiteral("hls/index.m3u8")), "application/vnd.apple.mpegurl"));
        for (const QString &segment : {QStringLiteral("seg0.ts"), QStringLiteral("seg1.ts")})
            m_server.on("GET", QStringLiteral("/hls/") + segment,
                        ScriptedResponse::bytes(fixture(QStringLiteral("hls/") + segment), "video/mp2t"));
        m_server.on("GET", QStringLiteral("/hang.mp4"), ScriptedResponse::hang());
        QVERIFY(m_server.isListening());
    }

    void init() { m_server.clearRequests(); }

    void opensPausedPlaysAndEndsWithTheRequestHeaders()
    {
        const VideoHttpHeaders headers{{QStringLiteral("User-Agent"), QStringLiteral("OrvaneTest/1.0")},
                                       {QStringLiteral("Referer"), QStringLiteral("http://example.test/a,b")},
                                       {QStringLiteral("X-List"), QStringLiteral("one, two; three")}};
        auto handle = VideoPlayerController::networkUrl(m_server.url(QStringLiteral("/clip.mp4")), headers,
                                                        VideoViewType::textureView, VideoFormat::other);
        QVERIFY(qobject_cast<MpvVideoEngine *>(handle->engine()));
        QVERIFY(!handle->value().isInitialized);

        QVERIFY(!runTask(handle->initialize()));
        const VideoPlayerValue opened = handle->value();
        QVERIFY(opened.isInitialized);
        QVERIFY(!opened.isPlaying);
        QVERIFY(!opened.hasError());
        QCOMPARE(opened.size, QSizeF(160, 90));
        QVERIFY2(opened.duration >= 1900ms && opened.duration <= 2100ms,
                 qPrintable(QString::number(opened.duration.count())));

        QVERIFY(m_server.requestCount() >= 1);
        const RecordedRequest first = m_server.requests().first();
        QCOMPARE(first.header("User-Agent"), QByteArray("OrvaneTest/1.0"));
        QCOMPARE(first.header("Referer"), QByteArray("http://example.test/a,b"));
        QCOMPARE(first.header("X-List"), QByteArray("one, two; three"));

        // Position updates are throttled (about every 200 ms), not one per frame.
        QList<std::chrono::microseconds> positions;
        QObject recording; // ends the connection before the list goes out of scope
        connect(handle.get(), &VideoPlayerController::valueChanged, &recording, [&] {
            if (positions.isEmpty() || positions.last() != handle->value().position)
                positions.append(handle->value().position);
        });
        QVERIFY(!runTask(handle->play()));
        QVERIFY(handle->value().isPlaying);
        QTRY_VERIFY_WITH_TIMEOUT(handle->value().position > 0us, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!handle->value().isPlaying, 8000);
        const VideoPlayerValue ended = handle->value();
        QCOMPARE(ended.position, ended.duration);
        QVERIFY(!ended.isBuffering);
        QVERIFY(!ended.hasError());
        QVERIFY2(positions.size() >= 3 && positions.size() <= 16, qPrintable(QString::number(positions.size())));

        // Playing an ended stream starts it again from the beginning.
        QVERIFY(!runTask(handle->play()));
        QTRY_VERIFY_WITH_TIMEOUT(handle->value().isPlaying && handle->value().position < 1500ms, 3000);

        QVERIFY(!runTask(handle->dispose()));
    }

    void anHlsPlaylistOpensWithItsSegmentsThroughTheProtocolWhitelist()
    {
        const VideoHttpHeaders headers{{QStringLiteral("User-Agent"), QStringLiteral("OrvaneTest/1.0")},
                                       {QStringLiteral("X-Token"), QStringLiteral("t,1")}};
        auto handle = VideoPlayerController::networkUrl(m_server.url(QStringLiteral("/hls/index.m3u8")), headers,
                                                        VideoViewType::textureView, VideoFormat::hls);
        QVERIFY(!runTask(handle->initialize()));
        QCOMPARE(handle->value().size, QSizeF(160, 90));
        QVERIFY(handle->value().duration >= 1900ms);
        bool segmentSeen = false;
        for (const RecordedRequest &request : m_server.requests()) {
            if (!request.path.endsWith(QLatin1String(".ts")))
                continue;
            segmentSeen = true;
            QCOMPARE(request.header("User-Agent"), QByteArray("OrvaneTest/1.0"));
            QCOMPARE(request.header("X-Token"), QByteArray("t,1"));
        }
        QVERIFY(segmentSeen);
        runTask(handle->dispose());
    }

    void aPlaylistCannotReachLocalFiles()
    {
        const QString local =
            QUrl::fromLocalFile(TestSupport::sourceDir() + "/tests/fixtures/media/hls/seg0.ts").toString();
        m_server.on("GET", QStringLiteral("/local.m3u8"),
                    ScriptedResponse::bytes("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + local.toUtf8()
                                                + "\n#EXTINF:1.0,\n" + local.toUtf8() + "\n#EXT-X-ENDLIST\n",
                                            "application/vnd.apple.mpegurl"));
        auto handle = VideoPlayerController::networkUrl(m_server.url(QStringLiteral("/local.m3u8")), {},
                                                        VideoViewType::textureView, VideoFormat::hls);
        const auto error = failureAs<VideoPlayerException>(runTask(handle->initialize()));
        QVERIFY(error);
        QVERIFY(!handle->value().isInitialized);
        runTask(handle->dispose());
    }

    void anEmptyHeaderSetKeepsTheEngineDefaults()
    {
        auto handle = VideoPlayerController::networkUrl(m_server.url(QStringLiteral("/clip.mp4")), {},
                                                        VideoViewType::textureView);
        QVERIFY(!runTask(handle->initialize()));
        QVERIFY(m_server.requestCount() >= 1);
        const QByteArray agent = m_server.requests().first().header("User-Agent");
        QVERIFY2(!agent.isEmpty() && agent != "OrvaneTest/1.0", agent.constData());
        runTask(handle->dispose());
    }

    void aMissingStreamFailsWithAPlatformError()
    {
        auto handle = VideoPlayerController::networkUrl(m_server.url(QStringLiteral("/missing.mp4")), {},
                                                        VideoViewType::textureView);
        const auto error = failureAs<VideoPlayerException>(runTask(handle->initialize()));
        QVERIFY(error);
        QCOMPARE(error->code(), QStringLiteral("VideoError"));
        QVERIFY(!error->message().isEmpty());
        QVERIFY2(error->details().contains(QStringLiteral("/missing.mp4")), qPrintable(error->details()));
        QVERIFY(!handle->value().isInitialized);
        QVERIFY(handle->value().hasError());
        runTask(handle->dispose());
    }

    void nonNetworkSchemesAreRefused_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("file") << QUrl::fromLocalFile(TestSupport::sourceDir()
                                                     + "/tests/fixtures/media/two_colour_2s.mp4");
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://127.0.0.1/clip.mp4"));
        QTest::newRow("no scheme") << QUrl(QStringLiteral("/tmp/clip.mp4"));
    }

    void nonNetworkSchemesAreRefused()
    {
        QFETCH(QUrl, url);
        auto handle = VideoPlayerController::networkUrl(url, {}, VideoViewType::textureView);
        const auto error = failureAs<VideoPlayerException>(runTask(handle->initialize()));
        QVERIFY(error);
        QVERIFY2(error->message().contains(QStringLiteral("scheme")), qPrintable(error->message()));
        QCOMPARE(m_server.requestCount(), 0);
        runTask(handle->dispose());
    }

    void disposalDuringInitialisationReturnsAtOnce()
    {
        auto handle = VideoPlayerController::networkUrl(m_server.url(QStringLiteral("/hang.mp4")), {},
                                                        VideoViewType::textureView);
        std::exception_ptr failure;
        bool finished = false;
        auto waiter = [](VideoPlayerControllerPtr h, std::exception_ptr &out, bool &done) -> QCoro::Task<> {
            try {
                co_await h->initialize();
            } catch (...) {
                out = std::current_exception();
            }
            done = true;
        }(handle, failure, finished);
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount() >= 1, 5000);
        QVERIFY(!finished);

        QElapsedTimer timer;
        timer.start();
        QVERIFY(!runTask(handle->dispose()));
        QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(finished, 1000);
        QVERIFY(failure);
    }

    void theVideoItemShowsTheClipsPicture()
    {
        auto handle = VideoPlayerController::networkUrl(m_server.url(QStringLiteral("/clip.mp4")), {},
                                                        VideoViewType::textureView);
        QVERIFY(!runTask(handle->initialize()));

        // Paused: the picture of the current position shows.
        QQuickView view;
        QQuickItem *player = showPlayer(view, handle.get());
        QVERIFY(player);
        auto *item = qvariant_cast<MpvVideoItem *>(player->property("videoItem"));
        QVERIFY(item);
        QCOMPARE(item->engine(), handle->engine());
        QTRY_VERIFY_WITH_TIMEOUT(item->hasFrame(), 5000);
        QImage frame;
        QTRY_VERIFY_WITH_TIMEOUT((frame = view.grabWindow(), isRed(frame.pixelColor(160, 20))), 3000);
        QVERIFY2(isBlue(frame.pixelColor(160, 160)), qPrintable(frame.pixelColor(160, 160).name()));

        // Once its handle is disposed the view shows nothing.
        QVERIFY(!runTask(handle->dispose()));
        QTRY_VERIFY(!player->isVisible());
        QCOMPARE(player->property("videoItem").value<QQuickItem *>(), nullptr);
    }

private:
    static QQuickItem *showPlayer(QQuickView &view, VideoPlayerController *handle)
    {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setColor(Qt::black);
        view.resize(320, 180);
        view.setSource(QUrl(QStringLiteral("qrc:/Orvane/src/presentation/playback/VideoPlayer.qml")));
        QQuickItem *player = view.rootObject();
        if (view.status() != QQuickView::Ready || !player)
            return nullptr;
        player->setProperty("controller", QVariant::fromValue(handle));
        view.show();
        if (!QTest::qWaitForWindowExposed(&view)
            || view.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            return nullptr;
        return player;
    }

private:
    ScriptedHttpServer m_server;
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestGlMpvVideoEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_mpv_video_engine.moc"
