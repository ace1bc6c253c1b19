// Pixels mapped to a colour table by nearest colour, as the system's
// nearest-palette-index search chooses, on raw bytes (this builds natively too).
#pragma once

#include <cstddef>
#include <cstdint>

namespace farimg {

// Index of the entry of `table` nearest to (red, green, blue): the smallest sum
// of squared differences, the lowest index among equals. `table` holds `count`
// (at least 1) colour-table entries of 4 bytes: blue, green, red, unused.
std::uint32_t NearestEntry(const std::uint8_t* table, std::uint32_t count, std::uint8_t red, std::uint8_t green,
                           std::uint8_t blue);

// The entry NearestEntry chooses, found among the few entries that can be the
// nearest in the small cell of the colour space the colour lies in (each
// colour then costs a look at a handful of entries).
class NearestSearch {
public:
    // `table` as for NearestEntry, `count` up to 256 entries (more are not looked
    // at; with none, every colour gives 0). The table is copied. `cellBits` (3
    // to 6) cuts each channel into 2^cellBits: fewer, larger cells list fewer
    // times for a search that asks few colours of each, at the cost of longer
    // lists.
    NearestSearch(const std::uint8_t* table, std::uint32_t count, std::uint32_t cellBits = 5);
    ~NearestSearch();
    NearestSearch(const NearestSearch&) = delete;
    NearestSearch& operator=(const NearestSearch&) = delete;

    std::uint32_t Find(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

private:
    static constexpr std::uint32_t kCubeBits = 3;   // the larger cubes
    static constexpr std::uint32_t kCubes = 1u << (3 * kCubeBits);
    bool ListCell(std::uint32_t cell);
    const std::uint8_t* CubeList(std::uint32_t cube, std::uint32_t* length);
    std::uint32_t ListBox(const int* low, int span, const std::uint8_t* candidates, std::uint32_t count,
                          std::uint8_t* out) const;

    std::uint8_t table_[256 * 4] = {};
    std::uint8_t all_[256] = {};        // every entry, in order
    std::uint32_t count_ = 0;
    std::uint32_t axisBits_ = 5, cells_ = 0;  // cells per channel as bits, and all cells
    std::uint8_t* cubeLists_ = nullptr; // kCubes lists of up to count_ entries
    std::uint16_t cubeLength_[kCubes] = {};
    std::uint32_t* start_ = nullptr;    // per cell: where its list starts in lists_
    std::uint16_t* length_ = nullptr;   // per cell: entries listed, 0 until listed
    std::uint8_t* lists_ = nullptr;     // per listed entry: blue, green, red, index
    std::uint32_t used_ = 0, capacity_ = 0;  // bytes
};

// Puts `index` as pixel `x` of a row of indices at `bitCount` (1, 4 or 8 bits,
// the leftmost pixel in the high bits) whose bytes were zero.
inline void PutIndex(std::uint8_t* row, std::uint32_t x, std::uint32_t index, std::uint32_t bitCount) {
    if (bitCount == 8) {
        row[x] = static_cast<std::uint8_t>(index);
    } else if (bitCount == 4) {
        row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | (x % 2 ? index : index << 4));
    } else {
        row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | index << (7 - x % 8));
    }
}

// Writes `rows` rows of `width` 24-bit pixels (blue, green, red; each row
// DibRowSize(24, width) bytes) as rows of indices at `bitCount` (1, 4 or 8 bits,
// the leftmost pixel in the high bits; each row DibRowSize(bitCount, width)
// bytes, padding zero) into `out`, each pixel the index of its nearest entry of
// `table` (`count` entries, as above; entries past 2^bitCount are not chosen).
// False, with nothing written, for another bit count or an empty table.
bool MapRowsToTable(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t rows, const std::uint8_t* table,
                    std::uint32_t count, std::uint32_t bitCount, std::uint8_t* out);

}  // namespace farimg
