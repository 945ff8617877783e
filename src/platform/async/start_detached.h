#pragma once

// Starts a coroutine that nobody awaits (a QML click, a timer, a listener) and logs what it
// throws, instead of letting QCoro drop the exception silently:
//
//     Q_INVOKABLE void refresh() { startDetached(reload(), u"MoviesController"); }
//
// The failure is written as "[Tag] <what> failed: <message>" through logDebug, so credentials in
// the message are masked. ProviderDisposedException (the container went away while the task
// waited) is expected during shutdown and is not logged. The task runs on as a detached
// coroutine; it must check its own liveness after every co_await (LifetimeToken).

#include <QCoroTask>
#include <QString>
#include <QStringView>

#include <exception>
#include <utility>

namespace async_detail {
// Logs the failure held by `error`, unless it is a ProviderDisposedException.
void logDetachedFailure(const QString &tag, const QString &what, std::exception_ptr error);

template <typename T>
QCoro::Task<> runDetached(QCoro::Task<T> task, QString tag, QString what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        logDetachedFailure(tag, what, std::current_exception());
    }
}
} // namespace async_detail

// `what` names the operation in the log line ("task" when empty).
template <typename T>
void startDetached(QCoro::Task<T> task, QStringView tag, QStringView what = {})
{
    // Named first: GCC 12 destroys temporaries of a coroutine call's arguments twice.
    QString tagText = tag.toString();
    QString whatText = what.isEmpty() ? QStringLiteral("task") : what.toString();
    QCoro::Task<> runner = async_detail::runDetached<T>(std::move(task), std::move(tagText), std::move(whatText));
    // Dropping the runner leaves the coroutine running; it frees itself when it ends.
    (void)runner;
}
