#pragma once

#include "presentation/models/recent_watch_models.h"
#include "presentation/screens/player/controllers/movie_player_controller.h"
#include "presentation/screens/player/player_screen_state.h"

#include <QVariant>

#include <optional>

struct TvKeyEvent;
class ProviderContainer;

// The rules of the movie player screen: it makes and owns the movie's player controller, plays
// the movie full window, resumes from the recently-watched store, saves the position every
// 5 seconds, when leaving the foreground or being covered, and on exit, and answers the remote's
// keys. A stored position within the last 30 seconds, or past 97 %, of the movie counts as
// watched to the end: the movie then starts from the beginning. UI thread only.
class MoviePlayerScreenState : public PlayerScreenState {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString title MEMBER m_title NOTIFY argumentsChanged)
    Q_PROPERTY(QString streamUrl MEMBER m_streamUrl NOTIFY argumentsChanged)
    // A number in QML (its catalogue ids fit a double exactly).
    Q_PROPERTY(double movieId READ movieIdNumber WRITE setMovieId NOTIFY argumentsChanged)
    Q_PROPERTY(QString poster MEMBER m_poster NOTIFY argumentsChanged)
    Q_PROPERTY(QString description MEMBER m_description NOTIFY argumentsChanged)
    Q_PROPERTY(QString durationLabel MEMBER m_durationLabel NOTIFY argumentsChanged)
    // Text, or null/undefined for none.
    Q_PROPERTY(QVariant rating MEMBER m_rating NOTIFY argumentsChanged)
    Q_PROPERTY(QVariant year MEMBER m_year NOTIFY argumentsChanged)
    Q_PROPERTY(QVariant genre MEMBER m_genre NOTIFY argumentsChanged)

public:
    // Stored positions this close to the end (or past finishedFraction) restart the movie.
    static constexpr qint64 finishedTailMs = 30000;
    static constexpr double finishedFraction = 0.97;

    explicit MoviePlayerScreenState(QObject *parent = nullptr);
    ~MoviePlayerScreenState() override;

    [[nodiscard]] double movieIdNumber() const { return double(m_movieId); }
    void setMovieId(double id)
    {
        if (qint64(id) == m_movieId)
            return;
        m_movieId = qint64(id);
        emit argumentsChanged();
    }

    KeyAction keyAction(const TvKeyEvent &event, bool rootFocused) override;

    QCoro::Task<> restoreProgress() override;
    [[nodiscard]] QCoro::Task<> saveProgress() override;
    // The record saved now, or none when nothing is to be saved.
    [[nodiscard]] std::optional<RecentMovieWatch> progressRecord() const;
    // A stored entry the screen resumes from: its position, or none to start at the beginning.
    [[nodiscard]] static std::optional<qint64> resumePositionFor(const RecentMovieWatch &entry);

signals:
    void argumentsChanged();

protected:
    [[nodiscard]] QString screenName() const override { return QStringLiteral("MoviePlayerScreen"); }
    [[nodiscard]] QString routeTag() const override { return QStringLiteral("Movies"); }
    [[nodiscard]] std::unique_ptr<MoviePlayerController> makeController(bool tv, PlayerServices services) override;
    void invalidateRecentList(ProviderContainer &container) override;

private:
    QString m_title;
    QString m_streamUrl;
    qint64 m_movieId = 0;
    QString m_poster;
    QString m_description;
    QString m_durationLabel;
    QVariant m_rating;
    QVariant m_year;
    QVariant m_genre;
};
