#!/bin/sh
# Sets up what is missing, builds, runs the native fuzz regression runner, and runs
# every test suite under 32-bit Wine in a display and a Wine prefix of the
# project's own, then again under the other Debian release's Wine
# (scripts/test-second-platform.sh). Exits non-zero on any failure in either.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FARIMG_BUILD:-$here/build}
second=${FARIMG_SECOND_PLATFORM:-run}
case $second in
    run | skip) ;;
    *)
        echo "test: FARIMG_SECOND_PLATFORM is 'run' (the default) or 'skip', not '$second'" >&2
        exit 2
        ;;
esac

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

# The same programs once more under the other Debian release's Wine (Wine 10 on
# Debian 12, Wine 8 on Debian 13), with the same CTest arguments, so that every
# change is proved on two Win32 implementations. FARIMG_SECOND_PLATFORM=skip
# leaves it out (a quicker run while working; the test command proves both).
if [ "$second" = run ]; then
    FARIMG_BUILD=$build "$here/scripts/test-second-platform.sh" "$@" || status=$?
else
    echo "test: FARIMG_SECOND_PLATFORM=skip: the second platform's run is left out"
fi
exit $status
