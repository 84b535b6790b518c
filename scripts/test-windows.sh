#!/usr/bin/env bash
# Cross-builds everything for 32-bit Windows and runs every test under the 32-bit Wine, on a
# virtual display, printing ctest's summary. Does its own set-up on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(bash scripts/wine-setup.sh)
bash scripts/build-windows.sh
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
# A persistent wineserver spares every test program Wine's start-up.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  wineserver -p
  # Wine'"'"'s own services start once, here, rather than in a race between the first tests.
  wineboot >/dev/null 2>&1
  status=0
  ctest --test-dir build/win32 -j "$1" --output-on-failure || status=$?
  # Under load, Wine now and then dies of a segmentation fault as a test program exits, after its
  # tests passed. What failed runs once more, alone; it must pass then.
  if [ "$status" -ne 0 ]; then
    echo "some tests failed under Wine; they run once more, one at a time:"
    status=0
    ctest --test-dir build/win32 --rerun-failed --output-on-failure || status=$?
  fi
  wineserver -k
  exit $status' ctest-under-wine "$jobs"
