#!/bin/sh
# The main job: farimg.exe, the command-line host, drives farimg.dll on the
# bundled samples (samples/*.bmp). Sets up what is missing and builds first.
# What it writes goes to build/demo/ (or $FARIMG_BUILD/demo/).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FARIMG_BUILD:-$here/build}
# A build of its own without the tests: only what the demo runs (the DLL,
# farimg.exe, the sample filter, the example host), in seconds, and no test's
# output in the way.
bin=$build/demo-build/bin

"$here/scripts/setup.sh"
FARIMG_BUILD=$build/demo-build FARIMG_TESTING=OFF "$here/scripts/build.sh" >/dev/null

. "$here/scripts/wine-session.sh"
trap wine_session_stop EXIT INT TERM
wine_session_start "$build"

out="$build/demo"
rm -rf "$out"
mkdir -p "$out"
farimg() {
    echo "\$ farimg $*" >&2
    wine "$bin/farimg.exe" "$@"
}

cd "$here"
farimg --version
for sample in samples/*.bmp; do
    name=$(basename "$sample" .bmp)
    echo
    echo "== $sample"
    farimg info "$sample"
    farimg resave "$sample" "$out/$name.bmp"
    if cmp -s "$sample" "$out/$name.bmp"; then
        echo "   (the saved file is byte for byte the sample)"
    else
        echo "   (the saved file differs from the sample)"
    fi
    case "$name" in
        *24bit*) ;;
        *) farimg palette "$sample" "$out/$name.pal" ;;
    esac
done
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

echo
echo "== conversion: the 8-bit sample as RLE8, the 24-bit one as 8 bits"
farimg convert samples/grey_8bit.bmp "$out/grey_8bit_rle8.bmp" --bits 8 --rle
farimg convert samples/colour_24bit.bmp "$out/colour_8bit.bmp" --bits 8
farimg info "$out/grey_8bit_rle8.bmp"

echo
echo "== capture: a window of farimg's own"
farimg capture demo "$out/capture_window.bmp"

# The library's temporary folder ("pathTemp") for the ANI and AVI exports.
mkdir -p "$out/temp"
wine reg add 'HKCU\Software\Farandole' /v pathTemp /d "$(winpath "$out/temp")" /f >/dev/null 2>&1

echo
echo "== animated cursor: the frames of a real ANI file as cursor files"
farimg ani tests/corpus/ani/hachoir_angle-bear-48x48.ani
farimg ani tests/corpus/ani/hachoir_angle-bear-48x48.ani --first "$out/first_frame.cur"

echo
echo "== AVI: frames 2 to 5 of an MS Video 1 clip as BMP files"
farimg avi2bmp tests/corpus/avi/ffmpeg_msvideo1_64x48.avi 2 6

echo
echo "== XMP: the packet of a JPEG"
farimg xmp tests/corpus/xmp-jpeg/exiftool_MWG.jpg > "$out/exiftool_MWG.xmp"
echo "   $(wc -c < "$out/exiftool_MWG.xmp") bytes, from: $(head -c 40 "$out/exiftool_MWG.xmp")..."
farimg xmp --has tests/corpus/xmp-jpeg/pillow_hopper_noxmp.jpg || true

echo
echo "== MHT: the base64 parts of a web archive"
mkdir -p "$out/mht"
farimg mht tests/corpus/mht/testim_hn.mhtml "$out/mht"

echo
echo "== vector drawing: a placeable WMF through the sample import filter"
cp tests/corpus/wmf/libwmf_2doorvan.wmf "$out/van.cgm"
farimg render "$out/van.cgm" "$bin/sample-filters" "$out/van.bmp"

echo
echo "== a host program in C (examples/host.c), linked against the import library"
echo "\$ example_host $out/host.bmp tests/corpus/xmp-jpeg/exiftool_MWG.jpg" >&2
wine "$bin/example_host.exe" "$out/host.bmp" tests/corpus/xmp-jpeg/exiftool_MWG.jpg

wine reg delete 'HKCU\Software\Farandole' /f >/dev/null 2>&1 || true

echo
echo "demo: files written to $out:"
(cd "$out" && find . -type f | sort | sed 's|^\./|  |')
