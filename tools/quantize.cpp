// Choosing a picture's palette: median cut, then k-means.
//
// What a user compares a conversion by is how far its pixels are from the
// picture's (their PSNR, or simply their look), so the palette is chosen for
// the least sum of squared differences. Median cut cuts the colour space where
// that sum falls most (each cut splits the box whose colours are the most
// spread out, at the point of its widest channel where the two halves' sums
// are the least), which places entries where the picture has its colours;
// k-means (Lloyd's rounds: each colour to its nearest entry, each entry to the
// mean of its colours) then moves every entry to where it serves its colours
// best, which median cut's straight cuts leave undone. An octree is faster to
// build but merges colours by the tree's fixed cubes, not by the error they
// make, and gives a palette some decibels worse; k-means alone depends on where
// it starts, which median cut gives it well.
//
// Both work on the picture's colours with their counts, not on the pixels:
// its distinct colours when they are no more than 32,768, else a histogram of
// them at 6 bits a channel (262,144 cells, each with its count and the sum of
// its colours' 2 low bits, so its exact mean). A photograph of 12 megapixels
// fills some tens of thousands of cells, and each round then costs that many
// searches, not twelve million.
#include "quantize.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "dib/dib_math.h"
#include "dib/dib_nearest.h"

namespace host {
namespace {

constexpr std::uint32_t kCellBits = 6;
constexpr std::uint32_t kLowBits = 8 - kCellBits;
constexpr std::uint32_t kCells = 1u << (3 * kCellBits);
// Rounds of k-means at the most; they stop earlier once no colour changes entry.
constexpr int kRounds = 10;
// The rounds ask a few colours of each cell of the nearest-entry search: its
// cells are taken larger than for a picture's pixels.
constexpr std::uint32_t kSearchCellBits = 4;

struct Cell {
    std::uint32_t count;
    std::uint32_t low[3];  // sums of the low bits of red, green, blue
};

// A colour of the histogram: the mean of a cell's pixels, and how many they are.
struct Colour {
    double value[3];  // red, green, blue
    double weight;
};

// The picture's colours when they are no more than `limit`; false as soon as
// there are more.
bool ExactColours(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t rows, std::uint32_t limit,
                  PictureColours* colours) {
    // Open addressing over 1,024 slots (colour + 1, 0 for an empty slot): at
    // most 257 colours go in before the answer is known.
    constexpr std::uint32_t kSlots = 1024;
    std::uint32_t slot[kSlots] = {};
    std::uint32_t found[257];
    std::uint32_t count = 0;
    const std::uint32_t stride = farimg::DibRowSize(24, width);
    std::uint32_t last = 0xFFFFFFFFu;
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* p = pixels + std::size_t{stride} * y;
        for (std::uint32_t x = 0; x < width; ++x, p += 3) {
            const std::uint32_t colour = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
            if (colour == last) continue;
            last = colour;
            std::uint32_t at = (colour * 2654435761u) >> 22;
            while (slot[at] != 0 && slot[at] != colour + 1) at = (at + 1) & (kSlots - 1);
            if (slot[at] != 0) continue;
            if (count == limit) return false;
            slot[at] = colour + 1;
            found[count++] = colour;
        }
    }
    std::sort(found, found + count);
    colours->count = count;
    colours->exact = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* e = colours->table + 4 * i;
        e[0] = static_cast<std::uint8_t>(found[i]);
        e[1] = static_cast<std::uint8_t>(found[i] >> 8);
        e[2] = static_cast<std::uint8_t>(found[i] >> 16);
        e[3] = 0;
    }
    return true;
}

// The picture's colours themselves with their counts, when there are no more
// than kDistinct: a picture of few colours, or of many in a narrow range (a
// dark or misty scene), which the histogram's cells would merge.
constexpr std::uint32_t kDistinct = 32768;
bool DistinctColours(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t rows, std::vector<Colour>* out) {
    constexpr std::uint32_t kSlots = 2 * kDistinct;  // open addressing, colour + 1 (0 empty)
    std::vector<std::uint32_t> key(kSlots, 0), count(kSlots, 0);
    std::uint32_t distinct = 0;
    const std::uint32_t stride = farimg::DibRowSize(24, width);
    std::uint32_t last = 0xFFFFFFFFu, lastSlot = 0;
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* p = pixels + std::size_t{stride} * y;
        for (std::uint32_t x = 0; x < width; ++x, p += 3) {
            const std::uint32_t colour = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
            if (colour != last) {
                std::uint32_t at = (colour * 2654435761u) >> 16;
                while (key[at] != 0 && key[at] != colour + 1) at = (at + 1) & (kSlots - 1);
                if (key[at] == 0) {
                    if (distinct == kDistinct) return false;
                    key[at] = colour + 1;
                    ++distinct;
                }
                last = colour;
                lastSlot = at;
            }
            ++count[lastSlot];
        }
    }
    for (std::uint32_t i = 0; i < kSlots; ++i) {
        if (!key[i]) continue;
        const std::uint32_t c = key[i] - 1;
        out->push_back(Colour{{double(c >> 16), double(c >> 8 & 0xFF), double(c & 0xFF)}, double(count[i])});
    }
    return true;
}

// The occupied cells of the picture's histogram as colours; false without memory.
bool HistogramColours(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t rows,
                      std::vector<Colour>* out) {
    auto* cells = static_cast<Cell*>(std::calloc(kCells, sizeof(Cell)));
    if (!cells) return false;
    const std::uint32_t stride = farimg::DibRowSize(24, width);
    constexpr std::uint32_t kMask = (1u << kLowBits) - 1;
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* p = pixels + std::size_t{stride} * y;
        for (std::uint32_t x = 0; x < width; ++x, p += 3) {
            const std::uint32_t b = p[0], g = p[1], r = p[2];
            Cell& c = cells[(r >> kLowBits) << (2 * kCellBits) | (g >> kLowBits) << kCellBits | b >> kLowBits];
            ++c.count;
            c.low[0] += r & kMask;
            c.low[1] += g & kMask;
            c.low[2] += b & kMask;
        }
    }
    for (std::uint32_t i = 0; i < kCells; ++i) {
        const Cell& c = cells[i];
        if (!c.count) continue;
        const std::uint32_t base[3] = {(i >> (2 * kCellBits)) << kLowBits,
                                       ((i >> kCellBits) & ((1u << kCellBits) - 1)) << kLowBits,
                                       (i & ((1u << kCellBits) - 1)) << kLowBits};
        Colour colour;
        for (int k = 0; k < 3; ++k) colour.value[k] = base[k] + static_cast<double>(c.low[k]) / c.count;
        colour.weight = c.count;
        out->push_back(colour);
    }
    std::free(cells);
    return true;
}

// A box of median cut: colours [begin, end) of the list, and the sum of their
// squared differences from their mean (weighted by their counts).
struct Box {
    std::size_t begin, end;
    double spread;
    double mean[3];
};

// Sums of weights, values and squared values of a run of colours.
struct Sums {
    double weight = 0, value[3] = {0, 0, 0}, square[3] = {0, 0, 0};
    void Add(const Colour& c) {
        weight += c.weight;
        for (int k = 0; k < 3; ++k) {
            value[k] += c.weight * c.value[k];
            square[k] += c.weight * c.value[k] * c.value[k];
        }
    }
    double Spread(int k) const { return weight > 0 ? square[k] - value[k] * value[k] / weight : 0; }
    double Spread() const { return Spread(0) + Spread(1) + Spread(2); }
};

Box MakeBox(const std::vector<Colour>& list, std::size_t begin, std::size_t end) {
    Sums s;
    for (std::size_t i = begin; i < end; ++i) s.Add(list[i]);
    Box box{begin, end, s.Spread(), {}};
    for (int k = 0; k < 3; ++k) box.mean[k] = s.value[k] / s.weight;
    return box;
}

// Splits `box` in two along its most spread channel where the halves' spreads
// sum to the least (along the next most spread where all its colours are at
// one whole value of that channel); false when no channel parts them. The cut
// falls between whole values of the channel: the colours' sums are gathered
// per whole value (256 of them), the best cut is found on those, and the
// colours are then parted, with no sorting.
bool Split(std::vector<Colour>* list, const Box& box, Box* first, Box* second) {
    if (box.end - box.begin < 2) return false;
    Sums all;
    for (std::size_t i = box.begin; i < box.end; ++i) all.Add((*list)[i]);
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&all](int a, int b) { return all.Spread(a) > all.Spread(b); });
    for (int channel : order) {
        auto level = [channel](const Colour& c) { return static_cast<int>(c.value[channel]); };
        Sums at[256];
        for (std::size_t i = box.begin; i < box.end; ++i) at[level((*list)[i])].Add((*list)[i]);
        Sums left;
        double best = -1;
        int cut = 0;  // the halves: levels up to cut, and above
        for (int v = 0; v < 255; ++v) {
            if (at[v].weight == 0) continue;
            for (int k = 0; k < 3; ++k) {
                left.value[k] += at[v].value[k];
                left.square[k] += at[v].square[k];
            }
            left.weight += at[v].weight;
            if (left.weight >= all.weight) break;
            Sums right;
            right.weight = all.weight - left.weight;
            for (int k = 0; k < 3; ++k) {
                right.value[k] = all.value[k] - left.value[k];
                right.square[k] = all.square[k] - left.square[k];
            }
            const double spread = left.Spread() + right.Spread();
            if (best < 0 || spread < best) {
                best = spread;
                cut = v;
            }
        }
        if (best < 0) continue;  // every colour at one level of the channel
        const auto middle = std::partition(list->begin() + static_cast<std::ptrdiff_t>(box.begin),
                                           list->begin() + static_cast<std::ptrdiff_t>(box.end),
                                           [&](const Colour& c) { return level(c) <= cut; });
        const auto half = static_cast<std::size_t>(middle - list->begin());
        *first = MakeBox(*list, box.begin, half);
        *second = MakeBox(*list, half, box.end);
        return true;
    }
    return false;
}

std::uint8_t Round(double v) {
    if (v <= 0) return 0;
    if (v >= 255) return 255;
    return static_cast<std::uint8_t>(v + 0.5);
}

void PutEntry(std::uint8_t* table, std::uint32_t i, const double* value) {
    std::uint8_t* e = table + 4 * i;
    e[0] = Round(value[2]);
    e[1] = Round(value[1]);
    e[2] = Round(value[0]);
    e[3] = 0;
}

// Median cut, then k-means, over the picture's histogram.
bool ChooseAmong(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t rows, std::uint32_t limit,
                 PictureColours* colours) {
    std::vector<Colour> list;
    if (!DistinctColours(pixels, width, rows, &list)) {
        list.clear();
        if (!HistogramColours(pixels, width, rows, &list)) return false;
    }

    // Median cut: the most spread box is cut until there are `limit`.
    std::vector<Box> boxes;
    boxes.push_back(MakeBox(list, 0, list.size()));
    while (boxes.size() < limit) {
        std::size_t widest = 0;
        for (std::size_t i = 1; i < boxes.size(); ++i)
            if (boxes[i].spread > boxes[widest].spread) widest = i;
        if (boxes[widest].spread <= 0) break;
        Box first, second;
        if (!Split(&list, boxes[widest], &first, &second)) {
            boxes[widest].spread = 0;  // colours no cut parts: the others are cut on
            continue;
        }
        boxes[widest] = first;
        boxes.push_back(second);
    }
    const std::uint32_t count = static_cast<std::uint32_t>(boxes.size());
    std::vector<double> centre(3 * count);
    for (std::uint32_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) centre[3 * i + k] = boxes[i].mean[k];

    // k-means over the histogram's colours, each entry found as the mapping
    // will find it: the nearest of the entries as they will be written.
    std::vector<std::uint8_t> entry(list.size(), 0);
    std::vector<double> sum(4 * count);
    for (int round = 0; round < kRounds; ++round) {
        std::uint8_t table[256 * 4];
        for (std::uint32_t i = 0; i < count; ++i) PutEntry(table, i, &centre[3 * i]);
        farimg::NearestSearch search(table, count, kSearchCellBits);
        std::fill(sum.begin(), sum.end(), 0.0);
        bool moved = round == 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Colour& c = list[i];
            const auto e = static_cast<std::uint8_t>(search.Find(Round(c.value[0]), Round(c.value[1]), Round(c.value[2])));
            if (e != entry[i]) moved = true;
            entry[i] = e;
            double* s = &sum[4 * e];
            s[0] += c.weight;
            for (int k = 0; k < 3; ++k) s[k + 1] += c.weight * c.value[k];
        }
        if (!moved) break;
        for (std::uint32_t i = 0; i < count; ++i)
            if (sum[4 * i] > 0)
                for (int k = 0; k < 3; ++k) centre[3 * i + k] = sum[4 * i + k + 1] / sum[4 * i];
    }
    colours->count = count;
    colours->exact = false;
    for (std::uint32_t i = 0; i < count; ++i) PutEntry(colours->table, i, &centre[3 * i]);
    return true;
}

}  // namespace

bool ChooseColours(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t rows, std::uint32_t limit,
                   PictureColours* colours) {
    if (width == 0 || rows == 0 || limit < 2 || limit > 256) return false;
    if (ExactColours(pixels, width, rows, limit, colours)) return true;
    try {
        return ChooseAmong(pixels, width, rows, limit, colours);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace host
