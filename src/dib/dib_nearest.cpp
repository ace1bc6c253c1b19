// Nearest colour-table entries: pure arithmetic over buffers.
#include "dib/dib_nearest.h"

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
                index[slot] = static_cast<std::uint8_t>(NearestEntry(table, count, in[2], in[1], in[0]));
            }
            std::uint32_t i = index[slot];
            if (bitCount == 8) {
                o[x] = static_cast<std::uint8_t>(i);
            } else if (bitCount == 4) {
                o[x / 2] = static_cast<std::uint8_t>(o[x / 2] | (x % 2 ? i : i << 4));
            } else {
                o[x / 8] = static_cast<std::uint8_t>(o[x / 8] | i << (7 - x % 8));
            }
        }
    }
    return true;
}

}  // namespace farimg
