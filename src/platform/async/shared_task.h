#pragma once

// One computation, many awaiters.
//
//     SharedTask<Catalogue> m_inFlight;
//     if (!m_inFlight.isValid() || m_inFlight.isFinished()) m_inFlight = SharedTask(loadCatalogue());
//     const Catalogue catalogue = co_await m_inFlight;      // every awaiter gets its own copy
//
// The computation starts once, when the SharedTask is made from it. Awaiters that arrive while
// it runs are resumed in arrival order when it finishes; awaiters that arrive later get the
// result (or the failure, rethrown) at once. Copies of a SharedTask share the computation, and
// dropping every copy does not stop it. Use it on one thread.

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace async_detail {

template <typename T>
struct SharedTaskState {
    bool finished = false;
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
};

template <typename T>
QCoro::Task<> driveSharedTask(std::shared_ptr<SharedTaskState<T>> state, QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            state->value.emplace();
        } else {
            state->value.emplace(co_await task);
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finished = true;
    // A resumed awaiter may add or drop awaiters: resume a snapshot.
    const auto waiters = std::exchange(state->waiters, {});
    for (auto handle : waiters)
        handle.resume();
}

} // namespace async_detail

template <typename T = void>
class SharedTask {
public:
    SharedTask() = default;
    explicit SharedTask(QCoro::Task<T> task)
        : m_state(std::make_shared<async_detail::SharedTaskState<T>>())
    {
        async_detail::driveSharedTask<T>(m_state, std::move(task));
    }

    // False for a default-constructed SharedTask, which must not be awaited.
    [[nodiscard]] bool isValid() const { return m_state != nullptr; }
    [[nodiscard]] bool isFinished() const { return m_state && m_state->finished; }
    [[nodiscard]] bool hasFailed() const { return isFinished() && m_state->error != nullptr; }
    // Number of coroutines waiting for the result right now.
    [[nodiscard]] int waiterCount() const { return m_state ? int(m_state->waiters.size()) : 0; }

    auto operator co_await() const
    {
        // A plain pointer keeps the awaiter trivially destructible (GCC 12 destroys a temporary
        // awaiter twice when await_resume throws); the awaited SharedTask outlives the await.
        struct Awaiter {
            async_detail::SharedTaskState<T> *state = nullptr;

            bool await_ready() const noexcept { return state->finished; }
            void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
            T await_resume() const
            {
                if (state->error)
                    std::rethrow_exception(state->error);
                if constexpr (!std::is_void_v<T>)
                    return *state->value;
            }
        };
        Q_ASSERT(m_state);
        return Awaiter{m_state.get()};
    }

    // The result as a task of its own, for code that needs a QCoro::Task.
    [[nodiscard]] QCoro::Task<T> task() const
    {
        const SharedTask self = *this;
        if constexpr (std::is_void_v<T>) {
            co_await self;
        } else {
            co_return co_await self;
        }
    }

private:
    std::shared_ptr<async_detail::SharedTaskState<T>> m_state;
};
