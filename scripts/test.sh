#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test twice: in the optimised build users run
# (build/, RelWithDebInfo with line tables only) and in a Debug build with the address and undefined-behaviour
# sanitizers (build-asan/). Exits non-zero on any failure or sanitizer report.
# ORVANE_TEST_PRESETS="default" runs one of them only; extra arguments go to ctest (e.g. -R json).
# The optimised build is also checked with qmllint and clang-tidy (scripts/tidy.sh); ORVANE_LINT=0 skips that.
# Then the parallel code (the playlist reader, the work team and the reader fuzz target's replay)
# is built alone with the thread sanitizer (build-tsan/, the "tsan" preset: a minute or two) and
# its tests run, any race report failing the run (scripts/tsan.sh); ORVANE_TSAN_TESTS=0 skips
# that, and so do runs given CTest arguments.
# Last, the fuzz targets replay their seed corpora and fuzz for ORVANE_FUZZ_SECONDS (30) each, side
# by side (scripts/fuzz.sh); ORVANE_FUZZ=0 skips that, and so do runs given CTest arguments.
# At the end (also after a failure) it prints how long each stage took, in wall and CPU seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_names=()
stage_seconds=()
stage_cpu=()
stage_name=""
stage_start=0
stage_cpu_start=0
run_start=$(date +%s)
# CPU seconds (user + system) of every finished child so far, into cpu_now: what the stages so far
# would cost one core.
cpu_file=$(mktemp)
cpu_now=0
read_children_cpu() {
    # `times` in this shell, not in a subshell, or it reports the subshell's children.
    times > "$cpu_file"
    cpu_now=$(awk 'NR == 2 {
        n = split($0, t, " ")
        s = 0
        for (i = 1; i <= n; i++) { split(t[i], p, "m"); s += p[1] * 60 + p[2] }
        printf "%d", s
    }' "$cpu_file")
}
end_stage() {
    if [ -n "$stage_name" ]; then
        read_children_cpu
        stage_names+=("$stage_name")
        stage_seconds+=($(($(date +%s) - stage_start)))
        stage_cpu+=($((cpu_now - stage_cpu_start)))
        stage_name=""
    fi
}
stage() {
    end_stage
    stage_name="$1"
    stage_start=$(date +%s)
    read_children_cpu
    stage_cpu_start=$cpu_now
    echo "== $1"
}
print_stages() {
    local status=$?
    end_stage
    read_children_cpu
    rm -f "$cpu_file"
    echo "== stage times (seconds: wall, and CPU summed over all cores)"
    for i in "${!stage_names[@]}"; do
        printf '%8d %8d  %s\n' "${stage_seconds[$i]}" "${stage_cpu[$i]}" "${stage_names[$i]}"
    done
    printf '%8d %8d  total\n' $(($(date +%s) - run_start)) "$cpu_now"
    exit $status
}
trap print_stages EXIT

stage "setup"
scripts/setup.sh
stage "include rules"
scripts/check_includes.sh
# Warnings in the project's own code fail the run.
export ORVANE_WERROR="${ORVANE_WERROR:-ON}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export TZ="${TZ:-UTC}"
jobs="${ORVANE_JOBS:-$(nproc)}"
read -r -a presets <<< "${ORVANE_TEST_PRESETS:-default asan}"
for preset in "${presets[@]}"; do
    dir=build
    if [ "$preset" != default ]; then
        dir="build-$preset"
    fi
    stage "$preset: build"
    ORVANE_PRESET="$preset" scripts/build.sh
    if [ "$preset" = default ] && [ "${ORVANE_LINT:-1}" = 1 ]; then
        stage "qmllint"
        cmake --build build --target orvane_core_qmllint
        stage "clang-tidy"
        scripts/tidy.sh
    fi
    stage "$preset: tests"
    log="$dir/Testing/suite.log"
    mkdir -p "$dir/Testing"
    # Tests that need real OpenGL (tst_gl_*) start an X server of their own (tests/support/with_xvfb.sh).
    ctest --test-dir "$dir" --output-on-failure --no-tests=error --parallel "$jobs" \
        --output-log "$log" "$@"
    # A sanitizer report fails the run even where it did not stop the test that printed it.
    if grep -nE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log"; then
        echo "sanitizer report in $log" >&2
        exit 1
    fi
    if [ "$preset" = default ]; then
        stage "bench smoke"
        build/bench/bench_smoke --benchmark_min_time=0.01 > /dev/null 2>&1
    fi
done
fuzz_default=1
if [ $# -gt 0 ]; then
    fuzz_default=0
fi
if [ "${ORVANE_TSAN_TESTS:-$fuzz_default}" = 1 ]; then
    stage "tsan: build and tests"
    ORVANE_JOBS="$jobs" scripts/tsan.sh
fi
if [ "${ORVANE_FUZZ:-$fuzz_default}" = 1 ]; then
    stage "fuzz"
    ORVANE_FUZZ_SECONDS="${ORVANE_FUZZ_SECONDS:-30}" scripts/fuzz.sh
fi
end_stage
