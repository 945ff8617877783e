#include "presentation/screens/player/movie_player_screen_state.h"

#include "platform/async/start_detached.h"
#include "platform/log/debug_log.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/app_ui_mode_providers.h"
#include "presentation/controllers/providers.h"
#include "presentation/controllers/recent_watch_controller.h"
#include "presentation/services/recent_watch_storage.h"
#include "presentation/utils/tv_key_event.h"

#include <QDateTime>

#include <cmath>

namespace {

std::optional<QString> moviePlayerOptionalText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// Free, so a save started by disposal runs on after the screen is gone.
QCoro::Task<> moviePlayerSaveWatch(std::shared_ptr<RecentWatchStorage> storage, RecentMovieWatch watch)
{
    QCoro::Task<> saving = storage->saveMovieWatch(std::move(watch));
    co_await std::move(saving);
}

bool isMoviePlayerOkKey(TvLogicalKey key)
{
    switch (key) {
    case TvLogicalKey::Select:
    case TvLogicalKey::Enter:
    case TvLogicalKey::NumpadEnter:
    case TvLogicalKey::Space:
    case TvLogicalKey::GameButtonA: return true;
    default: return false;
    }
}

PlayerServices &moviePlayerDefaultServices()
{
    static PlayerServices services;
    return services;
}

} // namespace

MoviePlayerScreenState::MoviePlayerScreenState(QObject *parent)
    : PlayerScreenState(parent)
    , m_services(moviePlayerDefaultServices())
{}

void MoviePlayerScreenState::setDefaultPlayerServices(PlayerServices services)
{
    moviePlayerDefaultServices() = std::move(services);
}

MoviePlayerScreenState::~MoviePlayerScreenState() { dispose(); }

void MoviePlayerScreenState::start()
{
    if (m_controller || m_disposed)
        return;
    observeLifecycle();
    m_container = ProviderContainer::root();
    bool tv = true;
    if (m_container)
        tv = m_container->read(appUiModeProvider).effectiveMode() == AppUiMode::Tv;
    m_controller = std::make_unique<MoviePlayerController>(tv, m_streamUrl, m_services);
    followControlsVisibility();
    emit playerChanged();
    startDetached(initializePlayback(), u"MoviePlayerScreen", u"initializePlayback");
    emit started();
}

QCoro::Task<> MoviePlayerScreenState::initializePlayback()
{
    const LifetimeToken token = m_stateGuard.token();
    MoviePlayerController *controller = m_controller.get();
    if (!controller)
        co_return;
    QCoro::Task<> entering = controller->enterFullscreenMode();
    co_await std::move(entering);
    if (!token || m_disposed)
        co_return;
    QCoro::Task<> initializing = controller->initialize();
    co_await std::move(initializing);
    if (!token || m_disposed)
        co_return;
    QCoro::Task<> restoring = restoreProgress();
    co_await std::move(restoring);
    if (!token || m_disposed)
        co_return;
    startProgressTracking();
}

std::optional<qint64> MoviePlayerScreenState::resumePositionFor(const RecentMovieWatch &entry)
{
    if (entry.positionMs <= resumeThresholdMs)
        return std::nullopt;
    // Watched to the end (or nearly): start again rather than at the credits.
    if (entry.durationMs > 0
        && (entry.positionMs >= entry.durationMs - finishedTailMs
            || static_cast<double>(entry.positionMs) > finishedFraction * static_cast<double>(entry.durationMs)))
        return std::nullopt;
    return entry.positionMs;
}

QCoro::Task<> MoviePlayerScreenState::restoreProgress()
{
    if (m_movieId <= 0 || !m_container || !m_controller)
        co_return;
    const LifetimeToken token = m_stateGuard.token();
    const std::shared_ptr<RecentWatchStorage> storage = m_container->read(recentWatchStorageProvider);
    QCoro::Task<std::optional<RecentMovieWatch>> reading = storage->getMovieWatch(m_movieId);
    const std::optional<RecentMovieWatch> entry = co_await std::move(reading);
    if (!token || m_disposed || !entry)
        co_return;
    const std::optional<qint64> resumeAt = resumePositionFor(*entry);
    if (!resumeAt)
        co_return;
    QCoro::Task<> seeking = m_controller->seekTo(std::chrono::milliseconds(*resumeAt));
    co_await std::move(seeking);
    if (!token || m_disposed)
        co_return;
    m_controller->showControlsOverlay();
}

std::optional<RecentMovieWatch> MoviePlayerScreenState::progressRecord() const
{
    if (m_movieId <= 0 || !m_controller)
        return std::nullopt;
    const VideoPlayerControllerPtr &handle = m_controller->activeVideoController();
    if (!handle || !handle->value().isInitialized)
        return std::nullopt;
    const qint64 positionMs = std::chrono::duration_cast<std::chrono::milliseconds>(handle->value().position).count();
    if (positionMs <= saveThresholdMs)
        return std::nullopt;
    RecentMovieWatch watch;
    watch.movieId = m_movieId;
    watch.title = m_title;
    watch.poster = m_poster;
    watch.streamUrl = m_streamUrl;
    watch.description = m_description;
    watch.durationLabel = m_durationLabel;
    watch.positionMs = positionMs;
    watch.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(handle->value().duration).count();
    watch.updatedAtMs = QDateTime::currentMSecsSinceEpoch();
    watch.rating = moviePlayerOptionalText(m_rating);
    watch.year = moviePlayerOptionalText(m_year);
    watch.genre = moviePlayerOptionalText(m_genre);
    return watch;
}

QCoro::Task<> MoviePlayerScreenState::saveProgress()
{
    std::optional<RecentMovieWatch> watch = progressRecord();
    if (!watch || !m_container)
        return []() -> QCoro::Task<> { co_return; }();
    return moviePlayerSaveWatch(m_container->read(recentWatchStorageProvider), std::move(*watch));
}

int MoviePlayerScreenState::handleKey(bool pressed, int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                                      const QString &text, bool rootFocused)
{
    const std::optional<TvKeyEvent> event = TvKeyEvent::fromQt(
        pressed, key, static_cast<Qt::KeyboardModifiers>(modifiers), autoRepeat, nativeScanCode, text);
    return event ? keyAction(*event, rootFocused) : Ignored;
}

MoviePlayerScreenState::KeyAction MoviePlayerScreenState::keyAction(const TvKeyEvent &event, bool rootFocused)
{
    if (event.kind != TvKeyKind::Down || !m_controller || m_disposed)
        return Ignored;
    const TvLogicalKey key = event.logicalKey;
    switch (key) {
    case TvLogicalKey::GoBack: return Ignored;
    case TvLogicalKey::Escape:
    case TvLogicalKey::BrowserBack:
    case TvLogicalKey::Backspace:
    case TvLogicalKey::GameButtonB: return RequestClose;
    default: break;
    }
    MoviePlayerController &controller = *m_controller;
    const bool ok = isMoviePlayerOkKey(key);
    if (controller.controlsVisible()) {
        if (!rootFocused)
            return Ignored;
        KeyAction action = Ignored;
        switch (key) {
        case TvLogicalKey::ArrowUp: action = FocusPlayPause; break;
        case TvLogicalKey::ArrowDown: action = FocusSeekBar; break;
        case TvLogicalKey::ArrowLeft: action = FocusRewind; break;
        case TvLogicalKey::ArrowRight: action = FocusSubtitles; break;
        default: action = ok ? Handled : Ignored; break;
        }
        if (action == Ignored)
            return Ignored;
        controller.registerInteraction();
        if (ok)
            startDetached(controller.playPause(), u"MoviePlayerScreen", u"playPause");
        return action;
    }
    switch (key) {
    case TvLogicalKey::ArrowLeft:
        startDetached(controller.seekBySeconds(-10), u"MoviePlayerScreen", u"seekBySeconds");
        return Handled;
    case TvLogicalKey::ArrowRight:
        startDetached(controller.seekBySeconds(10), u"MoviePlayerScreen", u"seekBySeconds");
        return Handled;
    case TvLogicalKey::ArrowUp: controller.showControlsOverlay(); return FocusPlayPause;
    case TvLogicalKey::ArrowDown: controller.hideControlsOverlay(); return Handled;
    default: break;
    }
    if (ok) {
        startDetached(controller.playPause(), u"MoviePlayerScreen", u"playPause");
        return Handled;
    }
    return Ignored;
}

void MoviePlayerScreenState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    setDisposing();
    logDebug(routeTag(), u"dispose");
    stopObservingLifecycle();
    cancelProgressTimer();
    startSave(QStringLiteral("dispose"));
    if (m_container)
        m_container->invalidate(recentMoviesProvider);
    stopFollowingControlsVisibility();
    if (m_controller) {
        startDetached(m_controller->exitFullscreenMode(), u"MoviePlayerScreen", u"exitFullscreenMode");
        m_controller->dispose();
        // Deleted on the event loop: tasks it started may still be on the stack.
        m_controller.release()->deleteLater();
        emit playerChanged();
    }
}

#include "moc_movie_player_screen_state.cpp"
