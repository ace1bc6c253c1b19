#!/bin/sh
# Runs the test suites already built in BUILD (default build/) once more under the
# other Debian release's Wine: on Debian 12 (Wine 8) in a Debian 13 root with Wine
# 10, on Debian 13 (Wine 10) in a Debian 12 root with Wine 8. The programs are the
# ones built here, unchanged; only the Win32 implementation under them differs.
#   scripts/test-second-platform.sh [CTEST ARGUMENTS]
# Run as root, after a build (scripts/test.sh runs it after its own run). The
# root is made once per machine by scripts/release-root.sh, outside the checkout.
# FARIMG_ARCHS (as for build.sh: i686, the default, and x86_64) says which
# builds run: the i686 one in BUILD, the x86-64 one in FARIMG_BUILD_WIN64
# (default BUILD/win64) under that release's wine64, i686 first.
#
# Inside the root the session is the same as test.sh's (wine-session.sh): its
# own display, spooler, full disks and Wine prefix, the last kept in
# BUILD/wineprefix-RELEASE (a prefix of one Wine version is not for another) and
# seen at BUILD/wineprefix; the x86-64 build's is a 64-bit prefix of its own in
# its folder the same way. Every mount lives in a mount namespace of its own that
# ends with the run; the session's trap stops what it started inside the root.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FARIMG_BUILD:-$here/build}
build64=${FARIMG_BUILD_WIN64:-$build/win64}
archs=$(echo "${FARIMG_ARCHS:-i686}" | tr ',' ' ')
deps=${FARIMG_DEPS:-/opt/farimg-deps}

host_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
case $host_release in
    bookworm) other=trixie; wine_name="Wine 10 (Debian 13)" ;;
    trixie) other=bookworm; wine_name="Wine 8 (Debian 12)" ;;
    *)
        echo "test-second-platform: this machine is '$host_release', neither Debian 12 nor 13: no second platform is known" >&2
        exit 2
        ;;
esac

# The build folder of an architecture (as build.sh names them), checked.
arch_build() {
    case $1 in
        i686) dir=$build ;;
        x86_64) dir=$build64 ;;
        *)
            echo "test-second-platform: FARIMG_ARCHS lists i686 and x86_64, not '$1'" >&2
            return 2
            ;;
    esac
    if [ ! -f "$dir/CTestTestfile.cmake" ]; then
        echo "test-second-platform: $dir holds no build; run scripts/test.sh (or scripts/build.sh) first" >&2
        return 1
    fi
    (cd "$dir" && pwd)
}
for arch in $archs; do
    arch_build "$arch" >/dev/null || exit $?
done

root=$("$here/scripts/release-root.sh" "$other")
jobs=$(nproc 2>/dev/null || echo 2)

# The suites of the build folder $1 in the root, in a prefix of the architecture
# $2 (win32 or win64), with CTest's arguments after them.
run_in_root() {
    dir=$1
    prefix_arch=$2
    shift 2
    # The build runs programs of the source tree it was configured from.
    source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$dir/CMakeCache.txt")

    # The peers' outputs that the extract suite compares with are made by native
    # programs of this machine, not by Wine: they are made here, once, and the run
    # in the root uses them as they stand (-FA below).
    ctest --test-dir "$dir" -R '^extract_peer_outputs$' >/dev/null 2>&1 || {
        echo "test-second-platform: the extract peers' outputs could not be made" >&2
        return 1
    }

    mkdir -p "$dir/wineprefix-$other" "$dir/wineprefix"
    echo "test-second-platform: the suites of $dir under $wine_name, in $root"

    # $1 root, $2 checkout, $3 build, $4 deps, $5 release, $6 jobs, $7 the build's
    # source tree, $8 the prefix's architecture, then CTest's arguments.
    unshare -m --propagation unchanged sh -c '
    set -e
    # Nothing mounted here reaches the machine'"'"'s own mounts. (Where / is no
    # mount point, in a chroot, there is nothing to keep apart.)
    mount --make-rprivate / 2>/dev/null || ! mountpoint -q /
    root=$1 here=$2 build=$3 deps=$4 other=$5 jobs=$6 source=$7 prefix_arch=$8
    shift 8
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 farimg-tmp "$root/tmp"
    # The checkout, the build and its source tree at the paths the build recorded.
    for dir in "$here" "$source" "$build" "$deps"; do
        [ -d "$dir" ] || continue
        mkdir -p "$root$dir"
        mount --bind "$dir" "$root$dir"
    done
    mount --bind "$build/wineprefix-$other" "$root$build/wineprefix"
    # Arguments reach the shell in the root as its positional parameters.
    exec chroot "$root" /bin/sh -c '"'"'
        here=$1 build=$2 jobs=$3 prefix_arch=$4
        shift 4
        . "$here/scripts/wine-session.sh"
        trap wine_session_stop EXIT
        trap "exit 130" INT
        trap "exit 143" TERM
        wine_session_start "$build" "$prefix_arch" || exit 1
        wine_session_full_disks "$build" || exit 1
        echo "test-second-platform: $(wine --version)"
        ctest --test-dir "$build" --output-on-failure -j "$jobs" -FA extract_peers -E "^extract_peer_outputs\$" "$@"
    '"'"' sh "$here" "$build" "$jobs" "$prefix_arch" "$@"
 ' sh "$root" "$here" "$dir" "$deps" "$other" "$jobs" "$source" "$prefix_arch" "$@"
}

status=0
for arch in $archs; do
    case $arch in i686) prefix_arch=win32 ;; x86_64) prefix_arch=win64 ;; esac
    run_in_root "$(arch_build "$arch")" "$prefix_arch" "$@" || status=$?
done
exit $status
