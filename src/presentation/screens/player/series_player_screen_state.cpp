/*
 * Moves a series' episodes and its stored watch position between the QML page, the player
 * controller and the recent-watch store. makeController() hands the episodes, start index and
 * title to the controller, so they have to be set before start(). restoreProgress() reads the
 * series' entry, may switch to another episode and then seeks; saveProgress() goes the other way
 * and builds a record from the episode playing. Both do nothing without a positive series id and a
 * given episode list. Keys are read by what is up: the episode list first, then the overlay, then
 * bare playback.
 */
#include "presentation/screens/player/series_player_screen_state.h"

#include "platform/async/start_detached.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/providers.h"
#include "presentation/controllers/recent_watch_controller.h"
#include "presentation/services/recent_watch_storage.h"
#include "presentation/utils/tv_key_event.h"

#include <QDateTime>

namespace {

// Keeps QML's undefined and null apart from text: toString() would turn either into an empty
// string, and the record would then claim a value. A number is stored as its text, 2019 as "2019".
std::optional<QString> seriesPlayerOptionalText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// Free, so a save started by disposal runs on after the screen is gone.
QCoro::Task<> seriesPlayerSaveWatch(std::shared_ptr<RecentWatchStorage> storage, RecentSeriesWatch watch)
{
    // Both parameters are taken by value and live in the coroutine's frame, so the shared pointer
    // keeps the storage alive until the save has ended.
    QCoro::Task<> saving = storage->saveSeriesWatch(std::move(watch));
    co_await std::move(saving);
}

} // namespace

SeriesPlayerScreenState::SeriesPlayerScreenState(QObject *parent)
    : PlayerScreenState(parent)
{
    // The current-episode getters read through the controller, so their values also change when
    // the player appears or goes, not only when the episode index moves.
    connect(this, &PlayerScreenState::playerChanged, this, &SeriesPlayerScreenState::currentEpisodeChanged);
}

// Disposal has to run here, while this class's members and overrides still exist. In the base
// destructor, virtual functions such as saveProgress() and invalidateRecentList() would no longer
// reach them.
SeriesPlayerScreenState::~SeriesPlayerScreenState() { dispose(); }

// series() casts the base's player pointer down without a check, so this must return a
// SeriesPlayerController and nothing else.
std::unique_ptr<MoviePlayerController> SeriesPlayerScreenState::makeController(bool tv, PlayerServices services)
{
    auto controller = std::make_unique<SeriesPlayerController>(m_episodes, m_initialEpisodeIndex, tv, m_seriesTitle,
                                                               std::move(services));
    // Filled from the controller, not from m_episodes, so the panel's rows match the indexes the
    // controller works with.
    m_episodeModel.setItems(controller->episodes());
    connect(controller.get(), &SeriesPlayerController::currentEpisodeIndexChanged, this,
            &SeriesPlayerScreenState::currentEpisodeChanged);
    connect(controller.get(), &SeriesPlayerController::episodeListOpenChanged, this,
            &SeriesPlayerScreenState::onEpisodeListOpenChanged);
    return controller;
}

void SeriesPlayerScreenState::invalidateRecentList(ProviderContainer &container)
{
    container.invalidate(recentSeriesProvider);
}

void SeriesPlayerScreenState::onEpisodeListOpenChanged()
{
    // The list moves by the root's keys: opened from the Episodes button, the root takes them.
    SeriesPlayerController *controller = series();
    // Only opening moves the focus; closing the list emits nothing here.
    if (controller && controller->episodeListOpen() && !isDisposing())
        emit rootFocusRequested();
}

int SeriesPlayerScreenState::currentSeasonNumber() const
{
    // Without a controller the title block gets 0 for the numbers and an empty title.
    return series() ? series()->currentEpisode().seasonNumber : 0;
}

int SeriesPlayerScreenState::currentEpisodeNumber() const
{
    return series() ? series()->currentEpisode().episodeNumber : 0;
}

QString SeriesPlayerScreenState::currentEpisodeTitle() const
{
    return series() ? series()->currentEpisode().title : QString();
}

void SeriesPlayerScreenState::setEpisodes(QList<PlayerEpisode> episodes)
{
    // Only the argument is stored. The panel's model is filled in makeController(), so a later
    // call changes what tracksProgress() sees but not the panel's rows.
    m_episodes = std::move(episodes);
    emit argumentsChanged();
}

PlayerEpisode SeriesPlayerScreenState::episodeFromMap(const QVariantMap &map)
{
    // A missing key gives an empty string or 0, not an error: a map with just "id" and
    // "seasonNumber" 2 becomes season 2, episode 0, with no stream URL.
    PlayerEpisode episode;
    episode.id = map.value(QStringLiteral("id")).toString();
    episode.title = map.value(QStringLiteral("title")).toString();
    episode.streamUrl = map.value(QStringLiteral("streamUrl")).toString();
    episode.seasonNumber = map.value(QStringLiteral("seasonNumber")).toInt();
    episode.episodeNumber = map.value(QStringLiteral("episodeNumber")).toInt();
    episode.plot = map.value(QStringLiteral("plot")).toString();
    episode.image = map.value(QStringLiteral("image")).toString();
    return episode;
}

QVariantList SeriesPlayerScreenState::episodeMaps() const
{
    // The keys must stay the same as those episodeFromMap() reads, or a list read from QML and set
    // again loses fields.
    QVariantList maps;
    maps.reserve(m_episodes.size());
    for (const PlayerEpisode &e : m_episodes)
        maps.append(QVariantMap{{QStringLiteral("id"), e.id},
                                {QStringLiteral("title"), e.title},
                                {QStringLiteral("streamUrl"), e.streamUrl},
                                {QStringLiteral("seasonNumber"), e.seasonNumber},
                                {QStringLiteral("episodeNumber"), e.episodeNumber},
                                {QStringLiteral("plot"), e.plot},
                                {QStringLiteral("image"), e.image}});
    return maps;
}

void SeriesPlayerScreenState::setEpisodeList(PlayerEpisodeListModel *list)
{
    // Setting the same model again copies nothing, so rows it gained since then are not picked up.
    if (!list || list == m_episodeList)
        return;
    m_episodeList = list;
    setEpisodes(list->items());
}

void SeriesPlayerScreenState::setEpisodeMaps(const QVariantList &maps)
{
    // An empty map list beside a given list model is the page's default, not an argument.
    if (maps.isEmpty() && m_episodeList)
        return;
    QList<PlayerEpisode> episodes;
    episodes.reserve(maps.size());
    for (const QVariant &map : maps)
        episodes.append(episodeFromMap(map.toMap()));
    // A list with entries replaces the episodes even when a list model was set before; episodeList
    // still returns that model.
    setEpisodes(std::move(episodes));
}

QCoro::Task<> SeriesPlayerScreenState::restoreProgress()
{
    if (!tracksProgress() || !container() || !series())
        co_return;
    // The screen can go away during any co_await below. The token is taken before the first one
    // and tested first after each, ahead of any member access.
    const LifetimeToken token = m_stateGuard.token();
    const std::shared_ptr<RecentWatchStorage> storage = container()->read(recentWatchStorageProvider);
    QCoro::Task<std::optional<RecentSeriesWatch>> reading = storage->getSeriesWatch(m_seriesId);
    const std::optional<RecentSeriesWatch> entry = co_await std::move(reading);
    if (!token || isDisposing() || !entry || !series())
        co_return;
    // Without resumeSavedEpisode the episode the user chose plays from its start, and the stored
    // position is left alone.
    if (entry->episodeId != series()->currentEpisode().id) {
        // The stored position belongs to another episode.
        if (!m_resumeSavedEpisode)
            co_return;
        const QList<PlayerEpisode> &episodes = series()->episodes();
        for (int i = 0; i < episodes.size(); ++i) {
            if (episodes.at(i).id != entry->episodeId)
                continue;
            QCoro::Task<> selecting = series()->selectEpisode(i);
            co_await std::move(selecting);
            if (!token || isDisposing() || !series())
                co_return;
            break;
        }
    }
    // An entry can hold a position too short to resume: at 2500 ms it is past the save threshold
    // but not this one. The episode may already have been switched above; it then plays from the
    // beginning, while 3001 ms would seek.
    if (entry->positionMs <= resumeThresholdMs)
        co_return;
    QCoro::Task<> seeking = series()->seekTo(std::chrono::milliseconds(entry->positionMs));
    co_await std::move(seeking);
    if (!token || isDisposing() || !series())
        co_return;
    series()->showControlsOverlay();
}

std::optional<RecentSeriesWatch> SeriesPlayerScreenState::progressRecord() const
{
    if (!tracksProgress() || !series())
        return std::nullopt;
    // None while the player is not initialised or has barely started, so opening an episode
    // briefly does not overwrite the series' one entry.
    const std::optional<SavablePosition> at = savablePosition();
    if (!at)
        return std::nullopt;
    const PlayerEpisode &episode = series()->currentEpisode();
    RecentSeriesWatch watch;
    watch.seriesId = m_seriesId;
    watch.seriesTitle = m_seriesTitle;
    watch.seriesPoster = m_poster;
    watch.seriesPlot = m_plot;
    watch.episodeId = episode.id;
    watch.episodeTitle = episode.title;
    watch.episodeStreamUrl = episode.streamUrl;
    watch.seasonNumber = episode.seasonNumber;
    watch.episodeNumber = episode.episodeNumber;
    watch.positionMs = at->positionMs;
    watch.durationMs = at->durationMs;
    watch.updatedAtMs = QDateTime::currentMSecsSinceEpoch();
    watch.rating = seriesPlayerOptionalText(m_rating);
    watch.year = seriesPlayerOptionalText(m_year);
    watch.genre = seriesPlayerOptionalText(m_genre);
    return watch;
}

QCoro::Task<> SeriesPlayerScreenState::saveProgress()
{
    // Not a coroutine itself: the record and the storage are taken from this object before the
    // task is made, so the running save touches no member.
    std::optional<RecentSeriesWatch> watch = progressRecord();
    // An empty task lets callers await the result in either case. The lambda must capture nothing,
    // since its object is gone once this statement ends.
    if (!watch || !container())
        return []() -> QCoro::Task<> { co_return; }();
    return seriesPlayerSaveWatch(container()->read(recentWatchStorageProvider), std::move(*watch));
}

SeriesPlayerScreenState::KeyAction SeriesPlayerScreenState::keyAction(const TvKeyEvent &event, bool rootFocused)
{
    SeriesPlayerController *controller = series();
    if (!controller || isDisposing())
        return Ignored;
    // Keys answered here never reach the branches below, so the back keys mean the same with the
    // episode list open.
    if (const std::optional<KeyAction> common = commonKeyAction(event))
        return *common;
    const TvLogicalKey key = event.logicalKey;
    const bool ok = isOkKey(key);
    // Tested before the overlay: when both are up, the arrows belong to the list.
    if (controller->episodeListOpen()) {
        switch (key) {
        case TvLogicalKey::ArrowLeft:
            controller->registerInteraction();
            controller->closeEpisodeList();
            return Handled;
        case TvLogicalKey::ArrowUp:
            controller->registerInteraction();
            controller->moveEpisodeHighlight(-1);
            return Handled;
        case TvLogicalKey::ArrowDown:
            controller->registerInteraction();
            controller->moveEpisodeHighlight(1);
            return Handled;
        // Does nothing, but is kept here: passed on, it would move focus to a control behind
        // the list, and the list would no longer hear Up and Down.
        case TvLogicalKey::ArrowRight: return Handled;
        default: break;
        }
        if (!ok)
            return Ignored;
        controller->registerInteraction();
        // The key handler has to answer at once, so the controller's task runs on detached.
        startDetached(controller->selectHighlightedEpisode(), u"SeriesPlayerScreen", u"selectHighlightedEpisode");
        return Handled;
    }
    if (controller->controlsVisible())
        return overlayKeyAction(key, rootFocused);
    switch (key) {
    // With list and overlay both hidden, Right opens the list, so only Left seeks, by 10 seconds
    // back.
    case TvLogicalKey::ArrowRight: controller->openEpisodeList(); return Handled;
    case TvLogicalKey::ArrowLeft:
        startDetached(controller->seekBySeconds(-10), u"SeriesPlayerScreen", u"seekBySeconds");
        return Handled;
    // The overlay is shown before the answer asks for Play/Pause to take focus; the next key then
    // goes through overlayKeyAction().
    case TvLogicalKey::ArrowUp: controller->showControlsOverlay(); return FocusPlayPause;
    case TvLogicalKey::ArrowDown: controller->hideControlsOverlay(); return Handled;
    default: break;
    }
    if (ok) {
        startDetached(controller->playPause(), u"SeriesPlayerScreen", u"playPause");
        return Handled;
    }
    return Ignored;
}

#include "moc_series_player_screen_state.cpp"
