#!/bin/sh
# The frame-cache bench: builds the library and the bench program, then runs it
# under the project's Wine session. Prints the time per file of the first and
# last 200 of 2,000 files and their ratio, and the table line of the last 200
# against their floor, for each architecture built (bench/arch.sh); exits 1 when
# the ratio exceeds 1.2 on either.
#   bench/ani/run.sh [FILES]
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${FARIMG_BUILD:-$here/build}

. "$here/bench/arch.sh"

"$here/scripts/setup.sh"
bench_build >/dev/null
. "$here/scripts/wine-session.sh"
. "$here/bench/table_line.sh"
trap wine_session_stop EXIT INT TERM
status=0
for arch in $(bench_archs); do
bench_arch_use "$arch"
build=$BENCH_BUILD
mkdir -p "$build/bench"
# The test support's file helpers serve the bench too.
"$BENCH_CXX" -std=c++17 -O2 -Wall -Wextra -static -I"$here/tests" -I"$here/bench" -I"$here/src" \
    -DFARIMG_SOURCE_DIR='""' -DFARIMG_CORPUS_DIR='""' \
    -o "$build/bench/ani_cache_bench.exe" "$here/bench/ani/ani_cache_bench.cpp" \
    "$here/tests/support/files.cpp" "$here/tests/support/temp_folder.cpp"

wine_session_start "$build" "$BENCH_PREFIX"
wine "$build/bench/ani_cache_bench.exe" "$(winepath -w "$build/bin/farimg.dll")" "$@" \
    >"$build/bench/ani_cache.out" || status=$?
wine_session_stop
tr -d '\r' <"$build/bench/ani_cache.out" >"$build/bench/ani_cache.txt"
cat "$build/bench/ani_cache.txt"
# The table line (bench/table_line.sh): the last window's time per file; no peer.
# Its floor writes each frame file whole (a new file beside it that takes its
# name), as the library must; the plain floor stands in the lines above.
ms() { awk -v k="$1" '$0 ~ k { for (i = 1; i <= NF; i++) if ($(i + 1) == "ms") { print $i / 1000; exit } }' \
    "$build/bench/ani_cache.txt"; }
bench_table_line "ReadANI, last 200 files of the cache bench (median per file)" "$(ms '^last ')" - - "$(ms '^floor replacing')"
done
exit $status
