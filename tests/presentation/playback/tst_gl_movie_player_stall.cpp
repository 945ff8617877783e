// The movie player on real libmpv (run on Xvfb): an HLS clip whose server stops sending segments
// mid-play stalls; the watchdog releases the handle and the reconnect loop plays on from the last
// position once the server answers again. libmpv runs in real time; the player's timers run on a
// virtual clock that is moved on quickly while nothing but waiting happens.

#include "platform/async/clock.h"
#include "platform/media/mpv_video_engine.h"
#include "platform/system/host_lookup.h"
#include "platform/system/screen_wake_lock.h"
#include "presentation/playback/video_player_adapter.h"
#include "presentation/screens/player/controllers/movie_player_controller.h"
#include "presentation/services/playback_registry.h"
#include "support/log_capture.h"
#include "support/media_clips.h"
#include "support/scripted_http_server.h"
#include "task_probe.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHostAddress>
#include <QPointer>
#include <QTest>

#include <clocale>
#include <functional>

using namespace std::chrono_literals;

namespace {

const QString kProbeHost = QStringLiteral("probe.test");
// Segments from this one on hang while the server is down.
constexpr int kFirstHeldSegment = 3;

int segmentNumber(const QString &path)
{
    static const QLatin1String prefix("/hls/seg");
    if (!path.startsWith(prefix) || !path.endsWith(QLatin1String(".ts")))
        return -1;
    bool ok = false;
    const int n = path.mid(prefix.size(), path.size() - prefix.size() - 3).toInt(&ok);
    return ok ? n : -1;
}

} // namespace

class TestGlMoviePlayerStall : public QObject {
    Q_OBJECT

private:
    // Real time for libmpv, virtual time for the player: 20 ms of each per turn, or 500 ms of
    // virtual time while the player only waits (buffering, or a reconnect pending).
    bool drive(VirtualClock &clock, MoviePlayerController &player, const std::function<bool()> &done, int limitMs)
    {
        QElapsedTimer real;
        real.start();
        while (!done()) {
            if (real.elapsed() > limitMs)
                return false;
            QTest::qWait(20);
            VideoPlayerController *handle = player.videoController();
            const bool waiting =
                !player.isLoading() && ((handle && handle->isBuffering()) || (!handle && player.isReconnecting()));
            clock.advance(waiting ? 500ms : 20ms);
        }
        return true;
    }

private slots:
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

    void aStalledStreamReconnectsAndResumesNearTheLastPosition()
    {
        const QMap<QString, QByteArray> clip = TestSupport::makeMovingHls(12);
        QVERIFY(clip.contains(QStringLiteral("index.m3u8")) && clip.contains(QStringLiteral("seg5.ts")));
        ScriptedHttpServer server;
        bool down = true;
        server.setHandler([&clip, &down](const RecordedRequest &request) -> std::optional<ScriptedResponse> {
            if (request.path == QLatin1String("/hls/index.m3u8"))
                return ScriptedResponse::bytes(clip.value(QStringLiteral("index.m3u8")),
                                               "application/vnd.apple.mpegurl");
            const int segment = segmentNumber(request.path);
            if (segment < 0 || !clip.contains(request.path.mid(5)))
                return std::nullopt;
            if (down && segment >= kFirstHeldSegment)
                return ScriptedResponse::hang();
            return ScriptedResponse::bytes(clip.value(request.path.mid(5)), "video/mp2t");
        });
        QVERIFY(server.isListening());

        VirtualClock clock(1000000);
        ClockOverride useClock(clock);
        server.setClock(&clock);
        TestSupport::LogCapture log;
        PlaybackRegistry registry;
        FakeScreenWakeLock wakeLock;
        FakeHostLookup lookup;
        lookup.setAnswer(kProbeHost, {QHostAddress(QStringLiteral("192.0.2.7"))});
        auto player =
            std::make_unique<MoviePlayerController>(true, server.url(QStringLiteral("/hls/index.m3u8")).toString(),
                                                    PlayerServices{&registry, &wakeLock, &lookup, kProbeHost});

        // Plays the segments the server still sends, then buffers.
        auto started = probe(player->initialize());
        QVERIFY(drive(
            clock, *player, [&] { return started->done; }, 20000));
        QVERIFY(started->succeeded());
        QPointer<VideoPlayerController> first = player->videoController();
        QVERIFY(first && first->isPlaying());
        QVERIFY(qobject_cast<MpvVideoEngine *>(first->engine()));
        QVERIFY(first->value().duration >= 11s);

        QVERIFY(drive(
            clock, *player, [&] { return player->isReconnecting(); }, 30000));
        QVERIFY(!player->videoController());
        const auto last = player->lastPosition();
        QVERIFY2(last >= 500ms && last <= 3500ms, qPrintable(QString::number(last.count())));
        bool stallSeen = false;
        for (const QString &line : log.lines())
            stallSeen = stallSeen
                        || (line.contains(QLatin1String("handlePlaybackInterruption"))
                            && line.contains(QLatin1String("reason=buffering-stall")));
        QVERIFY(stallSeen);

        // The server answers again: the pending attempt plays on from where playback stopped.
        down = false;
        QVERIFY(drive(
            clock, *player,
            [&] {
                VideoPlayerController *h = player->videoController();
                return h && h->isPlaying() && !player->isReconnecting() && !player->isLoading();
            },
            30000));
        QPointer<VideoPlayerController> resumed = player->videoController();
        QVERIFY(first.isNull() || resumed != first);
        const auto at = resumed->value().position;
        QVERIFY2(at >= last - 1s && at <= last + 2s,
                 qPrintable(QStringLiteral("%1 after %2").arg(at.count()).arg(last.count())));
        QVERIFY(drive(
            clock, *player, [&] { return resumed && resumed->value().position >= at + 1s; }, 10000));
        QVERIFY(player->playbackRequested());
        QVERIFY(!player->hasErrorMessage());

        player.reset();
        clock.advance(1s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestGlMoviePlayerStall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_movie_player_stall.moc"
