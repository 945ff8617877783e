#pragma once

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <type_traits>
#include <utility>

// The calling thread and a few helper threads of a pool that run one parallel loop after
// another: forEach(count, fn) calls fn(0) ... fn(count - 1) across them, each thread taking the
// next index when it is done with one (the cores of a machine do not all run at one speed, and
// a faster one takes more). The helpers are started once, by the first loop of more than one
// index, and sleep between loops: nothing spins. A helper joins a loop only while indices are
// left; the loop ends once the calling thread has run out of indices and every helper that
// joined is done, so a helper the system has not scheduled yet delays nothing. One thread drives
// the team; forEach() is not reentrant.
class WorkTeam {
public:
    // A team of up to `helpers` helpers on free threads of `pool` (fewer when it has no more
    // free when they are started).
    WorkTeam(QThreadPool &pool, int helpers);
    // Ends the helpers and waits until none of them touches the team any more.
    ~WorkTeam();
    // The pool that catalogue loads take their helpers from: with the thread that asks, one
    // thread fewer than the machine has cores, so that a load on every core leaves one to the
    // UI thread.
    static QThreadPool &helperPool();
    WorkTeam(const WorkTeam &) = delete;
    WorkTeam &operator=(const WorkTeam &) = delete;

    // Returns once every index is done. The exception of the lowest index that threw is
    // rethrown here, after all the others have ended.
    template <typename Fn>
    void forEach(int count, Fn &&fn)
    {
        using Callable = std::remove_reference_t<Fn>;
        run(
            count, [](void *callable, int index) { (*static_cast<Callable *>(callable))(index); },
            const_cast<void *>(static_cast<const void *>(std::addressof(fn))));
    }

private:
    using Body = void (*)(void *, int);

    void run(int count, Body body, void *callable);
    void startHelpers();
    void helperLoop();
    // Takes indices of the current loop until none is left.
    void work();

    // The current loop, written by the driving thread under the lock before it opens the loop.
    Body m_body = nullptr;
    void *m_callable = nullptr;
    int m_count = 0;
    std::atomic<int> m_next{0};
    std::exception_ptr m_error;
    int m_errorIndex = -1;

    QThreadPool *m_pool = nullptr;
    int m_wantedHelpers = 0;
    int m_helpers = 0;

    // Guards everything below, and the error above.
    std::mutex m_mutex;
    std::condition_variable m_helperWake;
    std::condition_variable m_driverWake;
    // The number of the current loop; helpers wait for it to change.
    std::uint64_t m_loop = 0;
    // Whether helpers may still join the current loop.
    bool m_open = false;
    // Helpers working in the current loop.
    int m_active = 0;
    bool m_stopping = false;
    // Helpers that have left for good.
    int m_left = 0;
};
