#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy at the root) over the project's C++ sources, using the compile
# commands of the build folders in ORVANE_TIDY_BUILDS (default "build", the optimised build made by
# scripts/build.sh first; CI gives "build-asan build": the tests are built in the sanitizer build
# only, the benchmarks in the optimised one). A file in several folders is checked with the first
# folder's command. Any finding fails.
# Extra arguments narrow the files (regular expressions over paths): a batch file of the build is
# checked when it or a source it includes matches.
# The core library and the grouped tests are compiled in batches (cmake/OrvaneUnity.cmake): their
# batch files are what is checked, and the sources they include are reported like headers. A full
# run joins up to eight batches of one target into one file (build/tidy/batches/), so the Qt headers
# are parsed and matched once for all of them; a joined file that does not compile (two folders
# with the same file-local name) is checked batch by batch instead. The batches of generated QML
# code hold no project code and are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
db="build/tidy"
mkdir -p "$db"
# clang does not know GCC's -fcoroutines (C++20 coroutines need no flag there) nor the GCC-only
# warning switches; compiler warnings are the build's business, not clang-tidy's.
read -r -a builds <<< "${ORVANE_TIDY_BUILDS:-build}"
for b in "${builds[@]}"; do
    sed -e 's/ -fcoroutines//g' -e 's/ -Wno-dangling-pointer//g' -e 's/ -Wno-maybe-uninitialized//g' \
        -e 's/ -Werror//g' "$b/compile_commands.json" > "$db/build_commands_${b//\//_}.json"
done
# Sources included by the batch files are checked as headers; generated files in the build folder
# are not the project's.
ORVANE_TIDY_ROOT="$root" ORVANE_TIDY_DB="$db" ORVANE_JOBS="${ORVANE_JOBS:-$(nproc)}" \
ORVANE_TIDY_BUILDS="${builds[*]}" \
python3 - "$@" <<'PY' || status=$?
import concurrent.futures, json, os, re, shutil, subprocess, sys

root = os.environ["ORVANE_TIDY_ROOT"]
db = os.path.join(root, os.environ["ORVANE_TIDY_DB"])
jobs = int(os.environ["ORVANE_JOBS"])
batch_limit = 8
header_filter = f"^{re.escape(root)}/(src|tests|bench)/.*\\.(h|cpp)$"
own_source = re.compile(f"^{re.escape(root)}/(src|tests|bench)/.*\\.cpp$")
unity_batch = re.compile(f"^{re.escape(root)}/[^/]+/(tests/)?CMakeFiles/([^/]*)\\.dir/Unity/unity_(.*)\\.cxx$")
include_line = re.compile(r'^#include "(.*)"', re.M)

commands, files = [], set()
for build in os.environ["ORVANE_TIDY_BUILDS"].split():
    with open(os.path.join(db, f"build_commands_{build.replace('/', '_')}.json")) as f:
        for entry in json.load(f):
            # One target's batch files have the same name in every build folder.
            m = unity_batch.match(entry["file"])
            key = m.group(2) + "/" + m.group(3) if m else entry["file"]
            if key not in files:
                files.add(key)
                commands.append(entry)

def included(path):
    with open(path) as f:
        return include_line.findall(f.read())

narrow = [re.compile(a) for a in sys.argv[1:]]
plain, batches = [], {}
seen_grouped_main = False
for entry in commands:
    path = entry["file"]
    m = unity_batch.match(path)
    if m:
        if m.group(3).startswith("build_"):
            continue  # generated QML code
        # Every test program has the same batch of the grouped main: one is enough.
        if m.group(3).startswith("tests_grouped_"):
            if seen_grouped_main:
                continue
            seen_grouped_main = True
        if narrow and not any(r.search(p) for r in narrow for p in [path] + included(path)):
            continue
        batches.setdefault(m.group(2), []).append(entry)
    elif own_source.match(path) and (not narrow or any(r.search(path) for r in narrow)):
        plain.append(entry)

batch_dir = os.path.join(db, "batches")
shutil.rmtree(batch_dir, ignore_errors=True)
os.makedirs(batch_dir)
units = [(e, []) for e in plain]
for target, entries in sorted(batches.items()):
    if narrow:
        units += [(e, []) for e in entries]
        continue
    for i in range(0, len(entries), batch_limit):
        part = entries[i:i + batch_limit]
        if len(part) == 1:
            units.append((part[0], []))
            continue
        joined = os.path.join(batch_dir, f"{target}_{i // batch_limit}.cxx")
        with open(joined, "w") as f:
            for e in part:
                f.write("".join(f'#include "{p}"\n' for p in included(e["file"])))
        first = part[0]
        command = first["command"].replace(first["file"], joined)
        units.append(({"directory": first["directory"], "command": command, "file": joined}, part))

with open(os.path.join(db, "compile_commands.json"), "w") as f:
    json.dump([u[0] for u in units] + [e for u in units for e in u[1]], f)

def tidy(entry):
    run = subprocess.run(["clang-tidy", "-p", db, "-quiet", f"-header-filter={header_filter}", entry["file"]],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return run.returncode, run.stdout

def check(unit):
    entry, parts = unit
    status, out = tidy(entry)
    if parts and "[clang-diagnostic-error]" in out:
        results = [tidy(p) for p in parts]
        status = max(r[0] for r in results)
        out = "".join(r[1] for r in results)
    return status, f"== {entry['file']}\n{out}" + ("" if out.endswith("\n") or not out else "\n")

worst = 0
with open(os.path.join(db, "tidy.log"), "w") as log, \
        concurrent.futures.ThreadPoolExecutor(max(1, jobs)) as pool:
    # The largest units first, so that no long one starts last.
    order = sorted(units, key=lambda u: -max(1, len(u[1])))
    for status, out in pool.map(check, order):
        worst = max(worst, status)
        log.write(re.sub(r"\x1b\[[0-9;]*m", "", out))
print(f"clang-tidy: {len(units)} files checked", file=sys.stderr)
sys.exit(1 if worst else 0)
PY
grep -E '^/.*: (warning|error): ' "$db/tidy.log" | sort -u || true
if [ "${status:-0}" -ne 0 ] || grep -qE '^/.*: (warning|error): ' "$db/tidy.log"; then
    echo "clang-tidy found problems (full output: $db/tidy.log)" >&2
    exit 1
fi
echo "clang-tidy: clean"
