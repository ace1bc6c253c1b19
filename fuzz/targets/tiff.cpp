// The TIFF route of XMP and hasXMP, FindBytes and FindFourBytes: the input is the
// head of a file (up to the 15,000-byte window the library reads), in a buffer
// of exactly window + 1 bytes as the route requires. The searches are checked
// against a plain search, with a pattern taken from the input's first bytes.
#include <cstring>
#include <initializer_list>

#include "extract/find_bytes.h"
#include "extract/jpeg_xmp.h"
#include "../fuzz_target.h"

namespace {

std::int32_t PlainSearch(const std::uint8_t* bytes, std::int32_t count, const std::uint8_t* pattern,
                         std::size_t length) {
    if (count <= 0) return -1;
    if (length == 0) return 0;
    for (std::int64_t i = 0; i + static_cast<std::int64_t>(length) <= count; ++i)
        if (std::memcmp(bytes + i, pattern, length) == 0) return static_cast<std::int32_t>(i);
    return -1;
}

void TiffRoute(const std::uint8_t* data, std::size_t size) {
    auto n = static_cast<std::int32_t>(size < farimg::kXmpHeadWindow ? size : farimg::kXmpHeadWindow);
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(n) + 1));
    if (n) std::memcpy(buffer, data, static_cast<std::size_t>(n));
    std::int32_t start = farimg::FindBytes(buffer, farimg::kXmpOpeningText, n);
    std::int32_t moved = farimg::TakeTiffPacket(buffer, n);
    if (start < 0) {
        FUZZ_CHECK(moved == 0);
    } else {
        FUZZ_CHECK(moved > 0 && moved <= n - start);
        FUZZ_CHECK(buffer[moved] == 0);
        FUZZ_CHECK(std::memcmp(buffer, data + start, static_cast<std::size_t>(moved)) == 0);
        FUZZ_CHECK(std::memchr(buffer, 0, static_cast<std::size_t>(moved)) == nullptr);
    }
    std::free(buffer);
}

void Searches(const std::uint8_t* data, std::size_t size) {
    // Byte 0: pattern length (0 to 15) and a cut of the searched count; then the
    // pattern; the rest is searched.
    if (size < 1) return;
    std::size_t length = data[0] & 0x0F;
    if (size < 1 + length) return;
    char pattern[16];
    std::memcpy(pattern, data + 1, length);
    pattern[length] = '\0';
    std::size_t patternLength = std::strlen(pattern);  // a zero byte ends it early
    const std::uint8_t* bytes = data + 1 + length;
    auto count = static_cast<std::int32_t>(size - 1 - length);
    // Counts below the bytes there are, zero and negative ones included.
    std::int32_t cut = count - static_cast<std::int32_t>(data[0] >> 4) * 3;

    for (std::int32_t c : {count, cut}) {
        FUZZ_CHECK(farimg::FindBytes(bytes, pattern, c) ==
                   PlainSearch(bytes, c, reinterpret_cast<const std::uint8_t*>(pattern), patternLength));
        if (length >= 4) {
            const auto* four = reinterpret_cast<const std::uint8_t*>(data + 1);
            FUZZ_CHECK(farimg::FindFourBytes(c, bytes, four[0], four[1], four[2], four[3]) ==
                       (c < 4 ? -1 : PlainSearch(bytes, c, four, 4)));
        }
    }
}

}  // namespace

extern "C" int Fuzz_tiff(const std::uint8_t* data, std::size_t size) {
    TiffRoute(data, size);
    Searches(data, size);
    return 0;
}
