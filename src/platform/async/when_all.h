#pragma once

// Waiting for several coroutines at once.
//
//     QCoro::Task<QList<Category>> categoriesLoad = loadCategories();
//     QCoro::Task<QList<Stream>> streamsLoad = loadStreams();
//     auto both = whenAll(std::move(categoriesLoad), std::move(streamsLoad));
//     auto [categories, streams] = co_await std::move(both);
//     QList<Movie> pages = co_await whenAll(std::move(pageTasks));   // results in task order
//
// whenAll always waits until every task has finished, also when one fails early, so nothing the
// tasks touch is still in use when it returns; then it rethrows the failure that happened first
// (in time) and drops the other results. A void task's slot in the tuple is std::monostate.

#include <QCoroTask>
#include <QList>

#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace async_detail {

template <typename T>
using WhenAllValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

struct WhenAllState {
    std::size_t remaining = 0;
    std::exception_ptr firstError;
    std::coroutine_handle<> waiter;

    void finishOne(std::exception_ptr error)
    {
        if (error && !firstError)
            firstError = error;
        if (--remaining == 0) {
            if (auto handle = std::exchange(waiter, nullptr))
                handle.resume();
        }
    }
};

struct WhenAllAwaiter {
    std::shared_ptr<WhenAllState> state;

    bool await_ready() const noexcept { return state->remaining == 0; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
    void await_resume() const
    {
        if (state->firstError)
            std::rethrow_exception(state->firstError);
    }
};

// `keep` holds the storage that `slot` points into.
template <typename T, typename Keep>
QCoro::Task<> driveWhenAllOne(std::shared_ptr<WhenAllState> state, QCoro::Task<T> task,
                              std::optional<WhenAllValue<T>> *slot, std::shared_ptr<Keep> keep)
{
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            slot->emplace();
        } else {
            slot->emplace(co_await task);
        }
    } catch (...) {
        error = std::current_exception();
    }
    (void)keep;
    state->finishOne(error);
}

} // namespace async_detail

template <typename T>
using WhenAllListResult = std::conditional_t<std::is_void_v<T>, void, QList<T>>;

template <typename T>
QCoro::Task<WhenAllListResult<T>> whenAll(std::vector<QCoro::Task<T>> tasks)
{
    using Cells = std::vector<std::optional<async_detail::WhenAllValue<T>>>;
    auto state = std::make_shared<async_detail::WhenAllState>();
    auto cells = std::make_shared<Cells>(tasks.size());
    state->remaining = tasks.size();
    for (std::size_t i = 0; i < tasks.size(); ++i)
        async_detail::driveWhenAllOne<T>(state, std::move(tasks[i]), &(*cells)[i], cells);
    async_detail::WhenAllAwaiter awaiter{state};
    co_await awaiter;
    if constexpr (!std::is_void_v<T>) {
        QList<T> results;
        results.reserve(qsizetype(cells->size()));
        for (auto &slot : *cells)
            results.push_back(std::move(*slot));
        co_return results;
    }
}

template <typename... Ts>
requires(sizeof...(Ts)
         >= 1) QCoro::Task<std::tuple<async_detail::WhenAllValue<Ts>...>> whenAll(QCoro::Task<Ts>... tasks)
{
    using Cells = std::tuple<std::optional<async_detail::WhenAllValue<Ts>>...>;
    auto state = std::make_shared<async_detail::WhenAllState>();
    auto cells = std::make_shared<Cells>();
    state->remaining = sizeof...(Ts);
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (async_detail::driveWhenAllOne<Ts>(state, std::move(tasks), &std::get<I>(*cells), cells), ...);
    }
    (std::index_sequence_for<Ts...>{});
    async_detail::WhenAllAwaiter awaiter{state};
    co_await awaiter;
    co_return std::apply(
        [](auto &...slot) { return std::tuple<async_detail::WhenAllValue<Ts>...>(std::move(*slot)...); }, *cells);
}
