#!/usr/bin/env bash
# Builds everything and runs every test (engine, host layer, window, end-to-end), printing ctest's
# summary. Does its own set-up on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build test
jobs=$(nproc)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
