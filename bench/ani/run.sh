#!/bin/sh
# The frame-cache bench: builds the library and the bench program, then runs it
# under the project's Wine session. Prints the time per file of the first and
# last 200 of 2,000 files and their ratio; exits 1 when the ratio exceeds 1.2.
#   bench/ani/run.sh [FILES]
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${FARIMG_BUILD:-$here/build}

"$here/scripts/setup.sh"
FARIMG_BUILD=$build "$here/scripts/build.sh" >/dev/null
mkdir -p "$build/bench"
# The test support's file helpers serve the bench too.
i686-w64-mingw32-g++-posix -std=c++17 -O2 -Wall -Wextra -static -I"$here/tests" -I"$here/bench" -I"$here/src" \
    -DFARIMG_SOURCE_DIR='""' -DFARIMG_CORPUS_DIR='""' \
    -o "$build/bench/ani_cache_bench.exe" "$here/bench/ani/ani_cache_bench.cpp" \
    "$here/tests/support/files.cpp" "$here/tests/support/temp_folder.cpp"

. "$here/scripts/wine-session.sh"
trap wine_session_stop EXIT INT TERM
wine_session_start "$build"
wine "$build/bench/ani_cache_bench.exe" "$(winepath -w "$build/bin/farimg.dll")" "$@"
