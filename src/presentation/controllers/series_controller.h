#pragma once

#include "domain/entities/series_detail.h"
#include "platform/async/shared_task.h"
#include "presentation/controllers/library_controller.h"
#include "presentation/controllers/library_search.h"
#include "presentation/controllers/controller_handle.h"
#include "presentation/controllers/library_view_states.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <stdexcept>

struct SeriesLibraryTraits {
    using Item = SeriesItem;
    using State = SeriesViewState;
    using ListModel = SeriesListModel;
    static const QList<SeriesItem> &titles(const SeriesViewState &state) { return state.series; }
    static QCoro::Task<QList<MediaCategory>> fetchCategories(Ref ref);
    static QCoro::Task<QList<SeriesItem>> fetchList(Ref ref, std::optional<qint64> categoryId);
    static SeriesViewState loaded(QList<MediaCategory> categories, qint64 first, QList<SeriesItem> series);
    static SeriesViewState selecting(const SeriesViewState &state, qint64 categoryId);
    static SeriesViewState selected(const SeriesViewState &state, qint64 categoryId, QList<SeriesItem> series);
};

// The series library: categories, the selected category's series and the search over every
// series by title, or else plot. The first search fetches every series once; later searches
// filter the held list until a refresh. UI thread only.
class SeriesController : public LibraryController<SeriesLibraryTraits> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through SeriesControllerHandle")
    Q_PROPERTY(MediaCategoryListModel *categories READ categoriesModel CONSTANT)
    Q_PROPERTY(SeriesListModel *series READ titlesModel CONSTANT)
    Q_PROPERTY(bool hasSelectedCategory READ hasSelectedCategory NOTIFY stateChanged)
    Q_PROPERTY(qint64 selectedCategoryId READ selectedCategoryId NOTIFY stateChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY stateChanged)
public:
    SeriesController();
    ~SeriesController() override;

    QCoro::Task<> search(QString query);
    Q_INVOKABLE void clearSearchResults();

    // QML's side of the operations; failures never reach QML, they are published as state.
    Q_INVOKABLE void showCategory(qint64 categoryId)
    {
        startDetached(selectCategory(categoryId), u"SeriesController", u"select");
    }
    Q_INVOKABLE void searchFor(const QString &query) { startDetached(search(query), u"SeriesController", u"search"); }
    Q_INVOKABLE void reload() { startDetached(refresh(), u"SeriesController", u"refresh"); }

    [[nodiscard]] bool holdsEverySeries() const { return m_allSeries != nullptr; }

    Q_INVOKABLE void cancelPendingSearch() override;

protected:
    void clearCaches() override;

private:
    QCoro::Task<> holdEverySeries(Ref ref);
    QCoro::Task<> fetchAndFoldEverySeries(Ref ref);

    std::shared_ptr<const SearchableList<SeriesItem>> m_allSeries;
    SharedTask<> m_holding;
    LifetimeGuard m_searchGuard;
    LifetimeGuard m_cacheGuard;
};

extern const AsyncNotifierProvider<SeriesController> seriesControllerProvider;
// Every series as the server lists it; rebuilt when the signed-in account changes.
extern const FutureProvider<QList<SeriesItem>> allSeriesProvider;
// One series' details per id; rebuilt when the signed-in account changes.
extern const FutureProviderFamily<SeriesDetail, qint64> seriesDetailProvider;

class SeriesControllerHandle : public ControllerHandle {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SeriesController *controller READ controller NOTIFY controllerChanged)
public:
    [[nodiscard]] SeriesController *controller() const { return controllerAs<SeriesController>(); }
    explicit SeriesControllerHandle(QObject *parent = nullptr)
        : ControllerHandle(seriesControllerProvider, parent)
    {}
};

// The failure of a series' details while nobody is signed in.
class NotSignedInError : public std::runtime_error {
public:
    NotSignedInError()
        : std::runtime_error("You need to log in first.")
    {}
};

// Every series as the server lists it (empty when nobody is signed in).
QCoro::Task<QList<SeriesItem>> loadAllSeries(Ref ref);
// One series' details; NotSignedInError when nobody is signed in.
QCoro::Task<SeriesDetail> loadSeriesDetail(Ref ref, qint64 seriesId);
