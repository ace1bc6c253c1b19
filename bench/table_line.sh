# Sourced by the benches' run.sh: the one table line that every bench job prints,
#   job NAME [ARCH]: library S s | peer PEER S s | floor S s | library/peer Rx | library/floor Rx
# ARCH is the architecture the library ran as (BENCH_ARCH, set by bench/arch.sh:
# i686 or x86_64); a line printed without it has no " [ARCH]".
# The library and its peer measured in the same run; the floor is the least that
# the platform's calls the job must make cost on this platform, measured in the
# same process as the library where it can be. Figures in seconds, "-" for one a
# job does not have (no peer, no floor), and then "-" for its ratio too. A job
# that measures more than time (the quality of a result) appends its own
# figures after the ratios, as " | WHAT" fields (EXTRA, given as one argument).
#   bench_table_line NAME LIBRARY_SECONDS PEER_NAME PEER_SECONDS FLOOR_SECONDS [EXTRA]
bench_table_line() {
    awk -v name="$1${BENCH_ARCH:+ [$BENCH_ARCH]}" -v lib="$2" -v peer_name="$3" -v peer="$4" -v floor="$5" -v extra="${6:-}" '
        function figure(s) { return s == "-" || s == "" ? "-" : sprintf("%.4g", s) }
        function ratio(a, b) { return a == "-" || b == "-" || a == "" || b == "" || b + 0 == 0 ? "-" : sprintf("%.2f", a / b) }
        BEGIN {
            printf "job %s: library %s s | peer %s %s s | floor %s s | library/peer %sx | library/floor %sx%s\n",
                name, figure(lib), peer_name == "" ? "-" : peer_name, figure(peer), figure(floor),
                ratio(lib, peer), ratio(lib, floor), extra == "" ? "" : " | " extra
        }'
}
