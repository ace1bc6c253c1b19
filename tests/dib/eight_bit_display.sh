#!/bin/sh
# Runs a test executable under Wine on a display of its own at 8 bits per pixel
# (a 256-colour palette display), started and stopped here by its pid. The
# executable is told the depth through FARIMG_EXPECT_DEPTH, so it fails rather
# than passes quietly if it finds itself on another display.
#   eight_bit_display.sh LAUNCHER TEST.exe [ARGS...]
set -eu
launcher=$1
shift

n=160
while :; do
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 640x480x8 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    i=0
    while [ ! -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb" 2>/dev/null && [ $i -lt 100 ]; do
        i=$((i + 1))
        sleep 0.1
    done
    [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb" 2>/dev/null && break
    kill "$xvfb" >/dev/null 2>&1 || true
    n=$((n + 1))
    if [ $n -gt 250 ]; then
        echo "eight_bit_display: no display number free for Xvfb" >&2
        exit 1
    fi
done
trap 'kill "$xvfb" >/dev/null 2>&1 || true; wait "$xvfb" 2>/dev/null || true' EXIT INT TERM

status=0
DISPLAY=":$n" FARIMG_EXPECT_DEPTH=8 "$launcher" "$@" || status=$?
exit $status
