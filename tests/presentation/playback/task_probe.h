/*
 * Runs a task without blocking the test and keeps its outcome in shared state. probe() starts the
 * task and returns a TaskProbe at once; errorText() turns a stored exception into text for
 * comparison.
 */
#pragma once

// Starts a coroutine and records how it ended, so a test can step virtual time and look.

#include "platform/async/with_timeout.h"
#include "platform/media/video_player_value.h"
#include "presentation/playback/state_error.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

template <typename T>
struct TaskProbe {
    bool done = false;
    // Void tasks store a monostate, so a filled value means success for both kinds of task.
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;

    [[nodiscard]] bool succeeded() const { return done && !error; }
    [[nodiscard]] bool failed() const { return done && error; }
};

template <typename T>
std::shared_ptr<TaskProbe<T>> probe(QCoro::Task<T> task)
{
    auto out = std::make_shared<TaskProbe<T>>();
    // Task and holder are parameters, not captures: the coroutine frame keeps its parameters,
    // while the lambda object dies at the end of this statement.
    [](QCoro::Task<T> t, std::shared_ptr<TaskProbe<T>> o) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                o->value.emplace();
            } else {
                o->value.emplace(co_await std::move(t));
            }
        } catch (...) {
            o->error = std::current_exception();
        }
        // Set after the value or error, so a finished probe has its outcome in place.
        o->done = true;
    }(std::move(task), out);
    return out;
}

// The text of a failure as the players show it.
inline QString errorText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const StateError &e) {
        return e.toString();
    } catch (const VideoPlayerException &e) {
        return e.message();
    } catch (const OperationTimeoutError &e) {
        return QStringLiteral("timeout");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}
