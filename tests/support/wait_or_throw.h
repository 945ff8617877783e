#pragma once

// Waiting for a task from a test or a fuzz target. QCoro::waitFor never returns when the task
// throws (its loop is never quit): these wait for the task and rethrow its failure on the
// caller's stack instead.

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace TestSupport {

namespace WaitDetail {

template <typename T>
QCoro::Task<std::optional<T>> captured(QCoro::Task<T> task, std::exception_ptr *error)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> capturedVoid(QCoro::Task<> task, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}

} // namespace WaitDetail

template <typename T>
T waitOrThrow(QCoro::Task<T> task)
{
    std::exception_ptr error;
    QCoro::Task<std::optional<T>> waiting = WaitDetail::captured<T>(std::move(task), &error);
    std::optional<T> result = QCoro::waitFor(waiting);
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void waitOrThrow(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::Task<bool> waiting = WaitDetail::capturedVoid(std::move(task), &error);
    (void)QCoro::waitFor(waiting);
    if (error)
        std::rethrow_exception(error);
}

} // namespace TestSupport
