#!/bin/sh
# Installs what building and testing farimg needs on a Debian 12 or 13 machine, as
# root, without questions. Safe to run again: it installs only what is missing and
# does nothing at all when everything is present.
set -eu

log() { printf 'setup: %s\n' "$*"; }

# The few packages whose names differ between the releases.
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
case $release in
    bookworm) CUPS32=libcups2:i386 ;;
    trixie) CUPS32=libcups2t64:i386 ;;
    *)
        echo "setup: this machine is '${release:-unknown}'; farimg is built and tested on Debian 12 (bookworm) or 13 (trixie)" >&2
        exit 1
        ;;
esac

# Packages of the native architecture, then of i386 (32-bit Wine).
# ffmpeg: the peer that the AVI tests and benchmark check frame exports against.
# python3 (its email package) and exiftool are the extract suite's peers; exiv2 and
# mpack are further peers of its benchmarks. xz-utils unpacks ImageMagick's source.
NATIVE_PKGS="g++-mingw-w64-i686 wine xvfb xauth cmake make googletest ffmpeg python3 libimage-exiftool-perl exiv2 mpack xz-utils"
# The capture benchmark's peers (xwd, ImageMagick's import) and its arithmetic.
NATIVE_PKGS="$NATIVE_PKGS x11-apps imagemagick bc"
# The native fuzz build: clang with libFuzzer and the sanitizer runtimes.
NATIVE_PKGS="$NATIVE_PKGS clang libclang-rt-dev"
# The release: llvm-dlltool makes the MSVC import library; the release test
# links against it with lld-link, the MSVC-style linker.
NATIVE_PKGS="$NATIVE_PKGS llvm lld"
# The release test builds a host with the flags of the installed farimg.pc.
NATIVE_PKGS="$NATIVE_PKGS pkg-config"
I386_PKGS="wine32:i386"
# The x86-64 build (FARIMG_ARCHS=i686,x86_64): the x86-64 cross compiler and
# wine64, beside wine32 (32-bit prefixes stay 32-bit; a prefix made by wine64
# runs the x86-64 programs).
NATIVE_PKGS="$NATIVE_PKGS g++-mingw-w64-x86-64-posix wine64"
# Printing: the CUPS spooler with a PDF printer, 32-bit CUPS for Wine, and
# pdftoppm to turn printed pages back into pixels; ss (iproute2) finds a free
# port for the session's own cupsd.
NATIVE_PKGS="$NATIVE_PKGS cups printer-driver-cups-pdf poppler-utils ghostscript iproute2"
I386_PKGS="$I386_PKGS $CUPS32"
# The second platform's run (scripts/test-second-platform.sh): a root of the other
# release made with debootstrap, entered in a mount namespace of its own (unshare).
NATIVE_PKGS="$NATIVE_PKGS debootstrap util-linux"

missing=""
for p in $NATIVE_PKGS $I386_PKGS; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: missing packages:$missing; run this script as root to install them" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        log "adding the i386 architecture"
        dpkg --add-architecture i386
    fi
    log "installing:$missing"
    apt-get update -q
    apt-get install -y -q --no-install-recommends $missing
    log "done"
fi

# ImageMagick's MagickCore for i686 Windows, built once per machine outside the
# checkout (silent when it is already there), and for x86-64 Windows when the
# x86-64 build is asked for.
"$(dirname "$0")/build-imagemagick.sh" i686
case ",${FARIMG_ARCHS:-i686}," in
    *,x86_64,*) "$(dirname "$0")/build-imagemagick.sh" x86_64 ;;
esac
