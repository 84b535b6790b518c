#!/usr/bin/env bash
# Installs the Debian packages that a task needs, when any is missing: apt-get as root, through
# sudo otherwise; without sudo (a fresh Debian 12 has none) it names the packages to install and
# stops. Usage: scripts/deps.sh build|window|test|bench|fuzz|windows|wine|package|fresh ...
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
    package) packages+=(dpkg-dev file) ;;
    fresh) packages+=(debootstrap unzip imagemagick) ;;
    *) echo "deps.sh: unknown group '$need'" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# wine32 is an i386 package: Debian offers it only once the architecture is added.
foreign=()
if [[ " ${missing[*]} " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  foreign=(i386)
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  {
    echo "These Debian packages are missing: ${missing[*]}"
    echo "There is no sudo to install them with. Either run this command as root, or have root run:"
    [ ${#foreign[@]} -eq 0 ] || echo "  dpkg --add-architecture i386"
    echo "  apt-get update && apt-get install ${missing[*]}"
  } >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
[ ${#foreign[@]} -eq 0 ] || "${as_root[@]}" dpkg --add-architecture i386
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
