#!/usr/bin/env bash
# Configures and builds the application, the tests and the benchmarks.
# ORVANE_PRESET picks the configure preset (CMakePresets.json): "default" (optimised with debug
# info, in build/), "asan" (-O1 with assertions and the address and undefined-behaviour
# sanitizers, in build-asan/), "debug" (build-debug/), "release" (build-release/). Extra arguments go to
# `cmake --build`, e.g. `--target orvane`. ORVANE_JOBS caps the parallel jobs (default: all cores).
# ORVANE_WERROR=ON turns warnings in the project's own code into errors (CI sets it).
# ORVANE_TEST_FILTER (default preset only) keeps the tests whose paths match it ("^$": none, only the
# fixtures the benchmarks use); unset, the default preset builds every test.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${ORVANE_PRESET:-default}"
dir=build
if [ "$preset" != default ]; then
    dir="build-$preset"
fi
# Configuring again is quick and keeps an older build folder on the preset's settings.
configure=(-DORVANE_WERROR="${ORVANE_WERROR:-OFF}")
if [ "$preset" = default ]; then
    configure+=(-DORVANE_TEST_FILTER="${ORVANE_TEST_FILTER:-}")
fi
cmake --preset "$preset" "${configure[@]}" > /dev/null
cmake --build "$dir" --parallel "${ORVANE_JOBS:-$(nproc)}" "$@"
