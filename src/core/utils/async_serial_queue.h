#pragma once

#include <QtGlobal>

#include <coroutine>
#include <deque>
#include <memory>

// Serialises asynchronous read-modify-write sequences of one store: a holder of the lock runs
// alone; others wait in arrival order. Use on one thread.
//
//     const auto lock = co_await m_queue.lock();   // released when `lock` goes out of scope
//     auto list = co_await read(); ...; co_await write(list);
class AsyncSerialQueue {
    struct State {
        bool busy = false;
        std::deque<std::coroutine_handle<>> waiters;
    };

public:
    class Lock {
    public:
        Lock() = default;
        explicit Lock(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {}
        Lock(Lock &&other) noexcept
            : m_state(std::move(other.m_state))
        {}
        Lock &operator=(Lock &&other) noexcept
        {
            if (this != &other) {
                release();
                m_state = std::move(other.m_state);
            }
            return *this;
        }
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;
        ~Lock() { release(); }

        void release()
        {
            const auto state = std::move(m_state);
            if (!state)
                return;
            if (state->waiters.empty()) {
                state->busy = false;
                return;
            }
            // Hand the lock straight to the next waiter.
            const auto next = state->waiters.front();
            state->waiters.pop_front();
            next.resume();
        }

    private:
        std::shared_ptr<State> m_state;
    };

    struct LockAwaiter {
        std::shared_ptr<State> state;
        bool await_ready()
        {
            if (state->busy)
                return false;
            state->busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        Lock await_resume() { return Lock(state); }
    };

    [[nodiscard]] LockAwaiter lock() { return LockAwaiter{m_state}; }
    [[nodiscard]] bool isBusy() const { return m_state->busy; }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
