#!/usr/bin/env bash
# A worker's uncaught exception under Wine: the error box shows its message, and once the box is
# closed the program ends with exit code 1.
# Usage: UnhandledException.sh PROGRAM_EXE DRIVER_EXE   (skips, code 77, without a display)
set -euo pipefail
program=$1 driver=$2
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }

wine "$program" &
program_pid=$!
message=$(wine "$driver" dismiss "$(basename "$program" .exe)" | tr -d '\r')
status=0
wait "$program_pid" || status=$?
[ "$message" = "the worker failed" ] || { echo "the box said: '$message'"; exit 1; }
[ "$status" -eq 1 ] || { echo "the program ended with code $status, not 1"; exit 1; }
echo "the error box showed the message and the program ended with code 1"
