#pragma once

// Shared by the fuzz targets: one QCoreApplication for the whole run (the readers use Qt's event
// loop and worker threads), input bytes as text, and waiting for a task.

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>

void ensureFuzzApplication();

inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

inline QString fuzzText(const uint8_t *data, size_t size) { return QString::fromUtf8(fuzzBytes(data, size)); }

namespace FuzzDetail {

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

} // namespace FuzzDetail

// QCoro::waitFor never returns when the task throws (its loop is never quit): these wait for the
// task and rethrow its failure here.
template <typename T>
T fuzzWait(QCoro::Task<T> task)
{
    std::exception_ptr error;
    QCoro::Task<std::optional<T>> waiting = FuzzDetail::captured<T>(std::move(task), &error);
    std::optional<T> result = QCoro::waitFor(waiting);
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void fuzzWait(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::Task<bool> waiting = FuzzDetail::capturedVoid(std::move(task), &error);
    (void)QCoro::waitFor(waiting);
    if (error)
        std::rethrow_exception(error);
}
