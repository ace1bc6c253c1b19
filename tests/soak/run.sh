#!/bin/sh
# The full soak: 10,000 rounds of each group of exports (conversion, capture,
# painting, save) and 40,000 distinct ANI files, in one process, under the
# project's Wine session. Prints the resource figures after the warm-up and after
# the run; exits non-zero when anything grew.
#   tests/soak/run.sh [ROUNDS [ANI_FILES]]
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${FARIMG_BUILD:-$here/build}

"$here/scripts/setup.sh"
FARIMG_BUILD=$build "$here/scripts/build.sh" >/dev/null

. "$here/scripts/wine-session.sh"
trap wine_session_stop EXIT INT TERM
wine_session_start "$build"
FARIMG_SOAK_CALLS=${1:-10000} FARIMG_SOAK_ANI_FILES=${2:-40000} \
    wine "$build/bin/soak_tests.exe" --gtest_color=no
