#pragma once

// The state of a library browse screen (MoviesScreen.qml, SeriesScreen.qml): the body (loading,
// error, content), the category list with its three virtual categories first, the selected
// category, the folder header, what the content area shows and the list the grid gets. The movie
// and series screens are one template over their traits; QML only lays the outputs out.
//
// It follows the library's controller, its complete list, its watch history, the favourites and
// the language through the root scope (or the container a test gives). Lists reach the grid as
// the shared list objects the providers hold: choosing "All" hands the grid the complete list
// itself, never a copy. The virtual categories are rebuilt only when the language or the
// server's category list changes. UI thread only.

#include "platform/state/provider_container.h"
#include "presentation/controllers/favorites_controller.h"
#include "presentation/controllers/movies_controller.h"
#include "presentation/controllers/providers.h"
#include "presentation/controllers/recent_watch_controller.h"
#include "presentation/controllers/series_controller.h"
#include "presentation/localization/translation_tables.h"
#include "presentation/screens/library/category_navigation_state.h"
#include "presentation/screens/library/library_filter_menu_state.h"
#include "presentation/screens/library/library_filters.h"
#include "presentation/screens/library/library_grid_state.h"
#include "presentation/screens/library/library_search_session.h"
#include "presentation/screens/library/library_traits.h"
#include "presentation/widgets/snack_bar_host.h"
#include "presentation/widgets/tv_keyboard_dialog.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

// What a browse screen reads of its library beyond the view traits.
template <typename Traits>
struct LibraryScreenSources;

template <>
struct LibraryScreenSources<MovieScreenTraits> {
    using Controller = MoviesController;
    using Navigation = MovieCategoryNavigation;
    using Grid = MovieGridState;
    using Recent = RecentMovieWatch;
    using FavoriteRecord = FavoriteMovie;
    static constexpr int sectionIndex = 1;
    static constexpr const char *titleKey = "movies";
    static constexpr const char *titleText = "Movies";
    static constexpr const char *allKey = "all_movies";
    static constexpr const char *allText = "All Movies";
    static constexpr const char *loadingKey = "loading_movies_message";
    static constexpr const char *loadingText = "Loading movies... Large Xtream accounts can take up to 1-2 minutes.";
    static constexpr const char *loadingAllKey = "loading_all_movies";
    static constexpr const char *loadingAllText = "Loading all movies...";
    static constexpr const char *noneKey = "no_movies_found";
    static constexpr const char *noneText = "No movies found.";
    static constexpr const char *noFavoritesKey = "no_favorite_movies";
    static constexpr const char *noFavoritesText = "No favorite movies yet.";
    static constexpr const char *noRecentKey = "no_recent_movies";
    static constexpr const char *noRecentText = "No recently watched movies yet.";
    static constexpr const char *filtersKey = "movie_filters";
    static constexpr const char *filtersText = "Movie Filters";
    static constexpr const char *loadingFiltersKey = "loading_movies_for_filters";
    static constexpr const char *loadingFiltersText = "Loading movies for filters...";
    // The menu's choices come from the category shown (else always the complete list).
    static constexpr bool optionsFollowCategory = true;

    static const AsyncNotifierProvider<MoviesController> &controller() { return moviesControllerProvider; }
    static const FutureProviderFamily<MovieItem, qint64> &details() { return movieDetailProvider; }
    // What the top-bar reload stops first.
    static void beforeReload(MoviesController &controller) { controller.cancelPendingSearch(); }
    static const FutureProvider<QList<MovieItem>> &all() { return allMoviesProvider; }
    static const FutureProvider<QList<RecentMovieWatch>> &recent() { return recentMoviesProvider; }
    static const QList<MovieItem> &titles(const MoviesViewState &state) { return state.movies; }
    // The search display's spinner: the search runs and nothing has come yet.
    static bool searchSpinner(const MoviesViewState &state)
    {
        return state.isSearchLoading && state.searchResults.isEmpty();
    }
    static QList<MovieItem> favoriteItems(const FavoritesViewState &state);
    static const QList<FavoriteMovie> &favoriteRecords(const FavoritesViewState &state) { return state.movies; }
    static qint64 recentId(const RecentMovieWatch &entry) { return entry.movieId; }
    static MovieItem recentItem(const RecentMovieWatch &entry) { return entry.toMovieItem(); }
};

template <>
struct LibraryScreenSources<SeriesScreenTraits> {
    using Controller = SeriesController;
    using Navigation = SeriesCategoryNavigation;
    using Grid = SeriesGridState;
    using Recent = RecentSeriesWatch;
    using FavoriteRecord = FavoriteSeries;
    static constexpr int sectionIndex = 2;
    static constexpr const char *titleKey = "series";
    static constexpr const char *titleText = "Series";
    static constexpr const char *allKey = "all_series";
    static constexpr const char *allText = "All Series";
    static constexpr const char *loadingKey = "loading_series_message";
    static constexpr const char *loadingText = "Loading series... Large Xtream accounts can take up to 1-2 minutes.";
    static constexpr const char *loadingAllKey = "loading_all_series";
    static constexpr const char *loadingAllText = "Loading all series...";
    static constexpr const char *noneKey = "no_series_found";
    static constexpr const char *noneText = "No series found.";
    static constexpr const char *noFavoritesKey = "no_favorite_series";
    static constexpr const char *noFavoritesText = "No favorite series yet.";
    static constexpr const char *noRecentKey = "no_recent_series";
    static constexpr const char *noRecentText = "No recently watched series yet.";
    static constexpr const char *filtersKey = "series_filters";
    static constexpr const char *filtersText = "Series Filters";
    static constexpr const char *loadingFiltersKey = "loading_series_for_filters";
    static constexpr const char *loadingFiltersText = "Loading series for filters...";
    static constexpr bool optionsFollowCategory = false;

    static const AsyncNotifierProvider<SeriesController> &controller() { return seriesControllerProvider; }
    static const FutureProviderFamily<SeriesDetail, qint64> &details() { return seriesDetailProvider; }
    static void beforeReload(SeriesController &controller) { controller.clearSearchResults(); }
    static const FutureProvider<QList<SeriesItem>> &all() { return allSeriesProvider; }
    static const FutureProvider<QList<RecentSeriesWatch>> &recent() { return recentSeriesProvider; }
    static const QList<SeriesItem> &titles(const SeriesViewState &state) { return state.series; }
    static bool searchSpinner(const SeriesViewState &state)
    {
        return state.isSearching && state.searchResults.isEmpty();
    }
    static QList<SeriesItem> favoriteItems(const FavoritesViewState &state);
    static const QList<FavoriteSeries> &favoriteRecords(const FavoritesViewState &state) { return state.series; }
    static qint64 recentId(const RecentSeriesWatch &entry) { return entry.seriesId; }
    static SeriesItem recentItem(const RecentSeriesWatch &entry) { return entry.toSeriesItem(); }
};

class LibraryScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use MoviesScreenState or SeriesScreenState")

    // Inputs.
    // The section the sections shell shows.
    Q_PROPERTY(int sectionIndex READ sectionIndex WRITE setSectionIndex NOTIFY sectionIndexChanged)
    // The item popups (the favourite sheet) open over.
    Q_PROPERTY(QQuickItem *viewItem READ viewItem WRITE setViewItem NOTIFY viewItemChanged)

    // Outputs.
    Q_PROPERTY(QString title READ title NOTIFY viewChanged)
    Q_PROPERTY(int bodyKind READ bodyKind NOTIFY viewChanged)
    Q_PROPERTY(QString bodyMessage READ bodyMessage NOTIFY viewChanged)
    Q_PROPERTY(int contentKind READ contentKind NOTIFY viewChanged)
    Q_PROPERTY(QString contentMessage READ contentMessage NOTIFY viewChanged)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY viewChanged)
    Q_PROPERTY(bool headerHasCategory READ headerHasCategory NOTIFY viewChanged)
    // A number in QML (its catalogue ids fit a double exactly).
    Q_PROPERTY(double headerCategoryId READ headerCategoryIdNumber NOTIFY viewChanged)
    Q_PROPERTY(bool showsSearchResults READ showsSearchResults NOTIFY viewChanged)
    Q_PROPERTY(qint64 selectedCategoryId READ selectedCategoryId NOTIFY viewChanged)
    // The top-bar reload runs (its button shows a spinner and is disabled).
    Q_PROPERTY(bool isReloading READ isReloading NOTIFY viewChanged)
    // The search session: 0 none, 1 search (the box stands in the app bar), 2 filters.
    Q_PROPERTY(int interactionMode READ interactionMode NOTIFY viewChanged)
    // The box text (read-only; edited on the on-screen keyboard) and the applied query.
    Q_PROPERTY(QString searchText READ searchText NOTIFY viewChanged)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY viewChanged)
    Q_PROPERTY(QString activeSearchQuery READ activeSearchQuery NOTIFY viewChanged)
    Q_PROPERTY(bool isSearchKeyboardOpen READ isSearchKeyboardOpen NOTIFY viewChanged)
    // A filter selection is in force (the filters button shows it).
    Q_PROPERTY(bool filtersActive READ filtersActive NOTIFY viewChanged)
    // The filter menu's choices for the titles it was opened over; ready once computed.
    Q_PROPERTY(bool filterOptionsReady READ filterOptionsReady NOTIFY filterOptionsChanged)
    Q_PROPERTY(QStringList genreOptions READ genreOptions NOTIFY filterOptionsChanged)
    Q_PROPERTY(QStringList languageOptions READ languageOptions NOTIFY filterOptionsChanged)
    Q_PROPERTY(QStringList yearOptions READ yearOptions NOTIFY filterOptionsChanged)
    Q_PROPERTY(QString appliedGenre READ appliedGenre NOTIFY viewChanged)
    Q_PROPERTY(QString appliedLanguage READ appliedLanguage NOTIFY viewChanged)
    Q_PROPERTY(QString appliedYear READ appliedYear NOTIFY viewChanged)
    Q_PROPERTY(int appliedRatingIndex READ appliedRatingIndex NOTIFY viewChanged)
    // The filters button's colour while filters are active: the focus colour (movies) or the
    // theme's primary colour (series).
    Q_PROPERTY(bool filtersActiveInFocusColour READ filtersActiveInFocusColour CONSTANT)
    // The open filter menu, or null.
    Q_PROPERTY(LibraryFilterMenuState *filterMenu READ filterMenu NOTIFY filterMenuChanged)
    Q_PROPERTY(CategoryNavigationState *nav READ nav CONSTANT)
    Q_PROPERTY(LibraryGridState *grid READ grid CONSTANT)
    // Queued, as the library screens add theirs behind one on screen.
    Q_PROPERTY(SnackBarHostState *snackBars READ snackBars CONSTANT)

public:
    enum Body { BodyLoading, BodyError, BodyContent };
    Q_ENUM(Body)
    enum Content { ContentSkeleton, ContentError, ContentSpinner, ContentGrid };
    Q_ENUM(Content)

    ~LibraryScreenState() override;

    [[nodiscard]] int sectionIndex() const { return m_sectionIndex; }
    void setSectionIndex(int index);
    [[nodiscard]] QQuickItem *viewItem() const { return m_viewItem; }
    void setViewItem(QQuickItem *item);

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] int bodyKind() const { return m_bodyKind; }
    [[nodiscard]] QString bodyMessage() const { return m_bodyMessage; }
    [[nodiscard]] int contentKind() const { return m_contentKind; }
    [[nodiscard]] QString contentMessage() const { return m_contentMessage; }
    [[nodiscard]] QString headerTitle() const { return m_headerTitle; }
    [[nodiscard]] bool headerHasCategory() const { return m_headerCategoryId.has_value(); }
    [[nodiscard]] qint64 headerCategoryId() const { return m_headerCategoryId.value_or(0); }
    [[nodiscard]] double headerCategoryIdNumber() const { return double(headerCategoryId()); }
    [[nodiscard]] bool showsSearchResults() const { return m_showsSearchResults; }
    [[nodiscard]] qint64 selectedCategoryId() const { return m_selectedCategoryId; }
    [[nodiscard]] bool isSectionActive() const { return m_isSectionActive; }
    [[nodiscard]] std::optional<qint64> virtualCategoryId() const { return m_virtualCategoryId; }
    [[nodiscard]] bool isReloading() const { return m_isReloading; }

    [[nodiscard]] int interactionMode() const { return int(m_search.mode()); }
    [[nodiscard]] QString searchText() const { return m_search.input(); }
    [[nodiscard]] QString searchHint() const;
    [[nodiscard]] QString activeSearchQuery() const { return m_search.activeQuery(); }
    [[nodiscard]] bool isSearchKeyboardOpen() const { return m_search.isKeyboardOpen(); }
    [[nodiscard]] const LibrarySearchSession &searchSession() const { return m_search; }

    [[nodiscard]] bool filtersActive() const { return m_appliedFilters.isActive(); }
    [[nodiscard]] bool filterOptionsReady() const { return m_filterOptions.has_value(); }
    [[nodiscard]] QStringList genreOptions() const { return m_filterOptions ? m_filterOptions->genres : QStringList(); }
    [[nodiscard]] QStringList languageOptions() const
    {
        return m_filterOptions ? m_filterOptions->languages : QStringList();
    }
    [[nodiscard]] QStringList yearOptions() const { return m_filterOptions ? m_filterOptions->years : QStringList(); }
    [[nodiscard]] QString appliedGenre() const { return m_appliedFilters.genre.value_or(QString()); }
    [[nodiscard]] QString appliedLanguage() const { return m_appliedFilters.language.value_or(QString()); }
    [[nodiscard]] QString appliedYear() const { return m_appliedFilters.year.value_or(QString()); }
    [[nodiscard]] int appliedRatingIndex() const { return m_appliedFilters.ratingOptionIndex; }
    [[nodiscard]] const LibraryFilterSelection &appliedFilters() const { return m_appliedFilters; }
    [[nodiscard]] LibraryFilterMenuState *filterMenu() const { return m_filterMenu; }
    [[nodiscard]] bool filtersActiveInFocusColour() const
    {
        return ownSectionIndex() == LibraryScreenSources<MovieScreenTraits>::sectionIndex;
    }
    // Detail requests the enrichment of menu openings made (all openings together).
    [[nodiscard]] int enrichmentRequests() const { return m_enrichmentRequests; }

    [[nodiscard]] virtual CategoryNavigationState *nav() = 0;
    [[nodiscard]] virtual LibraryGridState *grid() = 0;
    [[nodiscard]] SnackBarHostState *snackBars() { return &m_snackBars; }
    // How many times the category list (with the virtual categories) was built.
    [[nodiscard]] int categoryBuilds() const { return m_categoryBuilds; }

    // The category panel or chips asked for `id`.
    Q_INVOKABLE virtual void selectCategory(qint64 id) = 0;
    // Retry of the body's error view: the controller loads again.
    Q_INVOKABLE virtual void retry() = 0;
    // Retry of the content area's error view ("All" failed): the complete list loads again.
    Q_INVOKABLE virtual void retryContent() = 0;
    // The top-bar reload: the repository's caches emptied, the library and its complete list
    // fetched again; a failure shows in the snack bar. Ignored while one runs.
    Q_INVOKABLE virtual void reloadFromTopBar() = 0;
    // Route hooks: another page covers the screen, or it shows again.
    Q_INVOKABLE virtual void routeCovered() = 0;
    Q_INVOKABLE void routeVisible() {}
    // The app bar's search toggle: opens search mode, or ends the session.
    Q_INVOKABLE virtual void toggleSearch() = 0;
    // OK on the box or a tap on its text: true when the on-screen keyboard may open (marked open).
    Q_INVOKABLE bool beginSearchKeyboard();
    // The keyboard closed: `hasResult` false for cancel or back (the text stays unsearched).
    Q_INVOKABLE void searchKeyboardClosed(bool hasResult, const QString &text, bool submitted);
    // OK on the box: the on-screen keyboard over `viewItem`; its result goes to searchKeyboardClosed.
    Q_INVOKABLE void openSearchKeyboard();
    // A key-down on the search box (Qt key code): 0 left to the default handling, 1 consumed,
    // 2 consumed and focus moves to the next element.
    Q_INVOKABLE int searchBoxKey(int key);
    // The search button inside the box.
    Q_INVOKABLE virtual void applySearch() = 0;
    // Backspace on the box: drops the last character; never searches.
    Q_INVOKABLE void removeLastSearchCharacter();
    // Stops and clears the search and shows the category shown before it.
    Q_INVOKABLE virtual void endSearchSession() = 0;
    // The filters button: ends a search, enters the filter mode, makes the menu (filterMenu),
    // loads its titles and options and, over `viewItem`, shows it (a dialog on a TV, a sheet
    // otherwise).
    Q_INVOKABLE virtual void openFilters() = 0;
    // The menu closed: with Apply its working copy is applied.
    Q_INVOKABLE void closeFilterMenu(bool apply);
    // The menu closed with Apply (empty texts: all); any other close passes `apply` false.
    Q_INVOKABLE virtual void closeFilters(bool apply, const QString &genre, const QString &language,
                                          const QString &year, int ratingIndex) = 0;
    // The translated label of rating option `index` (0-3).
    Q_INVOKABLE static QString ratingLabel(int index) { return LibraryRating::optionLabel(index); }

signals:
    void sectionIndexChanged();
    void viewItemChanged();
    void viewChanged();
    // A title is to be opened: its details, or from "Recently watched" the stored position.
    void openTitleRequested(qint64 id, bool fromRecent, const QString &title);
    void filterOptionsChanged();
    void filterMenuChanged();

protected:
    explicit LibraryScreenState(QObject *parent);
    [[nodiscard]] virtual int ownSectionIndex() const = 0;
    virtual void sectionLeft() = 0;

    ProviderContainer *m_container = nullptr;
    std::weak_ptr<const bool> m_containerAlive;
    int m_sectionIndex = 0;
    bool m_isSectionActive = false;
    QPointer<QQuickItem> m_viewItem;
    std::optional<qint64> m_virtualCategoryId;
    bool m_isReloading = false;
    TranslationMap m_translations;
    int m_categoryBuilds = 0;
    LibrarySearchSession m_search;
    LibraryFilterSelection m_appliedFilters;
    std::optional<LibraryFilterOptions> m_filterOptions;
    // Bumped by every opening of the menu: a late options run of an earlier one is dropped.
    int m_filterMenuGeneration = 0;
    QPointer<LibraryFilterMenuState> m_filterMenu;
    // The dialog or sheet showing it.
    QPointer<QObject> m_filterPopup;
    int m_enrichmentRequests = 0;

    QString m_title;
    int m_bodyKind = BodyLoading;
    QString m_bodyMessage;
    int m_contentKind = ContentSkeleton;
    QString m_contentMessage;
    QString m_headerTitle;
    std::optional<qint64> m_headerCategoryId;
    bool m_showsSearchResults = false;
    qint64 m_selectedCategoryId = 0;

private:
    SnackBarHostState m_snackBars{SnackBarHostState::Policy::Queue};
    static QCoro::Task<> runSearchKeyboard(QPointer<LibraryScreenState> self, TvKeyboardDialogRequest request);
};

template <typename Traits>
class LibraryScreenStateOf : public LibraryScreenState {
public:
    using Sources = LibraryScreenSources<Traits>;
    using LibraryTraits = Traits;
    using Item = typename Traits::Item;
    using Controller = typename Sources::Controller;
    using State = typename Controller::State;
    using Recent = typename Sources::Recent;

    ~LibraryScreenStateOf() override;

    [[nodiscard]] typename Sources::Navigation *nav() override { return &m_nav; }
    [[nodiscard]] typename Sources::Grid *grid() override { return &m_grid; }
    [[nodiscard]] Controller *controller() const { return m_controller; }
    // The categories shown: the virtual three, then the server's.
    [[nodiscard]] const QList<MediaCategory> &categories() const { return m_categories; }

    void selectCategory(qint64 id) override;
    void retry() override;
    void retryContent() override;
    void routeCovered() override;
    void reloadFromTopBar() override;
    void toggleSearch() override;
    void applySearch() override;
    void endSearchSession() override;
    void openFilters() override;
    void closeFilters(bool apply, const QString &genre, const QString &language, const QString &year,
                      int ratingIndex) override;
    [[nodiscard]] LibraryFilterModel<Traits> &filterModel() { return *m_filters; }
    // A card asked to open its title (tap, OK).
    void openRow(int row);
    // A card asked for the favourite action (long press, OK held).
    void favoriteActionForRow(int row);

protected:
    // `container` null: the root scope.
    explicit LibraryScreenStateOf(ProviderContainer *container, QObject *parent);
    [[nodiscard]] int ownSectionIndex() const override;
    // Ends the search session, closes the filter menu and clears the filters.
    void sectionLeft() override;

private:
    void attach();
    void update();
    static QCoro::Task<> reload(QPointer<LibraryScreenStateOf> self, ProviderContainer *container,
                                std::weak_ptr<const bool> containerAlive);
    void rebuildCategories();
    [[nodiscard]] std::optional<qint64> currentCategory() const;
    static bool isVirtualCategory(qint64 id);
    // The list the grid shows for `items` under the selection in force.
    [[nodiscard]] TitleRows<Item> filteredForGrid(const TitleRows<Item> &shown);
    void clearFilters();
    [[nodiscard]] LibraryFilterMenuTexts filterMenuTexts() const;
    // The titles the menu's choices come from.
    static QCoro::Task<QList<Item>> filterMenuSource(QPointer<LibraryScreenStateOf> self);
    // Loads the menu's titles and options, then enriches missing genres from details. The model
    // is shared with the run, which may outlive the screen.
    static QCoro::Task<> loadFilterMenu(QPointer<LibraryScreenStateOf> self,
                                        std::shared_ptr<LibraryFilterModel<Traits>> model, int generation);
    static QCoro::Task<> showFilterMenu(QPointer<LibraryScreenStateOf> self, QPointer<LibraryFilterMenuState> menu);
    // Fetches one title's detail genre for the enrichment.
    [[nodiscard]] std::function<QCoro::Task<std::optional<QString>>(qint64)> detailGenreFetcher();
    static QCoro::Task<> computeFiltered(QPointer<LibraryScreenStateOf> self,
                                         std::shared_ptr<LibraryFilterModel<Traits>> model, QList<Item> source,
                                         LibraryFilterSelection selection);
    [[nodiscard]] QString text(const char *key, const char *fallback) const;

    typename Sources::Navigation m_nav;
    typename Sources::Grid m_grid;
    QPointer<Controller> m_controller;
    QPointer<FavoritesController> m_favorites;
    Subscription m_controllerSubscription;
    Subscription m_favoritesSubscription;
    Subscription m_allSubscription;
    Subscription m_recentSubscription;
    Subscription m_translationsSubscription;
    QMetaObject::Connection m_controllerConnection;
    QMetaObject::Connection m_favoritesConnection;

    // The server categories the list was built from.
    QList<MediaCategory> m_serverCategories;
    QList<MediaCategory> m_categories;
    // Favourites and history as titles, remade when their lists change.
    QList<typename Sources::FavoriteRecord> m_favoriteRecords;
    QList<Item> m_favoriteItems;
    QList<Recent> m_recentEntries;
    QList<Item> m_recentItems;
    QHash<qint64, Recent> m_recentById;
    // The grid shows "Recently watched" (a card then opens at the stored position).
    bool m_showsRecent = false;
    std::shared_ptr<LibraryFilterModel<Traits>> m_filters = std::make_shared<LibraryFilterModel<Traits>>();
    // What the grid was last asked to show before filtering.
    TitleRows<Item> m_gridSource;
    // Rows the filters were last asked to narrow, and the same titles as a list.
    TitleRows<Item> m_filterInputRows;
    QList<Item> m_filterInput;
    bool m_filterRunning = false;
};

// moc is shown the QObject base itself: the template between adds no meta-object (its
// meta-object is the base's), and a template base would hide the base's properties from qmllint.
#ifdef Q_MOC_RUN
class MoviesScreenState : public LibraryScreenState {
#else
class MoviesScreenState : public LibraryScreenStateOf<MovieScreenTraits> {
#endif
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MoviesScreenState(QObject *parent = nullptr)
        : LibraryScreenStateOf(nullptr, parent)
    {}
    explicit MoviesScreenState(ProviderContainer &container, QObject *parent = nullptr)
        : LibraryScreenStateOf(&container, parent)
    {}
};

#ifdef Q_MOC_RUN
class SeriesScreenState : public LibraryScreenState {
#else
class SeriesScreenState : public LibraryScreenStateOf<SeriesScreenTraits> {
#endif
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SeriesScreenState(QObject *parent = nullptr)
        : LibraryScreenStateOf(nullptr, parent)
    {}
    explicit SeriesScreenState(ProviderContainer &container, QObject *parent = nullptr)
        : LibraryScreenStateOf(&container, parent)
    {}
};

extern template class LibraryScreenStateOf<MovieScreenTraits>;
extern template class LibraryScreenStateOf<SeriesScreenTraits>;
