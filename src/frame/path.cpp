// Path normalisation and splitting: pure text work, no system call, so it also builds natively.
#include "frame/path.h"

#include <cstring>

namespace farimg {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void NormalizePath(char* path) {
    int read = 0;
    int write = 0;
    // A network path keeps its leading pair; the rest of a longer leading run
    // collapses into that pair, like any other run.
    if (path[0] == '\\' && path[1] == '\\') {
        write = 2;
        read = 2;
        while (path[read] == '\\') ++read;
    }
    for (; path[read] != '\0'; ++read) {
        if (path[read] == '\\' && path[read + 1] == '\\') continue;
        path[write++] = path[read];
    }
    path[write] = '\0';
}

const char* PathFileName(const char* path) {
    const char* name = path;
    if (path[0] != '\0' && path[1] == ':') name = path + 2;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

const char* PathExtension(const char* path) {
    const char* name = PathFileName(path);
    const char* dot = std::strrchr(name, '.');
    return dot ? dot : name + std::strlen(name);
}

void PathBaseName(const char* path, char* name, std::size_t size) {
    const char* start = PathFileName(path);
    std::size_t length = static_cast<std::size_t>(PathExtension(path) - start);
    if (length > size - 1) length = size - 1;
    std::memcpy(name, start, length);
    name[length] = '\0';
}

bool ReplaceFileName(char* path, std::size_t size, const char* name) {
    const std::size_t folder = static_cast<std::size_t>(PathFileName(path) - path);
    const std::size_t length = std::strlen(name);
    if (folder + length >= size) return false;
    std::memcpy(path + folder, name, length + 1);
    return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

}  // namespace farimg
