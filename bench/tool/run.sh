#!/bin/sh
# farimg.exe as a whole process beside ffmpeg: `farimg avi2bmp clip.avi` (Wine's
# start-up, the library's export, the frame files, the exit) against
# `ffmpeg -i clip.avi %d.bmp` on the same 640 x 480, 25 fps, 250-frame
# uncompressed clip, in the same run. The floor is a farimg.exe process that
# does nothing (`farimg --help`): what Wine's start and exit alone cost. Then
# the same export with the progress dialog shown (--dialog), where Wine repaints
# the bar at every frame.
# Goal: the hidden-dialog export within 3x ffmpeg's time.
#   bench/tool/run.sh [RUNS]      (best of RUNS, default 3)
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${FARIMG_BUILD:-$here/build}
runs=${1:-3}

"$here/scripts/setup.sh" >/dev/null
FARIMG_BUILD=$build "$here/scripts/build.sh" >/dev/null

work=$(mktemp -d /tmp/farimg-tool-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/frames" "$work/ffmpeg"

. "$here/bench/clips.sh"
bench_clip "$work/raw.avi" -c:v rawvideo -pix_fmt bgr24

. "$here/scripts/wine-session.sh"
restore_key() { :; }
session_trap() { restore_key; wine_session_stop; rm -rf "$work"; }
trap session_trap EXIT INT TERM
wine_session_start "$build"

winpath() { echo "Z:$1" | tr / '\\'; }
farimg="$build/bin/farimg.exe"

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

# The frame folders are emptied before each timed run.
. "$here/bench/timing.sh"
bench_before_run() { rm -f "$work/frames/"*.bmp "$work/ffmpeg/"*.bmp; }
best_seconds() { bench_best_seconds "$runs" "$@"; }

clip=$(winpath "$work/raw.avi")
# Two rounds, each tool in turn, best of both: the shared machine's load varies.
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

awk -v frames="$frames" -v written="$written" '
    function min(a, b) { return a == "" || b < a ? b : a }
    { lib = min(lib, $1); peer = min(peer, $2); floor = min(floor, $3); dialog = min(dialog, $4) }
    END {
        printf "job avi2bmp-process: library %.3f s | peer ffmpeg %.3f s | floor %.3f s | library/peer %.2fx | library/floor %.2fx\n",
            lib, peer, floor, lib / peer, lib / floor
        printf "job avi2bmp-process-dialog: library %.3f s | peer ffmpeg %.3f s | floor %.3f s | library/peer %.2fx | library/floor %.2fx\n",
            dialog, peer, floor, dialog / peer, dialog / floor
        printf "640 x 480 frames written: library %d, ffmpeg %d; goal: avi2bmp-process within 3x ffmpeg (%s)\n",
            written, frames, lib / peer <= 3 ? "met" : "not met"
    }' "$work/times"
