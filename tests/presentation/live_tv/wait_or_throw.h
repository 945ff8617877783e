#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

// QCoro::waitFor loses an exception thrown by the task (its loop never quits); these wait for
// the task and rethrow its failure on the caller's stack instead.
namespace LiveTvTest {

template <typename T>
QCoro::Task<std::optional<T>> captured(QCoro::Task<T> task, std::exception_ptr &error)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> capturedVoid(QCoro::Task<> task, std::exception_ptr &error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    co_return true;
}

template <typename T>
T waitOrThrow(QCoro::Task<T> &&task)
{
    std::exception_ptr error;
    std::optional<T> result = QCoro::waitFor(captured<T>(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void waitOrThrow(QCoro::Task<> &&task)
{
    std::exception_ptr error;
    QCoro::waitFor(capturedVoid(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

} // namespace LiveTvTest
