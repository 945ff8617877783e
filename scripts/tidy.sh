#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy at the root) over the project's C++ sources, using the compile
# commands of the optimised build (build/, made by scripts/build.sh first). Any finding fails.
# Extra arguments narrow the files (regular expressions over paths, as run-clang-tidy takes them).
# The core library and the grouped tests are compiled in batches (cmake/OrvaneUnity.cmake): their
# batch files are what is checked, and the sources they include are reported like headers.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
db="build/tidy"
mkdir -p "$db"
# clang does not know GCC's -fcoroutines (C++20 coroutines need no flag there) nor the GCC-only
# warning switches; compiler warnings are the build's business, not clang-tidy's.
sed -e 's/ -fcoroutines//g' -e 's/ -Wno-dangling-pointer//g' -e 's/ -Wno-maybe-uninitialized//g' \
    -e 's/ -Werror//g' build/compile_commands.json > "$db/compile_commands.json"
if [ $# -eq 0 ]; then
    set -- "^$root/(src|tests|bench)/.*\.cpp$" "^$root/build/(tests/)?CMakeFiles/[^/]*\.dir/Unity/.*\.cxx$"
fi
# Sources included by the batch files are checked as headers; generated files in the build folder
# are not the project's.
run-clang-tidy -p "$db" -quiet -header-filter="^$root/(src|tests|bench)/.*\.(h|cpp)$" -j "${ORVANE_JOBS:-$(nproc)}" "$@" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' > "$db/tidy.log" \
    || status=$?
grep -E '^/.*: (warning|error): ' "$db/tidy.log" | sort -u || true
if [ "${status:-0}" -ne 0 ] || grep -qE '^/.*: (warning|error): ' "$db/tidy.log"; then
    echo "clang-tidy found problems (full output: $db/tidy.log)" >&2
    exit 1
fi
echo "clang-tidy: clean"
