#pragma once

// What a library browse screen opens for a title: the detail page, or for a "Recently watched"
// entry its player at the stored position. The movie opener hands the movie player's arguments
// from the stored entry; the series opener loads the series' details first, plays every episode
// of every season and resumes the stored episode. QML pushes the pages. UI thread only.

#include "platform/state/provider_container.h"
#include "presentation/screens/player/models/player_episode_list_model.h"
#include "presentation/widgets/snack_bar_host.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppRoute;

class MovieTitleOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MovieTitleOpener(QObject *parent = nullptr);
    explicit MovieTitleOpener(ProviderContainer &container, QObject *parent = nullptr);

    // The movie player's arguments from the stored entry of `movieId`; empty when none is stored.
    [[nodiscard]] Q_INVOKABLE QVariantMap recentPlayerArguments(qint64 movieId) const;

private:
    ProviderContainer *m_container = nullptr;
};

class SeriesTitleOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Failures show here.
    Q_PROPERTY(SnackBarHostState *snackBars MEMBER m_snackBars NOTIFY snackBarsChanged)
    // A recently watched series is being opened, or the player it opened is on screen.
    Q_PROPERTY(bool isOpeningRecent READ isOpeningRecent NOTIFY isOpeningRecentChanged)

public:
    explicit SeriesTitleOpener(QObject *parent = nullptr);
    explicit SeriesTitleOpener(ProviderContainer &container, QObject *parent = nullptr);

    [[nodiscard]] bool isOpeningRecent() const { return m_isOpeningRecent; }
    // Loads the details of the stored series and asks for its player (playerRequested); ignored
    // while one is being opened.
    Q_INVOKABLE void openRecent(qint64 seriesId);
    // The page playerRequested asked for was pushed as `route` (null: it was not pushed).
    Q_INVOKABLE void watchPlayerRoute(AppRoute *route);

signals:
    void snackBarsChanged();
    void isOpeningRecentChanged();
    // Arguments of the series player; "episodeList" is a list model owned by this opener.
    void playerRequested(const QVariantMap &arguments);

private:
    static QCoro::Task<> open(QPointer<SeriesTitleOpener> self, ProviderContainer *container,
                              std::weak_ptr<const bool> alive, qint64 seriesId);
    void setOpening(bool opening);

    ProviderContainer *m_container = nullptr;
    QPointer<SnackBarHostState> m_snackBars;
    bool m_isOpeningRecent = false;
    PlayerEpisodeListModel *m_episodeList = nullptr;
};
