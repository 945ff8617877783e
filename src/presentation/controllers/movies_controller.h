#pragma once

#include "platform/async/clock.h"
#include "platform/async/shared_task.h"
#include "presentation/controllers/library_controller.h"
#include "presentation/controllers/library_search.h"
#include "presentation/controllers/controller_handle.h"
#include "presentation/controllers/library_view_states.h"

#include <QCoroTask>
#include <QList>

#include <chrono>
#include <memory>

struct MoviesLibraryTraits {
    using Item = MovieItem;
    using State = MoviesViewState;
    using ListModel = MovieListModel;
    static const QList<MovieItem> &titles(const MoviesViewState &state) { return state.movies; }
    static QCoro::Task<QList<MediaCategory>> fetchCategories(Ref ref);
    static QCoro::Task<QList<MovieItem>> fetchList(Ref ref, std::optional<qint64> categoryId);
    static MoviesViewState loaded(QList<MediaCategory> categories, qint64 first, QList<MovieItem> movies);
    static MoviesViewState selecting(const MoviesViewState &state, qint64 categoryId);
    static MoviesViewState selected(const MoviesViewState &state, qint64 categoryId, QList<MovieItem> movies);
};

// The movie library: categories, the selected category's movies and the title search. Search
// answers at once from the complete catalogue once it is in memory (or from the selected
// category meanwhile), else after a pause in typing from the complete catalogue and then from
// the server's search. UI thread only.
class MoviesController : public LibraryController<MoviesLibraryTraits> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through MoviesControllerHandle")
    Q_PROPERTY(MediaCategoryListModel *categories READ categoriesModel CONSTANT)
    Q_PROPERTY(MovieListModel *movies READ titlesModel CONSTANT)
    Q_PROPERTY(bool hasSelectedCategory READ hasSelectedCategory NOTIFY stateChanged)
    Q_PROPERTY(qint64 selectedCategoryId READ selectedCategoryId NOTIFY stateChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY stateChanged)
    Q_PROPERTY(bool isSearchLoading READ isSearchLoading NOTIFY stateChanged)
public:
    static constexpr std::chrono::milliseconds searchDebounce{180};

    MoviesController();
    ~MoviesController() override;

    QCoro::Task<> search(QString query);
    Q_INVOKABLE void clearSearchResults();

    // QML's side of the operations; failures never reach QML, they are published as state.
    Q_INVOKABLE void showCategory(qint64 categoryId)
    {
        startDetached(selectCategory(categoryId), u"MoviesController", u"select");
    }
    Q_INVOKABLE void searchFor(const QString &query) { startDetached(search(query), u"MoviesController", u"search"); }
    Q_INVOKABLE void reload() { startDetached(refresh(), u"MoviesController", u"refresh"); }

    [[nodiscard]] bool isSearchLoading() const { return currentState() && currentState()->isSearchLoading; }

    // True once the complete catalogue is held for searching.
    [[nodiscard]] bool holdsCompleteCatalogue() const { return m_allMovies && !m_allMovies->isEmpty(); }
    // Titles held by the cached search results, all queries together.
    [[nodiscard]] qsizetype cachedSearchTitleCount() const { return m_searchCache.titleCount(); }

    Q_INVOKABLE void cancelPendingSearch() override;

protected:
    void clearCaches() override;
    void afterLoad(Ref ref, LifetimeToken token) override;

private:
    QCoro::Task<> runSearch(QString query, LifetimeToken token);
    QCoro::Task<> fillCompleteCatalogue(Ref ref);
    QCoro::Task<> holdCompleteCatalogue(Ref ref);
    QCoro::Task<> fetchAndFoldCompleteCatalogue(Ref ref);
    [[nodiscard]] TitleRows<MovieItem> categoryMatches(const MoviesViewState &state, const QString &key);
    void publishSearchResults(const LifetimeToken &token, TitleRows<MovieItem> results);

    std::shared_ptr<const SearchableList<MovieItem>> m_allMovies;
    SharedTask<> m_holding;
    SearchResultCache<MovieItem> m_searchCache;
    TimerHandle m_searchDebounce;
    // The selected category's folded titles, remade when the list object changes.
    QList<MovieItem> m_foldedCategory;
    FoldedTextIndex m_foldedCategoryIndex;
    LifetimeGuard m_searchGuard;
    LifetimeGuard m_cacheGuard;
};

extern const AsyncNotifierProvider<MoviesController> moviesControllerProvider;
// The complete movie catalogue, one entry per id; rebuilt when the signed-in account changes.
extern const FutureProvider<QList<MovieItem>> allMoviesProvider;

class MoviesControllerHandle : public ControllerHandle {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MoviesController *controller READ controller NOTIFY controllerChanged)
public:
    [[nodiscard]] MoviesController *controller() const { return controllerAs<MoviesController>(); }
    explicit MoviesControllerHandle(QObject *parent = nullptr)
        : ControllerHandle(moviesControllerProvider, parent)
    {}
};

// Merging of duplicate movies in the complete catalogue.
namespace movie_merge {
// One movie from two with the same id: the held one's fields unless the other's are better.
[[nodiscard]] MovieItem mergeMovieItems(const MovieItem &held, const MovieItem &other);
// One entry per id, in order of first appearance; later duplicates merged into it.
[[nodiscard]] QList<MovieItem> dedupeMovieItems(const QList<MovieItem> &movies);
} // namespace movie_merge

// The complete movie catalogue as one de-duplicated list (empty when nobody is signed in).
QCoro::Task<QList<MovieItem>> loadAllMovies(Ref ref);
