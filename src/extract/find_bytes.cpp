#include "extract/find_bytes.h"

#include <cstring>

namespace farimg {

std::int32_t FindBytes(const std::uint8_t* bytes, const char* pattern, std::int32_t count) {
    if (count <= 0) return -1;
    const std::size_t length = std::strlen(pattern);
    if (length == 0) return 0;
    if (length > static_cast<std::size_t>(count)) return -1;
    const auto* first = reinterpret_cast<const std::uint8_t*>(pattern);
    // The last offset at which the whole pattern still fits within `count`.
    const std::size_t lastStart = static_cast<std::size_t>(count) - length;
    std::size_t i = 0;
    while (i <= lastStart) {
        const void* hit = std::memchr(bytes + i, first[0], lastStart - i + 1);
        if (!hit) return -1;
        i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes);
        if (std::memcmp(bytes + i + 1, first + 1, length - 1) == 0) return static_cast<std::int32_t>(i);
        ++i;
    }
    return -1;
}

std::int32_t FindFourBytes(std::int32_t length, const std::uint8_t* bytes, std::uint8_t a, std::uint8_t b,
                           std::uint8_t c, std::uint8_t d) {
    const std::uint8_t pattern[4] = {a, b, c, d};
    if (length < 4) return -1;
    const std::size_t lastStart = static_cast<std::size_t>(length) - 4;
    std::size_t i = 0;
    while (i <= lastStart) {
        const void* hit = std::memchr(bytes + i, a, lastStart - i + 1);
        if (!hit) return -1;
        i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes);
        if (std::memcmp(bytes + i + 1, pattern + 1, 3) == 0) return static_cast<std::int32_t>(i);
        ++i;
    }
    return -1;
}

}  // namespace farimg
