#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang, ASan + UBSan) and runs each for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS [TARGET...]]; 20 s per target by default, every target by default
# (CI), e.g. scripts/fuzz.sh 600 for a longer run. Each target starts from its kept inputs in
# fuzz/corpus/<target>/ and grows a working corpus in build/fuzz/corpus/<target>/, which is kept
# between runs and never committed. A crash, a broken property or a timeout fails the run; the
# input is written to build/fuzz/crashes/<target>/, to be kept as fuzz/corpus/<target>/crash-*
# once fixed, where the corpus replay test runs it in every build (each run starts that folder anew).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build fuzz
seconds=${1:-20}
targets=("${@:2}")

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
if [ ${#targets[@]} -eq 0 ]; then
  for program in build/fuzz/fuzz/*Fuzz; do targets+=("$(basename "$program")"); done
fi

failed=0
for target in "${targets[@]}"; do
  work=build/fuzz/corpus/$target crashes=build/fuzz/crashes/$target log=build/fuzz/logs/$target.log
  rm -rf "$crashes"
  mkdir -p "$work" "$crashes" "$(dirname "$log")"
  status=0
  "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$crashes/" "$work" "fuzz/corpus/$target" \
    >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  found=$(find "$crashes" -type f | wc -l)
  echo "$target: ${runs:-0} executions in ${seconds} s, exit status $status, ${found} inputs in $crashes"
  if [ "$status" -ne 0 ]; then
    failed=1
    tail -n 40 "$log"
  fi
done
exit "$failed"
