#pragma once

#include "presentation/models/recent_watch_models.h"
#include "presentation/screens/player/controllers/series_player_controller.h"
#include "presentation/screens/player/models/player_episode_list_model.h"
#include "presentation/screens/player/player_screen_state.h"

#include <QList>
#include <QPointer>
#include <QVariant>

#include <optional>

struct TvKeyEvent;
class ProviderContainer;

// The rules of the series player screen: the movie player's, over a series controller, with the
// episode as part of the stored progress (one entry per series), resuming only the stored
// episode unless asked to resume whatever episode was stored, and keys for the episode panel
// (while it is open the root keeps Right too, doing nothing with it).
// Without episodes of its own (an empty list) the controller plays its demonstration episodes;
// nothing is then read from or written to the store. UI thread only.
class SeriesPlayerScreenState : public PlayerScreenState {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString seriesTitle MEMBER m_seriesTitle NOTIFY argumentsChanged)
    // Maps with "id", "title", "streamUrl", "seasonNumber", "episodeNumber", "plot", "image".
    Q_PROPERTY(QVariantList episodes READ episodeMaps WRITE setEpisodeMaps NOTIFY argumentsChanged)
    // The same as a list model made in C++ (its rows are copied when set); null is ignored.
    Q_PROPERTY(PlayerEpisodeListModel *episodeList READ episodeList WRITE setEpisodeList NOTIFY argumentsChanged)
    Q_PROPERTY(int initialEpisodeIndex MEMBER m_initialEpisodeIndex NOTIFY argumentsChanged)
    // A number in QML (its catalogue ids fit a double exactly).
    Q_PROPERTY(double seriesId READ seriesIdNumber WRITE setSeriesId NOTIFY argumentsChanged)
    Q_PROPERTY(QString poster MEMBER m_poster NOTIFY argumentsChanged)
    Q_PROPERTY(QString plot MEMBER m_plot NOTIFY argumentsChanged)
    Q_PROPERTY(bool resumeSavedEpisode MEMBER m_resumeSavedEpisode NOTIFY argumentsChanged)
    // Text, or null/undefined for none.
    Q_PROPERTY(QVariant rating MEMBER m_rating NOTIFY argumentsChanged)
    Q_PROPERTY(QVariant year MEMBER m_year NOTIFY argumentsChanged)
    Q_PROPERTY(QVariant genre MEMBER m_genre NOTIFY argumentsChanged)

    Q_PROPERTY(SeriesPlayerController *series READ series NOTIFY playerChanged)
    // The controller's episodes (the demonstration ones for an empty list), for the panel.
    Q_PROPERTY(PlayerEpisodeListModel *episodeModel READ episodeModel CONSTANT)
    // The episode playing, for the title block.
    Q_PROPERTY(int currentSeasonNumber READ currentSeasonNumber NOTIFY currentEpisodeChanged)
    Q_PROPERTY(int currentEpisodeNumber READ currentEpisodeNumber NOTIFY currentEpisodeChanged)
    Q_PROPERTY(QString currentEpisodeTitle READ currentEpisodeTitle NOTIFY currentEpisodeChanged)

public:
    explicit SeriesPlayerScreenState(QObject *parent = nullptr);
    ~SeriesPlayerScreenState() override;

    [[nodiscard]] double seriesIdNumber() const { return double(m_seriesId); }
    void setSeriesId(double id)
    {
        if (qint64(id) == m_seriesId)
            return;
        m_seriesId = qint64(id);
        emit argumentsChanged();
    }

    [[nodiscard]] SeriesPlayerController *series() const { return static_cast<SeriesPlayerController *>(player()); }
    [[nodiscard]] PlayerEpisodeListModel *episodeModel() { return &m_episodeModel; }
    [[nodiscard]] int currentSeasonNumber() const;
    [[nodiscard]] int currentEpisodeNumber() const;
    [[nodiscard]] QString currentEpisodeTitle() const;

    // The episodes as given; call before start().
    void setEpisodes(QList<PlayerEpisode> episodes);
    [[nodiscard]] const QList<PlayerEpisode> &givenEpisodes() const { return m_episodes; }
    [[nodiscard]] QVariantList episodeMaps() const;
    void setEpisodeMaps(const QVariantList &maps);
    [[nodiscard]] PlayerEpisodeListModel *episodeList() const { return m_episodeList; }
    void setEpisodeList(PlayerEpisodeListModel *list);
    [[nodiscard]] static PlayerEpisode episodeFromMap(const QVariantMap &map);

    KeyAction keyAction(const TvKeyEvent &event, bool rootFocused) override;

    QCoro::Task<> restoreProgress() override;
    [[nodiscard]] QCoro::Task<> saveProgress() override;
    // The record saved now for the episode playing, or none when nothing is to be saved.
    [[nodiscard]] std::optional<RecentSeriesWatch> progressRecord() const;

signals:
    void argumentsChanged();
    void currentEpisodeChanged();

protected:
    [[nodiscard]] QString screenName() const override { return QStringLiteral("SeriesPlayerScreen"); }
    [[nodiscard]] QString routeTag() const override { return QStringLiteral("Series"); }
    [[nodiscard]] std::unique_ptr<MoviePlayerController> makeController(bool tv, PlayerServices services) override;
    void invalidateRecentList(ProviderContainer &container) override;

private:
    // Progress belongs to this series only when it has its own episodes and a catalogue id.
    [[nodiscard]] bool tracksProgress() const { return m_seriesId > 0 && !m_episodes.isEmpty(); }
    void onEpisodeListOpenChanged();

    QString m_seriesTitle;
    QList<PlayerEpisode> m_episodes;
    int m_initialEpisodeIndex = 0;
    qint64 m_seriesId = 0;
    QString m_poster;
    QString m_plot;
    bool m_resumeSavedEpisode = false;
    QVariant m_rating;
    QVariant m_year;
    QVariant m_genre;
    PlayerEpisodeListModel m_episodeModel;
    QPointer<PlayerEpisodeListModel> m_episodeList;
};
