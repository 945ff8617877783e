#pragma once

// Our own time-outs for coroutines.
//
//     auto abort = [&] { networkReply->abort(); };
//     QCoro::Task<Reply> fetching = fetch(url);
//     QCoro::Task<Reply> bounded = withTimeout(std::move(fetching), 15s, abort);
//     Reply reply = co_await std::move(bounded);
//
// When the time runs out first, the awaiting coroutine resumes with OperationTimeoutError and
// `onTimeout` runs (abort the underlying work there). The operation itself keeps running until
// it finishes; its late result is then destroyed and a late failure is swallowed, so owning
// result types (std::unique_ptr, QByteArray, ...) release what they hold. The timer comes from
// the clock, so tests drive the time-out with a VirtualClock.

#include "platform/async/clock.h"

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

class OperationTimeoutError : public std::runtime_error {
public:
    explicit OperationTimeoutError(std::chrono::milliseconds timeout);

    [[nodiscard]] std::chrono::milliseconds timeout() const { return m_timeout; }

private:
    std::chrono::milliseconds m_timeout{0};
};

namespace async_detail {

template <typename T>
using StoredValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct TimeoutState {
    bool finished = false;
    bool timedOut = false;
    std::coroutine_handle<> waiter;
    std::optional<StoredValue<T>> value;
    std::exception_ptr error;
    TimerHandle timer;
};

template <typename T>
QCoro::Task<> driveWithTimeout(std::shared_ptr<TimeoutState<T>> state, QCoro::Task<T> task)
{
    std::optional<StoredValue<T>> value;
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            value.emplace();
        } else {
            value.emplace(co_await task);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (state->timedOut)
        co_return; // late: `value` and `error` are released here
    state->finished = true;
    state->timer.cancel();
    state->value = std::move(value);
    state->error = error;
    if (auto waiter = std::exchange(state->waiter, nullptr))
        waiter.resume();
}

// Holds a plain pointer so that it stays trivially destructible: GCC 12 destroys a temporary
// awaiter twice when await_resume throws. The state is owned by the awaiting frame.
template <typename T>
struct TimeoutAwaiter {
    TimeoutState<T> *state = nullptr;
    std::chrono::milliseconds timeout;

    bool await_ready() const noexcept { return state->finished || state->timedOut; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
    T await_resume()
    {
        if (state->timedOut)
            throw OperationTimeoutError(timeout);
        if (state->error)
            std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*state->value);
    }
};

} // namespace async_detail

template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds timeout, std::function<void()> onTimeout = {},
                           Clock &clock = Clock::instance())
{
    auto state = std::make_shared<async_detail::TimeoutState<T>>();
    async_detail::driveWithTimeout<T>(state, std::move(task));
    if (!state->finished) {
        std::weak_ptr<async_detail::TimeoutState<T>> weak = state;
        state->timer = clock.singleShot(timeout, [weak, abort = std::move(onTimeout)] {
            auto s = weak.lock();
            if (!s || s->finished)
                return;
            s->timedOut = true;
            if (abort) {
                try {
                    abort();
                } catch (...) {
                    // an abort that fails still ends the wait with the time-out
                }
            }
            if (auto waiter = std::exchange(s->waiter, nullptr))
                waiter.resume();
        });
    }
    async_detail::TimeoutAwaiter<T> awaiter{state.get(), timeout};
    // clang-tidy reads the coroutine's parameter copies as uses of the moved `onTimeout`.
    if constexpr (std::is_void_v<T>) {
        co_await awaiter; // NOLINT(bugprone-use-after-move)
    } else {
        co_return co_await awaiter; // NOLINT(bugprone-use-after-move)
    }
}

template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds timeout, Clock &clock)
{
    return withTimeout(std::move(task), timeout, {}, clock);
}
