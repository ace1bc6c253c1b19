#!/bin/sh
# Runs a test executable under Wine on a display of its own at 8 bits per pixel
# (a 256-colour palette display), started and stopped here by its pid. The
# executable is told the depth through FARIMG_EXPECT_DEPTH, so it fails rather
# than passes quietly if it finds itself on another display.
#   eight_bit_display.sh LAUNCHER TEST.exe [ARGS...]
set -eu
launcher=$1
shift

. "$(dirname "$0")/../../scripts/wine-session.sh"
trap wine_session_stop EXIT INT TERM
wine_session_display 160 640x480x8

status=0
FARIMG_EXPECT_DEPTH=8 "$launcher" "$@" || status=$?
exit $status
