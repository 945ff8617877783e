/*
 * Supplies the movie-specific parts of the player screen: the controller, the resume position, the
 * saved record and the key handling. After playback has been initialised the base class calls
 * restoreProgress(), which looks the movie up by id and seeks if the stored position is worth
 * resuming. In the other direction, progressRecord() combines the screen's arguments with the live
 * position, and saveProgress() hands that snapshot to the storage. A movie id of zero or less
 * turns both directions off.
 */
#include "presentation/screens/player/movie_player_screen_state.h"

#include "platform/async/start_detached.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/providers.h"
#include "presentation/controllers/recent_watch_controller.h"
#include "presentation/services/recent_watch_storage.h"
#include "presentation/utils/tv_key_event.h"

#include <QDateTime>

#include <cmath>

namespace {

// Invalid and null variants, which is how undefined and null arrive from QML, become no value; an
// empty text stays a value.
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

} // namespace

MoviePlayerScreenState::MoviePlayerScreenState(QObject *parent)
    : PlayerScreenState(parent)
{}

// Has to happen in this destructor: dispose() saves through the virtual saveProgress(), and the
// base destructor could no longer reach this class's override.
MoviePlayerScreenState::~MoviePlayerScreenState() { dispose(); }

std::unique_ptr<MoviePlayerController> MoviePlayerScreenState::makeController(bool tv, PlayerServices services)
{
    return std::make_unique<MoviePlayerController>(tv, m_streamUrl, std::move(services));
}

void MoviePlayerScreenState::invalidateRecentList(ProviderContainer &container)
{
    container.invalidate(recentMoviesProvider);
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
    if (m_movieId <= 0 || !container() || !player())
        co_return;
    const LifetimeToken token = m_stateGuard.token();
    // The shared pointer is held by the coroutine, so the storage outlives the read even if the
    // container lets go of it.
    const std::shared_ptr<RecentWatchStorage> storage = container()->read(recentWatchStorageProvider);
    QCoro::Task<std::optional<RecentMovieWatch>> reading = storage->getMovieWatch(m_movieId);
    const std::optional<RecentMovieWatch> entry = co_await std::move(reading);
    if (!token || isDisposing() || !entry)
        co_return;
    const std::optional<qint64> resumeAt = resumePositionFor(*entry);
    if (!resumeAt)
        co_return;
    QCoro::Task<> seeking = player()->seekTo(std::chrono::milliseconds(*resumeAt));
    co_await std::move(seeking);
    // The screen may have been closed during the seek, so the player is looked up again instead of
    // being kept from before.
    if (!token || isDisposing() || !player())
        co_return;
    player()->showControlsOverlay();
}

std::optional<RecentMovieWatch> MoviePlayerScreenState::progressRecord() const
{
    if (m_movieId <= 0)
        return std::nullopt;
    const std::optional<SavablePosition> at = savablePosition();
    if (!at)
        return std::nullopt;
    RecentMovieWatch watch;
    watch.movieId = m_movieId;
    watch.title = m_title;
    watch.poster = m_poster;
    watch.streamUrl = m_streamUrl;
    watch.description = m_description;
    watch.durationLabel = m_durationLabel;
    watch.positionMs = at->positionMs;
    watch.durationMs = at->durationMs;
    watch.updatedAtMs = QDateTime::currentMSecsSinceEpoch();
    watch.rating = moviePlayerOptionalText(m_rating);
    watch.year = moviePlayerOptionalText(m_year);
    watch.genre = moviePlayerOptionalText(m_genre);
    return watch;
}

// Not a coroutine itself: the record is built before this returns, so dispose() can call it and
// then release the controller. The returned task owns its copy and needs nothing from the screen.
QCoro::Task<> MoviePlayerScreenState::saveProgress()
{
    std::optional<RecentMovieWatch> watch = progressRecord();
    if (!watch || !container())
        return []() -> QCoro::Task<> { co_return; }();
    return moviePlayerSaveWatch(container()->read(recentWatchStorageProvider), std::move(*watch));
}

MoviePlayerScreenState::KeyAction MoviePlayerScreenState::keyAction(const TvKeyEvent &event, bool rootFocused)
{
    if (!player() || isDisposing())
        return Ignored;
    // Decides key releases and the closing keys first, so the code below sees only presses of
    // other keys.
    if (const std::optional<KeyAction> common = commonKeyAction(event))
        return *common;
    const TvLogicalKey key = event.logicalKey;
    MoviePlayerController &controller = *player();
    const bool ok = isOkKey(key);
    if (controller.controlsVisible())
        return overlayKeyAction(key, rootFocused);
    switch (key) {
    // Left and right seek by ten seconds only while the controls are hidden; with them visible the
    // same keys move the focus instead.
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

#include "moc_movie_player_screen_state.cpp"
