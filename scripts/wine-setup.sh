#!/usr/bin/env bash
# Makes ready what running the Windows programs under the 32-bit Wine needs, on a fresh Debian 12
# machine: the packages, and the prefix build/win32/wine, made once. Prints the prefix's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build windows wine >&2

# A prefix of its own, made without Mono and Gecko, which the programs do not need and which
# would otherwise be offered in a dialog. The window's font, "MS Sans Serif", comes from Wine's
# fonts, which a fresh prefix does not hold.
export WINEPREFIX=$PWD/build/win32/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Its parent must be there: Wine makes the prefix but not the folders above it (a fresh clone
# has no build folder yet).
mkdir -p "$(dirname "$WINEPREFIX")"
if [ ! -f "$WINEPREFIX/system.reg" ]; then wineboot --init >/dev/null 2>&1; fi
cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
echo "$WINEPREFIX"
