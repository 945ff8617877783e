/*
 * Plays a list of episodes on top of the movie player: the base class runs the stream, and this
 * code decides which episode's URL it gets. Manual selection, next, previous and the automatic
 * advance all go through selectEpisode(), which moves the current index only after the stream
 * switch has succeeded. followPlayingEpisode() is the other route to a new current episode,
 * working back from the stream that became active. The episode list is never empty and does not
 * change after construction, so an index checked before a suspension is still valid after it.
 */
#include "presentation/screens/player/controllers/series_player_controller.h"

#include <QStringList>

#include <algorithm>

// The base is built before the members, so it resolves its stream from a copy of the list; only
// afterwards is the list moved into m_episodes. Both indices are then computed from m_episodes,
// which relies on that member being declared before them. With three episodes, an initial index of
// 7 becomes 2 and -1 becomes 0.
SeriesPlayerController::SeriesPlayerController(QList<PlayerEpisode> episodes, int initialEpisodeIndex, bool isTvMode,
                                               QString seriesTitle, PlayerServices services, QObject *parent)
    : MoviePlayerController(isTvMode, resolveInitialEpisodeStream(resolveEpisodes(episodes), initialEpisodeIndex),
                            std::move(services), parent)
    , m_seriesTitle(std::move(seriesTitle))
    , m_episodes(resolveEpisodes(std::move(episodes)))
    , m_currentEpisodeIndex(resolveInitialEpisodeIndex(m_episodes, initialEpisodeIndex))
    , m_highlightedEpisodeIndex(m_currentEpisodeIndex)
{
    // The stream a handle became active for; followed once its switch has finished.
    connect(this, &MoviePlayerController::videoControllerChanged, this,
            [this] { m_activeStream = videoController() ? streamUrl() : QString(); });
    connect(this, &MoviePlayerController::isLoadingChanged, this, [this] {
        if (!isLoading())
            followPlayingEpisode();
    });
}

// Disposes while the episode members still exist; they are already destroyed when the base
// destructor runs.
SeriesPlayerController::~SeriesPlayerController() { dispose(); }

QList<PlayerEpisode> SeriesPlayerController::demonstrationEpisodes()
{
    const auto episode = [](QString id, QString title, QString url, int number, QString plot) {
        PlayerEpisode e;
        e.id = std::move(id);
        e.title = std::move(title);
        e.streamUrl = std::move(url);
        e.seasonNumber = 1;
        e.episodeNumber = number;
        e.plot = std::move(plot);
        return e;
    };
    return {
        episode(QStringLiteral("s1e1"), QStringLiteral("Pilot"),
                QStringLiteral("https://test-streams.mux.dev/x36xhzz/x36xhzz.m3u8"), 1,
                QStringLiteral("The first episode introduces the main storyline.")),
        episode(QStringLiteral("s1e2"), QStringLiteral("Second Wind"),
                QStringLiteral("https://devstreaming-cdn.apple.com/videos/streaming/examples/bipbop_16x9/"
                               "bipbop_16x9_variant.m3u8"),
                2, QStringLiteral("The pressure increases as conflicts begin to surface.")),
        episode(QStringLiteral("s1e3"), QStringLiteral("Breaking Point"),
                QStringLiteral("https://devstreaming-cdn.apple.com/videos/streaming/examples/"
                               "img_bipbop_adv_example_ts/master.m3u8"),
                3, QStringLiteral("A major decision changes the trajectory of the season.")),
    };
}

QList<PlayerEpisode> SeriesPlayerController::resolveEpisodes(QList<PlayerEpisode> episodes)
{
    return episodes.isEmpty() ? demonstrationEpisodes() : episodes;
}

int SeriesPlayerController::resolveInitialEpisodeIndex(const QList<PlayerEpisode> &episodes, int index)
{
    // Without this check the upper bound below would be -1, and std::clamp is undefined when its
    // upper bound is under its lower one.
    if (episodes.isEmpty())
        return 0;
    return std::clamp(index, 0, int(episodes.size()) - 1);
}

QString SeriesPlayerController::resolveInitialEpisodeStream(const QList<PlayerEpisode> &episodes, int index)
{
    return episodes.isEmpty() ? QString() : episodes.at(resolveInitialEpisodeIndex(episodes, index)).streamUrl;
}

QCoro::Task<> SeriesPlayerController::initialize()
{
    // Taken before the first suspension. After it, the token has to be tested before isDisposed(),
    // which reads an object that may be gone.
    const LifetimeToken life = m_seriesGuard.token();
    QCoro::Task<> starting = MoviePlayerController::initialize();
    co_await starting;
    if (!life.isAlive() || isDisposed())
        co_return;
    preloadEpisodeNeighbors(m_currentEpisodeIndex);
}

QCoro::Task<> SeriesPlayerController::selectEpisode(int index)
{
    if (index < 0 || index >= m_episodes.size() || isDisposed())
        co_return;
    const LifetimeToken life = m_seriesGuard.token();
    QCoro::Task<bool> switching = replaceStream(m_episodes.at(index).streamUrl);
    const bool switched = co_await switching;
    // After a failed switch this method changes nothing, so the index, the highlight and the open
    // list stay as they were.
    if (!life.isAlive() || isDisposed() || !switched)
        co_return;
    setCurrentEpisodeIndex(index);
    setHighlightedEpisodeIndex(index);
    setEpisodeListOpen(false);
    preloadEpisodeNeighbors(index);
    registerInteraction();
}

QCoro::Task<> SeriesPlayerController::playNextEpisode()
{
    if (m_currentEpisodeIndex + 1 < m_episodes.size()) {
        QCoro::Task<> selecting = selectEpisode(m_currentEpisodeIndex + 1);
        co_await selecting;
    } else {
        // On the last episode there is nothing to select, so this reaches the base class's
        // completion, unless an automatic advance is still running.
        handlePlaybackCompleted();
    }
}

QCoro::Task<> SeriesPlayerController::playPreviousEpisode()
{
    if (m_currentEpisodeIndex > 0) {
        QCoro::Task<> selecting = selectEpisode(m_currentEpisodeIndex - 1);
        co_await selecting;
    }
}

void SeriesPlayerController::openEpisodeList()
{
    setEpisodeListOpen(true);
    setHighlightedEpisodeIndex(m_currentEpisodeIndex);
    showControlsOverlay();
}

void SeriesPlayerController::closeEpisodeList()
{
    setEpisodeListOpen(false);
    setHighlightedEpisodeIndex(m_currentEpisodeIndex);
}

void SeriesPlayerController::toggleEpisodeList()
{
    if (m_episodeListOpen)
        closeEpisodeList();
    else
        openEpisodeList();
}

void SeriesPlayerController::moveEpisodeHighlight(int step)
{
    const int count = int(m_episodes.size());
    // The remainder of a negative number is negative in C++, so count is added before the second
    // remainder. With three episodes, highlight 0 and step -1: -1 % 3 is -1, plus 3 is 2, and 2 %
    // 3 is 2, the last episode.
    setHighlightedEpisodeIndex(((m_highlightedEpisodeIndex + step) % count + count) % count);
    showControlsOverlay();
}

QCoro::Task<> SeriesPlayerController::selectHighlightedEpisode()
{
    QCoro::Task<> selecting = selectEpisode(m_highlightedEpisodeIndex);
    co_await selecting;
}

void SeriesPlayerController::handlePlaybackCompleted()
{
    // A stream may report its end again while the switch is under way; the flag keeps that from
    // skipping an episode.
    if (m_autoAdvancing)
        return;
    if (m_currentEpisodeIndex + 1 < m_episodes.size()) {
        // Set before the call because a QCoro task starts running at once: if the advance finished
        // without suspending, setting the flag afterwards would leave it on for good.
        m_autoAdvancing = true;
        autoAdvance();
        return;
    }
    MoviePlayerController::handlePlaybackCompleted();
}

QCoro::Task<> SeriesPlayerController::autoAdvance()
{
    const LifetimeToken life = m_seriesGuard.token();
    try {
        QCoro::Task<> advancing = playNextEpisode();
        co_await advancing;
    } catch (...) {
        // the advance ends either way
    }
    // Reached after success and failure alike, so a failed advance does not block the next one.
    // The token guards the write, since the controller may have been destroyed meanwhile.
    if (life.isAlive())
        m_autoAdvancing = false;
}

void SeriesPlayerController::hideControlsOverlay()
{
    MoviePlayerController::hideControlsOverlay();
    closeEpisodeList();
}

void SeriesPlayerController::followPlayingEpisode()
{
    // An episode switch that failed leaves the reconnect loop on the new episode's URL; once the
    // loop plays it, that episode is the current one (its label, its neighbours, its progress).
    if (isDisposed() || !videoController() || m_activeStream.isEmpty() || currentEpisode().streamUrl == m_activeStream)
        return;
    for (int i = 0; i < m_episodes.size(); ++i) {
        // The match is by URL, so of two episodes sharing one stream the first in the list is
        // taken.
        if (m_episodes.at(i).streamUrl != m_activeStream)
            continue;
        setCurrentEpisodeIndex(i);
        setHighlightedEpisodeIndex(i);
        preloadEpisodeNeighbors(i);
        return;
    }
}

void SeriesPlayerController::preloadEpisodeNeighbors(int index)
{
    if (m_episodes.size() < 2)
        return;
    QStringList urls;
    // The next episode goes first in the list, then the previous one unless it has the same URL.
    // Index 1 of three gives episodes 2 and 0; index 0 gives only episode 1.
    if (index + 1 < m_episodes.size())
        urls << m_episodes.at(index + 1).streamUrl;
    if (index - 1 >= 0 && !urls.contains(m_episodes.at(index - 1).streamUrl))
        urls << m_episodes.at(index - 1).streamUrl;
    scheduleStreamPreload(urls);
}

void SeriesPlayerController::setCurrentEpisodeIndex(int index)
{
    // Skipping equal values lets selectEpisode() and followPlayingEpisode() both report the same
    // episode with a single signal.
    if (m_currentEpisodeIndex == index)
        return;
    m_currentEpisodeIndex = index;
    emit currentEpisodeIndexChanged();
}

void SeriesPlayerController::setHighlightedEpisodeIndex(int index)
{
    if (m_highlightedEpisodeIndex == index)
        return;
    m_highlightedEpisodeIndex = index;
    emit highlightedEpisodeIndexChanged();
}

void SeriesPlayerController::setEpisodeListOpen(bool open)
{
    if (m_episodeListOpen == open)
        return;
    m_episodeListOpen = open;
    emit episodeListOpenChanged();
}

#include "moc_series_player_controller.cpp"
