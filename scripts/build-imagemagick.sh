#!/bin/sh
# Builds ImageMagick 6 (MagickCore only, 8-bit quantum, no delegates) for i686
# Windows from Debian 12's source package, with the cross compiler, into
# $FARIMG_DEPS/imagemagick-<version> (default /opt/farimg-deps). Does nothing,
# silently, when that folder is already complete. Run as root the first time
# (it writes below /opt).
#   build-imagemagick.sh [ARCH]   ARCH is i686 (the default) or x86_64; the
#                                 x86-64 build goes into imagemagick-<version>-win64
#
# The result: DIR/bin/libMagickCore-6.Q8-6.dll with the compiler runtime DLLs it
# imports beside it, DIR/include/ImageMagick-6, DIR/lib/libMagickCore-6.Q8.dll.a,
# and the licence and notice of the source package in DIR/share/doc/ImageMagick-6,
# which a release of farimg ships beside the DLL.
set -eu

log() { printf 'build-imagemagick: %s\n' "$*"; }

arch=${1:-i686}
version=6.9.11.60
deps=${FARIMG_DEPS:-/opt/farimg-deps}
# The compiler runtime DLL that MagickCore imports: i686's GCC unwinds with
# DWARF-2 tables, x86-64's with the system's SEH tables.
case $arch in
    i686) prefix=$deps/imagemagick-$version; libgcc=libgcc_s_dw2-1.dll ;;
    x86_64) prefix=$deps/imagemagick-$version-win64; libgcc=libgcc_s_seh-1.dll ;;
    *)
        echo "build-imagemagick: the architecture is i686 or x86_64, not '$arch'" >&2
        exit 2
        ;;
esac
stamp=$prefix/.farimg-complete
doc=$prefix/share/doc/ImageMagick-6

has_licence() { [ -f "$doc/LICENSE" ] && [ -f "$doc/NOTICE" ]; }

if [ -f "$stamp" ] && has_licence; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ] && [ ! -w "$deps" ]; then
    echo "build-imagemagick: $prefix is missing; run scripts/setup.sh as root to build it" >&2
    exit 1
fi

host=$arch-w64-mingw32
gcc_runtime=$(dirname "$($host-gcc-posix -print-libgcc-file-name)")
for dll in "$gcc_runtime/$libgcc" "/usr/$host/lib/libwinpthread-1.dll"; do
    if [ ! -f "$dll" ]; then
        echo "build-imagemagick: $dll not found (the mingw-w64 compiler for $arch missing?)" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/farimg-imagemagick.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"

# The upstream tarball of Debian 12's source package (Debian 13's is ImageMagick
# 7), from the Debian archive, checked against the SHA-256 that the package's
# .dsc gives for it: apt's own downloader refuses a file of another hash, so
# nothing unchecked is unpacked or built.
mirror=${FARIMG_DEBIAN_MIRROR:-http://deb.debian.org/debian}
tarball=imagemagick_${version}+dfsg.orig.tar.xz
sha256=472fb516df842ee9c819ed80099c188463b9e961303511c36ae24d0eaa8959c4
log "downloading $tarball"
orig=$work/$tarball
/usr/lib/apt/apt-helper download-file "$mirror/pool/main/i/imagemagick/$tarball" "$orig" "SHA256:$sha256" \
    >"$work/download.log" 2>&1 || {
    cat "$work/download.log" >&2
    echo "build-imagemagick: $tarball could not be downloaded with the expected SHA-256" >&2
    exit 1
}
# The licence and notice of the source, from its top folder.
copy_licence() {
    top=$(tar -tf "$orig" | head -n 1 | cut -d / -f 1)
    mkdir -p "$work/licence" "$doc"
    tar -xf "$orig" -C "$work/licence" "$top/LICENSE" "$top/NOTICE"
    cp "$work/licence/$top/LICENSE" "$work/licence/$top/NOTICE" "$doc/"
}

# A build made before the licence was kept needs only the licence.
if [ -f "$stamp" ]; then
    copy_licence
    log "added the licence of the source package to $doc"
    exit 0
fi

mkdir src
tar -xf "$orig" -C src --strip-components=1
cd src

without=""
for d in zlib bzlib lzma zstd jpeg png tiff webp freetype fontconfig xml lcms openexr djvu \
         fftw fpx gslib gvc heic jbig openjp2 lqr pango raqm raw rsvg wmf flif dps autotrace; do
    without="$without --without-$d"
done

log "configuring for $host (quantum depth 8) into $prefix"
# No pkg-config of the build machine: its libraries are not for Windows.
# GCC 14 (Debian 13) makes errors of three diagnostics that GCC 12 (Debian 12)
# gives as warnings, and this source of 2021 has some of each (a _stat32 handed
# where a _stati64 is declared, for one): they stay warnings, so both releases
# build the same source into the same code (warning options change no code).
PKG_CONFIG_LIBDIR=/nonexistent \
CC=$host-gcc-posix CXX=$host-g++-posix \
CFLAGS="-g -O2 -Wno-error=incompatible-pointer-types -Wno-error=implicit-function-declaration -Wno-error=int-conversion" \
./configure -q --host=$host --prefix="$prefix" \
    --with-quantum-depth=8 --disable-hdri --disable-openmp --disable-docs \
    --without-modules --without-magick-plus-plus --without-perl --without-x \
    $without --enable-shared --disable-static >"$work/configure.log" 2>&1 \
    || { tail -n 40 "$work/configure.log" >&2; exit 1; }

jobs=$(nproc 2>/dev/null || echo 2)
log "building with $jobs jobs (several minutes)"
make -j "$jobs" LIBS="-lgdi32 -luser32 -lm -lpthread -lws2_32 -ladvapi32 -lurlmon -lole32" \
    >"$work/make.log" 2>&1 || { tail -n 60 "$work/make.log" >&2; exit 1; }

rm -rf "$prefix"
make install >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log" >&2; exit 1; }

# libMagickCore imports the compiler's runtime DLLs: keep them beside it, so
# whoever copies the bin folder has all that it loads.
cp "$gcc_runtime/$libgcc" "/usr/$host/lib/libwinpthread-1.dll" "$prefix/bin/"
if [ ! -f "$prefix/bin/libMagickCore-6.Q8-6.dll" ]; then
    echo "build-imagemagick: $prefix/bin/libMagickCore-6.Q8-6.dll was not installed" >&2
    exit 1
fi
copy_licence
touch "$stamp"
log "installed into $prefix"
