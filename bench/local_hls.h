#pragma once

// What the playback benchmarks share: the HLS fixture over a local HTTP server, a wait on the
// event loop, and a bare libmpv handle opening a stream to its first decoded frame.

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <mpv/client.h>

#include <chrono>
#include <functional>

// The HLS fixture over HTTP on 127.0.0.1, served from a thread of its own so that neither side
// of the comparison waits for the other's event loop.
class LocalHls : public QThread {
public:
    LocalHls()
    {
        start();
        m_ready.acquire();
    }
    ~LocalHls() override
    {
        quit();
        wait();
    }
    [[nodiscard]] QString url(const QString &channel) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2/index.m3u8").arg(m_port).arg(channel);
    }
    [[nodiscard]] bool ok() const { return m_port > 0; }

protected:
    void run() override
    {
        QHttpServer server;
        const QString dir = QStringLiteral(ORVANE_SOURCE_DIR "/tests/fixtures/media/hls/");
        server.route("/<arg>/<arg>", [dir](const QString &, const QString &file) {
            QFile f(dir + QFileInfo(file).fileName());
            if (!f.open(QIODevice::ReadOnly))
                return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
            const QByteArray type =
                file.endsWith(QLatin1String(".m3u8")) ? "application/vnd.apple.mpegurl" : "video/mp2t";
            return QHttpServerResponse(type, f.readAll());
        });
        m_port = server.listen(QHostAddress::LocalHost, 0);
        m_ready.release();
        exec();
    }

private:
    QSemaphore m_ready;
    int m_port = 0;
};

inline LocalHls &hls()
{
    static LocalHls server;
    return server;
}

inline bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    if (!done())
        loop.exec();
    return done();
}

// A bare libmpv handle, initialised: `vo` its video output, and no audio output unless `sound`.
inline mpv_handle *createBareMpv(const char *vo, bool sound)
{
    mpv_handle *mpv = mpv_create();
    mpv_set_option_string(mpv, "vo", vo);
    if (!sound)
        mpv_set_option_string(mpv, "ao", "null");
    mpv_set_option_string(mpv, "audio-fallback-to-null", "yes");
    mpv_set_option_string(mpv, "config", "no");
    mpv_set_option_string(mpv, "ytdl", "no");
    mpv_set_option_string(mpv, "hwdec", "auto");
    mpv_initialize(mpv);
    return mpv;
}

inline double bareSecondsToFirstFrame(const QString &url)
{
    const auto start = std::chrono::steady_clock::now();
    mpv_handle *mpv = createBareMpv("null", false);
    mpv_observe_property(mpv, 1, "dwidth", MPV_FORMAT_INT64);
    const QByteArray target = url.toUtf8();
    const char *cmd[] = {"loadfile", target.constData(), nullptr};
    mpv_command(mpv, cmd);
    double seconds = -1;
    for (;;) {
        mpv_event *event = mpv_wait_event(mpv, 5.0);
        if (event->event_id == MPV_EVENT_NONE || event->event_id == MPV_EVENT_END_FILE)
            break;
        if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
            auto *p = static_cast<mpv_event_property *>(event->data);
            if (p->format == MPV_FORMAT_INT64 && *static_cast<int64_t *>(p->data) > 0) {
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                break;
            }
        }
    }
    mpv_terminate_destroy(mpv);
    return seconds;
}

// Bare opens of "<prefix><n>" streams, each iteration's time its own.
inline void measureBareOpens(benchmark::State &state, const QString &prefix)
{
    if (!hls().ok()) {
        state.SkipWithError("no local server");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const double s = bareSecondsToFirstFrame(hls().url(prefix + QString::number(n++)));
        if (s < 0) {
            state.SkipWithError("bare libmpv showed no frame");
            return;
        }
        state.SetIterationTime(s);
    }
}

// The mean of five bare opens, for a ratio measured in the same run.
inline double meanBareSeconds(const QString &prefix)
{
    double bare = 0;
    for (int i = 0; i < 5; ++i)
        bare += bareSecondsToFirstFrame(hls().url(prefix + QString::number(i)));
    return bare / 5;
}
