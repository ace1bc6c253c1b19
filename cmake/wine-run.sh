#!/bin/sh
# CTest's launcher for the Windows test executables: wine-run.sh PREFIX PROGRAM ARGS...
# PREFIX is the build folder's own Wine prefix, so a test never runs in the user's
# prefix, even when CTest is started by hand. scripts/test.sh prepares that prefix,
# the display (DISPLAY) and a persistent wineserver before it starts CTest.
prefix=$1
shift
export WINEPREFIX="$prefix"
: "${WINEDEBUG:=-all}"
export WINEDEBUG
exec wine "$@"
