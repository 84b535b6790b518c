#!/usr/bin/env bash
# The benchmarks, bench/run.py (see bench/README.md), after their own set-up on a fresh Debian 12
# machine: the build tools, Qt for the window's benchmark, Google Benchmark, Python and the tools
# compared. Every option goes on to run.py, e.g. scripts/bench.sh --tree small --rounds 3
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build window bench
exec python3 bench/run.py "$@"
