#!/usr/bin/env bash
# finder.exe under Wine as a user would use it: a search for a text in a tree on drive C, its
# results and icon read from the window, a screenshot, then Exit, which must end the program with
# code 0.
# Usage: EndToEnd.sh FINDER_EXE DRIVER_EXE SCREENSHOT.png   (skips, code 77, without a display)
set -euo pipefail
finder=$1 driver=$2 screenshot=$3
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }
: "${WINEPREFIX:?the Wine prefix must be named}"

tree=$WINEPREFIX/drive_c/kvn-e2e
rm -rf "$tree"
mkdir -p "$tree/sub"
printf 'a line with pellorn in it\n' >"$tree/a.txt"
printf 'nothing here\n' >"$tree/b.txt"
printf 'PELLORN in capitals\n' >"$tree/sub/c.txt"
printf 'pellorn, but not a text file\n' >"$tree/d.dat"
trap 'rm -rf "$tree"' EXIT

wine "$finder" &
finder_pid=$!
found=$(wine "$driver" search | tr -d '\r')
# Wine hands the window's icon to X; the folder's face colour (#f6cf55) marks the program's own.
window=$(xdotool search --name '^Korvane File Finder Component Example$' | head -n 1)
icon=$(xprop -id "$window" -notype 32x _NET_WM_ICON)
import -window root "$screenshot"
wine "$driver" exit
status=0
wait "$finder_pid" || status=$?

expected=$'C:\\kvn-e2e\\a.txt\nC:\\kvn-e2e\\sub\\c.txt\nSearching in: C:\\kvn-e2e\\sub'
if [ "$found" != "$expected" ]; then
  printf 'results differ\n--- expected\n%s\n--- found\n%s\n' "$expected" "$found"
  exit 1
fi
[ "$status" -eq 0 ] || { echo "finder.exe ended with code $status"; exit 1; }
grep -q 0xfff6cf55 <<<"$icon" || { echo "the window does not show the program's icon: $icon"; exit 1; }
echo "finder.exe showed its icon, found both files and ended with code 0; screenshot: $screenshot"
