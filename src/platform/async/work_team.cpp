/*
 * Spreads the indexes of a loop over the calling thread and helpers borrowed from a pool. run()
 * publishes the loop under the mutex, takes indexes itself through work(), then waits for the
 * helpers that joined. Between loops helpers sleep in helperLoop() until m_loop changes, holding
 * their pool threads until the destructor stops them. The fields describe one loop at a time, so
 * run() calls must not overlap.
 */
#include "platform/async/work_team.h"

#include "platform/async/thread_handover.h"

#include <QThread>

#include <algorithm>
#include <functional>

QThreadPool &WorkTeam::helperPool()
{
    static QThreadPool pool;
    static const bool once = [] {
        // Two below the ideal count, but at least one: 8 gives 6, 2 gives 1.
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
        if (!startHandedOver(*m_pool, [this] { helperLoop(); }, true))
            break;
        ++m_helpers;
    }
    // Helpers the pool refused are not asked for again by later loops.
    m_wantedHelpers = 0;
}

WorkTeam::~WorkTeam()
{
    if (m_helpers == 0)
        return;
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    // Helpers wait for m_loop to change, so m_stopping alone would not wake them.
    ++m_loop;
    m_helperWake.notify_all();
    // Each helper counts itself out under the lock as the last thing it does here.
    m_driverWake.wait(lock, [this] { return m_left == m_helpers; });
}

void WorkTeam::run(int count, Body body, void *callable)
{
    if (count <= 0)
        return;
    if (count > 1 && m_wantedHelpers > 0)
        startHelpers();
    // A loop of one index, or a team without helpers, runs on this thread alone.
    const bool shared = count > 1 && m_helpers > 0;
    {
        const std::lock_guard lock(m_mutex);
        m_body = body;
        m_callable = callable;
        m_count = count;
        m_error = nullptr;
        m_errorIndex = -1;
        m_next.store(0, std::memory_order_relaxed);
        if (shared) {
            ++m_loop;
            m_open = true;
            m_helperWake.notify_all();
        }
    }
    work();
    std::exception_ptr error;
    {
        std::unique_lock lock(m_mutex);
        // Every index is taken: helpers that join now would find none.
        m_open = false;
        // A helper still in work() reads m_body and m_count, which the next run() overwrites.
        m_driverWake.wait(lock, [this] { return m_active == 0; });
        error = std::exchange(m_error, nullptr);
    }
    if (error)
        std::rethrow_exception(error);
}

void WorkTeam::work()
{
    for (int i = m_next.fetch_add(1, std::memory_order_relaxed); i < m_count;
         i = m_next.fetch_add(1, std::memory_order_relaxed)) {
        try {
            m_body(m_callable, i);
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            // The lowest failing index wins: if 7 throws before 3, the error of 3 is kept.
            // Remaining indexes still run.
            if (m_errorIndex < 0 || i < m_errorIndex) {
                m_errorIndex = i;
                m_error = std::current_exception();
            }
        }
    }
}

void WorkTeam::helperLoop()
{
    std::unique_lock lock(m_mutex);
    // The first loop is number 1, so a helper starting late still sees it as new.
    for (std::uint64_t seen = 0;;) {
        m_helperWake.wait(lock, [this, seen] { return m_loop != seen; });
        seen = m_loop;
        if (m_stopping) {
            ++m_left;
            m_driverWake.notify_all();
            return;
        }
        // Woken after the loop ended: nothing left to take.
        if (!m_open)
            continue;
        ++m_active;
        lock.unlock();
        work();
        lock.lock();
        if (--m_active == 0 && !m_open)
            m_driverWake.notify_all();
    }
}
