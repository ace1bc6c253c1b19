#!/bin/sh
# A host project outside farimg, as its developer builds one against the
# installed tree: the tree is copied to a folder of another name first (the
# package files must hold no path of the place they were installed to), then
# outside_project/ is configured with find_package(farimg CONFIG), built and run
# under Wine from its own folder, where $<TARGET_RUNTIME_DLLS> must have put
# farimg.dll: with the project's toolchain file (main.c through libfarimg.dll.a)
# and with one that links the MSVC way (through farimg.lib). Then main.c is
# compiled with the flags of `pkg-config farimg` and run with the tree's bin/ on
# the DLL search path.
#   outside_project.sh PREFIX WORK
# With the environment of release_test.sh. Prints ok:/FAIL: lines; exits 1 on
# any failure.
set -u
prefix=${1:?usage: outside_project.sh PREFIX WORK}
work=${2:?usage: outside_project.sh PREFIX WORK}
: "${CMAKE:?}" "${SOURCE:?}" "${VERSION:?}" "${LAUNCHER:?}" "${WINE_PREFIX:?}" "${CC:?}" "${OBJDUMP:?}" "${DLLTOOL_LLVM:?}"
failures=0
fail() {
    printf 'FAIL: %s\n' "$*"
    failures=$((failures + 1))
}
pass() { printf 'ok: %s\n' "$*"; }

# Building needs the build's own tools (make, pkg-config): the second
# platform's root, whose CMake is another version, has neither, and leaves the
# outside project to the run on the build's own machine.
cmake_version=$("$CMAKE" --version | sed -n 's/^cmake version \([0-9.]*\).*/\1/p')
if [ -n "${BUILD_CMAKE_VERSION:-}" ] && [ "$cmake_version" != "$BUILD_CMAKE_VERSION" ]; then
    echo "skip: the outside project, built by the build's CMake $BUILD_CMAKE_VERSION (this one is $cmake_version)"
    exit 0
fi

rm -rf "$work"
mkdir -p "$work"
moved=$work/farimg-moved
cp -R "$prefix" "$moved"
expected_output="DIBNumColors 16 PaletteSize 64"

# The Windows path of a Unix path under Wine (Z: is the root).
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
upper() { tr '[:lower:]' '[:upper:]'; }

# check_host WHAT EXE DLL_DIR OUTPUT: the host imports the two exports from
# farimg.dll, and its run printed the line and the path DLL_DIR/farimg.dll.
check_host() {
    imports=$("$OBJDUMP" -p "$2" | sed -n '/DLL Name: farimg.dll/,/^$/{
        /DLL Name/d
        /Member-Name/d
        s/^.*[[:space:]]\([^[:space:]][^[:space:]]*\)$/\1/p
    }' | sort | tr '\n' ' ')
    [ "$imports" = "DIBNumColors PaletteSize " ] || fail "$1: the host imports from farimg.dll: $imports"
    first=$(printf '%s\n' "$4" | sed -n 1p)
    loaded=$(printf '%s\n' "$4" | sed -n 2p | upper)
    if [ "$first" = "$expected_output" ] && [ "$loaded" = "$(windows_path "$3/farimg.dll" | upper)" ]; then
        pass "$1: $first, with $(printf '%s\n' "$4" | sed -n 2p)"
    else
        fail "$1: the host printed: $4"
    fi
}

# ---- find_package ---------------------------------------------------------------
# cmake_host WHAT TOOLCHAIN IMPLIB [CMAKE ARGUMENTS]: configures and builds the
# outside project in $work/WHAT with TOOLCHAIN against the moved tree, and checks
# it linked IMPLIB (lib/ of the moved tree) and copied farimg.dll beside the host.
# On success the host is $work/WHAT/outside_host.exe.
cmake_host() {
    what=$1 toolchain=$2 implib=$3
    shift 3
    dir=$work/$what
    if ! "$CMAKE" -S "$SOURCE/tests/release/outside_project" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_PREFIX_PATH="$moved" -DCMAKE_BUILD_TYPE=Release "$@" >"$dir.configure.log" 2>&1; then
        sed 's/^/    /' "$dir.configure.log"
        fail "$what: find_package(farimg CONFIG) against the moved tree"
        return 1
    fi
    if ! "$CMAKE" --build "$dir" >"$dir.build.log" 2>&1; then
        sed 's/^/    /' "$dir.build.log"
        fail "$what: the outside project does not build through farimg::farimg"
        return 1
    fi
    got=$(cat "$dir/runtime_dlls.txt")
    expected="$moved/lib/$implib
--
$moved/bin/farimg.dll
--
$moved/bin/libMagickCore-6.Q8-6.dll
$moved/bin/libgcc_s_dw2-1.dll
$moved/bin/libwinpthread-1.dll"
    if [ "$got" = "$expected" ]; then
        pass "$what: linked $implib; TARGET_RUNTIME_DLLS is the moved farimg.dll; farimg_MAGICKCORE_DLLS the three beside it"
    else
        fail "$what: the import library, the runtime DLLs and farimg_MAGICKCORE_DLLS are:"
        printf '%s\n' "$got" | sed 's/^/    /'
    fi
    if ! cmp -s "$dir/farimg.dll" "$moved/bin/farimg.dll"; then
        fail "$what: no copy of farimg.dll beside the host"
        return 1
    fi
    pass "$what: the build copied farimg.dll beside the host"
}

# With the project's toolchain (GCC): main.c through libfarimg.dll.a. No search
# path when it runs: the host finds farimg.dll in its own folder or not at all.
if cmake_host gnu-toolchain "$SOURCE/cmake/i686-w64-mingw32.cmake" libfarimg.dll.a; then
    out=$(cd "$work/gnu-toolchain" && "$LAUNCHER" "$WINE_PREFIX" "$work/gnu-toolchain/outside_host.exe" 2>&1 | tr -d '\r')
    check_host "gnu-toolchain" "$work/gnu-toolchain/outside_host.exe" "$work/gnu-toolchain" "$out"
fi

# With a toolchain that links the MSVC way (clang for *-windows-msvc, lld-link):
# farimg.lib. The host is release_test's probe without a C runtime, compiled
# beforehand; its exit status is DIBNumColors of a 4-bit header.
printf 'LIBRARY kernel32.dll\nEXPORTS\nExitProcess@4\n' >"$work/kernel32.def"
"$DLLTOOL_LLVM" -m i386 -k -d "$work/kernel32.def" -l "$work/kernel32.lib" &&
    "$CC" -c -O1 -ffreestanding -I"$moved/include" "$SOURCE/tests/release/msvc_probe.c" -o "$work/msvc_probe.obj" ||
    fail "the MSVC-style host's object and kernel32.lib"
if cmake_host msvc-toolchain "$SOURCE/tests/release/outside_project/msvc-style.cmake" farimg.lib \
        -DFARIMG_HOST_OBJECT="$work/msvc_probe.obj" -DFARIMG_HOST_LIBRARIES="$work/kernel32.lib"; then
    (cd "$work/msvc-toolchain" && "$LAUNCHER" "$WINE_PREFIX" "$work/msvc-toolchain/outside_host.exe")
    status=$?
    [ $status -eq 16 ] && pass "msvc-toolchain: the host ran with the farimg.dll beside it" ||
        fail "msvc-toolchain: the host exited with $status, not 16"
fi

# A version of another major number is refused: CMake names the file it
# considered with the version its version file gave.
major=${VERSION%%.*}
if "$CMAKE" -S "$SOURCE/tests/release/outside_project" -B "$work/cmake-other-major" \
        -DCMAKE_TOOLCHAIN_FILE="$SOURCE/cmake/i686-w64-mingw32.cmake" -DCMAKE_PREFIX_PATH="$moved" \
        -DFARIMG_WANTED=$((major + 1)).0 >"$work/other-major.log" 2>&1; then
    fail "find_package(farimg $((major + 1)).0) took farimg $VERSION"
elif grep -q "farimg/farimgConfig.cmake, version: $VERSION$" "$work/other-major.log"; then
    pass "find_package(farimg $((major + 1)).0) refuses farimg $VERSION"
else
    sed 's/^/    /' "$work/other-major.log"
    fail "find_package(farimg $((major + 1)).0) failed without naming the file and its version"
fi

# ---- pkg-config -----------------------------------------------------------------
pkg() { PKG_CONFIG_LIBDIR="$moved/lib/pkgconfig" PKG_CONFIG_PATH= pkg-config "$@"; }
if ! command -v pkg-config >/dev/null; then
    fail "pkg-config is not installed"
elif ! flags=$(pkg --cflags --libs farimg 2>&1); then
    fail "pkg-config farimg: $flags"
else
    modversion=$(pkg --modversion farimg)
    [ "$modversion" = "$VERSION" ] && pass "pkg-config --modversion farimg: $modversion" ||
        fail "pkg-config --modversion farimg gives '$modversion', not $VERSION"
    # Each folder the flags name, resolved, is the moved tree's.
    dirs=""
    for flag in $flags; do
        case $flag in
            -I* | -L*) dirs="$dirs ${flag%"${flag#??}"}$(cd "${flag#??}" 2>/dev/null && pwd -P)" ;;
            *) dirs="$dirs $flag" ;;
        esac
    done
    real=$(cd "$moved" && pwd -P)
    [ "$dirs" = " -I$real/include -L$real/lib -lfarimg" ] && pass "pkg-config --cflags --libs farimg: $flags" ||
        fail "pkg-config --cflags --libs farimg gives '$flags' ($dirs)"
    mkdir -p "$work/pkg-host"
    exe=$work/pkg-host/outside_host.exe
    # shellcheck disable=SC2086 # the flags are words
    if "$CC" -std=c89 -pedantic -Wall -Wextra -Werror "$SOURCE/tests/release/outside_project/main.c" $flags -o "$exe"; then
        out=$(WINEPATH="$(windows_path "$moved/bin")" "$LAUNCHER" "$WINE_PREFIX" "$exe" 2>&1 | tr -d '\r')
        check_host "pkg-config" "$exe" "$moved/bin" "$out"
    else
        fail "main.c does not build with the flags of pkg-config farimg"
    fi
fi

[ $failures -eq 0 ]
