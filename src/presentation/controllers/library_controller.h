#pragma once

// What the movie and series libraries share: following the signed-in account, the load of the
// categories and the first category, the category selection and the refresh. Each library gives
// a traits type:
//
//     struct Traits {
//         using Item = MovieItem; using State = MoviesViewState;
//         static QCoro::Task<QList<MediaCategory>> fetchCategories(Ref ref);
//         static QCoro::Task<QList<Item>> fetchList(Ref ref, std::optional<qint64> categoryId);
//         static State loaded(QList<MediaCategory> categories, qint64 first, QList<Item> titles);
//         static State selecting(const State &s, qint64 id);     // new id, search left
//         static State selected(const State &s, qint64 id, QList<Item> titles);
//     };
//
// and its search. Everything runs on the UI thread; after every await a method checks that the
// controller is alive and that its work is still the newest, and drops stale results.

#include "platform/async/lifetime_guard.h"
#include "platform/async/off_thread.h"
#include "platform/async/start_detached.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/async_controller.h"
#include "presentation/models/library_list_models.h"
#include "presentation/controllers/library_session.h"
#include "presentation/utils/stream_backed_categories.h"

#include <QCoroTask>
#include <QJSEngine>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

// Lists of this many titles or more are freed on a worker once the UI thread lets go of them.
inline constexpr qsizetype kReleaseListOffThread = 2000;

// Drops `list` on a worker when it is long (it may hold the last reference), else here.
template <typename T>
void releaseLongList(QList<T> list)
{
    if (list.size() >= kReleaseListOffThread)
        releaseOffThread(std::move(list));
}

template <typename Traits>
class LibraryController : public AsyncController<typename Traits::State> {
public:
    // Makes running searches stale and stops a pending one (a debounced search never starts).
    // The screens call it from their route hook, a category choice and the reload.
    virtual void cancelPendingSearch() = 0;

    using State = typename Traits::State;
    using Item = typename Traits::Item;

    // The current view state: the data, or the data a loading or error state keeps.
    [[nodiscard]] const State *currentState() const { return this->state().value(); }

    // Shows the category's titles; an overlapping newer selection, a refresh or a change of
    // account makes this one publish nothing.
    QCoro::Task<> selectCategory(qint64 categoryId)
    {
        const State *current = currentState();
        if (!current)
            co_return;
        State before = *current;
        cancelPendingSearch();
        const LifetimeToken loadToken = m_loadGuard.token();
        const LifetimeToken selectToken = m_selectGuard.renew();
        this->setState(AsyncValue<State>::data(Traits::selecting(before, categoryId)).toLoading());
        std::exception_ptr failure;
        std::optional<QList<Item>> titles;
        try {
            QCoro::Task<QList<Item>> fetching = Traits::fetchList(this->ref(), categoryId);
            titles.emplace(co_await fetching);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!selectToken || !loadToken) {
            releaseState(std::move(before));
            co_return;
        }
        // The categories may have been reconciled with every title meanwhile.
        if (const State *now = currentState())
            before.categories = now->categories;
        if (failure)
            this->setState(AsyncValue<State>::data(before).toError(failure));
        else
            this->setState(AsyncValue<State>::data(Traits::selected(before, categoryId, std::move(*titles))));
        // The replaced titles may have no other owner left.
        releaseState(std::move(before));
    }

    // Loads the categories and the first category again (from the repository's caches unless
    // they were cleared first).
    QCoro::Task<> refresh()
    {
        cancelPendingSearch();
        clearCaches();
        const LifetimeToken token = m_loadGuard.renew();
        m_selectGuard.invalidate();
        this->setLoading();
        std::exception_ptr failure;
        std::optional<State> loaded;
        try {
            QCoro::Task<State> loading = load(this->ref(), token);
            loaded.emplace(co_await loading);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!token)
            co_return;
        if (failure)
            this->setError(failure);
        else
            this->setData(std::move(*loaded));
    }

    // What QML lists: the categories and the selected category's titles. The search results
    // reach the screens as rows of the searched list, through the view state.
    [[nodiscard]] MediaCategoryListModel *categoriesModel() { return &m_categoriesModel; }
    [[nodiscard]] typename Traits::ListModel *titlesModel() { return &m_titlesModel; }
    [[nodiscard]] bool hasSelectedCategory() const { return currentState() && currentState()->selectedCategoryId; }
    [[nodiscard]] qint64 selectedCategoryId() const
    {
        return hasSelectedCategory() ? *currentState()->selectedCategoryId : 0;
    }
    [[nodiscard]] bool isSearching() const { return currentState() && currentState()->isSearching; }

protected:
    LibraryController()
    {
        for (QObject *model : {static_cast<QObject *>(&m_categoriesModel), static_cast<QObject *>(&m_titlesModel)})
            QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
        QObject::connect(this, &NotifierObject::stateChanged, this, [this] { syncModels(); });
    }

    // Publishes a changed view; a category that is still loading stays loading underneath.
    void publishView(State next)
    {
        if (this->state().isLoading())
            this->setState(AsyncValue<State>::data(std::move(next)).toLoading());
        else
            this->setData(std::move(next));
    }

    // Empties the library's own caches of complete lists and search results.
    virtual void clearCaches() = 0;
    // Runs after a load produced categories (the movies start filling their complete list).
    virtual void afterLoad(Ref /*ref*/, LifetimeToken /*token*/) {}

    QCoro::Task<State> build(Ref ref) override
    {
        // Work started on this build publishes nothing once it is torn down.
        ref.onDispose([this, alive = m_loadGuard.token()] {
            if (!alive.isAlive())
                return;
            m_loadGuard.invalidate();
            m_selectGuard.invalidate();
            cancelPendingSearch();
        });
        cancelPendingSearch();
        const LifetimeToken token = m_loadGuard.renew();
        m_selectGuard.invalidate();
        QCoro::Task<std::optional<AuthSession>> awaitingSession = ref.watchFuture(librarySessionProvider);
        const std::optional<AuthSession> session = co_await awaitingSession;
        if (!token)
            co_return State{};
        // Caches of one account never serve another.
        const QString account = session ? session->credentials.accountKey() : QString();
        if (!m_account || *m_account != account) {
            if (m_account)
                clearCaches();
            m_account = account;
        }
        if (!session)
            co_return State{};
        QCoro::Task<State> loading = load(ref, token);
        co_return co_await loading;
    }

    // Categories reconciled with every title, then the first category's titles. The server's
    // first category is asked for beside the complete list; when it is in first, it is shown at
    // once with the server's categories as they are (what a failed complete list leaves), and the
    // reconciled categories follow once every title is in, keeping what the user chose meanwhile.
    QCoro::Task<State> load(Ref ref, LifetimeToken token)
    {
        QCoro::Task<QList<MediaCategory>> fetchingCategories = Traits::fetchCategories(ref);
        const auto everythingIn = std::make_shared<bool>(false);
        QCoro::Task<QList<Item>> fetchingEverything = fetchMarkingDone(ref, everythingIn);
        const QList<MediaCategory> serverCategories = co_await fetchingCategories;
        std::optional<qint64> earlyId;
        std::optional<QList<Item>> early;
        std::exception_ptr earlyFailure;
        bool previewed = false;
        if (!serverCategories.isEmpty()) {
            earlyId = serverCategories.first().id;
            try {
                QCoro::Task<QList<Item>> fetchingEarly = Traits::fetchList(ref, *earlyId);
                early.emplace(co_await fetchingEarly);
            } catch (...) {
                earlyFailure = std::current_exception();
            }
            if (token && early && !early->isEmpty() && !*everythingIn) {
                previewed = true;
                this->setData(Traits::loaded(serverCategories, *earlyId, *early));
            }
        }
        QList<Item> everything;
        try {
            everything = co_await fetchingEverything;
        } catch (...) {
            // Without every title the server's categories are used as they are.
        }
        // Read off the UI thread: a complete list holds every title.
        QCoro::Task<QList<MediaCategory>> merging = computeOffThreadIf(
            everything.size() >= kReleaseListOffThread, [serverCategories, everything] {
                return mergeStreamBackedCategories(
                    serverCategories, everything, [](const Item &item) { return item.categoryId; },
                    [](const Item &item) { return item.categoryName; });
            });
        QList<MediaCategory> categories = co_await merging;
        releaseLongList(std::move(everything));
        const State *shown = previewed && token ? currentState() : nullptr;
        if (shown && sameCategories(categories, shown->categories))
            categories = shown->categories; // the same list object: the views keep their rows
        if (categories.isEmpty())
            co_return State{};
        const qint64 first = categories.constFirst().id;
        // The user moved on from the early first category: only the categories change.
        if (shown && (shown->selectedCategoryId != earlyId || shown->isSearching || !shown->searchResults.isEmpty())) {
            State next = *shown;
            next.categories = std::move(categories);
            afterLoad(ref, token);
            co_return next;
        }
        std::optional<QList<Item>> titles;
        if (earlyId == first) {
            if (earlyFailure)
                std::rethrow_exception(earlyFailure);
            titles = std::move(early);
        } else {
            QCoro::Task<QList<Item>> fetchingFirst = Traits::fetchList(ref, first);
            titles.emplace(co_await fetchingFirst);
        }
        if (token)
            afterLoad(ref, token);
        co_return Traits::loaded(categories, first, std::move(*titles));
    }

    // Work of an older build or refresh is stale once a newer one starts.
    LifetimeGuard m_loadGuard;
    LifetimeGuard m_selectGuard;

    // Frees a state's long lists on a worker.
    static void releaseState(State state)
    {
        if (Traits::titles(state).size() >= kReleaseListOffThread
            || state.searchResults.source().size() >= kReleaseListOffThread)
            releaseOffThread(std::move(state));
    }

private:
    // The complete list; `done` is set once it is in or failed.
    static QCoro::Task<QList<Item>> fetchMarkingDone(Ref ref, std::shared_ptr<bool> done)
    {
        try {
            QCoro::Task<QList<Item>> fetching = Traits::fetchList(ref, std::nullopt);
            QList<Item> items = co_await fetching;
            *done = true;
            co_return items;
        } catch (...) {
            *done = true;
            throw;
        }
    }

    static bool sameCategories(const QList<MediaCategory> &a, const QList<MediaCategory> &b)
    {
        return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const MediaCategory &x, const MediaCategory &y) {
            return x.id == y.id && x.name == y.name;
        });
    }

    void syncModels()
    {
        const State *s = currentState();
        // What the models showed: once they follow the new state, these may be the last owners.
        QList<Item> shownTitles = m_titlesModel.items();
        m_categoriesModel.setItems(s ? s->categories : QList<MediaCategory>());
        m_titlesModel.setItems(s ? Traits::titles(*s) : QList<Item>());
        releaseLongList(std::move(shownTitles));
    }

    std::optional<QString> m_account;
    MediaCategoryListModel m_categoriesModel;
    typename Traits::ListModel m_titlesModel;
};
