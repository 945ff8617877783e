#pragma once

// Lets the event loop run (paint, input, network) before the coroutine goes on:
//
//     for (...) { parseChunk(); co_await yieldToEventLoop(); }
//
// The continuation is posted through the clock, so under a VirtualClock it runs on
// runPending()/advance() (and on the event loop).

#include "platform/async/clock.h"

#include <QCoroTask>

[[nodiscard]] QCoro::Task<> yieldToEventLoop(Clock &clock = Clock::instance());
