#include "platform/async/work_team.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// How long a helper waits awake for the next loop, and the driver for the end of one, before
// they sleep.
constexpr auto kAwakeHelper = std::chrono::milliseconds(3);
constexpr auto kAwakeDriver = std::chrono::milliseconds(1);

// Spins on `done` until it holds or `awake` has passed; true when it holds.
template <typename Done>
bool spinUntil(Done done, std::chrono::steady_clock::duration awake)
{
    const auto until = std::chrono::steady_clock::now() + awake;
    for (unsigned spins = 1;; ++spins) {
        if (done())
            return true;
        if (spins % 64 == 0 && std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::yield();
    }
}

} // namespace

QThreadPool &WorkTeam::helperPool()
{
    static QThreadPool pool;
    static const bool once = [] {
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 2));
        return true;
    }();
    Q_UNUSED(once)
    return pool;
}

WorkTeam::WorkTeam(QThreadPool &pool, int helpers)
    : m_pool(&pool)
    , m_wantedHelpers(helpers)
{}

void WorkTeam::startHelpers()
{
    for (; m_wantedHelpers > 0; --m_wantedHelpers) {
        if (!m_pool->tryStart(std::function<void()>([this] { helperLoop(); })))
            break;
        ++m_helpers;
    }
    m_wantedHelpers = 0;
}

WorkTeam::~WorkTeam()
{
    if (m_helpers == 0)
        return;
    m_done.store(0);
    m_stopping.store(true);
    m_loop.fetch_add(1);
    {
        std::unique_lock lock(m_mutex);
        m_helperWake.notify_all();
        // Each helper counts itself out under the lock as the last thing it does here.
        m_driverWake.wait(lock, [this] { return m_done.load() == m_helpers; });
    }
}

void WorkTeam::run(int count, Body body, void *callable)
{
    if (count <= 0)
        return;
    if (count > 1 && m_wantedHelpers > 0)
        startHelpers();
    m_body = body;
    m_callable = callable;
    m_count = count;
    m_error = nullptr;
    m_errorIndex = -1;
    m_next.store(0, std::memory_order_relaxed);
    // A loop of one index, or a team without helpers, runs on this thread alone.
    const bool shared = count > 1 && m_helpers > 0;
    if (shared) {
        m_done.store(0);
        m_loop.fetch_add(1);
        if (m_sleepingHelpers.load() > 0) {
            const std::lock_guard lock(m_mutex);
            m_helperWake.notify_all();
        }
    }
    work();
    const auto allDone = [this] { return m_done.load() == m_helpers; };
    if (shared && !spinUntil(allDone, kAwakeDriver)) {
        std::unique_lock lock(m_mutex);
        m_driverSleeping.store(true);
        m_driverWake.wait(lock, allDone);
        m_driverSleeping.store(false);
    }
    if (m_error) {
        const std::exception_ptr error = std::exchange(m_error, nullptr);
        std::rethrow_exception(error);
    }
}

void WorkTeam::work()
{
    for (int i = m_next.fetch_add(1, std::memory_order_relaxed); i < m_count;
         i = m_next.fetch_add(1, std::memory_order_relaxed)) {
        try {
            m_body(m_callable, i);
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            if (m_errorIndex < 0 || i < m_errorIndex) {
                m_errorIndex = i;
                m_error = std::current_exception();
            }
        }
    }
}

std::uint64_t WorkTeam::awaitLoop(std::uint64_t seen)
{
    const auto moved = [this, seen] { return m_loop.load() != seen; };
    if (!spinUntil(moved, kAwakeHelper)) {
        std::unique_lock lock(m_mutex);
        m_sleepingHelpers.fetch_add(1);
        m_helperWake.wait(lock, moved);
        m_sleepingHelpers.fetch_sub(1);
    }
    return m_loop.load();
}

void WorkTeam::helperLoop()
{
    for (std::uint64_t seen = 0;;) {
        seen = awaitLoop(seen);
        if (m_stopping.load()) {
            const std::lock_guard lock(m_mutex);
            m_done.fetch_add(1);
            m_driverWake.notify_all();
            return;
        }
        work();
        m_done.fetch_add(1);
        if (m_driverSleeping.load()) {
            const std::lock_guard lock(m_mutex);
            m_driverWake.notify_all();
        }
    }
}
