// The libmpv backend against a real local HTTP server, and its video item on a real OpenGL
// window (run on Xvfb). Clips come from tests/fixtures/media (see make_clips.sh there).

#include "platform/media/mpv_video_engine.h"
#include "platform/media/mpv_video_item.h"
#include "presentation/playback/state_error.h"
#include "presentation/playback/video_player_adapter.h"
#include "support/media_clips.h"
#include "support/paced_stream_server.h"
#include "support/scripted_http_server.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <mpv/client.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <vector>

#include "qml_module_import.h"

using namespace std::chrono_literals;

namespace {

// Hands back the whole clip as bytes. A missing file ends the entire run through qFatal, so a
// server entry is not registered with an empty body.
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
    // The wrapper coroutine turns a throw into a normal return, so waitFor finishes either way.
    // The reference to `error` stays valid because this frame does not return before the wrapper
    // is done. A null result means success, hence the `!runTask(...)` checks in the tests.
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

// Rethrows the stored failure to find its type and returns a copy. No failure and a failure of
// another type both give nullopt, so one QVERIFY on the result covers both.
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

// Wide limits, because lossy video and its colour conversion do not give back exact values: (230,
// 20, 10) counts as red, (200, 0, 0) does not.
bool isRed(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
bool isBlue(QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; }

} // namespace

// Every test opens its own handle or engine, while the two servers are shared. Qt Test runs
// initTestCase once, init before each test function and data row, and a `_data` slot ahead of the
// test it feeds.
class TestGlMpvVideoEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // libmpv refuses to create a player under another numeric locale, and constructing the Qt
        // application may set the locale from the environment. So this runs after the application
        // exists and before the first engine.
        std::setlocale(LC_NUMERIC, "C");
        m_server.on("GET", QStringLiteral("/clip.mp4"),
                    ScriptedResponse::bytes(fixture(QStringLiteral("two_colour_2s.mp4")), "video/mp4"));
        m_server.on(
            "GET", QStringLiteral("/hls/index.m3u8"),
            ScriptedResponse::bytes(fixture(QStringLiteral("hls/index.m3u8")), "application/vnd.apple.mpegurl"));
        for (const QString &segment : {QStringLiteral("seg0.ts"), QStringLiteral("seg1.ts")})
            m_server.on("GET", QStringLiteral("/hls/") + segment,
                        ScriptedResponse::bytes(fixture(QStringLiteral("hls/") + segment), "video/mp2t"));
        // Keeps a load pending, so that the disposal tests can catch a stream that is still
        // opening.
        m_server.on("GET", QStringLiteral("/hang.mp4"), ScriptedResponse::hang());
        QVERIFY(m_server.isListening());

        // A 20 s file (its length known, served without ranges) and the same as a live channel.
        const QByteArray mp4 = TestSupport::makeMovingClip(20, QStringLiteral("mp4"));
        const QByteArray ts = TestSupport::makeMovingClip(20, QStringLiteral("mpegts"));
        QVERIFY(!mp4.isEmpty() && !ts.isEmpty());
        m_server.on("GET", QStringLiteral("/moving.mp4"), ScriptedResponse::bytes(mp4, "video/mp4"));
        // A twentieth of a 20 s clip is the average size of one second of it: a 2,000,000-byte
        // clip gives 100,000.
        m_live = std::make_unique<TestSupport::PacedStreamServer>(ts, ts.size() / 20);
        QVERIFY(m_live->isListening());
    }

    // Request counts and `requests().first()` therefore refer to the current test or row alone.
    // The responses registered in initTestCase stay in place.
    void init() { m_server.clearRequests(); }

    void opensPausedPlaysAndEndsWithTheRequestHeaders()
    {
        // The commas matter: libmpv takes extra header fields as a comma-separated list, so a
        // value passed on without escaping would be cut into two entries.
        const VideoHttpHeaders headers{{QStringLiteral("User-Agent"), QStringLiteral("OrvaneTest/1.0")},
                                       {QStringLiteral("Referer"), QStringLiteral("http://example.test/a,b")},
                                       {QStringLiteral("X-List"), QStringLiteral("one, two; three")}};
        auto handle = VideoPlayerController::networkUrl(m_server.url(QStringLiteral("/clip.mp4")), headers,
                                                        VideoViewType::textureView, VideoFormat::other);
        // The controller reaches its engine through the general interface; the cast proves that
        // the libmpv backend is the one in use.
        QVERIFY(qobject_cast<MpvVideoEngine *>(handle->engine()));
        QVERIFY(!handle->value().isInitialized);

        QVERIFY(!runTask(handle->initialize()));
        const VideoPlayerValue opened = handle->value();
        QVERIFY(opened.isInitialized);
        QVERIFY(!opened.isPlaying);
        QVERIFY(!opened.hasError());
        QCOMPARE(opened.size, QSizeF(160, 90));
        // The length comes from the container, which can differ a little from the nominal 2 s, so
        // 100 ms either way is accepted.
        QVERIFY2(opened.duration >= 1900ms && opened.duration <= 2100ms,
                 qPrintable(QString::number(opened.duration.count())));

        // A player may ask for the same file more than once, so only a minimum is required and the
        // first request is examined.
        QVERIFY(m_server.requestCount() >= 1);
        const RecordedRequest first = m_server.requests().first();
        QCOMPARE(first.header("User-Agent"), QByteArray("OrvaneTest/1.0"));
        QCOMPARE(first.header("Referer"), QByteArray("http://example.test/a,b"));
        QCOMPARE(first.header("X-List"), QByteArray("one, two; three"));

        // Position updates are throttled (about every 200 ms), not one per frame.
        QList<std::chrono::microseconds> positions;
        QObject recording; // ends the connection before the list goes out of scope
        // valueChanged also fires for changes other than the position. Comparing with the last
        // entry keeps repeated positions out of the count checked below.
        connect(handle.get(), &VideoPlayerController::valueChanged, &recording, [&] {
            if (positions.isEmpty() || positions.last() != handle->value().position)
                positions.append(handle->value().position);
        });
        QVERIFY(!runTask(handle->play()));
        QVERIFY(handle->value().isPlaying);
        // First see that the position moves, then wait for isPlaying to drop, which is how the end
        // of the stream shows. The second limit leaves ample time for a 2 s clip on a slow
        // machine.
        QTRY_VERIFY_WITH_TIMEOUT(handle->value().position > 0us, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!handle->value().isPlaying, 8000);
        const VideoPlayerValue ended = handle->value();
        QCOMPARE(ended.position, ended.duration);
        QVERIFY(!ended.isBuffering);
        QVERIFY(!ended.hasError());
        // Two seconds at one update per 200 ms make about 10 positions, and 16 leaves some slack.
        // One update per frame would exceed it: 25 frames a second would make about 50.
        QVERIFY2(positions.size() >= 3 && positions.size() <= 16, qPrintable(QString::number(positions.size())));

        // Playing an ended stream starts it again from the beginning.
        QVERIFY(!runTask(handle->play()));
        // The position stood at the duration, about 2 s, when the stream ended. A value below 1.5
        // s while playing can only come from a restart.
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
        // Without this flag the loop would pass even if not a single segment had been requested.
        bool segmentSeen = false;
        for (const RecordedRequest &request : m_server.requests()) {
            if (!request.path.endsWith(QLatin1String(".ts")))
                continue;
            segmentSeen = true;
            // The headers have to go out with each segment request too, not just with the one for
            // the playlist.
            QCOMPARE(request.header("User-Agent"), QByteArray("OrvaneTest/1.0"));
            QCOMPARE(request.header("X-Token"), QByteArray("t,1"));
        }
        QVERIFY(segmentSeen);
        runTask(handle->dispose());
    }

    void aPlaylistCannotReachLocalFiles()
    {
        // This segment exists and is the same one the HLS test serves over HTTP, so the refusal
        // cannot be put down to a missing or unplayable file.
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
        // With no headers given, the request still carries some User-Agent, and it is not the one
        // the other tests set, which would mean that headers leak from one player to the next.
        const QByteArray agent = m_server.requests().first().header("User-Agent");
        QVERIFY2(!agent.isEmpty() && agent != "OrvaneTest/1.0", agent.constData());
        runTask(handle->dispose());
    }

    void aMissingStreamFailsWithAPlatformError()
    {
        // No response is registered for this path, so opening it has to fail.
        auto handle = VideoPlayerController::networkUrl(m_server.url(QStringLiteral("/missing.mp4")), {},
                                                        VideoViewType::textureView);
        const auto error = failureAs<VideoPlayerException>(runTask(handle->initialize()));
        QVERIFY(error);
        QCOMPARE(error->code(), QStringLiteral("VideoError"));
        QVERIFY(!error->message().isEmpty());
        // The details name the address that failed, so a report can be matched to its stream.
        QVERIFY2(error->details().contains(QStringLiteral("/missing.mp4")), qPrintable(error->details()));
        // A failed opening leaves both marks on the value: it never became initialised, and it
        // carries the error.
        QVERIFY(!handle->value().isInitialized);
        QVERIFY(handle->value().hasError());
        runTask(handle->dispose());
    }

    void nonNetworkSchemesAreRefused_data()
    {
        QTest::addColumn<QUrl>("url");
        // The file exists and plays over HTTP in other tests, so its row fails because of the
        // scheme and not because of the clip.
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
        // The text tells a refusal of the scheme apart from an ordinary failure to load, which has
        // the same exception type.
        QVERIFY2(error->message().contains(QStringLiteral("scheme")), qPrintable(error->message()));
        QCOMPARE(m_server.requestCount(), 0);
        runTask(handle->dispose());
    }

    // "http:/../x.mp4" names a network scheme but no host; libmpv would take "http:" as a folder
    // of the working directory and play the local file beside it.
    void aNetworkSchemeWithoutAHostIsRefused()
    {
        // Builds the trap: with this folder as the working directory, "http:/../x.mp4" goes into
        // the "http:" folder, back out, and ends at x.mp4. The "http:" folder must exist, or the
        // path would not resolve.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("http:")));
        QVERIFY(QFile::copy(TestSupport::sourceDir() + "/tests/fixtures/media/two_colour_2s.mp4",
                            folder.filePath(QStringLiteral("x.mp4"))));
        // The working directory belongs to the whole process. It is put back right after the
        // attempt and before the result checks, because a failing QVERIFY returns at once and
        // would leave later tests in a deleted folder.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        auto handle =
            VideoPlayerController::networkUrl(QUrl(QStringLiteral("http:/../x.mp4")), {}, VideoViewType::textureView);
        const auto error = failureAs<VideoPlayerException>(runTask(handle->initialize()));
        QDir::setCurrent(previous);
        QVERIFY(error);
        QVERIFY2(error->message().contains(QStringLiteral("host")), qPrintable(error->message()));
        QVERIFY(!handle->value().isInitialized);
        runTask(handle->dispose());
    }

    void disposalDuringInitialisationReturnsAtOnce()
    {
        auto handle = VideoPlayerController::networkUrl(m_server.url(QStringLiteral("/hang.mp4")), {},
                                                        VideoViewType::textureView);
        std::exception_ptr failure;
        bool finished = false;
        // The lambda captures nothing, since the temporary closure is gone while the coroutine is
        // still suspended. The handle is copied into the coroutine and stays alive there;
        // `failure` and `finished` are references to locals declared before `waiter`.
        auto waiter = [](VideoPlayerControllerPtr h, std::exception_ptr &out, bool &done) -> QCoro::Task<> {
            try {
                co_await h->initialize();
            } catch (...) {
                out = std::current_exception();
            }
            done = true;
        }(handle, failure, finished);
        // The request having arrived shows that the load is really under way, so the disposal
        // below interrupts it instead of preceding it.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount() >= 1, 5000);
        QVERIFY(!finished);

        QElapsedTimer timer;
        timer.start();
        QVERIFY(!runTask(handle->dispose()));
        // The hanging request would never finish by itself, so a disposal that waited for the
        // network would exceed this limit.
        QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(finished, 1000);
        // Whoever awaits initialize() must be released with a failure; a normal return would pass
        // for an opened stream.
        QVERIFY(failure);
    }

    void liveStreamsReportDurationZero_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<std::chrono::milliseconds>("minimum");
        QTest::addColumn<std::chrono::milliseconds>("maximum");
        QTest::newRow("mp4 file") << false << 19500ms << 20500ms;
        QTest::newRow("HLS playlist") << false << 1900ms << 2100ms;
        // Minimum and maximum are both zero, so the duration has to be exactly zero and not merely
        // small.
        QTest::newRow("live MPEG-TS") << true << 0ms << 0ms;
    }

    void liveStreamsReportDurationZero()
    {
        QFETCH(bool, live);
        QFETCH(std::chrono::milliseconds, minimum);
        QFETCH(std::chrono::milliseconds, maximum);
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        // The row's name picks the stream: names starting with "HLS" take the playlist, other rows
        // that are not live take the mp4 file. Renaming a row can change what it tests.
        const QUrl url = live                                   ? m_live->url(QStringLiteral("/live/7.ts"))
                         : row.startsWith(QLatin1String("HLS")) ? m_server.url(QStringLiteral("/hls/index.m3u8"))
                                                                : m_server.url(QStringLiteral("/moving.mp4"));
        auto handle = VideoPlayerController::networkUrl(url, {}, VideoViewType::textureView);
        QVERIFY(!runTask(handle->initialize()));
        auto *engine = qobject_cast<MpvVideoEngine *>(handle->engine());
        QCOMPARE(engine->isLive(), live);
        const auto inRange = [&] { return handle->value().duration >= minimum && handle->value().duration <= maximum; };
        QVERIFY2(inRange(), qPrintable(QString::number(handle->value().duration.count())));

        // Also while it plays on, when a live stream's buffered length keeps growing.
        QVERIFY(!runTask(handle->play()));
        // The end of playback also ends the wait, because the HLS clip lasts only about 2 s and
        // may finish between two looks. The live stream runs for 2.5 s, which gives its buffered
        // length time to grow.
        QTRY_VERIFY_WITH_TIMEOUT(handle->value().position >= (live ? 2500ms : 1500ms) || !handle->value().isPlaying,
                                 8000);
        QCOMPARE(engine->isLive(), live);
        QVERIFY2(inRange(), qPrintable(QString::number(handle->value().duration.count())));
        QVERIFY(!runTask(handle->dispose()));
    }

    void theFormatHintReachesLibmpvAsTheDemuxer_data()
    {
        QTest::addColumn<std::optional<VideoFormat>>("hint");
        QTest::addColumn<QByteArray>("demuxer");
        // Only HLS and DASH map to a demuxer name. An empty name stands for no forced demuxer,
        // which leaves libmpv to probe the stream.
        QTest::newRow("HLS") << std::optional<VideoFormat>(VideoFormat::hls) << QByteArray("hls");
        QTest::newRow("DASH") << std::optional<VideoFormat>(VideoFormat::dash) << QByteArray("dash");
        // FFmpeg has no Smooth Streaming demuxer: libmpv probes.
        QTest::newRow("Smooth Streaming") << std::optional<VideoFormat>(VideoFormat::ss) << QByteArray();
        QTest::newRow("other") << std::optional<VideoFormat>(VideoFormat::other) << QByteArray();
        QTest::newRow("none") << std::optional<VideoFormat>() << QByteArray();
    }

    void theFormatHintReachesLibmpvAsTheDemuxer()
    {
        QFETCH(std::optional<VideoFormat>, hint);
        QFETCH(QByteArray, demuxer);
        auto handle = VideoPlayerController::networkUrl(m_server.url(QStringLiteral("/hls/index.m3u8")), {},
                                                        VideoViewType::textureView, hint);
        auto *engine = qobject_cast<MpvVideoEngine *>(handle->engine());
        // The engine gets its core some time after it is created, and initialize() has not been
        // called yet. Until the core is there, core() gives null and the property cannot be read.
        QTRY_VERIFY_WITH_TIMEOUT(engine->core(), 5000);
        // Set asynchronously, ahead of the load in the core's order.
        const auto set = [&] {
            // libmpv allocates the returned text, and the caller must release it with mpv_free.
            // The text is copied first, and a null result counts as empty.
            char *value = mpv_get_property_string(engine->core()->handle(), "demuxer-lavf-format");
            const QByteArray text(value ? value : "");
            mpv_free(value);
            return text;
        };
        QTRY_COMPARE_WITH_TIMEOUT(set(), demuxer, 5000);
        // The forced demuxer opens the stream (an HLS playlist: every hint that names no other
        // demuxer lets it play).
        if (demuxer.isEmpty() || demuxer == "hls")
            QVERIFY(!runTask(handle->initialize()));
        // The DASH row arrives here without having awaited initialize(), since that demuxer cannot
        // open an HLS playlist. Disposal has to succeed all the same.
        QVERIFY(!runTask(handle->dispose()));
    }

    void destroyingAnEngineSettlesItsLoadWithPlayerDisposed_data()
    {
        QTest::addColumn<bool>("waitForTheCore");
        QTest::newRow("while the stream loads") << true;
        QTest::newRow("before its core exists") << false;
    }

    void destroyingAnEngineSettlesItsLoadWithPlayerDisposed()
    {
        QFETCH(bool, waitForTheCore);
        // Works on the engine directly, without a controller, so that the test alone owns it and
        // can destroy it at a chosen moment.
        VideoPlayerSource source;
        source.url = m_server.url(QStringLiteral("/hang.mp4")).toString();
        MpvVideoPlatform platform;
        std::unique_ptr<VideoPlayerEngine> engine = platform.createNetworkEngine(source);
        // Three states: an empty optional while the load is pending, a null exception pointer once
        // it succeeded, and an exception once it failed.
        auto outcome = std::make_shared<std::optional<std::exception_ptr>>();
        QCoro::Task<> waiting = settleInto(engine->initialize(), outcome);
        // In the other row the event loop does not turn between creating the engine and destroying
        // it.
        if (waitForTheCore)
            QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount() >= 1, 5000);
        // The load must still be pending here, or destroying the engine would prove nothing.
        QVERIFY(!outcome->has_value());
        engine.reset();
        // The awaiting coroutine may be resumed from the event loop rather than inside reset(), so
        // the outcome gets time to arrive.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->has_value(), 2000);
        const auto error = failureAs<VideoPlayerException>(**outcome);
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("Player disposed"));
    }

    void zappingThroughTwentyChannelsNeverBlocksTheUiThread()
    {
        // What the UI thread spends in each step that used to make, initialise or destroy a core.
        // A core made or destroyed on the UI thread would cost every step its milliseconds, while
        // a loaded machine only stretches a few steps: the typical (median) step is held to one
        // frame, the longest is reported.
        std::vector<qint64> creates;
        std::vector<qint64> initializes;
        // Holds 19 samples for 20 channels: the first channel has no predecessor to dispose, and
        // the last one is disposed after the loop, untimed.
        std::vector<qint64> disposes;
        // The longest the event loop went without turning, for the record.
        qint64 longestGap = 0;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer heartbeat;
        heartbeat.setInterval(1);
        QObject probe;
        // restart() returns the milliseconds since the previous tick. With a 1 ms timer, a large
        // value means that something kept the event loop from turning. `probe` is declared after
        // the captured variables, so the connection ends before they do.
        connect(&heartbeat, &QTimer::timeout, &probe, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        heartbeat.start();

        VideoPlayerControllerPtr previous;
        QElapsedTimer step;
        for (int channel = 0; channel < 20; ++channel) {
            // The query gives each channel a URL of its own, while the test relies on the server
            // answering them all from its /moving.mp4 entry.
            const QUrl url = m_server.url(QStringLiteral("/moving.mp4?channel=%1").arg(channel));
            step.start();
            VideoPlayerControllerPtr next = VideoPlayerController::networkUrl(url, {}, VideoViewType::textureView);
            creates.push_back(step.nsecsElapsed());
            step.start();
            // A QCoro task starts running at the call and returns at its first suspension. The
            // time taken here is therefore what the call itself costs the UI thread; the rest of
            // the opening runs below, outside the measurement.
            QCoro::Task<> initializing = next->initialize();
            initializes.push_back(step.nsecsElapsed());
            // The core is made elsewhere, never within the call: one made ahead is taken at once,
            // else it arrives later (the timings below hold the calls to a frame).
            auto *engine = qobject_cast<MpvVideoEngine *>(next->engine());
            QVERIFY(engine);
            QVERIFY(!runTask(std::move(initializing)));
            QVERIFY(!runTask(next->play()));
            // The old channel goes only once the new one plays, so two players overlap at each
            // switch and the disposal is timed while another stream is running.
            if (previous) {
                step.start();
                QCoro::Task<> disposing = previous->dispose();
                disposes.push_back(step.nsecsElapsed());
                QVERIFY(!runTask(std::move(disposing)));
            }
            previous = next;
        }
        QVERIFY(!runTask(previous->dispose()));
        heartbeat.stop();
        const auto ms = [](qint64 ns) { return double(ns) / 1e6; };
        // Takes a copy, because nth_element reorders its input. Of 20 samples this picks the 11th
        // smallest, of 19 the exact middle. The list must not be empty, which also holds for
        // `longest`.
        const auto median = [](std::vector<qint64> steps) {
            std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(steps.size() / 2), steps.end());
            return steps[steps.size() / 2];
        };
        const auto longest = [](const std::vector<qint64> &steps) { return *std::max_element(steps.begin(), steps.end()); };
        qInfo("zap x20 on the UI thread, median / longest: handle and engine %.2f / %.2f ms, initialise %.2f / %.2f ms, "
              "dispose %.2f / %.2f ms; longest event-loop gap %lld ms",
              ms(median(creates)), ms(longest(creates)), ms(median(initializes)), ms(longest(initializes)),
              ms(median(disposes)), ms(longest(disposes)), longestGap);
        // The samples are in nanoseconds: 16,000,000 is 16 ms, about one frame at 60 Hz. With 20
        // samples, up to nine slow steps still pass.
        QVERIFY2(median(creates) < 16'000'000, qPrintable(QString::number(ms(median(creates)))));
        QVERIFY2(median(initializes) < 16'000'000, qPrintable(QString::number(ms(median(initializes)))));
        QVERIFY2(median(disposes) < 16'000'000, qPrintable(QString::number(ms(median(disposes)))));
    }

    void theVideoItemShowsTheClipsPicture()
    {
        auto handle = VideoPlayerController::networkUrl(m_server.url(QStringLiteral("/clip.mp4")), {},
                                                        VideoViewType::textureView);
        QVERIFY(!runTask(handle->initialize()));

        // Paused: the picture of the current position shows.
        QQuickView view;
        // The view gets a plain pointer to the handle. The handle is declared first, so it
        // outlives the view.
        QQuickItem *player = showPlayer(view, handle.get());
        QVERIFY(player);
        auto *item = qvariant_cast<MpvVideoItem *>(player->property("videoItem"));
        QVERIFY(item);
        QCOMPARE(item->engine(), handle->engine());
        QTRY_VERIFY_WITH_TIMEOUT(item->hasFrame(), 5000);
        QImage frame;
        // The comma expression grabs a new picture on each try and keeps the last one for the
        // check below. The 160 x 90 clip fills the 320 x 180 window, so (160, 20) lies in its
        // upper half.
        QTRY_VERIFY_WITH_TIMEOUT((frame = view.grabWindow(), isRed(frame.pixelColor(160, 20))), 3000);
        // Blue belongs in the lower half. Checking both halves also catches a picture drawn upside
        // down, as well as one that shows a single colour.
        QVERIFY2(isBlue(frame.pixelColor(160, 160)), qPrintable(frame.pixelColor(160, 160).name()));

        // Once its handle is disposed the view shows nothing.
        QVERIFY(!runTask(handle->dispose()));
        QTRY_VERIFY(!player->isVisible());
        // The player has to drop its video item as well as hide, so nothing keeps hold of an
        // engine that is gone.
        QCOMPARE(player->property("videoItem").value<QQuickItem *>(), nullptr);
    }

private:
    // Records how `task` ends; the outcome outlives this test's frame.
    static QCoro::Task<> settleInto(QCoro::Task<> task, std::shared_ptr<std::optional<std::exception_ptr>> outcome)
    {
        // Both endings are written to the outcome and nothing is thrown further, so the returned
        // task can be left without anyone awaiting it.
        try {
            co_await task;
            *outcome = std::exception_ptr();
        } catch (...) {
            *outcome = std::current_exception();
        }
    }

    static QQuickItem *showPlayer(QQuickView &view, VideoPlayerController *handle)
    {
        // The import path has to be known before setSource, which loads the QML and resolves its
        // imports.
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        // Black passes neither isRed nor isBlue, so an empty window cannot be taken for the clip.
        view.setColor(Qt::black);
        view.resize(320, 180);
        view.setSource(QUrl(QStringLiteral("qrc:/Orvane/src/presentation/playback/VideoPlayer.qml")));
        QQuickItem *player = view.rootObject();
        // Null stands for any failed step: QML that did not load, a window that was never exposed,
        // or a scene graph not running on OpenGL. The caller checks for it.
        if (view.status() != QQuickView::Ready || !player)
            return nullptr;
        player->setProperty("controller", QVariant::fromValue(handle));
        view.show();
        // The graphics API is asked for after the window is exposed, when the scene graph is up.
        // Another backend could not show what this test is about.
        if (!QTest::qWaitForWindowExposed(&view)
            || view.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            return nullptr;
        return player;
    }

private:
    ScriptedHttpServer m_server;
    // Made in initTestCase and not with the object, because its pace depends on the size of the
    // generated clip.
    std::unique_ptr<TestSupport::PacedStreamServer> m_live;
};

int main(int argc, char **argv)
{
    // The graphics API must be chosen before the first window is made, and context sharing must be
    // set before the application object exists; neither takes proper effect later.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // As in the application: video textures are shared with every window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestGlMpvVideoEngine test;
    // The result of qExec becomes the exit code, so a failed test makes the process report
    // failure.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_mpv_video_engine.moc"
