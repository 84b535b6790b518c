#!/usr/bin/env bash
# The finder end to end under Xvfb, as a user would use it (EndToEnd.py does the work on its own
# session bus, for the accessibility tree). Exits 77, which ctest takes as skipped, when a tool
# that it needs is missing. Usage: EndToEnd.sh path/to/finder screenshot.png
set -u
for tool in Xvfb xdotool xwininfo xprop import dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "skipped: at-spi2-core is not installed"; exit 77; }
# pyatspi belongs to the system's Python, which another python3 on the PATH may hide.
python=
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import pyatspi' 2>/dev/null; then python=$candidate; break; fi
done
[ -n "$python" ] || { echo "skipped: python3-pyatspi is not installed"; exit 77; }
exec dbus-run-session -- "$python" "$(dirname "$0")/EndToEnd.py" "$@"
