#!/bin/sh
# Whole-screen capture rate of farimg.dll (CopyWholeScreenToBitmap then
# BitmapToDIB, as the host does, under Wine) beside xwd -root and ImageMagick's
# import -window root, all on the same 1920x1080x24 Xvfb in the same run.
# Prints captures per second and the ratios; the goal is the library at least as
# fast as xwd. Figures vary with the machine: compare the ratios.
#   bench/capture/run.sh [SECONDS]     (after scripts/build.sh)
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${FARIMG_BUILD:-$here/build}
seconds=${1:-5}

for tool in xwd import i686-w64-mingw32-g++-posix; do
    command -v "$tool" >/dev/null 2>&1 || { echo "bench: $tool is missing: run scripts/setup.sh" >&2; exit 1; }
done
[ -f "$build/bin/farimg.dll" ] || { echo "bench: $build/bin/farimg.dll is missing: run scripts/build.sh" >&2; exit 1; }

out="$build/bench/capture"
mkdir -p "$out"
i686-w64-mingw32-g++-posix -O2 -std=c++17 -static -I"$here/include" -I"$here/bench" -DWIN32_LEAN_AND_MEAN \
    -o "$out/capture_bench.exe" "$here/bench/capture/capture_bench.cpp" -lgdi32 -luser32

# A Wine session of the bench's own: its own prefix (made once) and a display of
# the size measured, so that neither depends on a test session running beside
# it. Xvfb and the wineserver are stopped by their pids.
. "$here/scripts/wine-session.sh"
trap wine_session_stop EXIT INT TERM
wine_session_display 200 1920x1080x24
wine_session_prefix "$out/wineprefix"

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

# The DLL is loaded where the build put it, beside the MagickCore DLLs it imports.
set -- $(cd "$out" && FARIMG_DLL="$(winepath -w "$build/bin/farimg.dll")" wine capture_bench.exe "$seconds" | tr -d '\r')
width=$1 height=$2 lib_count=$3 lib_time=$4
[ "$width" = 1920 ] && [ "$height" = 1080 ] || { echo "bench: the screen is ${width}x${height}, not 1920x1080" >&2; exit 1; }
set -- $(rate_of xwd -root -silent -out /dev/null)
xwd_count=$1 xwd_time=$2
set -- $(rate_of import -window root -silent bmp:/dev/null)
import_count=$1 import_time=$2

lib=$(echo "scale=2; $lib_count / $lib_time" | bc)
xwd=$(echo "scale=2; $xwd_count / $xwd_time" | bc)
im=$(echo "scale=2; $import_count / $import_time" | bc)
echo "whole screen ${width}x${height}x24 to a DIB handle, captures per second:"
echo "  farimg.dll (CopyWholeScreenToBitmap + BitmapToDIB, Wine)  $lib"
echo "  xwd -root                                                 $xwd"
echo "  import -window root                                       $im"
echo "ratio farimg.dll / xwd:    $(echo "scale=2; $lib / $xwd" | bc)  (goal: at least 1)"
echo "ratio farimg.dll / import: $(echo "scale=2; $lib / $im" | bc)"
