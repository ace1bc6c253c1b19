# A host's developer building against a farimg tree (the installed one, moved,
# or the unpacked zip), sourced by release_test.sh (its $SOURCE, $VERSION, $work,
# $CMAKE, $CC, $LAUNCHER, $WINE_PREFIX, fail, pass, same_lines,
# wine_run, windows_path, imports_of and example_host_runs, and arch.sh's
# values of the build's $ARCH):
#
#   outside_project LABEL TREE WORK PKG_CONFIG_VARIABLE [msvc]
#
# The example the tree ships (share/doc/farimg/examples/) is configured with
# find_package(farimg CONFIG) and CMAKE_PREFIX_PATH at TREE and the project's
# toolchain file, built in WORK/gnu-toolchain, and run under Wine from its own
# folder, where $<TARGET_RUNTIME_DLLS> must have put farimg.dll; the test adds
# only outside_project/example_probe.cmake to it. With "msvc", the same example
# is built once more with a toolchain that links the MSVC way (through
# farimg.lib, linking release_test's probe in place of host.c), and a request for
# another major version, and a project of the other architecture, must be
# refused. Then outside_project/main.c is compiled
# with the flags of `pkg-config farimg`, found through PKG_CONFIG_VARIABLE
# (PKG_CONFIG_LIBDIR or PKG_CONFIG_PATH) at TREE/lib/pkgconfig, and run with
# the bindir the .pc file gives on the DLL search path.
#
# Building needs the build's own tools (make, pkg-config): the second platform's
# root, whose CMake is another version, has neither, and leaves the outside
# project to the run on the build's own machine.

outside_probe=$SOURCE/tests/release/outside_project

# example_cmake TREE DIR TOOLCHAIN [CMAKE ARGUMENTS]: configures the tree's
# example in DIR (logged to DIR.configure.log); its status is the configure's.
example_cmake() {
    example_tree=$1 example_dir=$2 example_toolchain=$3
    shift 3
    "$CMAKE" -S "$example_tree/share/doc/farimg/examples" -B "$example_dir" \
        -DCMAKE_TOOLCHAIN_FILE="$example_toolchain" -DCMAKE_PREFIX_PATH="$example_tree" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_PROJECT_farimg_example_host_INCLUDE="$outside_probe/example_probe.cmake" \
        "$@" >"$example_dir.configure.log" 2>&1
}

# example_build WHAT TREE DIR TOOLCHAIN IMPLIB [CMAKE ARGUMENTS]: configures and
# builds the tree's example in DIR, and checks it linked IMPLIB (TREE/lib/) and
# copied farimg.dll beside the host. On success the host is DIR/example_host.exe.
example_build() {
    what=$1 tree=$2 dir=$3 toolchain=$4 implib=$5
    shift 5
    if ! example_cmake "$tree" "$dir" "$toolchain" "$@"; then
        sed 's/^/    /' "$dir.configure.log"
        fail "$what: find_package(farimg CONFIG) against $tree"
        return 1
    fi
    if ! "$CMAKE" --build "$dir" >"$dir.build.log" 2>&1; then
        sed 's/^/    /' "$dir.build.log"
        fail "$what: the shipped example does not build through farimg::farimg"
        return 1
    fi
    same_lines "$what: the import library linked, TARGET_RUNTIME_DLLS, farimg_MAGICKCORE_DLLS" "$tree/lib/$implib
--
$tree/bin/farimg.dll
--
$tree/bin/libMagickCore-6.Q8-6.dll
$tree/bin/$libgcc_dll
$tree/bin/libwinpthread-1.dll" "$(cat "$dir/runtime_dlls.txt")"
    if ! cmp -s "$dir/farimg.dll" "$tree/bin/farimg.dll"; then
        fail "$what: no copy of farimg.dll beside the host"
        return 1
    fi
    pass "$what: the build copied farimg.dll beside the host"
}

outside_project() {
    outside_label=$1 outside_tree=$2 outside_work=$3 pkg_variable=$4 outside_msvc=${5:-}
    cmake_version=$("$CMAKE" --version | sed -n 's/^cmake version \([0-9.]*\).*/\1/p')
    if [ -n "${BUILD_CMAKE_VERSION:-}" ] && [ "$cmake_version" != "$BUILD_CMAKE_VERSION" ]; then
        echo "skip: the outside project, built by the build's CMake $BUILD_CMAKE_VERSION (this one is $cmake_version)"
        return 0
    fi
    rm -rf "$outside_work"
    mkdir -p "$outside_work"

    # ---- find_package ---------------------------------------------------------
    # With the project's toolchain (GCC): host.c through libfarimg.dll.a, run with
    # no search path: the host finds farimg.dll in its own folder or not at all.
    if example_build "$outside_label, gnu-toolchain" "$outside_tree" "$outside_work/gnu-toolchain" \
            "$SOURCE/cmake/$ARCH-w64-mingw32.cmake" libfarimg.dll.a; then
        example_host_runs "$outside_label, the shipped example built by CMake" \
            "$outside_work/gnu-toolchain/example_host.exe"
    fi

    if [ "$outside_msvc" = msvc ]; then
        # With a toolchain that links the MSVC way (clang for the build's
        # architecture's *-windows-msvc, lld-link): farimg.lib. The host is release_test's probe without a C
        # runtime ($work/msvc_probe.obj, with $work/kernel32.lib); its exit status
        # is DIBNumColors of a 4-bit header.
        if example_build "$outside_label, msvc-toolchain" "$outside_tree" "$outside_work/msvc-toolchain" \
                "$outside_probe/msvc-style.cmake" farimg.lib -DFARIMG_PROBE_ARCH="$ARCH" \
                -DFARIMG_HOST_OBJECT="$work/msvc_probe.obj" -DFARIMG_HOST_LIBRARIES="$work/kernel32.lib"; then
            (cd "$outside_work/msvc-toolchain" && "$LAUNCHER" "$WINE_PREFIX" "$outside_work/msvc-toolchain/example_host.exe")
            status=$?
            [ $status -eq 16 ] && pass "$outside_label, msvc-toolchain: the host ran with the farimg.dll beside it" ||
                fail "$outside_label, msvc-toolchain: the host exited with $status, not 16"
        fi

        # A version of another major number is refused: CMake names the file it
        # considered with the version its version file gave.
        major=${VERSION%%.*}
        if example_cmake "$outside_tree" "$outside_work/other-major" "$SOURCE/cmake/$ARCH-w64-mingw32.cmake" \
                -DFARIMG_WANTED=$((major + 1)).0; then
            fail "find_package(farimg $((major + 1)).0) took farimg $VERSION"
        elif grep -q "farimg/farimgConfig.cmake, version: $VERSION$" "$outside_work/other-major.configure.log"; then
            pass "find_package(farimg $((major + 1)).0) refuses farimg $VERSION"
        else
            sed 's/^/    /' "$outside_work/other-major.configure.log"
            fail "find_package(farimg $((major + 1)).0) failed without naming the file and its version"
        fi

        # A project of the other architecture is refused too: the version file
        # holds the package's pointer width against the project's, and CMake
        # names the file with the width it was built for.
        if example_cmake "$outside_tree" "$outside_work/other-arch" "$SOURCE/cmake/$other_arch-w64-mingw32.cmake"; then
            fail "a project built for $other_arch took the $platform package"
        elif grep -q "farimg/farimgConfig.cmake, version: $VERSION (${width}bit)$" "$outside_work/other-arch.configure.log"; then
            pass "a project built for $other_arch refuses the $platform package (${width}bit)"
        else
            sed 's/^/    /' "$outside_work/other-arch.configure.log"
            fail "a project built for $other_arch failed without naming the $platform package's width"
        fi
    fi

    # ---- pkg-config -------------------------------------------------------------
    # The .pc file's paths are relative to the folder it is found in (pcfiledir):
    # its flags name the tree wherever it was unpacked, with no option.
    if ! command -v pkg-config >/dev/null; then
        fail "pkg-config is not installed"
        return
    fi
    pkg() { env PKG_CONFIG_PATH= "$pkg_variable=$outside_tree/lib/pkgconfig" pkg-config "$@"; }
    if ! flags=$(pkg --cflags --libs farimg 2>&1); then
        fail "$outside_label, pkg-config farimg through $pkg_variable: $flags"
        return
    fi
    pkg_arch=$(pkg --variable=arch farimg)
    [ "$pkg_arch" = "$ARCH" ] && pass "$outside_label, pkg-config --variable=arch farimg: $pkg_arch" ||
        fail "$outside_label, pkg-config --variable=arch farimg gives '$pkg_arch', not $ARCH"
    modversion=$(pkg --modversion farimg)
    [ "$modversion" = "$VERSION" ] && pass "$outside_label, pkg-config --modversion farimg: $modversion" ||
        fail "$outside_label, pkg-config --modversion farimg gives '$modversion', not $VERSION"
    # Each folder the flags and the bindir name, resolved, is the tree's.
    resolved=""
    for flag in $flags -B"$(pkg --variable=bindir farimg)"; do
        case $flag in
            -I* | -L* | -B*) resolved="$resolved ${flag%"${flag#??}"}$(cd "${flag#??}" 2>/dev/null && pwd -P)" ;;
            *) resolved="$resolved $flag" ;;
        esac
    done
    real=$(cd "$outside_tree" && pwd -P)
    [ "$resolved" = " -I$real/include -L$real/lib -lfarimg -B$real/bin" ] &&
        pass "$outside_label, pkg-config through $pkg_variable: $flags, bindir $real/bin" ||
        fail "$outside_label, pkg-config --cflags --libs farimg and its bindir give '$flags' ($resolved)"
    mkdir -p "$outside_work/pkg-host"
    exe=$outside_work/pkg-host/outside_host.exe
    # shellcheck disable=SC2086 # the flags are words
    if "$CC" -std=c89 -pedantic -Wall -Wextra -Werror "$outside_probe/main.c" $flags -o "$exe"; then
        bindir=$(cd "$(pkg --variable=bindir farimg)" && pwd)
        imported=$(imports_of "$exe" | tr '\n' ' ')
        [ "$imported" = "DIBNumColors PaletteSize " ] || fail "$outside_label, the pkg-config host imports from farimg.dll: $imported"
        out=$(wine_run "$bindir" "$exe" 2>&1 | tr -d '\r')
        loaded=$(printf '%s\n' "$out" | sed -n 2p | tr '[:lower:]' '[:upper:]')
        if [ "$(printf '%s\n' "$out" | sed -n 1p)" = "DIBNumColors 16 PaletteSize 64" ] &&
           [ "$loaded" = "$(windows_path "$bindir/farimg.dll" | tr '[:lower:]' '[:upper:]')" ]; then
            pass "$outside_label, pkg-config host: $(printf '%s\n' "$out" | sed -n 1p), with $(printf '%s\n' "$out" | sed -n 2p)"
        else
            fail "$outside_label, the pkg-config host printed: $out"
        fi
    else
        fail "$outside_label, main.c does not build with the flags of pkg-config farimg"
    fi
}
