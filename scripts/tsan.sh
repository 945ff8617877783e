#!/usr/bin/env bash
# Builds the parallel code with the thread sanitizer in build-tsan/ (the "tsan" preset: the readers
# of cmake/OrvaneReaderSources.cmake as the core, none of the views) with the tests that its
# ORVANE_TEST_FILTER keeps (the playlist reader, the work team and the replay of the reader fuzz
# target), and runs them. Any report fails the run. ORVANE_JOBS caps the parallel jobs (default:
# all cores); extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tsan -DORVANE_WERROR="${ORVANE_WERROR:-OFF}" > /dev/null
cmake --build build-tsan --parallel "${ORVANE_JOBS:-$(nproc)}"
# A report ends the test with an exit status, not an abort: QtTest's crash handler would fork a
# debugger, and a fork under the sanitizer's locks can hang.
export TSAN_OPTIONS="halt_on_error=1:abort_on_error=0:exitcode=66:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"
export QTEST_DISABLE_STACKTRACE=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-tsan --output-on-failure --timeout 600 "$@"
