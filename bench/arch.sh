# Sourced by the benches' run.sh (after setting $here, the checkout, and $build,
# the i686 build folder): the architectures a bench measures, and what each one
# needs. i686 always; x86_64 as well when the build has it: its folder exists
# (FARIMG_BUILD_WIN64, else BUILD/win64) or FARIMG_ARCHS names it. Each
# architecture's programs run under Wine in a prefix of that architecture
# (win32 / win64), and its table lines name it (bench/table_line.sh).
#   bench_archs            the architectures, one per line
#   bench_build            scripts/build.sh for all of them (its output is the caller's)
#   bench_arch_use ARCH    sets BENCH_ARCH, BENCH_BUILD (its build folder),
#                          BENCH_CXX (its cross compiler) and BENCH_PREFIX (win32 or win64)
# The i686 folder is the $build of the moment this file is sourced, so that a
# bench may point $build at each architecture's folder in turn.
BENCH_BUILD_I686=$build

bench_arch_build() {
    case $1 in
        i686) echo "$BENCH_BUILD_I686" ;;
        x86_64) echo "${FARIMG_BUILD_WIN64:-$BENCH_BUILD_I686/win64}" ;;
    esac
}

bench_archs() {
    echo i686
    case ",${FARIMG_ARCHS:-}," in
        *,x86_64,*) echo x86_64; return ;;
    esac
    [ -f "$(bench_arch_build x86_64)/CMakeCache.txt" ] && echo x86_64
    return 0
}

bench_build() {
    FARIMG_BUILD=$BENCH_BUILD_I686 FARIMG_BUILD_WIN64=$(bench_arch_build x86_64) \
        FARIMG_ARCHS=$(bench_archs | paste -sd, -) "$here/scripts/build.sh"
}

bench_arch_use() {
    BENCH_ARCH=$1
    BENCH_BUILD=$(bench_arch_build "$1")
    BENCH_CXX=$1-w64-mingw32-g++-posix
    case $1 in
        i686) BENCH_PREFIX=win32 ;;
        x86_64) BENCH_PREFIX=win64 ;;
        *)
            echo "bench: the architectures are i686 and x86_64, not '$1'" >&2
            exit 2
            ;;
    esac
}
