#!/bin/sh
# Configures and builds farimg (DLL, farimg.exe, tests) into build/ (or $FARIMG_BUILD).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FARIMG_BUILD:-$here/build}
jobs=$(nproc 2>/dev/null || echo 2)

# Configured every time (quick once cached): each source folder's .cpp files are
# checked against its sources.cmake at configure time, so a file that appeared
# since the last run must be seen.
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" >/dev/null
else
    cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i686-w64-mingw32.cmake" >/dev/null
fi
cmake --build "$build" -j "$jobs" -- --no-print-directory
