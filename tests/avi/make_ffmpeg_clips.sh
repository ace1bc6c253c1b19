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
# Lengths and rates of the export of every frame: 16, 15 and 50 frames at 25 fps
# (each frame once), 10 fps (each frame three times), 12.5 and 15 fps (twice).
ff -f lavfi -i testsrc=size=30x20:rate=25 -frames:v 16 -c:v rawvideo -pix_fmt bgr24 "$out/rate_25fps_16_raw.avi"
ff -f lavfi -i testsrc=size=36x20:rate=25 -frames:v 15 -c:v msvideo1 "$out/rate_25fps_15_msvideo1.avi"
ff -f lavfi -i testsrc=size=36x20:rate=25 -frames:v 50 -c:v cinepak "$out/rate_25fps_50_cinepak.avi"
ff -f lavfi -i testsrc=size=30x20:rate=10 -frames:v 10 -c:v rawvideo -pix_fmt bgr24 "$out/rate_10fps_10_raw.avi"
ff -f lavfi -i testsrc=size=36x20:rate=10 -frames:v 10 -c:v msvideo1 "$out/rate_10fps_10_msvideo1.avi"
ff -f lavfi -i testsrc=size=30x20:rate=15 -frames:v 12 -c:v rawvideo -pix_fmt pal8 "$out/rate_15fps_12_pal8.avi"
ff -f lavfi -i testsrc=size=36x20:rate=15 -frames:v 12 -c:v cinepak "$out/rate_15fps_12_cinepak.avi"
ff -f lavfi -i testsrc=size=36x20:rate=25/2 -frames:v 8 -c:v msvideo1 "$out/rate_12_5fps_8_msvideo1.avi"
for f in "$corpus"/ffmpeg_*.avi; do
    cp "$f" "$out/corpus_$(basename "$f")"
done
for clip in "$out"/*.avi; do
    ff -i "$clip" -f rawvideo -pix_fmt rgb24 "${clip%.avi}.rgb"
done
touch "$out/stamp"
