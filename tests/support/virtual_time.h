#pragma once

#include <functional>

class VirtualClock;

namespace TestSupport {

class LogCapture;

// Waits until `done` holds, letting real sockets deliver. When nothing arrives within `waitMs`
// (counted in event-loop turns of about 10 ms, which a loaded machine stretches), with a log no
// new log line came, and (for up to a second more) no other thread of the process is waiting for
// the processor, virtual time jumps to the next due timer: a retry delay or a time-out. Gives up
// after `rounds` waits.
void waitWithVirtualTime(const std::function<bool()> &done, VirtualClock &clock, const LogCapture *log = nullptr,
                         int rounds = 400, int waitMs = 300);

} // namespace TestSupport
