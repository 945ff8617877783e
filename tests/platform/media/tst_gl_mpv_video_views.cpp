// Views of libmpv player handles on a real OpenGL window (run on Xvfb): any number of views show
// one handle, at once and in turn, for files and live streams; the first picture is drawn before
// a view asks; a render context that cannot be made is reported and tried again. Clips are made
// with ffmpeg when the test starts.

#include "platform/media/mpv_render_hub.h"
#include "platform/media/mpv_video_engine.h"
#include "platform/media/mpv_video_item.h"
#include "presentation/playback/video_player_adapter.h"
#include "support/media_clips.h"
#include "support/paced_stream_server.h"
#include "support/scripted_http_server.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QSet>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <mpv/render_gl.h>

#include <clocale>
#include <functional>
#include <memory>

#include "qml_module_import.h"

using namespace std::chrono_literals;
using TestSupport::hasMoved;
using TestSupport::isLit;

namespace {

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

void *glProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(QByteArray(name))) : nullptr;
}

// Side by side, `count` views of one handle, each 160 x 90.
const char *const kViews = R"(
import QtQuick
import Orvane
Row {
    id: row
    property var controller: null
    property int count: 1
    Repeater {
        model: row.count
        VideoPlayer { width: 160; height: 90; controller: row.controller }
    }
}
)";

} // namespace

class TestGlMpvVideoViews : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        std::setlocale(LC_NUMERIC, "C");
        m_qml.addImportPath(QStringLiteral("qrc:/"));
        const QByteArray mp4 = TestSupport::makeMovingClip(20, QStringLiteral("mp4"));
        const QByteArray ts = TestSupport::makeMovingClip(20, QStringLiteral("mpegts"));
        QVERIFY(!mp4.isEmpty() && !ts.isEmpty());
        m_server.on("GET", QStringLiteral("/moving.mp4"), ScriptedResponse::bytes(mp4, "video/mp4"));
        QVERIFY(m_server.isListening());
        m_live = std::make_unique<TestSupport::PacedStreamServer>(ts, ts.size() / 20);
        QVERIFY(m_live->isListening());
    }

    void twoViewsOfOneHandleBothShowThePicture()
    {
        auto handle = openedHandle(m_server.url(QStringLiteral("/moving.mp4")));
        QVERIFY(handle);
        // Paused: both views show the current picture.
        auto window = showViews(handle.get(), 2);
        QVERIFY(window);
        QImage frame;
        QTRY_VERIFY_WITH_TIMEOUT(
            (frame = window->grabWindow(), isLit(frame.pixelColor(80, 45)) && isLit(frame.pixelColor(240, 45))), 5000);
        // Playing: both follow the same moving picture.
        QVERIFY(!runTask(handle->play()));
        const QColor before = frame.pixelColor(240, 45);
        QTRY_VERIFY_WITH_TIMEOUT((frame = window->grabWindow(), hasMoved(before, frame.pixelColor(240, 45))), 5000);
        QVERIFY2(hasMoved(before, frame.pixelColor(80, 45)), qPrintable(frame.pixelColor(80, 45).name()));
        QVERIFY(!runTask(handle->dispose()));
    }

    void aViewOpenedAfterTheFirstClosedShowsTheMovingPicture_data()
    {
        QTest::addColumn<bool>("live");
        QTest::newRow("mp4 file") << false;
        QTest::newRow("live MPEG-TS") << true;
    }

    void aViewOpenedAfterTheFirstClosedShowsTheMovingPicture()
    {
        QFETCH(bool, live);
        auto handle = openedHandle(live ? m_live->url(QStringLiteral("/live/9.ts"))
                                        : m_server.url(QStringLiteral("/moving.mp4")));
        QVERIFY(handle);
        QVERIFY(!runTask(handle->play()));
        if (live)
            QCOMPARE(handle->value().duration, 0us);
        {
            auto first = showViews(handle.get(), 1);
            QVERIFY(first);
            QTRY_VERIFY_WITH_TIMEOUT(isLit(first->grabWindow().pixelColor(80, 45)), 5000);
        }
        QTest::qWait(300);

        auto second = showViews(handle.get(), 1);
        QVERIFY(second);
        QImage frame;
        QTRY_VERIFY_WITH_TIMEOUT((frame = second->grabWindow(), isLit(frame.pixelColor(80, 45))), 3000);
        const QColor before = frame.pixelColor(80, 45);
        const auto position = handle->value().position;
        QTRY_VERIFY_WITH_TIMEOUT((frame = second->grabWindow(), hasMoved(before, frame.pixelColor(80, 45))), 3000);
        QVERIFY(handle->value().isPlaying);
        QTRY_VERIFY_WITH_TIMEOUT(handle->value().position > position, 3000);
        QVERIFY(!runTask(handle->dispose()));
    }

    // A slow window may still sample the frame it took while the hub renders the next ones: that
    // texture is not rendered into until the window lets go of it (it showed as black flashes).
    void aFrameAViewStillDrawsIsNotRenderedInto()
    {
        auto handle = openedHandle(m_server.url(QStringLiteral("/moving.mp4")));
        QVERIFY(handle);
        auto window = showViews(handle.get(), 1);
        QVERIFY(window);
        QVERIFY(!runTask(handle->play()));
        auto *engine = qobject_cast<MpvVideoEngine *>(handle->engine());
        QVERIFY(engine);
        const std::shared_ptr<MpvRenderHub> hub = engine->renderHub();
        QVERIFY(hub);
        const auto peek = [&hub] {
            const MpvRenderHub::Frame frame = hub->takeFrame(-1);
            hub->releaseFrame(frame.slot);
            return frame;
        };
        QTRY_VERIFY_WITH_TIMEOUT(peek().texture != 0, 5000);
        const MpvRenderHub::Frame held = hub->takeFrame(-1);
        QVERIFY(held.slot >= 0);

        // Frames that follow, each taken and let go of at once, as a fast window would.
        const auto laterTextures = [&peek, &held](int frames) {
            QSet<unsigned int> textures;
            quint64 serial = held.serial;
            QElapsedTimer clock;
            clock.start();
            while (frames > 0 && clock.elapsed() < 10000) {
                const MpvRenderHub::Frame frame = peek();
                if (frame.serial != serial) {
                    serial = frame.serial;
                    textures.insert(frame.texture);
                    --frames;
                }
                QTest::qWait(5);
            }
            return frames == 0 ? textures : QSet<unsigned int>();
        };
        const QSet<unsigned int> whileHeld = laterTextures(12);
        QVERIFY(!whileHeld.isEmpty());
        QVERIFY2(!whileHeld.contains(held.texture), "a held frame was rendered into");

        // Let go of, it is used again: the hub does not grow a texture per frame.
        hub->releaseFrame(held.slot);
        const QSet<unsigned int> afterwards = laterTextures(12);
        QVERIFY(!afterwards.isEmpty());
        QVERIFY2(afterwards.size() <= 4, qPrintable(QString::number(afterwards.size())));
        QVERIFY(!runTask(handle->dispose()));
    }

    void aHandleOpenedWithoutAViewHasItsFirstPictureReady()
    {
        // The render context comes before the load: the video output starts on it, so no view
        // waits for the video chain to restart, and the picture is drawn before a view asks.
        auto handle = openedHandle(m_server.url(QStringLiteral("/moving.mp4")));
        QVERIFY(handle);
        auto *engine = qobject_cast<MpvVideoEngine *>(handle->engine());
        const std::shared_ptr<MpvRenderHub> hub = engine->renderHub();
        QVERIFY(hub);
        QCOMPARE(hub->state(), MpvRenderHub::State::ready);
        char *vo = mpv_get_property_string(engine->core()->handle(), "current-vo");
        const QByteArray currentVo(vo ? vo : "");
        mpv_free(vo);
        QCOMPARE(currentVo, QByteArray("libmpv"));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const MpvRenderHub::Frame frame = hub->takeFrame(-1);
                hub->releaseFrame(frame.slot);
                return frame.texture != 0 && frame.serial > 0;
            }(),
            5000);
        auto window = showViews(handle.get(), 1);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(isLit(window->grabWindow().pixelColor(80, 45)), 5000);
        QVERIFY(!runTask(handle->dispose()));
    }

    void aRenderContextThatCannotBeMadeIsReportedAndTriedAgain()
    {
        // Another render context holds the core (libmpv allows one per player) from before the
        // engine makes its own: the stream still opens, without a picture.
        QOffscreenSurface surface;
        surface.setFormat(QOpenGLContext::globalShareContext()->format());
        surface.create();
        QOpenGLContext context;
        context.setShareContext(QOpenGLContext::globalShareContext());
        QVERIFY(context.create() && context.makeCurrent(&surface));
        context.doneCurrent();
        mpv_render_context *blocker = nullptr;
        auto block = [&](MpvCore &core) {
            if (!context.makeCurrent(&surface))
                return;
            mpv_opengl_init_params glInit{};
            glInit.get_proc_address = &glProcAddress;
            char apiType[] = MPV_RENDER_API_TYPE_OPENGL;
            mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, apiType},
                                         {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
                                         {MPV_RENDER_PARAM_INVALID, nullptr}};
            if (mpv_render_context_create(&blocker, core.handle(), params) < 0)
                blocker = nullptr;
            context.doneCurrent();
        };
        auto handle = openedHandle(m_server.url(QStringLiteral("/moving.mp4")), block);
        QVERIFY(handle);
        QVERIFY(blocker);
        // Nobody asked for the picture yet: nothing to report.
        QVERIFY(!handle->hasError());

        QSignalSpy failures(handle.get(), &VideoPlayerController::renderFailed);
        {
            auto view = showViews(handle.get(), 1);
            QVERIFY(view);
            QTRY_COMPARE_WITH_TIMEOUT(failures.count(), 1, 5000);
            QVERIFY(failures.first().first().toString().startsWith(
                QStringLiteral("mpv render context could not be created")));
            QVERIFY(handle->hasError());
            QCOMPARE(handle->errorDescription(), failures.first().first().toString());
        }

        // Once the core is free again, the next view that attaches makes it.
        QVERIFY(context.makeCurrent(&surface));
        mpv_render_context_free(blocker);
        context.doneCurrent();
        auto view = showViews(handle.get(), 1);
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(isLit(view->grabWindow().pixelColor(80, 45)), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!handle->hasError(), 2000);
        QCOMPARE(failures.count(), 1);
        QVERIFY(!runTask(handle->dispose()));
    }

private:
    // `onCore` runs once the engine's core exists, before the engine makes its render context.
    VideoPlayerControllerPtr openedHandle(const QUrl &url, const std::function<void(MpvCore &)> &onCore = {})
    {
        auto handle = VideoPlayerController::networkUrl(url, {}, VideoViewType::textureView);
        auto *engine = qobject_cast<MpvVideoEngine *>(handle->engine());
        if (!engine)
            return {};
        if (onCore) {
            connect(engine, &MpvVideoEngine::coreChanged, this, [engine, onCore] {
                if (engine->core())
                    onCore(*engine->core());
            });
        }
        if (runTask(handle->initialize()))
            return {};
        return handle;
    }

    std::unique_ptr<QQuickWindow> showViews(VideoPlayerController *handle, int count)
    {
        auto window = std::make_unique<QQuickWindow>();
        window->setColor(Qt::black);
        window->resize(160 * std::max(count, 2), 90);
        QQmlComponent component(&m_qml);
        component.setData(kViews, QUrl(QStringLiteral("qrc:/views.qml")));
        auto *root = qobject_cast<QQuickItem *>(component.create());
        if (!root) {
            qWarning() << component.errorString();
            return {};
        }
        root->setParent(window.get());
        root->setParentItem(window->contentItem());
        root->setProperty("count", count);
        root->setProperty("controller", QVariant::fromValue(handle));
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())
            || window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            return {};
        return window;
    }

    QQmlEngine m_qml;
    ScriptedHttpServer m_server;
    std::unique_ptr<TestSupport::PacedStreamServer> m_live;
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // As in the application: video textures are shared with every window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestGlMpvVideoViews test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_mpv_video_views.moc"
