#!/usr/bin/env bash
# Builds the core library and the tests of its parallel code (the playlist reader, the work team
# and the replay of the reader fuzz target: the tests that ORVANE_TEST_FILTER of the "tsan" preset
# keeps) with the thread sanitizer in build-tsan/, and runs them. Any report fails the run.
# ORVANE_JOBS caps the parallel jobs (default: all cores); extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tsan -DORVANE_WERROR="${ORVANE_WERROR:-OFF}" > /dev/null
cmake --build build-tsan --parallel "${ORVANE_JOBS:-$(nproc)}"
export TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-tsan --output-on-failure --timeout 600 "$@"
