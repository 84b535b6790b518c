#!/usr/bin/env bash
# Builds the finder and opens its window. Does its own set-up on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build window
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target finder
exec build/release/finder/finder
