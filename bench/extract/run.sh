#!/bin/sh
# Benchmarks of the extractors, on inputs made here (kept in
# BUILD/bench/extract/data between runs). Each job prints one table line (see
# bench/table_line.sh): the library in one process that loads the DLL once, its
# peer in the same run, and its floor under this platform, measured in the
# library's process in rounds that alternate with the library's.
#   xmp: XMP of 1000 JPEGs (Exif and XMP APP1 segments); peer exiftool -b -XMP in
#     batch mode (one exiftool for all files); floor: each file opened, the bytes
#     through its start-of-scan marker read in one call, closed. Goal: 1.05x the floor.
#   mht N parts, for N of 250 to 4000: extract_from_mht of an archive of N base64
#     parts of 37,500 bytes; peer Python's email package; floor: the same files
#     created and written alone. Goal: 1.25x the floor at 2000 parts. Then the
#     time per part of the three, by N. Wine 8 here: creating a file whose name
#     does not exist yet reads the whole folder (getdents64) to look for a name
#     that differs only in case, so the floor's time per part grows with the
#     parts already written; the library's follows it.
# The jobs run for each architecture built (bench/arch.sh), the extract_bench.exe
# of that architecture in a Wine session of its own, the peers again beside it.
# Exits 1 when a goal is missed on either.
#   bench/extract/run.sh [ROUNDS]      (best of ROUNDS, default 3)
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${FARIMG_BUILD:-$here/build}
rounds=${1:-3}
work=$build/bench/extract
data=$work/data
series="250 500 1000 2000 4000"
. "$here/bench/arch.sh"

"$here/scripts/setup.sh"
bench_build
mkdir -p "$work" "$data"
src=$here/src
g++ -std=c++17 -O2 -Wall -I"$src" "$here/bench/extract/mht_native.cpp" "$src/extract/base64.cpp" \
    "$src/extract/mht_parts.cpp" "$src/extract/find_bytes.cpp" "$src/frame/path.cpp" \
    "$src/frame/byte_source.cpp" -o "$work/mht_native"
/usr/bin/python3 "$here/bench/extract/make_inputs.py" "$data"

. "$here/scripts/wine-session.sh"
. "$here/bench/table_line.sh"
trap wine_session_stop EXIT INT TERM

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
field() { awk -v k="$1" '$1 == k { print $2 }' | tr -d '\r'; }
bench() { wine "$work/extract_bench.exe" "$(winpath "$BENCH_BUILD/bin/farimg.dll")" "$@"; }
# True when A is at most LIMIT times B.
within() { awk -v a="$1" -v b="$2" -v l="$3" 'BEGIN { exit !(a <= l * b) }'; }
missed=""

for arch in $(bench_archs); do
bench_arch_use "$arch"
work=$BENCH_BUILD/bench/extract
mkdir -p "$work"
"$BENCH_CXX" -std=c++17 -O2 -Wall -static -I"$BENCH_BUILD/include" -I"$here/bench" \
    "$here/bench/extract/extract_bench.cpp" -o "$work/extract_bench.exe"
wine_session_start "$BENCH_BUILD" "$BENCH_PREFIX"

bench xmp "$(winpath "$data/jpeg")" "$rounds" > "$work/xmp.txt"
lib=$(field library < "$work/xmp.txt")
floor=$(field floor < "$work/xmp.txt")
t0=$(now); exiftool -q -q -b -XMP "$data"/jpeg/*.jpg > "$work/exiftool.out"; t1=$(now)
exif=$(elapsed "$t0" "$t1")
bench_table_line "xmp 1000 JPEGs" "$lib" exiftool "$exif" "$floor"
t0=$(now); exiv2 -q -pX "$data"/jpeg/*.jpg > "$work/exiv2.out"; t1=$(now)
echo "  $(field with_packet < "$work/xmp.txt") packets, $(field packet_bytes < "$work/xmp.txt") bytes;" \
     "exiv2 -pX on the same files: $(elapsed "$t0" "$t1") s"
within "$lib" "$floor" 1.05 || missed="$missed xmp-$arch"

for n in $series; do
    out=$work/out-library-$n
    rm -rf "$out" "$work/out-email"; mkdir -p "$out" "$work/out-email"
    bench mht "$(winpath "$data/mht/$n/page.mht")" "$(winpath "$out")" "$rounds" > "$work/mht-$n.txt"
    [ "$(field files < "$work/mht-$n.txt")" = "$n" ] || { echo "bench: $n parts, $(field files < "$work/mht-$n.txt") files" >&2; exit 1; }
    t0=$(now); /usr/bin/python3 "$here/bench/extract/email_extract.py" "$data/mht/$n/page.mht" "$work/out-email" > /dev/null; t1=$(now)
    echo "$n $(field library < "$work/mht-$n.txt") $(field floor < "$work/mht-$n.txt") $(elapsed "$t0" "$t1")" >> "$work/series.new"
    if ! cmp -s "$out/page_0.jpg" "$work/out-email/page_0.jpg" ||
       ! cmp -s "$out/page_$((n - 1)).jpg" "$work/out-email/page_$((n - 1)).jpg"; then
        echo "bench: the library and the email package differ on $n parts" >&2; exit 1
    fi
    [ "$n" = 2000 ] || rm -rf "$out"
done
mv "$work/series.new" "$work/series.txt"
while read -r n lib floor py; do
    bench_table_line "mht $n parts" "$lib" python-email "$py" "$floor"
done < "$work/series.txt"
echo "  time per part, ms:"
awk '{ printf "  %6d parts: library %6.3f | floor %6.3f | python-email %6.3f | library/floor %.2fx\n",
       $1, 1000 * $2 / $1, 1000 * $3 / $1, 1000 * $4 / $1, $2 / $3 }' "$work/series.txt"
set -- $(awk '$1 == 2000 { print $2, $3 }' "$work/series.txt")
within "$1" "$2" 1.25 || missed="$missed mht-$arch"
rm -rf "$work/out-library-2000" "$work/out-email"
wine_session_stop
done
work=$(bench_arch_build i686)/bench/extract

# Other views of the 2000-part archive: the tools a user might take instead, and
# the library's byte work alone, built natively (read, find, decode; no files).
rm -rf "$work/out-munpack" "$work/out-base64"; mkdir -p "$work/out-munpack" "$work/out-base64"
t0=$(now); (cd "$work/out-munpack" && munpack -q -t "$data/mht/2000/page.mht" > /dev/null 2>&1 || true); t1=$(now)
echo "  2000 parts: munpack $(elapsed "$t0" "$t1") s ($(ls "$work/out-munpack" | wc -l) files);" \
     "base64 -d of the bodies into one file $(t0=$(now); base64 -d "$data/payload.b64" > "$work/out-base64/payload.bin"; t1=$(now); elapsed "$t0" "$t1") s;" \
     "the library's byte work, native: $("$work/mht_native" "$data/mht/2000/page.mht" | field seconds) s"
rm -rf "$work/out-munpack" "$work/out-base64"

if [ -n "$missed" ]; then
    echo "goal missed:$missed (xmp: at most 1.05x its floor; mht: at most 1.25x its floor at 2000 parts)"
    exit 1
fi
echo "goals met (xmp: at most 1.05x its floor; mht: at most 1.25x its floor at 2000 parts)"
