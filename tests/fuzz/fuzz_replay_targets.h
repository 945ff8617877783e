#pragma once

#include <cstddef>
#include <cstdint>

// One fuzz target's entry function, under the target's name (fuzz_<name>).
struct FuzzReplayTarget {
    const char *name;
    int (*entry)(const uint8_t *data, size_t size);
};

extern const FuzzReplayTarget kFuzzReplayTargets[];
extern const size_t kFuzzReplayTargetCount;
