// The output is what a decoder of the format expects: encoded runs (count,
// value), absolute runs (0, count, values, padded to a 16-bit boundary), an end
// of line (0, 0) after each row but the last and an end of bitmap (0, 1).
#include "dib/dib_rle.h"

#include "dib/dib_math.h"

namespace farimg {
namespace {

// Output that counts always and stores while it fits.
struct Sink {
    std::uint8_t* out;
    std::uint32_t capacity;
    std::uint64_t size = 0;

    void Put(std::uint8_t b) {
        if (out && size < capacity) out[size] = b;
        ++size;
    }
};

// Pixel i of a row stored at 4 or 8 bits.
std::uint8_t Pixel(const std::uint8_t* row, std::uint32_t bitCount, std::uint32_t i) {
    if (bitCount == 8) return row[i];
    std::uint8_t b = row[i >> 1];
    return (i & 1) ? (b & 0x0F) : static_cast<std::uint8_t>(b >> 4);
}

constexpr std::uint32_t kMaxRun = 255;
// Absolute mode carries at least 3 pixels: counts 0, 1 and 2 are the escapes.
constexpr std::uint32_t kMinAbsolute = 3;

// Length of the encoded run that starts at `i`: for 8 bits the same index
// repeated, for 4 bits the same pair of indices alternating (an encoded RLE4
// run repeats the two nibbles of its value byte).
std::uint32_t RunAt(const std::uint8_t* row, std::uint32_t bitCount, std::uint32_t width, std::uint32_t i) {
    std::uint32_t n = 1;
    std::uint8_t first = Pixel(row, bitCount, i);
    std::uint8_t second = i + 1 < width ? Pixel(row, bitCount, i + 1) : first;
    if (bitCount == 4 && i + 1 < width) n = 2;
    while (i + n < width && n < kMaxRun) {
        std::uint8_t want = (bitCount == 4 && (n & 1)) ? second : first;
        if (Pixel(row, bitCount, i + n) != want) break;
        ++n;
    }
    return n;
}

void PutRun(Sink* sink, const std::uint8_t* row, std::uint32_t bitCount, std::uint32_t i, std::uint32_t n) {
    sink->Put(static_cast<std::uint8_t>(n));
    if (bitCount == 8) {
        sink->Put(row[i]);
    } else {
        std::uint8_t hi = Pixel(row, bitCount, i);
        std::uint8_t lo = n > 1 ? Pixel(row, bitCount, i + 1) : hi;
        sink->Put(static_cast<std::uint8_t>((hi << 4) | lo));
    }
}

void PutAbsolute(Sink* sink, const std::uint8_t* row, std::uint32_t bitCount, std::uint32_t i, std::uint32_t n) {
    sink->Put(0);
    sink->Put(static_cast<std::uint8_t>(n));
    std::uint32_t bytes = 0;
    if (bitCount == 8) {
        for (std::uint32_t k = 0; k < n; ++k) sink->Put(row[i + k]);
        bytes = n;
    } else {
        for (std::uint32_t k = 0; k < n; k += 2) {
            std::uint8_t hi = Pixel(row, bitCount, i + k);
            std::uint8_t lo = k + 1 < n ? Pixel(row, bitCount, i + k + 1) : 0;
            sink->Put(static_cast<std::uint8_t>((hi << 4) | lo));
            ++bytes;
        }
    }
    if (bytes & 1) sink->Put(0);  // absolute runs end on a 16-bit boundary
}

// A run is worth encoding when it is at least this long; shorter ones go into
// absolute runs with their neighbours.
std::uint32_t WorthEncoding(std::uint32_t bitCount) { return bitCount == 8 ? 3 : 4; }

void EncodeRow(Sink* sink, const std::uint8_t* row, std::uint32_t bitCount, std::uint32_t width) {
    std::uint32_t i = 0;
    while (i < width) {
        std::uint32_t run = RunAt(row, bitCount, width, i);
        if (run >= WorthEncoding(bitCount) || run == width - i) {
            PutRun(sink, row, bitCount, i, run);
            i += run;
            continue;
        }
        // Gather pixels for an absolute run up to the next run worth encoding.
        std::uint32_t j = i;
        while (j < width && j - i < kMaxRun) {
            std::uint32_t r = RunAt(row, bitCount, width, j);
            if (r >= WorthEncoding(bitCount)) break;
            j += r;
        }
        std::uint32_t n = j - i;
        if (n > kMaxRun) n = kMaxRun;
        if (n >= kMinAbsolute) {
            PutAbsolute(sink, row, bitCount, i, n);
            i += n;
        } else {
            PutRun(sink, row, bitCount, i, run);
            i += run;
        }
    }
}

}  // namespace

std::uint32_t EncodeRle(const std::uint8_t* pixels, std::uint32_t bitCount, std::uint32_t width,
                        std::uint32_t rows, std::uint8_t* out, std::uint32_t capacity) {
    if (bitCount != 8 && bitCount != 4) return 0;
    Sink sink{out, capacity};
    std::uint32_t stride = DibRowSize(bitCount, width);
    for (std::uint32_t y = 0; y < rows; ++y) {
        EncodeRow(&sink, pixels + static_cast<std::size_t>(y) * stride, bitCount, width);
        sink.Put(0);
        sink.Put(y + 1 < rows ? 0 : 1);  // end of line, or end of bitmap after the last row
    }
    if (rows == 0) {
        sink.Put(0);
        sink.Put(1);
    }
    if (sink.size > 0xFFFFFFFFull) return 0;
    if (out && sink.size > capacity) return 0;
    return static_cast<std::uint32_t>(sink.size);
}

}  // namespace farimg
