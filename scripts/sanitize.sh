#!/usr/bin/env bash
# Runs the engine, host-layer and window tests, and the replay of the fuzz targets' kept inputs,
# under AddressSanitizer + UndefinedBehaviorSanitizer (with its leak check), ThreadSanitizer and
# LeakSanitizer on its own. Any report fails the run; the only suppressions are ThreadSanitizer's
# for Qt, in scripts/sanitizers/tsan.supp. Usage: scripts/sanitize.sh [asan] [tsan] [lsan]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build window
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/sanitizers/tsan.supp
jobs=$(nproc)
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(asan tsan lsan)
for preset in "${presets[@]}"; do
  cmake --preset "$preset" -DKVN_BUILD_WINDOW=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" -L 'rtl|search|window|regression'
done
