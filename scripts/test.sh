#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export TZ="${TZ:-UTC}"
# Tests that need real OpenGL (tst_gl_*) switch to xcb on the X server xvfb-run provides.
xvfb-run -a -s "-screen 0 1280x720x24" \
    ctest --test-dir build --output-on-failure --no-tests=error --parallel "$(nproc)" "$@"
build/bench/bench_smoke --benchmark_min_time=0.01 > /dev/null 2>&1
