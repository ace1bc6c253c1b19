// The placeable Windows metafile file layout: a 22-byte header (magic
// D7 CD C6 9A) giving the picture's box and units per inch, then the metafile's
// own bytes. Pure byte work, no system call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace test_filter {

struct PlaceableHeader {
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
    std::uint16_t unitsPerInch;
};

constexpr std::size_t kPlaceableHeaderSize = 22;
// The metafile after the header has at least its own 18-byte header.
constexpr std::size_t kMetaHeaderSize = 18;

// Reads the header of `bytes` (`size` of them). False when the file is too
// short for both headers or does not start with the placeable magic.
bool ReadPlaceableHeader(const std::uint8_t* bytes, std::size_t size, PlaceableHeader* header);

// The metafile after the header of a placeable file (`size` bytes, at least
// both headers), in place: returns how many of its bytes the metafile holds.
// Some writers count the placeable header in the metafile's size (in 16-bit
// words at offset 6 of its header), or leave bytes after its end; the size is
// brought to what the file holds, and only those bytes are counted.
std::uint32_t FitPlaceableRecords(std::uint8_t* bytes, std::size_t size);

}  // namespace test_filter
