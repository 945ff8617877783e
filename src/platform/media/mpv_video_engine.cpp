#include "platform/media/mpv_video_engine.h"

#include "platform/async/clock.h"
#include "platform/log/credential_mask.h"
#include "platform/log/debug_log.h"
#include "platform/media/mpv_render_hub.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <mpv/client.h>

#include <array>
#include <cmath>
#include <vector>

using namespace std::chrono_literals;

namespace {

const QString kErrorCode = QStringLiteral("VideoError");
constexpr qint64 kPositionIntervalMs = 200;
constexpr int kRecentErrorLines = 3;
constexpr quint64 kLoadfileReply = 1;
constexpr quint64 kDurationReply = 2;
constexpr quint64 kSeekableReply = 3;
constexpr quint64 kFileSizeReply = 4;
// A duration that grows by more than this after the load belongs to a live stream.
constexpr double kLiveGrowthSeconds = 1.0;

// Cores are made and destroyed on pools of their own, never on the UI thread: both can take a
// while. Destruction waits for network I/O to stop, so it never holds up the making of new cores.
QThreadPool &makingPool()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(2);
        return true;
    }();
    Q_UNUSED(configured)
    return pool;
}

QThreadPool &destroyingPool()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(4);
        return true;
    }();
    Q_UNUSED(configured)
    return pool;
}

// One core is made ahead for the next engine, without a demuxer hint (the engine sets its own):
// making one takes milliseconds that the user would wait for before the stream starts.
struct SpareCore {
    std::mutex mutex;
    QFuture<std::shared_ptr<MpvCore>> next;
};

SpareCore &spareCore()
{
    // The pools are made first, so they outlive the spare.
    makingPool();
    destroyingPool();
    static SpareCore spare;
    return spare;
}

// Before the application's objects go: the spare core is let go of like any other.
void dropSpareCore()
{
    QFuture<std::shared_ptr<MpvCore>> spare;
    {
        std::lock_guard lock(spareCore().mutex);
        spare = std::exchange(spareCore().next, {});
    }
    if (spare.isValid()) {
        spare.waitForFinished();
        if (spare.resultCount() > 0)
            spare.takeResult();
    }
}

// The spare core (or, for the first engine, a new one) and a new spare in its place.
QFuture<std::shared_ptr<MpvCore>> takeCore()
{
    SpareCore &spare = spareCore();
    std::lock_guard lock(spare.mutex);
    static const bool routineAdded = [] {
        qAddPostRoutine(&dropSpareCore);
        return true;
    }();
    Q_UNUSED(routineAdded)
    QFuture<std::shared_ptr<MpvCore>> taken = std::exchange(spare.next, {});
    if (!taken.isValid())
        taken = QtConcurrent::run(&makingPool(), [] { return MpvCore::create(); });
    spare.next = QtConcurrent::run(&makingPool(), [] { return MpvCore::create(); });
    return taken;
}

VideoPlayerException disposedError(const QString &details)
{
    return VideoPlayerException(kErrorCode, QStringLiteral("Player disposed"), details);
}

struct CoreOption {
    const char *name;
    const char *value;
    // A core that cannot take this option is not started.
    bool required;
};

// Hardening first: no user configuration, no scripts, no ytdl hook, verified TLS, and no
// look-ups of files beside the stream. Video output starts as "null" and becomes "libmpv" when a
// render context exists (MpvCore::setRenderContextAttached); the engine makes that context before
// its first load where it can, so the video chain starts on it and never restarts.
constexpr std::array kCoreOptions{
    CoreOption{"config", "no", true},
    CoreOption{"load-scripts", "no", true},
    CoreOption{"ytdl", "no", true},
    CoreOption{"tls-verify", "yes", true},
    CoreOption{"osc", "no", false},
    CoreOption{"load-stats-overlay", "no", false},
    CoreOption{"load-osd-console", "no", false},
    CoreOption{"load-auto-profiles", "no", false},
    CoreOption{"input-default-bindings", "no", false},
    CoreOption{"input-vo-keyboard", "no", false},
    CoreOption{"terminal", "no", false},
    CoreOption{"resume-playback", "no", false},
    CoreOption{"save-position-on-quit", "no", false},
    CoreOption{"sub-auto", "no", false},
    CoreOption{"audio-file-auto", "no", false},
    CoreOption{"cover-art-auto", "no", false},
    CoreOption{"vo", "null", true},
    CoreOption{"hwdec", "auto", false},
    CoreOption{"idle", "yes", false},
    CoreOption{"keep-open", "yes", true},
    CoreOption{"pause", "yes", true},
    CoreOption{"audio-fallback-to-null", "yes", false},
    // Paused, pre-warmed players keep reading until the cache is full: keep it small.
    CoreOption{"demuxer-max-bytes", "32MiB", true},
    CoreOption{"demuxer-max-back-bytes", "8MiB", true},
    // Lets the video track restart from the cache when the video output changes.
    CoreOption{"demuxer-seekable-cache", "yes", false},
};

// FFmpeg protocols a stream and its nested requests (HLS segments, keys) may use.
constexpr const char *kLavfProtocols = "http,https,tls,tcp,udp,rtp,rtmp,rtmps,rtsp,crypto,httpproxy";

bool setLavfProtocolWhitelist(mpv_handle *handle, const char *option)
{
    char key[] = "protocol_whitelist";
    char *keys[] = {key};
    mpv_node value{};
    value.format = MPV_FORMAT_STRING;
    value.u.string = const_cast<char *>(kLavfProtocols);
    mpv_node_list list{};
    list.num = 1;
    list.keys = keys;
    list.values = &value;
    mpv_node node{};
    node.format = MPV_FORMAT_NODE_MAP;
    node.u.list = &list;
    return mpv_set_option(handle, option, MPV_FORMAT_NODE, &node) >= 0;
}

std::chrono::microseconds secondsToDuration(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0us;
    return std::chrono::microseconds(std::llround(seconds * 1e6));
}

QString withoutLineBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

// ---- MpvCallbackRelay ------------------------------------------------------------------------

void MpvCallbackRelay::notify()
{
    std::lock_guard lock(m_mutex);
    if (!m_target || m_queued.exchange(true))
        return;
    QMetaObject::invokeMethod(m_target, m_slot, Qt::QueuedConnection);
}

void MpvCallbackRelay::detach()
{
    std::lock_guard lock(m_mutex);
    m_target = nullptr;
}

void MpvCallbackRelay::callback(void *ctx) { static_cast<MpvCallbackRelay *>(ctx)->notify(); }

// ---- MpvCore -----------------------------------------------------------------------------------

QByteArray MpvCore::demuxerFor(std::optional<VideoFormat> formatHint)
{
    if (!formatHint)
        return {};
    switch (*formatHint) {
    case VideoFormat::hls: return QByteArrayLiteral("hls");
    case VideoFormat::dash: return QByteArrayLiteral("dash");
    case VideoFormat::ss:
        // FFmpeg (and so libmpv) has no Smooth Streaming demuxer: forcing one would refuse
        // every such stream, so libmpv probes it.
    case VideoFormat::other: break;
    }
    return {};
}

std::shared_ptr<MpvCore> MpvCore::create(QByteArray demuxerHint)
{
    mpv_handle *handle = mpv_create();
    if (!handle)
        return {};
    bool ok = true;
    for (const CoreOption &option : kCoreOptions) {
        if (mpv_set_option_string(handle, option.name, option.value) < 0) {
            logDebug(u"Media", QStringLiteral("mpv option refused: ") + QString::fromUtf8(option.name));
            if (option.required)
                ok = false;
        }
    }
    if (!demuxerHint.isEmpty() && mpv_set_option_string(handle, "demuxer-lavf-format", demuxerHint.constData()) < 0)
        logDebug(u"Media", QStringLiteral("mpv demuxer hint refused: ") + QString::fromUtf8(demuxerHint));
    ok = ok && setLavfProtocolWhitelist(handle, "demuxer-lavf-o");
    ok = ok && setLavfProtocolWhitelist(handle, "stream-lavf-o");
    if (!ok || mpv_initialize(handle) < 0) {
        mpv_terminate_destroy(handle);
        return {};
    }
    mpv_request_log_messages(handle, "warn");
    return std::shared_ptr<MpvCore>(new MpvCore(handle),
                                    [](MpvCore *core) { destroyingPool().start([core] { delete core; }); });
}

MpvCore::~MpvCore()
{
    // Runs on a pool thread, after the render context (which holds a reference) is gone.
    mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
    mpv_terminate_destroy(m_handle);
}

void MpvCore::setRenderContextAttached(bool attached)
{
    m_renderAttached.store(attached);
    const char *vo = attached ? "libmpv" : "null";
    mpv_set_property_async(m_handle, 0, "vo", MPV_FORMAT_STRING, &vo);
    // Before the first load the video chain starts on this output: nothing to bring back.
    if (attached && m_loadStarted.load()) {
        // Freeing an earlier render context switched the video track off: select it again.
        if (const qint64 track = m_videoTrack.load(); track > 0) {
            int64_t id = track;
            mpv_set_property_async(m_handle, 0, "vid", MPV_FORMAT_INT64, &id);
        }
        // The restarted video chain waits for a key frame the demuxer has already passed (or
        // for a stream that cannot seek back at all): seek to where playback is, from the cache.
        const char *argv[] = {"seek", "0", "relative+exact", nullptr};
        mpv_command_async(m_handle, 0, argv);
    }
}

void MpvCore::setWakeupRelay(std::shared_ptr<MpvCallbackRelay> relay)
{
    m_wakeup = std::move(relay);
    mpv_set_wakeup_callback(m_handle, m_wakeup ? &MpvCallbackRelay::callback : nullptr, m_wakeup.get());
}

// ---- observed properties -------------------------------------------------------------------

struct MpvPropertyTable {
    using Handler = void (*)(MpvVideoEngine &, const mpv_event_property &);
    struct Entry {
        const char *name;
        mpv_format format;
        Handler handler;
    };

    static bool flag(const mpv_event_property &p, bool fallback)
    {
        return p.format == MPV_FORMAT_FLAG ? *static_cast<int *>(p.data) != 0 : fallback;
    }
    static std::optional<double> real(const mpv_event_property &p)
    {
        if (p.format != MPV_FORMAT_DOUBLE)
            return std::nullopt;
        return *static_cast<double *>(p.data);
    }
    static std::optional<qint64> integer(const mpv_event_property &p)
    {
        if (p.format != MPV_FORMAT_INT64)
            return std::nullopt;
        return qint64(*static_cast<int64_t *>(p.data));
    }

    // Observation id of "time-pos", whose changes alone are throttled.
    static quint64 timePosId()
    {
        static const quint64 id = [] {
            const auto &table = entries();
            for (std::size_t i = 0; i < table.size(); ++i) {
                if (qstrcmp(table[i].name, "time-pos") == 0)
                    return quint64(i + 1);
            }
            return quint64(0);
        }();
        return id;
    }

    static const std::array<Entry, 11> &entries()
    {
        static const std::array<Entry, 11> table{{
            {"pause", MPV_FORMAT_FLAG,
             [](MpvVideoEngine &e, const mpv_event_property &p) { e.m_pause = flag(p, e.m_pause); }},
            {"paused-for-cache", MPV_FORMAT_FLAG,
             [](MpvVideoEngine &e, const mpv_event_property &p) { e.m_pausedForCache = flag(p, false); }},
            {"seeking", MPV_FORMAT_FLAG,
             [](MpvVideoEngine &e, const mpv_event_property &p) { e.m_seeking = flag(p, false); }},
            {"eof-reached", MPV_FORMAT_FLAG,
             [](MpvVideoEngine &e, const mpv_event_property &p) { e.m_eofReached = flag(p, false); }},
            {"time-pos", MPV_FORMAT_DOUBLE,
             [](MpvVideoEngine &e, const mpv_event_property &p) {
                 if (auto v = real(p))
                     e.m_timePos = *v;
             }},
            {"duration", MPV_FORMAT_DOUBLE,
             [](MpvVideoEngine &e, const mpv_event_property &p) {
                 e.m_duration = real(p).value_or(0);
                 if (e.m_loadState == MpvVideoEngine::LoadState::loaded && e.m_loadedDuration > 0
                     && e.m_duration > e.m_loadedDuration + kLiveGrowthSeconds)
                     e.m_durationGrew = true;
             }},
            {"seekable", MPV_FORMAT_FLAG,
             [](MpvVideoEngine &e, const mpv_event_property &p) {
                 e.m_seekable = p.format == MPV_FORMAT_FLAG ? std::optional<bool>(flag(p, true)) : std::nullopt;
             }},
            {"file-size", MPV_FORMAT_INT64,
             [](MpvVideoEngine &e, const mpv_event_property &p) { e.m_fileSize = integer(p).value_or(0); }},
            {"vid", MPV_FORMAT_INT64,
             [](MpvVideoEngine &e, const mpv_event_property &p) {
                 if (auto v = integer(p); v && *v > 0 && e.m_core)
                     e.m_core->rememberVideoTrack(*v);
             }},
            // Display size; kept while the video chain restarts (a new render context).
            {"dwidth", MPV_FORMAT_INT64,
             [](MpvVideoEngine &e, const mpv_event_property &p) {
                 if (auto v = integer(p); v && *v > 0) {
                     e.m_width = *v;
                     if (e.m_core)
                         e.m_core->setVideoSize(e.m_width, e.m_height);
                 }
             }},
            {"dheight", MPV_FORMAT_INT64,
             [](MpvVideoEngine &e, const mpv_event_property &p) {
                 if (auto v = integer(p); v && *v > 0) {
                     e.m_height = *v;
                     if (e.m_core)
                         e.m_core->setVideoSize(e.m_width, e.m_height);
                 }
             }},
        }};
        return table;
    }
};

// ---- MpvVideoEngine ------------------------------------------------------------------------

MpvVideoEngine::MpvVideoEngine(VideoPlayerSource source, QObject *parent)
    : VideoPlayerEngine(parent)
    , m_source(std::move(source))
{
    m_positionTimer.setSingleShot(true);
    connect(&m_positionTimer, &QTimer::timeout, this, [this] { publish(true); });
    // The core is made on a pool thread (ahead, for the next engine): creating and initialising
    // one takes milliseconds.
    connect(&m_coreWatcher, &QFutureWatcherBase::finished, this, &MpvVideoEngine::onCoreCreated);
    m_coreWatcher.setFuture(takeCore());
}

MpvVideoEngine::~MpvVideoEngine()
{
    if (!m_disposed)
        shutDown();
    // Whoever still waits for the load learns on the next turn, never inside this destructor
    // (its owner may be half destroyed right now).
    if (auto wait = std::exchange(m_loadWait, nullptr); wait && !wait->settled) {
        const std::exception_ptr error = std::make_exception_ptr(disposedError(maskedUrl()));
        Clock::instance().post([wait, error] { wait->settle(error); });
    }
}

void MpvVideoEngine::LoadWait::settle(std::exception_ptr failure)
{
    if (settled)
        return;
    settled = true;
    error = std::move(failure);
    for (auto waiter : std::exchange(waiters, {}))
        waiter.resume();
}

void MpvVideoEngine::onCoreCreated()
{
    // Taken already, when the load began after the core was made.
    if (m_coreState != CoreState::creating)
        return;
    adoptCore(m_coreWatcher.future());
}

void MpvVideoEngine::adoptCore(QFuture<std::shared_ptr<MpvCore>> future)
{
    // Taken out of the future, so that nothing else keeps the core alive.
    std::shared_ptr<MpvCore> core = future.resultCount() > 0 ? future.takeResult() : nullptr;
    // Released on the pool (its deleter) when this engine no longer wants it.
    if (m_disposed)
        return;
    if (!core) {
        m_coreState = CoreState::failed;
        emit coreChanged();
        if (m_loadState == LoadState::loading)
            failLoad(
                VideoPlayerException(kErrorCode, QStringLiteral("The media engine could not be started"), maskedUrl()));
        return;
    }
    m_core = std::move(core);
    m_coreState = CoreState::ready;
    // Ahead of the load, in the core's order.
    if (const QByteArray demuxer = MpvCore::demuxerFor(m_source.formatHint); !demuxer.isEmpty()) {
        const char *format = demuxer.constData();
        mpv_set_property_async(m_core->handle(), 0, "demuxer-lavf-format", MPV_FORMAT_STRING, &format);
    }
    m_relay = std::make_shared<MpvCallbackRelay>(this, "drainEvents");
    m_core->setWakeupRelay(m_relay);
    const auto &table = MpvPropertyTable::entries();
    for (std::size_t i = 0; i < table.size(); ++i)
        mpv_observe_property(m_core->handle(), i + 1, table[i].name, table[i].format);
    if (const auto volume = std::exchange(m_pendingVolume, std::nullopt)) {
        double percent = *volume * 100.0;
        mpv_set_property_async(m_core->handle(), 0, "volume", MPV_FORMAT_DOUBLE, &percent);
    }
    if (const auto looping = std::exchange(m_pendingLooping, std::nullopt)) {
        const char *loop = *looping ? "inf" : "no";
        mpv_set_property_async(m_core->handle(), 0, "loop-file", MPV_FORMAT_STRING, &loop);
    }
    QPointer<MpvVideoEngine> self(this);
    emit coreChanged();
    if (!self || m_disposed)
        return;
    // The render context comes before the first load (unless a view has made it already).
    if (!m_renderHub && MpvRenderHub::canStart())
        startRenderHub();
    if (m_loadState == LoadState::loading)
        startLoad();
}

void MpvVideoEngine::startRenderHub()
{
    if (!m_renderStatus)
        m_renderStatus = std::make_shared<MpvCallbackRelay>(this, "onRenderStatus");
    m_renderHub = MpvRenderHub::start(m_core, m_renderStatus);
}

std::shared_ptr<MpvRenderHub> MpvVideoEngine::attachView(std::shared_ptr<MpvCallbackRelay> view)
{
    if (m_disposed || !m_core)
        return {};
    m_viewAttached = true;
    if (!m_renderHub || m_renderHub->state() == MpvRenderHub::State::failed) {
        const bool replacing = m_renderHub != nullptr;
        startRenderHub();
        // Other views still hold the failed hub; they move over on the next turn, not inside
        // this view's attach.
        if (replacing)
            QMetaObject::invokeMethod(this, &MpvVideoEngine::renderHubChanged, Qt::QueuedConnection);
    }
    m_renderHub->addView(std::move(view));
    return m_renderHub;
}

void MpvVideoEngine::detachView(const MpvCallbackRelay *view)
{
    if (m_renderHub)
        m_renderHub->removeView(view);
}

void MpvVideoEngine::onRenderStatus()
{
    m_renderStatus->rearm();
    if (m_disposed || !m_renderHub)
        return;
    switch (m_renderHub->state()) {
    case MpvRenderHub::State::failed: {
        // Nobody is shown the picture yet: the first view that attaches tries again and speaks.
        if (!m_viewAttached)
            return;
        const QString detail = m_renderHub->error();
        const QString message = detail.isEmpty() ? QStringLiteral("mpv render context could not be created")
                                                 : QStringLiteral("mpv render context could not be created: ") + detail;
        if (m_renderError == message)
            return;
        m_renderError = message;
        QPointer<MpvVideoEngine> self(this);
        publish(true);
        if (self)
            emit renderFailed(message);
        break;
    }
    case MpvRenderHub::State::ready:
        if (m_renderError) {
            m_renderError.reset();
            publish(true);
        }
        break;
    case MpvRenderHub::State::starting: break;
    }
}

bool MpvVideoEngine::isLive() const { return m_durationGrew || (m_seekable == false && m_fileSize <= 0); }

const QStringList &MpvVideoEngine::allowedSchemes() { return playableStreamSchemes(); }

QString MpvVideoEngine::maskedUrl() const { return maskCredentials(QStringView(m_source.url)); }

void MpvVideoEngine::setFlag(const char *name, bool on)
{
    if (!m_core)
        return;
    int value = on ? 1 : 0;
    mpv_set_property_async(m_core->handle(), 0, name, MPV_FORMAT_FLAG, &value);
}

void MpvVideoEngine::command(std::initializer_list<const char *> args)
{
    if (!m_core)
        return;
    std::vector<const char *> argv(args);
    argv.push_back(nullptr);
    mpv_command_async(m_core->handle(), 0, argv.data());
}

QCoro::Task<> MpvVideoEngine::initialize()
{
    if (m_disposed)
        throw disposedError(maskedUrl());
    if (m_loadState == LoadState::loaded)
        co_return;
    // Owned by this frame: the engine may be gone when the wait ends.
    std::shared_ptr<LoadWait> wait = m_loadWait;
    if (m_loadState != LoadState::loading) {
        const QUrl url(m_source.url);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || !allowedSchemes().contains(scheme)) {
            throw VideoPlayerException(
                kErrorCode,
                QStringLiteral("Unsupported stream URL scheme \"%1\": only network streams can be played").arg(scheme),
                maskedUrl());
        }
        if (!isPlayableStreamUrl(url)) {
            throw VideoPlayerException(kErrorCode,
                                       QStringLiteral("Stream URL without a host: only network streams can be played"),
                                       maskedUrl());
        }
        // A core made ahead is taken now, not once the UI thread next turns: the render context
        // and the load then start at once, while a page may still be building.
        if (m_coreState == CoreState::creating && m_coreWatcher.future().isFinished()) {
            QPointer<MpvVideoEngine> self(this);
            adoptCore(m_coreWatcher.future());
            if (!self || m_disposed)
                throw disposedError(maskedUrl());
        }
        if (m_coreState == CoreState::failed)
            throw VideoPlayerException(kErrorCode, QStringLiteral("The media engine could not be started"),
                                       maskedUrl());
        m_loadState = LoadState::loading;
        wait = std::make_shared<LoadWait>();
        m_loadWait = wait;
        m_fileLoaded = false;
        m_restarted = false;
        m_factsAsked = false;
        m_factsPending = 0;
        m_eofReached = false;
        m_durationGrew = false;
        m_loadedDuration = 0;
        m_seekable.reset();
        m_fileSize = 0;
        m_error.reset();
        m_recentErrors.clear();
        // Before the core exists the load starts when it arrives (onCoreCreated).
        if (m_coreState == CoreState::ready)
            startLoad();
        publish(true);
    }
    if (!wait)
        throw disposedError(maskedUrl());
    LoadWait::Awaiter awaiter{wait.get()};
    co_await awaiter;
    // Only `wait` from here on.
    if (wait->error)
        std::rethrow_exception(wait->error);
}

void MpvVideoEngine::startLoad()
{
    mpv_handle *handle = m_core->handle();
    // An empty header set leaves libmpv's own defaults.
    if (!m_source.headers.isEmpty()) {
        QList<QByteArray> lines;
        for (const auto &[name, value] : m_source.headers) {
            const QString cleanName = withoutLineBreaks(name).trimmed();
            if (cleanName.isEmpty())
                continue;
            if (cleanName.compare(QLatin1String("User-Agent"), Qt::CaseInsensitive) == 0) {
                const QByteArray agent = withoutLineBreaks(value).toUtf8();
                const char *agentText = agent.constData();
                mpv_set_property_async(handle, 0, "user-agent", MPV_FORMAT_STRING, &agentText);
                continue;
            }
            lines.append((cleanName + QStringLiteral(": ") + withoutLineBreaks(value)).toUtf8());
        }
        // A list, never one joined string: values may hold commas.
        std::vector<mpv_node> items(lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            items[i].format = MPV_FORMAT_STRING;
            items[i].u.string = lines[i].data();
        }
        mpv_node_list list{};
        list.num = int(items.size());
        list.values = items.data();
        mpv_node node{};
        node.format = MPV_FORMAT_NODE_ARRAY;
        node.u.list = &list;
        mpv_set_property_async(handle, 0, "http-header-fields", MPV_FORMAT_NODE, &node);
    }
    setFlag("pause", true);
    m_pause = true;
    MpvCore *core = m_core.get();
    auto load = [core, target = m_source.url.toUtf8()] {
        core->markLoadStarted();
        const char *argv[] = {"loadfile", target.constData(), "replace", nullptr};
        mpv_command_async(core->handle(), kLoadfileReply, argv);
    };
    // A render context being made is waited for (milliseconds), on the hub's thread: the video
    // output then starts on it instead of restarting the decoder once it exists. The hub holds
    // the core until then.
    if (m_renderHub)
        m_renderHub->whenSettled(std::move(load));
    else
        load();
}

void MpvVideoEngine::drainEvents()
{
    if (m_relay)
        m_relay->rearm();
    if (!m_core)
        return;
    mpv_handle *handle = m_core->handle();
    bool positionOnly = true;
    while (true) {
        mpv_event *event = mpv_wait_event(handle, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        if (!(event->event_id == MPV_EVENT_PROPERTY_CHANGE && event->reply_userdata == MpvPropertyTable::timePosId()))
            positionOnly = false;
        handleEvent(*event);
    }
    // Signals go out once the queue is drained: a listener may dispose this engine.
    QPointer<MpvVideoEngine> self(this);
    if (m_loadState == LoadState::loading && m_error) {
        QString details = maskedUrl();
        if (!m_recentErrors.isEmpty())
            details +=
                QStringLiteral(" (") + maskCredentials(QStringView(m_recentErrors.join(QStringLiteral("; ")))) + u')';
        failLoad(VideoPlayerException(kErrorCode, *m_error, details));
        if (!self)
            return;
    }
    completeLoadIfReady();
    if (!self)
        return;
    publish(!positionOnly);
}

void MpvVideoEngine::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event.reply_userdata, *static_cast<mpv_event_property *>(event.data));
        break;
    case MPV_EVENT_FILE_LOADED: m_fileLoaded = true; break;
    case MPV_EVENT_PLAYBACK_RESTART: m_restarted = true; break;
    case MPV_EVENT_END_FILE: handleEndFile(event); break;
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        if (m_loadState != LoadState::loading || m_factsPending == 0)
            break;
        const auto *property = static_cast<mpv_event_property *>(event.data);
        const bool answered = event.error >= 0;
        switch (event.reply_userdata) {
        case kDurationReply:
            m_duration = answered && property->format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(property->data) : 0;
            break;
        case kSeekableReply:
            if (answered && property->format == MPV_FORMAT_FLAG)
                m_seekable = *static_cast<int *>(property->data) != 0;
            break;
        case kFileSizeReply:
            m_fileSize =
                answered && property->format == MPV_FORMAT_INT64 ? qint64(*static_cast<int64_t *>(property->data)) : 0;
            break;
        default: return;
        }
        --m_factsPending;
        break;
    }
    case MPV_EVENT_COMMAND_REPLY:
        if (event.reply_userdata == kLoadfileReply && event.error < 0 && m_loadState == LoadState::loading)
            m_error = QStringLiteral("Failed to load video: %1").arg(QString::fromUtf8(mpv_error_string(event.error)));
        break;
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *message = static_cast<mpv_event_log_message *>(event.data);
        if (message->log_level > MPV_LOG_LEVEL_WARN)
            break;
        const QString line = QStringLiteral("%1: %2").arg(QString::fromUtf8(message->prefix),
                                                          QString::fromUtf8(message->text).trimmed());
        m_recentErrors.append(line);
        while (m_recentErrors.size() > kRecentErrorLines)
            m_recentErrors.removeFirst();
        break;
    }
    default: break;
    }
}

void MpvVideoEngine::handlePropertyChange(quint64 id, const mpv_event_property &property)
{
    const auto &table = MpvPropertyTable::entries();
    if (id == 0 || id > table.size())
        return;
    table[id - 1].handler(*this, property);
}

void MpvVideoEngine::handleEndFile(const mpv_event &event)
{
    const auto *endFile = static_cast<mpv_event_end_file *>(event.data);
    switch (endFile->reason) {
    case MPV_END_FILE_REASON_ERROR:
        m_error = QStringLiteral("Failed to load video: %1").arg(QString::fromUtf8(mpv_error_string(endFile->error)));
        break;
    case MPV_END_FILE_REASON_EOF:
        if (m_loadState == LoadState::loading)
            m_error = QStringLiteral("Failed to load video: no playable stream");
        else
            m_eofReached = true;
        break;
    default: break;
    }
}

void MpvVideoEngine::completeLoadIfReady()
{
    if (m_loadState != LoadState::loading || !m_fileLoaded)
        return;
    const bool sizeKnown = m_width > 0 && m_height > 0;
    if (!sizeKnown && !m_restarted)
        return;
    // The change events of the duration and of what tells a live stream may trail the load:
    // ask for them and finish on the answers, which the core gives after everything it has
    // already done for this file.
    if (!m_factsAsked) {
        askLoadFacts();
        return;
    }
    if (m_factsPending > 0)
        return;
    m_loadState = LoadState::loaded;
    m_loadedDuration = m_duration;
    // Taken first: a listener of the value may start a new attempt.
    const auto wait = std::exchange(m_loadWait, nullptr);
    QPointer<MpvVideoEngine> self(this);
    publish(true);
    if (wait)
        wait->settle(nullptr);
    if (self)
        emit loadSettled();
}

void MpvVideoEngine::askLoadFacts()
{
    if (!m_core)
        return;
    m_factsAsked = true;
    m_factsPending = 3;
    mpv_handle *handle = m_core->handle();
    mpv_get_property_async(handle, kDurationReply, "duration", MPV_FORMAT_DOUBLE);
    mpv_get_property_async(handle, kSeekableReply, "seekable", MPV_FORMAT_FLAG);
    mpv_get_property_async(handle, kFileSizeReply, "file-size", MPV_FORMAT_INT64);
}

void MpvVideoEngine::failLoad(const VideoPlayerException &error)
{
    m_loadState = LoadState::failed;
    const auto wait = std::exchange(m_loadWait, nullptr);
    QPointer<MpvVideoEngine> self(this);
    publish(true);
    if (wait)
        wait->settle(std::make_exception_ptr(error));
    if (self)
        emit loadSettled();
}

void MpvVideoEngine::publish(bool flushPosition)
{
    if (m_disposed)
        return;
    const bool loaded = m_loadState == LoadState::loaded;
    const bool ended = loaded && m_eofReached;
    VideoPlayerValue v = value();
    v.isInitialized = loaded || (v.isInitialized && m_loadState != LoadState::loading);
    v.isPlaying = !m_pause && !ended;
    v.isBuffering =
        !ended && !m_error && (m_pausedForCache || m_seeking || (m_loadState == LoadState::loading && !m_restarted));
    v.duration = isLive() ? 0us : secondsToDuration(m_duration);
    v.size = QSizeF(double(m_width), double(m_height));
    v.errorDescription = m_error ? m_error : m_renderError;
    const auto position = ended ? v.duration : secondsToDuration(m_timePos);
    if (flushPosition || !m_sincePositionPublish.isValid() || m_sincePositionPublish.elapsed() >= kPositionIntervalMs) {
        v.position = position;
        m_sincePositionPublish.start();
        m_positionTimer.stop();
    } else if (position != v.position && !m_positionTimer.isActive()) {
        m_positionTimer.start(int(kPositionIntervalMs - m_sincePositionPublish.elapsed()));
    }
    setValue(v);
}

QCoro::Task<> MpvVideoEngine::play()
{
    if (m_disposed || !m_core)
        co_return;
    if (m_eofReached)
        command({"seek", "0", "absolute"});
    setFlag("pause", false);
    m_pause = false;
    publish(true);
}

QCoro::Task<> MpvVideoEngine::pause()
{
    if (m_disposed || !m_core)
        co_return;
    setFlag("pause", true);
    m_pause = true;
    publish(true);
}

QCoro::Task<> MpvVideoEngine::seekTo(std::chrono::microseconds position)
{
    if (m_disposed || !m_core)
        co_return;
    const double seconds = std::max<double>(0, double(position.count()) / 1e6);
    const QByteArray target = QByteArray::number(seconds, 'f', 6);
    command({"seek", target.constData(), "absolute"});
    m_timePos = seconds;
    publish(true);
}

QCoro::Task<> MpvVideoEngine::setVolume(double volume)
{
    if (m_disposed)
        co_return;
    if (!m_core) {
        m_pendingVolume = std::clamp(volume, 0.0, 1.0);
        co_return;
    }
    double percent = std::clamp(volume, 0.0, 1.0) * 100.0;
    mpv_set_property_async(m_core->handle(), 0, "volume", MPV_FORMAT_DOUBLE, &percent);
}

QCoro::Task<> MpvVideoEngine::setLooping(bool looping)
{
    if (m_disposed)
        co_return;
    if (!m_core) {
        m_pendingLooping = looping;
        co_return;
    }
    const char *loop = looping ? "inf" : "no";
    mpv_set_property_async(m_core->handle(), 0, "loop-file", MPV_FORMAT_STRING, &loop);
}

void MpvVideoEngine::shutDown()
{
    m_positionTimer.stop();
    if (m_relay)
        m_relay->detach();
    if (m_renderStatus)
        m_renderStatus->detach();
    // A load still waiting for the render context never starts.
    if (m_renderHub)
        m_renderHub->cancelWhenSettled();
    // Freed on the hub's own thread once the views have let go of it too.
    m_renderHub.reset();
    if (m_core) {
        // Stop reading the network now; the core itself is destroyed off this thread once the
        // video item (if any) has let go of it.
        command({"stop"});
        m_core.reset();
    }
}

QCoro::Task<> MpvVideoEngine::dispose()
{
    if (m_disposed)
        co_return;
    m_disposed = true;
    shutDown();
    const bool wasLoading = m_loadState == LoadState::loading;
    if (wasLoading)
        m_loadState = LoadState::failed;
    const auto wait = std::exchange(m_loadWait, nullptr);
    const VideoPlayerException error = disposedError(maskedUrl());
    QPointer<MpvVideoEngine> self(this);
    emit disposed();
    if (wait)
        wait->settle(std::make_exception_ptr(error));
    if (self && wasLoading)
        emit loadSettled();
    co_return;
}

std::unique_ptr<VideoPlayerEngine> MpvVideoPlatform::createNetworkEngine(const VideoPlayerSource &source)
{
    return std::make_unique<MpvVideoEngine>(source);
}

#include "moc_mpv_video_engine.cpp"
