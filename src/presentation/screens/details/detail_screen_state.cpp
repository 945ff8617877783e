/*
 * Drives the movie and series detail pages from provider data. A follower, shared as a template,
 * watches the title id, the translations, the favorites and the detail record; each change runs
 * update(), which picks the error, content or loading body and has the page's showRecord() fill in
 * the texts. publishView() then announces the result and asks for focus when the main action
 * appears. The season model keeps the open state of its rows, and the player argument builders
 * turn the loaded record into a map for the player page.
 */
#include "presentation/screens/details/detail_screen_state.h"

#include "core/errors/app_exception.h"
#include "presentation/controllers/language_providers.h"
#include "presentation/screens/details/detail_widget_rules.h"

#include <algorithm>
#include <utility>

namespace {

const QString kDimWhite = QStringLiteral("#b3ffffff");
const QString kStarColor = QStringLiteral("#ffffc94a");

// Makes an absent value and an empty one look alike, so callers need only an isEmpty() test.
QString present(const std::optional<QString> &value)
{
    return value ? *value : QString();
}

} // namespace

DetailSeasonListModel::DetailSeasonListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

// The list is flat, so a valid parent, meaning one of its rows, has no children.
int DetailSeasonListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_seasons.size());
}

QHash<int, QByteArray> DetailSeasonListModel::roleNames() const
{
    return {{NameRole, "name"},
            {SubtitleRole, "subtitle"},
            {ExpandedRole, "expanded"},
            {EpisodesRole, "episodes"},
            {EpisodeCountRole, "episodeCount"}};
}

QVariant DetailSeasonListModel::data(const QModelIndex &index, int role) const
{
    // The upper bound is tested as well, because a view may still hold an index from before the
    // list became shorter.
    if (!index.isValid() || index.row() >= m_seasons.size())
        return {};
    const Season &season = m_seasons.at(index.row());
    switch (role) {
    case NameRole:
        return season.name;
    case SubtitleRole:
        return DetailWidgetRules::countText(season.episodes.size(), m_episodeWord, m_episodesWord);
    case ExpandedRole:
        return m_expanded.at(index.row());
    case EpisodeCountRole:
        return static_cast<int>(season.episodes.size());
    case EpisodesRole: {
        QVariantList episodes;
        // A closed season returns an empty list, so episode maps are built only for open rows.
        // Views that need the number of episodes of a closed row must use EpisodeCountRole.
        if (!m_expanded.at(index.row()))
            return episodes;
        episodes.reserve(season.episodes.size());
        for (const Episode &episode : season.episodes)
            episodes.append(QVariantMap{{QStringLiteral("label"),
                                         DetailWidgetRules::episodeLabel(episode.episodeNumber, episode.title)},
                                        {QStringLiteral("duration"), episode.duration},
                                        {QStringLiteral("image"), episode.image}});
        return episodes;
    }
    default:
        return {};
    }
}

// Replaces the seasons and the words used in their subtitles. m_expanded is kept exactly as long
// as m_seasons, which data() relies on when it indexes both with the same row.
void DetailSeasonListModel::setSeasons(const QList<Season> &seasons, const QString &episodeWord,
                                       const QString &episodesWord)
{
    m_episodeWord = episodeWord;
    m_episodesWord = episodesWord;
    // Rows keep their open state; rows beyond the old count start closed.
    QList<bool> expanded(seasons.size(), false);
    // With three old rows, the second one open, and five new ones, the result is closed, open,
    // closed, closed, closed. The flags go by position and not by season, so a caller showing
    // another series has to clear the list first.
    for (qsizetype i = 0; i < std::min(seasons.size(), m_expanded.size()); ++i)
        expanded[i] = m_expanded.at(i);
    // With the same number of rows a change notice is enough, and views can keep their delegates
    // and position, which a reset would drop. It names no roles, so all of them are read again, as
    // changed words alter the subtitles too.
    if (seasons.size() == m_seasons.size()) {
        m_seasons = seasons;
        m_expanded = expanded;
        // An empty list has no last row to name, so nothing is announced.
        if (!m_seasons.isEmpty())
            emit dataChanged(index(0), index(static_cast<int>(m_seasons.size()) - 1));
        return;
    }
    // The row count changes, so both lists are swapped inside the reset and no view reads one
    // without the other.
    beginResetModel();
    m_seasons = seasons;
    m_expanded = expanded;
    endResetModel();
}

bool DetailSeasonListModel::isExpanded(int row) const
{
    return row >= 0 && row < m_expanded.size() && m_expanded.at(row);
}

// Returns true only when the state really changed; a bad row or an equal state gives false and no
// signal.
bool DetailSeasonListModel::setExpanded(int row, bool expanded)
{
    if (row < 0 || row >= m_expanded.size() || m_expanded.at(row) == expanded)
        return false;
    m_expanded[row] = expanded;
    // EpisodesRole is announced together with the flag because data() hands out the episodes only
    // for an open row.
    emit dataChanged(index(row), index(row), {ExpandedRole, EpisodesRole});
    return true;
}

DetailScreenState::DetailScreenState(ProviderContainer *container, QObject *parent)
    : QObject(parent)
    , m_container(container ? container : ProviderContainer::root())
{
    // The container is held as a plain pointer, so this token is what later tells whether it still
    // exists. The follower tests it before using the container.
    if (m_container)
        m_containerAlive = m_container->aliveToken();
}

DetailScreenState::~DetailScreenState() = default;

// inputsChanged is what makes the follower load: it compares the id with the one it follows and
// subscribes anew when they differ.
void DetailScreenState::setTitleId(qint64 id)
{
    if (m_titleId == id)
        return;
    m_titleId = id;
    emit inputsChanged();
}

// The list title stands in until a record with its own title is shown. The id is unchanged here,
// so the follower only updates the view and does not load again.
void DetailScreenState::setListTitle(const QString &title)
{
    if (m_listTitle == title)
        return;
    m_listTitle = title;
    emit inputsChanged();
}

void DetailScreenState::setBackFocused(bool focused)
{
    if (m_backFocused == focused)
        return;
    m_backFocused = focused;
    emit backFocusedChanged();
}

// The follower registers itself in m_recordFollower and removes itself when destroyed, so the
// pointer may be null.
void DetailScreenState::retry()
{
    if (m_recordFollower)
        m_recordFollower->retry();
}

// QML calls this before it sets the properties and componentComplete() after them. In between a
// focus request is only noted, since the page is not ready to take it.
void DetailScreenState::classBegin() { m_completing = true; }

void DetailScreenState::componentComplete()
{
    m_completing = false;
    // Reads the pending flag and clears it in one step, so a noted request is served once.
    if (!std::exchange(m_focusPending, false))
        return;
    // After the page's own completion, as a record known at once would be shown.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // This runs a turn of the event loop later, so the action may have disappeared again
            // and is checked anew. With this object as the context, the call is dropped if the
            // screen is destroyed first.
            if (m_mainActionShown)
                requestMainActionFocus();
        },
        Qt::QueuedConnection);
}

// Focus is requested only when the main action goes from hidden to shown. Later updates, such as a
// favorite being toggled, publish again without pulling the focus away from where the user moved
// it.
void DetailScreenState::publishView()
{
    const bool shown = m_bodyKind == BodyContent && hasMainAction();
    const bool appeared = shown && !m_mainActionShown;
    // Stored before the signal, with the old value already used for the comparison, so a handler
    // that leads back here does not see the action appear a second time.
    m_mainActionShown = shown;
    emit viewChanged();
    // Comes after viewChanged, so bindings have had the chance to show the button before it is
    // asked to take focus.
    if (appeared)
        requestMainActionFocus();
}

void DetailScreenState::requestMainActionFocus()
{
    if (m_completing) {
        m_focusPending = true;
        return;
    }
    // A user who is already on the back button keeps the focus there.
    if (!m_backFocused)
        emit mainActionFocusRequested();
}

// Alignment 0 puts the item at the top of the viewport, 1 at the bottom and 0.5 in the middle. An
// item at 900 that is 100 high, in a viewport of 500 with 0.5, wants 900 - 400 * 0.5 = 700;
// content of 1100 allows at most 600, so 600 is returned.
qreal DetailScreenState::scrollTarget(qreal itemTop, qreal itemHeight, qreal viewportHeight, qreal contentHeight,
                                      qreal alignment)
{
    const qreal wanted = itemTop - (viewportHeight - itemHeight) * alignment;
    return std::clamp(wanted, 0.0, std::max(0.0, contentHeight - viewportHeight));
}

QString DetailScreenState::favoriteTooltip() const
{
    return m_isFavorite ? text("remove_from_favorites", "Remove from favorites")
                        : text("add_to_favorites", "Add to favorites");
}

QString DetailScreenState::text(const char *key, const char *fallback) const
{
    return lookupTranslation(m_translations, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

QVariantMap DetailScreenState::badge(const QString &icon, const QString &text, const QString &color)
{
    return {{QStringLiteral("icon"), icon}, {QStringLiteral("text"), text}, {QStringLiteral("color"), color}};
}

// Rebuilds the whole list, since showRecord() runs on each content update and appending alone
// would repeat the names.
void DetailScreenState::setCast(const std::optional<QString> &cast)
{
    m_castMembers.clear();
    for (const QString &name : DetailWidgetRules::castNames(present(cast)))
        m_castMembers.append(QVariantMap{{QStringLiteral("name"), name},
                                         {QStringLiteral("initials"), DetailWidgetRules::initials(name)},
                                         {QStringLiteral("colorIndex"), DetailWidgetRules::paletteIndex(name)}});
}

// Ignores the exception, so a movie page shows the same translated text for any failure.
QString DetailScreenSources<MovieScreenTraits>::errorText(const TranslationMap &map, const std::exception_ptr &)
{
    return lookupTranslation(map, QStringLiteral("failed_load_movie_details"),
                             QStringLiteral("Failed to load movie details."));
}

// Takes the text from the error itself and leaves the translation map unused, unlike the movie
// page.
QString DetailScreenSources<SeriesScreenTraits>::errorText(const TranslationMap &, const std::exception_ptr &error)
{
    return userMessageFor(error);
}

// Attaches to the state and subscribes to translations and favorites, but loads nothing yet: the
// record is requested when inputsChanged first brings an id. Without a container only that
// connection exists, and follow() returns at once.
template <typename Traits>
DetailRecordFollower<Traits>::DetailRecordFollower(DetailScreenState &state, Hooks hooks)
    : m_state(state)
    , m_hooks(std::move(hooks))
{
    m_state.m_recordFollower = this;
    m_state.m_title = m_state.m_listTitle;
    m_inputsConnection = QObject::connect(&m_state, &DetailScreenState::inputsChanged, &m_state, [this] { follow(); });
    ProviderContainer *container = m_state.m_container;
    if (!container)
        return;
    m_state.m_translations = container->read(translationsProvider);
    // The new map is stored before update(), which then rebuilds the badges and messages in the
    // new language.
    m_translationsSubscription = container->listen(translationsProvider, [this](const TranslationMap &map) {
        m_state.m_translations = map;
        update();
    });
    m_favorites = container->notifier(favoritesControllerProvider);
    if (m_favorites)
        m_favoritesConnection =
            QObject::connect(m_favorites, &NotifierObject::stateChanged, &m_state, [this] { update(); });
}

// The connections have the state as their context, and the state can outlive this object. Their
// lambdas capture the follower, so they must be cut here.
template <typename Traits>
DetailRecordFollower<Traits>::~DetailRecordFollower()
{
    // Clears the pointer only if it still names this follower, so another one registered since is
    // left in place.
    if (m_state.m_recordFollower == this)
        m_state.m_recordFollower = nullptr;
    QObject::disconnect(m_inputsConnection);
    QObject::disconnect(m_favoritesConnection);
}

template <typename Traits>
void DetailRecordFollower<Traits>::follow()
{
    ProviderContainer *container = m_state.m_container;
    if (!container || m_state.m_containerAlive.expired())
        return;
    // The id is the same, so inputsChanged was about the list title. Showing it needs an update
    // but no new subscription.
    if (m_state.m_titleId == m_followedId) {
        update();
        return;
    }
    m_followedId = m_state.m_titleId;
    // The old record and error belong to the former title. If kept, the error would show while the
    // new title loads.
    m_record.reset();
    m_lastError = nullptr;
    // The assignment replaces the subscription to the former title. The value passed in is
    // ignored, because update() reads the provider itself.
    m_detailSubscription = container->listen(Sources::details()(m_followedId), [this](const auto &) { update(); });
    update();
}

template <typename Traits>
void DetailRecordFollower<Traits>::retry()
{
    // An id of zero or less names no title, so there is nothing to load again.
    if (!m_state.m_container || m_state.m_containerAlive.expired() || m_followedId <= 0)
        return;
    m_state.m_container->invalidate(Sources::details()(m_followedId));
    update();
}

// Works out the whole view from the present provider values, whichever of them changed. On a first
// load the body goes from loading to content or error. After a retry it stays on the error until
// the reload succeeds, and then turns to content.
template <typename Traits>
void DetailRecordFollower<Traits>::update()
{
    DetailScreenState &s = m_state;
    if (!s.m_container || s.m_containerAlive.expired() || m_followedId <= 0)
        return;
    // There may be no notifier or no loaded favorites yet; the title then counts as not being a
    // favorite.
    const FavoritesViewState *favorites = m_favorites ? m_favorites->state().value() : nullptr;
    s.m_isFavorite = favorites && Sources::isFavorite(*favorites, m_followedId);
    const AsyncValue<Record> value = s.m_container->read(Sources::details()(m_followedId));
    if (value.hasError()) {
        m_lastError = value.error();
    } else if (!value.isLoading() && value.value()) {
        // Only a finished load clears the remembered error. A reload in progress leaves it, which
        // the next test depends on.
        m_lastError = nullptr;
        m_record = *value.value();
    }
    // The second half covers a retry: the provider is loading again, but the earlier error stays
    // on screen instead of flickering to the loading text.
    if (value.hasError() || (value.isLoading() && m_lastError)) {
        s.m_bodyKind = DetailScreenState::BodyError;
        s.m_bodyMessage = Sources::errorText(s.m_translations, m_lastError);
    } else if (m_record && !value.isLoading()) {
        s.m_bodyKind = DetailScreenState::BodyContent;
        s.m_bodyMessage.clear();
        m_hooks.showRecord(*m_record);
    } else {
        // A title whose record was already shown also comes here when it reloads without an
        // earlier error, so the page goes back to loading until the new value arrives.
        s.m_bodyKind = DetailScreenState::BodyLoading;
        s.m_bodyMessage = loadingText();
    }
    // With content the title was set by showRecord(). Otherwise it returns to the list title, so a
    // former record's title does not remain over a loading or error body.
    if (s.m_bodyKind != DetailScreenState::BodyContent)
        s.m_title = s.m_listTitle;
    // Called last, when all fields belong to the same state, because its signal makes QML read
    // them.
    s.publishView();
}

// The template's member functions are defined in this source file, so both uses have to be
// instantiated here for other files to link. A further kind of page needs its own line.
template class DetailRecordFollower<MovieScreenTraits>;
template class DetailRecordFollower<SeriesScreenTraits>;

QVariantMap MovieDetailScreenState::playerArguments() const
{
    // The record is dereferenced right below without another test, so playEnabled() must be true
    // only when a record is present.
    if (!playEnabled())
        return {};
    const MovieItem &movie = *m_follower.record();
    // An absent value becomes an invalid QVariant, which QML sees as undefined and can tell apart
    // from an empty string.
    const auto optional = [](const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); };
    return {{QStringLiteral("title"), QString(movie.title)},
            {QStringLiteral("streamUrl"), QString(movie.streamUrl)},
            {QStringLiteral("movieId"), movie.id},
            {QStringLiteral("poster"), QString(movie.poster)},
            {QStringLiteral("description"), QString(movie.description)},
            {QStringLiteral("durationLabel"), QString(movie.duration)},
            {QStringLiteral("rating"), optional(movie.rating.toOptional())},
            {QStringLiteral("year"), optional(movie.year.toOptional())},
            {QStringLiteral("genre"), optional(movie.genre.toOptional())}};
}

// Called again on each content update, also after a language or favorites change, so every field
// is set or cleared and nothing from the previous call may remain.
void MovieDetailScreenState::showRecord(const MovieItem &movie)
{
    const QString title = movie.title;
    m_title = title.isEmpty() ? m_listTitle : title;
    m_poster = movie.poster;
    const QString description = movie.description;
    m_description = description.isEmpty() ? text("no_description", "No description.") : description;
    m_badges.clear();
    const QString rating = present(movie.rating.toOptional());
    if (!rating.isEmpty())
        m_badges.append(badge(QStringLiteral("star"), text("rating", "Rating") + QStringLiteral(": ") + rating, kStarColor));
    const QString year = present(movie.year.toOptional());
    if (!year.isEmpty())
        m_badges.append(badge(QStringLiteral("calendar_today"), year, kDimWhite));
    const QString duration = movie.duration;
    // The placeholder for an unknown length may be stored in the record in the current language or
    // in English. Both are compared, so neither appears as a badge.
    if (!duration.isEmpty() && duration != text("unknown_duration", "Unknown duration")
        && duration != QLatin1String("Unknown duration"))
        m_badges.append(badge(QStringLiteral("schedule"), text("duration", "Duration") + QStringLiteral(": ") + duration,
                              kDimWhite));
    const std::optional<QString> genre = DetailWidgetRules::movieGenreText(movie.genre.toOptional());
    // Without a usable genre text the badge is left out instead of being shown empty.
    if (genre)
        m_badges.append(badge(QStringLiteral("category"), *genre, kDimWhite));
    const QString director = present(movie.director.toOptional());
    m_directorLine = director.isEmpty() ? QString() : text("director", "Director") + QStringLiteral(": ") + director;
    setCast(movie.cast.toOptional());
}

QString SeriesDetailScreenState::loadingText() const
{
    return text("loading_series_details", "Loading series details...");
}

QString SeriesDetailScreenState::emptySeasonsText() const
{
    return text("no_seasons_found", "No seasons found.");
}

// Like the movie version this rebuilds all texts on each update, but it must also keep the seasons
// the user opened as long as the series stays the same.
void SeriesDetailScreenState::showRecord(const SeriesDetail &detail)
{
    m_title = detail.name.isEmpty() ? m_listTitle : detail.name;
    m_poster = detail.cover;
    m_description = detail.plot.isEmpty() ? text("no_description", "No description.") : detail.plot;
    m_badges.clear();
    const QString rating = present(detail.rating);
    if (!rating.isEmpty())
        m_badges.append(badge(QStringLiteral("star"), text("rating", "Rating") + QStringLiteral(": ") + rating, kStarColor));
    const QString released = present(detail.releaseDate);
    if (!released.isEmpty())
        m_badges.append(badge(QStringLiteral("calendar_today"), released, kDimWhite));
    const QString genre = present(detail.genre);
    if (!genre.isEmpty())
        m_badges.append(badge(QStringLiteral("category"), genre, kDimWhite));
    // Added without a condition, unlike the other badges, so a series without seasons shows a
    // count of zero.
    m_badges.append(badge(QStringLiteral("video_collection"),
                          DetailWidgetRules::countText(detail.seasons.size(), text("season", "Season"),
                                                       text("seasons", "Seasons")),
                          kDimWhite));
    const QString director = present(detail.director);
    m_directorLine = director.isEmpty() ? QString() : text("director", "Director") + QStringLiteral(": ") + director;
    setCast(detail.cast);
    // Open flags are carried over by row, so going straight from one series to another would open
    // the same rows there. Emptying the list first drops the flags, and the new rows start closed.
    if (m_shownSeriesId != detail.seriesId)
        m_seasons.setSeasons({}, QString(), QString());
    m_shownSeriesId = detail.seriesId;
    m_seasons.setSeasons(detail.seasons, text("episode", "Episode"), text("episodes", "episodes"));
}

// Returns the state after the attempt. For a row out of range both helpers refuse, so the answer
// is false and nothing changes.
bool SeriesDetailScreenState::toggleSeason(int row)
{
    m_seasons.setExpanded(row, !m_seasons.isExpanded(row));
    return m_seasons.isExpanded(row);
}

// Checks the record and both rows before use and gives an empty map if one of them does not fit,
// for instance when the seasons changed after the page drew its rows.
QVariantMap SeriesDetailScreenState::playerArgumentsFor(int seasonRow, int episodeRow)
{
    const std::optional<SeriesDetail> &detail = m_follower.record();
    if (!detail || seasonRow < 0 || seasonRow >= detail->seasons.size())
        return {};
    const QList<Episode> &episodes = detail->seasons.at(seasonRow).episodes;
    if (episodeRow < 0 || episodeRow >= episodes.size())
        return {};
    // The player copies the list when it is set; only the latest one is kept here.
    delete m_lastEpisodeList;
    // Owned by the screen, so the last list is freed with it. The map holds a bare pointer to it,
    // so a map must be used before the next call here, which deletes the list.
    m_lastEpisodeList = new PlayerEpisodeListModel(this);
    m_lastEpisodeList->setItems(DetailWidgetRules::playerEpisodes(episodes));
    const auto optional = [](const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); };
    return {{QStringLiteral("seriesTitle"), detail->name},
            {QStringLiteral("episodeList"), QVariant::fromValue(m_lastEpisodeList)},
            {QStringLiteral("initialEpisodeIndex"),
             DetailWidgetRules::firstIndexOfId(episodes, episodes.at(episodeRow).id)},
            {QStringLiteral("seriesId"), detail->seriesId},
            {QStringLiteral("poster"), detail->cover},
            {QStringLiteral("plot"), detail->plot},
            {QStringLiteral("resumeSavedEpisode"), false},
            {QStringLiteral("rating"), optional(detail->rating)},
            {QStringLiteral("year"), optional(detail->releaseDate)},
            {QStringLiteral("genre"), optional(detail->genre)}};
}

#include "moc_detail_screen_state.cpp"
