/*
 * Plays one movie stream by trying variants of its URL, header sets and view types until one
 * opens, then watches the resulting handle and reconnects when playback breaks. Actions record
 * whether playback is wanted in m_playbackRequested, and opening a stream goes through
 * replaceController, which asks the manager for a handle; the manager's activeChanged signal then
 * moves the value listener onto it. Value changes feed health tracking, the wake lock and end
 * detection, while errors go to m_recovery, which calls back through the recovery hooks to run
 * another attempt. Methods that suspend recheck the lifetime token or m_isDisposed before touching
 * members again.
 */
#include "presentation/screens/player/controllers/movie_player_controller.h"

#include "config/app_settings.h"
#include "core/errors/app_exception.h"
#include "platform/async/start_detached.h"
#include "platform/async/with_timeout.h"
#include "platform/http/http_types.h"
#include "platform/log/debug_log.h"
#include "platform/media/video_player_engine.h"
#include "platform/system/host_lookup.h"
#include "platform/system/screen_wake_lock.h"
#include "presentation/playback/state_error.h"
#include "presentation/playback/stream_url.h"
#include "presentation/services/desktop_window_fullscreen.h"
#include "presentation/services/playback_registry.h"

#include <QUrl>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Fallback for controllers that are given no wake lock of their own. The function-local static is
// built on first use and shared by those controllers, so it outlives each of them.
ScreenWakeLock &systemWakeLock()
{
    static SystemScreenWakeLock lock;
    return lock;
}

HostLookup &systemHostLookup()
{
    static SystemHostLookup lookup;
    return lookup;
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Rounds toward zero, so 1999 µs becomes 1 ms; used for log output, not for positions handed to a
// handle.
qint64 toMs(std::chrono::microseconds position)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(position).count();
}

// Plain substring test that ignores word boundaries. The text must already be lower case and the
// needles must be written in lower case, or a match is missed.
bool containsAny(const QString &lowerText, std::initializer_list<const char *> needles)
{
    return std::any_of(needles.begin(), needles.end(),
                       [&](const char *needle) { return lowerText.contains(QLatin1String(needle)); });
}

// Code, message and details joined by single blanks, in lower case.
QString joinedLower(const VideoPlayerException &e)
{
    return (e.code() + QLatin1Char(' ') + e.message() + QLatin1Char(' ') + e.details()).toLower();
}

// Classifies by rethrowing, which needs a non-null pointer: std::rethrow_exception on null is
// undefined, so callers test for null first. An HttpException can count as a timeout here or as a
// connection failure in isSocketError, depending on what it carries.
bool isTimeout(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OperationTimeoutError &) {
        return true;
    } catch (const TimeoutException &) {
        return true;
    } catch (const HttpException &e) {
        return e.isTimeout();
    } catch (...) {
        return false;
    }
}

bool isSocketError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const NetworkException &) {
        return true;
    } catch (const HttpException &e) {
        return e.kind() == HttpFailureKind::connectionError;
    } catch (...) {
        return false;
    }
}

// The failure's own text form.
QString textOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StateError &e) {
        return e.toString();
    } catch (const VideoPlayerException &e) {
        return e.toString();
    } catch (const AppException &e) {
        return e.message();
    } catch (const StreamUrlFormatError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Keeps a seek inside the stream. With a duration of 60 s, 75 s becomes 60 s and -5 s becomes 0. A
// duration of zero counts as unknown, so then just the lower bound applies.
std::chrono::microseconds clampDuration(std::chrono::microseconds position, std::chrono::microseconds duration)
{
    if (position < 0us)
        return 0us;
    if (duration > 0us && position > duration)
        return duration;
    return position;
}

// The URL rebuilt with its last path segment replaced; segments stay percent-encoded.
QString replaceLastPathSegment(const QUrl &url, const QString &encodedPrefix, const QString &segment)
{
    // Working on a copy of the URL keeps its scheme, host and query, so a token after the question
    // mark survives the change of extension.
    QUrl result = url;
    // The prefix is already encoded but the segment is plain text, so just the segment is encoded
    // here: "a b.ts" becomes "a%20b.ts".
    result.setPath(encodedPrefix + QString::fromLatin1(QUrl::toPercentEncoding(segment)), QUrl::TolerantMode);
    return result.toString(QUrl::FullyEncoded);
}

} // namespace

// Members are initialised in the order the class declares them, not the order listed here. The
// audio tracks copy streamUrl before m_streamUrl moves from it, the manager needs m_registry, and
// the probe factory reads m_hostLookup, so those declarations must keep this relative order.
// Services left null fall back to the shared instances, which the controller does not own.
MoviePlayerController::MoviePlayerController(bool isTvMode, QString streamUrl, PlayerServices services, QObject *parent)
    : QObject(parent)
    , m_audioTracks(PlayerAudioTrack::single(streamUrl))
    , m_streamUrl(std::move(streamUrl))
    , m_isTvMode(isTvMode)
    , m_registry(services.registry ? services.registry : &PlaybackRegistry::instance())
    , m_wakeLock(services.wakeLock ? services.wakeLock : &systemWakeLock())
    , m_hostLookup(services.hostLookup ? services.hostLookup : &systemHostLookup())
    , m_manager(std::make_unique<VideoControllerManager>(*m_registry))
    , m_recovery(*this, this,
                 [lookup = m_hostLookup,
                  host = services.probeHost.isEmpty() ? AppSettings::reachabilityProbeHost() : services.probeHost] {
                     // Each call builds a new probe, but the host was settled when the controller
                     // was constructed, so a later change of the setting does not reach this
                     // player.
                     return std::make_unique<ReachabilityProbe>(*lookup, host);
                 })
{
    connect(m_manager.get(), &VideoControllerManager::activeChanged, this,
            &MoviePlayerController::onActiveControllerChanged);
}

MoviePlayerController::~MoviePlayerController() { dispose(); }

const VideoHttpHeaders &MoviePlayerController::defaultHeaders()
{
    static const VideoHttpHeaders headers{
        {QStringLiteral("User-Agent"), QStringLiteral("Mozilla/5.0 (Android TV; Orvane Player)")},
        {QStringLiteral("Accept"), QStringLiteral("*/*")}};
    return headers;
}

QStringList MoviePlayerController::audioTrackLabels() const
{
    QStringList labels;
    for (const PlayerAudioTrack &track : m_audioTracks)
        labels << track.label;
    return labels;
}

// ---- Candidates, keys and handles ----

QStringList MoviePlayerController::buildCandidateUrls(const QString &url)
{
    // Only network streams with a host: "http:/../x.mp4" would reach a local file.
    try {
        if (!isPlayableStreamUrl(parseStreamUrl(url)))
            return {};
    } catch (const StreamUrlFormatError &) {
        return {};
    }
    QStringList candidates{url};
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return candidates;
    QString encodedPath = parsed.path(QUrl::FullyEncoded);
    // The leading slash is dropped so that a bare "/" counts as no path and leaves the given URL
    // as the sole candidate. It is put back when the prefix is built.
    if (encodedPath.startsWith(QLatin1Char('/')))
        encodedPath.remove(0, 1);
    if (encodedPath.isEmpty())
        return candidates;
    // For "live/ch.ts" the slash is at 4, so the prefix becomes "/live/" and the last segment
    // "ch.ts". Without a slash the index is -1, which makes left(0) empty and mid(0) the whole
    // path, so no special case is needed.
    const qsizetype slash = encodedPath.lastIndexOf(QLatin1Char('/'));
    const QString prefix =
        (parsed.path(QUrl::FullyEncoded).startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString())
        + encodedPath.left(slash + 1);
    // The last segment is decoded because replaceLastPathSegment encodes it again. Leaving "a%20b"
    // as it is would turn it into "a%2520b", a different name on the server.
    const QString last = QUrl::fromPercentEncoding(encodedPath.mid(slash + 1).toUtf8());

    QStringList segments;
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // A dot counts as an extension separator just when it has text on both sides. Names such as
    // ".hidden" or "movie." are treated as having no extension and get one appended instead.
    if (dot > 0 && dot < last.size() - 1) {
        const QString stem = last.left(dot);
        const QString extension = last.mid(dot + 1).toLower();
        QStringList alternatives;
        if (extension == QLatin1String("m3u8"))
            alternatives = {QStringLiteral("ts"), QStringLiteral("mp4")};
        else if (extension == QLatin1String("ts"))
            alternatives = {QStringLiteral("m3u8"), QStringLiteral("mp4")};
        else if (extension == QLatin1String("mp4"))
            alternatives = {QStringLiteral("m3u8"), QStringLiteral("ts")};
        else
            alternatives = {QStringLiteral("mp4"), QStringLiteral("m3u8"), QStringLiteral("ts")};
        for (const QString &alternative : alternatives) {
            if (alternative != extension)
                segments << stem + QLatin1Char('.') + alternative;
        }
    } else {
        segments = {last + QStringLiteral(".m3u8"), last + QStringLiteral(".mp4"), last + QStringLiteral(".ts")};
    }
    for (const QString &segment : segments) {
        const QString candidate = replaceLastPathSegment(parsed, prefix, segment);
        // The original string is in the list unnormalised, while the others are fully encoded, so
        // this comparison removes exact text duplicates and nothing looser.
        if (!candidates.contains(candidate))
            candidates << candidate;
    }
    return candidates;
}

QString MoviePlayerController::buildControllerKey(const QString &url, const VideoHttpHeaders &headers,
                                                  VideoViewType viewType)
{
    VideoHttpHeaders sorted = headers;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList entries;
    for (const auto &[name, value] : sorted)
        entries << name + QLatin1Char(':') + value;
    return url + QLatin1Char('#') + entries.join(QLatin1Char('|')) + QLatin1Char('#') + videoViewTypeKey(viewType);
}

// The parameters are taken by value so that the coroutine owns them for as long as it runs. A
// malformed URL makes parseStreamUrl throw inside the task, and the exception surfaces where the
// task is awaited.
QCoro::Task<VideoPlayerControllerPtr> MoviePlayerController::buildNetworkController(VideoHttpHeaders headers,
                                                                                    QString url, VideoViewType viewType)
{
    const QUrl parsed = parseStreamUrl(url);
    co_return VideoPlayerController::networkUrl(parsed, headers, viewType, inferMoviePlayerFormatHint(url));
}

// ---- Error texts ----

QString MoviePlayerController::describeInitializationError(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("Unable to start playback. Please try another source.");
    if (isTimeout(error))
        return QStringLiteral("Playback timed out. Please try again.");
    if (isSocketError(error))
        return QStringLiteral("Network error while loading stream. Please check connection.");
    try {
        std::rethrow_exception(error);
    } catch (const StreamUrlFormatError &) {
        return QStringLiteral("Invalid stream URL. Please verify the source.");
    } catch (const VideoPlayerException &e) {
        // The groups are tested in order and the first hit wins. Code "VideoError" with message
        // "403 forbidden" contains both "videoerror" and "403", so it gets the codec text and not
        // the unavailable text.
        const QString joined = joinedLower(e);
        if (containsAny(joined, {"videoerror", "decoder", "format"}))
            return QStringLiteral("Playback failed. Source may be invalid or codec is unsupported.");
        if (containsAny(joined, {"403", "404", "source", "network"}))
            return QStringLiteral("Stream source is unavailable. Please retry or switch source.");
        return QStringLiteral("Unable to start playback: ") + (e.message().isEmpty() ? e.code() : e.message());
    } catch (...) {
        return QStringLiteral("Unable to start playback: ") + textOf(error);
    }
}

// Lets a description through just when it names no technical cause: " Disk full " is shown as
// "Disk full", while "Decoder failed" or blank text becomes the generic message.
QString MoviePlayerController::describeRuntimePlaybackError(const QString &description)
{
    const QString trimmed = description.trimmed();
    if (!trimmed.isEmpty() && !containsAny(trimmed.toLower(), {"source", "codec", "decoder", "videoerror", "format"}))
        return trimmed;
    return QStringLiteral("Video not available");
}

QString MoviePlayerController::describeRuntimePlaybackError(const std::exception_ptr &error)
{
    const QString fallback = QStringLiteral("Video not available");
    // The null test must stay first, because both classifiers rethrow the pointer.
    if (!error || isTimeout(error) || isSocketError(error))
        return fallback;
    try {
        std::rethrow_exception(error);
    } catch (const VideoPlayerException &e) {
        // Codec and source details stay out of what is shown.
        const QString message = e.message().trimmed();
        if (!containsAny(joinedLower(e), {"videoerror", "source", "codec", "decoder", "format"}) && !message.isEmpty())
            return message;
        return fallback;
    } catch (...) {
        const QString text = textOf(error).trimmed();
        return text.isEmpty() ? fallback : text;
    }
}

// The end is derived from the value and not from an event. A duration of zero, as when the length
// is unknown, never counts as ended, and a handle that is still playing or buffering at the last
// position has not ended yet.
bool MoviePlayerController::isPlaybackEnded(const VideoPlayerValue &value)
{
    return value.duration > 0us && value.position >= value.duration && !value.isPlaying && !value.isBuffering;
}

// ---- Switching ----

QCoro::Task<bool> MoviePlayerController::replaceController(bool autoplay, QString url,
                                                           std::chrono::microseconds resumeFrom)
{
    if (m_isDisposed)
        co_return false;
    // Taking a new id makes switches already running stale: they compare their own id after each
    // await and leave without touching the shared state.
    const quint64 switchId = ++m_switchCounter;
    // Remembers how many lifecycle pauses have happened, so that a pause arriving while a handle
    // is opening can be noticed once it is ready.
    const quint64 pauseMark = m_lifecyclePauseCounter;
    const LifetimeToken life = m_guard.token();
    // The token is asked first and short-circuits the rest, because after destruction the members
    // on the right must not be read.
    const auto stale = [&] { return !life.isAlive() || m_isDisposed || m_switchCounter != switchId; };

    // Set before any attempt, so that a later retry or recovery attempt aims at this stream even
    // if opening it fails now.
    setStreamUrl(url);
    setLoading(true);
    setErrorMessage(std::nullopt);
    // A pre-warm timer and a watchdog left from the previous stream would otherwise fire during
    // this switch and act on outdated URLs or the old handle.
    m_preloadTimer.cancel();
    stopStallWatchdog(QStringLiteral("replaceController:start"));

    const QStringList candidates = buildCandidateUrls(url);
    // The default headers go first; the empty set is the second try for a server that rejects
    // them. For each candidate both sets are used up before the next URL is tried.
    const QList<VideoHttpHeaders> headerSets{defaultHeaders(), VideoHttpHeaders()};
    const QList<VideoViewType> viewTypes = preferredAndroidVideoViewTypes(m_isTvMode);
    // A URL that can never play fails at once, without a reconnect.
    std::exception_ptr lastError = candidates.isEmpty() ? std::make_exception_ptr(StreamUrlFormatError()) : nullptr;

    for (const QString &candidate : candidates) {
        for (const VideoHttpHeaders &headers : headerSets) {
            for (const VideoViewType viewType : viewTypes) {
                if (stale())
                    co_return false;
                // The factory captures copies, so it stays valid if it is run after the loop
                // variables have moved on.
                VideoControllerManager::Factory factory = [headers, candidate, viewType] {
                    return buildNetworkController(headers, candidate, viewType);
                };
                QCoro::Task<VideoSwitchResult> switching = m_manager->switchTo(
                    autoplay, std::move(factory), buildControllerKey(candidate, headers, viewType), resumeFrom);
                const VideoSwitchResult result = co_await switching;
                if (stale())
                    co_return false;
                if (result.superseded)
                    co_return false; // a newer switch owns the loading state
                if (!result.success) {
                    // Just the last failure is kept, so the text shown describes the final
                    // combination tried and not the first.
                    lastError = result.error;
                    continue;
                }

                // A success clears the per-stream bookkeeping. From here on m_streamStarted
                // exempts this stream from the give-up limit, so later breaks keep reconnecting.
                m_completionHandled = false;
                m_streamStarted = true;
                m_failedAttempts = 0;
                // A lifecycle pause while the switch ran wins: the new handle stays paused.
                const bool pausedMeanwhile = autoplay && m_lifecyclePauseCounter != pauseMark;
                // After a lifecycle pause the request stays off; setting it here would let the
                // watchdog or recovery restart playback while the app is in the background.
                if (autoplay && !pausedMeanwhile)
                    m_playbackRequested = true;
                const VideoPlayerControllerPtr active = m_manager->active();
                if (pausedMeanwhile && active && active->value().isInitialized && active->value().isPlaying) {
                    try {
                        QCoro::Task<> pausing = active->pause();
                        co_await pausing;
                    } catch (...) {
                        // the wake lock follows the value either way
                    }
                    if (!life.isAlive() || m_isDisposed)
                        co_return false;
                }
                // The active handle is read again because the pause above may have suspended and
                // the manager may have changed it in the meantime.
                syncWakelockWithController(m_manager->active());
                stopReconnectFlow(QStringLiteral("replaceController:success"));
                if (autoplay && m_playbackRequested && m_manager->active())
                    startStallWatchdog(m_manager->active());
                else
                    stopStallWatchdog(QStringLiteral("replaceController:success:paused"));
                // The given URL and the one that just opened are left out of pre-warming. If ch.ts
                // opened, ch.m3u8 and ch.mp4 remain; if ch.m3u8 opened after ch.ts failed, just
                // ch.mp4 does.
                QStringList others = candidates.mid(1);
                others.removeAll(candidate);
                scheduleStreamPreload(others);
                // A newer switch may have started during the pause above, and the loading flag
                // then belongs to it.
                if (m_switchCounter == switchId)
                    setLoading(false);
                co_return true;
            }
        }
    }

    syncWakelockWithController(m_manager->active());
    const QString text = describeInitializationError(lastError);
    log(QStringLiteral("replaceController failed stream=") + url + QStringLiteral(" error=") + text);
    stopStallWatchdog(QStringLiteral("replaceController:failed"));
    // Reconnecting makes sense just when playback is wanted and the URL could play at all.
    // Otherwise the error text is shown at once.
    if (m_playbackRequested && !candidates.isEmpty()) {
        // Counts just switches begun by runRecoveryAttempt, recognised by the id it stored, and
        // just while the stream has never played. The first failed opening is therefore not
        // counted; the failed recovery attempts after it are.
        if (switchId == m_attemptSwitch && !m_streamStarted && ++m_failedAttempts >= neverStartedAttemptLimit) {
            // A title that never played: stop and let the screen offer Retry.
            log(QStringLiteral("replaceController giving up stream=") + url + QStringLiteral(" attempts=")
                + QString::number(m_failedAttempts));
            m_failedAttempts = 0;
            // Both wishes are cleared so that neither the recovery loop nor a return to the app
            // starts the stream again before the user asks for it.
            m_playbackRequested = false;
            m_resumeOnReturn = false;
            stopReconnectFlow(QStringLiteral("replaceController:gaveUp"));
            setErrorMessage(text);
        } else {
            setErrorMessage(std::nullopt);
            scheduleReconnect(QStringLiteral("replaceController:") + text);
        }
    } else {
        setErrorMessage(text);
    }
    setLoading(false);
    co_return false;
}

// Pre-warms up to two fallback URLs after a delay. Blank and repeated entries are skipped, so "a",
// " a ", "b", "c" keeps "a" and "b".
void MoviePlayerController::scheduleStreamPreload(const QStringList &urls)
{
    QStringList kept;
    for (const QString &url : urls) {
        const QString trimmed = url.trimmed();
        if (!trimmed.isEmpty() && !kept.contains(trimmed))
            kept << trimmed;
        if (kept.size() == 2)
            break;
    }
    if (kept.isEmpty())
        return;
    m_preloadTimer.cancel();
    m_preloadTimer = Clock::instance().singleShot(streamPreloadDelay, this, [this, kept] {
        if (m_isDisposed)
            return;
        // The key is built just as replaceController builds it for the default headers with a
        // texture view, so a later switch to that combination asks the manager for the same key.
        for (const QString &url : kept) {
            const VideoHttpHeaders headers = defaultHeaders();
            VideoControllerManager::Factory factory = [headers, url] {
                return buildNetworkController(headers, url, VideoViewType::textureView);
            };
            // The manager runs pre-warms one after another; nobody waits for them.
            m_manager->preload(std::move(factory), buildControllerKey(url, headers, VideoViewType::textureView));
        }
    });
}

// After recovery has released the handle there is no live position to read, so the last one noted
// by health tracking is used. That lets a reconnect continue where playback broke off.
std::chrono::microseconds MoviePlayerController::currentResumePosition() const
{
    const VideoPlayerControllerPtr &active = m_manager->active();
    if (active && active->value().isInitialized)
        return active->value().position;
    return m_recovery.health().lastPosition();
}

// ---- Active handle and its value ----

void MoviePlayerController::onActiveControllerChanged()
{
    const VideoPlayerControllerPtr active = m_manager->active();
    // The manager may announce the same handle again. Reattaching would reset the health tracking,
    // so the listener is moved just on a real change, while the signal to the view is emitted
    // either way.
    if (active != m_listenedController) {
        detachVideoListener();
        if (!active) {
            stopStallWatchdog(QStringLiteral("activeControllerChanged:null"));
            setWakelockEnabled(false);
        } else {
            attachVideoListener(active);
        }
    }
    emit videoControllerChanged();
}

void MoviePlayerController::attachVideoListener(const VideoPlayerControllerPtr &handle)
{
    m_listenedController = handle;
    // Tracking starts afresh from the new handle's current value before its signal is connected,
    // so its first change is not measured against the previous handle.
    resetPlaybackHealthTracking(handle->value());
    m_videoListener =
        connect(handle.get(), &VideoPlayerController::valueChanged, this, &MoviePlayerController::onVideoValueChanged);
}

void MoviePlayerController::detachVideoListener()
{
    disconnect(m_videoListener);
    m_videoListener = {};
    m_listenedController.reset();
}

void MoviePlayerController::onVideoValueChanged()
{
    if (m_isDisposed)
        return;
    // A local copy keeps the handle alive through this call, even if the work below detaches it. A
    // value from a handle that is no longer active is ignored, so an old player cannot disturb the
    // new one.
    const VideoPlayerControllerPtr handle = m_listenedController;
    if (!handle || handle != m_manager->active())
        return;
    const VideoPlayerValue value = handle->value();
    updatePlaybackHealthTracking(value);
    syncWakelockWithValue(value);
    if (value.errorDescription) {
        // An error ends the processing here, so a handle that failed at its last position is
        // recovered and not reported as completed.
        interrupt(describeRuntimePlaybackError(*value.errorDescription), QStringLiteral("player-error"));
        return;
    }
    // Covers playback that begins outside replaceController, for example when a handle starts
    // playing after the watchdog was stopped.
    if (m_playbackRequested && value.isPlaying && !m_recovery.isWatchdogRunning())
        startStallWatchdog(handle);
    if (isPlaybackEnded(value)) {
        // The latch lets one end of playback run the completion once, although several value
        // changes can arrive in the ended state. It reopens as soon as a value is no longer at the
        // end.
        if (!m_completionHandled) {
            m_completionHandled = true;
            handlePlaybackCompleted();
        }
    } else {
        m_completionHandled = false;
    }
}

// ---- Actions ----

QCoro::Task<> MoviePlayerController::initialize()
{
    if (m_isDisposed)
        co_return;
    const LifetimeToken life = m_guard.token();
    log(QStringLiteral("initialize stream=") + m_streamUrl);
    m_playbackRequested = true;
    m_resumeOnReturn = false;
    m_completionHandled = false;
    m_streamStarted = false;
    m_failedAttempts = 0;
    stopReconnectFlow(QStringLiteral("initialize"));
    QCoro::Task<bool> switching = replaceController(true, m_streamUrl, 0us);
    co_await switching;
    if (!life.isAlive() || m_isDisposed)
        co_return;
    scheduleControlsAutoHide();
}

// Unlike initialize, this resumes at the last known position and leaves m_streamStarted alone: a
// stream that once played stays exempt from the give-up limit, while one that never did gets a
// full new set of attempts.
QCoro::Task<> MoviePlayerController::retry()
{
    if (m_isDisposed)
        co_return;
    log(QStringLiteral("retry stream=") + m_streamUrl);
    m_playbackRequested = true;
    m_resumeOnReturn = false;
    m_completionHandled = false;
    m_failedAttempts = 0;
    stopReconnectFlow(QStringLiteral("retry"));
    setErrorMessage(std::nullopt);
    QCoro::Task<bool> switching = replaceController(true, m_streamUrl, currentResumePosition());
    co_await switching;
}

QCoro::Task<bool> MoviePlayerController::replaceStream(QString url)
{
    if (m_isDisposed)
        co_return false;
    m_playbackRequested = true;
    m_resumeOnReturn = false;
    m_completionHandled = false;
    m_streamStarted = false;
    m_failedAttempts = 0;
    stopReconnectFlow(QStringLiteral("replaceStream"));
    QCoro::Task<bool> switching = replaceController(true, std::move(url), 0us);
    co_return co_await switching;
}

QCoro::Task<> MoviePlayerController::playPause()
{
    if (m_isDisposed)
        co_return;
    const VideoPlayerControllerPtr handle = m_manager->active();
    if (!handle) {
        // Without a handle the button acts just as a retry, and just when a reconnect is pending
        // or an error is showing. During a first opening it does nothing.
        if (!m_isReconnecting && (!m_errorMessage || m_errorMessage->trimmed().isEmpty()))
            co_return;
        log(QStringLiteral("playPause requested without active controller; reconnect now"));
        m_playbackRequested = true;
        m_resumeOnReturn = false;
        scheduleReconnect(QStringLiteral("playPause:no-controller"), true);
        co_return;
    }
    if (!handle->value().isInitialized)
        co_return;

    const LifetimeToken life = m_guard.token();
    // C++ does not allow co_await inside a catch block, so the exception is stored and handled
    // after it.
    std::exception_ptr failure;
    try {
        if (handle->value().isPlaying) {
            QCoro::Task<> pausing = handle->pause();
            co_await pausing;
            if (!life.isAlive())
                co_return;
            // Cleared after the pause has succeeded. If pausing throws, playback still counts as
            // wanted and the interruption path below can recover it.
            m_playbackRequested = false;
            m_resumeOnReturn = false;
            stopStallWatchdog(QStringLiteral("playPause:pause"));
        } else {
            m_playbackRequested = true;
            m_resumeOnReturn = false;
            m_completionHandled = false;
            // A handle with an error, or one a reconnect is about to replace, is not worth
            // playing, so the pending attempt is brought forward instead.
            if (m_isReconnecting || handle->value().hasError()) {
                scheduleReconnect(QStringLiteral("playPause:resume-error"), true);
                registerInteraction();
                co_return;
            }
            QCoro::Task<> playing = handle->play();
            co_await playing;
            if (!life.isAlive())
                co_return;
            setErrorMessage(std::nullopt);
            stopReconnectFlow(QStringLiteral("playPause:resume"));
            startStallWatchdog(handle);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!life.isAlive() || m_isDisposed)
        co_return;
    if (failure) {
        QCoro::Task<> interruption =
            handlePlaybackInterruption(describeRuntimePlaybackError(failure), QStringLiteral("playPause"));
        co_await interruption;
        if (!life.isAlive() || m_isDisposed)
            co_return;
        setControlsVisible(true);
        co_return;
    }
    syncWakelockWithController(handle);
    registerInteraction();
}

// Moves the active handle to a position clamped to the stream. A failed seek shows a text but
// starts no recovery, since playback itself may still be fine.
QCoro::Task<> MoviePlayerController::seekTo(std::chrono::microseconds position)
{
    if (m_isDisposed)
        co_return;
    const VideoPlayerControllerPtr handle = m_manager->active();
    if (!handle || !handle->value().isInitialized)
        co_return;
    const auto target = clampDuration(position, handle->value().duration);
    const LifetimeToken life = m_guard.token();
    std::exception_ptr failure;
    try {
        QCoro::Task<> seeking = handle->seekTo(target);
        co_await seeking;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!life.isAlive() || m_isDisposed)
        co_return;
    if (failure) {
        setErrorMessage(describeRuntimePlaybackError(failure));
        co_return;
    }
    // Seeking back from the end must allow the completion to run again. The jump is also noted as
    // progress, so it is not mistaken for a stall.
    m_completionHandled = false;
    m_recovery.health().markProgress(target, Clock::instance().nowMs());
    registerInteraction();
}

// Relies on seekTo for the limits: at 50 s of a 60 s stream, +30 gives 80 s and lands on 60 s; at
// 5 s, -10 lands on 0.
QCoro::Task<> MoviePlayerController::seekBySeconds(int seconds)
{
    const VideoPlayerControllerPtr handle = m_manager->active();
    if (m_isDisposed || !handle || !handle->value().isInitialized)
        co_return;
    QCoro::Task<> seeking = seekTo(handle->value().position + std::chrono::seconds(seconds));
    co_await seeking;
}

QCoro::Task<> MoviePlayerController::pauseForAppLifecycle()
{
    if (m_isDisposed)
        co_return;
    // Counted before anything suspends, so that a switch or play still on its way sees the pause
    // when it finishes.
    ++m_lifecyclePauseCounter;
    // Must be worked out before the next line clears the request and before the reconnect flow is
    // stopped, which resets m_isReconnecting. A pending reconnect thus counts as playback to be
    // taken up again.
    m_resumeOnReturn = m_playbackRequested || m_isReconnecting;
    m_playbackRequested = false;
    log(QStringLiteral("pauseForAppLifecycle resumeOnReturn=") + boolText(m_resumeOnReturn)
        + QStringLiteral(" reconnecting=") + boolText(m_isReconnecting));
    // Passing false keeps the backoff, so leaving and re-entering the app does not restart the
    // reconnect delays from the beginning.
    stopReconnectFlow(QStringLiteral("pauseForAppLifecycle"), false);
    stopStallWatchdog(QStringLiteral("pauseForAppLifecycle"));
    const VideoPlayerControllerPtr handle = m_manager->active();
    if (!handle) {
        setWakelockEnabled(false);
        co_return;
    }
    const LifetimeToken life = m_guard.token();
    if (handle->value().isInitialized && handle->value().isPlaying) {
        try {
            QCoro::Task<> pausing = handle->pause();
            co_await pausing;
        } catch (...) {
            // a failed pause leaves the wake lock following the value
        }
        if (!life.isAlive() || m_isDisposed)
            co_return;
    }
    syncWakelockWithController(handle);
}

// Prefers the existing handle and falls back to an immediate reconnect when it is absent, failed,
// finished or refuses to play. It does nothing if playback was not running or reconnecting when
// the app was left.
QCoro::Task<> MoviePlayerController::resumePlaybackIfNeeded(QString reason)
{
    if (m_isDisposed)
        co_return;
    if (!m_resumeOnReturn && !m_isReconnecting) {
        log(QStringLiteral("resumePlaybackIfNeeded skipped reason=") + reason);
        co_return;
    }
    const LifetimeToken life = m_guard.token();
    const VideoPlayerControllerPtr handle = m_manager->active();
    if (handle && handle->value().isInitialized && !handle->value().hasError() && !m_completionHandled) {
        if (handle->value().isPlaying) {
            m_playbackRequested = true;
            m_resumeOnReturn = false;
            stopReconnectFlow(QStringLiteral("resume:") + reason);
            startStallWatchdog(handle);
            syncWakelockWithController(handle);
            log(QStringLiteral("resumePlaybackIfNeeded reused active controller reason=") + reason);
            co_return;
        }
        // If the app is paused again while play() is awaited, the counter differs afterwards and
        // the handle is paused once more. m_resumeOnReturn is left as that pause set it.
        const quint64 pauseMark = m_lifecyclePauseCounter;
        std::exception_ptr failure;
        try {
            QCoro::Task<> playing = handle->play();
            co_await playing;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!life.isAlive() || m_isDisposed)
            co_return;
        if (!failure && pauseMark != m_lifecyclePauseCounter) {
            // Paused again while the play was on its way.
            try {
                QCoro::Task<> pausing = handle->pause();
                co_await pausing;
            } catch (...) {
                // the wake lock follows the value either way
            }
            if (life.isAlive() && !m_isDisposed)
                syncWakelockWithController(handle);
            co_return;
        }
        if (!failure) {
            m_playbackRequested = true;
            m_resumeOnReturn = false;
            m_completionHandled = false;
            setErrorMessage(std::nullopt);
            stopReconnectFlow(QStringLiteral("resume:") + reason);
            startStallWatchdog(handle);
            syncWakelockWithController(handle);
            log(QStringLiteral("resumePlaybackIfNeeded resumed active controller reason=") + reason);
            co_return;
        }
        log(QStringLiteral("resumePlaybackIfNeeded active play failed reason=") + reason + QStringLiteral(" error=")
            + textOf(failure));
    }
    // The request must be set before scheduling, because wantsRecovery refuses to go on without
    // it.
    m_playbackRequested = true;
    m_completionHandled = false;
    m_resumeOnReturn = false;
    scheduleReconnect(QStringLiteral("resume:") + reason, true);
}

void MoviePlayerController::handlePlaybackCompleted()
{
    log(QStringLiteral("handlePlaybackCompleted"));
    m_playbackRequested = false;
    m_resumeOnReturn = false;
    m_completionHandled = true;
    stopReconnectFlow(QStringLiteral("playbackCompleted"));
    stopStallWatchdog(QStringLiteral("playbackCompleted"));
    // The controls are shown and their timer cancelled, so they stay up on the finished picture
    // until the next interaction.
    setControlsVisible(true);
    m_controlsHideTimer.cancel();
    syncWakelockWithController(m_manager->active());
}

void MoviePlayerController::reportSurfacePlaybackError(const QString &message)
{
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty() || m_isDisposed)
        return;
    log(QStringLiteral("reportSurfacePlaybackError message=") + trimmed);
    interrupt(trimmed, QStringLiteral("surface-error"));
}

// ---- Controls and fullscreen ----

void MoviePlayerController::registerInteraction()
{
    if (!m_controlsVisible)
        setControlsVisible(true);
    scheduleControlsAutoHide();
}

void MoviePlayerController::showControlsOverlay()
{
    setControlsVisible(true);
    scheduleControlsAutoHide();
}

void MoviePlayerController::hideControlsOverlay()
{
    m_controlsHideTimer.cancel();
    setControlsVisible(false);
}

void MoviePlayerController::toggleControlsOverlay()
{
    if (m_controlsVisible)
        hideControlsOverlay();
    else
        showControlsOverlay();
}

// Restarts the countdown: each interaction cancels the running timer, so the controls hide one
// full delay after the last one.
void MoviePlayerController::scheduleControlsAutoHide()
{
    m_controlsHideTimer.cancel();
    if (m_isDisposed)
        return;
    m_controlsHideTimer = Clock::instance().singleShot(controlsAutoHide, this, [this] {
        // Without a picture the controls stay until the next interaction.
        if (!m_isDisposed && m_manager->active())
            hideControlsOverlay();
    });
}

QCoro::Task<> MoviePlayerController::enterFullscreenMode()
{
    if (!m_isFullscreen) {
        m_isFullscreen = true;
        emit isFullscreenChanged();
    }
    QCoro::Task<> switching = DesktopWindowFullscreen::setFullscreen(true);
    co_await switching;
}

QCoro::Task<> MoviePlayerController::toggleFullscreen()
{
    const LifetimeToken life = m_guard.token();
    // The flag flips before the window call is awaited, so the view reacts at once and a second
    // toggle during the wait reverses the new state.
    m_isFullscreen = !m_isFullscreen;
    emit isFullscreenChanged();
    QCoro::Task<> switching = DesktopWindowFullscreen::setFullscreen(m_isFullscreen);
    co_await switching;
    if (life.isAlive() && !m_isDisposed)
        registerInteraction();
}

QCoro::Task<> MoviePlayerController::exitFullscreenMode()
{
    QCoro::Task<> switching = DesktopWindowFullscreen::setFullscreen(false);
    co_await switching;
}

// ---- Tracks ----

QCoro::Task<bool> MoviePlayerController::selectAudioTrack(int index)
{
    if (m_isDisposed || index < 0 || index >= m_audioTracks.size())
        co_return false;
    if (index == m_selectedAudioTrackIndex)
        co_return true;
    // Position and play state are read before replaceController starts changing things. With a
    // handle, its real state decides, so a paused movie stays paused in the new track; without
    // one, a wanted or pending playback does.
    const auto position = currentResumePosition();
    const VideoPlayerControllerPtr handle = m_manager->active();
    const bool autoplay = handle ? handle->value().isPlaying : (m_playbackRequested || m_isReconnecting);
    m_selectedAudioTrackIndex = index;
    emit selectedAudioTrackIndexChanged();
    m_playbackRequested = autoplay;
    m_resumeOnReturn = false;
    m_completionHandled = false;
    stopReconnectFlow(QStringLiteral("selectAudioTrack"));
    QCoro::Task<bool> switching = replaceController(autoplay, m_audioTracks.at(index).streamUrl, position);
    co_return co_await switching;
}

QCoro::Task<bool> MoviePlayerController::selectSubtitleTrack(int) { co_return false; }

QCoro::Task<bool> MoviePlayerController::toggleSubtitles() { co_return false; }

// ---- Recovery ----

void MoviePlayerController::resetPlaybackHealthTracking(const VideoPlayerValue &value)
{
    m_recovery.health().reset(value, Clock::instance().nowMs());
}

void MoviePlayerController::updatePlaybackHealthTracking(const VideoPlayerValue &value)
{
    // When tracking reports progress the stream is moving again, so a completion handled earlier
    // no longer stands.
    if (m_recovery.health().update(value, Clock::instance().nowMs()))
        m_completionHandled = false;
}

// Does nothing unless playback is wanted, since a deliberately paused handle also stands still and
// would look stalled.
void MoviePlayerController::startStallWatchdog(const VideoPlayerControllerPtr &handle)
{
    if (m_playbackRequested)
        m_recovery.startWatchdog(handle, kRecoverySession, false);
}

void MoviePlayerController::stopStallWatchdog(const QString &reason) { m_recovery.stopWatchdog(reason); }

void MoviePlayerController::interrupt(const QString &details, const QString &reason)
{
    m_recovery.interrupt(details, reason, kRecoverySession);
}

QCoro::Task<> MoviePlayerController::handlePlaybackInterruption(QString details, QString reason)
{
    return m_recovery.handleInterruption(std::move(details), std::move(reason), kRecoverySession);
}

void MoviePlayerController::scheduleReconnect(const QString &reason, bool immediate)
{
    m_recovery.scheduleReconnect(kRecoverySession, reason, immediate);
}

void MoviePlayerController::stopReconnectFlow(const QString &reason, bool resetBackoff)
{
    m_recovery.stopFlow(reason, resetBackoff);
}

// What the recovery loop asks of the player.

QString MoviePlayerController::recoveryTag() const { return className(); }

void MoviePlayerController::recoveryLog(const QString &line) const { log(line); }

QString MoviePlayerController::recoverySubject() const { return QStringLiteral("stream=") + m_streamUrl; }

QString MoviePlayerController::recoverySessionSuffix(int /*session*/) const { return {}; }

QString MoviePlayerController::recoveryTarget() const { return m_streamUrl; }

// One session is used for the whole life of this controller, so the session number is ignored here
// and in the other hooks, and just disposal ends it.
bool MoviePlayerController::isCurrentRecoverySession(int /*session*/) const { return !m_isDisposed; }

bool MoviePlayerController::wantsRecovery(int /*session*/) const
{
    return !m_isDisposed && m_playbackRequested && !m_streamUrl.isEmpty();
}

bool MoviePlayerController::isWatchedHandle(int /*session*/, const VideoPlayerController *handle) const
{
    return handle && handle == m_manager->active().get();
}

// The loading flag doubles as the sign of a running switch. That is why an overtaken
// replaceController leaves it set for the newer one.
bool MoviePlayerController::isSwitchRunning() const { return m_isLoading; }

bool MoviePlayerController::isRecoveryPlaybackEnded(const VideoPlayerValue &value) const
{
    return isPlaybackEnded(value);
}

void MoviePlayerController::onRecoveryProgress() { m_completionHandled = false; }

bool MoviePlayerController::shouldProbeReachability(int /*session*/) const
{
    return !m_isDisposed && m_isReconnecting && !m_streamUrl.isEmpty();
}

void MoviePlayerController::onPlaybackInterrupted(const QString & /*reason*/)
{
    setErrorMessage(std::nullopt);
    setControlsVisible(true);
    setReconnecting(true);
}

QCoro::Task<> MoviePlayerController::releaseForRecovery() { return m_manager->stopAndReleaseActiveController(); }

void MoviePlayerController::onReconnectScheduled(const QString & /*reason*/)
{
    setReconnecting(true);
    setErrorMessage(std::nullopt);
    setControlsVisible(true);
}

void MoviePlayerController::onReconnectFlowStopped() { setReconnecting(false); }

// Reopens the current stream for the recovery loop at the position last reached. A failure is
// dealt with inside replaceController, which schedules the next attempt or gives up, so the result
// is not used here.
QCoro::Task<> MoviePlayerController::runRecoveryAttempt(int /*session*/, QString trigger)
{
    const auto resumeFrom = currentResumePosition();
    log(QStringLiteral("runReconnectAttempt trigger=") + trigger + QStringLiteral(" stream=") + m_streamUrl
        + QStringLiteral(" resumeMs=") + QString::number(toMs(resumeFrom)));
    // Predicts the id that replaceController takes with its increment: if the counter is 7, this
    // stores 8 and the switch gets 8. Nothing may start another switch between the two lines, or
    // the attempt would not be counted.
    m_attemptSwitch = m_switchCounter + 1;
    QCoro::Task<bool> switching = replaceController(true, m_streamUrl, resumeFrom);
    co_await switching;
}

// ---- Wake lock ----

void MoviePlayerController::syncWakelockWithValue(const VideoPlayerValue &value)
{
    setWakelockEnabled(value.isInitialized && value.isPlaying);
}

void MoviePlayerController::syncWakelockWithController(const VideoPlayerControllerPtr &handle)
{
    if (handle)
        syncWakelockWithValue(handle->value());
    else
        setWakelockEnabled(false);
}

// Passes on changes of state and drops repeats, because it is called for each value change of the
// player. The platform call runs detached, so m_wakelockHeld records what was asked for and not
// what the system confirmed.
void MoviePlayerController::setWakelockEnabled(bool enabled)
{
    if (enabled == m_wakelockHeld)
        return;
    m_wakelockHeld = enabled;
    ScreenWakeLock *lock = m_wakeLock;
    startDetached(enabled ? lock->enable() : lock->disable(), className(), u"wake lock");
}

// ---- Observable values ----

void MoviePlayerController::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void MoviePlayerController::setReconnecting(bool reconnecting)
{
    if (m_isReconnecting == reconnecting)
        return;
    m_isReconnecting = reconnecting;
    emit isReconnectingChanged();
}

// The early return compares optionals, so no message and an empty message are different states and
// a change between them is signalled.
void MoviePlayerController::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void MoviePlayerController::setControlsVisible(bool visible)
{
    if (m_controlsVisible == visible)
        return;
    m_controlsVisible = visible;
    emit controlsVisibleChanged();
}

void MoviePlayerController::setStreamUrl(const QString &url)
{
    if (m_streamUrl == url)
        return;
    m_streamUrl = url;
    emit streamUrlChanged();
}

// metaObject() is virtual, so a subclass appears in the log under its own name.
QString MoviePlayerController::className() const { return QString::fromLatin1(metaObject()->className()); }

void MoviePlayerController::log(const QString &message) const { logDebug(className(), message); }

// ---- Disposal ----

void MoviePlayerController::dispose()
{
    if (m_isDisposed)
        return;
    // Released first, while the controller still works normally, so the screen lock is not left on
    // after the player is gone.
    setWakelockEnabled(false);
    m_isDisposed = true;
    m_playbackRequested = false;
    m_resumeOnReturn = false;
    // Makes a switch that is still awaiting the manager stale, so it ends without touching the
    // state when it wakes.
    ++m_switchCounter;
    m_controlsHideTimer.cancel();
    m_preloadTimer.cancel();
    m_recovery.shutDown();
    // The signal and the listener are cut before the manager is disposed, so the handles it lets
    // go of cannot call back into a controller that is shutting down.
    disconnect(m_manager.get(), &VideoControllerManager::activeChanged, this, nullptr);
    detachVideoListener();
    m_manager->dispose();
}

#include "moc_movie_player_controller.cpp"
