// Pixels mapped to a colour table by nearest colour, on raw bytes. No windows.h
// here: this builds natively too.
//
// Where a caller's palette must govern a DIB's colours and the system's
// conversion did not use it, the rows are fetched at 24 bits and each pixel is
// given the index of the table entry nearest to its colour, as the system's own
// nearest-palette-index search chooses it: the smallest sum of squared
// differences of red, green and blue, the lowest index among equals.
#pragma once

#include <cstddef>
#include <cstdint>

namespace farimg {

// Index of the entry of `table` nearest to (red, green, blue). `table` holds
// `count` (at least 1) colour-table entries of 4 bytes: blue, green, red, unused.
std::uint32_t NearestEntry(const std::uint8_t* table, std::uint32_t count, std::uint8_t red, std::uint8_t green,
                           std::uint8_t blue);

// Writes `rows` rows of `width` 24-bit pixels (blue, green, red; each row
// DibRowSize(24, width) bytes) as rows of indices at `bitCount` (1, 4 or 8 bits,
// the leftmost pixel in the high bits; each row DibRowSize(bitCount, width)
// bytes, padding zero) into `out`, each pixel the index of its nearest entry of
// `table` (`count` entries, as above; entries past 2^bitCount are not chosen).
// False, with nothing written, for another bit count or an empty table.
bool MapRowsToTable(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t rows, const std::uint8_t* table,
                    std::uint32_t count, std::uint32_t bitCount, std::uint8_t* out);

}  // namespace farimg
