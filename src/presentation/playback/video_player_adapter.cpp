/*
 * Wraps a platform video engine in a controller that mirrors its state and guards its calls.
 * networkUrl() builds both and connects them; from then on an engine change goes through
 * handleDelegateValueChanged() into `m_value`, and valueChanged tells the listeners. The waits for
 * the first frame and the geometry read that mirrored value, so they depend on this path. The
 * controller may go away while an engine call is pending, so code that touches members after an
 * await checks a QPointer first. Disposal closes a pending first-frame wait and stops the
 * mirroring. Free functions at the end choose a format hint and view types.
 */
#include "presentation/playback/video_player_adapter.h"

#include "platform/log/credential_mask.h"
#include "platform/log/debug_log.h"
#include "presentation/playback/state_error.h"

#include <QPointer>
#include <QQmlEngine>

#include <cmath>
#include <coroutine>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto kFirstFrameFallback = 900ms;
constexpr auto kGeometryLimit = 2000ms;
constexpr auto kGeometryPoll = 120ms;
constexpr qsizetype kPreviewLength = 220;

} // namespace

// A pending first-frame wait: settled once, awaited by any number of callers.
struct VideoPlayerController::FirstFrameWait {
    bool settled = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    // Runs the waiters inside this call. The state is complete and the list is moved out before
    // the first resume, since a resumed coroutine may come back to this object.
    void settle(std::exception_ptr failure)
    {
        if (settled)
            return;
        settled = true;
        error = std::move(failure);
        for (auto waiter : std::exchange(waiters, {}))
            waiter.resume();
    }

    struct Awaiter {
        std::shared_ptr<FirstFrameWait> wait;
        bool await_ready() const noexcept { return wait->settled; }
        void await_suspend(std::coroutine_handle<> handle) { wait->waiters.push_back(handle); }
        void await_resume() const
        {
            if (wait->error)
                std::rethrow_exception(wait->error);
        }
    };
};

VideoPlayerControllerPtr VideoPlayerController::networkUrl(const QUrl &url, const VideoHttpHeaders &headers,
                                                           VideoViewType viewType,
                                                           std::optional<VideoFormat> formatHint,
                                                           std::optional<QString> debugLabel)
{
    // Deleted later, never inside one of its own signals or a coroutine step that uses it.
    VideoPlayerControllerPtr handle(new VideoPlayerController(url, viewType, std::move(debugLabel)),
                                    [](VideoPlayerController *h) { h->deleteLater(); });
    handle->m_httpHeaders = VideoHttpHeaders(headers.cbegin(), headers.cend());
    VideoPlayerSource source;
    source.url = url.toString(QUrl::FullyEncoded);
    source.formatHint = formatHint;
    source.headers = handle->m_httpHeaders;
    source.viewType = viewType;
    handle->m_engine = VideoPlayerPlatform::instance().createNetworkEngine(source);
    // The mirror starts equal to the engine, so the sync at the end emits just when the value
    // changed in between.
    handle->m_value = handle->m_engine->value();
    // The lambdas capture the raw pointer: a shared one, stored in a connection of the engine the
    // controller owns, would keep the controller alive for good.
    VideoPlayerController *raw = handle.get();
    handle->m_delegateListener = connect(raw->m_engine.get(), &VideoPlayerEngine::valueChanged, raw,
                                         [raw] { raw->handleDelegateValueChanged(); });
    // dispose() does not cut this connection, so the flag is what silences late render failures.
    connect(raw->m_engine.get(), &VideoPlayerEngine::renderFailed, raw, [raw](const QString &message) {
        if (!raw->m_isDisposed)
            emit raw->renderFailed(message);
    });
    handle->syncFromDelegate();
    return handle;
}

VideoPlayerController::VideoPlayerController(QUrl url, VideoViewType viewType, std::optional<QString> debugLabel)
    : m_dataSource(std::move(url))
    , m_viewType(viewType)
    , m_debugLabel(std::move(debugLabel))
{
    // Shared pointers own the controller; without this the QML engine could claim and
    // garbage-collect it.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

VideoPlayerController::~VideoPlayerController()
{
    m_firstFrameFallbackTimer.cancel();
    disconnect(m_delegateListener);
}

qint64 VideoPlayerController::positionMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_value.position).count();
}

qint64 VideoPlayerController::durationMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_value.duration).count();
}

bool VideoPlayerController::isReadyForReveal(const VideoPlayerValue &value)
{
    // An error counts as ready, so a wait for the first frame does not hang on a broken stream.
    // Initialised, paused and buffering without an error is not ready.
    return value.isInitialized && (value.hasError() || value.isPlaying || !value.isBuffering);
}

bool VideoPlayerController::hasUsableVideoGeometry(const VideoPlayerValue &value)
{
    if (!value.isInitialized)
        return false;
    const double w = value.size.width();
    const double h = value.size.height();
    // A size of 1 x 1 fails this test and leaves the decision to the aspect ratio.
    if (w > 1 && h > 1 && std::isfinite(w) && std::isfinite(h))
        return true;
    const double ratio = value.aspectRatio();
    return ratio > 0 && std::isfinite(ratio);
}

QString VideoPlayerController::preview(const QUrl &url)
{
    // Masked before it is shortened, so masking sees the whole URL. A masked text of 300
    // characters ends as 223.
    QString text = maskCredentials(url).trimmed();
    if (text.size() > kPreviewLength)
        text = text.left(kPreviewLength) + QStringLiteral("...");
    return text;
}

void VideoPlayerController::debugLog(const QString &message) const
{
    if (!m_debugLabel)
        return;
    const QString label = m_debugLabel->trimmed();
    if (label.isEmpty())
        return;
    logDebug(label, message);
}

void VideoPlayerController::syncFromDelegate()
{
    const VideoPlayerValue next = m_engine->value();
    if (next == m_value)
        return;
    m_value = next;
    emit valueChanged();
}

void VideoPlayerController::handleDelegateValueChanged()
{
    if (m_isDisposed)
        return;
    syncFromDelegate();
    if (!m_firstFrameWaiter || m_firstFrameWaiter->settled)
        return;
    std::exception_ptr failure;
    // Tested before readiness, because an initialised value with an error would pass as ready and
    // the wait would end as a success.
    if (m_value.hasError())
        failure = std::make_exception_ptr(StateError(*m_value.errorDescription));
    else if (!isReadyForReveal(m_value))
        return;
    // Detached before settling: the waiters resume inside settle() and may start a new wait, which
    // needs a record of its own.
    const auto wait = std::exchange(m_firstFrameWaiter, nullptr);
    m_firstFrameFallbackTimer.cancel();
    wait->settle(failure);
}

QCoro::Task<> VideoPlayerController::initialize()
{
    if (m_isDisposed)
        throw StateError(QStringLiteral("Controller disposed"));
    if (m_value.isInitialized)
        co_return;
    SharedTask<> inFlight;
    if (m_initializeInFlight) {
        inFlight = *m_initializeInFlight;
    } else {
        const quint64 serial = ++m_initializeSerial;
        inFlight = SharedTask<>(initializeImpl());
        // Recorded before the watcher starts. In the other order, an attempt that had already
        // failed would be stored after the clearing, and later calls would get its old failure.
        m_initializeInFlight = inFlight;
        // May clear the record at once when the attempt failed without waiting.
        watchInitialize(inFlight, serial);
    }
    // Callers that arrive during an attempt share its outcome; after a failure the record is
    // cleared and the next call tries again.
    co_await inFlight;
}

QCoro::Task<> VideoPlayerController::watchInitialize(SharedTask<> task, quint64 serial)
{
    QPointer<VideoPlayerController> self(this);
    try {
        co_await task;
    } catch (...) {
        // the callers of initialize() get the failure
    }
    if (self && m_initializeSerial == serial)
        m_initializeInFlight.reset();
}

QCoro::Task<> VideoPlayerController::initializeImpl()
{
    debugLog(QStringLiteral("initialize url=") + preview(m_dataSource) + QStringLiteral(" play=false view=")
             + videoViewTypeKey(m_viewType));
    QPointer<VideoPlayerController> self(this);
    co_await m_engine->initialize();
    // A disposal during the wait ends the attempt without an error, so its completion alone does
    // not prove that the player is initialised.
    if (!self || m_isDisposed)
        co_return;
    syncFromDelegate();
}

QCoro::Task<> VideoPlayerController::play()
{
    if (m_isDisposed || !m_value.isInitialized)
        co_return;
    co_await m_engine->play();
}

QCoro::Task<> VideoPlayerController::pause()
{
    if (m_isDisposed || !m_value.isInitialized)
        co_return;
    co_await m_engine->pause();
}

QCoro::Task<> VideoPlayerController::seekTo(std::chrono::microseconds position)
{
    if (m_isDisposed || !m_value.isInitialized)
        co_return;
    co_await m_engine->seekTo(std::max(position, 0us));
}

QCoro::Task<> VideoPlayerController::setVolume(double volume)
{
    if (m_isDisposed)
        co_return;
    // Works before initialisation too, unlike play(), pause() and seekTo(). A volume of 1.4 is
    // passed on as 1.0.
    co_await m_engine->setVolume(std::clamp(volume, 0.0, 1.0));
}

QCoro::Task<> VideoPlayerController::setLooping(bool looping)
{
    if (m_isDisposed)
        co_return;
    co_await m_engine->setLooping(looping);
}

QCoro::Task<> VideoPlayerController::stop()
{
    if (m_isDisposed || !m_value.isInitialized)
        co_return;
    QPointer<VideoPlayerController> self(this);
    try {
        co_await m_engine->pause();
    } catch (...) {
        // stop never fails
    }
    if (!self)
        co_return;
    try {
        co_await m_engine->seekTo(0us);
    } catch (...) {
        // stop never fails
    }
    if (!self || m_isDisposed)
        co_return;
    syncFromDelegate();
}

QCoro::Task<> VideoPlayerController::dispose()
{
    if (m_isDisposed)
        co_return;
    // Set before the first await: a second call returns at once, without waiting for the first,
    // and late engine events are ignored.
    m_isDisposed = true;
    m_firstFrameFallbackTimer.cancel();
    disconnect(m_delegateListener);
    QPointer<VideoPlayerController> self(this);
    // A pending first-frame wait ends as a success, not a failure; its callers run here, before
    // the engine is disposed of.
    if (auto wait = std::exchange(m_firstFrameWaiter, nullptr))
        wait->settle(nullptr);
    if (!self)
        co_return;
    emit disposedChanged();
    try {
        co_await m_engine->dispose();
    } catch (...) {
        // dispose never fails
    }
    if (!self)
        co_return;
    disconnect(this, &VideoPlayerController::valueChanged, nullptr, nullptr);
}

void VideoPlayerController::armFirstFrameFallback()
{
    // Each call restarts the delay: calls at 0 and 500 ms lead to one fallback at 1400 ms.
    m_firstFrameFallbackTimer.cancel();
    m_firstFrameFallbackTimer = Clock::instance().singleShot(kFirstFrameFallback, this, [this] {
        m_firstFrameFallbackTimer = TimerHandle();
        // An uninitialised player is not waved through; its wait stays open for a value change, a
        // new call or disposal.
        if (m_isDisposed || !m_firstFrameWaiter || m_firstFrameWaiter->settled || !m_value.isInitialized)
            return;
        // Stays recorded: later calls get this completed wait at once.
        const auto wait = m_firstFrameWaiter;
        wait->settle(nullptr);
    });
}

QCoro::Task<> VideoPlayerController::waitUntilFirstFrameRendered()
{
    if (m_isDisposed)
        throw StateError(QStringLiteral("Controller disposed"));
    // An initialised value already in error returns normally here, whereas an error that arrives
    // during the wait is thrown.
    if (isReadyForReveal(m_value))
        co_return;
    if (!m_firstFrameWaiter)
        m_firstFrameWaiter = std::make_shared<FirstFrameWait>();
    armFirstFrameFallback();
    // A named awaiter: GCC 12 mishandles temporaries with destructors in co_await expressions.
    FirstFrameWait::Awaiter awaiter{m_firstFrameWaiter};
    co_await awaiter;
}

QCoro::Task<> VideoPlayerController::waitUntilVideoGeometryAvailable()
{
    if (m_isDisposed)
        throw StateError(QStringLiteral("Controller disposed"));
    if (hasUsableVideoGeometry(m_value))
        co_return;
    Clock &clock = Clock::instance();
    const qint64 deadline = clock.nowMs() + kGeometryLimit.count();
    QPointer<VideoPlayerController> self(this);
    // With exact delays the value is checked at 0, 120 and so on up to 1920 ms, 17 times; the
    // clock then shows 2040 and the loop ends.
    while (clock.nowMs() < deadline) {
        if (!self || m_isDisposed)
            throw StateError(QStringLiteral("Controller disposed"));
        if (m_value.hasError())
            throw StateError(*m_value.errorDescription);
        if (hasUsableVideoGeometry(m_value))
            co_return;
        co_await clock.delay(kGeometryPoll);
    }
    // Geometry may have arrived during the last delay.
    if (self && hasUsableVideoGeometry(m_value))
        co_return;
    throw StateError(QStringLiteral("No video frames detected"));
}

std::optional<VideoFormat> inferMoviePlayerFormatHint(const QString &url)
{
    struct Rule {
        QLatin1String text;
        VideoFormat format;
    };
    static const Rule rules[] = {
        {QLatin1String(".m3u8"), VideoFormat::hls},  {QLatin1String(".mpd"), VideoFormat::dash},
        {QLatin1String(".ism"), VideoFormat::ss},    {QLatin1String("manifest"), VideoFormat::ss},
        {QLatin1String(".mp4"), VideoFormat::other}, {QLatin1String(".mkv"), VideoFormat::other},
        {QLatin1String(".ts"), VideoFormat::other},  {QLatin1String(".mov"), VideoFormat::other},
    };
    // Locale-free lower case: only ASCII letters matter here.
    QString lower = url;
    for (QChar &c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    // The first match wins and may lie anywhere in the text: "a.ts.m3u8" gives hls, as ".m3u8"
    // comes before ".ts".
    for (const Rule &rule : rules) {
        if (lower.contains(rule.text))
            return rule.format;
    }
    return std::nullopt;
}

QString videoViewTypeKey(VideoViewType viewType)
{
    return viewType == VideoViewType::textureView ? QStringLiteral("texture") : QStringLiteral("platform");
}

QList<VideoViewType> preferredAndroidVideoViewTypes(bool isTv)
{
    // TV and other devices get the same one-entry list.
    Q_UNUSED(isTv)
    return {VideoViewType::textureView};
}

#include "moc_video_player_adapter.cpp"
