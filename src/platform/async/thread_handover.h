#pragma once

// Tells the thread sanitizer of a hand-over between threads that goes through Qt's own locks
// (a thread pool's queue, a future's result), which it cannot see: what one thread wrote before
// `handOver(key)` is seen by another after its `takeOver(key)` with the same key. Nothing in
// other builds.

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <utility>

inline void handOver([[maybe_unused]] const void *key)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void *>(key));
#endif
}

inline void takeOver([[maybe_unused]] const void *key)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void *>(key));
#endif
}

// The key of every start on a pool: like the pool's own queue lock, it orders each start before
// every task taken after it.
inline const void *poolStartKey()
{
    static const char key = 0;
    return &key;
}

// Starts `task` on `pool` (false when no thread is free and `tryOnly` is set): what the caller
// wrote before is seen by the task.
template <typename F>
bool startHandedOver(QThreadPool &pool, F task, bool tryOnly = false)
{
    std::function<void()> run = [held = std::make_shared<F>(std::move(task))] {
        // First: the task's own captures were written by the starting thread.
        takeOver(poolStartKey());
        (*held)();
    };
    handOver(poolStartKey());
    if (tryOnly)
        return pool.tryStart(std::move(run));
    pool.start(std::move(run));
    return true;
}

// Runs `fn` on the global pool; the future finishes after it. What it wrote is seen by a
// caller that calls `takeOver(key)` once the future has finished.
template <typename F>
QFuture<void> runHandedOver(F fn, const void *key)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    startHandedOver(*QThreadPool::globalInstance(), [promise, key, fn = std::move(fn)]() mutable {
        fn();
        handOver(key);
        promise->finish();
    });
    return future;
}
