#!/bin/sh
# Configures and builds farimg into build/ (or $FARIMG_BUILD): the DLL, farimg.exe,
# the example host and every test suite. FARIMG_TESTING=OFF leaves the tests out
# (the demo's build: the DLL, farimg.exe, the example host and the sample filter).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FARIMG_BUILD:-$here/build}
testing=${FARIMG_TESTING:-ON}
jobs=$(nproc 2>/dev/null || echo 2)

# Configured every time (quick once cached): each source folder's .cpp files are
# checked against its sources.cmake at configure time, so a file that appeared
# since the last run must be seen.
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DBUILD_TESTING="$testing" >/dev/null
else
    cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i686-w64-mingw32.cmake" \
        -DBUILD_TESTING="$testing" >/dev/null
fi
cmake --build "$build" -j "$jobs" -- --no-print-directory
