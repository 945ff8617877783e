#!/usr/bin/env bash
# Configures and builds the application, the tests and the benchmarks.
# ORVANE_PRESET picks the configure preset (CMakePresets.json): "default" (optimised with debug
# info, in build/), "asan" (Debug with the address and undefined-behaviour sanitizers, in
# build-asan/), "debug" (build-debug/), "release" (build-release/). Extra arguments go to
# `cmake --build`, e.g. `--target orvane`. ORVANE_JOBS caps the parallel jobs (default: all cores).
# ORVANE_WERROR=ON turns warnings in the project's own code into errors (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${ORVANE_PRESET:-default}"
dir=build
if [ "$preset" != default ]; then
    dir="build-$preset"
fi
# Configuring again is quick and keeps an older build folder on the preset's settings.
cmake --preset "$preset" -DORVANE_WERROR="${ORVANE_WERROR:-OFF}" > /dev/null
cmake --build "$dir" --parallel "${ORVANE_JOBS:-$(nproc)}" "$@"
