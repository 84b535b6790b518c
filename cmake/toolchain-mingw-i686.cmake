# Cross-builds the 32-bit Windows programs with Debian's MinGW-w64, posix thread variant (the win32
# variant has no std::thread, and the plain compiler names point to it when both are installed).
# Everything is linked statically, so an exe needs no runtime DLL. Programs built for the target run
# under Wine wherever CMake runs them (ctest, test discovery).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

# Target libraries and packages come only from the MinGW tree and from the roots that the caller
# adds (such as a cross-built GoogleTest); build tools come from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Without Wine the programs still build; only running them needs it.
find_program(KVN_WINE wine)
if(KVN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KVN_WINE})
endif()
# Tests are listed when ctest runs them, so that building needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
