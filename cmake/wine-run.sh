#!/bin/sh
# CTest's launcher for the Windows test executables. scripts/test.sh exports
# WINEPREFIX, DISPLAY and the rest; running a test by hand without them still works
# but then needs a prefix of your own in WINEPREFIX.
: "${WINEDEBUG:=-all}"
export WINEDEBUG
exec wine "$@"
