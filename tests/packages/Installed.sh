#!/usr/bin/env bash
# Runs as root inside a fresh Debian 12 root (scripts/test-packages.sh), in the folder that holds
# the Debian packages and the consumer project: installs the packages with apt-get as a user
# would, checks the desktop entry and icon, opens the installed program's window on Xvfb, where
# Exit must end it with exit code 0, and builds and runs the consumer project against the
# installed development package.
set -euo pipefail
cd "$(dirname "$0")"
export DEBIAN_FRONTEND=noninteractive

apt-get update -qq
apt-get install -y -qq ./*.deb >/dev/null
echo "ok: apt-get installed $(ls -1 ./*.deb | xargs -n 1 basename | tr '\n' ' ')"
# What the test itself needs, apart from what the packages brought in.
apt-get install -y -qq xvfb xauth xdotool x11-utils x11-apps desktop-file-utils g++ cmake make \
  >/dev/null

desktop=/usr/share/applications/finder.desktop
desktop-file-validate "$desktop"
[ -f /usr/share/icons/hicolor/scalable/apps/finder.svg ]
[ -f /usr/share/wine/fonts/ms_sans_serif.ttf ]
program=$(sed -n 's/^Exec=//p' "$desktop")
command -v "$program" >/dev/null
echo "ok: the desktop entry is valid, its icon and the window's face are installed, Exec=$program runs $(command -v "$program")"

xvfb-run -a -s "-screen 0 1024x768x24" bash OpenWindow.sh "$program"

cmake -S consumer -B /tmp/consumer-build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build /tmp/consumer-build >/dev/null
/tmp/consumer-build/consumer
echo "ok: the consumer project built against the installed development package and ran"
