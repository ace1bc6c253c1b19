#!/bin/sh
# AVItoBMP beside ffmpeg: every frame of a 640 x 480, 25 fps, 250-frame clip
# (rawvideo, then msvideo1) written as BMP files, by the library under Wine and
# by `ffmpeg -i clip.avi %d.bmp`, on the same clip in the same run. Prints the
# frames per second of each and the ratio library / ffmpeg (above 1: the library
# is faster). Goal: at least 1 on the uncompressed clip.
#   bench/avi/run.sh [RUNS]      (best of RUNS, default 3)
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${FARIMG_BUILD:-$here/build}
runs=${1:-3}

"$here/scripts/setup.sh" >/dev/null
FARIMG_BUILD=$build "$here/scripts/build.sh" >/dev/null

work=$(mktemp -d /tmp/farimg-avi-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/frames" "$work/ffmpeg"

ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
ff -f lavfi -i testsrc=size=640x480:rate=25 -frames:v 250 -c:v rawvideo -pix_fmt bgr24 "$work/raw.avi"
ff -f lavfi -i testsrc=size=640x480:rate=25 -frames:v 250 -c:v msvideo1 "$work/msvideo1.avi"

i686-w64-mingw32-g++-posix -std=c++17 -O2 -I"$here/include" -o "$work/avi_bench.exe" \
    "$here/bench/avi/avi_bench.cpp" -static -lcomctl32 -ladvapi32 -luser32

. "$here/scripts/wine-session.sh"
session_trap() { wine_session_stop; rm -rf "$work"; }
trap session_trap EXIT INT TERM
wine_session_start "$build"

winpath() { echo "Z:$1" | tr / '\\'; }
wine "$work/avi_bench.exe" "$(winpath "$build/bin/farimg.dll")" "$(winpath "$work/frames")" "$runs" \
    "$(winpath "$work/raw.avi")" "$(winpath "$work/msvideo1.avi")" >"$work/library.txt"
tr -d '\r' <"$work/library.txt" >"$work/library.lf" && mv "$work/library.lf" "$work/library.txt"

# ffmpeg on the same clips, best of the same number of runs.
ffmpeg_seconds() {
    best=""
    i=0
    while [ $i -lt "$runs" ]; do
        rm -f "$work/ffmpeg/"*.bmp
        start=$(date +%s.%N)
        ff -i "$1" "$work/ffmpeg/%d.bmp"
        end=$(date +%s.%N)
        best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; if (b == "" || t < b) b = t; print b }')
        i=$((i + 1))
    done
    echo "$best"
}

printf '%-10s %8s %12s %12s %8s\n' clip frames library/s ffmpeg/s ratio
for clip in raw msvideo1; do
    line=$(grep "^$clip.avi " "$work/library.txt")
    frames=$(echo "$line" | awk '{print $2}')
    lib_fps=$(echo "$line" | awk '{print $4}')
    ff_seconds=$(ffmpeg_seconds "$work/$clip.avi")
    ff_frames=$(ls "$work/ffmpeg" | wc -l)
    ff_fps=$(awk -v n="$ff_frames" -v t="$ff_seconds" 'BEGIN { print n / t }')
    ratio=$(awk -v a="$lib_fps" -v b="$ff_fps" 'BEGIN { print a / b }')
    printf '%-10s %8s %12.1f %12.1f %8.2f\n' "$clip" "$frames" "$lib_fps" "$ff_fps" "$ratio"
done
