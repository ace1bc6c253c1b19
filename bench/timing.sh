# Sourced by the benches' run.sh: whole processes timed, the best of a few runs.
#   bench_best_seconds RUNS COMMAND...
# prints the seconds of the fastest of RUNS runs of COMMAND (its output is
# dropped); a run that fails prints its standard error and ends the bench.
# When the bench defines a function bench_before_run, it is called before each
# run (to empty an output folder, say), outside the time.
bench_best_seconds() {
    bench_runs=$1
    shift
    bench_best=""
    bench_i=0
    bench_err=$(mktemp /tmp/farimg-bench-stderr.XXXXXX)
    while [ $bench_i -lt "$bench_runs" ]; do
        if command -v bench_before_run >/dev/null 2>&1; then bench_before_run; fi
        bench_start=$(date +%s.%N)
        "$@" >/dev/null 2>"$bench_err" || { cat "$bench_err" >&2; rm -f "$bench_err"; echo "bench: $* failed" >&2; exit 1; }
        bench_end=$(date +%s.%N)
        bench_best=$(awk -v s="$bench_start" -v e="$bench_end" -v b="$bench_best" \
            'BEGIN { t = e - s; if (b == "" || t < b) b = t; printf "%.3f", b }')
        bench_i=$((bench_i + 1))
    done
    rm -f "$bench_err"
    echo "$bench_best"
}
