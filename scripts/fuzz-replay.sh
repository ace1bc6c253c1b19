#!/bin/sh
# Builds the native replay runner of the fuzz targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz-replay and runs every seed, every
# regression case and every corpus file through every target, then the
# byte-level files' native tests. Exits non-zero on any sanitizer report, failed
# check or failed test. A few seconds; the test command runs it.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FARIMG_BUILD:-$here/build}

if [ ! -f "$build/fuzz-replay/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$here/fuzz" -B "$build/fuzz-replay" -DFARIMG_FUZZ_ENGINE=replay >/dev/null
fi
cmake --build "$build/fuzz-replay" -j "$(nproc 2>/dev/null || echo 2)" -- --no-print-directory >/dev/null
"$build/fuzz-replay/fuzz_replay" "$here/fuzz/seeds" "$here/fuzz/regressions" "$here/tests/corpus"
# The byte-level files' own tests, under the same sanitizers.
"$build/fuzz-replay/native_tests" --gtest_brief=1 --gtest_color=no
