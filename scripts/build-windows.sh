#!/usr/bin/env bash
# Cross-builds the 32-bit Windows programs into build/win32 with MinGW-w64, linked statically:
# finder.exe (build/win32/finder/finder.exe), the test programs and the benchmark drivers. Does
# its own set-up on a fresh Debian 12 machine.
# Usage: scripts/build-windows.sh [target ...]   (every target by default)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build windows

toolchain=$PWD/cmake/toolchain-mingw-i686.cmake
gtest=$PWD/build/win32-gtest
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

# GoogleTest from Debian's own sources, cross-built once.
if [ ! -f "$gtest/prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$gtest/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest/prefix" >/dev/null
  cmake --build "$gtest/build" -j "$jobs" >/dev/null
  cmake --install "$gtest/build" >/dev/null
fi

cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_FIND_ROOT_PATH="$gtest/prefix" -DKVN_BUILD_WINDOW=ON -DKVN_BUILD_BENCH=ON >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build/win32 -j "$jobs" "${targets[@]}"
