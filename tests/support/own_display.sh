#!/bin/sh
# Runs a test executable under Wine on a display of its own, of the given size
# and depth (e.g. 640x480x8, a 256-colour palette display), started and stopped
# here by its pid, with a Wine prefix and server of its own beside the session's
# (PREFIX-WxHxDEPTH, made once): Wine takes the screen's size from the display
# its desktop started on, so a suite sharing the session's server would still
# see the session's screen. The executable is told the screen through
# FARIMG_EXPECT_SCREEN ("WxH") and FARIMG_EXPECT_DEPTH, so it fails rather than
# passes quietly if it finds itself on another display.
#   own_display.sh WxHxDEPTH LAUNCHER PREFIX TEST.exe [ARGS...]
# (LAUNCHER PREFIX being the test launcher as CMake's emulator gives it.)
set -eu
screen=$1
launcher=$2
prefix=$3-$1
shift 3

. "$(dirname "$0")/../../scripts/wine-session.sh"
trap wine_session_stop EXIT INT TERM
wine_session_display 160 "$screen"
# A prefix of the program's architecture (an x86-64 suite needs a 64-bit one).
wine_session_prefix "$prefix" "$(wine_session_arch_of "$1")"

status=0
FARIMG_EXPECT_SCREEN=${screen%x*} FARIMG_EXPECT_DEPTH=${screen##*x} "$launcher" "$prefix" "$@" || status=$?
exit $status
