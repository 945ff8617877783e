#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test in the optimised (-O1) build with assertions and
# the address and undefined-behaviour sanitizers (build-asan/). Exits non-zero on any failure or
# sanitizer report. The optimised build users run (build/, RelWithDebInfo with line tables only) is
# built with the application, the benchmarks and the fixtures they use; its benchmarks' smoke run
# checks it. ORVANE_TEST_PRESETS="default asan" also builds and runs every test in build/ (the
# presets are run in that order); extra arguments go to ctest (e.g. -R json).
# The optimised build is checked with qmllint, and the code of both with clang-tidy
# (scripts/tidy.sh, the tests with the sanitizer build's commands); ORVANE_LINT=0 skips that.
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
# Tests spend part of their time waiting (on sockets, timers, the X server): twice as many as
# there are cores keep the processors busy.
test_jobs="${ORVANE_TEST_JOBS:-$((jobs * 2))}"
read -r -a presets <<< "${ORVANE_TEST_PRESETS:-asan}"
dir_of() {
    if [ "$1" = default ]; then echo build; else echo "build-$1"; fi
}
default_tests=0
for preset in "${presets[@]}"; do
    if [ "$preset" = default ]; then
        default_tests=1
    fi
done
stage "default: build"
if [ "$default_tests" = 1 ]; then
    ORVANE_PRESET=default scripts/build.sh
else
    ORVANE_TEST_FILTER='^$' ORVANE_PRESET=default scripts/build.sh
fi
tidy_builds=""
for preset in "${presets[@]}"; do
    if [ "$preset" != default ]; then
        stage "$preset: build"
        ORVANE_PRESET="$preset" scripts/build.sh
    fi
    tidy_builds="$tidy_builds $(dir_of "$preset")"
done
if [ "${ORVANE_LINT:-1}" = 1 ]; then
    stage "qmllint"
    cmake --build build --target orvane_core_qmllint
    stage "clang-tidy"
    ORVANE_TIDY_BUILDS="${tidy_builds# } build" scripts/tidy.sh
fi
for preset in "${presets[@]}"; do
    dir="$(dir_of "$preset")"
    stage "$preset: tests"
    log="$dir/Testing/suite.log"
    mkdir -p "$dir/Testing"
    # Tests that need real OpenGL (tst_gl_*) start an X server of their own (tests/support/with_xvfb.sh).
    ctest --test-dir "$dir" --output-on-failure --no-tests=error --parallel "$test_jobs" \
        --output-log "$log" "$@"
    # A sanitizer report fails the run even where it did not stop the test that printed it.
    if grep -nE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log"; then
        echo "sanitizer report in $log" >&2
        exit 1
    fi
done
stage "bench smoke"
build/bench/bench_smoke --benchmark_min_time=0.01 > /dev/null 2>&1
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
