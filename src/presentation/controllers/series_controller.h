#pragma once

#include "domain/entities/series_detail.h"
#include "platform/async/shared_task.h"
#include "presentation/controllers/library_controller.h"
#include "presentation/controllers/library_search.h"
#include "presentation/controllers/library_view_states.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <stdexcept>

struct SeriesLibraryTraits {
    using Item = SeriesItem;
    using State = SeriesViewState;
    static QCoro::Task<QList<MediaCategory>> fetchCategories(Ref ref);
    static QCoro::Task<QList<SeriesItem>> fetchList(Ref ref, std::optional<qint64> categoryId);
    static SeriesViewState loaded(QList<MediaCategory> categories, qint64 first, QList<SeriesItem> series);
    static SeriesViewState selecting(const SeriesViewState& state, qint64 categoryId);
    static SeriesViewState selected(const SeriesViewState& state, qint64 categoryId, QList<SeriesItem> series);
};

// The series library: categories, the selected category's series and the search over every
// series by title, or else plot. The first search fetches every series once; later searches
// filter the held list until a refresh. UI thread only.
class SeriesController : public LibraryController<SeriesLibraryTraits> {
    Q_OBJECT
public:
    SeriesController();
    ~SeriesController() override;

    QCoro::Task<> search(QString query);
    void clearSearchResults();

    [[nodiscard]] bool holdsEverySeries() const { return m_allSeries != nullptr; }

protected:
    void cancelPendingSearch() override;
    void clearCaches() override;

private:
    QCoro::Task<> holdEverySeries(Ref ref);
    QCoro::Task<> fetchAndFoldEverySeries(Ref ref);

    std::shared_ptr<const SearchableList<SeriesItem>> m_allSeries;
    SharedTask<> m_holding;
    LifetimeGuard m_searchGuard;
    LifetimeGuard m_cacheGuard;
};

// The failure of a series' details while nobody is signed in.
class NotSignedInError : public std::runtime_error {
public:
    NotSignedInError() : std::runtime_error("You need to log in first.") {}
};

// Every series as the server lists it (empty when nobody is signed in).
QCoro::Task<QList<SeriesItem>> loadAllSeries(Ref ref);
// One series' details; NotSignedInError when nobody is signed in.
QCoro::Task<SeriesDetail> loadSeriesDetail(Ref ref, qint64 seriesId);
