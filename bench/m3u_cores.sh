#!/usr/bin/env bash
# The 100,000-entry playlist parse on 1, 2, 4 and 8 cores (taskset -c 0, 0-1, 0-3, 0-7), first
# with the machine as it is, then with a competing load: one busy loop pinned to each core the
# parse may use. For the parser's own choice of path, one thread and the parallel path it prints
# the wall time, the processor time of all threads and the ratio to the memchr scan of the same
# bytes (the goal: the chosen path as fast as the faster of the two; at most 10x the scan on 8
# cores). Wall times depend on what else runs on the machine: read the processor times beside
# them. Usage: bench/m3u_cores.sh [bench binary] (default build/bench/bench_m3u_parser).
set -euo pipefail
cd "$(dirname "$0")/.."
bench="${1:-build/bench/bench_m3u_parser}"
filter='BM_(MemchrScan_100k$|ParseCatalog_100k(_OneThread|_Parallel)?/)'
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
loadPids=()
stopLoad() {
    for pid in "${loadPids[@]}"; do kill "$pid" 2> /dev/null || true; done
    for pid in "${loadPids[@]}"; do wait "$pid" 2> /dev/null || true; done
    loadPids=()
}
trap 'stopLoad; rm -rf "$out"' EXIT
for load in as-is busy; do
    for cores in 0 0-1 0-3 0-7; do
        if [ "$load" = busy ]; then
            for cpu in $(seq "${cores%%-*}" "${cores##*-}"); do
                taskset -c "$cpu" sh -c 'while :; do :; done' &
                loadPids+=("$!")
            done
        fi
        taskset -c "$cores" "$bench" --benchmark_filter="$filter" --benchmark_min_time=1 \
            --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
            --benchmark_out="$out/$load-$cores.json" --benchmark_out_format=json > /dev/null 2>&1
        stopLoad
    done
done
python3 - "$out" << 'PY'
import json, os, sys
folder = sys.argv[1]
print(f"{'load':7} {'cores':5} {'benchmark':32} {'wall ms':>8} {'cpu ms':>8} {'vs scan':>8} {'threads':>7}")
for load in ("as-is", "busy"):
    for cores, n in (("0", 1), ("0-1", 2), ("0-3", 4), ("0-7", 8)):
        runs = json.load(open(os.path.join(folder, f"{load}-{cores}.json")))["benchmarks"]
        med = {r["run_name"]: r for r in runs if r.get("aggregate_name") == "median"}
        scan = med.get("BM_MemchrScan_100k", {}).get("real_time", 0)
        for name, r in sorted(med.items()):
            if name == "BM_MemchrScan_100k":
                continue
            wall = r["real_time"]
            ratio = wall / scan if scan else 0
            print(f"{load:7} {n:5} {name:32} {wall:8.1f} {r.get('cpu_ms', 0):8.1f} {ratio:8.1f} {r.get('threads', 0):7.0f}")
PY
