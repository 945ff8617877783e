#pragma once

#include <functional>

class VirtualClock;

namespace TestSupport {

class LogCapture;

// Waits until `done` holds, letting real sockets deliver. When nothing arrives within `waitMs`
// (and, with a log, no new log line came; nor, for up to a second more, is another of the
// process's threads waiting for the processor), virtual time jumps to the next due timer: a retry
// delay or a time-out. Gives up after `rounds` waits.
void waitWithVirtualTime(const std::function<bool()> &done, VirtualClock &clock, const LogCapture *log = nullptr,
                         int rounds = 400, int waitMs = 300);

} // namespace TestSupport
