#include "extract/mht_parts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "extract/base64.h"
#include "extract/find_bytes.h"
#include "frame/path.h"

namespace farimg {

bool FindMhtPart(const char* text, std::int32_t length, std::int32_t position, MhtPart* part) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    std::int32_t found = FindBytes(bytes + position, "base64", length - position);
    if (found < 0) return false;
    position += found + 6;
    found = FindFourBytes(length - position, bytes + position, '\r', '\n', '\r', '\n');
    if (found < 0) return false;
    position += found;
    // The blank line lies at least six bytes ("base64") after the text's start,
    // so the four characters before it exist.
    std::snprintf(part->extension, sizeof part->extension, "%.4s", text + position - 4);
    part->bodyStart = position + 4;
    return true;
}

bool IsSafeExtension(const char* extension) {
    for (const char* c = extension; *c; ++c) {
        if (static_cast<unsigned char>(*c) < 0x20 || std::strchr("\\/:*?\"<>|", *c)) return false;
    }
    return true;
}

bool FormatMhtPartPath(char* path, const char* folder, const char* baseName, std::int32_t number,
                       const char* extension) {
    int n = std::snprintf(path, kMhtPathSize, "%s\\%s_%d%s", folder, baseName, static_cast<int>(number), extension);
    if (n < 0 || static_cast<std::size_t>(n) >= kMhtPathSize) return false;
    NormalizePath(path);
    return true;
}

std::int32_t WalkMht(const char* text, std::int32_t size, const MhtPartSink& sink) {
    // A body decodes to at most 3 bytes per 4 characters of what follows it, so
    // the archive's size (and the terminator) bounds every part.
    auto* decoded = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size) + 1));
    if (!decoded) return 0;
    const std::int32_t length = TextLength(text, size);

    std::int32_t position = 0;
    std::int32_t number = 0;
    for (;;) {
        MhtPart part;
        if (!FindMhtPart(text, length, position, &part)) break;
        position = part.bodyStart;
        if (position > size) break;
        std::int32_t n = 0;
        DecodeBase64(text + position, decoded, &n);
        if (!sink.take(sink.context, MhtPartBody{number, part.extension, decoded, n})) break;
        position += n;
        ++number;
        if (position > size) break;
    }
    std::free(decoded);
    return number;
}

}  // namespace farimg
