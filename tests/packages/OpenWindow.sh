#!/usr/bin/env bash
# Opens the finder window from the given program on the display that xvfb-run made, checks its
# size, saves it as installed-finder.xwd and presses Exit where the button stands: the program must
# end with exit code 0. Usage: OpenWindow.sh PROGRAM
set -euo pipefail
program=$1
"$program" &
pid=$!
window=$(timeout 30 xdotool search --sync --name '^Korvane File Finder Component Example$' | head -n 1)
info=$(xwininfo -id "$window")
if ! grep -q "Width: 626" <<<"$info" || ! grep -q "Height: 461" <<<"$info"; then
  echo "FAIL: the window is not 626 x 461: $info"
  exit 1
fi
echo "ok: the installed program opened its window, 626 x 461"
sleep 1
xwd -id "$window" -silent >installed-finder.xwd
# The middle of Exit: left 542, top 428, 75 by 25.
xdotool mousemove --window "$window" 579 440 click 1
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: Exit ended the program with exit code $status"
  exit 1
fi
echo "ok: Exit ended the installed program with exit code 0"
