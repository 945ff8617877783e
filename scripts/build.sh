#!/usr/bin/env bash
# Configures (once) and builds the application, the tests and the benchmarks in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/CMakeCache.txt ]; then
    cmake --preset default
fi
cmake --build build --parallel "$(nproc)" "$@"
