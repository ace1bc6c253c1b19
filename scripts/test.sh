#!/bin/sh
# Sets up what is missing, builds, runs the native fuzz regression runner, and runs
# every test suite under 32-bit Wine in a display and a Wine prefix of the
# project's own, then again under the other Debian release's Wine
# (scripts/test-second-platform.sh). Exits non-zero on any failure in either.
# FARIMG_ARCHS=i686,x86_64 builds the x86-64 tree as well (scripts/build.sh)
# and runs its suites under wine64 in a 64-bit prefix of its own, after the
# i686 run, and on the second platform after the i686 suites there;
# FARIMG_ARCHS=x86_64 runs the x86-64 suites alone, on both platforms.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FARIMG_BUILD:-$here/build}
build64=${FARIMG_BUILD_WIN64:-$build/win64}
# wine-session.sh, sourced below, sets its own "build": the folders are kept here.
build_i686=$build
second=${FARIMG_SECOND_PLATFORM:-run}
archs=$(echo "${FARIMG_ARCHS:-i686}" | tr ',' ' ')
has_arch() { case " $archs " in *" $1 "*) return 0 ;; esac; return 1; }
case $second in
    run | skip) ;;
    *)
        echo "test: FARIMG_SECOND_PLATFORM is 'run' (the default) or 'skip', not '$second'" >&2
        exit 2
        ;;
esac

"$here/scripts/setup.sh"
FARIMG_BUILD=$build FARIMG_BUILD_WIN64=$build64 "$here/scripts/build.sh"
# The byte-level code natively, under the sanitizers, over the fuzz seeds and
# regression cases (no Wine; seconds).
FARIMG_BUILD=$build "$here/scripts/fuzz-replay.sh"

. "$here/scripts/wine-session.sh"
trap wine_session_stop EXIT INT TERM
jobs=$(nproc 2>/dev/null || echo 2)
status=0

# The suites of one build folder in a session of their own: its display, printer,
# full disks and a prefix of the build's architecture.
run_suites() {
    dir=$1
    prefix_arch=$2
    shift 2
    wine_session_start "$dir" "$prefix_arch"
    wine_session_full_disks "$dir"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" || status=$?
    wine_session_stop
}

if has_arch i686; then
    run_suites "$build_i686" win32 "$@"
fi

# The x86-64 build's suites under wine64, in the 64-bit prefix of its own folder.
if has_arch x86_64; then
    echo "test: the x86-64 suites under wine64 ($build64)"
    run_suites "$build64" win64 "$@"
fi

# The same programs once more under the other Debian release's Wine (Wine 10 on
# Debian 12, Wine 8 on Debian 13), with the same CTest arguments, so that every
# change is proved on two Win32 implementations: each architecture's build that
# ran above, i686 first. FARIMG_SECOND_PLATFORM=skip leaves it out (a quicker
# run while working; the test command proves both).
if [ "$second" = run ]; then
    FARIMG_BUILD=$build_i686 FARIMG_BUILD_WIN64=$build64 FARIMG_ARCHS=$(echo $archs | tr ' ' ',') \
        "$here/scripts/test-second-platform.sh" "$@" || status=$?
else
    echo "test: FARIMG_SECOND_PLATFORM=skip: the second platform's run is left out"
fi
exit $status
