#!/usr/bin/env bash
# Runs the engine and host-layer tests under AddressSanitizer + UndefinedBehaviorSanitizer and
# under ThreadSanitizer. Any report fails the run. Usage: scripts/sanitize.sh [asan] [tsan]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
jobs=$(nproc)
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(asan tsan)
for preset in "${presets[@]}"; do
  cmake --preset "$preset" -DKVN_BUILD_WINDOW=OFF >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" -L 'rtl|search'
done
