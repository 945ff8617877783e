/*
 * Turns what the providers hold (controller state, complete list, favourites, history,
 * translations) into what a library screen shows: body, header, categories and grid. Provider
 * changes and most user actions end in update(), which reads the providers afresh, picks the
 * content and emits viewChanged. Search, filters and category choice change local state or call
 * the controller first, then refresh. Longer work runs in detached coroutines that hold a QPointer
 * to the state, because the screen can go away while they wait. The provider container is a raw
 * pointer, with an alive token beside it that tells whether it still exists.
 */
#include "presentation/screens/library/library_screen_state.h"

#include "core/errors/app_exception.h"
#include "domain/usecases/clear_cache.h"
#include "domain/usecases/get_movie_detail.h"
#include "platform/async/start_detached.h"
#include "presentation/controllers/language_providers.h"
#include "presentation/screens/library/library_favorite_action.h"
#include "presentation/screens/library/library_genre_enrichment.h"
#include "presentation/utils/app_ui_mode_scope.h"
#include "presentation/widgets/modal_popups.h"

#include <QQmlEngine>

#include <algorithm>

namespace {

// The same list object (or both empty): nothing to rebuild.
template <typename T>
bool sameListObject(const QList<T> &a, const QList<T> &b)
{
    // Compares buffers, not elements: copies of a QList share one buffer, so an unchanged list is
    // recognised at once however long it is. Equal titles in two separate buffers count as a
    // change. The caller has to keep the old list, or a new one could be given the freed buffer's
    // address.
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
}

} // namespace

QList<MovieItem> LibraryScreenSources<MovieScreenTraits>::favoriteItems(const FavoritesViewState &state)
{
    QList<MovieItem> items;
    items.reserve(state.movies.size());
    for (const FavoriteMovie &movie : state.movies)
        items.append(movie.toEntity());
    return items;
}

QList<SeriesItem> LibraryScreenSources<SeriesScreenTraits>::favoriteItems(const FavoritesViewState &state)
{
    QList<SeriesItem> items;
    items.reserve(state.series.size());
    for (const FavoriteSeries &series : state.series)
        items.append(series.toEntity());
    return items;
}

LibraryScreenState::LibraryScreenState(QObject *parent)
    : QObject(parent)
{}

LibraryScreenState::~LibraryScreenState() = default;

void LibraryScreenState::setSectionIndex(int index)
{
    if (m_sectionIndex == index)
        return;
    m_sectionIndex = index;
    emit sectionIndexChanged();
    const bool active = index == ownSectionIndex();
    // Only a change between shown and hidden matters from here on. Moving from one foreign section
    // to another stores the index and stops.
    if (active == m_isSectionActive)
        return;
    m_isSectionActive = active;
    if (!active)
        sectionLeft();
}

bool LibraryScreenState::beginSearchKeyboard()
{
    // After true, searchKeyboardClosed() has to follow on every way out, because the session
    // counts the keyboard as open until then.
    if (!m_search.beginKeyboard())
        return false;
    emit viewChanged();
    return true;
}

void LibraryScreenState::searchKeyboardClosed(bool hasResult, const QString &text, bool submitted)
{
    // The session gets the text before applySearch() runs, since that takes its query from the
    // session and not from here. A cancelled keyboard hands over none; text that was not submitted
    // is handed over without starting a search.
    m_search.endKeyboard(hasResult ? std::optional<QString>(text) : std::nullopt);
    emit viewChanged();
    if (hasResult && submitted)
        applySearch();
}

void LibraryScreenState::openSearchKeyboard()
{
    // The view item is tested first: the other way round, a missing item would leave the session
    // with a keyboard begun and no dialog to end it.
    if (!m_viewItem || !beginSearchKeyboard())
        return;
    const bool movies = ownSectionIndex() == LibraryScreenSources<MovieScreenTraits>::sectionIndex;
    TvKeyboardDialogRequest request;
    request.title = lookupTranslation(m_translations, movies ? QStringLiteral("search_movies") : QStringLiteral("search_series"),
                                      movies ? QStringLiteral("Search Movies") : QStringLiteral("Search Series"));
    request.hintText =
        lookupTranslation(m_translations, movies ? QStringLiteral("search_movies") : QStringLiteral("search_series"),
                          movies ? QStringLiteral("Search all movies...") : QStringLiteral("Search all series..."));
    request.initialText = m_search.input();
    request.doneLabel = lookupTranslation(m_translations, QStringLiteral("search"), QStringLiteral("Search"));
    request.cancelLabel = lookupTranslation(m_translations, QStringLiteral("cancel"), QStringLiteral("Cancel"));
    // Arabic gets its own key layout; another app language, or no container to ask, gets the
    // English one.
    const bool arabic = m_container && m_container->read(languageProvider) == AppLanguage::ar;
    request.language = arabic ? TvKeyboardLanguage::Arabic : TvKeyboardLanguage::English;
    startDetached(runSearchKeyboard(QPointer<LibraryScreenState>(this), std::move(request)), u"LibraryScreen",
                  u"search keyboard");
}

QCoro::Task<> LibraryScreenState::runSearchKeyboard(QPointer<LibraryScreenState> self, TvKeyboardDialogRequest request)
{
    std::optional<TvKeyboardEditResult> result;
    try {
        result = co_await showTvKeyboardDialog(self ? self->m_viewItem.data() : nullptr, std::move(request));
    } catch (...) {
        // A dialog that fails must still end the keyboard in the session, or the next one could
        // not begin cleanly. The exception then goes on to the caller.
        if (self)
            self->searchKeyboardClosed(false, QString(), false);
        throw;
    }
    // The screen may have been destroyed while the dialog was open; the result then has no taker.
    if (!self)
        co_return;
    self->searchKeyboardClosed(result.has_value(), result ? result->text : QString(), result && result->submitted);
}

QString LibraryScreenState::searchHint() const
{
    const bool movies = ownSectionIndex() == LibraryScreenSources<MovieScreenTraits>::sectionIndex;
    return lookupTranslation(m_translations, movies ? QStringLiteral("search_movies") : QStringLiteral("search_series"),
                             movies ? QStringLiteral("Search all movies...") : QStringLiteral("Search all series..."));
}

// Returns 1 when the key was used here, 2 for Down, which the caller has to act on, and 0 for a
// key the search box does not use.
int LibraryScreenState::searchBoxKey(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
        removeLastSearchCharacter();
        return 1;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
    case Qt::Key_Space:
        openSearchKeyboard();
        return 1;
    case Qt::Key_Down:
        return 2;
    default:
        return 0;
    }
}

void LibraryScreenState::removeLastSearchCharacter()
{
    if (m_search.removeLastCharacter())
        emit viewChanged();
}

void LibraryScreenState::closeFilterMenu(bool apply)
{
    // Copied before closing, because closeFilters() lets go of the menu. Choices that are not set
    // travel as empty strings, which closeFilters() turns back into none. Without a menu the
    // applied filters are passed, so applying keeps them.
    const LibraryFilterSelection working = m_filterMenu ? m_filterMenu->working() : m_appliedFilters;
    closeFilters(apply, working.genre.value_or(QString()), working.language.value_or(QString()),
                 working.year.value_or(QString()), working.ratingOptionIndex);
}

void LibraryScreenState::setViewItem(QQuickItem *item)
{
    if (m_viewItem == item)
        return;
    m_viewItem = item;
    emit viewItemChanged();
}

template <typename Traits>
LibraryScreenStateOf<Traits>::LibraryScreenStateOf(ProviderContainer *container, QObject *parent)
    : LibraryScreenState(parent)
{
    // Set directly and without signals: a new state counts as shown until setSectionIndex() names
    // another section.
    m_sectionIndex = Sources::sectionIndex;
    m_isSectionActive = true;
    m_title = QString::fromLatin1(Sources::titleText);
    connect(&m_nav, &CategoryNavigationState::selectionRequested, this, [this](qint64 id) { selectCategory(id); });
    connect(&m_grid, &LibraryGridState::openRequested, this, [this](int row) { openRow(row); });
    connect(&m_grid, &LibraryGridState::favoriteActionRequested, this, [this](int row) { favoriteActionForRow(row); });
    // No container given means the root one. attach() comes last because its update() already
    // drives the navigation and the grid connected above.
    m_container = container ? container : ProviderContainer::root();
    attach();
}

template <typename Traits>
LibraryScreenStateOf<Traits>::~LibraryScreenStateOf()
{
    // Cut here because ~QObject would do it only after the members of this class are gone, and a
    // signal in between would run update() on them.
    disconnect(m_controllerConnection);
    disconnect(m_favoritesConnection);
}

template <typename Traits>
int LibraryScreenStateOf<Traits>::ownSectionIndex() const
{
    return Sources::sectionIndex;
}

template <typename Traits>
void LibraryScreenStateOf<Traits>::attach()
{
    if (!m_container)
        return;
    // Needed before update(): a token that was never set counts as expired, and update() would
    // return at once.
    m_containerAlive = m_container->aliveToken();
    m_translations = m_container->read(translationsProvider);
    m_controller = m_container->notifier(Sources::controller());
    m_favorites = m_container->notifier(favoritesControllerProvider);
    // The grid connects to the favourites before this class does, so the hearts have the new ids
    // by the time update() changes the rows.
    m_grid.followFavorites(m_favorites);
    if (m_controller)
        m_controllerConnection = connect(m_controller, &NotifierObject::stateChanged, this, [this] { update(); });
    if (m_favorites)
        m_favoritesConnection = connect(m_favorites, &NotifierObject::stateChanged, this, [this] { update(); });
    m_allSubscription = m_container->listen(Sources::all(), [this](const auto &) { update(); });
    m_recentSubscription = m_container->listen(Sources::recent(), [this](const auto &) { update(); });
    // The names of the virtual categories are translated when the list is built, and update()
    // builds it again only when it is empty or the server's list changed. Emptying both lists
    // forces that.
    m_translationsSubscription = m_container->listen(translationsProvider, [this](const TranslationMap &map) {
        m_translations = map;
        m_serverCategories.clear();
        m_categories.clear();
        update();
    });
    update();
}

template <typename Traits>
QString LibraryScreenStateOf<Traits>::text(const char *key, const char *fallback) const
{
    // The fallback is read as UTF-8, so it may hold characters outside Latin-1; the key may not.
    return lookupTranslation(m_translations, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

template <typename Traits>
void LibraryScreenStateOf<Traits>::rebuildCategories()
{
    // The virtual categories come before the server's, with All at the head. The list is therefore
    // never empty, and update() can take its first entry as the default.
    QList<MediaCategory> all{{Traits::allCategoryId, text(Sources::allKey, Sources::allText)},
                             {Traits::favoritesCategoryId, text("favorites", "Favorites")},
                             {Traits::recentCategoryId, text("recently_watched", "Recently watched")}};
    all.append(m_serverCategories);
    m_categories = std::move(all);
    ++m_categoryBuilds;
    m_nav.setCategories(m_categories);
}

template <typename Traits>
void LibraryScreenStateOf<Traits>::update()
{
    // With the token expired the pointer leads to a container that no longer exists, so the last
    // view simply stays.
    if (!m_container || m_containerAlive.expired())
        return;
    m_title = text(Sources::titleKey, Sources::titleText);
    const AsyncValue<State> controllerState = m_container->read(Sources::controller());
    const State *view = controllerState.value();
    // Without a value the whole body shows loading or the error, and categories and grid keep what
    // they had. An error that comes with an earlier value does not stop here; the view goes on
    // with that value.
    if (!view) {
        m_bodyKind = controllerState.hasError() ? BodyError : BodyLoading;
        m_bodyMessage = controllerState.hasError() ? userMessageFor(controllerState.error())
                                                   : text(Sources::loadingKey, Sources::loadingText);
        emit viewChanged();
        return;
    }
    m_bodyKind = BodyContent;
    m_bodyMessage.clear();

    // m_categories is empty on the first run and after a translation change. Otherwise only
    // another server list leads to a rebuild, so a search or a favourite leaves the navigation's
    // list alone.
    if (m_categories.isEmpty() || !sameListObject(view->categories, m_serverCategories)) {
        m_serverCategories = view->categories;
        rebuildCategories();
    }
    // A virtual category hides the controller's selection, which stays as it was underneath. An id
    // that no entry carries falls back to the first entry, All, for this view only; the stored
    // choice is not changed.
    const qint64 wanted = m_virtualCategoryId ? *m_virtualCategoryId : view->selectedCategoryId.value_or(0);
    const MediaCategory *selected = &m_categories.first();
    for (const MediaCategory &category : std::as_const(m_categories)) {
        if (category.id == wanted) {
            selected = &category;
            break;
        }
    }
    m_selectedCategoryId = selected->id;
    m_nav.setSelectedId(selected->id);

    // Favourites and history, as titles; a missing or failed state reads as empty.
    const FavoritesViewState *favorites = m_favorites ? m_favorites->state().value() : nullptr;
    const QList<typename Sources::FavoriteRecord> records =
        favorites ? Sources::favoriteRecords(*favorites) : QList<typename Sources::FavoriteRecord>();
    // The converted titles are kept while the records are the same object. Besides the work, this
    // keeps the list object itself, by which the grid knows that nothing changed and does not
    // reset.
    if (!sameListObject(records, m_favoriteRecords)) {
        m_favoriteRecords = records;
        m_favoriteItems = favorites ? Sources::favoriteItems(*favorites) : QList<Item>();
    }
    const AsyncValue<QList<Recent>> recent = m_container->read(Sources::recent());
    // An error counts as an empty history even when an earlier value is still there.
    const QList<Recent> entries = recent.hasError() || !recent.value() ? QList<Recent>() : *recent.value();
    if (!sameListObject(entries, m_recentEntries)) {
        // List and lookup are filled from the same entries in one go, so the ids openRow() looks
        // up match the history rows.
        m_recentEntries = entries;
        m_recentItems.clear();
        m_recentItems.reserve(entries.size());
        m_recentById.clear();
        for (const Recent &entry : entries) {
            m_recentItems.append(Sources::recentItem(entry));
            m_recentById.insert(Sources::recentId(entry), entry);
        }
    }

    // One of the three is enough. The query matters for a search that found nothing: it is no
    // longer running and has no results, yet the search view has to stay instead of jumping back
    // to the category.
    const bool searchDisplay =
        view->isSearching || !view->searchResults.isEmpty() || !m_search.activeQuery().isEmpty();
    m_showsSearchResults = searchDisplay;
    m_headerTitle = searchDisplay ? text("search_results", "Search Results") : selected->name;
    m_headerCategoryId = searchDisplay ? std::nullopt : std::optional<qint64>(selected->id);
    m_showsRecent = false;
    m_contentMessage.clear();

    const auto showGrid = [this](const TitleRows<Item> &items, const QString &emptyMessage) {
        m_contentKind = ContentGrid;
        // The rows before filtering are kept apart from the shown ones.
        m_gridSource = items;
        const TitleRows<Item> shown = filteredForGrid(items);
        m_grid.setQuery(m_search.activeQuery());
        // Empty only after filtering means the filters hid everything: 40 titles with no match
        // give the no-match text, while 0 titles give the category's own message. Query and
        // message are set before the items, so the view finds the right text when the model
        // resets.
        m_grid.setEmptyMessage(shown.isEmpty() && !items.isEmpty()
                                   ? text(Traits::noFilterMatchKey, Traits::noFilterMatchText)
                                   : emptyMessage);
        m_grid.setItems(shown);
    };
    if (controllerState.isLoading()) {
        // A reload or a category switch that keeps the previous view.
        m_contentKind = ContentSkeleton;
        m_contentMessage = text(Sources::loadingKey, Sources::loadingText);
    } else if (!searchDisplay) {
        if (selected->id == Traits::allCategoryId) {
            const AsyncValue<QList<Item>> all = m_container->read(Sources::all());
            // The complete list has a provider of its own, so its error or loading fills only the
            // content area while header and categories stay. retryContent() is the matching retry.
            if (all.hasError()) {
                m_contentKind = ContentError;
                m_contentMessage = userMessageFor(all.error());
            } else if (all.isLoading() || !all.value()) {
                m_contentKind = ContentSkeleton;
                m_contentMessage = text(Sources::loadingAllKey, Sources::loadingAllText);
            } else {
                showGrid(*all.value(), text(Sources::noneKey, Sources::noneText));
            }
        } else if (selected->id == Traits::favoritesCategoryId) {
            showGrid(m_favoriteItems, text(Sources::noFavoritesKey, Sources::noFavoritesText));
        } else if (selected->id == Traits::recentCategoryId) {
            // Tells openRow() that a title was picked from the history.
            m_showsRecent = true;
            showGrid(m_recentItems, text(Sources::noRecentKey, Sources::noRecentText));
        } else {
            showGrid(Sources::titles(*view), QString());
        }
    } else if (Sources::searchSpinner(*view)) {
        m_contentKind = ContentSpinner;
    } else {
        // With no message the grid chooses its text itself: the empty search text while a query is
        // set, the empty category text otherwise.
        showGrid(view->searchResults, QString());
    }
    emit viewChanged();
}

template <typename Traits>
bool LibraryScreenStateOf<Traits>::isVirtualCategory(qint64 id)
{
    return id == Traits::allCategoryId || id == Traits::favoritesCategoryId || id == Traits::recentCategoryId;
}

template <typename Traits>
std::optional<qint64> LibraryScreenStateOf<Traits>::currentCategory() const
{
    // The virtual choice wins, as in update(). Unlike there, a missing selection stays none and
    // does not become All.
    if (m_virtualCategoryId)
        return m_virtualCategoryId;
    if (!m_container || m_containerAlive.expired())
        return std::nullopt;
    const AsyncValue<State> controllerState = m_container->read(Sources::controller());
    const State *view = controllerState.value();
    return view ? view->selectedCategoryId : std::nullopt;
}

template <typename Traits>
void LibraryScreenStateOf<Traits>::toggleSearch()
{
    if (m_search.mode() == LibraryInteractionMode::Search) {
        endSearchSession();
        return;
    }
    // The session is given the category to come back to when the search ends.
    m_search.open(currentCategory());
    emit viewChanged();
}

template <typename Traits>
void LibraryScreenStateOf<Traits>::applySearch()
{
    // The session settles the query and the category together, so both are taken from this one
    // answer.
    const LibrarySearchSession::Applied applied =
        m_search.apply(currentCategory(), Traits::allCategoryId, &LibraryScreenStateOf::isVirtualCategory);
    m_virtualCategoryId = applied.virtualCategory;
    // A search starts without filters; they would otherwise narrow its results unseen.
    m_appliedFilters = {};
    if (m_controller) {
        // A search still waiting is cancelled before the new one, so an older text cannot bring in
        // its results later. An empty query clears the results, because update() keeps the search
        // view up for as long as there are some.
        m_controller->cancelPendingSearch();
        if (applied.query.isEmpty())
            m_controller->clearSearchResults();
        else
            startDetached(m_controller->search(applied.query), QString::fromLatin1(Traits::debugTag), u"search");
    }
    update();
}

template <typename Traits>
void LibraryScreenStateOf<Traits>::endSearchSession()
{
    // Noted before the results are cleared below, since clearing changes the very state they are
    // read from and the session could no longer tell that there was a search.
    bool searching = false;
    bool hasResults = false;
    if (m_container && !m_containerAlive.expired()) {
        const AsyncValue<State> controllerState = m_container->read(Sources::controller());
        if (const State *view = controllerState.value()) {
            searching = view->isSearching;
            hasResults = !view->searchResults.isEmpty();
        }
    }
    if (m_controller) {
        m_controller->cancelPendingSearch();
        m_controller->clearSearchResults();
    }
    // With no search to end, the category has to stay. openFilters(), sectionLeft() and
    // reloadFromTopBar() call this without checking, and going on would replace the virtual
    // category each time.
    if (!m_search.exists(searching, hasResults))
        return;
    // Restores the category from before the search. None means the controller's own selection
    // shows again.
    m_virtualCategoryId = m_search.clear(true, &LibraryScreenStateOf::isVirtualCategory);
    update();
}

template <typename Traits>
TitleRows<typename Traits::Item> LibraryScreenStateOf<Traits>::filteredForGrid(const TitleRows<Item> &shown)
{
    if (!m_appliedFilters.isActive())
        return shown;
    // The filters work on whole lists: rows of a list become a list of their own, once per rows object.
    if (!shown.isWholeSource() && !shown.isSameAs(m_filterInputRows)) {
        m_filterInputRows = shown;
        m_filterInput = shown.toList();
    }
    // The kept copy makes the same rows give the same list object on each update, where a fresh
    // toList() would look like a new list.
    const QList<Item> items = shown.isWholeSource() ? shown.source() : m_filterInput;
    if (std::optional<QList<Item>> cached = m_filters->cachedResult(items, m_appliedFilters))
        return *cached;
    // Big lists are filtered on a worker; the grid keeps the unfiltered list until then.
    if (!m_filterRunning) {
        // One run at a time. If the filters change while one is under way, the updates in between
        // return the unfiltered rows, and the update queued at its end starts a run for the new
        // choice.
        m_filterRunning = true;
        startDetached(computeFiltered(QPointer<LibraryScreenStateOf>(this), m_filters, items, m_appliedFilters),
                      QString::fromLatin1(Traits::debugTag), u"filter");
        // Asked again because the run may have ended before startDetached returned; the grid then
        // never gets the unfiltered rows.
        if (std::optional<QList<Item>> done = m_filters->cachedResult(items, m_appliedFilters))
            return *done;
    }
    return shown;
}

// The filtered list is not taken from here: it stays in the model, where the next update() finds
// it through cachedResult(). The shared pointer keeps the model alive if the screen goes during
// the run.
template <typename Traits>
QCoro::Task<> LibraryScreenStateOf<Traits>::computeFiltered(QPointer<LibraryScreenStateOf> self,
                                                            std::shared_ptr<LibraryFilterModel<Traits>> model,
                                                            QList<Item> source, LibraryFilterSelection selection)
{
    (void)co_await model->filtered(source, selection);
    if (!self)
        co_return;
    // Reset before the update is queued, or that update could not start a run for filters chosen
    // in the meantime.
    self->m_filterRunning = false;
    // Queued: a small list finishes inside the update that asked for it.
    QMetaObject::invokeMethod(
        self.data(), [self] { if (self) self->update(); }, Qt::QueuedConnection);
}

template <typename Traits>
LibraryFilterMenuTexts LibraryScreenStateOf<Traits>::filterMenuTexts() const
{
    LibraryFilterMenuTexts t;
    t.title = text(Sources::filtersKey, Sources::filtersText);
    t.loading = text(Sources::loadingFiltersKey, Sources::loadingFiltersText);
    t.apply = text("apply_filters", "Apply Filters");
    t.cancel = text("cancel", "Cancel");
    t.retry = text("retry", "Retry");
    t.genre = text("genre", "Genre");
    t.allGenres = text("all_genres", "All genres");
    t.language = text("language", "Language");
    t.allLanguages = text("all_languages", "All languages");
    t.year = text("year", "Year");
    t.allYears = text("all_years", "All years");
    t.rating = text("rating", "Rating");
    // The position is the rating index, so there have to be four entries for the 0 to 3 that
    // closeFilters() allows.
    t.ratingOptions = {text("all_ratings", "All ratings"), text("rating_4_plus", "4+ /10"),
                       text("rating_6_plus", "6+ /10"), text("rating_8_plus", "8+ /10")};
    return t;
}

template <typename Traits>
QCoro::Task<QList<typename Traits::Item>> LibraryScreenStateOf<Traits>::filterMenuSource(QPointer<LibraryScreenStateOf> self)
{
    if (!self || !self->m_container || self->m_containerAlive.expired())
        co_return QList<Item>();
    // What is needed later is copied out before the wait. Nothing after it reads `self`, so the
    // coroutine may outlive the screen.
    ProviderContainer *container = self->m_container;
    const std::weak_ptr<const bool> alive = self->m_containerAlive;
    const AsyncValue<State> controllerState = container->read(Sources::controller());
    const QList<Item> categoryTitles =
        controllerState.value() ? Sources::titles(*controllerState.value()) : QList<Item>();
    const std::optional<qint64> category = self->currentCategory();
    // Where options follow the category, one narrower than All supplies its own titles and the
    // complete list is not needed. With no category selected, the complete list is used.
    if constexpr (Sources::optionsFollowCategory) {
        if (category == Traits::favoritesCategoryId)
            co_return self->m_favoriteItems;
        if (category == Traits::recentCategoryId)
            co_return self->m_recentItems;
        if (category && *category != Traits::allCategoryId)
            co_return categoryTitles;
    }
    const AsyncValue<QList<Item>> all = container->read(Sources::all());
    // A value that is being loaded again is not taken; the future below gives the finished list
    // instead.
    if (all.value() && !all.isLoading())
        co_return *all.value();
    try {
        QCoro::Task<QList<Item>> waiting = container->future(Sources::all());
        co_return co_await std::move(waiting);
    } catch (...) {
        // Movies fall back to the selected server category's titles; series show the failure.
        if constexpr (!Sources::optionsFollowCategory)
            throw;
    }
    (void)alive;
    co_return categoryTitles;
}

template <typename Traits>
std::function<QCoro::Task<std::optional<QString>>(qint64)> LibraryScreenStateOf<Traits>::detailGenreFetcher()
{
    ProviderContainer *container = m_container;
    const std::weak_ptr<const bool> alive = m_containerAlive;
    QPointer<LibraryScreenStateOf> self(this);
    // For movies the use case is taken once, now, so the later requests need no container. Series
    // details come from a provider, so each request has to check first that the container still
    // exists. In both, `self` serves only the counter, and requests go on without the screen.
    if constexpr (std::is_same_v<Traits, MovieScreenTraits>) {
        std::shared_ptr<GetMovieDetailUseCase> useCase = container->read(getMovieDetailUseCaseProvider);
        return [useCase, self](qint64 id) -> QCoro::Task<std::optional<QString>> {
            if (self)
                ++self->m_enrichmentRequests;
            const MovieItem movie = co_await useCase->call(id);
            co_return movie.genre.toOptional();
        };
    } else {
        return [container, alive, self](qint64 id) -> QCoro::Task<std::optional<QString>> {
            // No container means no genre, the same answer a failed request leaves.
            if (alive.expired())
                co_return std::nullopt;
            if (self)
                ++self->m_enrichmentRequests;
            QCoro::Task<SeriesDetail> waiting = container->future(seriesDetailProvider(id));
            const SeriesDetail detail = co_await std::move(waiting);
            co_return detail.genre;
        };
    }
}

// Fills the menu in two rounds: first with options from the titles at hand, then again if details
// brought genres. After each wait it checks that its menu is still the current one and otherwise
// stops without a word.
template <typename Traits>
QCoro::Task<> LibraryScreenStateOf<Traits>::loadFilterMenu(QPointer<LibraryScreenStateOf> self,
                                                           std::shared_ptr<LibraryFilterModel<Traits>> model,
                                                           int generation)
{
    // `self` is tested first because the rest reads through it. Each opening and closing raises
    // the generation: a menu opened at 5 closes at 6 and the next opens at 7, so a load still
    // holding 5 stops instead of filling the new menu. A retry keeps the generation of its menu.
    const auto current = [&self, generation] {
        return self && self->m_filterMenu && generation == self->m_filterMenuGeneration;
    };
    QList<Item> source;
    try {
        QCoro::Task<QList<Item>> loading = filterMenuSource(self);
        source = co_await std::move(loading);
    } catch (...) {
        if (current())
            self->m_filterMenu->setFailed(userMessageFor(std::current_exception()));
        co_return;
    }
    if (!current())
        co_return;
    const auto publish = [&self](const LibraryFilterOptions &options) {
        self->m_filterOptions = options;
        emit self->filterOptionsChanged();
        self->m_filterMenu->setOptions(options);
    };
    LibraryFilterOptions options = co_await model->options(source);
    if (!current())
        co_return;
    publish(options);
    // Missing genres from details: the shown list's first titles without any, while the menu is open.
    QPointer<LibraryFilterMenuState> menu = self->m_filterMenu;
    const QList<qint64> candidates = model->enrichmentCandidates(source);
    // The flag also stops a retry from starting a second round of requests while the first is
    // running for the same menu.
    if (candidates.isEmpty() || menu->enriching())
        co_return;
    menu->setEnriching(true);
    // Genres go into the model and not the menu, so those that arrived before the menu closed are
    // not lost with it.
    const auto record = [model](qint64 id, std::optional<QString> genre) {
        return model->recordDetailGenre(id, std::move(genre));
    };
    // Asked before each group of 8 requests. With 20 candidates, a menu closed during the first
    // group lets those 8 finish, and the other 12 are not sent.
    const auto keepGoing = [menu] { return menu && menu->isOpen(); };
    const bool gained = co_await primeGenresFromDetails(candidates, self->detailGenreFetcher(), record, keepGoing);
    if (!current() || menu != self->m_filterMenu)
        co_return;
    menu->setEnriching(false);
    if (!gained)
        co_return;
    // The options built above lack the new genres, so they are dropped before asking for them
    // again.
    model->invalidateOptions();
    options = co_await model->options(source);
    if (current())
        publish(options);
}

template <typename Traits>
QCoro::Task<> LibraryScreenStateOf<Traits>::showFilterMenu(QPointer<LibraryScreenStateOf> self,
                                                           QPointer<LibraryFilterMenuState> menu)
{
    if (!self || !menu)
        co_return;
    // TV mode gets a dialog, other modes a sheet; both work on the same menu object.
    const QByteArray type = isTvUiMode(self->m_viewItem) ? QByteArrayLiteral("LibraryFilterDialog")
                                                         : QByteArrayLiteral("LibraryFilterSheet");
    ModalAnswer *answer =
        openModalPopup(self->m_viewItem, type, {{QStringLiteral("menu"), QVariant::fromValue<QObject *>(menu.data())}});
    // The popup owns its answer.
    self->m_filterPopup = answer ? answer->parent() : nullptr;
    QCoro::Task<std::optional<QVariant>> waiting = awaitModalAnswer(answer);
    const std::optional<QVariant> result = co_await std::move(waiting);
    // When closeFilters() closed the popup, m_filterMenu is already null or a newer menu. Going on
    // would close the filters a second time, or shut the wrong menu.
    if (!self || self->m_filterMenu != menu)
        co_return;
    // Only a true answer applies the choice; a popup dismissed without an answer counts as
    // cancelled.
    self->closeFilterMenu(result && result->toBool());
}

template <typename Traits>
void LibraryScreenStateOf<Traits>::openFilters()
{
    // An open menu is closed without applying, so there is one menu at a time.
    if (m_filterMenu)
        closeFilters(false, QString(), QString(), QString(), 0);
    // Comes before setMode(), because search and filters share the session's one mode and ending
    // the search afterwards could undo it.
    endSearchSession();
    m_search.setMode(LibraryInteractionMode::Filters);
    m_filterOptions.reset();
    ++m_filterMenuGeneration;
    m_filterMenu = new LibraryFilterMenuState(filterMenuTexts(), m_appliedFilters, this);
    // The lifetime stays with C++: closeFilters() deletes the menu or hands it to the popup.
    QQmlEngine::setObjectOwnership(m_filterMenu, QQmlEngine::CppOwnership);
    m_filterMenu->setOpen(true);
    const int generation = m_filterMenuGeneration;
    connect(m_filterMenu, &LibraryFilterMenuState::retryRequested, this, [this, generation] {
        // A closed menu can live on until its popup is gone, and a retry from it must not start a
        // load.
        if (generation != m_filterMenuGeneration)
            return;
        // A failed complete list is fetched again.
        if (m_container && !m_containerAlive.expired() && m_container->read(Sources::all()).hasError())
            m_container->invalidate(Sources::all());
        startDetached(loadFilterMenu(QPointer<LibraryScreenStateOf>(this), m_filters, generation),
                      QString::fromLatin1(Traits::debugTag), u"filter options");
    });
    // The view hears of the new menu and the emptied options before the load starts, which can
    // publish its options before startDetached returns.
    emit filterOptionsChanged();
    emit filterMenuChanged();
    emit viewChanged();
    startDetached(loadFilterMenu(QPointer<LibraryScreenStateOf>(this), m_filters, generation),
                  QString::fromLatin1(Traits::debugTag), u"filter options");
    // Without a window there is nowhere to open a popup. The menu is loaded all the same and ends
    // through closeFilterMenu().
    if (m_viewItem && m_viewItem->window())
        startDetached(showFilterMenu(QPointer<LibraryScreenStateOf>(this), m_filterMenu),
                      QString::fromLatin1(Traits::debugTag), u"filter menu");
}

template <typename Traits>
void LibraryScreenStateOf<Traits>::closeFilters(bool apply, const QString &genre, const QString &language,
                                                const QString &year, int ratingIndex)
{
    // Raised before anything else, so a load still running for this menu finds itself outdated.
    ++m_filterMenuGeneration;
    if (m_filterMenu) {
        m_filterMenu->setOpen(false);
        // A popup still showing it closes first and takes the menu with it.
        if (m_filterPopup) {
            // As the popup's child the menu lives until the popup is destroyed, so what is still
            // on screen while it closes does not lose its object.
            m_filterMenu->setParent(m_filterPopup);
            QMetaObject::invokeMethod(m_filterPopup, "close");
        } else {
            m_filterMenu->deleteLater();
        }
        m_filterMenu = nullptr;
        m_filterPopup = nullptr;
        emit filterMenuChanged();
    }
    if (apply) {
        const auto optionalText = [](const QString &value) {
            return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        };
        // Empty texts become no filter, and a rating index out of range is pulled to the nearest
        // option: -1 becomes 0 and 7 becomes 3.
        m_appliedFilters = {optionalText(genre), optionalText(language), optionalText(year),
                            std::clamp(ratingIndex, 0, 3)};
        m_filters->clearResult();
        // Active filters move the view to All. Applying an empty choice removes the filters and
        // leaves the category alone.
        if (m_appliedFilters.isActive())
            m_virtualCategoryId = Traits::allCategoryId;
    }
    // Follows the applied filters, not `apply`: a cancelled menu leaves earlier filters in force,
    // and the mode then stays on Filters.
    m_search.setMode(m_appliedFilters.isActive() ? LibraryInteractionMode::Filters : LibraryInteractionMode::None);
    update();
}

template <typename Traits>
void LibraryScreenStateOf<Traits>::sectionLeft()
{
    endSearchSession();
    // The menu goes before the filters are cleared, because closing it sets the mode by the
    // filters still applied; clearFilters() then puts the mode back to none.
    if (m_filterMenu)
        closeFilters(false, QString(), QString(), QString(), 0);
    if (m_appliedFilters.isActive()) {
        clearFilters();
        update();
    }
}

// Does not refresh the view. Callers run update() themselves once their other changes are made, so
// no half-changed state is shown.
template <typename Traits>
void LibraryScreenStateOf<Traits>::clearFilters()
{
    m_appliedFilters = {};
    m_filters->clearResult();
    if (m_search.mode() == LibraryInteractionMode::Filters)
        m_search.setMode(LibraryInteractionMode::None);
}

template <typename Traits>
void LibraryScreenStateOf<Traits>::selectCategory(qint64 id)
{
    clearFilters();
    const bool isVirtual = isVirtualCategory(id);
    // Choosing a category ends the search without restoring the category.
    if (m_controller) {
        m_controller->cancelPendingSearch();
        m_controller->clearSearchResults();
    }
    (void)m_search.clear(false, &LibraryScreenStateOf::isVirtualCategory);
    // A virtual category is stored here and the controller is not told. A server category empties
    // this field, or it would go on hiding the controller's selection, and the controller fetches
    // the titles; its state change then refreshes the view again.
    m_virtualCategoryId = isVirtual ? std::optional<qint64>(id) : std::nullopt;
    if (!isVirtual && m_controller)
        startDetached(m_controller->selectCategory(id), QString::fromLatin1(Traits::debugTag), u"select category");
    update();
}

template <typename Traits>
void LibraryScreenStateOf<Traits>::retry()
{
    if (m_controller)
        startDetached(m_controller->refresh(), QString::fromLatin1(Traits::debugTag), u"retry");
}

template <typename Traits>
void LibraryScreenStateOf<Traits>::retryContent()
{
    // Only the complete list is fetched again here, while retry() refreshes the controller.
    if (m_container && !m_containerAlive.expired())
        m_container->invalidate(Sources::all());
}

template <typename Traits>
void LibraryScreenStateOf<Traits>::routeCovered()
{
    // The search box and its text stay as they are; only a search not yet sent is dropped.
    if (m_controller)
        m_controller->cancelPendingSearch();
}

template <typename Traits>
void LibraryScreenStateOf<Traits>::reloadFromTopBar()
{
    if (m_isReloading || !m_container || m_containerAlive.expired())
        return;
    // Stays set until reload() ends, so pressing again meanwhile starts nothing.
    m_isReloading = true;
    endSearchSession();
    // What the filter model has stored belongs to the lists about to be replaced.
    m_filters->clearAll();
    emit viewChanged();
    startDetached(reload(QPointer<LibraryScreenStateOf>(this), m_container, m_containerAlive),
                  QString::fromLatin1(Traits::debugTag), u"reload");
}

// `container` is used only while `containerAlive` holds.
template <typename Traits>
QCoro::Task<> LibraryScreenStateOf<Traits>::reload(QPointer<LibraryScreenStateOf> self, ProviderContainer *container,
                                                   std::weak_ptr<const bool> containerAlive)
{
    std::exception_ptr failure;
    try {
        if (self && self->m_controller)
            Sources::beforeReload(*self->m_controller);
        const auto clearCache = container->read(clearCacheUseCaseProvider);
        QCoro::Task<> clearing = clearCache->call();
        co_await std::move(clearing);
        if (containerAlive.expired())
            co_return;
        // Invalidated only after the cache is cleared; the other way round, the providers could
        // load the old data from it again.
        container->invalidate(Sources::details());
        container->invalidate(Sources::all());
        container->invalidate(Sources::controller());
        // Both are awaited to their end; the first failure is the one shown.
        QCoro::Task<State> viewing = container->future(Sources::controller());
        // Both futures are taken before the first wait, so the second load need not wait for the
        // first to end.
        QCoro::Task<QList<Item>> listing = container->future(Sources::all());
        try {
            (void)co_await std::move(viewing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (containerAlive.expired())
            co_return;
        try {
            (void)co_await std::move(listing);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    } catch (...) {
        // Catches what fails before the two loads, such as clearing the cache; nothing has been
        // invalidated then, and the error is shown like the others.
        failure = std::current_exception();
    }
    if (!self || containerAlive.expired())
        co_return;
    if (failure)
        self->snackBars()->show(userMessageFor(failure));
    // Reached after a failure too, otherwise the top bar could never start another reload.
    self->m_isReloading = false;
    emit self->viewChanged();
}

template <typename Traits>
void LibraryScreenStateOf<Traits>::openRow(int row)
{
    const Item *item = m_grid.itemAt(row);
    if (!item)
        return;
    // Read before the filters go: clearing them rebuilds the grid the item lives in.
    const qint64 id = Traits::idOf(*item);
    const QString title = Traits::titleOf(*item);
    // The mode is tested as well, since it can still be Filters while a menu is open with no
    // filter applied.
    if (m_appliedFilters.isActive() || m_search.mode() == LibraryInteractionMode::Filters) {
        clearFilters();
        update();
    }
    // The middle value is true only for a title picked in the history view. The same title opened
    // from All or from a search gives false, even if it is in the history.
    emit openTitleRequested(id, m_showsRecent && m_recentById.contains(id), title);
}

template <typename Traits>
void LibraryScreenStateOf<Traits>::favoriteActionForRow(int row)
{
    const Item *item = m_grid.itemAt(row);
    // The row may no longer exist when the action arrives; itemAt() then gives null and nothing
    // happens.
    if (!item || !m_favorites)
        return;
    // Asks the same ids the hearts are drawn from, so the action matches what the card shows.
    const bool isFavorite = m_grid.favoriteIds()->contains(Traits::idOf(*item));
    startDetached(
        runLibraryFavoriteAction(m_viewItem, *item, isFavorite, m_favorites, QPointer<SnackBarHostState>(snackBars())),
        QString::fromLatin1(Traits::debugTag), u"favorite");
}

// The template's methods are defined in this file alone, so both libraries have to be instantiated
// here for other code to link.
template class LibraryScreenStateOf<MovieScreenTraits>;
template class LibraryScreenStateOf<SeriesScreenTraits>;

#include "moc_library_screen_state.cpp"
