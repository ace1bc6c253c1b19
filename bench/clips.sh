# Sourced by the benches that export the frames of an AVI clip: ffmpeg quiet and
# never asking (ff), and the clip they share, ffmpeg's test pattern at 640 x 480,
# 25 fps, 250 frames, written with the encoder's arguments given.
#   bench_clip OUT.avi ENCODER_ARGUMENTS...
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
bench_clip() {
    out=$1
    shift
    ff -f lavfi -i testsrc=size=640x480:rate=25 -frames:v 250 "$@" "$out"
}
