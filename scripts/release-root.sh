#!/bin/sh
# Makes, once per machine, a Debian root of another release in which the test
# programs built here run under that release's Wine: scripts/release-root.sh
# RELEASE (bookworm: Wine 8, trixie: Wine 10) prints the root's folder,
# $FARIMG_ROOTS/RELEASE (default /var/cache/farimg-roots), outside every checkout.
# Silent, and quick, when the root is already complete with the packages asked
# for below. Run as root (debootstrap and chroot).
#
# The root is made in a folder of its own beside the final one and moved into
# place only when complete; an interrupted run leaves nothing behind (its trap
# removes the partial root, and every mount it made lives in a mount namespace
# of its own, which ends with it).
set -eu

log() { printf 'release-root: %s\n' "$*" >&2; }

release=${1:?usage: release-root.sh RELEASE}
roots=${FARIMG_ROOTS:-/var/cache/farimg-roots}
root=$roots/$release
mirror=${FARIMG_DEBIAN_MIRROR:-http://deb.debian.org/debian}

# What the suite needs at run time: Wine (32-bit, and wine64 for the x86-64
# build's suites in a 64-bit prefix), a display, the print spooler with its PDF
# queue and pdftoppm, ss for the spooler's port, mount for the full disks, ctest
# (cmake), and for the release test the cross toolchains of both architectures,
# lld-link and llvm-dlltool (cpack comes with cmake).
case $release in
    bookworm) cups32=libcups2:i386 ;;
    trixie) cups32=libcups2t64:i386 ;;
    *) echo "release-root: no root is known for the release '$release' (bookworm or trixie)" >&2; exit 2 ;;
esac
packages="wine wine32:i386 xvfb xauth cups printer-driver-cups-pdf poppler-utils ghostscript iproute2 $cups32
 mount procps cmake python3 g++-mingw-w64-i686 lld llvm wine64 g++-mingw-w64-x86-64-posix"
packages=$(echo $packages)
# The stamp lists the packages installed into the root. A root is complete when
# it lists every package asked for here; a root of a shorter list gains the
# missing ones below, and its stamp then lists both.
stamp=$root/.farimg-root-packages

# The packages of $1 (a list) that the stamp does not name.
missing_from_stamp() {
    have=" $(cat "$stamp" 2>/dev/null) "
    for p in $1; do
        case $have in *" $p "*) ;; *) printf '%s ' "$p" ;; esac
    done
}
root_complete() { [ -f "$stamp" ] && [ -z "$(missing_from_stamp "$packages")" ]; }

if root_complete; then
    echo "$root"
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "release-root: $root is missing or incomplete; run this as root to make it" >&2
    exit 1
fi
for tool in debootstrap unshare chroot flock; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "release-root: $tool is missing (scripts/setup.sh installs it)" >&2
        exit 1
    fi
done

mkdir -p "$roots"
# One run at a time makes or completes a root; a run that waited here finds the
# root complete and goes on at once.
exec 9>"$roots/.$release.lock"
flock 9
if root_complete; then
    echo "$root"
    exit 0
fi
partial=$roots/.$release.partial
rm -rf "$partial"
trap 'rm -rf "$partial"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -d "$root" ]; then
    # A complete root of an older package list: add what is missing to it, and
    # keep in its stamp what it had.
    packages=$(echo $(cat "$stamp" 2>/dev/null) $(missing_from_stamp "$packages"))
    mv "$root" "$partial"
else
    log "making a $release root in $root (once per machine; a few minutes)"
    debootstrap --variant=minbase --include=ca-certificates "$release" "$partial" "$mirror" \
        >"$roots/.$release.debootstrap.log" 2>&1 || {
        tail -n 20 "$roots/.$release.debootstrap.log" >&2
        echo "release-root: debootstrap of $release failed" >&2
        exit 1
    }
    rm -f "$roots/.$release.debootstrap.log"
    rm -f "$partial/etc/apt/sources.list"
    cat >"$partial/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: $release $release-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    # No service of a package starts inside the root while it is installed.
    printf '#!/bin/sh\nexit 101\n' >"$partial/usr/sbin/policy-rc.d"
    chmod 755 "$partial/usr/sbin/policy-rc.d"
fi

log "installing into the $release root: $packages"
# /proc for the packages' scripts, in a mount namespace that ends with the command.
unshare -m --propagation unchanged sh -c '
    # Nothing mounted here reaches the machine'"'"'s own mounts. (Where / is no
    # mount point, in a chroot, there is nothing to keep apart.)
    { mount --make-rprivate / 2>/dev/null || ! mountpoint -q /; } || exit 1
    mount -t proc proc "$1/proc" &&
    chroot "$1" /bin/sh -c "
        export DEBIAN_FRONTEND=noninteractive
        dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
        apt-get update -q && apt-get install -y -q --no-install-recommends $2 && apt-get clean"
' sh "$partial" "$packages" >"$roots/.$release.install.log" 2>&1 || {
    tail -n 30 "$roots/.$release.install.log" >&2
    echo "release-root: the packages could not be installed into the $release root" >&2
    exit 1
}
rm -f "$roots/.$release.install.log"
echo "$packages" >"$partial/.farimg-root-packages"
mv "$partial" "$root"
log "ready: $root"
echo "$root"
