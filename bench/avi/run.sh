#!/bin/sh
# AVItoBMP beside ffmpeg: every frame of a 640 x 480, 25 fps, 250-frame clip
# (rawvideo, then msvideo1) written as BMP files, by the library under Wine and
# by `ffmpeg -i clip.avi %d.bmp`, on the same clip in the same run. Prints the
# frames per second of each and the ratio library / ffmpeg (above 1: the library
# is faster). Goal: at least 1 on the uncompressed clip.
# Then, for each clip, where the library's time goes (avi_profile.cpp): the
# platform's calls that the export must make, each timed alone in the same
# process (the frame decoder, the frame files with the writer's flags, the two
# progress messages per frame), their sum as the floor under this platform, and
# the best ratio any export making those calls could reach against ffmpeg. For
# the compressed clip the frame decoder's part is the system's decompressor at
# work: the profile also times the codec alone (the stored frames read and
# decompressed in order, without the frame decoder around it), and the floor the
# calls would have with it in the frame decoder's place.
# Wine 8 here, MS Video 1: Wine's reader takes only the first frame of ffmpeg's
# clips for a key frame (key-frames 1), and its frame decoder's time for frame i
# grows with i (about 0.2 ms for frame 1, 5.6 ms for frame 200 at 640 x 480),
# spent in the codec: it decodes the frames from that key frame up to i again at
# each call, so the clip's frames cost some hundred times the codec's own work
# in order, and that, not the library, sets the ratio to ffmpeg.
# Wine 8 here: those calls alone take about as long as ffmpeg's whole run (the
# frame files about twice their native time, the frame decoder's reads about
# as long as the native file writes), so the floor, not the library, sets the
# ratio; the comparison lines with other file flags show that none is cheaper.
# All of it for each architecture built (bench/arch.sh), ffmpeg measured again
# beside each. Ends with one table line per clip and architecture
# (bench/table_line.sh).
#   bench/avi/run.sh [RUNS]      (best of RUNS, default 3)
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${FARIMG_BUILD:-$here/build}
runs=${1:-3}
. "$here/bench/arch.sh"

"$here/scripts/setup.sh" >/dev/null
bench_build >/dev/null

work=$(mktemp -d /tmp/farimg-avi-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/frames" "$work/ffmpeg"

. "$here/bench/clips.sh"
bench_clip "$work/raw.avi" -c:v rawvideo -pix_fmt bgr24
bench_clip "$work/msvideo1.avi" -c:v msvideo1
cc -O2 -o "$work/files_native" "$here/bench/avi/files_native.c"

. "$here/scripts/wine-session.sh"
. "$here/bench/table_line.sh"
session_trap() { wine_session_stop; rm -rf "$work"; }
trap session_trap EXIT INT TERM

winpath() { echo "Z:$1" | tr / '\\'; }

# ffmpeg on one clip, best of RUNS runs, in seconds.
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

# The figure of one call kind in the last profile of a clip, and the floor: what
# the calls the export must make cost on this platform, for the frames of each clip.
step() { awk -v k="$2" '$1 == k { print $2 }' "$work/profile.$1"; }
floor_of() {
    awk -v o="$(step "$1" open+close)" -v d="$(step "$1" decode)" -v f="$(step "$1" files)" \
        -v p="$(step "$1" progress)" 'BEGIN { printf "%.4f", o + d + f + p }'
}

# Each architecture in a Wine session of its own, with its own programs; the
# files of the last one are removed first.
for arch in $(bench_archs); do
    bench_arch_use "$arch"
    echo
    echo "== $arch"
    rm -f "$work/library."* "$work/ffmpeg."* "$work/profile."* "$work/peer.txt" "$work/jobs.txt"
    "$BENCH_CXX" -std=c++17 -O2 -I"$BENCH_BUILD/include" -I"$here/bench" -o "$work/avi_bench.exe" \
        "$here/bench/avi/avi_bench.cpp" -static -lcomctl32 -ladvapi32 -luser32
    "$BENCH_CXX" -std=c++17 -O2 -I"$BENCH_BUILD/include" -I"$here/bench" -o "$work/avi_profile.exe" \
        "$here/bench/avi/avi_profile.cpp" -static -lcomctl32 -ladvapi32 -luser32 -lvfw32
    wine_session_start "$BENCH_BUILD" "$BENCH_PREFIX"

    # Two rounds of library then ffmpeg, best of both: the machine is shared and
    # its load varies, so neither tool should always run in the same moment of the run.
    for round in 1 2; do
        wine "$work/avi_bench.exe" "$(winpath "$BENCH_BUILD/bin/farimg.dll")" "$(winpath "$work/frames")" "$runs" \
            "$(winpath "$work/raw.avi")" "$(winpath "$work/msvideo1.avi")" | tr -d '\r' >"$work/library.$round"
        for clip in raw msvideo1; do
            echo "$clip.avi $(ffmpeg_seconds "$work/$clip.avi") $(ls "$work/ffmpeg" | wc -l)" >>"$work/ffmpeg.$round"
        done
    done
    for clip in raw msvideo1; do
        wine "$work/avi_profile.exe" "$(winpath "$BENCH_BUILD/bin/farimg.dll")" "$(winpath "$work/frames")" "$runs" \
            "$(winpath "$work/$clip.avi")" | tr -d '\r' >"$work/profile.$clip"
    done
    mkdir -p "$work/native"

    printf '%-10s %8s %12s %12s %8s\n' clip frames library/s ffmpeg/s ratio
    for clip in raw msvideo1; do
        frames=$(cat "$work/library.1" "$work/library.2" | awk -v c="$clip.avi" '$1 == c { print $2; exit }')
        lib_fps=$(cat "$work/library.1" "$work/library.2" | awk -v c="$clip.avi" '$1 == c && $4 > b { b = $4 } END { print b }')
        ff_seconds=$(cat "$work/ffmpeg.1" "$work/ffmpeg.2" | awk -v c="$clip.avi" '$1 == c && (b == "" || $2 < b) { b = $2 } END { print b }')
        ff_frames=$(awk -v c="$clip.avi" '$1 == c { print $3; exit }' "$work/ffmpeg.1")
        ff_fps=$(awk -v n="$ff_frames" -v t="$ff_seconds" 'BEGIN { print n / t }')
        ratio=$(awk -v a="$lib_fps" -v b="$ff_fps" 'BEGIN { print a / b }')
        printf '%-10s %8s %12.1f %12.1f %8.2f\n' "$clip" "$frames" "$lib_fps" "$ff_fps" "$ratio"
        echo "$clip $frames $ff_seconds $ff_frames" >>"$work/peer.txt"
        # Seconds of the whole clip, for the table lines at the end.
        echo "$clip $frames $(awk -v n="$frames" -v f="$lib_fps" 'BEGIN { print n / f }') $ff_seconds" >>"$work/jobs.txt"
    done

    while read -r clip frames ff_seconds ff_frames; do
        frame_bytes=$(awk '$1 == "format" { print 54 + $8 }' "$work/profile.$clip")
        native=$("$work/files_native" "$work/native" "$frames" "$frame_bytes" "$runs" | awk '{ print $2 }')
        floor=$(floor_of "$clip")
        echo
        echo "$clip clip, $frames frames: seconds of each call kind alone (best of $runs)"
        grep -v '^format' "$work/profile.$clip" | sed 's/^/  /'
        echo "  the same frame files written natively (open/write/close): $native"
        echo "floor (open+close + decode + files + progress): ${floor} s; ffmpeg: ${ff_seconds} s for $ff_frames frames"
        awk -v a="$(step "$clip" avitobmp)" -v f="$floor" \
            'BEGIN { printf "the export less the floor (the library itself): %.4f s of %.4f s\n", a - f, a }'
        awk -v f="$floor" -v n="$frames" -v t="$ff_seconds" -v m="$ff_frames" \
            'BEGIN { printf "best ratio reachable with these calls: %.2f (goal: 1)\n", (n / f) / (m / t) }'
        codec=$(step "$clip" decompress)
        [ -n "$codec" ] || continue
        awk -v o="$(step "$clip" open+close)" -v c="$codec" -v f="$(step "$clip" files)" -v p="$(step "$clip" progress)" \
            -v a="$(step "$clip" avitobmp)" -v t="$ff_seconds" -v d="$(step "$clip" decode)" 'BEGIN {
                g = o + c + f + p
                printf "the frame decoder against the codec alone in order: %.4f s against %.4f s (%.0fx)\n", d, c, d / c
                printf "floor with the codec alone in its place: %.4f s; the export %.2fx that, ffmpeg %.2fx it\n",
                    g, a / g, t / g
            }'
    done <"$work/peer.txt"

    # One table line per clip (bench/table_line.sh). The floor is measured in the
    # profile's process: each line takes the export's time from the same process.
    while read -r clip frames lib ff; do
        bench_table_line "avi2bmp $clip.avi, $frames frames" "$(step "$clip" avitobmp)" ffmpeg "$ff" "$(floor_of "$clip")"
    done <"$work/jobs.txt" >>"$work/table.txt"
    wine_session_stop
done
# The table lines of every architecture together, at the end.
echo
cat "$work/table.txt"
