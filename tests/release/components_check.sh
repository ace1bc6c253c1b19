#!/bin/sh
# components_check.sh TREE...: checks the release's list of files and licences
# (share/doc/farimg/COMPONENTS.txt, lines "path: LICENCE-FILE...") against
# unpacked release trees (the install prefix, or each zip's top folder):
#   - every program file and library of a tree (bin/*.dll, *.exe, *.debug,
#     lib/*.a, lib/*.lib) is listed;
#   - every licence file a listed entry of a tree names is in that tree's
#     share/doc/farimg/, and is not empty;
#   - every listed path is in one of the trees.
# Prints "FAIL: ..." for each miss and exits 1 when there is one.
set -u
export LC_ALL=C
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
[ $# -ge 1 ] || { echo "usage: components_check.sh TREE..." >&2; exit 2; }

doc=share/doc/farimg
listed_anywhere=""
for tree in "$@"; do
    list=$tree/$doc/COMPONENTS.txt
    if [ ! -s "$list" ]; then
        fail "$tree holds no $doc/COMPONENTS.txt"
        continue
    fi
    entries=$(sed -n 's|^\([A-Za-z0-9_./+-][A-Za-z0-9_./+-]*\): \(.*\)$|\1 \2|p' "$list")
    [ -n "$entries" ] || fail "$list lists no file"
    listed_anywhere="$listed_anywhere
$(printf '%s\n' "$entries" | cut -d ' ' -f 1)"
    binaries=$(cd "$tree" && find bin lib -type f \( -name '*.dll' -o -name '*.exe' -o -name '*.debug' \
                   -o -name '*.a' -o -name '*.lib' \) 2>/dev/null | sort)
    for file in $binaries; do
        printf '%s\n' "$entries" | cut -d ' ' -f 1 | grep -qxF "$file" ||
            fail "$tree: $file is not in COMPONENTS.txt"
    done
    # For each listed entry the tree holds, the licence texts it names.
    printf '%s\n' "$entries" | while read -r path licences; do
        [ -e "$tree/$path" ] || continue
        [ -n "$licences" ] || echo "FAIL: $path names no licence"
        for licence in $licences; do
            [ -s "$tree/$doc/$licence" ] || echo "FAIL: $tree: $path names $licence, which is not in $doc/"
        done
    done >"${TMPDIR:-/tmp}/components_check.$$"
    while read -r line; do
        fail "${line#FAIL: }"
    done <"${TMPDIR:-/tmp}/components_check.$$"
    rm -f "${TMPDIR:-/tmp}/components_check.$$"
done

for path in $(printf '%s\n' "$listed_anywhere" | sed '/^$/d' | sort -u); do
    found=0
    for tree in "$@"; do
        [ -e "$tree/$path" ] && found=1
    done
    [ $found -eq 1 ] || fail "COMPONENTS.txt lists $path, which no tree holds"
done

if [ $failures -ne 0 ]; then
    exit 1
fi
echo "ok: COMPONENTS.txt covers every program file and library of $(echo "$@" | wc -w) tree(s), each licence it names present"
