/*
 * Splits paths by pointer scans without allocating; extension and base name both start from one
 * file-name scan, so their boundaries agree.
 */
#include "extract/path_parts.h"

#include <cstring>

namespace farimg {
namespace {

// Start of the file-name part: after the drive and the last folder separator.
const char* FileNamePart(const char* path) {
    const char* name = path;
    if (path[0] != '\0' && path[1] == ':') name = path + 2;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

const char* PathExtension(const char* path) {
    const char* name = FileNamePart(path);
    // Searching from the name keeps folder dots out: "C:\a.b\c" has an empty extension.
    const char* dot = std::strrchr(name, '.');
    return dot ? dot : name + std::strlen(name);
}

void PathBaseName(const char* path, char* name, std::size_t size) {
    const char* start = FileNamePart(path);
    // Without a dot the extension points at the terminator, so the whole name counts;
    // "photo.tar.gz" gives 9, "photo.tar".
    std::size_t length = static_cast<std::size_t>(PathExtension(path) - start);
    if (length > size - 1) length = size - 1;
    std::memcpy(name, start, length);
    name[length] = '\0';
}

bool EqualsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
    // At least one text has ended here; "ab" against "abc" compares zero with 'c'.
    return *a == *b;
}

}  // namespace farimg
