#!/bin/sh
# Fuzzes one target, or all of them side by side, for a given number of seconds:
#   scripts/fuzz.sh ani|jpeg|tiff|mht|dib|avi|wmf|all SECONDS [PROCESSES]
# (several targets: a comma-separated list, e.g. ani,mht)
# Builds the libFuzzer targets natively (clang, ASan + UBSan) into build/fuzz-libfuzzer,
# starts each from its seeds (fuzz/seeds/<target>, the matching tests/corpus folders)
# and its regression cases (fuzz/regressions/<target>), and prints per target the
# executions, the time and the crashes. PROCESSES (default 1) runs that many fuzzing
# processes per target in parallel (libFuzzer's -fork); the counts are their sum.
# New inputs go to build/fuzz-work/<target>/corpus, a crash to
# build/fuzz-work/<target>/crash-*; copy a crash into fuzz/regressions/<target>/
# once it is fixed. Exits non-zero when any target crashed.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FARIMG_BUILD:-$here/build}
targets="ani jpeg tiff mht dib avi wmf"

usage() { echo "usage: $0 ani|jpeg|tiff|mht|dib|avi|wmf|all SECONDS [PROCESSES]" >&2; exit 2; }
[ $# -ge 2 ] || usage
which=$1 seconds=$2 processes=${3:-1}
[ "$which" = all ] && which=$(echo $targets | tr ' ' ,)
run=$(echo "$which" | tr , ' ')
for t in $run; do
    case $t in ani|jpeg|tiff|mht|dib|avi|wmf) ;; *) usage ;; esac
done

CC=clang CXX=clang++ cmake -S "$here/fuzz" -B "$build/fuzz-libfuzzer" -DFARIMG_FUZZ_ENGINE=libfuzzer >/dev/null
cmake --build "$build/fuzz-libfuzzer" -j "$(nproc 2>/dev/null || echo 2)" -- --no-print-directory >/dev/null

# Per target: the corpus folders that seed it, the longest input, and the memory
# an input of that length may cost. The walk, the decoders and the encoder
# allocate a small multiple of the input's length at most (the ANI step tables
# 16 bytes per step natively, and no more steps than the file has bytes: 256 KiB
# for 16 KiB), and the XMP buffer is the library's 64 KiB, so no single
# allocation may pass 4 MiB; the RSS limit leaves room for the sanitizers' own
# memory (the allocator's quarantine alone holds up to 256 MiB).
corpus_of() {
    case $1 in
        ani) echo "ani cur" ;; jpeg) echo "xmp-jpeg" ;; tiff) echo "xmp-tiff xmp-jpeg" ;;
        mht) echo "mht" ;; dib) echo "cur" ;; avi) echo "avi" ;; wmf) echo "wmf" ;;
    esac
}
max_len_of() {
    # The TIFF route reads a 15,000-byte head window, and beyond it only for a
    # packet that crosses its end (the target also runs it with a small window
    # and capacity, so short inputs reach that path too); a JPEG
    # segment's length field reaches 65,535, but the walk treats every segment
    # alike, so 8 KiB inputs (several segments) reach every path at a speed that
    # allows millions of runs.
    case $1 in jpeg) echo 8192 ;; *) echo 16384 ;; esac
}
malloc_limit_mb=4 rss_limit_mb=1024

work=$build/fuzz-work
mkdir -p "$work"
pids=""
for t in $run; do
    mkdir -p "$work/$t/corpus"
    rm -f "$work/$t"/crash-* "$work/$t"/oom-* "$work/$t"/leak-* "$work/$t"/timeout-*
    dirs="$work/$t/corpus $here/fuzz/seeds/$t"
    [ -d "$here/fuzz/regressions/$t" ] && dirs="$dirs $here/fuzz/regressions/$t"
    for c in $(corpus_of "$t"); do dirs="$dirs $here/tests/corpus/$c"; done
    fork=""
    [ "$processes" -gt 1 ] && fork="-fork=$processes -ignore_crashes=0"
    # shellcheck disable=SC2086
    ( cd "$work/$t" && exec "$build/fuzz-libfuzzer/fuzz_$t" -max_total_time="$seconds" -max_len="$(max_len_of "$t")" \
        -malloc_limit_mb=$malloc_limit_mb -rss_limit_mb=$rss_limit_mb -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$work/$t/" $fork $dirs >"$work/$t.log" 2>&1 ) &
    pids="$pids $!"
done
status=0
for p in $pids; do wait "$p" || status=1; done

# Figures: executions (libFuzzer's final count; with -fork the sum of the jobs'),
# wall time, crashes (inputs saved as failing).
summary=$work/summary-$(echo "$run" | tr ' ' -).txt
printf '%-6s %14s %8s %8s\n' target executions seconds crashes | tee "$summary"
for t in $run; do
    log=$work/$t.log
    execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{s+=$2} END {print s+0}')
    if [ "$processes" -gt 1 ]; then
        # The fork supervisor reports its running total on each line as "#N".
        execs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
    fi
    crashes=$(find "$work/$t" -maxdepth 1 \( -name 'crash-*' -o -name 'oom-*' -o -name 'leak-*' -o -name 'timeout-*' \) | wc -l)
    [ "$crashes" -eq 0 ] || status=1
    printf '%-6s %14s %8s %8s\n' "$t" "${execs:-0}" "$seconds" "$crashes" | tee -a "$summary"
done
exit $status
