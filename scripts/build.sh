#!/bin/sh
# Configures and builds farimg into build/ (or $FARIMG_BUILD): the DLL, farimg.exe,
# the example host and every test suite. FARIMG_TESTING=OFF leaves the tests out
# (the demo's build: the DLL, farimg.exe, the example host and the sample filter).
# FARIMG_ARCHS lists the architectures, comma-separated: i686 (the default) and
# x86_64. Each is built from the same sources with its own toolchain file in a
# folder of its own: i686 into the build folder, x86-64 into its win64/ (or
# $FARIMG_BUILD_WIN64).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FARIMG_BUILD:-$here/build}
testing=${FARIMG_TESTING:-ON}
archs=${FARIMG_ARCHS:-i686}
jobs=$(nproc 2>/dev/null || echo 2)

# The build folder of an architecture.
arch_build() {
    case $1 in
        i686) echo "$build" ;;
        x86_64) echo "${FARIMG_BUILD_WIN64:-$build/win64}" ;;
    esac
}

for arch in $(echo "$archs" | tr ',' ' '); do
    case $arch in
        i686 | x86_64) ;;
        *)
            echo "build: FARIMG_ARCHS lists i686 and x86_64, not '$arch'" >&2
            exit 2
            ;;
    esac
done

for arch in $(echo "$archs" | tr ',' ' '); do
    dir=$(arch_build "$arch")
    # Configured every time (quick once cached): each source folder's .cpp files are
    # checked against its sources.cmake at configure time, so a file that appeared
    # since the last run must be seen.
    if [ -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$here" -B "$dir" -DBUILD_TESTING="$testing" >/dev/null
    else
        cmake -S "$here" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/$arch-w64-mingw32.cmake" \
            -DBUILD_TESTING="$testing" >/dev/null
    fi
    cmake --build "$dir" -j "$jobs" -- --no-print-directory
done
