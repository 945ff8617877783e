/*
 * Suspends without a readiness check and posts the coroutine's resumption to the clock, so the
 * rest runs only when that callback does.
 */
#include "platform/async/yield_to_event_loop.h"

#include <coroutine>

namespace {

struct PostedResume {
    Clock &clock;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        clock.post([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<> yieldToEventLoop(Clock &clock)
{
    PostedResume posted{clock};
    co_await posted;
}
