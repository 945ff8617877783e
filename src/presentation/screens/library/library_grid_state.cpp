/*
 * Keeps the state behind a poster grid: the setters drop unchanged values, store new ones and
 * signal what the view has to read again. Width and phone layout go through one layout
 * calculation, query and empty message decide the empty text, and flick speed switches posters on
 * or off. The focus is remembered as a title id and turned back into a row of the list the model
 * holds now. The favourite ids are replaced as a whole set each time the followed controller's
 * state changes.
 */
#include "presentation/screens/library/library_grid_state.h"

#include "presentation/controllers/favorites_controller.h"

#include <cmath>

void FavoriteIdSet::setIds(QSet<qint64> ids)
{
    // A favourites change that leaves this library's ids as they were keeps the revision, so no
    // heart is redrawn.
    if (ids == m_ids)
        return;
    m_ids = std::move(ids);
    ++m_revision;
    emit revisionChanged();
}

QHash<int, QByteArray> LibraryGridModelBase::roleNames() const
{
    return {{TitleIdRole, "titleId"}, {TitleRole, "title"}, {PosterRole, "poster"}, {RatingBadgeRole, "ratingBadge"}};
}

LibraryGridState::LibraryGridState(QObject *parent)
    : QObject(parent)
{
    connect(&m_tracker, &LibraryCardPressTracker::tapRequested, this, &LibraryGridState::openRequested);
    connect(&m_tracker, &LibraryCardPressTracker::longPressRequested, this, &LibraryGridState::favoriteActionRequested);
}

LibraryGridState::~LibraryGridState() { disconnect(m_favoritesConnection); }

void LibraryGridState::setAvailableWidth(double width)
{
    if (qFuzzyCompare(m_availableWidth, width))
        return;
    m_availableWidth = width;
    relayout();
}

void LibraryGridState::setSmallPhoneLayout(bool small)
{
    if (m_smallPhone == small)
        return;
    m_smallPhone = small;
    relayout();
}

void LibraryGridState::relayout()
{
    m_layout = LibraryCardRules::gridLayout(m_smallPhone, m_availableWidth);
    emit layoutChanged();
}

void LibraryGridState::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit emptyTextChanged();
}

void LibraryGridState::setEmptyMessage(const QString &message)
{
    if (m_emptyMessage == message)
        return;
    m_emptyMessage = message;
    emit emptyTextChanged();
}

QString LibraryGridState::emptyText() const
{
    if (!m_emptyMessage.isEmpty())
        return m_emptyMessage;
    return m_query.isEmpty() ? libraryEmptyCategoryText() : libraryEmptySearchText();
}

void LibraryGridState::setFlickVelocity(double velocity)
{
    if (qFuzzyCompare(m_flickVelocity, velocity))
        return;
    m_flickVelocity = velocity;
    const bool enabled = std::abs(velocity) < fastFlickVelocity;
    // Signals only when the limit is crossed: 1000 to 2400 keeps posters on, 2500 turns them off,
    // and -3000 counts like 3000.
    if (enabled != m_postersEnabled) {
        m_postersEnabled = enabled;
        emit postersEnabledChanged();
    }
}

int LibraryGridState::rowToFocus() const
{
    if (!m_focusedId)
        return 0;
    // A title that has left the list gives -1, raised to row 0. Its id is kept, so a later list
    // that has it gets the focus back there.
    return std::max(0, const_cast<LibraryGridState *>(this)->model()->rowOfId(*m_focusedId));
}

void LibraryGridState::cardFocused(int row)
{
    const std::optional<qint64> id = model()->idAt(row);
    if (!id || id == m_focusedId)
        return;
    m_focusedId = id;
    emit rowToFocusChanged();
}

void LibraryGridState::modelReset()
{
    // Rows now mean other titles, so a press begun on the old list must not end on the new one.
    m_tracker.cancel();
    emit rowToFocusChanged();
    emit itemsReplaced();
}

QSet<qint64> favoriteIdsOf(const FavoritesViewState &state, const MovieScreenTraits *)
{
    QSet<qint64> ids;
    for (const FavoriteMovie &movie : state.movies)
        ids.insert(movie.id);
    return ids;
}

QSet<qint64> favoriteIdsOf(const FavoritesViewState &state, const SeriesScreenTraits *)
{
    QSet<qint64> ids;
    for (const FavoriteSeries &series : state.series)
        ids.insert(series.id);
    return ids;
}

template <typename Traits>
void LibraryGridStateOf<Traits>::followFavorites(FavoritesController *controller)
{
    // Dropped first, or the previous controller would go on refreshing these ids.
    disconnect(m_favoritesConnection);
    m_favoritesController = controller;
    const auto update = [this] {
        const FavoritesViewState *state = m_favoritesController ? m_favoritesController->state().value() : nullptr;
        // The null pointer is never read; its type picks the movie or series overload.
        m_favorites.setIds(state ? favoriteIdsOf(*state, static_cast<const Traits *>(nullptr)) : QSet<qint64>());
    };
    if (controller)
        m_favoritesConnection = connect(controller, &NotifierObject::stateChanged, this, update);
    // Run once by hand, since the signal tells only of later changes; a null controller empties
    // the set.
    update();
}

template class LibraryGridStateOf<MovieScreenTraits>;
template class LibraryGridStateOf<SeriesScreenTraits>;

#include "moc_library_grid_state.cpp"
