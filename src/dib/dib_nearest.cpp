// Nearest colour-table entries: pure arithmetic over buffers.
#include "dib/dib_nearest.h"

#include <cstdlib>
#include <cstring>

#include "dib/dib_math.h"

namespace farimg {

std::uint32_t NearestEntry(const std::uint8_t* table, std::uint32_t count, std::uint8_t red, std::uint8_t green,
                           std::uint8_t blue) {
    std::uint32_t best = 0;
    std::uint32_t bestDistance = 0xFFFFFFFFu;
    for (std::uint32_t i = 0; i < count; ++i, table += 4) {
        int db = int{table[0]} - blue;
        int dg = int{table[1]} - green;
        int dr = int{table[2]} - red;
        auto distance = static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0) break;
        }
    }
    return best;
}

// The colour cube is cut into cells (32 x 32 x 32 of them unless the search is
// made otherwise); the first colour asked for in a cell lists, in table order,
// the entries whose distance to the cell can be as small as the least of the
// entries' largest distances to it (no other entry can be nearest, or as near,
// for any colour of the cell), so the lowest index among equals is still the
// one chosen. A cell's list is drawn from the list of the larger cube it lies
// in (8 x 8 x 8 of those), made the same way from the whole table: an entry
// that cannot be nearest in the larger cube cannot be in the cell, and the
// least largest distance is reached by one that can. Where the lists find no
// memory, every entry is looked at.
NearestSearch::NearestSearch(const std::uint8_t* table, std::uint32_t count, std::uint32_t cellBits) {
    count_ = count > 256 ? 256 : count;
    axisBits_ = cellBits < kCubeBits ? kCubeBits : cellBits > 6 ? 6 : cellBits;
    cells_ = 1u << (3 * axisBits_);
    std::memcpy(table_, table, 4 * std::size_t{count_});
    for (std::uint32_t i = 0; i < count_; ++i) all_[i] = static_cast<std::uint8_t>(i);
    if (count_ == 0) return;
    cubeLists_ = static_cast<std::uint8_t*>(std::malloc(std::size_t{kCubes} * count_));
    start_ = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) * cells_));
    length_ = static_cast<std::uint16_t*>(std::calloc(cells_, sizeof(std::uint16_t)));
}

NearestSearch::~NearestSearch() {
    std::free(lists_);
    std::free(length_);
    std::free(start_);
    std::free(cubeLists_);
}

// The entries among `candidates` (in table order) that can be nearest, or as
// near as the nearest, for a colour of the box from `low` to `low` + `span` on
// each channel (red, green, blue), in the same order; how many.
std::uint32_t NearestSearch::ListBox(const int* low, int span, const std::uint8_t* candidates,
                                     std::uint32_t count, std::uint8_t* out) const {
    std::uint32_t least[256];
    std::uint32_t bound = 0xFFFFFFFFu;
    const int lo[3] = {low[0], low[1], low[2]};
    const int hi[3] = {low[0] + span, low[1] + span, low[2] + span};
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint8_t* e = table_ + 4 * candidates[k];
        const int value[3] = {e[2], e[1], e[0]};
        std::uint32_t nearest = 0, farthest = 0;
        for (int c = 0; c < 3; ++c) {
            const int below = lo[c] - value[c], above = value[c] - hi[c];
            // The nearest side when outside (at most one of the two is
            // positive), the farther side for the farthest.
            const int inside = (below > 0 ? below : 0) + (above > 0 ? above : 0);
            const int outside = -below > -above ? -below : -above;
            nearest += static_cast<std::uint32_t>(inside * inside);
            farthest += static_cast<std::uint32_t>(outside * outside);
        }
        least[k] = nearest;
        bound = farthest < bound ? farthest : bound;
    }
    std::uint32_t n = 0;
    for (std::uint32_t k = 0; k < count; ++k)
        if (least[k] <= bound) out[n++] = candidates[k];
    return n;
}

const std::uint8_t* NearestSearch::CubeList(std::uint32_t cube, std::uint32_t* length) {
    if (!cubeLists_) {
        *length = count_;
        return all_;
    }
    std::uint8_t* list = cubeLists_ + std::size_t{cube} * count_;
    if (cubeLength_[cube] == 0) {
        constexpr std::uint32_t kShift = 8 - kCubeBits, kSide = 1u << kCubeBits;
        const int low[3] = {static_cast<int>((cube >> (2 * kCubeBits) & (kSide - 1)) << kShift),
                            static_cast<int>((cube >> kCubeBits & (kSide - 1)) << kShift),
                            static_cast<int>((cube & (kSide - 1)) << kShift)};
        cubeLength_[cube] = static_cast<std::uint16_t>(ListBox(low, (1 << kShift) - 1, all_, count_, list));
    }
    *length = cubeLength_[cube];
    return list;
}

bool NearestSearch::ListCell(std::uint32_t cell) {
    if (!start_ || !length_) return false;
    if (capacity_ - used_ < 4 * count_) {
        // Lists of a few cells at first; a picture's colours reach a few hundred
        // to a few thousand cells.
        std::uint64_t grown = capacity_ ? 2 * std::uint64_t{capacity_} : 64 * 1024;
        if (grown > 4 * std::uint64_t{cells_} * count_) grown = 4 * std::uint64_t{cells_} * count_;
        auto* more = static_cast<std::uint8_t*>(std::realloc(lists_, static_cast<std::size_t>(grown)));
        if (!more) return false;
        lists_ = more;
        capacity_ = static_cast<std::uint32_t>(grown);
    }
    const std::uint32_t shift = 8 - axisBits_, side = 1u << axisBits_;
    const std::uint32_t axis[3] = {cell >> (2 * axisBits_) & (side - 1), cell >> axisBits_ & (side - 1),
                                   cell & (side - 1)};
    const int low[3] = {static_cast<int>(axis[0] << shift), static_cast<int>(axis[1] << shift),
                        static_cast<int>(axis[2] << shift)};
    const std::uint32_t down = axisBits_ - kCubeBits;
    const std::uint32_t cube = (axis[0] >> down) << (2 * kCubeBits) | (axis[1] >> down) << kCubeBits | axis[2] >> down;
    std::uint32_t candidates = 0;
    const std::uint8_t* from = CubeList(cube, &candidates);
    std::uint8_t picked[256];
    const std::uint32_t n = ListBox(low, (1 << shift) - 1, from, candidates, picked);
    // Each listed entry as its colour and index, so that a search reads one run
    // of bytes.
    std::uint8_t* record = lists_ + used_;
    for (std::uint32_t k = 0; k < n; ++k, record += 4) {
        std::memcpy(record, table_ + 4 * picked[k], 3);
        record[3] = picked[k];
    }
    start_[cell] = used_;
    length_[cell] = static_cast<std::uint16_t>(n);
    used_ += 4 * n;
    return true;
}

std::uint32_t NearestSearch::Find(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    if (count_ == 0) return 0;
    const std::uint32_t shift = 8 - axisBits_;
    const std::uint32_t cell = (std::uint32_t{red} >> shift) << (2 * axisBits_) |
                               (std::uint32_t{green} >> shift) << axisBits_ | std::uint32_t{blue} >> shift;
    if ((!length_ || length_[cell] == 0) && !ListCell(cell)) return NearestEntry(table_, count_, red, green, blue);
    const std::uint8_t* record = lists_ + start_[cell];
    const std::uint8_t* const end = record + 4 * std::uint32_t{length_[cell]};
    // The distance and the index as one key (a distance takes at most 18
    // bits): the least key is the nearest entry, the lowest index among equals.
    std::uint32_t best = 0xFFFFFFFFu;
    for (; record != end; record += 4) {
        const int db = int{record[0]} - blue, dg = int{record[1]} - green, dr = int{record[2]} - red;
        const std::uint32_t key = static_cast<std::uint32_t>(dr * dr + dg * dg + db * db) << 8 | record[3];
        best = key < best ? key : best;
    }
    return best & 0xFF;
}

bool MapRowsToTable(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t rows, const std::uint8_t* table,
                    std::uint32_t count, std::uint32_t bitCount, std::uint8_t* out) {
    if ((bitCount != 1 && bitCount != 4 && bitCount != 8) || count == 0) return false;
    const std::uint32_t limit = 1u << bitCount;
    if (count > limit) count = limit;
    const std::uint32_t inRow = DibRowSize(24, width);
    const std::uint32_t outRow = DibRowSize(bitCount, width);
    // Pictures repeat their colours: the last colour seen in each of these
    // slots spares most of the searches.
    constexpr std::uint32_t kSlots = 4096;
    static_assert((kSlots & (kSlots - 1)) == 0, "a power of two");
    NearestSearch search(table, count);
    std::uint32_t seen[kSlots];
    std::uint8_t index[kSlots];
    for (std::uint32_t& s : seen) s = 0xFFFFFFFFu;  // no 24-bit colour has this value
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* in = pixels + std::size_t{inRow} * y;
        std::uint8_t* o = out + std::size_t{outRow} * y;
        std::memset(o, 0, outRow);
        for (std::uint32_t x = 0; x < width; ++x, in += 3) {
            std::uint32_t colour = std::uint32_t{in[2]} << 16 | std::uint32_t{in[1]} << 8 | in[0];
            std::uint32_t slot = (colour * 2654435761u) >> 20 & (kSlots - 1);
            if (seen[slot] != colour) {
                seen[slot] = colour;
                index[slot] = static_cast<std::uint8_t>(search.Find(in[2], in[1], in[0]));
            }
            PutIndex(o, x, index[slot], bitCount);
        }
    }
    return true;
}

}  // namespace farimg
