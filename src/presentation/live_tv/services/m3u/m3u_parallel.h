#pragma once

// When the playlist reader takes helper threads, and how finely it cuts its work.

#include <cstddef>

namespace m3u_detail {

struct ParallelPolicy {
    // Helpers are taken only when the helper pool and the calling thread give at least this many
    // threads on as many cores: on one core the parallel path costs more than it saves, from two
    // on it pays (its waits sleep), busy machine or not.
    int minThreads = 2;
    // Catalogues of fewer channels are sorted and built on one thread.
    std::size_t minChannels = 20000;
    // Channels per sort task and per build task on the parallel path.
    std::size_t sortTaskChannels = 4096;
    std::size_t buildTaskChannels = 1024;
};

[[nodiscard]] ParallelPolicy parallelPolicy();

// Replaces the policy of every later parse and returns the one it replaces: tests and fuzz
// targets make small inputs take the parallel path with it.
ParallelPolicy setParallelPolicyForTesting(const ParallelPolicy &policy);

} // namespace m3u_detail
