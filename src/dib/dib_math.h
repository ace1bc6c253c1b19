// Arithmetic and file layouts of packed DIBs, on raw bytes. No windows.h here:
// these build natively too, for fuzzing.
//
// A packed DIB starts with a 40-byte information header or, for any other value
// of the size field at offset 0, is read as a 12-byte core header. The colour
// table follows the header, the rows follow the colour table; the three masks of
// a BI_BITFIELDS header are not reckoned.
#pragma once

#include <cstddef>
#include <cstdint>

namespace farimg {

constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;

// Field offsets of the 40-byte information header.
namespace info {
constexpr std::size_t kSize = 0, kWidth = 4, kHeight = 8, kPlanes = 12, kBitCount = 14,
                      kCompression = 16, kSizeImage = 20, kClrUsed = 32;
}
// Field offsets of the 12-byte core header.
namespace core {
constexpr std::size_t kWidth = 4, kHeight = 6, kPlanes = 8, kBitCount = 10;
}

std::uint32_t DibHeaderSize(const std::uint8_t* dib);
bool IsInfoHeader(const std::uint8_t* dib);

// Colour-table entries (16 bits: a larger biClrUsed is cut), its size in bytes
// (4 per entry after an information header, 3 after a core header, cut to 16
// bits), and the offset of the first pixel byte (header size + table size).
std::uint16_t DibNumColors(const std::uint8_t* dib);
std::uint16_t DibPaletteSize(const std::uint8_t* dib);
std::uint32_t DibBitsOffset(const std::uint8_t* dib);

// biHeight of an information header (negative for top-down rows); the core
// header's 16-bit height widened without sign.
std::int32_t DibHeight(const std::uint8_t* dib);

// Row and uncompressed image sizes in unsigned 32-bit arithmetic:
// ((bits * width + 31) >> 5) * 4 per row, ((bits * width + 31) >> 5) * rows << 2.
std::uint32_t DibRowSize(std::uint32_t bitCount, std::uint32_t width);
std::uint32_t DibImageSize(std::uint32_t bitCount, std::uint32_t width, std::uint32_t rows);

// ---- BMP file --------------------------------------------------------------

constexpr std::size_t kBmpFileHeaderSize = 14;

struct BmpFilePlan {
    std::uint32_t dibBytes;        // n: header + colour table + image
    std::uint32_t imageSize;       // the image part of n
    bool storeImageSize;           // uncompressed: imageSize replaces biSizeImage
    std::uint8_t fileHeader[kBmpFileHeaderSize];
};

// Plans the BMP file of a DIB with a 40-byte header; false for any other header,
// which the writers do not save. The image size is biSizeImage for RLE8 and RLE4
// and the computed size otherwise, computed over |biHeight| rows: a top-down DIB
// holds as many rows as a bottom-up one of the same height, so it is written
// whole and keeps its negative height (viewers show it the right way up).
bool PlanBmpFile(const std::uint8_t* dib, BmpFilePlan* plan);

// ---- RIFF palette file ---------------------------------------------------------

constexpr std::size_t kPaletteFileHeaderSize = 24;
constexpr std::size_t kPaletteFileTrailerSize = 4;

// "RIFF", size 4k + 20, "PAL ", "data", size 4k + 8, version 0x0300, k.
void PaletteFileHeader(std::uint16_t count, std::uint8_t* out);

// Writes `count` entries, starting at entry `first` of the DIB's colour table, as
// red, green, blue, 0 (4 bytes each). An information header's entries are the
// 4-byte blue, green, red, reserved records at offset 40. A 12-byte core header's
// are 3-byte blue, green, red records at offset 12; reading those as 4-byte
// records at offset 40 would shift every colour and run past the table, so they
// are read as what they are. Other header sizes are read as the 40-byte layout.
void PaletteFileEntries(const std::uint8_t* dib, std::uint32_t first, std::uint32_t count,
                        std::uint8_t* out);

}  // namespace farimg
