#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with Clang (in build-fuzz/), replays every target's seed
# corpus (fuzz/corpus/<name>/), then fuzzes the targets side by side for ORVANE_FUZZ_SECONDS
# seconds each (60 by default; 0 replays only). Inputs found while fuzzing are kept in
# build-fuzz/corpus/<name>/, the checked-in seeds are never changed; fuzz/dict/<name>.dict, where
# there is one, gives the words of the format. A crash, a sanitizer report or an input slower than
# ORVANE_FUZZ_INPUT_TIMEOUT seconds (5) is saved in build-fuzz/findings/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${ORVANE_FUZZ_SECONDS:-60}"
# Line tables are all a report needs, and cost far less to compile than full debug info.
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" > /dev/null
cmake --build build-fuzz --parallel "${ORVANE_JOBS:-$(nproc)}"
# The toolkit keeps allocations for the life of the process; leaks are not what these look for.
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
mkdir -p build-fuzz/findings build-fuzz/logs
names=()
pids=()
for target in build-fuzz/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    name="$(basename "$target")"
    seeds="fuzz/corpus/${name#fuzz_}"
    found="build-fuzz/corpus/${name#fuzz_}"
    mkdir -p "$found"
    options=(-timeout="${ORVANE_FUZZ_INPUT_TIMEOUT:-5}" -rss_limit_mb=2048 -max_len=65536
             -artifact_prefix="build-fuzz/findings/$name-" -print_final_stats=1)
    if [ -f "fuzz/dict/${name#fuzz_}.dict" ]; then
        options+=(-dict="fuzz/dict/${name#fuzz_}.dict")
    fi
    log="build-fuzz/logs/$name.log"
    (
        echo "== $name: replaying $seeds"
        "$target" "${options[@]}" -runs=0 "$seeds" 2>&1 | tail -n 3
        if [ "${PIPESTATUS[0]}" -ne 0 ]; then
            exit 1
        fi
        if [ "$seconds" -gt 0 ]; then
            echo "== $name: fuzzing for ${seconds} s"
            "$target" "${options[@]}" -max_total_time="$seconds" "$found" "$seeds" 2>&1 | tail -n 12
            exit "${PIPESTATUS[0]}"
        fi
    ) > "$log" 2>&1 &
    names+=("$name")
    pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
    status=0
    wait "${pids[$i]}" || status=$?
    cat "build-fuzz/logs/${names[$i]}.log"
    if [ "$status" -ne 0 ]; then
        echo "${names[$i]} failed (status $status)" >&2
        failed=1
    fi
done
exit "$failed"
