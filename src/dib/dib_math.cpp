/*
 * Works out from a DIB's header bytes where its colour table and pixels lie and how large they
 * are, and lays out the BMP and palette file headers that go around them. DescribeDibTable reads
 * the header and table alone, and DescribeDib continues from its layout to the pixel format and
 * image size. PlanBmpFile uses that result for a DIB to be saved, and DescribeBmpFile checks it
 * against a file's own offsets. The first test that fails decides the DibRefusal returned. Nothing
 * is allocated or remembered between calls: the caller owns the buffers.
 */
#include "dib/dib_math.h"

#include "frame/bytes.h"

namespace farimg {
namespace {

// The header sizes read as information headers: 40 (BITMAPINFOHEADER), 52 and
// 56 (the same with the colour masks, and the alpha mask, in the header), 108
// (BITMAPV4HEADER) and 124 (BITMAPV5HEADER). Wine's gdi32 reads every size of 40
// or more as an information header; sizes that no writer uses (64 is an OS/2
// header, whose compression codes mean other things) are refused rather than
// guessed at.
constexpr std::uint32_t kInfoFamily[] = {kInfoHeaderSize, 52, 56, kV4HeaderSize, kV5HeaderSize};

bool IsInfoFamily(std::uint32_t size) {
    for (std::uint32_t s : kInfoFamily)
        if (s == size) return true;
    return false;
}

constexpr std::uint32_t kProfileLinked = FourCC("KNIL");    // 'LINK' as the header stores it
constexpr std::uint32_t kProfileEmbedded = FourCC("DEBM");  // 'MBED'

}  // namespace

const char* DibRefusalText(DibRefusal why) {
    switch (why) {
        case DibRefusal::kNone: return "readable";
        case DibRefusal::kHeaderSize: return "its header size is not one the system reads (12, 40, 52, 56, 108, 124)";
        case DibRefusal::kTableTooLarge: return "its colour table is larger than 65535 bytes";
        case DibRefusal::kWidth: return "it is 0 pixels wide (or its width is negative)";
        case DibRefusal::kHeight: return "it is 0 pixels high (or has top-down RLE rows)";
        case DibRefusal::kFormat: return "its bit count and compression are not a format the system draws";
        case DibRefusal::kNoImageSize: return "its compressed image has no size (biSizeImage 0)";
        case DibRefusal::kImageTooLarge: return "its rows do not fit in 4 GiB";
        case DibRefusal::kProfile: return "it names a colour profile, which the BMP writers do not carry";
        case DibRefusal::kTruncated: return "truncated: the memory ends before its header, colour table or image do";
        case DibRefusal::kNotBmp: return "not a BMP file";
        case DibRefusal::kOffBitsInside: return "its pixel offset (bfOffBits) points into its header or colour table";
        case DibRefusal::kOffBitsBeyond: return "its pixel offset (bfOffBits) lies beyond the end of the file";
        case DibRefusal::kPixelsCut: return "truncated: the file ends before its pixels do";
    }
    // Reached only by a value that no case names. With no default label, a compiler can warn when
    // a new enumerator has no text.
    return "refused";
}

// Works on a local copy, so a refusal leaves *layout as it was. Width, height and pixel format are
// not judged here, which lets a palette be read from a DIB that DescribeDib would refuse. Callers
// that do not know the block's size pass the largest size_t.
DibRefusal DescribeDibTable(const std::uint8_t* dib, std::size_t available, DibLayout* layout) {
    if (available < 4) return DibRefusal::kTruncated;
    DibLayout l{};
    l.headerSize = ReadU32(dib + info::kSize);
    l.core = l.headerSize == kCoreHeaderSize;
    if (!l.core && !IsInfoFamily(l.headerSize)) return DibRefusal::kHeaderSize;
    // Must come before the field reads below: they stay within the header size just tested.
    if (available < l.headerSize) return DibRefusal::kTruncated;
    std::uint32_t clrUsed;
    if (l.core) {
        l.width = ReadU16(dib + core::kWidth);
        l.height = ReadU16(dib + core::kHeight);
        l.bitCount = ReadU16(dib + core::kBitCount);
        l.compression = kBiRgb;
        l.entrySize = 3;
        clrUsed = 0;
    } else {
        l.width = ReadI32(dib + info::kWidth);
        l.height = ReadI32(dib + info::kHeight);
        l.bitCount = ReadU16(dib + info::kBitCount);
        l.compression = ReadU32(dib + info::kCompression);
        l.entrySize = 4;
        clrUsed = ReadU32(dib + info::kClrUsed);
        // Only the 40-byte header is followed by separate masks; the longer ones hold them inside,
        // so nothing is added to their table offset.
        if (l.headerSize == kInfoHeaderSize && l.compression == kBiBitfields) l.maskBytes = kBitfieldMaskBytes;
        if (l.headerSize == kV5HeaderSize) {
            std::uint32_t cs = ReadU32(dib + v5::kCsType);
            l.profile = cs == kProfileLinked || cs == kProfileEmbedded;
        }
    }
    // Negated in unsigned arithmetic: well defined for INT32_MIN too.
    l.rows = l.height < 0 ? 0u - static_cast<std::uint32_t>(l.height) : static_cast<std::uint32_t>(l.height);

    // Wine's gdi32 (CreateDIBitmap, SetDIBitsToDevice, StretchDIBits) reads
    // min(biClrUsed, 2^bits) entries for 1 to 8 bits and no table above 8 bits,
    // and takes the masks of every information header from offset 40: an 8-bit
    // DIB whose biClrUsed says 0x4000 is drawn with its first 256 entries, and
    // its pixels must be looked for after those.
    const bool indexed = l.bitCount == 1 || l.bitCount == 4 || l.bitCount == 8;
    const std::uint32_t full = indexed ? 1u << l.bitCount : 0;
    if (l.core) {
        l.colours = full;
    } else if (indexed) {
        // For 4 bits, biClrUsed 0 or 20 gives 16 entries and 10 gives 10.
        l.colours = clrUsed == 0 || clrUsed > full ? full : clrUsed;
    } else {
        // Entries stored with a deeper image still push its pixels back: 16 of them in a 24-bit
        // DIB move bitsOffset on by 64 bytes.
        l.colours = clrUsed;
    }
    // Compared by division so that the product below cannot wrap. With 4-byte entries 16383 pass
    // (65532 bytes) and 16384 are refused.
    if (l.colours > 0xFFFFu / l.entrySize) return DibRefusal::kTableTooLarge;
    l.tableBytes = l.colours * l.entrySize;
    l.tableOffset = l.headerSize + l.maskBytes;
    l.bitsOffset = l.tableOffset + l.tableBytes;
    if (available < l.bitsOffset) return DibRefusal::kTruncated;
    *layout = l;
    return DibRefusal::kNone;
}

DibRefusal DescribeDib(const std::uint8_t* dib, std::size_t available, DibLayout* layout) {
    DibLayout l;
    DibRefusal why = DescribeDibTable(dib, available, &l);
    if (why != DibRefusal::kNone) return why;
    if (l.width <= 0) return DibRefusal::kWidth;
    if (l.height == 0) return DibRefusal::kHeight;

    const bool rle = l.compression == kBiRle8 || l.compression == kBiRle4;
    // For these two the bit count is not checked, and as with RLE the size can come only from
    // biSizeImage.
    const bool embedded = l.compression == kBiJpeg || l.compression == kBiPng;
    if (rle) {
        if (l.bitCount != (l.compression == kBiRle8 ? 8 : 4)) return DibRefusal::kFormat;
        // The system draws RLE rows bottom-up only.
        if (l.height < 0) return DibRefusal::kHeight;
    } else if (!embedded) {
        switch (l.bitCount) {
            case 1: case 4: case 8: case 24:
                if (l.compression != kBiRgb) return DibRefusal::kFormat;
                break;
            case 16: case 32:
                if (l.compression != kBiRgb && l.compression != kBiBitfields) return DibRefusal::kFormat;
                break;
            default:
                return DibRefusal::kFormat;
        }
    }
    if (rle || embedded) {
        // A core header never gets here, since its compression was set to kBiRgb; the field read
        // lies beyond its 12 bytes.
        l.imageSize = ReadU32(dib + info::kSizeImage);
        if (l.imageSize == 0) return DibRefusal::kNoImageSize;
        l.computedImageSize = false;
    } else {
        const std::uint64_t rowBits = std::uint64_t{l.bitCount} * static_cast<std::uint32_t>(l.width);
        // With at most 32 bits a pixel this product stays below 2^64. The test after it also keeps
        // rowBits + 31 within 32 bits, which DibImageSize relies on.
        const std::uint64_t image = (rowBits + 31) / 32 * 4 * l.rows;
        if (rowBits > 0xFFFFFFFFull - 31 || image > 0xFFFFFFFFull) return DibRefusal::kImageTooLarge;
        l.imageSize = DibImageSize(l.bitCount, static_cast<std::uint32_t>(l.width), l.rows);
        l.computedImageSize = true;
    }
    // Summed in 64 bits, because an image just under 4 GiB plus its offset can pass the 32-bit
    // range.
    l.totalBytes = std::uint64_t{l.bitsOffset} + l.imageSize;
    if (l.totalBytes > available) return DibRefusal::kTruncated;
    *layout = l;
    return DibRefusal::kNone;
}

// Checks neither length nor header size, so the caller must supply a readable header. A top-down
// DIB gives its negative height.
std::int32_t DibHeight(const std::uint8_t* dib) {
    if (ReadU32(dib + info::kSize) != kCoreHeaderSize) return ReadI32(dib + info::kHeight);
    return static_cast<std::int32_t>(ReadU16(dib + core::kHeight));
}

// Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) >> 5 is 4
// words, so 16 bytes. The arithmetic is 32-bit; bitCount * width + 31 must fit.
std::uint32_t DibRowSize(std::uint32_t bitCount, std::uint32_t width) {
    return ((bitCount * width + 31) >> 5) * 4;
}

std::uint32_t DibImageSize(std::uint32_t bitCount, std::uint32_t width, std::uint32_t rows) {
    return (((bitCount * width + 31) >> 5) * rows) << 2;
}

DibRefusal PlanBmpFile(const std::uint8_t* dib, std::size_t available, BmpFilePlan* plan) {
    DibLayout l;
    DibRefusal why = DescribeDib(dib, available, &l);
    if (why != DibRefusal::kNone) return why;
    // The fields that storeImageSize and storeColours have rewritten do not exist in a 12-byte
    // header.
    if (l.core) return DibRefusal::kHeaderSize;
    if (l.profile) return DibRefusal::kProfile;
    // The file's size field is 32 bits wide.
    if (l.totalBytes > 0xFFFFFFFFull - kBmpFileHeaderSize) return DibRefusal::kImageTooLarge;

    plan->imageSize = l.imageSize;
    plan->storeImageSize = l.computedImageSize;
    plan->colours = l.colours;
    // True only when the table was cut to the bit depth, as when 0x4000 becomes 256; a biClrUsed
    // of 0 stays 0.
    plan->storeColours = ReadU32(dib + info::kClrUsed) > l.colours;
    plan->dibBytes = static_cast<std::uint32_t>(l.totalBytes);
    std::uint8_t* h = plan->fileHeader;
    h[0] = 'B';
    h[1] = 'M';
    WriteU32(h + 2, static_cast<std::uint32_t>(kBmpFileHeaderSize) + plan->dibBytes);
    WriteU16(h + 6, 0);
    WriteU16(h + 8, 0);
    // An 8-bit DIB with a 40-byte header and 256 entries has its pixels at 14 + 40 + 1024 = 1078.
    WriteU32(h + 10, static_cast<std::uint32_t>(kBmpFileHeaderSize) + l.bitsOffset);
    return DibRefusal::kNone;
}

// Unlike DescribeDib, stores into *layout on every path, refusals included, so the caller can
// still report what was learned before the failing test.
DibRefusal DescribeBmpFile(const std::uint8_t* file, std::size_t size, BmpFileLayout* layout) {
    BmpFileLayout f{};
    if (size < kBmpFileHeaderSize || file[0] != 'B' || file[1] != 'M') {
        *layout = f;
        return DibRefusal::kNotBmp;
    }
    f.fileSize = ReadU32(file + 2);
    f.offBits = ReadU32(file + 10);
    *layout = f;
    const std::uint8_t* dib = file + kBmpFileHeaderSize;
    const std::size_t dibBytes = size - kBmpFileHeaderSize;
    DibRefusal why = DescribeDibTable(dib, dibBytes, &f.dib);
    if (why != DibRefusal::kNone) return why;
    if (!f.dib.core) f.clrUsed = ReadU32(dib + info::kClrUsed);
    *layout = f;
    // The header's own refusals first, whatever the file holds after the table:
    // only the header is read.
    DibLayout whole;
    // The call above has shown that the header and table lie within the file. Where the pixels end
    // is tested further down from bfOffBits, since a gap may precede them.
    why = DescribeDib(dib, static_cast<std::size_t>(-1), &whole);
    if (why != DibRefusal::kNone) return why;
    f.dib = whole;
    const bool indexed = whole.bitCount == 1 || whole.bitCount == 4 || whole.bitCount == 8;
    f.coloursBeyondDepth = indexed && f.clrUsed > (1u << whole.bitCount);
    // The DIB in the file runs from offset 14; its pixels start at bfOffBits,
    // never before the end of its table.
    const std::uint64_t tableEnd = std::uint64_t{kBmpFileHeaderSize} + whole.bitsOffset;
    if (f.offBits < tableEnd) {
        *layout = f;
        return DibRefusal::kOffBitsInside;
    }
    // Cannot go below zero after the test above; bfOffBits 1080 with a table ending at 1078 gives
    // 2.
    f.gap = static_cast<std::uint32_t>(f.offBits - tableEnd);
    const std::uint64_t imageEnd = std::uint64_t{f.offBits} + whole.imageSize;
    // A core header has no biSizeImage (its 12 bytes end before offset 20).
    const std::uint32_t sizeImage = whole.core ? 0 : ReadU32(dib + info::kSizeImage);
    // Only recorded: a size field that overstates the file does not by itself cause a refusal.
    f.sizeBeyondFile = f.fileSize > size ||
                       (whole.computedImageSize && sizeImage != 0 && std::uint64_t{f.offBits} + sizeImage > size);
    *layout = f;
    // Tested first, so a file that stops right after its table is reported as kOffBitsBeyond, not
    // as kPixelsCut.
    if (f.offBits >= size) return DibRefusal::kOffBitsBeyond;
    if (imageEnd > size) return DibRefusal::kPixelsCut;
    return DibRefusal::kNone;
}

// Fills 24 bytes. For 256 entries the RIFF size is 1044 and the data size 1032, each counting four
// bytes past the last entry.
void PaletteFileHeader(std::uint16_t count, std::uint8_t* out) {
    std::uint32_t entries = 4u * count;
    out[0] = 'R'; out[1] = 'I'; out[2] = 'F'; out[3] = 'F';
    WriteU32(out + 4, entries + 20);
    out[8] = 'P'; out[9] = 'A'; out[10] = 'L'; out[11] = ' ';
    out[12] = 'd'; out[13] = 'a'; out[14] = 't'; out[15] = 'a';
    WriteU32(out + 16, entries + 8);
    WriteU16(out + 20, 0x0300);
    WriteU16(out + 22, count);
}

// The caller keeps first + count within layout.colours, as no range is checked. Stepping by
// entrySize serves both 3-byte and 4-byte tables, and output starts at out[0] whatever first is.
void PaletteFileEntries(const std::uint8_t* dib, const DibLayout& layout, std::uint32_t first,
                        std::uint32_t count, std::uint8_t* out) {
    const std::uint8_t* table = dib + layout.tableOffset;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* src = table + (first + i) * layout.entrySize;  // blue, green, red
        out[4 * i + 0] = src[2];
        out[4 * i + 1] = src[1];
        out[4 * i + 2] = src[0];
        out[4 * i + 3] = 0;
    }
}

}  // namespace farimg
