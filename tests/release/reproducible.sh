#!/bin/sh
# reproducible.sh PACKAGES WORK: builds the release a second time, from the same
# source in another build folder (another path, later), and checks that its
# zips are the zips in PACKAGES (made from the first build), byte for byte. On a
# difference it names each member that differs, or that only one zip holds.
# Only what the zips need is built: the DLL, farimg.exe and the import
# libraries, without the tests.
# Settings from the environment, as release_test.sh has them: CMAKE, CPACK,
# SOURCE, VERSION, BUILD (the first build, for its configuration), ARCH (its
# architecture: the second build takes the same toolchain file).
set -u
export LC_ALL=C
: "${CMAKE:?}" "${CPACK:?}" "${SOURCE:?}" "${VERSION:?}" "${BUILD:?}" "${ARCH:?}"
. "$SOURCE/tests/release/arch.sh"
packages=$1
work=$2
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

second=$work/second-build-of-farimg
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }
if ! "$CMAKE" -S "$SOURCE" -B "$second" -DCMAKE_TOOLCHAIN_FILE="$SOURCE/cmake/$ARCH-w64-mingw32.cmake" \
        -DCMAKE_BUILD_TYPE="$(cache_value CMAKE_BUILD_TYPE)" \
        -DFARIMG_IMAGEMAGICK_DIR="$(cache_value FARIMG_IMAGEMAGICK_DIR)" -DBUILD_TESTING=OFF \
        >"$work/second-configure.log" 2>&1 ||
   ! "$CMAKE" --build "$second" -j "$(nproc 2>/dev/null || echo 2)" \
        --target farimg farimg_tool farimg_msvc_implib farimg_mingw_implib >"$work/second-build.log" 2>&1; then
    tail -n 30 "$work/second-configure.log" "$work/second-build.log" 2>/dev/null
    echo "FAIL: the second build of the release"
    exit 1
fi
# The install the package makes builds nothing more: the targets above are all
# it installs.
if ! "$CPACK" --config "$second/CPackConfig.cmake" -B "$work/second-package" >"$work/second-cpack.log" 2>&1; then
    cat "$work/second-cpack.log"
    echo "FAIL: cpack of the second build"
    exit 1
fi

for zip in $package.zip $package-debug.zip; do
    first=$packages/$zip
    again=$work/second-package/$zip
    if [ ! -f "$first" ] || [ ! -f "$again" ]; then
        fail "$zip is missing from one of the two builds"
        continue
    fi
    if cmp -s "$first" "$again"; then
        echo "ok: $zip of a second build in another folder is the same, byte for byte ($(wc -c <"$first") bytes)"
        continue
    fi
    fail "$zip of the second build differs from the first's"
    rm -rf "$work/differ"
    mkdir -p "$work/differ/first" "$work/differ/again"
    (cd "$work/differ/first" && "$CMAKE" -E tar xf "$first")
    (cd "$work/differ/again" && "$CMAKE" -E tar xf "$again")
    members=$( (cd "$work/differ/first" && find . -type f; cd "$work/differ/again" && find . -type f) |
        sed 's|^\./||' | sort -u)
    same_members=1
    for member in $members; do
        if [ ! -f "$work/differ/first/$member" ] || [ ! -f "$work/differ/again/$member" ]; then
            echo "    $member: in one zip only"
            same_members=0
        elif ! cmp -s "$work/differ/first/$member" "$work/differ/again/$member"; then
            echo "    $member: $(cmp "$work/differ/first/$member" "$work/differ/again/$member" | sed 's|.*differ: ||')"
            same_members=0
        fi
    done
    [ $same_members -eq 1 ] && echo "    every member is the same: the zips differ in their entries' times, order or attributes"
    unzip -Z -T "$first" 2>/dev/null >"$work/differ/first.list" && unzip -Z -T "$again" 2>/dev/null >"$work/differ/again.list" &&
        diff "$work/differ/first.list" "$work/differ/again.list" | head -n 10 | sed 's/^/    /'
done
[ $failures -eq 0 ]
