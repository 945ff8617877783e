/*
 * Holds catalogue requests open until a test answers them, which puts the order of the replies in
 * the test's hands. record() logs a request, stores a Deferred under its name and returns a task
 * waiting on it. categories(), movies() and their siblings find that Deferred by name, and
 * resolve() or reject() resumes the waiting code at once. Copies of a Deferred share one state,
 * which ties the copy a test holds to the stored one. useFakeCatalogue() connects a container to
 * the repository and to the test's account.
 */
#pragma once

// Test doubles for the library controllers: a catalogue repository whose every request waits
// until the test answers it, and a signed-in account the test switches.

#include "domain/repositories/xtream_repository.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/library_session.h"
#include "presentation/controllers/providers.h"
#include "presentation/models/title_rows.h"

#include <QStringList>
#include <QtTest>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// A result the test completes by hand; the waiting coroutine resumes inside resolve()/reject().
template <typename T>
class Deferred {
    // Shared by the copies of a Deferred and by the coroutines waiting on it. Once `done` is set,
    // either `value` or `error` is filled.
    struct State {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };
    // Does not suspend when the answer is already there. The raw pointer is kept valid by the
    // shared_ptr that wait() holds in its own frame.
    struct Awaiter {
        State *state = nullptr;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

public:
    [[nodiscard]] QCoro::Task<T> wait() const
    {
        // Copied into the coroutine frame because the Deferred may be moved or destroyed while the
        // coroutine is suspended; after this line `this` is not used again.
        const std::shared_ptr<State> state = m_state;
        Awaiter awaiter{state.get()};
        co_await awaiter;
        // The error has to be tested first, since `value` is empty after reject(). The value is
        // copied out, so several waiters can each receive it.
        if (state->error)
            std::rethrow_exception(state->error);
        co_return *state->value;
    }
    void resolve(T value)
    {
        // A failed QVERIFY2 leaves the function, so the first answer stands and nobody is resumed
        // twice.
        QVERIFY2(!m_state->done, "answered twice");
        m_state->value.emplace(std::move(value));
        finish();
    }
    // The exception is stored with the static type E, so pass the concrete class; passing a base
    // reference would slice it and change which catch clause matches.
    template <typename E>
    void reject(E error)
    {
        QVERIFY2(!m_state->done, "answered twice");
        m_state->error = std::make_exception_ptr(std::move(error));
        finish();
    }
    [[nodiscard]] bool isDone() const { return m_state->done; }

private:
    void finish()
    {
        // Set before resuming, so that resumed code asking for pending() no longer finds this
        // request. The waiters are moved to a local list first, so the loop does not depend on
        // this object if a resumed coroutine drops it.
        m_state->done = true;
        const auto waiters = std::exchange(m_state->waiters, {});
        for (auto h : waiters)
            h.resume();
    }
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Requests are named "movie-categories", "movies", "movies cat=3", "movies search=text",
// "series-categories", "series", "series cat=3", "detail 5", "movie detail 5".
class FakeCatalogueRepository final : public XtreamRepository {
public:
    // One request with the name it is looked up by. Answered calls stay in their list and are
    // skipped through isDone().
    template <typename T>
    struct Call {
        QString name;
        Deferred<T> reply;
    };

    // The account methods throw at the call, so a library controller that reaches for them shows
    // up at once.
    QCoro::Task<AuthSession> authenticate(AuthCredentials, HttpCancelToken) override
    {
        throw std::logic_error("unused");
    }
    QCoro::Task<std::optional<AuthSession>> restoreSession() override { throw std::logic_error("unused"); }
    QCoro::Task<> logout() override { throw std::logic_error("unused"); }
    QCoro::Task<QList<AuthCredentials>> getSavedAccounts() override { throw std::logic_error("unused"); }
    QCoro::Task<> removeAccount(AuthCredentials) override { throw std::logic_error("unused"); }
    QCoro::Task<> clearCache() override
    {
        // Logged only: it completes immediately and therefore never appears in pending().
        m_requests.append(QStringLiteral("clear-cache"));
        co_return;
    }

    QCoro::Task<QList<MediaCategory>> getMovieCategories() override { return record(m_categories, "movie-categories"); }
    QCoro::Task<QList<MediaCategory>> getSeriesCategories() override
    {
        return record(m_categories, "series-categories");
    }
    QCoro::Task<QList<MovieItem>> getMovies(std::optional<qint64> categoryId, std::optional<QString> search) override
    {
        // The category comes before the search text, so category 3 with search "abc" is named
        // "movies cat=3 search=abc".
        QString name = QStringLiteral("movies");
        if (categoryId)
            name += QStringLiteral(" cat=%1").arg(*categoryId);
        if (search)
            name += QStringLiteral(" search=") + *search;
        return record(m_movies, name);
    }
    QCoro::Task<MovieItem> getMovieDetail(qint64 movieId) override
    {
        return record(m_movieDetails, QStringLiteral("movie detail %1").arg(movieId));
    }
    QCoro::Task<QList<SeriesItem>> getSeries(std::optional<qint64> categoryId) override
    {
        return record(m_series,
                      categoryId ? QStringLiteral("series cat=%1").arg(*categoryId) : QStringLiteral("series"));
    }
    QCoro::Task<SeriesDetail> getSeriesDetail(qint64 seriesId) override
    {
        return record(m_details, QStringLiteral("detail %1").arg(seriesId));
    }

    // Names of every request made so far, in order.
    [[nodiscard]] QStringList requests() const { return m_requests; }
    // Names of the requests not answered yet, in order.
    [[nodiscard]] QStringList pending() const
    {
        // Grouped by result type in the order below, and in request order only within a group: a
        // movies request made before a categories request still comes after it.
        QStringList out;
        collectPending(m_categories, out);
        collectPending(m_movies, out);
        collectPending(m_series, out);
        collectPending(m_details, out);
        collectPending(m_movieDetails, out);
        return out;
    }
    [[nodiscard]] int pendingCount(const QString &name) const { return int(pending().count(name)); }

    // The oldest unanswered request of that name (fails the test when there is none).
    Deferred<QList<MediaCategory>> categories(const QString &name) { return take(m_categories, name); }
    Deferred<QList<MovieItem>> movies(const QString &name) { return take(m_movies, name); }
    Deferred<QList<SeriesItem>> series(const QString &name) { return take(m_series, name); }
    Deferred<SeriesDetail> detail(const QString &name) { return take(m_details, name); }
    Deferred<MovieItem> movieDetail(const QString &name) { return take(m_movieDetails, name); }

private:
    // The task runs up to its first suspension inside wait(), which has copied the shared state by
    // then. A later push_back may therefore move the stored calls without disturbing the waiting
    // coroutine.
    template <typename T>
    QCoro::Task<T> record(std::vector<Call<T>> &calls, const QString &name)
    {
        m_requests.append(name);
        calls.push_back(Call<T>{name, Deferred<T>()});
        return calls.back().reply.wait();
    }
    template <typename T>
    Deferred<T> take(std::vector<Call<T>> &calls, const QString &name)
    {
        for (auto &call : calls) {
            // Of two equal requests the older is returned until it is answered, so resolve the
            // first before asking for the second.
            if (call.name == name && !call.reply.isDone())
                return call.reply;
        }
        qWarning() << "no pending request" << name << "; pending:" << pending();
        // QFAIL contains a bare return, which does not fit a function returning a Deferred, hence
        // the lambda. The caller then gets a fresh Deferred that nobody waits on, so answering it
        // has no effect on the controller.
        [] { QFAIL("missing request"); }();
        return Deferred<T>();
    }
    template <typename T>
    static void collectPending(const std::vector<Call<T>> &calls, QStringList &out)
    {
        for (const auto &call : calls) {
            if (!call.reply.isDone())
                out.append(call.name);
        }
    }

    QStringList m_requests;
    std::vector<Call<QList<MediaCategory>>> m_categories;
    std::vector<Call<QList<MovieItem>>> m_movies;
    std::vector<Call<QList<SeriesItem>>> m_series;
    std::vector<Call<SeriesDetail>> m_details;
    std::vector<Call<MovieItem>> m_movieDetails;
};

// The user name of the signed-in account; empty when nobody is signed in.
inline const StateProvider<QString> testAccountProvider{QString()};

// Sessions differ only in the user name, so that name alone tells one test account from another.
inline AuthSession sessionFor(const QString &user)
{
    AuthSession session;
    session.credentials = AuthCredentials{QStringLiteral("http://tv.example"), user, QStringLiteral("secret")};
    session.status = QStringLiteral("Active");
    return session;
}

// A container whose libraries use `repository` and follow testAccountProvider.
inline void useFakeCatalogue(ProviderContainer &container, const std::shared_ptr<FakeCatalogueRepository> &repository)
{
    container.overrideWithValue(xtreamRepositoryProvider, std::shared_ptr<XtreamRepository>(repository));
    container.overrideWith(librarySessionProvider, [](Ref ref) -> QCoro::Task<std::optional<AuthSession>> {
        // Watched rather than read once, so that changing the test account computes the session
        // again; an empty name gives no session, as after signing out.
        const QString user = ref.watch(testAccountProvider);
        if (user.isEmpty())
            co_return std::nullopt;
        co_return sessionFor(user);
    });
}

// Sets just the fields the tests compare; the others keep the defaults of MovieItem.
inline MovieItem movie(qint64 id, const QString &title, std::optional<qint64> categoryId = std::nullopt,
                       std::optional<QString> categoryName = std::nullopt)
{
    MovieItem m;
    m.id = id;
    m.title = title;
    m.categoryId = categoryId;
    m.categoryName = std::move(categoryName);
    return m;
}

inline SeriesItem seriesItem(qint64 id, const QString &title, const QString &plot = {},
                             std::optional<qint64> categoryId = std::nullopt)
{
    SeriesItem s;
    s.id = id;
    s.title = title;
    s.plot = plot;
    s.categoryId = categoryId;
    return s;
}

// Reduces a list to its titles in the same order, so that one comparison checks both content and
// order.
template <typename Item>
QStringList titlesOf(const QList<Item> &items)
{
    QStringList out;
    for (const Item &item : items)
        out.append(item.title);
    return out;
}

// Goes through toList() to the overload above, so paged rows and plain lists are compared in the
// same form.
template <typename Item>
QStringList titlesOf(const TitleRows<Item> &rows)
{
    return titlesOf(rows.toList());
}
