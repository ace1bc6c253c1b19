# The installed farimg.h as a host's developer reads it, sourced by
# release_test.sh (its $prefix, $work, $SOURCE, $VERSION, $CC, $CXX, fail, pass,
# same_lines and wine_run):
#   - the header is include/farimg.h.in of the source with the project's version
#     filled in, and its FARIMG_VERSION_* macros are that version;
#   - every example between "--- example: NAME ---" and "--- end ---" in its
#     comment compiles and links as C89 and as C++17 with -Wall -Wextra -Werror
#     against the installed tree, and runs under Wine with the output it shows;
#   - the loading example's cast through void (*)(void) is what keeps it clean:
#     cast directly, the same example does not compile.

header=$prefix/include/farimg.h
examples=$work/header_examples
mkdir -p "$examples"

# The header made from the source: the template with the version's three numbers.
major=${VERSION%%.*}
rest=${VERSION#*.}
minor=${rest%%.*}
patch=${rest#*.}
sed -e "s/@PROJECT_VERSION_MAJOR@/$major/g" -e "s/@PROJECT_VERSION_MINOR@/$minor/g" \
    -e "s/@PROJECT_VERSION_PATCH@/$patch/g" "$SOURCE/include/farimg.h.in" >"$examples/expected_farimg.h"
if grep -q '@[A-Z_]*@' "$examples/expected_farimg.h"; then
    fail "include/farimg.h.in holds a placeholder other than the version's numbers"
fi
cmp -s "$header" "$examples/expected_farimg.h" ||
    fail "the installed farimg.h is not include/farimg.h.in with version $VERSION"

# The macros as a compiler reads them.
macros=$(printf '#include <farimg.h>\n' | "$CC" -E -dM -I"$prefix/include" -x c - |
    sed -n 's/^#define \(FARIMG_VERSION_[A-Z]*\) \(.*\)$/\1=\2/p' | grep -v '^FARIMG_VERSION_NUMBER=' | sort)
same_lines "farimg.h's version macros" "FARIMG_VERSION_MAJOR=$major
FARIMG_VERSION_MINOR=$minor
FARIMG_VERSION_PATCH=$patch
FARIMG_VERSION_STRING=\"$VERSION\"" "$macros"

# The examples, each into NAME.c, the comment's " * " taken off every line.
awk -v dir="$examples" '
    /^ \* --- example: [a-z]+ ---$/ { name = $4; file = dir "/" name ".c"; printf "" >file; next }
    /^ \* --- end ---$/ { if (file) close(file); file = ""; next }
    file { line = $0; sub(/^ \* ?/, "", line); print line >>file }
' "$header"
found=$(cd "$examples" && ls *.c 2>/dev/null | sed 's/\.c$//' | sort)
same_lines "the examples in farimg.h" "linked
loading" "$found"

# example_build NAME LANGUAGE SOURCE: the example's executable, or fails.
example_build() {
    case $2 in
        c) set -- "$1" "$2" "$3" "$CC -std=c89 -pedantic" ;;
        c++) set -- "$1" "$2" "$3" "$CXX -x c++ -std=c++17 -pedantic -static-libgcc -static-libstdc++" ;;
    esac
    $4 -Wall -Wextra -Werror "$3" -I"$prefix/include" -L"$prefix/lib" -lfarimg \
        -o "$examples/$1_$2.exe" 2>"$examples/$1_$2.log"
}

for language in c c++; do
    if example_build loading $language "$examples/loading.c"; then
        got=$(wine_run "$prefix/bin" "$examples/loading_$language.exe" 2>&1 | tr -d '\r')
        same_lines "the header's loading example in $language" \
            "farimg $VERSION: 256 colours, a 1024-byte table" "$got"
    else
        fail "the header's loading example does not compile as $language: $(cat "$examples/loading_$language.log")"
    fi
    rm -f "$examples/one.bmp"
    if example_build linked $language "$examples/linked.c"; then
        got=$(wine_run "$prefix/bin" "$examples/linked_$language.exe" "Z:$examples/one.bmp" 2>&1 | tr -d '\r')
        same_lines "the header's linked example in $language" "SaveDIB 0, biSizeImage 4" "$got"
        # 14 + 40 header bytes, one 24-bit pixel padded to 4 bytes.
        [ "$(stat -c %s "$examples/one.bmp" 2>/dev/null)" = 58 ] ||
            fail "the header's linked example in $language wrote no 58-byte BMP file"
    else
        fail "the header's linked example does not compile as $language: $(cat "$examples/linked_$language.log")"
    fi
done

# Without the cast through void (*)(void), -Wcast-function-type stops the build.
sed 's/(void (\*)(void))//' "$examples/loading.c" >"$examples/direct_cast.c"
if cmp -s "$examples/loading.c" "$examples/direct_cast.c"; then
    fail "the loading example casts nothing through void (*)(void)"
elif example_build direct_cast c "$examples/direct_cast.c"; then
    fail "the loading example cast directly compiles clean: the check above proves nothing"
elif grep -q 'cast-function-type' "$examples/direct_cast_c.log"; then
    pass "a direct cast of GetProcAddress is refused under -Wextra (-Wcast-function-type)"
else
    fail "the loading example cast directly fails for another reason: $(cat "$examples/direct_cast_c.log")"
fi
