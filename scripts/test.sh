#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test twice: in the optimised build users run
# (build/, RelWithDebInfo) and in a Debug build with the address and undefined-behaviour sanitizers
# (build-asan/). Exits non-zero on any failure or sanitizer report.
# ORVANE_TEST_PRESETS="default" runs one of them only; extra arguments go to ctest (e.g. -R json).
# The optimised build is also checked with qmllint and clang-tidy (scripts/tidy.sh); ORVANE_LINT=0 skips that.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check_includes.sh
# Warnings in the project's own code fail the run.
export ORVANE_WERROR="${ORVANE_WERROR:-ON}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export TZ="${TZ:-UTC}"
read -r -a presets <<< "${ORVANE_TEST_PRESETS:-default asan}"
for preset in "${presets[@]}"; do
    dir=build
    if [ "$preset" != default ]; then
        dir="build-$preset"
    fi
    echo "== $preset: build"
    ORVANE_PRESET="$preset" scripts/build.sh
    if [ "$preset" = default ] && [ "${ORVANE_LINT:-1}" = 1 ]; then
        echo "== qmllint"
        cmake --build build --target orvane_core_qmllint
        echo "== clang-tidy"
        scripts/tidy.sh
    fi
    echo "== $preset: tests"
    log="$dir/Testing/suite.log"
    mkdir -p "$dir/Testing"
    # Tests that need real OpenGL (tst_gl_*) switch to xcb on the X server xvfb-run provides.
    xvfb-run -a -s "-screen 0 1280x720x24" \
        ctest --test-dir "$dir" --output-on-failure --no-tests=error --parallel "${ORVANE_JOBS:-$(nproc)}" \
        --output-log "$log" "$@"
    # A sanitizer report fails the run even where it did not stop the test that printed it.
    if grep -nE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log"; then
        echo "sanitizer report in $log" >&2
        exit 1
    fi
    if [ "$preset" = default ]; then
        build/bench/bench_smoke --benchmark_min_time=0.01 > /dev/null 2>&1
    fi
done
