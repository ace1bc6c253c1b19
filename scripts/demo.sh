#!/bin/sh
# The main job: farimg.exe, the command-line host, drives farimg.dll on the
# bundled samples (samples/*.bmp). Sets up what is missing and builds first.
# What it writes goes to build/demo/ (or $FARIMG_BUILD/demo/).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FARIMG_BUILD:-$here/build}

"$here/scripts/setup.sh"
FARIMG_BUILD=$build "$here/scripts/build.sh" >/dev/null

. "$here/scripts/wine-session.sh"
trap wine_session_stop EXIT INT TERM
wine_session_start "$build"

out="$build/demo"
rm -rf "$out"
mkdir -p "$out"
farimg() {
    echo "\$ farimg $*"
    wine "$build/bin/farimg.exe" "$@"
}

cd "$here"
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
echo
echo "demo: files written to $out:"
ls -l "$out" | tail -n +2
