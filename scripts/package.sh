#!/usr/bin/env bash
# Builds the packages into build/packages: the Debian packages of the finder
# (korvane-file-finder: the program, its desktop entry and icon) and of the component for
# developers (libkvnfind-dev: static libraries, headers, CMake package), and the zip of the
# 32-bit finder.exe for Windows with its readme. Does its own set-up on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build window package
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
out=$PWD/build/packages
rm -rf "$out"

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target finder rtl search
(cd build/release && cpack -B "$out" >/dev/null)

bash scripts/build-windows.sh finder
(cd build/win32 && cpack -B "$out" >/dev/null)

rm -rf "$out/_CPack_Packages"
ls -1 "$out"
