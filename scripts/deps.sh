#!/usr/bin/env bash
# Installs the Debian packages that a task needs, when any is missing: apt-get as root, through
# sudo otherwise. Usage: scripts/deps.sh build|window|test|bench|fuzz|windows|wine ...
set -euo pipefail

packages=()
for need in "$@"; do
  case "$need" in
    build) packages+=(g++ cmake make libgtest-dev) ;;
    window) packages+=(qt6-base-dev fonts-wine) ;;
    test) packages+=(qt6-base-dev fonts-wine xvfb xauth xdotool x11-utils imagemagick
                     python3-pyatspi at-spi2-core dbus) ;;
    bench) packages+=(libbenchmark-dev findutils grep ripgrep fd-find python3 time) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    windows) packages+=(g++-mingw-w64-i686-posix) ;;
    wine) packages+=(wine wine32:i386 fonts-wine xvfb xauth xdotool x11-utils imagemagick) ;;
    *) echo "deps.sh: unknown group '$need'" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
