// Error diffusion onto a colour table: pure arithmetic over buffers.
//
// The nearest-entry mapping (dib_nearest.h) gives each pixel the entry nearest
// to its own colour, so that a smooth gradient comes out in bands as wide as
// the table's steps. Here each pixel's difference from the entry it was given
// is carried on to the pixels not yet mapped (7/16 to the next in the row, 3/16,
// 5/16 and 1/16 to the three below it), so that an area's entries average out
// to its colours. Rows are walked in alternate directions (from the left, then
// from the right), which keeps the carried differences from drifting into
// diagonal streaks. The entry for a colour is the one NearestEntry chooses.
#include "dib/dib_diffuse.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "dib/dib_math.h"
#include "dib/dib_nearest.h"

namespace farimg {

namespace {

// A colour channel plus the differences carried to it (in sixteenths, rounded
// to the nearest whole, halves up), within 0..255.
int Carried(int value, int sixteenths) {
    const int v = value + ((sixteenths + 8) >> 4);  // an arithmetic shift: the floor
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace

bool DiffuseRowsToTable(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t rows,
                        const std::uint8_t* table, std::uint32_t count, std::uint32_t bitCount, std::uint8_t* out) {
    if ((bitCount != 1 && bitCount != 4 && bitCount != 8) || count == 0) return false;
    const std::uint32_t limit = 1u << bitCount;
    if (count > limit) count = limit;
    const std::uint32_t inRow = DibRowSize(24, width);
    const std::uint32_t outRow = DibRowSize(bitCount, width);
    // The differences carried to this row and to the next, three channels a
    // pixel (blue, green, red), with one pixel of margin at each end so that
    // the edges need no test.
    const std::size_t slots = 3 * (std::size_t{width} + 2);
    if (slots / 3 != std::size_t{width} + 2 || slots > static_cast<std::size_t>(-1) / (2 * sizeof(int))) return false;
    int* carried = static_cast<int*>(std::calloc(2 * slots, sizeof(int)));
    if (!carried) return false;
    int* here = carried;
    int* below = carried + slots;
    NearestSearch search(table, count);
    for (std::uint32_t done = 0; done < rows; ++done) {
        const std::uint32_t y = rows - 1 - done;
        const std::uint8_t* in = pixels + std::size_t{inRow} * y;
        std::uint8_t* o = out + std::size_t{outRow} * y;
        std::memset(o, 0, outRow);
        const bool fromLeft = done % 2 == 0;
        const int step = fromLeft ? 1 : -1;
        for (std::uint32_t k = 0; k < width; ++k) {
            const std::uint32_t x = fromLeft ? k : width - 1 - k;
            const auto at = static_cast<std::ptrdiff_t>(3 * (std::size_t{x} + 1));
            const int b = Carried(in[3 * x], here[at]);
            const int g = Carried(in[3 * x + 1], here[at + 1]);
            const int r = Carried(in[3 * x + 2], here[at + 2]);
            const std::uint32_t index = search.Find(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                                    static_cast<std::uint8_t>(b));
            PutIndex(o, x, index, bitCount);
            const std::uint8_t* e = table + 4 * index;
            const int difference[3] = {b - e[0], g - e[1], r - e[2]};
            const std::ptrdiff_t next = 3 * step;
            for (int c = 0; c < 3; ++c) {
                const int d = difference[c];
                here[at + next + c] += 7 * d;
                below[at - next + c] += 3 * d;
                below[at + c] += 5 * d;
                below[at + next + c] += d;
            }
        }
        // The next row's differences become this row's; the one after starts at 0.
        int* swap = here;
        here = below;
        below = swap;
        std::memset(below, 0, slots * sizeof(int));
    }
    std::free(carried);
    return true;
}

}  // namespace farimg
