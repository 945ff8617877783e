#pragma once

// Pure computations over big lists run on a worker thread, small ones at once:
//
//     const auto index = co_await computeOffThreadIf(items.size() >= 5000, [items] { return build(items); });
//
// The function must not throw and must touch only what it captured by value (implicitly shared
// Qt values are safe to read from the worker). The coroutine resumes on the caller's thread.

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

template <typename F>
QCoro::Task<std::invoke_result_t<F>> computeOffThreadIf(bool offThread, F fn)
{
    if (!offThread)
        co_return fn();
    QFuture<std::invoke_result_t<F>> running = QtConcurrent::run(std::move(fn));
    co_return co_await running;
}
