#!/bin/sh
# Writes the small AVI clips with sound that the hostile suite damages, into OUT:
# uncompressed 8-bit video with 16-bit PCM, MS Video 1 with MS ADPCM, Cinepak
# with 8-bit PCM (32 x 24, 5 frames at 10 fps, half a second of sound).
#   make_avi_clips.sh OUT
set -eu
out=$1
mkdir -p "$out"
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
video="-f lavfi -i testsrc=size=32x24:rate=10"
sound="-f lavfi -i sine=frequency=440:sample_rate=8000"
ff $video $sound -t 0.5 -c:v rawvideo -pix_fmt pal8 -c:a pcm_s16le "$out/pal8_pcm16.avi"
ff $video $sound -t 0.5 -c:v msvideo1 -c:a adpcm_ms "$out/msvideo1_adpcm.avi"
ff $video $sound -t 0.5 -c:v cinepak -c:a pcm_u8 "$out/cinepak_pcm8.avi"
touch "$out/stamp"
