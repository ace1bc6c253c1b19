#!/bin/sh
# Sets up what is missing, builds, runs the native fuzz regression runner, and runs
# every test suite under 32-bit Wine in a display and a Wine prefix of the
# project's own, and with FARIMG_SECOND_PLATFORM=run again under the other Debian
# release's Wine (scripts/test-second-platform.sh). Exits non-zero on any failure.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FARIMG_BUILD:-$here/build}

"$here/scripts/setup.sh"
FARIMG_BUILD=$build "$here/scripts/build.sh"
# The byte-level code natively, under the sanitizers, over the fuzz seeds and
# regression cases (no Wine; seconds).
FARIMG_BUILD=$build "$here/scripts/fuzz-replay.sh"

. "$here/scripts/wine-session.sh"
trap wine_session_stop EXIT INT TERM
wine_session_start "$build"
wine_session_full_disks "$build"

jobs=$(nproc 2>/dev/null || echo 2)
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" || status=$?
wine_session_stop

# FARIMG_SECOND_PLATFORM=run: the same programs once more under the other Debian
# release's Wine (Wine 10 on Debian 12, Wine 8 on Debian 13), with the same CTest
# arguments. Not yet by default: under Wine 10 one check of printing's memory
# (PrintJob.MYPrintDIBReleasesWhatItMade, the cancelled dialog) still fails in
# about one run of three.
if [ "${FARIMG_SECOND_PLATFORM:-skip}" = run ]; then
    FARIMG_BUILD=$build "$here/scripts/test-second-platform.sh" "$@" || status=$?
fi
exit $status
