#!/bin/sh
# Installs what building and testing farimg needs on a Debian 12 machine, as root,
# without questions. Safe to run again: it installs only what is missing and does
# nothing at all when everything is present.
set -eu

log() { printf 'setup: %s\n' "$*"; }

# Packages of the native architecture, then of i386 (32-bit Wine).
NATIVE_PKGS="g++-mingw-w64-i686 wine xvfb xauth cmake make googletest"
I386_PKGS="wine32:i386"
# Printing: the CUPS spooler with a PDF printer, 32-bit CUPS for Wine, and
# pdftoppm to turn printed pages back into pixels.
NATIVE_PKGS="$NATIVE_PKGS cups printer-driver-cups-pdf poppler-utils ghostscript"
I386_PKGS="$I386_PKGS libcups2:i386"

missing=""
for p in $NATIVE_PKGS $I386_PKGS; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    log "all packages present"
    exit 0
fi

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
