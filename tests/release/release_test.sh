#!/bin/sh
# The release as a host program's developer gets it, for the build's
# architecture (the win32 or the win64 release): installs the build into a
# temporary prefix and checks the tree, the machine of every binary, the
# stripped binaries and their debug files, both import libraries (and on x86-64
# those its .def's comment makes), the header from C89 to C++17, the example
# host linked in C and C++ against the installed files and run under Wine, a
# program linked by the MSVC-style linker against farimg.lib, the shipped CMake
# example and a pkg-config host built against the installed tree moved
# elsewhere, both version resources as the system reads them back, the two zips
# (the release and its debug files) unpacked and run, the shipped CMake example
# and a pkg-config host built against the unpacked zip, their list of licences,
# and a second build of the same source in another folder, whose zips must be
# the same bytes.
#
# Every setting comes from CMake (tests/release/CMakeLists.txt) in the
# environment; Wine runs through the test launcher in the build's own prefix
# (wine64 in a 64-bit one for an x86-64 build). What differs between the
# architectures is in tests/release/arch.sh, by the build's $ARCH.
set -u
export LC_ALL=C
: "${CMAKE:?}" "${BUILD:?}" "${SOURCE:?}" "${VERSION:?}" "${LAUNCHER:?}" "${WINE_PREFIX:?}" "${CC:?}" "${CXX:?}"
: "${NM:?}" "${OBJDUMP:?}" "${OBJCOPY:?}" "${ADDR2LINE:?}" "${DLLTOOL_LLVM:?}" "${LLD_LINK:?}" "${CPACK:?}" "${ARCH:?}"
. "$SOURCE/tests/release/arch.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/farimg-release.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
prefix=$work/prefix
failures=0

fail() {
    printf 'FAIL: %s\n' "$*"
    failures=$((failures + 1))
}
pass() { printf 'ok: %s\n' "$*"; }

# same_lines WHAT EXPECTED GOT: passes when the two texts are equal, else fails
# with the lines that differ.
same_lines() {
    if [ "$2" = "$3" ]; then
        pass "$1"
    else
        fail "$1 differs:"
        printf '%s\n' "$2" >"$work/expected_lines"
        printf '%s\n' "$3" | diff "$work/expected_lines" - | sed 's/^/    /'
    fi
}

# The Windows path of a Unix path under Wine (Z: is the root).
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# wine_run DIR PROGRAM ARGS...: runs PROGRAM under Wine with DIR (Unix path) on
# the DLL search path, as a host finds farimg.dll installed on the PATH.
wine_run() {
    dir=$1
    shift
    WINEPATH="$(windows_path "$dir")" "$LAUNCHER" "$WINE_PREFIX" "$@"
}

hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }

# The Machine field of a PE file's header, as 4 hex digits (014c i386, 8664 x86-64).
pe_machine_of() {
    pe_at=$(od -An -j 60 -N 4 -tu4 "$1" 2>/dev/null | tr -d ' ')
    [ -n "$pe_at" ] && [ "$(od -An -j "$pe_at" -N 4 -tx1 "$1" | tr -d ' ')" = 50450000 ] &&
        od -An -j $((pe_at + 4)) -N 2 -tx1 "$1" | awk '{ print $2 $1 }'
}

# The export names an import library's __imp_ symbols import, sorted.
imports_in_library() {
    "$NM" "$1" | sed -n "s/^[0-9a-fA-F]* [A-Z] $imp_pattern\$/\1/p" | sort -u
}

# The names a program imports from farimg.dll, sorted, as its import table has them.
# objdump 2.40 (Debian 12) lists "vma  Hint/Ord  Member-Name" rows, 2.44 (Debian
# 13) "vma  Ordinal  Hint  Member-Name": the name is a row's last word either way.
imports_of() {
    "$OBJDUMP" -p "$1" | sed -n '/DLL Name: farimg.dll/,/^$/{
        /DLL Name/d
        /Member-Name/d
        s/^[[:space:]]*[0-9a-fA-F][0-9a-fA-F]*[[:space:]].*[[:space:]]\([^[:space:]][^[:space:]]*\)$/\1/p
    }' | sort
}

# The 34 export names, from the export list the DLL is linked with.
names=$(sed -n 's/^ *\([A-Za-z_][A-Za-z_]*\)@[0-9]*$/\1/p' "$SOURCE/src/frame/farimg.def" | sort)
[ "$(printf '%s\n' "$names" | wc -l)" -eq 34 ] || fail "farimg.def does not list 34 exports"

# ---- the installed tree -------------------------------------------------------
if ! "$CMAKE" --install "$BUILD" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    fail "cmake --install failed"
    exit 1
fi

expected_tree="bin/farimg.dll
bin/farimg.dll.debug
bin/farimg.exe
bin/farimg.exe.debug
bin/libMagickCore-6.Q8-6.dll
bin/libMagickCore-6.Q8-6.dll.debug
bin/$libgcc_dll
bin/$libgcc_dll.debug
bin/libwinpthread-1.dll
bin/libwinpthread-1.dll.debug
include/farimg.h
lib/cmake/farimg/farimgConfig.cmake
lib/cmake/farimg/farimgConfigVersion.cmake
lib/farimg.def
lib/farimg.lib
lib/libfarimg.dll.a
lib/pkgconfig/farimg.pc
magickcore/lib/libMagickCore-6.Q8.dll.a
share/doc/farimg/COMPONENTS.txt
share/doc/farimg/GCC-runtime-LICENSE
share/doc/farimg/GPL-3
share/doc/farimg/LICENSE
share/doc/farimg/MagickCore-LICENSE
share/doc/farimg/MagickCore-NOTICE
share/doc/farimg/README.md
share/doc/farimg/examples/CMakeLists.txt
share/doc/farimg/examples/host.c
share/doc/farimg/winpthreads-LICENSE"
# tree_of DIR: the files under DIR, MagickCore's headers left out (checked below).
tree_of() {
    (cd "$1" 2>/dev/null && find . -type f | sed 's|^\./||' | grep -v '^magickcore/include/' | sort)
}
tree=$(tree_of "$prefix")
same_lines "installed tree" "$expected_tree" "$tree"
sh "$SOURCE/tests/release/components_check.sh" "$prefix" || fail "the installed tree's COMPONENTS.txt"
grep -q "^in $package\.zip\.$" "$prefix/share/doc/farimg/COMPONENTS.txt" &&
    grep -q "^NAME\.debug files are in $package-debug\.zip" "$prefix/share/doc/farimg/COMPONENTS.txt" &&
    pass "COMPONENTS.txt names $package.zip and $package-debug.zip" ||
    fail "COMPONENTS.txt does not name the zips $package.zip and $package-debug.zip"

# Every shipped program file is of the build's machine.
other_machine=""
for binary in "$prefix"/bin/*.dll "$prefix"/bin/*.exe; do
    got=$(pe_machine_of "$binary")
    if [ "$got" != "$pe_machine" ]; then
        fail "bin/${binary##*/} is of machine '$got', not $ARCH's $pe_machine"
        other_machine=yes
    fi
done
[ -n "$other_machine" ] || pass "bin/'s DLLs and programs are $ARCH binaries (machine $pe_machine)"

# The export list: on i686 the source's .def as it stands, on x86-64 the same
# lines with the __stdcall sizes taken off (its comment lines its own).
def_lines() { grep -v '^[[:space:]]*;' "$1"; }
case $ARCH in
    i686) cmp -s "$prefix/lib/farimg.def" "$SOURCE/src/frame/farimg.def" || fail "lib/farimg.def is not src/frame/farimg.def" ;;
    *) same_lines "lib/farimg.def: the source's exports undecorated" "$(def_lines "$SOURCE/src/frame/farimg.def" | sed 's/@[0-9]*$//')" \
           "$(def_lines "$prefix/lib/farimg.def")" ;;
esac

for pair in share/doc/farimg/LICENSE=LICENSE share/doc/farimg/README.md=README.md \
            share/doc/farimg/examples/host.c=examples/host.c \
            share/doc/farimg/examples/CMakeLists.txt=examples/CMakeLists.txt; do
    cmp -s "$prefix/${pair%%=*}" "$SOURCE/${pair#*=}" || fail "${pair%%=*} is not ${pair#*=} of the source"
done
grep -q "Licensed under the ImageMagick License" "$prefix/share/doc/farimg/MagickCore-LICENSE" ||
    fail "MagickCore-LICENSE is not ImageMagick's licence text"
grep -q "ImageMagick copyright" "$prefix/share/doc/farimg/MagickCore-NOTICE" ||
    fail "MagickCore-NOTICE is not ImageMagick's notice"
grep -q "^MIT License" "$prefix/share/doc/farimg/LICENSE" || fail "LICENSE is not the MIT licence"
grep -q "Redistributions in binary form must reproduce the above copyright" "$prefix/share/doc/farimg/winpthreads-LICENSE" &&
    grep -q "^Copyright: 2011-2016 mingw-w64 project" "$prefix/share/doc/farimg/winpthreads-LICENSE" ||
    fail "winpthreads-LICENSE is not winpthreads' notices"
grep -q "^GCC RUNTIME LIBRARY EXCEPTION" "$prefix/share/doc/farimg/GCC-runtime-LICENSE" ||
    fail "GCC-runtime-LICENSE does not hold the GCC Runtime Library Exception"
grep -q "GNU GENERAL PUBLIC LICENSE" "$prefix/share/doc/farimg/GPL-3" && grep -q "Version 3, 29 June 2007" "$prefix/share/doc/farimg/GPL-3" ||
    fail "GPL-3 is not the GPL's version 3"

# ---- stripped binaries, debug information beside them -------------------------
for name in farimg.dll farimg.exe libMagickCore-6.Q8-6.dll $libgcc_dll libwinpthread-1.dll; do
    binary=$prefix/bin/$name
    debug=$binary.debug
    [ -f "$binary" ] && [ -f "$debug" ] || continue   # the tree check has said so
    sections=$("$OBJDUMP" -h "$binary")
    if printf '%s\n' "$sections" | grep -q ' \.debug_'; then
        fail "$name still holds debug sections"
    fi
    "$OBJDUMP" -h "$debug" | grep -q ' \.debug_info ' || fail "$name.debug holds no .debug_info"
    "$OBJDUMP" -h "$debug" | grep -q ' \.debug_line ' || fail "$name.debug holds no .debug_line"
    # .gnu_debuglink: the debug file's name, zero-padded to a multiple of 4 bytes,
    # then the CRC-32 of the debug file, little-endian (as gzip's trailer has it).
    link=$("$OBJDUMP" -s -j .gnu_debuglink "$binary" 2>/dev/null |
        sed '1,/^Contents of section/d' | awk '{ printf "%s", substr($0, length($1) + 3, 35) }' | tr -d ' ')
    linked_name=$(printf '%s' "$name.debug" | od -An -v -tx1 | tr -d ' \n')
    padding=$((4 - (${#name} + 6) % 4))
    while [ $padding -gt 0 ]; do
        linked_name=${linked_name}00
        padding=$((padding - 1))
    done
    crc=$(gzip -c "$debug" | tail -c 8 | head -c 4 | od -An -tx1 | tr -d ' \n')
    [ "$link" = "$linked_name$crc" ] ||
        fail "$name's .gnu_debuglink ($link) is not $name.debug with its CRC ($linked_name$crc)"
    built=$(stat -c %s "$BUILD/bin/$name")
    shipped=$(stat -c %s "$binary")
    echo "    $name: $built bytes built, $shipped bytes shipped"
done

# A crash address in an export of the stripped DLL reads back as its source
# line through the debug file.
exports=$("$OBJDUMP" -p "$prefix/bin/farimg.dll")
base=$(printf '%s\n' "$exports" | sed -n 's/^ImageBase[[:space:]]*\([0-9a-fA-F]*\)$/\1/p')
# A row of the name table is "[ i] Name" (objdump 2.40) or "[ i] +base[ o]  hint
# Name" (2.44).
index=$(printf '%s\n' "$exports" | sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \(.* \)\{0,1\}DIBNumColors$/\1/p')
rva=$(printf '%s\n' "$exports" | sed -n "s/^[[:space:]]*\[ *$index\] +base\[ *[0-9]*\] \([0-9a-fA-F]*\) Export RVA$/\1/p")
if [ -n "$base" ] && [ -n "$rva" ]; then
    where=$("$ADDR2LINE" -f -e "$prefix/bin/farimg.dll.debug" "$(printf '0x%x' $((0x$base + 0x$rva)))")
    case $where in
        DIBNumColors*dib_header.cpp:[0-9]*) pass "DIBNumColors of the stripped DLL reads back as $(echo $where)" ;;
        *) fail "the debug file reads DIBNumColors's address as: $where" ;;
    esac
else
    fail "no export address of DIBNumColors in the installed DLL"
fi

# ---- the export table and both import libraries -------------------------------
exported=$(printf '%s\n' "$exports" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] \(.* \)\{0,1\}\([^ ]*\)$/\2/p' | sort)
[ "$exported" = "$names" ] && pass "the DLL exports the 34 names" || fail "the DLL's export table is not the 34 names: $exported"
for lib in libfarimg.dll.a farimg.lib; do
    same_lines "$lib: the 34 exports as $imp_form" "$names" "$(imports_in_library "$prefix/lib/$lib")"
    # Neither its members' names nor its symbols (dlltool makes them of the
    # output's path, each / an _) name the build folder.
    build_mangled=$(printf '%s' "$BUILD" | tr -c 'A-Za-z0-9' '_')
    if grep -qaF -e "$BUILD" -e "$build_mangled" "$prefix/lib/$lib"; then
        fail "$lib names the build folder: $(grep -aoF -e "$BUILD" -e "$build_mangled" "$prefix/lib/$lib" | head -n 1)"
    fi
done

# ---- the header, C89 to C++17 --------------------------------------------------
for std in c89 c99 c11 c17; do
    "$CC" -std=$std -pedantic -Wall -Wextra -Wstrict-prototypes -Werror -fsyntax-only \
        -I"$prefix/include" "$SOURCE/tests/release/header_check.c" || fail "farimg.h as $std"
done
for std in c++98 c++11 c++14 c++17; do
    "$CXX" -x c++ -std=$std -pedantic -Wall -Wextra -Werror -fsyntax-only \
        -I"$prefix/include" "$SOURCE/tests/release/header_check.c" || fail "farimg.h as $std"
done
pass "farimg.h compiled as C89 to C17 and C++98 to C++17"
. "$SOURCE/tests/release/header_examples.sh"   # the version macros and the header's own examples

# ---- the example host against the installed MinGW import library -------------
photo=$SOURCE/tests/corpus/xmp-jpeg/exiftool_MWG.jpg
# The packet the host must copy: "<?xpacket begin=" through the '>' of the
# closing processing instruction, found in the file's bytes.
begin=$(grep -obUaP '<\?xpacket begin=' "$photo" | head -n 1 | cut -d : -f 1)
closing=$(grep -obUaP "<\?xpacket end=[^>]*>" "$photo" | head -n 1)
closing_text=${closing#*:}
end=$((${closing%%:*} + ${#closing_text}))
tail -c +$((begin + 1)) "$photo" | head -c $((end - begin)) >"$work/expected.xmp"
# The 2 x 2 picture of the host as a BMP file.
file_header=424d460000000000000036000000         # "BM", 70 bytes, pixels at 14 + 40
info_header=28000000020000000200000001001800     # 40 bytes, 2 x 2, 1 plane, 24 bits
info_header=${info_header}0000000010000000       # BI_RGB, the image size SaveDIB stores
info_header=${info_header}00000000000000000000000000000000
rows=0000ff00ff000000ff0000ffffff0000            # red green | blue white, bottom-up
expected_bmp=$file_header$info_header$rows

mkdir -p "$work/host"
# example_host_runs WHAT EXE [DLL_DIR]: EXE, the example host, imports SaveDIB and
# XMP from farimg.dll, and run under Wine (with DLL_DIR on the DLL search path,
# or else from its own folder alone) it writes the 2 x 2 BMP file and the
# photo's XMP packet, and says so.
example_host_runs() {
    host_what=$1 host_exe=$2 host_dlls=${3:-}
    # Wine binds an import the DLL does not export to a stub that aborts when
    # called (and starts its debugger), so the names are checked before the run.
    host_imports=$(imports_of "$host_exe")
    if [ "$host_imports" != "SaveDIB
XMP" ]; then
        fail "$host_what: the host imports from farimg.dll: $(echo $host_imports)"
        return
    fi
    rm -f "$work/host/out.bmp" "$work/host/packet.xmp"
    set -- "$host_exe" "Z:$work/host/out.bmp" "Z:$photo" "Z:$work/host/packet.xmp"
    if [ -n "$host_dlls" ]; then
        host_out=$(wine_run "$host_dlls" "$@" 2>&1)
    else
        host_out=$(cd "$(dirname "$host_exe")" && "$LAUNCHER" "$WINE_PREFIX" "$@" 2>&1)
    fi
    host_status=$?
    if [ $host_status -ne 0 ]; then
        fail "$host_what: the host exited with $host_status: $host_out"
        return
    fi
    [ -f "$work/host/out.bmp" ] && [ "$(hex "$work/host/out.bmp")" = "$expected_bmp" ] ||
        fail "$host_what: the host's BMP file is not the 2 x 2 picture"
    cmp -s "$work/host/packet.xmp" "$work/expected.xmp" ||
        fail "$host_what: the host's XMP packet is not the file's ($(wc -c <"$work/expected.xmp") bytes)"
    case $host_out in
        *"XMP packet of $(wc -c <"$work/expected.xmp") bytes"*) pass "$host_what: $(echo $host_out)" ;;
        *) fail "$host_what: the host printed: $host_out" ;;
    esac
}

# The example host as the build made it, then as C and as C++ with the link
# line of the README's host section against the installed tree.
for language in build c c++; do
    case $language in
        build) compile="" ;;
        c) compile="$CC -std=c89 -pedantic" ;;
        c++) compile="$CXX -x c++ -std=c++17 -pedantic -static-libgcc -static-libstdc++" ;;
    esac
    exe=$work/host/example_host_$language.exe
    if [ -z "$compile" ]; then
        cp "$BUILD/bin/example_host.exe" "$exe"
    elif ! $compile -Wall -Wextra -Werror "$SOURCE/examples/host.c" -I"$prefix/include" \
         -L"$prefix/lib" -lfarimg -o "$exe"; then
        fail "the example host does not link as $language"
        continue
    fi
    example_host_runs "the example host in $language" "$exe" "$prefix/bin"
done

# The import libraries the shipped .def's comment says how to make (x86-64's:
# the i686 .def's decorated names need -k, which the README gives), made as it
# says in a folder of their own: the 34 names, and the example host linked
# through the MinGW one runs.
if grep -q '^;   .*dlltool ' "$prefix/lib/farimg.def"; then
    from_def=$work/from-def
    mkdir -p "$from_def"
    cp "$prefix/lib/farimg.def" "$from_def/"
    for tool in "$ARCH-w64-mingw32-dlltool" llvm-dlltool; do
        command=$(sed -n "s/^;   \($tool .*\)$/\1/p" "$from_def/farimg.def")
        library=${command##* }
        # llvm-dlltool is this machine's $DLLTOOL_LLVM; the words are the comment's.
        # shellcheck disable=SC2086
        if [ -z "$command" ]; then
            fail "lib/farimg.def's comment gives no $tool command"
        elif ! (cd "$from_def" && set -- $command && shift &&
                case $tool in llvm-dlltool) "$DLLTOOL_LLVM" "$@" ;; *) "$tool" "$@" ;; esac) ||
             [ ! -f "$from_def/$library" ]; then
            fail "lib/farimg.def's command failed: $command"
        else
            same_lines "$library made as lib/farimg.def says ($command)" "$names" "$(imports_in_library "$from_def/$library")"
        fi
    done
    exe=$work/host/example_host_from_def.exe
    if "$CC" -std=c89 -pedantic -Wall -Wextra -Werror "$SOURCE/examples/host.c" -I"$prefix/include" \
           "$from_def/libfarimg.dll.a" -o "$exe"; then
        example_host_runs "the example host through the import library made from lib/farimg.def" "$exe" "$prefix/bin"
    else
        fail "the example host does not link through the import library made from lib/farimg.def"
    fi
elif [ "$ARCH" != i686 ]; then
    fail "lib/farimg.def's comment says nothing of making an import library"
fi

# The probe linked the MSVC way, here and by the outside project: its object, and
# kernel32's one import it uses as an MSVC import library of its own.
printf 'LIBRARY kernel32.dll\nEXPORTS\n%s\n' "$exit_import" >"$work/kernel32.def"
"$DLLTOOL_LLVM" -m "$dlltool_machine" -k -d "$work/kernel32.def" -l "$work/kernel32.lib" &&
    "$CC" -c -O1 -ffreestanding -I"$prefix/include" "$SOURCE/tests/release/msvc_probe.c" -o "$work/msvc_probe.obj" ||
    fail "the MSVC-style probe's object and kernel32.lib"

# ---- an outside project through find_package and pkg-config ------------------
# Against the installed tree copied to a folder of another name first (the
# package files must hold no path of the place they were installed to).
. "$SOURCE/tests/release/outside_project.sh"
cp -R "$prefix" "$work/farimg-moved"
outside_project "moved install" "$work/farimg-moved" "$work/outside" PKG_CONFIG_LIBDIR msvc

# ---- farimg.lib through the MSVC-style linker -----------------------------------
# shellcheck disable=SC2086 # the entry's options are words
if "$LLD_LINK" /nologo /machine:$lld_machine $msvc_link /subsystem:console /nodefaultlib \
       /out:"$work/host/msvc_probe.exe" "$work/msvc_probe.obj" "$prefix/lib/farimg.lib" "$work/kernel32.lib"; then
    imported=$(imports_of "$work/host/msvc_probe.exe")
    if [ "$imported" = "$names" ]; then
        pass "lld-link imports the 34 plain names through farimg.lib"
        wine_run "$prefix/bin" "$work/host/msvc_probe.exe"
        status=$?
        [ $status -eq 16 ] && pass "the MSVC-linked probe loaded and called farimg.dll" ||
            fail "the MSVC-linked probe exited with $status, not 16"
    else
        fail "the MSVC-linked probe imports from farimg.dll: $(echo $imported)"
    fi
else
    fail "lld-link could not link against farimg.lib"
fi

# ---- farimg.dll without MagickCore ------------------------------------------------
# A host that never renders drawings may ship farimg.dll without MagickCore: the
# DLL loads, and OfficeToBitmap gives NULL rather than ending the host.
mkdir -p "$work/bare"
cp "$prefix/bin/farimg.dll" "$prefix/bin/$libgcc_dll" "$prefix/bin/libwinpthread-1.dll" "$work/bare/"
if "$CC" -std=c89 -pedantic -Wall -Wextra -Werror -I"$prefix/include" "$SOURCE/tests/release/without_magickcore.c" \
       -o "$work/bare/without_magickcore.exe"; then
    got=$(wine_run "$work/bare" "$work/bare/without_magickcore.exe" \
              "Z:$SOURCE/tests/corpus/wmf/libwmf_2doorvan.wmf" "Z:$BUILD/bin/sample-filters" 2>&1 | tr -d '\r')
    same_lines "farimg.dll without MagickCore" "farimg.dll loaded
DIBNumColors 256
OfficeToBitmap NULL" "$got"
else
    fail "the probe without MagickCore does not compile"
fi

# ---- version resources -----------------------------------------------------------
for name in farimg.dll farimg.exe; do
    case $name in
        *.dll) type=2 description="farimg imaging services library" ;;
        *.exe) type=1 description="farimg command-line host" ;;
    esac
    expected="FixedFileVersion=$VERSION.0
FixedProductVersion=$VERSION.0
FixedFileType=$type
Translation=040904B0
FileVersion=$VERSION
ProductVersion=$VERSION
ProductName=farimg
FileDescription=$description
LegalCopyright=Copyright (C) 2026 the farimg developers. MIT licence.
OriginalFilename=$name"
    got=$(wine_run "$prefix/bin" "$BUILD/bin/version_info.exe" "Z:$prefix/bin/$name" | tr -d '\r')
    same_lines "version resource of $name" "$expected" "$got"
done

# ---- the zip package ---------------------------------------------------------------
# cpack builds the package through the build's own build system, which only the
# CMake that configured it can drive: under the other release's Wine (the second
# platform's root has its own CMake) the zip is left to the run on the build's
# own machine, which makes and checks it.
cpack_version=$("$CPACK" --version | sed -n 's/^cpack version \([0-9.]*\).*/\1/p')
if [ -n "${BUILD_CMAKE_VERSION:-}" ] && [ "$cpack_version" != "$BUILD_CMAKE_VERSION" ]; then
    echo "skip: the zip, made by the build's CMake $BUILD_CMAKE_VERSION (this cpack is $cpack_version)"
elif "$CPACK" --config "$BUILD/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 &&
   [ -f "$work/package/$package.zip" ] && [ -f "$work/package/$package-debug.zip" ]; then
    # The main zip: the installed tree but the debug files; the debug zip: those
    # and the licence texts, in the same top folder, so that unpacking both puts
    # each NAME.debug beside its binary.
    licence_texts=$(printf '%s\n' "$expected_tree" | grep -E '^share/doc/farimg/(COMPONENTS.txt|.*LICENSE|.*NOTICE|GPL-3)$')
    for zip in main debug; do
        case $zip in
            main) file=$package.zip expected=$(printf '%s\n' "$expected_tree" | grep -v '\.debug$') ;;
            debug) file=$package-debug.zip
                   expected=$(printf '%s\n%s\n' "$(printf '%s\n' "$expected_tree" | grep '\.debug$')" "$licence_texts" | sort) ;;
        esac
        mkdir -p "$work/unzipped/$zip"
        (cd "$work/unzipped/$zip" && "$CMAKE" -E tar xf "$work/package/$file")
        top=$work/unzipped/$zip/$package
        same_lines "$file" "$expected" "$(tree_of "$top")"
        for entry in $expected; do
            cmp -s "$top/$entry" "$prefix/$entry" || fail "$file: $entry is not the installed file"
        done
    done
    (cd "$work/unzipped/main/$package" && find magickcore -type f | sort) >"$work/zip_magick"
    (cd "$prefix" && find magickcore -type f | sort) | cmp -s - "$work/zip_magick" ||
        fail "the zip's magickcore/ is not the installed one"
    sh "$SOURCE/tests/release/components_check.sh" "$work/unzipped/main/$package" \
        "$work/unzipped/debug/$package" || fail "the zips' COMPONENTS.txt"
    # The same source built again in another folder gives the same zips.
    sh "$SOURCE/tests/release/reproducible.sh" "$work/package" "$work" || fail "the release is not reproducible"
    top=$work/unzipped/main/$package
    # The shipped example built by CMake, and a host built with pkg-config's
    # flags, against the unpacked zip.
    outside_project "unpacked zip" "$top" "$work/outside-zip" PKG_CONFIG_PATH
    # A host of OfficeToBitmap built from the zip alone, with the MagickCore
    # flags the README gives, renders a drawing through the sample filter.
    cp "$SOURCE/tests/corpus/wmf/libwmf_2doorvan.wmf" "$work/van.cgm"
    if "$CC" -std=c99 -Wall -Wextra -Werror -I"$top/include" -I"$top/magickcore/include/ImageMagick-6" \
           -DMAGICKCORE_QUANTUM_DEPTH=8 -DMAGICKCORE_HDRI_ENABLE=0 -D_DLL -D_MT \
           "$SOURCE/tests/release/magickcore_sdk.c" -L"$top/lib" -L"$top/magickcore/lib" -lfarimg -lMagickCore-6.Q8 \
           -o "$work/host/magickcore_sdk.exe"; then
        got=$(wine_run "$top/bin" "$work/host/magickcore_sdk.exe" "Z:$work/van.cgm" "Z:$BUILD/bin/sample-filters" 2>&1 | tr -d '\r')
        case $got in
            "image "[1-9]*" x "[1-9]*) pass "OfficeToBitmap from a host built with the zip's MagickCore: $got" ;;
            *) fail "the host built with the zip's MagickCore printed: $got" ;;
        esac
    else
        fail "a host of OfficeToBitmap does not build from the zip's headers and import libraries"
    fi
    got=$("$LAUNCHER" "$WINE_PREFIX" "$top/bin/farimg.exe" --version | tr -d '\r')
    [ "$got" = "farimg $VERSION" ] && pass "farimg.exe --version from the zip: $got" ||
        fail "farimg.exe --version from the zip printed '$got'"
    "$LAUNCHER" "$WINE_PREFIX" "$top/bin/farimg.exe" info "Z:$SOURCE/samples/grey_8bit.bmp" >"$work/info.txt" 2>&1 ||
        fail "farimg.exe info from the zip failed: $(cat "$work/info.txt")"
else
    cat "$work/cpack.log"
    fail "cpack made no $package.zip and $package-debug.zip"
fi

if [ $failures -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "release: all checks passed"
