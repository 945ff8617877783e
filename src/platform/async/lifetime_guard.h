#pragma once

// Guards coroutines that run inside an object which may be destroyed, or whose work may be
// superseded, while they wait:
//
//     class LiveTvController : public QObject {
//         ...
//         LifetimeGuard m_guard;                      // declare it last: it dies first
//     };
//
//     QCoro::Task<> LiveTvController::load()
//     {
//         const LifetimeToken token = m_guard.renew();  // a newer load() makes this one stale
//         auto channels = co_await m_service.fetch();
//         if (!token) co_return;                        // destroyed or superseded: drop the result
//         ...
//     }
//
// Tokens outlive the guard safely. Use them on the owner's thread.

#include <QtGlobal>

#include <memory>

struct LifetimeGuardState {
    bool alive = true;
    quint64 generation = 0;
};

class LifetimeToken {
public:
    LifetimeToken() = default;
    LifetimeToken(std::shared_ptr<const LifetimeGuardState> state, quint64 generation)
        : m_state(std::move(state))
        , m_generation(generation)
    {}

    // The owner has not been destroyed.
    [[nodiscard]] bool isAlive() const { return m_state && m_state->alive; }
    // The owner is alive and no renew()/invalidate() happened since this token was taken.
    [[nodiscard]] bool isCurrent() const { return isAlive() && m_state->generation == m_generation; }
    [[nodiscard]] quint64 generation() const { return m_generation; }
    explicit operator bool() const { return isCurrent(); }

private:
    std::shared_ptr<const LifetimeGuardState> m_state;
    quint64 m_generation = 0;
};

class LifetimeGuard {
public:
    LifetimeGuard()
        : m_state(std::make_shared<LifetimeGuardState>())
    {}
    ~LifetimeGuard() { m_state->alive = false; }
    LifetimeGuard(const LifetimeGuard &) = delete;
    LifetimeGuard &operator=(const LifetimeGuard &) = delete;

    // A token for the current generation.
    [[nodiscard]] LifetimeToken token() const { return {m_state, m_state->generation}; }
    // Starts a new generation (older tokens become stale) and returns its token.
    [[nodiscard]] LifetimeToken renew()
    {
        ++m_state->generation;
        return token();
    }
    // Makes every outstanding token stale, e.g. on dispose or a session change.
    void invalidate() { ++m_state->generation; }
    // Marks the owner as gone before its destructor runs (a dispose() step); cannot be undone.
    void dispose()
    {
        m_state->alive = false;
        ++m_state->generation;
    }
    [[nodiscard]] quint64 generation() const { return m_state->generation; }

private:
    std::shared_ptr<LifetimeGuardState> m_state;
};
