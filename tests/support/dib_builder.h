// Packed DIBs built in memory, field by field, and DIB handles made of them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "support/files.h"

namespace farimg_test {

// The fields of a 40-byte information header that the fixtures vary.
struct InfoHeader {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = BI_RGB;
    std::uint32_t sizeImage = 0;
    std::uint32_t clrUsed = 0;
};

// The header fields of a w x h DIB at `bits` per pixel.
InfoHeader MakeInfoHeader(std::int32_t w, std::int32_t h, std::uint16_t bits, std::uint32_t compression = BI_RGB,
                          std::uint32_t sizeImage = 0, std::uint32_t clrUsed = 0);

// Header, then `colours` RGBQUAD entries (entry i: blue i, green 2i, red 3i,
// reserved 0xFF unless given), then `pixelBytes` bytes counting 0, 1, 2, ...
Bytes MakeInfoDib(const InfoHeader& header, std::uint32_t colours, std::uint32_t pixelBytes);
// A DIB made by MakeInfoDib with its 40-byte header grown to `size` bytes (a 52-,
// 56-, 64-, 108- or 124-byte header): zeros after offset 40, then the colour table
// and the rest as they were.
Bytes WithHeaderSize(Bytes dib, std::uint32_t size);
// A 12-byte core header, `colours` RGBTRIPLE entries (blue i, green 2i, red 3i),
// then `pixelBytes` counting bytes.
Bytes MakeCoreDib(std::uint16_t width, std::uint16_t height, std::uint16_t bitCount,
                  std::uint32_t colours, std::uint32_t pixelBytes);

// A BMP file of a packed DIB: the 14-byte file header (bfSize the whole file,
// bfOffBits 14 + `bitsOffset`, where the DIB's pixels start), then the DIB.
Bytes BmpFileOf(const Bytes& dib, std::uint32_t bitsOffset);
// A 3 x 2 bit-field BMP file as writers lay one out: a 40-byte header with its
// three masks after it, or a V4 or V5 header holding its four (a V5 header with
// the sRGB colour space), then the pixels right after, counting by 37 from 1.
Bytes BitfieldFile(std::uint32_t headerSize, std::uint16_t bits, const std::vector<std::uint32_t>& masks);

// A movable, zero-filled global block holding `bytes`, freed when it goes.
class DibHandle {
public:
    explicit DibHandle(const Bytes& bytes);
    ~DibHandle();
    DibHandle(const DibHandle&) = delete;
    DibHandle& operator=(const DibHandle&) = delete;
    HGLOBAL Get() const { return handle_; }
    // The block's current contents.
    Bytes Contents() const;

private:
    HGLOBAL handle_;
};

}  // namespace farimg_test
