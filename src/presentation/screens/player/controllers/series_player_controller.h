#pragma once

#include "presentation/screens/player/controllers/movie_player_controller.h"
#include "presentation/screens/player/models/player_episode.h"

#include <QList>

// The movie player of the series player screen: an episode list with a current and a
// highlighted episode (the episode panel's cursor), next and previous without wrap-around, a list
// that opens and closes with the controls, pre-warmed neighbouring episodes, and an automatic
// advance to the next episode once per end of stream. UI thread only.
class SeriesPlayerController : public MoviePlayerController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Player controllers are made by the player screens")

    Q_PROPERTY(QString seriesTitle READ seriesTitle CONSTANT)
    Q_PROPERTY(int episodeCount READ episodeCount CONSTANT)
    Q_PROPERTY(int currentEpisodeIndex READ currentEpisodeIndex NOTIFY currentEpisodeIndexChanged)
    Q_PROPERTY(int highlightedEpisodeIndex READ highlightedEpisodeIndex NOTIFY highlightedEpisodeIndexChanged)
    Q_PROPERTY(bool episodeListOpen READ episodeListOpen NOTIFY episodeListOpenChanged)
    Q_PROPERTY(QString currentEpisodeLabel READ currentEpisodeLabel NOTIFY currentEpisodeIndexChanged)

public:
    // An empty list plays the demonstration episodes; the index is clamped to the list.
    SeriesPlayerController(QList<PlayerEpisode> episodes, int initialEpisodeIndex, bool isTvMode, QString seriesTitle,
                           PlayerServices services = {}, QObject *parent = nullptr);
    ~SeriesPlayerController() override;

    // Three episodes of season 1 on public HLS test streams.
    [[nodiscard]] static QList<PlayerEpisode> demonstrationEpisodes();

    // Plays the current episode, then pre-warms its neighbours.
    QCoro::Task<> initialize() override;
    // Plays that episode from its start; an index outside the list does nothing.
    QCoro::Task<> selectEpisode(int index);
    // The next episode, or the end of playback after the last one.
    QCoro::Task<> playNextEpisode();
    QCoro::Task<> playPreviousEpisode();
    void openEpisodeList();
    void closeEpisodeList();
    void toggleEpisodeList();
    // Moves the highlight with wrap-around and shows the controls.
    void moveEpisodeHighlight(int step);
    QCoro::Task<> selectHighlightedEpisode();
    // The automatic advance.
    void handlePlaybackCompleted() override;
    void hideControlsOverlay() override;

    Q_INVOKABLE void playEpisode(int index) { startDetached(selectEpisode(index), className(), u"selectEpisode"); }
    Q_INVOKABLE void nextEpisode() { startDetached(playNextEpisode(), className(), u"playNextEpisode"); }
    Q_INVOKABLE void previousEpisode() { startDetached(playPreviousEpisode(), className(), u"playPreviousEpisode"); }
    Q_INVOKABLE void playHighlightedEpisode()
    {
        startDetached(selectHighlightedEpisode(), className(), u"selectHighlightedEpisode");
    }
    Q_INVOKABLE void openEpisodes() { openEpisodeList(); }
    Q_INVOKABLE void closeEpisodes() { closeEpisodeList(); }
    Q_INVOKABLE void toggleEpisodes() { toggleEpisodeList(); }
    Q_INVOKABLE void moveHighlight(int step) { moveEpisodeHighlight(step); }

    [[nodiscard]] const QString &seriesTitle() const { return m_seriesTitle; }
    [[nodiscard]] const QList<PlayerEpisode> &episodes() const { return m_episodes; }
    [[nodiscard]] int episodeCount() const { return int(m_episodes.size()); }
    [[nodiscard]] int currentEpisodeIndex() const { return m_currentEpisodeIndex; }
    [[nodiscard]] int highlightedEpisodeIndex() const { return m_highlightedEpisodeIndex; }
    [[nodiscard]] bool episodeListOpen() const { return m_episodeListOpen; }
    [[nodiscard]] const PlayerEpisode &currentEpisode() const { return m_episodes.at(m_currentEpisodeIndex); }
    [[nodiscard]] QString currentEpisodeLabel() const { return currentEpisode().displayLabel(); }
    [[nodiscard]] bool isAutoAdvancing() const { return m_autoAdvancing; }

signals:
    void currentEpisodeIndexChanged();
    void highlightedEpisodeIndexChanged();
    void episodeListOpenChanged();

private:
    [[nodiscard]] static QList<PlayerEpisode> resolveEpisodes(QList<PlayerEpisode> episodes);
    [[nodiscard]] static int resolveInitialEpisodeIndex(const QList<PlayerEpisode> &episodes, int index);
    [[nodiscard]] static QString resolveInitialEpisodeStream(const QList<PlayerEpisode> &episodes, int index);

    void preloadEpisodeNeighbors(int index);
    void followPlayingEpisode();
    QCoro::Task<> autoAdvance();
    void setCurrentEpisodeIndex(int index);
    void setHighlightedEpisodeIndex(int index);
    void setEpisodeListOpen(bool open);

    QString m_seriesTitle;
    QList<PlayerEpisode> m_episodes;
    int m_currentEpisodeIndex = 0;
    int m_highlightedEpisodeIndex = 0;
    bool m_episodeListOpen = false;
    bool m_autoAdvancing = false;
    QString m_activeStream;
    // Last: it dies first, so suspended coroutines see the controller gone.
    LifetimeGuard m_seriesGuard;
};
