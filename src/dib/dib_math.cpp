#include "dib/dib_math.h"

#include "frame/bytes.h"

namespace farimg {

std::uint32_t DibHeaderSize(const std::uint8_t* dib) { return ReadU32(dib + info::kSize); }

bool IsInfoHeader(const std::uint8_t* dib) { return DibHeaderSize(dib) == kInfoHeaderSize; }

std::uint16_t DibNumColors(const std::uint8_t* dib) {
    std::uint16_t bitCount;
    if (IsInfoHeader(dib)) {
        std::uint32_t used = ReadU32(dib + info::kClrUsed);
        if (used != 0) return static_cast<std::uint16_t>(used);
        bitCount = ReadU16(dib + info::kBitCount);
    } else {
        bitCount = ReadU16(dib + core::kBitCount);
    }
    switch (bitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

std::uint16_t DibPaletteSize(const std::uint8_t* dib) {
    unsigned entry = IsInfoHeader(dib) ? 4 : 3;
    return static_cast<std::uint16_t>(DibNumColors(dib) * entry);
}

std::uint32_t DibBitsOffset(const std::uint8_t* dib) {
    return DibHeaderSize(dib) + DibPaletteSize(dib);
}

std::int32_t DibHeight(const std::uint8_t* dib) {
    if (IsInfoHeader(dib)) return ReadI32(dib + info::kHeight);
    return static_cast<std::int32_t>(ReadU16(dib + core::kHeight));
}

std::uint32_t DibRowSize(std::uint32_t bitCount, std::uint32_t width) {
    return ((bitCount * width + 31) >> 5) * 4;
}

std::uint32_t DibImageSize(std::uint32_t bitCount, std::uint32_t width, std::uint32_t rows) {
    return (((bitCount * width + 31) >> 5) * rows) << 2;
}

bool PlanBmpFile(const std::uint8_t* dib, BmpFilePlan* plan) {
    if (!IsInfoHeader(dib)) return false;

    std::uint32_t compression = ReadU32(dib + info::kCompression);
    std::uint16_t palette = DibPaletteSize(dib);
    if (compression == kBiRle8 || compression == kBiRle4) {
        plan->imageSize = ReadU32(dib + info::kSizeImage);
        plan->storeImageSize = false;
    } else {
        std::int32_t height = ReadI32(dib + info::kHeight);
        // Negated in unsigned arithmetic: well defined for INT32_MIN too.
        std::uint32_t rows = height < 0 ? 0u - static_cast<std::uint32_t>(height)
                                        : static_cast<std::uint32_t>(height);
        plan->imageSize = DibImageSize(ReadU16(dib + info::kBitCount), ReadU32(dib + info::kWidth), rows);
        plan->storeImageSize = true;
    }
    plan->dibBytes = kInfoHeaderSize + palette + plan->imageSize;

    std::uint8_t* h = plan->fileHeader;
    h[0] = 'B';
    h[1] = 'M';
    WriteU32(h + 2, static_cast<std::uint32_t>(kBmpFileHeaderSize) + plan->dibBytes);
    WriteU16(h + 6, 0);
    WriteU16(h + 8, 0);
    WriteU32(h + 10, static_cast<std::uint32_t>(kBmpFileHeaderSize) + kInfoHeaderSize + palette);
    return true;
}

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

void PaletteFileEntries(const std::uint8_t* dib, std::uint32_t first, std::uint32_t count,
                        std::uint8_t* out) {
    bool core = DibHeaderSize(dib) == kCoreHeaderSize;
    const std::uint8_t* table = dib + (core ? kCoreHeaderSize : kInfoHeaderSize);
    std::uint32_t stride = core ? 3 : 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* src = table + (first + i) * stride;  // blue, green, red
        out[4 * i + 0] = src[2];
        out[4 * i + 1] = src[1];
        out[4 * i + 2] = src[0];
        out[4 * i + 3] = 0;
    }
}

}  // namespace farimg
