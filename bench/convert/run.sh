#!/bin/sh
# farimg.exe convert at 8 and 4 bits as a whole process under Wine (start-up,
# reading the picture, choosing its colours, the library's conversion, the file
# written, the exit) beside ImageMagick's `convert IN -colors 256` and
# `-colors 16` (whole processes too, which dither by default), in the same run,
# on photographs of 1, 4 and 12 megapixels made from a corpus photograph scaled
# by ImageMagick; each with and without --dither. Each line gives both times and
# both PSNRs (ImageMagick's `compare -metric PSNR` against the 24-bit picture,
# for both). The floor is farimg's conversion with the system's palette
# (--system-palette): the same file read and written, no colours chosen.
# All of it for each architecture built (bench/arch.sh), farimg.exe of that
# architecture in a Wine session of its own, ImageMagick measured again beside it.
# Goal: PSNR at least ImageMagick's, in at most its time.
#   bench/convert/run.sh [RUNS]      (best of RUNS, default 5)
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${FARIMG_BUILD:-$here/build}
runs=${1:-5}
. "$here/bench/table_line.sh"
. "$here/bench/arch.sh"

"$here/scripts/setup.sh" >/dev/null
bench_build >/dev/null

work=$(mktemp -d /tmp/farimg-convert-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
im=/usr/bin/convert
photo=$here/tests/corpus/xmp-jpeg/pillow_jpeg_ff00_header.jpg
# 1, 4 and 12 megapixels at the photograph's 4:3.
for size in 1155x866:1 2309x1732:4 4000x3000:12; do
    "$im" "$photo" -quiet -resize "${size%%:*}!" -type truecolor "BMP3:$work/photo${size##*:}.bmp"
done

. "$here/scripts/wine-session.sh"
trap 'wine_session_stop; rm -rf "$work"' EXIT INT TERM

. "$here/bench/timing.sh"
best_seconds() { bench_best_seconds "$runs" "$@"; }

psnr() { /usr/bin/compare -metric PSNR "$1" "$2" null: 2>&1 || true; }

for arch in $(bench_archs); do
    bench_arch_use "$arch"
    met=0
    missed=0
    wine_session_start "$BENCH_BUILD" "$BENCH_PREFIX"
    farimg="$BENCH_BUILD/bin/farimg.exe"
    for mp in 1 4 12; do
        in=$work/photo$mp.bmp
        for bits in 8 4; do
            colours=$((1 << bits))
            floor=$(best_seconds wine "$farimg" convert "$in" "$work/floor.bmp" --bits "$bits" --system-palette)
            for dither in "" --dither; do
                lib=$(best_seconds wine "$farimg" convert "$in" "$work/farimg.bmp" --bits "$bits" $dither)
                peer=$(best_seconds "$im" "$in" -colors "$colours" "BMP3:$work/im.bmp")
                lib_psnr=$(psnr "$in" "$work/farimg.bmp")
                peer_psnr=$(psnr "$in" "$work/im.bmp")
                bench_table_line "convert-${bits}bit-${mp}mp${dither:+-dither}" "$lib" "convert-colors-$colours" "$peer" \
                    "$floor" "$(printf 'PSNR library %.2f dB | PSNR peer %.2f dB' "$lib_psnr" "$peer_psnr")"
                if awk -v l="$lib" -v p="$peer" -v lq="$lib_psnr" -v pq="$peer_psnr" 'BEGIN { exit !(lq >= pq && l <= p) }'; then
                    met=$((met + 1))
                else
                    missed=$((missed + 1))
                fi
            done
        done
    done
    wine_session_stop
    echo "goal [$arch]: PSNR at least ImageMagick's in at most its time: met by $met jobs of $((met + missed))"
done
