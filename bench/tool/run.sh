#!/bin/sh
# farimg.exe as a whole process beside ffmpeg: `farimg avi2bmp clip.avi` (Wine's
# start-up, the library's export, the frame files, the exit) against
# `ffmpeg -i clip.avi %d.bmp` on the same 640 x 480, 25 fps, 250-frame
# uncompressed clip, in the same run. The floor is a farimg.exe process that
# does nothing (`farimg --help`): what Wine's start and exit alone cost. Then
# the same export with the progress dialog shown (--dialog), where Wine repaints
# the bar at every frame.
# All of it for each architecture built (bench/arch.sh), farimg.exe of that
# architecture in a Wine session of its own, ffmpeg measured again beside it.
# Goal: the hidden-dialog export within 3x ffmpeg's time.
#   bench/tool/run.sh [RUNS]      (best of RUNS, default 3)
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${FARIMG_BUILD:-$here/build}
runs=${1:-3}
. "$here/bench/arch.sh"

"$here/scripts/setup.sh" >/dev/null
bench_build >/dev/null

work=$(mktemp -d /tmp/farimg-tool-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/frames" "$work/ffmpeg"

. "$here/bench/clips.sh"
bench_clip "$work/raw.avi" -c:v rawvideo -pix_fmt bgr24

. "$here/scripts/wine-session.sh"
. "$here/bench/table_line.sh"
. "$here/bench/timing.sh"
restore_key() { :; }
session_trap() { restore_key; wine_session_stop; rm -rf "$work"; }
trap session_trap EXIT INT TERM

winpath() { echo "Z:$1" | tr / '\\'; }
clip=$(winpath "$work/raw.avi")
# The frame folders are emptied before each timed run.
bench_before_run() { rm -f "$work/frames/"*.bmp "$work/ffmpeg/"*.bmp; }
best_seconds() { bench_best_seconds "$runs" "$@"; }

for arch in $(bench_archs); do
    bench_arch_use "$arch"
    wine_session_start "$BENCH_BUILD" "$BENCH_PREFIX"
    farimg="$BENCH_BUILD/bin/farimg.exe"

    # The library's temporary folder for the frames, as it was put back afterwards.
    previous=$(wine reg query 'HKCU\Software\Farandole' /v pathTemp 2>/dev/null | tr -d '\r' |
        awk '$1 == "pathTemp" { sub(/^.*REG_SZ[\t ]+/, ""); print; exit }' || true)
    had_key=0
    wine reg query 'HKCU\Software\Farandole' >/dev/null 2>&1 && had_key=1
    restore_key() {
        if [ "$had_key" = 0 ]; then
            wine reg delete 'HKCU\Software\Farandole' /f >/dev/null 2>&1 || true
        elif [ -n "$previous" ]; then
            wine reg add 'HKCU\Software\Farandole' /v pathTemp /d "$previous" /f >/dev/null 2>&1 || true
        else
            wine reg delete 'HKCU\Software\Farandole' /v pathTemp /f >/dev/null 2>&1 || true
        fi
    }
    wine reg add 'HKCU\Software\Farandole' /v pathTemp /d "$(winpath "$work/frames")\\" /f >/dev/null 2>&1

    # Two rounds, each tool in turn, best of both: the shared machine's load varies.
    rm -f "$work/times"
    for round in 1 2; do
        echo "$(best_seconds wine "$farimg" avi2bmp "$clip") $(best_seconds ff -i "$work/raw.avi" "$work/ffmpeg/%d.bmp")" \
            "$(best_seconds wine "$farimg" --help) $(best_seconds wine "$farimg" avi2bmp "$clip" --dialog)" >>"$work/times"
    done
    # What each wrote, from a run of its own (the library counts the frames of a
    # clip by its rate: one fewer than ffmpeg here).
    rm -f "$work/frames/"*.bmp "$work/ffmpeg/"*.bmp
    ff -i "$work/raw.avi" "$work/ffmpeg/%d.bmp"
    frames=$(ls "$work/ffmpeg" | wc -l)
    wine "$farimg" avi2bmp "$clip" >/dev/null 2>&1
    written=$(ls "$work/frames" | wc -l)
    if [ "$written" -lt $((frames - 1)) ]; then
        echo "bench: farimg wrote $written frames, ffmpeg $frames" >&2
        exit 1
    fi
    restore_key
    restore_key() { :; }
    wine_session_stop

    # The best of each column over both rounds.
    best() { awk -v c="$1" 'b == "" || $c + 0 < b + 0 { b = $c } END { print b }' "$work/times"; }
    lib=$(best 1) peer=$(best 2) floor=$(best 3) dialog=$(best 4)
    bench_table_line avi2bmp-process "$lib" ffmpeg "$peer" "$floor"
    bench_table_line avi2bmp-process-dialog "$dialog" ffmpeg "$peer" "$floor"
    awk -v frames="$frames" -v written="$written" -v lib="$lib" -v peer="$peer" -v arch="$arch" 'BEGIN {
        printf "640 x 480 frames written [%s]: library %d, ffmpeg %d; goal: avi2bmp-process within 3x ffmpeg (%s)\n",
            arch, written, frames, lib / peer <= 3 ? "met" : "not met"
    }'
done
