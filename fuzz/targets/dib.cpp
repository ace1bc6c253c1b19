// The DIB layout and the BMP and palette file layouts: the input is a packed DIB
// as a block of its size. The layouts are checked against each other, every byte
// they name is read from an exact-size copy, and the RLE encoder (whose output becomes
// the BMP image of a compressed DIB) is run on the input's pixels and decoded
// again; the nearest-entry mapping is run on a table and 24-bit rows taken from
// the input, and the error diffusion beside it.
#include <cstring>
#include <vector>

#include "dib/dib_diffuse.h"
#include "dib/dib_math.h"
#include "dib/dib_nearest.h"
#include "dib/dib_rle.h"
#include "frame/bytes.h"
#include "../fuzz_target.h"

namespace {

using farimg::ReadU16;
using farimg::ReadU32;

void HeaderAndFiles(const std::uint8_t* dib, std::size_t size) {
    // The table is described from the header alone, within the input.
    farimg::DibLayout table{};
    farimg::DibRefusal tableWhy = farimg::DescribeDibTable(dib, size, &table);
    farimg::DibLayout layout{};
    farimg::DibRefusal why = farimg::DescribeDib(dib, size, &layout);
    if (tableWhy != farimg::DibRefusal::kNone) {
        FUZZ_CHECK(why == tableWhy);
    } else {
        FUZZ_CHECK(table.headerSize == ReadU32(dib));
        FUZZ_CHECK(table.tableBytes == table.colours * table.entrySize && table.tableBytes <= 0xFFFF);
        FUZZ_CHECK(table.tableOffset == table.headerSize + table.maskBytes);
        FUZZ_CHECK(table.bitsOffset == table.tableOffset + table.tableBytes && table.bitsOffset <= size);
        // The system reads no more entries than 1, 4 or 8 bits index.
        if (table.bitCount == 1 || table.bitCount == 4 || table.bitCount == 8)
            FUZZ_CHECK(table.colours <= (1u << table.bitCount));
        if (table.core) FUZZ_CHECK(table.height >= 0 && table.height <= 0xFFFF);
        FUZZ_CHECK(farimg::DibHeight(dib) == table.height);
    }
    if (why == farimg::DibRefusal::kNone) {
        FUZZ_CHECK(layout.bitsOffset == table.bitsOffset && layout.colours == table.colours);
        FUZZ_CHECK(layout.width > 0 && layout.height != 0);
        FUZZ_CHECK(layout.totalBytes == std::uint64_t{layout.bitsOffset} + layout.imageSize);
        FUZZ_CHECK(layout.totalBytes <= size);
        // Every byte the layout names lies in the input.
        std::uint32_t sum = 0;
        for (std::uint64_t i = 0; i < layout.totalBytes; ++i) sum += dib[i];
        (void)sum;
    }

    farimg::BmpFilePlan plan;
    farimg::DibRefusal planned = farimg::PlanBmpFile(dib, size, &plan);
    if (why != farimg::DibRefusal::kNone) FUZZ_CHECK(planned == why);
    if (planned == farimg::DibRefusal::kNone) {
        FUZZ_CHECK(!layout.core && !layout.profile);
        FUZZ_CHECK(plan.fileHeader[0] == 'B' && plan.fileHeader[1] == 'M');
        FUZZ_CHECK(ReadU32(plan.fileHeader + 2) == 14u + plan.dibBytes);
        FUZZ_CHECK(ReadU32(plan.fileHeader + 10) == 14u + layout.bitsOffset);
        FUZZ_CHECK(plan.dibBytes == layout.totalBytes && plan.dibBytes <= size);
        FUZZ_CHECK(plan.imageSize == layout.imageSize);
        FUZZ_CHECK(plan.storeImageSize == layout.computedImageSize);
    }

    // The palette file: header, then the entries in blocks of 256 as a writer
    // may go, when the input holds the table.
    if (tableWhy != farimg::DibRefusal::kNone) return;
    std::uint8_t head[farimg::kPaletteFileHeaderSize];
    farimg::PaletteFileHeader(static_cast<std::uint16_t>(table.colours), head);
    FUZZ_CHECK(ReadU32(head + 4) == 4u * table.colours + 20 && ReadU16(head + 22) == table.colours);
    std::uint8_t entries[1024];
    for (std::uint32_t first = 0; first < table.colours; first += 256) {
        std::uint32_t n = table.colours - first < 256 ? table.colours - first : 256;
        farimg::PaletteFileEntries(dib, table, first, n, entries);
        const std::uint8_t* src = dib + table.tableOffset + first * table.entrySize;
        FUZZ_CHECK(entries[0] == src[2] && entries[1] == src[1] && entries[2] == src[0] && entries[3] == 0);
    }
}

// Pixels of an RLE8 or RLE4 stream, row by row; false when the stream is not
// what the format allows or does not give `width` pixels to every row.
bool DecodeRle(const std::uint8_t* in, std::uint32_t length, std::uint32_t bitCount, std::uint32_t width,
               std::vector<std::vector<std::uint8_t>>* rows) {
    std::vector<std::uint8_t> row;
    std::uint32_t at = 0;
    for (;;) {
        if (at + 2 > length) return false;
        std::uint8_t count = in[at], value = in[at + 1];
        at += 2;
        if (count > 0) {
            for (std::uint32_t k = 0; k < count; ++k)
                row.push_back(bitCount == 8 ? value : ((k & 1) ? (value & 0x0F) : (value >> 4)));
        } else if (value == 0 || value == 1) {
            if (row.size() != width) return false;
            rows->push_back(row);
            row.clear();
            if (value == 1) return at == length;
        } else if (value == 2) {
            return false;  // the encoder makes no deltas
        } else {
            std::uint32_t bytes = bitCount == 8 ? value : (value + 1u) / 2;
            if (at + bytes + (bytes & 1) > length) return false;
            for (std::uint32_t k = 0; k < value; ++k)
                row.push_back(bitCount == 8 ? in[at + k] : ((k & 1) ? (in[at + k / 2] & 0x0F) : (in[at + k / 2] >> 4)));
            at += bytes + (bytes & 1);
        }
        if (row.size() > width) return false;
    }
}

void Rle(const std::uint8_t* data, std::size_t size) {
    // Bytes 0-5: bit count (bit 0: 4 or 8), width (16 bits, up to 4095), rows
    // (up to 63), output capacity (16 bits); the rest are the pixels.
    if (size < 7) return;
    std::uint32_t bitCount = (data[0] & 1) ? 4 : 8;
    std::uint32_t width = ReadU16(data + 1) & 0x0FFF;
    std::uint32_t rows = data[3] & 0x3F;
    std::uint32_t capacity = ReadU16(data + 4);
    const std::uint8_t* pixels = data + 6;
    std::uint32_t stride = farimg::DibRowSize(bitCount, width);
    if (static_cast<std::uint64_t>(stride) * rows > size - 6) return;

    std::uint32_t needed = farimg::EncodeRle(pixels, bitCount, width, rows, nullptr, 0);
    FUZZ_CHECK(needed >= 2);
    auto* out = static_cast<std::uint8_t*>(std::malloc(capacity ? capacity : 1));
    std::uint32_t written = farimg::EncodeRle(pixels, bitCount, width, rows, out, capacity);
    if (needed > capacity) {
        FUZZ_CHECK(written == 0);
    } else {
        FUZZ_CHECK(written == needed);
        std::vector<std::vector<std::uint8_t>> decoded;
        if (rows == 0) {
            FUZZ_CHECK(written == 2 && out[0] == 0 && out[1] == 1);  // the end of bitmap alone
        } else {
            FUZZ_CHECK(DecodeRle(out, written, bitCount, width, &decoded));
            FUZZ_CHECK(decoded.size() == rows);
        }
        for (std::uint32_t y = 0; y < rows; ++y) {
            const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * stride;
            for (std::uint32_t x = 0; x < width; ++x) {
                std::uint8_t want = bitCount == 8 ? row[x] : ((x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4));
                FUZZ_CHECK(decoded[y][x] == want);
            }
        }
    }
    std::free(out);
}

std::uint32_t IndexAt(const std::uint8_t* row, std::uint32_t x, std::uint32_t bitCount) {
    return bitCount == 8   ? row[x]
           : bitCount == 4 ? ((x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4))
                           : (row[x / 8] >> (7 - x % 8)) & 1;
}

void NearestIndices(const std::uint8_t* data, std::size_t size) {
    // Bytes 0-3: bit count (1, 4 or 8 by bits 0-1), width (up to 63), rows (up
    // to 15), table entries (up to 255); then the table, then 24-bit rows.
    if (size < 4) return;
    static constexpr std::uint32_t kBits[4] = {1, 4, 8, 8};
    std::uint32_t bitCount = kBits[data[0] & 3];
    std::uint32_t width = data[1] & 0x3F;
    std::uint32_t rows = data[2] & 0x0F;
    std::uint32_t count = data[3];
    std::uint32_t inRow = farimg::DibRowSize(24, width);
    std::uint32_t outRow = farimg::DibRowSize(bitCount, width);
    if (4 + 4 * std::uint64_t{count} + std::uint64_t{inRow} * rows > size) return;
    const std::uint8_t* table = data + 4;
    const std::uint8_t* pixels = table + 4 * count;
    std::vector<std::uint8_t> out(std::size_t{outRow} * rows + 1, 0xA5);
    bool mapped = farimg::MapRowsToTable(pixels, width, rows, table, count, bitCount, out.data());
    FUZZ_CHECK(mapped == (count > 0));
    FUZZ_CHECK(out.back() == 0xA5);  // nothing written past the rows
    if (!mapped) return;
    std::uint32_t reach = count < (1u << bitCount) ? count : (1u << bitCount);
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* in = pixels + std::size_t{inRow} * y + 3 * x;
            const std::uint8_t* o = out.data() + std::size_t{outRow} * y;
            std::uint32_t got = IndexAt(o, x, bitCount);
            FUZZ_CHECK(got < reach);
            FUZZ_CHECK(got == farimg::NearestEntry(table, reach, in[2], in[1], in[0]));
        }

    // Error diffusion onto the same table: indices of the table only, nothing
    // past the rows; and on rows of the table's own colours, where there is no
    // difference to carry, the nearest entries.
    std::vector<std::uint8_t> diffused(out.size(), 0xA5);
    FUZZ_CHECK(farimg::DiffuseRowsToTable(pixels, width, rows, table, count, bitCount, diffused.data()));
    FUZZ_CHECK(diffused.back() == 0xA5);
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            FUZZ_CHECK(IndexAt(diffused.data() + std::size_t{outRow} * y, x, bitCount) < reach);
    std::vector<std::uint8_t> own(std::size_t{inRow} * rows, 0);
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* e = table + 4 * (pixels[std::size_t{inRow} * y + 3 * x] % reach);
            std::memcpy(&own[std::size_t{inRow} * y + 3 * x], e, 3);
        }
    FUZZ_CHECK(farimg::MapRowsToTable(own.data(), width, rows, table, count, bitCount, out.data()));
    FUZZ_CHECK(farimg::DiffuseRowsToTable(own.data(), width, rows, table, count, bitCount, diffused.data()));
    FUZZ_CHECK(std::memcmp(out.data(), diffused.data(), std::size_t{outRow} * rows) == 0);
}

// The input as a BMP file: the DIB readers build (header, masks and table, then
// the image from bfOffBits) lies in the file, with the pixels past the table.
void BmpFile(const std::uint8_t* file, std::size_t size) {
    farimg::BmpFileLayout layout{};
    farimg::DibRefusal why = farimg::DescribeBmpFile(file, size, &layout);
    if (size < farimg::kBmpFileHeaderSize || file[0] != 'B' || file[1] != 'M') FUZZ_CHECK(why == farimg::DibRefusal::kNotBmp);
    if (why != farimg::DibRefusal::kNone) return;
    const farimg::DibLayout& dib = layout.dib;
    FUZZ_CHECK(layout.offBits == farimg::kBmpFileHeaderSize + dib.bitsOffset + layout.gap);
    FUZZ_CHECK(std::uint64_t{layout.offBits} + dib.imageSize <= size);
    // The DIB as rebuilt is one DescribeDib reads whole.
    std::vector<std::uint8_t> rebuilt(file + farimg::kBmpFileHeaderSize, file + farimg::kBmpFileHeaderSize + dib.bitsOffset);
    rebuilt.insert(rebuilt.end(), file + layout.offBits, file + layout.offBits + dib.imageSize);
    farimg::DibLayout again{};
    FUZZ_CHECK(farimg::DescribeDib(rebuilt.data(), rebuilt.size(), &again) == farimg::DibRefusal::kNone);
    FUZZ_CHECK(again.totalBytes == rebuilt.size());
}

}  // namespace

extern "C" int Fuzz_dib(const std::uint8_t* data, std::size_t size) {
    HeaderAndFiles(data, size);
    BmpFile(data, size);
    Rle(data, size);
    NearestIndices(data, size);
    return 0;
}
