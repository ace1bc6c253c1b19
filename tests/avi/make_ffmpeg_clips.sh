#!/bin/sh
# Writes the AVI clips of the ffmpeg cross-check into OUT, each with ffmpeg's own
# decoding of its frames beside it (NAME.rgb: every frame, rows from the top,
# red, green, blue). The corpus's ffmpeg files get their decoding here too.
#   make_ffmpeg_clips.sh OUT CORPUS_AVI_FOLDER
set -eu
out=$1
corpus=$2
mkdir -p "$out"
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }

# testsrc at 25 fps, 9 frames: odd row sizes for the uncompressed ones
# (30 pixels: 90 bytes, padded to 92), sizes of 4 x 4 blocks for the codecs.
ff -f lavfi -i testsrc=size=30x20:rate=25 -frames:v 9 -c:v rawvideo -pix_fmt bgr24 "$out/raw_bgr24_30x20.avi"
ff -f lavfi -i testsrc=size=30x20:rate=25 -frames:v 9 -c:v rawvideo -pix_fmt pal8 "$out/raw_pal8_30x20.avi"
ff -f lavfi -i testsrc=size=36x20:rate=25 -frames:v 9 -c:v msvideo1 "$out/msvideo1_36x20.avi"
ff -f lavfi -i testsrc=size=36x20:rate=25 -frames:v 9 -c:v cinepak "$out/cinepak_36x20.avi"
# Formats no decoder of the system reads, which the structural check must still
# let through: 8-bit grey (Y800, no colour table) and MJPEG.
ff -f lavfi -i testsrc=size=30x20:rate=25 -frames:v 9 -c:v rawvideo -pix_fmt gray "$out/gray_y800_30x20.avi"
ff -f lavfi -i testsrc=size=32x16:rate=25 -frames:v 9 -c:v mjpeg "$out/mjpeg_32x16.avi"
# Debian 12's ffmpeg has no MS RLE encoder: no msrle clip.
for f in "$corpus"/ffmpeg_*.avi; do
    cp "$f" "$out/corpus_$(basename "$f")"
done
for clip in "$out"/*.avi; do
    ff -i "$clip" -f rawvideo -pix_fmt rgb24 "${clip%.avi}.rgb"
done
touch "$out/stamp"
