#pragma once

// Pure computations over big lists run on a worker thread, small ones at once:
//
//     const auto index = co_await computeOffThreadIf(items.size() >= 5000, [items] { return build(items); });
//
// The function must not throw and must touch only what it captured by value (implicitly shared
// Qt values are safe to read from the worker). The coroutine resumes on the caller's thread.

#include "platform/async/thread_handover.h"

#include <QCoroFuture>
#include <QCoroTask>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

template <typename F>
QCoro::Task<std::invoke_result_t<F>> computeOffThreadIf(bool offThread, F fn)
{
    using Result = std::invoke_result_t<F>;
    if (!offThread)
        co_return fn();
    auto out = std::make_shared<std::optional<Result>>();
    QFuture<void> running = runHandedOver([out, fn = std::move(fn)]() mutable { out->emplace(fn()); }, out.get());
    co_await running;
    takeOver(out.get());
    co_return std::move(**out);
}

// Drops `value` on a worker thread: a big list whose last reference it holds is freed there,
// not on the caller's thread. Other references keep it alive as usual.
template <typename T>
void releaseOffThread(T value)
{
    startHandedOver(*QThreadPool::globalInstance(), [held = std::move(value)]() mutable {
        const T released = std::move(held);
        Q_UNUSED(released)
    });
}
