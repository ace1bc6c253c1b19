/*
 * Each new refusal overwrites one static record, which LastRefusal hands out by reference, so a
 * caller that keeps the reference sees later refusals through it.
 */
#include "frame/refusal.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace farimg {
namespace {
Refusal LastFileRefusal = {};
}

std::size_t FormatRefusalLine(const Refusal& refusal, char* line, std::size_t size) {
    const int n = std::snprintf(line, size, "farimg.dll: %s: refused: %s\n", refusal.path,
                                refusal.reason ? refusal.reason : "");
    // snprintf returns the uncut length: with a size of 300 and n of 310, the line holds 299
    // characters.
    if (n < 0 || size == 0) return 0;
    return static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}

void RecordRefusal(const char* path, const char* reason) {
    // Read before the formatting and the debug output, either of which may change it.
    const DWORD error = GetLastError();
    std::size_t length = path ? std::strlen(path) : 0;
    if (length >= sizeof LastFileRefusal.path) length = sizeof LastFileRefusal.path - 1;
    if (length) std::memcpy(LastFileRefusal.path, path, length);
    LastFileRefusal.path[length] = '\0';
    LastFileRefusal.reason = reason;
    // The path (259 bytes at most), the reason and the words around them.
    char line[kPathSize + 256];
    FormatRefusalLine(LastFileRefusal, line, sizeof line);
    OutputDebugStringA(line);
    SetLastError(error);
}

const Refusal& LastRefusal() { return LastFileRefusal; }

}  // namespace farimg
