// Arithmetic and file layouts of packed DIBs, on raw bytes. No windows.h here:
// these build natively too, for fuzzing.
//
// One description of a packed DIB's layout serves every export that reads one,
// and farimg.exe: the header's family and size, the colour masks, the colour
// table as the system reads it, where the pixels start and how many bytes the
// image takes. It is what the system's own DIB functions read (checked against
// Wine's gdi32): a DIB they would refuse, or one whose bytes the block does not
// hold, is refused here with a reason.
#pragma once

#include <cstddef>
#include <cstdint>

namespace farimg {

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kV5HeaderSize = 124;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiJpeg = 4;
constexpr std::uint32_t kBiPng = 5;
// The three 32-bit colour masks a 40-byte header with BI_BITFIELDS is followed by;
// the larger headers hold them at the same offset, inside the header.
constexpr std::uint32_t kBitfieldMaskBytes = 12;

// Field offsets of the 40-byte information header (and of the larger headers,
// which begin with it).
namespace info {
constexpr std::size_t kSize = 0, kWidth = 4, kHeight = 8, kPlanes = 12, kBitCount = 14,
                      kCompression = 16, kSizeImage = 20, kClrUsed = 32;
}
// Field offsets of the 12-byte core header.
namespace core {
constexpr std::size_t kWidth = 4, kHeight = 6, kPlanes = 8, kBitCount = 10;
}
// Colour space fields of the 124-byte header.
namespace v5 {
constexpr std::size_t kCsType = 56;
}

// Why a DIB is refused; kNone for one the library reads.
enum class DibRefusal : std::uint8_t {
    kNone,
    kHeaderSize,     // a header size the system does not read
    kTableTooLarge,  // a colour table of more than 65535 bytes
    kWidth,          // 0 or negative width
    kHeight,         // 0 height, or a negative one with RLE rows
    kFormat,         // a bit count and compression the system does not draw
    kNoImageSize,    // RLE rows or an embedded picture with biSizeImage 0
    kImageTooLarge,  // rows whose size does not fit in 32 bits
    kProfile,        // an embedded or linked colour profile (the writers do not carry it)
    kTruncated,      // the block ends before the header, masks, table or image do
    // BMP files (DescribeBmpFile):
    kNotBmp,         // no "BM" file header
    kOffBitsInside,  // bfOffBits points into the header, masks or colour table
    kOffBitsBeyond,  // bfOffBits lies at or past the end of the file
    kPixelsCut,      // the file ends before the image that starts at bfOffBits does
};

// Words for a refusal: "the header size is not one the system reads", ...
const char* DibRefusalText(DibRefusal why);

// Where the parts of a packed DIB lie.
struct DibLayout {
    std::uint32_t headerSize;   // 12 core; 40, 52, 56, 108 or 124 information headers
    bool core;                  // 12-byte header: 16-bit fields, 3-byte table entries
    std::int32_t width;
    std::int32_t height;        // negative for top-down rows; a core height is unsigned
    std::uint32_t rows;         // |height|
    std::uint16_t bitCount;
    std::uint32_t compression;  // BI_RGB for a core header
    std::uint32_t maskBytes;    // 12 after a 40-byte header with BI_BITFIELDS, else 0
    std::uint32_t colours;      // colour-table entries, as the system reads them
    std::uint32_t entrySize;    // 3 after a core header, else 4
    std::uint32_t tableOffset;  // headerSize + maskBytes
    std::uint32_t tableBytes;   // colours * entrySize (at most 65535)
    std::uint32_t bitsOffset;   // tableOffset + tableBytes
    std::uint32_t imageSize;    // computed rows, or biSizeImage for RLE, JPEG and PNG
    bool computedImageSize;     // uncompressed rows: imageSize is the rows' size
    bool profile;               // a 124-byte header naming an embedded or linked profile
    std::uint64_t totalBytes;   // bitsOffset + imageSize
};

// The colour table of a DIB of which `available` bytes can be read (SIZE_MAX when
// the caller vouches for it): header family, masks and table, from the header
// alone. Refused: a header size other than 12, 40, 52, 56, 108 or 124, a table
// of more than 65535 bytes, and a block that ends before the table does.
//
// Entries: for 1, 4 and 8 bits, biClrUsed capped at 2^bits, or 2^bits when it
// is 0 (the system reads no more than the bit count can index); for any other bit
// count biClrUsed, which writers put before the rows; a core header has 2^bits
// entries for 1, 4 and 8 bits and none otherwise.
DibRefusal DescribeDibTable(const std::uint8_t* dib, std::size_t available, DibLayout* layout);

// The whole layout of a packed DIB of which `available` bytes can be read (the
// block's size; SIZE_MAX when the caller vouches for it, as with a bare pointer).
// Beyond the table's refusals: width and height, bit count and compression as
// the system draws them (1, 4, 8 and 24 bits uncompressed, 4 with RLE4, 8 with
// RLE8, 16 and 32 uncompressed or with bit fields, and JPEG or PNG pictures,
// sized by biSizeImage), the image size and the block's size.
DibRefusal DescribeDib(const std::uint8_t* dib, std::size_t available, DibLayout* layout);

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
    std::uint32_t dibBytes;        // n: header + masks + colour table + image
    std::uint32_t imageSize;       // the image part of n
    bool storeImageSize;           // uncompressed: imageSize replaces biSizeImage
    // The file's biClrUsed: the entries written, where the header names more than
    // a 1-, 4- or 8-bit table can have (readers of the file would look for them).
    bool storeColours;
    std::uint32_t colours;
    std::uint8_t fileHeader[kBmpFileHeaderSize];
};

// Plans the BMP file of a DIB of which `available` bytes can be read: its
// header, masks, table and image (a top-down DIB whole, its height kept
// negative). Refused: what DescribeDib refuses, a core header, and a 124-byte
// header with a colour profile (its offset would point into nothing).
DibRefusal PlanBmpFile(const std::uint8_t* dib, std::size_t available, BmpFilePlan* plan);

// ---- BMP file as read -------------------------------------------------------------

// A BMP file as readers read it: the DIB header, masks and colour table follow
// the 14-byte file header, and the image starts where bfOffBits says, which may
// leave a gap after the table (writers align the pixels, or keep entries past
// what the bit count indexes there). The DIB a reader holds is the header, masks
// and table, then the image: `dib` describes that packed DIB.
struct BmpFileLayout {
    DibLayout dib;
    std::uint32_t fileSize;    // bfSize as written (0 when the writer left it out)
    std::uint32_t offBits;     // bfOffBits: the image's offset in the file
    std::uint32_t gap;         // bytes from the end of the colour table to bfOffBits, skipped
    std::uint32_t clrUsed;     // biClrUsed as written (0 for a core header)
    // What the file says that cannot be right although its picture can be read:
    bool sizeBeyondFile;       // bfSize, or an uncompressed image's biSizeImage, past the file's end
    bool coloursBeyondDepth;   // biClrUsed above what 1, 4 or 8 bits index
};

// Describes the BMP file of `size` bytes at `file`. Refused, in this order:
// no "BM" file header (kNotBmp); what DescribeDibTable refuses of the DIB after
// it (kTruncated: the file ends inside the header, masks or table); what
// DescribeDib refuses of the header; a bfOffBits inside the header, masks or
// table (kOffBitsInside) or at or past the file's end (kOffBitsBeyond); and an
// image that runs past the file's end (kPixelsCut). `layout` is filled as far
// as the description went: the file fields once there is a file header, the
// DIB's once its table is read.
DibRefusal DescribeBmpFile(const std::uint8_t* file, std::size_t size, BmpFileLayout* layout);

// ---- RIFF palette file ---------------------------------------------------------

constexpr std::size_t kPaletteFileHeaderSize = 24;
constexpr std::size_t kPaletteFileTrailerSize = 4;

// "RIFF", size 4k + 20, "PAL ", "data", size 4k + 8, version 0x0300, k.
void PaletteFileHeader(std::uint16_t count, std::uint8_t* out);

// Writes `count` entries, starting at entry `first` of the colour table of
// `layout`, as red, green, blue, 0 (4 bytes each). The table's entries are the
// 4-byte blue, green, red, reserved records after an information header (and its
// masks), or the 3-byte blue, green, red records after a core header.
void PaletteFileEntries(const std::uint8_t* dib, const DibLayout& layout, std::uint32_t first,
                        std::uint32_t count, std::uint8_t* out);

}  // namespace farimg
