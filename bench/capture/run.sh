#!/bin/sh
# Whole-screen capture of farimg.dll (CopyWholeScreenToBitmap then
# BitmapToDIB, as the host does, under Wine) beside xwd -root and ImageMagick's
# import -window root, all on the same 1920x1080x24 Xvfb in the same run, and
# beside its floor under this platform (the least calls a capture to a DIB must
# make, in turn with the library in the same process). Prints the table line
# (bench/table_line.sh) in seconds per capture, with xwd as the peer, for each
# architecture built (bench/arch.sh), each against xwd measured right after it;
# the goal is the library at least as fast as xwd. Figures vary with the
# machine: compare the ratios.
#   bench/capture/run.sh [SECONDS]     (after scripts/build.sh)
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${FARIMG_BUILD:-$here/build}
seconds=${1:-5}
. "$here/bench/arch.sh"

for tool in xwd import; do
    command -v "$tool" >/dev/null 2>&1 || { echo "bench: $tool is missing: run scripts/setup.sh" >&2; exit 1; }
done
for arch in $(bench_archs); do
    bench_arch_use "$arch"
    command -v "$BENCH_CXX" >/dev/null 2>&1 || { echo "bench: $BENCH_CXX is missing: run scripts/setup.sh" >&2; exit 1; }
    [ -f "$BENCH_BUILD/bin/farimg.dll" ] ||
        { echo "bench: $BENCH_BUILD/bin/farimg.dll is missing: run scripts/build.sh" >&2; exit 1; }
done

. "$here/scripts/wine-session.sh"
trap wine_session_stop EXIT INT TERM

# A loop of a peer command for at least $seconds; prints "count elapsed".
rate_of() {
    start=$(date +%s.%N)
    count=0
    while :; do
        "$@" >/dev/null 2>&1
        count=$((count + 1))
        now=$(date +%s.%N)
        if [ "$(echo "$now - $start >= $seconds" | bc)" = 1 ]; then break; fi
    done
    echo "$count $(echo "$now - $start" | bc)"
}

. "$here/bench/table_line.sh"
per() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.6f", t / n }'; }
for arch in $(bench_archs); do
    bench_arch_use "$arch"
    out="$BENCH_BUILD/bench/capture"
    mkdir -p "$out"
    "$BENCH_CXX" -O2 -std=c++17 -static -I"$BENCH_BUILD/include" -I"$here/bench" -DWIN32_LEAN_AND_MEAN \
        -o "$out/capture_bench.exe" "$here/bench/capture/capture_bench.cpp" -lgdi32 -luser32

    # A Wine session of the bench's own: its own prefix of the architecture (made
    # once) and a display of the size measured, so that neither depends on a test
    # session running beside it. Xvfb and the wineserver are stopped by their pids.
    wine_session_display 200 1920x1080x24
    wine_session_prefix "$out/wineprefix" "$BENCH_PREFIX"

    # The DLL is loaded where the build put it, beside the MagickCore DLLs it
    # imports. Its figures are read from a file by key once the program has ended,
    # whatever order its lines came in, and each is checked to be there.
    (cd "$out" && FARIMG_DLL="$(winepath -w "$BENCH_BUILD/bin/farimg.dll")" wine capture_bench.exe "$seconds") \
        >"$out/library.txt" || { echo "bench: capture_bench.exe failed" >&2; exit 1; }
    figure() {
        v=$(tr -d '\r' <"$out/library.txt" | awk -v k="$1" '$1 == k { print $2; exit }')
        [ -n "$v" ] || { echo "bench: capture_bench.exe gave no $1:" >&2; cat "$out/library.txt" >&2; exit 1; }
        echo "$v"
    }
    width=$(figure width)
    height=$(figure height)
    lib_count=$(figure library_count)
    lib_time=$(figure library_seconds)
    floor_count=$(figure floor_count)
    floor_time=$(figure floor_seconds)
    [ "$width" = 1920 ] && [ "$height" = 1080 ] ||
        { echo "bench: the screen is ${width}x${height}, not 1920x1080" >&2; exit 1; }
    set -- $(rate_of xwd -root -silent -out /dev/null)
    xwd_count=$1 xwd_time=$2
    set -- $(rate_of import -window root -silent bmp:/dev/null)
    import_count=$1 import_time=$2
    wine_session_stop

    lib=$(per "$lib_time" "$lib_count")
    xwd=$(per "$xwd_time" "$xwd_count")
    bench_table_line "capture ${width}x${height}x24 to a DIB" "$lib" xwd "$xwd" "$(per "$floor_time" "$floor_count")"
    echo "  import -window root: $(per "$import_time" "$import_count") s per capture"
done
echo "  goal: library/peer at most 1 (at least as fast as xwd)"
