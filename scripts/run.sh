#!/usr/bin/env bash
# Sets up the machine, builds and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh --target orvane
exec build/orvane "$@"
