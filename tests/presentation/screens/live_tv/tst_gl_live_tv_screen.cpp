// The Live TV screen on a real OpenGL window (Xvfb) with real libmpv, against a scripted local
// server serving an M3U playlist of HLS clips made with ffmpeg when the test starts: the chosen
// channel plays in the preview (a frame that is not black is read back), a dead channel shows the
// error box with Retry, and a stream that stops growing shows the reconnect pill.

#include "live_screen_fixture.h"

#include "performance/low_end_network_image.h"
#include "presentation/controllers/live_tv_controller.h"
#include "presentation/screens/live_tv/live_tv_screen_state.h"
#include "support/media_clips.h"
#include "support/quick_test_host.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTest>

#include <clocale>

#include "qml_module_import.h"

namespace {

LiveTvScreenState *stateOf(const QuickTestHost &host)
{
    QQuickItem *screen = host.item(QStringLiteral("screen"));
    return screen ? qobject_cast<LiveTvScreenState *>(screen->property("screenState").value<QObject *>()) : nullptr;
}

LiveTvController *controllerOf(const QuickTestHost &host)
{
    QQuickItem *screen = host.item(QStringLiteral("screen"));
    return screen ? qobject_cast<LiveTvController *>(screen->property("liveController").value<QObject *>()) : nullptr;
}

bool shown(const QuickTestHost &host, const QString &name)
{
    QQuickItem *item = host.item(name);
    if (!item || !item->isVisible() || item->opacity() < 0.5)
        return false;
    for (QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible())
            return false;
    }
    return true;
}

// A frame of the picture inside `item`, away from the top bar and the strip.
bool showsColour(const QuickTestHost &host, QQuickItem *item)
{
    const QImage frame = host.view()->grabWindow();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() * 0.6));
    int bright = 0;
    for (int dx = -20; dx <= 20; dx += 10) {
        const QColor c = TestSupport::colourAt(frame, centre + QPointF(dx, 0));
        if (c.red() > 150 && c.green() > 60)
            ++bright;
    }
    return bright >= 4;
}

// Polls by wall time: QTRY_VERIFY's loop sometimes ended after a few grabs of the GL window.
bool waitForColour(const QuickTestHost &host, QQuickItem *item, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!showsColour(host, item)) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

QString idOf(LiveTvScreenState *state, const QString &name)
{
    for (const LiveChannel &c : state->viewState().channels()) {
        if (c.name() == name)
            return c.id();
    }
    return {};
}

} // namespace

class TestGlLiveTvScreen : public QObject {
    Q_OBJECT

private:
    QMap<QString, QByteArray> m_clip;

private slots:
    void initTestCase()
    {
        std::setlocale(LC_NUMERIC, "C");
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QSKIP("ffmpeg is needed to make the test clips");
        // 20 s of orange with sound, 160x90, as HLS in 1 s MPEG-TS segments.
        m_clip = TestSupport::makeHls({QStringLiteral("color=c=orange:s=160x90:r=25"), 20, true, false});
        QVERIFY(m_clip.contains(QStringLiteral("index.m3u8")) && m_clip.contains(QStringLiteral("seg10.ts")));
    }

    void playsShowsErrorsAndReconnects()
    {
        LiveScreenFixture fixture;
        ScriptedHttpServer &server = fixture.server;
        const QString good = fixture.serveHls(QStringLiteral("/good/"), m_clip);
        server.on("GET", QStringLiteral("/dead/index.m3u8"), ScriptedResponse::statusOnly(404));
        // A live playlist that never grows past its two segments: the player runs dry.
        const QByteArray stalled = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
                                   "#EXTINF:1.0,\n/good/seg0.ts\n#EXTINF:1.0,\n/good/seg1.ts\n";
        server.on("GET", QStringLiteral("/stall/index.m3u8"),
                  ScriptedResponse::bytes(stalled, "application/vnd.apple.mpegurl"));
        fixture.servePlaylist(liveM3u({{QStringLiteral("Alpha Good Channel"), QStringLiteral("News"), good},
                                       {QStringLiteral("Bravo Dead Channel"), QStringLiteral("News"),
                                        server.url(QStringLiteral("/dead/index.m3u8")).toString()},
                                       {QStringLiteral("Charlie Stalling Channel"), QStringLiteral("Sports"),
                                        server.url(QStringLiteral("/stall/index.m3u8")).toString()}}));

        QuickTestHost host(liveScreenHostQml(true, false), {1280, 720});
        QVERIFY2(host.root(), qPrintable(host.errors()));
        installLowEndNetworkImage(*host.view()->engine());
        if (host.view()->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("no OpenGL");
        LiveTvScreenState *state = stateOf(host);
        LiveTvController *live = controllerOf(host);
        QVERIFY(state && live);
        QTRY_COMPARE_WITH_TIMEOUT(state->bodyKind(), int(LiveTvScreenState::Layout), 10000);
        QVERIFY(state->tvLayout());
        QVERIFY(shown(host, QStringLiteral("tvCategoriesPanel")));
        QVERIFY(shown(host, QStringLiteral("tvChannelsPanel")));

        // Autoplay starts the first channel in the preview.
        QQuickItem *video = host.item(QStringLiteral("liveVideoView"));
        QVERIFY(video);
        QTRY_VERIFY_WITH_TIMEOUT(live->isVideoVisible() && live->activeVideoController(), 20000);
        QCOMPARE(state->selectedChannelName(), QStringLiteral("Alpha Good Channel"));
        QVERIFY(waitForColour(host, video, 10000));
        host.screenshot(QStringLiteral("live_tv_gl_playing"));

        // A dead channel: every attempt fails; the error box offers Retry.
        const QString dead = idOf(state, QStringLiteral("Bravo Dead Channel"));
        QVERIFY(!dead.isEmpty());
        live->playChannel(dead);
        QTRY_VERIFY_WITH_TIMEOUT(shown(host, QStringLiteral("playerErrorBox")), 20000);
        QVERIFY(shown(host, QStringLiteral("playerRetryButton")));
        QVERIFY(!host.item(QStringLiteral("playerErrorText"))->property("text").toString().isEmpty());
        host.screenshot(QStringLiteral("live_tv_gl_dead_channel"));

        // Back to a good channel, then one whose stream stops: the reconnect pill shows.
        const QString stall = idOf(state, QStringLiteral("Charlie Stalling Channel"));
        QVERIFY(!stall.isEmpty());
        live->playChannel(stall);
        QTRY_VERIFY_WITH_TIMEOUT(live->isVideoVisible(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(live->isReconnectPending() && shown(host, QStringLiteral("reconnectPill")), 60000);
        QTest::qWait(200); // the pill's fade
        host.screenshot(QStringLiteral("live_tv_gl_reconnecting"));
    }
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // As in the application: the engine's video textures are shared with every window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestGlLiveTvScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_live_tv_screen.moc"
