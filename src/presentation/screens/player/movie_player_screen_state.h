#pragma once

#include "presentation/models/recent_watch_models.h"
#include "presentation/screens/player/controllers/movie_player_controller.h"
#include "presentation/screens/player/player_screen_state.h"

#include <QVariant>

#include <memory>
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
    Q_PROPERTY(qint64 movieId MEMBER m_movieId NOTIFY argumentsChanged)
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
    static constexpr qint64 resumeThresholdMs = 3000;
    static constexpr qint64 saveThresholdMs = 1000;

    // What a key does that the screen's root handler sees.
    enum KeyAction { Ignored, Handled, RequestClose, FocusPlayPause, FocusSeekBar, FocusRewind, FocusSubtitles };
    Q_ENUM(KeyAction)

    explicit MoviePlayerScreenState(QObject *parent = nullptr);
    ~MoviePlayerScreenState() override;

    // Services for the controller (tests); call before start().
    void setPlayerServices(PlayerServices services) { m_services = std::move(services); }
    // The services of screens made from now on (window tests); empty members: the application's.
    static void setDefaultPlayerServices(PlayerServices services);

    [[nodiscard]] MoviePlayerController *player() const override { return m_controller.get(); }

    // The page is shown: makes the controller and starts playback.
    Q_INVOKABLE void start();
    QCoro::Task<> initializePlayback();
    // The page goes away, in the order the screen's disposal needs.
    Q_INVOKABLE void dispose();

    // The root node's key handler: `rootFocused` says whether the root itself has focus.
    Q_INVOKABLE int handleKey(bool pressed, int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                              const QString &text, bool rootFocused);
    KeyAction keyAction(const TvKeyEvent &event, bool rootFocused);

    QCoro::Task<> restoreProgress();
    [[nodiscard]] QCoro::Task<> saveProgress() override;
    // The record saved now, or none when nothing is to be saved.
    [[nodiscard]] std::optional<RecentMovieWatch> progressRecord() const;
    // A stored entry the screen resumes from: its position, or none to start at the beginning.
    [[nodiscard]] static std::optional<qint64> resumePositionFor(const RecentMovieWatch &entry);

signals:
    void argumentsChanged();
    void started();

protected:
    [[nodiscard]] QString screenName() const override { return QStringLiteral("MoviePlayerScreen"); }
    [[nodiscard]] QString routeTag() const override { return QStringLiteral("Movies"); }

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
    PlayerServices m_services;
    ProviderContainer *m_container = nullptr;
    std::unique_ptr<MoviePlayerController> m_controller;
    bool m_disposed = false;
};
