/*
 * Decodes a placeable metafile's little-endian header byte by byte, then fits the size field of
 * the metafile behind it to the bytes present.
 */
#include "placeable.h"

namespace test_filter {
namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::int16_t S16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }

}  // namespace

bool ReadPlaceableHeader(const std::uint8_t* bytes, std::size_t size, PlaceableHeader* header) {
    static const std::uint8_t kMagic[4] = {0xD7, 0xCD, 0xC6, 0x9A};
    // Comes before any byte is read; on either false return `header` is left unwritten.
    if (size < kPlaceableHeaderSize + kMetaHeaderSize) return false;
    for (int i = 0; i < 4; ++i) {
        if (bytes[i] != kMagic[i]) return false;
    }
    // Offset 4 is the (always zero) metafile handle; 16..19 reserved; 20 checksum.
    header->left = S16(bytes + 6);
    header->top = S16(bytes + 8);
    header->right = S16(bytes + 10);
    header->bottom = S16(bytes + 12);
    header->unitsPerInch = U16(bytes + 14);
    return true;
}

std::uint32_t FitPlaceableRecords(std::uint8_t* bytes, std::size_t size) {
    std::uint8_t* records = bytes + kPlaceableHeaderSize;
    // Unsigned: a size below 22 would wrap to a huge count, so ReadPlaceableHeader must accept the
    // file first.
    std::size_t available = size - kPlaceableHeaderSize;
    std::uint32_t words = records[6] | (records[7] << 8) | (records[8] << 16) |
                          (static_cast<std::uint32_t>(records[9]) << 24);
    // Compared in words, since doubling a field of 0x80000000 would wrap to 0. With 122 bytes, 100
    // are available: a field of 61 becomes 50, and 100 is returned; a field of 40 stays, giving
    // 80.
    if (words > available / 2) {
        words = static_cast<std::uint32_t>(available / 2);
        records[6] = static_cast<std::uint8_t>(words);
        records[7] = static_cast<std::uint8_t>(words >> 8);
        records[8] = static_cast<std::uint8_t>(words >> 16);
        records[9] = static_cast<std::uint8_t>(words >> 24);
    }
    return words * 2;
}

}  // namespace test_filter
