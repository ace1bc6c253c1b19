#!/bin/sh
# Writes cut copies of the corpus's ffmpeg clips into OUT, as cut downloads and
# careless copies leave them, each with ffmpeg's own decoding beside it
# (NAME.rgb: every frame, rows from the top, red, green, blue). ffmpeg is told
# to drop a chunk the file holds only in part (-fflags +discardcorrupt): some of
# its decoders would make a picture of the half chunk. NAME is CLIP_CUT:
#   movi_1       inside the second movie chunk: one whole frame held
#   movi_4       right after the fourth movie chunk and its pad byte
#   movi_half    half-way through the movie data
#   movi_last    inside the last movie chunk
#   no_idx1      right before the idx1: no index, the RIFF claiming more than the file
#   idx1_junk    the idx1 renamed JUNK: no index, every size right
#   idx1_half    half-way through the idx1's entries
#   riff_beyond  the whole file, its RIFF size claiming 64 KiB more
#   make_cut_clips.sh OUT CORPUS_AVI_FOLDER
set -eu
out=$1
corpus=$2
mkdir -p "$out"
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }

u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
tag() { dd if="$1" bs=1 skip="$2" count=4 2>/dev/null; }
# put32 FILE OFFSET VALUE: a little-endian 32-bit field written in place.
put32() {
    v=$3
    # shellcheck disable=SC2059
    printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255)))" |
        dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
cut() { head -c "$2" "$src" >"$out/${name}_$1.avi"; }

for src in "$corpus"/ffmpeg_*.avi; do
    name=$(basename "$src" .avi)
    size=$(wc -c <"$src")
    # The top-level chunks: where LIST movi and idx1 lie.
    movi=0 movisize=0 idx1=0 idx1size=0 at=12
    while [ $((at + 8)) -le "$size" ]; do
        id=$(tag "$src" $at)
        sz=$(u32 "$src" $((at + 4)))
        if [ "$id" = LIST ] && [ "$(tag "$src" $((at + 8)))" = movi ]; then
            movi=$at movisize=$sz
        elif [ "$id" = idx1 ]; then
            idx1=$at idx1size=$sz
        fi
        at=$((at + 8 + sz + sz % 2))
    done
    [ "$movi" -gt 0 ] && [ "$idx1" -gt 0 ] || { echo "$src: no movi or idx1" >&2; exit 1; }
    # The movie chunks: the n-th one's start and end (without its pad byte).
    n=0 at=$((movi + 12)) end=$((movi + 8 + movisize))
    while [ $((at + 8)) -le $end ]; do
        n=$((n + 1))
        sz=$(u32 "$src" $((at + 4)))
        eval "start$n=$at end$n=$((at + 8 + sz)) pad$n=$((sz % 2))"
        at=$((at + 8 + sz + sz % 2))
    done
    cut movi_1 $(((start2 + 8 + end2) / 2))
    cut movi_4 $((end4 + pad4))
    cut movi_half $((movi + 12 + (movisize - 4) / 2))
    eval "last=\$start$n lastend=\$end$n"
    cut movi_last $(((last + 8 + lastend) / 2))
    cut no_idx1 "$idx1"
    cp "$src" "$out/${name}_idx1_junk.avi"
    printf JUNK | dd of="$out/${name}_idx1_junk.avi" bs=1 seek="$idx1" conv=notrunc 2>/dev/null
    cut idx1_half $((idx1 + 8 + idx1size / 32 * 16))
    cp "$src" "$out/${name}_riff_beyond.avi"
    put32 "$out/${name}_riff_beyond.avi" 4 $((size - 8 + 65536))
done
for clip in "$out"/*.avi; do
    ff -fflags +discardcorrupt -i "$clip" -f rawvideo -pix_fmt rgb24 "${clip%.avi}.rgb"
done
touch "$out/stamp"
