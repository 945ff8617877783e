#pragma once

// The state of a title's detail page (MovieDetailPage.qml, SeriesDetailPage.qml): the body
// (loading, error with Retry, content), the header texts and badges, the cast, the favourite
// indicator and, for a series, its seasons with their episodes. It follows the title's detail
// record, the favourites and the translations through the root scope (or the container a test
// gives). The record's error is kept while a retry loads, so the error view stays until the
// new result arrives. The movie and series pages share one record follower, a template over their
// traits (held, not inherited, so QML's tools see both states as DetailScreenStates); QML only
// lays the outputs out and forwards the focus requests. UI thread only.

#include "platform/state/provider_container.h"
#include "presentation/controllers/favorites_controller.h"
#include "presentation/controllers/providers.h"
#include "presentation/controllers/series_controller.h"
#include "presentation/localization/translation_tables.h"
#include "presentation/screens/library/library_traits.h"
#include "presentation/screens/player/models/player_episode_list_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The seasons of a series page: "name", "subtitle", "expanded", "episodes" (maps with "label",
// "duration", "image"; present only while the season is open). Rows keep their open state while
// the page rebuilds with new details of the same series.
class DetailSeasonListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The series detail state makes its seasons")

public:
    enum Role { NameRole = Qt::UserRole + 1, SubtitleRole, ExpandedRole, EpisodesRole, EpisodeCountRole };

    explicit DetailSeasonListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setSeasons(const QList<Season> &seasons, const QString &episodeWord, const QString &episodesWord);
    [[nodiscard]] const QList<Season> &seasons() const { return m_seasons; }
    [[nodiscard]] bool isExpanded(int row) const;
    // False when the row does not exist or already is in that state.
    bool setExpanded(int row, bool expanded);

private:
    QList<Season> m_seasons;
    QList<bool> m_expanded;
    QString m_episodeWord;
    QString m_episodesWord;
};

class DetailRecordFollowerBase;

class DetailScreenState
    : public QObject
    , public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    QML_UNCREATABLE("Use MovieDetailScreenState or SeriesDetailScreenState")

    // Inputs: the picked title's id and its title as the list showed it.
    // A number in QML (this Qt's qmllint knows no 64-bit integer type).
    Q_PROPERTY(double titleId READ titleIdNumber WRITE setTitleIdNumber NOTIFY inputsChanged)
    Q_PROPERTY(QString listTitle READ listTitle WRITE setListTitle NOTIFY inputsChanged)
    // Input: the page's back button holds the focus (the user's choice; content arriving keeps it).
    Q_PROPERTY(bool backFocused READ backFocused WRITE setBackFocused NOTIFY backFocusedChanged)

    Q_PROPERTY(int bodyKind READ bodyKind NOTIFY viewChanged)
    Q_PROPERTY(QString bodyMessage READ bodyMessage NOTIFY viewChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewChanged)
    Q_PROPERTY(QString poster READ poster NOTIFY viewChanged)
    Q_PROPERTY(QString description READ description NOTIFY viewChanged)
    // Maps with "icon", "text", "color".
    Q_PROPERTY(QVariantList badges READ badges NOTIFY viewChanged)
    // "Director: name", empty without a director.
    Q_PROPERTY(QString directorLine READ directorLine NOTIFY viewChanged)
    // Maps with "name", "initials", "colorIndex".
    Q_PROPERTY(QVariantList castMembers READ castMembers NOTIFY viewChanged)
    Q_PROPERTY(bool hasCast READ hasCast NOTIFY viewChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY viewChanged)
    Q_PROPERTY(QString favoriteTooltip READ favoriteTooltip NOTIFY viewChanged)

public:
    enum Body { BodyLoading, BodyError, BodyContent };
    Q_ENUM(Body)

    explicit DetailScreenState(QObject *parent = nullptr)
        : DetailScreenState(nullptr, parent)
    {}
    explicit DetailScreenState(ProviderContainer &container, QObject *parent = nullptr)
        : DetailScreenState(&container, parent)
    {}
    ~DetailScreenState() override;

    [[nodiscard]] qint64 titleId() const { return m_titleId; }
    void setTitleId(qint64 id);
    [[nodiscard]] double titleIdNumber() const { return double(m_titleId); }
    void setTitleIdNumber(double id) { setTitleId(qint64(id)); }
    [[nodiscard]] QString listTitle() const { return m_listTitle; }
    void setListTitle(const QString &title);
    [[nodiscard]] bool backFocused() const { return m_backFocused; }
    void setBackFocused(bool focused);

    [[nodiscard]] int bodyKind() const { return m_bodyKind; }
    [[nodiscard]] QString bodyMessage() const { return m_bodyMessage; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString poster() const { return m_poster; }
    [[nodiscard]] QString description() const { return m_description; }
    [[nodiscard]] QVariantList badges() const { return m_badges; }
    [[nodiscard]] QString directorLine() const { return m_directorLine; }
    [[nodiscard]] QVariantList castMembers() const { return m_castMembers; }
    [[nodiscard]] bool hasCast() const { return !m_castMembers.isEmpty(); }
    [[nodiscard]] bool isFavorite() const { return m_isFavorite; }
    [[nodiscard]] QString favoriteTooltip() const;

    // The scroll position that puts an item at `alignment` of the viewport (0 top, 1 bottom),
    // within the scroll range.
    Q_INVOKABLE static qreal scrollTarget(qreal itemTop, qreal itemHeight, qreal viewportHeight, qreal contentHeight,
                                          qreal alignment);
    // Retry of the error view: the record loads again; the error stays until it settles.
    Q_INVOKABLE void retry();

    void classBegin() override;
    void componentComplete() override;

signals:
    void inputsChanged();
    void backFocusedChanged();
    void viewChanged();
    // The page's main action (a movie's Play) takes the focus: the content came with the action
    // enabled, when it loaded or, for a record known before the page was complete, once it is.
    void mainActionFocusRequested();

protected:
    template <typename Traits>
    friend class DetailRecordFollower;

    // Whether the content shown offers the main action (a movie's Play); none by default.
    [[nodiscard]] virtual bool hasMainAction() const { return false; }
    [[nodiscard]] QString text(const char *key, const char *fallback) const;
    static QVariantMap badge(const QString &icon, const QString &text, const QString &color);
    void setCast(const std::optional<QString> &cast);

    ProviderContainer *m_container = nullptr;
    std::weak_ptr<const bool> m_containerAlive;
    TranslationMap m_translations;
    qint64 m_titleId = 0;
    QString m_listTitle;
    int m_bodyKind = BodyLoading;
    QString m_bodyMessage;
    QString m_title;
    QString m_poster;
    QString m_description;
    QVariantList m_badges;
    QString m_directorLine;
    QVariantList m_castMembers;
    bool m_isFavorite = false;

private:
    DetailScreenState(ProviderContainer *container, QObject *parent);
    // Announces the new view; asks for the main action's focus when it has just appeared.
    void publishView();
    void requestMainActionFocus();

    DetailRecordFollowerBase *m_recordFollower = nullptr;
    bool m_backFocused = false;
    bool m_mainActionShown = false;
    // Between classBegin and componentComplete a request waits for the page to be complete.
    bool m_completing = false;
    bool m_focusPending = false;
};

// What a state asks of the record follower it holds.
class DetailRecordFollowerBase {
public:
    DetailRecordFollowerBase() = default;
    virtual ~DetailRecordFollowerBase() = default;
    DetailRecordFollowerBase(const DetailRecordFollowerBase &) = delete;
    DetailRecordFollowerBase &operator=(const DetailRecordFollowerBase &) = delete;
    DetailRecordFollowerBase(DetailRecordFollowerBase &&) = delete;
    DetailRecordFollowerBase &operator=(DetailRecordFollowerBase &&) = delete;

    virtual void retry() = 0;
};

// What a detail page reads of its library.
template <typename Traits>
struct DetailScreenSources;

template <>
struct DetailScreenSources<MovieScreenTraits> {
    using Record = MovieItem;
    static const FutureProviderFamily<MovieItem, qint64> &details() { return movieDetailProvider; }
    static bool isFavorite(const FavoritesViewState &state, qint64 id) { return state.isMovieFavorite(id); }
    // The movie page shows one fixed text whatever the failure.
    static QString errorText(const TranslationMap &map, const std::exception_ptr &error);
};

template <>
struct DetailScreenSources<SeriesScreenTraits> {
    using Record = SeriesDetail;
    static const FutureProviderFamily<SeriesDetail, qint64> &details() { return seriesDetailProvider; }
    static bool isFavorite(const FavoritesViewState &state, qint64 id) { return state.isSeriesFavorite(id); }
    static QString errorText(const TranslationMap &map, const std::exception_ptr &error);
};

// Follows the picked title's detail record for a detail page's state and fills its body; the
// page shows a loaded record through `showRecord`. The state's retry reaches it.
template <typename Traits>
class DetailRecordFollower final : public DetailRecordFollowerBase {
public:
    using Sources = DetailScreenSources<Traits>;
    using Record = typename Sources::Record;
    struct Hooks {
        std::function<void(const Record &)> showRecord;
        // The body's message while loading (none: empty).
        std::function<QString()> loadingText;
    };

    DetailRecordFollower(DetailScreenState &state, Hooks hooks);
    ~DetailRecordFollower() override;
    DetailRecordFollower(const DetailRecordFollower &) = delete;
    DetailRecordFollower &operator=(const DetailRecordFollower &) = delete;
    DetailRecordFollower(DetailRecordFollower &&) = delete;
    DetailRecordFollower &operator=(DetailRecordFollower &&) = delete;

    void retry() override;
    // The record shown, none while nothing loaded.
    [[nodiscard]] const std::optional<Record> &record() const { return m_record; }

private:
    void follow();
    void update();
    [[nodiscard]] QString loadingText() const { return m_hooks.loadingText ? m_hooks.loadingText() : QString(); }

    DetailScreenState &m_state;
    Hooks m_hooks;
    Subscription m_detailSubscription;
    Subscription m_translationsSubscription;
    QPointer<FavoritesController> m_favorites;
    QMetaObject::Connection m_inputsConnection;
    QMetaObject::Connection m_favoritesConnection;
    std::optional<Record> m_record;
    // The id whose record is followed; none (0) before an id is given.
    qint64 m_followedId = 0;
    // The last failure, shown while a retry loads.
    std::exception_ptr m_lastError;
};

extern template class DetailRecordFollower<MovieScreenTraits>;
extern template class DetailRecordFollower<SeriesScreenTraits>;

class MovieDetailScreenState : public DetailScreenState {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool playEnabled READ playEnabled NOTIFY viewChanged)

public:
    using DetailScreenState::DetailScreenState;

    [[nodiscard]] bool playEnabled() const
    {
        const std::optional<MovieItem> &movie = m_follower.record();
        return movie && !movie->streamUrl.isEmpty();
    }
    // The movie player's arguments from the loaded record; empty without a playable record.
    [[nodiscard]] Q_INVOKABLE QVariantMap playerArguments() const;

protected:
    [[nodiscard]] bool hasMainAction() const override { return playEnabled(); }

private:
    void showRecord(const MovieItem &movie);

    DetailRecordFollower<MovieScreenTraits> m_follower{*this,
                                                       {[this](const MovieItem &movie) { showRecord(movie); }, {}}};
};

class SeriesDetailScreenState : public DetailScreenState {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(DetailSeasonListModel *seasons READ seasons CONSTANT)
    Q_PROPERTY(QString loadingMessage READ loadingMessage NOTIFY viewChanged)
    Q_PROPERTY(QString emptySeasonsText READ emptySeasonsText NOTIFY viewChanged)

public:
    using DetailScreenState::DetailScreenState;

    [[nodiscard]] DetailSeasonListModel *seasons() { return &m_seasons; }
    [[nodiscard]] QString loadingMessage() const { return loadingText(); }
    [[nodiscard]] QString emptySeasonsText() const;

    // OK or a tap on a season's header; returns whether the season is now open.
    Q_INVOKABLE bool toggleSeason(int row);
    // The series player's arguments for episode `episodeRow` of season `seasonRow`: that
    // season's episodes as "episodeList" (a list model owned by this state), starting at the
    // first episode with the chosen one's id. Empty when there is no such episode.
    [[nodiscard]] Q_INVOKABLE QVariantMap playerArgumentsFor(int seasonRow, int episodeRow);

private:
    void showRecord(const SeriesDetail &detail);
    [[nodiscard]] QString loadingText() const;

    DetailSeasonListModel m_seasons;
    qint64 m_shownSeriesId = 0;
    PlayerEpisodeListModel *m_lastEpisodeList = nullptr;
    // Last: it shows records in the members above.
    DetailRecordFollower<SeriesScreenTraits> m_follower{
        *this, {[this](const SeriesDetail &detail) { showRecord(detail); }, [this] { return loadingText(); }}};
};
