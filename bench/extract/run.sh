#!/bin/sh
# Benchmarks of the extractors, each beside its peers in the same run, on inputs
# made here (kept in BUILD/bench/extract/data between runs):
#   XMP of 1000 JPEGs: the library (one process, the DLL loaded once) against
#     exiftool -b -XMP in batch mode (one exiftool for all files) and exiv2 -pX;
#   a 100 MB MHT archive with 2000 base64 parts: extract_from_mht against
#     Python's email package, munpack, and base64 -d on the same payload bytes.
# Prints each time and the ratios. Usage: bench/extract/run.sh
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${FARIMG_BUILD:-$here/build}
work=$build/bench/extract
data=$work/data

"$here/scripts/setup.sh"
FARIMG_BUILD=$build "$here/scripts/build.sh"
mkdir -p "$work" "$data"
i686-w64-mingw32-g++-posix -std=c++17 -O2 -Wall -static -I"$here/include" -I"$here/bench" \
    "$here/bench/extract/extract_bench.cpp" -o "$work/extract_bench.exe"
src=$here/src
g++ -std=c++17 -O2 -Wall -I"$src" "$here/bench/extract/mht_native.cpp" "$src/extract/base64.cpp" \
    "$src/extract/mht_parts.cpp" "$src/extract/find_bytes.cpp" "$src/frame/path.cpp" -o "$work/mht_native"
/usr/bin/python3 "$here/bench/extract/make_inputs.py" "$data"

. "$here/scripts/wine-session.sh"
trap wine_session_stop EXIT INT TERM
wine_session_start "$build"

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
field() { awk -v k="$1" '$1 == k { print $2 }'; }
bench() { wine "$work/extract_bench.exe" "$(winpath "$build/bin/farimg.dll")" "$@"; }

echo "== XMP of 1000 JPEGs (4000x3000, Exif + XMP APP1)"
bench xmp "$(winpath "$data/jpeg")" > "$work/xmp.txt"
lib=$(field seconds < "$work/xmp.txt")
echo "library:            ${lib} s  ($(field with_packet < "$work/xmp.txt") packets, $(field packet_bytes < "$work/xmp.txt") bytes)"
t0=$(now); exiftool -q -q -b -XMP "$data"/jpeg/*.jpg > "$work/exiftool.out"; t1=$(now)
exif=$(elapsed "$t0" "$t1")
echo "exiftool (batch):   ${exif} s  ($(wc -c < "$work/exiftool.out") bytes)"
t0=$(now); exiv2 -q -pX "$data"/jpeg/*.jpg > "$work/exiv2.out"; t1=$(now)
exiv=$(elapsed "$t0" "$t1")
echo "exiv2 -pX:          ${exiv} s"
echo "ratio exiftool/library: $(ratio "$exif" "$lib")x  (goal: 10x)"
echo "ratio exiv2/library:    $(ratio "$exiv" "$lib")x"

echo "== MHT archive of $(wc -c < "$data/page.mht") bytes, 2000 base64 parts"
for tool in library email munpack base64; do rm -rf "$work/out-$tool"; mkdir -p "$work/out-$tool"; done
bench mht "$(winpath "$data/page.mht")" "$(winpath "$work/out-library")" > "$work/mht.txt"
lib=$(field seconds < "$work/mht.txt")
echo "library:            ${lib} s  ($(field files < "$work/mht.txt") files)"
# What the platform's calls that the extraction must make cost alone, without
# the library: 2000 new files of the parts' size in an empty folder (fopen "wb",
# fwrite, fclose) and 2000 WritePrivateProfileStringA entries, together and each
# alone. Wine 8 here: creating a file whose name does not exist yet reads the
# whole folder (getdents64) to look for a name that differs only in case (the
# Unix file system is case-sensitive), so each creation costs more as the folder
# fills (2000 creations: about 1.7 s into an empty folder, 6.8 s into one that
# holds 4000 files); and WritePrivateProfileStringA reads and writes the whole
# INI file again at every call, so its cost grows with the entries already there.
# Both are the extraction's floor on this platform, whatever the decoder does.
# For comparison the files are also written through CreateFileA and WriteFile,
# and with FILE_FLAG_POSIX_SEMANTICS, which Wine 8 here does not let skip the
# folder scan.
for what in floor files ini files-win32 files-posix; do
    rm -rf "$work/out-$what"; mkdir -p "$work/out-$what"
    bench "$what" "$(winpath "$work/out-$what")" 2000 37500 > "$work/$what.txt"
done
floor=$(field seconds < "$work/floor.txt")
echo "  Wine's calls alone for the same 2000 files, nothing decoded:"
echo "    files and INI entries: ${floor} s (files alone $(field seconds < "$work/files.txt") s," \
     "INI entries alone $(field seconds < "$work/ini.txt") s)"
echo "    the files through CreateFileA/WriteFile instead: $(field seconds < "$work/files-win32.txt") s," \
     "and with FILE_FLAG_POSIX_SEMANTICS: $(field seconds < "$work/files-posix.txt") s"
"$work/mht_native" "$data/page.mht" > "$work/native.txt"
own=$(field seconds < "$work/native.txt")
echo "library's byte work, native build (read, find, decode; no files): ${own} s"
t0=$(now); /usr/bin/python3 "$here/bench/extract/email_extract.py" "$data/page.mht" "$work/out-email" > /dev/null; t1=$(now)
py=$(elapsed "$t0" "$t1")
echo "python email:       ${py} s"
t0=$(now); (cd "$work/out-munpack" && munpack -q -t "$data/page.mht" > /dev/null 2>&1 || true); t1=$(now)
mun=$(elapsed "$t0" "$t1")
echo "munpack:            ${mun} s  ($(ls "$work/out-munpack" | wc -l) files)"
t0=$(now); base64 -d "$data/payload.b64" > "$work/out-base64/payload.bin"; t1=$(now)
b64file=$(elapsed "$t0" "$t1")
echo "base64 -d > file:   ${b64file} s"
t0=$(now); base64 -d "$data/payload.b64" > /dev/null; t1=$(now)
b64=$(elapsed "$t0" "$t1")
echo "base64 -d > null:   ${b64} s"
if cmp -s "$work/out-library/page_0.jpg" "$work/out-email/page_0.jpg" &&
   cmp -s "$work/out-library/page_1999.jpg" "$work/out-email/page_1999.jpg"; then
    echo "library and email package agree on the first and last part"
else
    echo "library and email package DIFFER"; exit 1
fi
echo "ratio email/library:    $(ratio "$py" "$lib")x  (goal: at least 10x)"
echo "ratio munpack/library:  $(ratio "$mun" "$lib")x"
echo "ratio library/base64 -d: $(ratio "$lib" "$b64file")x  (goal: at most 2x)"
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a * b }'; }
echo "the goals in seconds: at most $(seconds "$py" 0.1) s (10x email), at most $(seconds "$b64file" 2) s (2x base64 -d);"
echo "  the required calls alone: files $(field seconds < "$work/files.txt") s, INI entries $(field seconds < "$work/ini.txt") s"
echo "best ratios any extraction making those calls could reach (the floor alone):"
echo "  email/floor:        $(ratio "$py" "$floor")x  (goal: at least 10x)"
echo "  floor/base64 -d:    $(ratio "$floor" "$b64file")x  (goal: at most 2x)"
echo "ratio byte work/base64 -d (both native, no output): $(ratio "$own" "$b64")x"
