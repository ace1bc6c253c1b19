/*
 * Builds DIBs and BMP files as plain byte vectors and copies them into global memory blocks.
 * MakeInfoDib and MakeCoreDib append their fields in file order, so the order of the Put calls is
 * the layout; WithHeaderSize and BmpFileOf then work on a finished DIB, while BitfieldFile writes
 * at fixed offsets into a zeroed buffer. The numbers of colours and pixel bytes are taken as given
 * and not checked against the header, so a fixture can make the two disagree.
 */
#include "support/dib_builder.h"

#include <cstring>

#include "support/guarded_heap.h"

namespace farimg_test {
namespace {

// Low byte first, as the format stores numbers: 0x1234 becomes 34 12.
void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, static_cast<std::uint16_t>(v));
    Put16(b, static_cast<std::uint16_t>(v >> 16));
}

// The count starts again after 255, so byte 256 is 0.
void PutCountingBytes(Bytes& b, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(i));
}

}  // namespace

InfoHeader MakeInfoHeader(std::int32_t w, std::int32_t h, std::uint16_t bits, std::uint32_t compression,
                          std::uint32_t sizeImage, std::uint32_t clrUsed) {
    InfoHeader r;
    r.width = w;
    r.height = h;
    r.bitCount = bits;
    r.compression = compression;
    r.sizeImage = sizeImage;
    r.clrUsed = clrUsed;
    return r;
}

// Works on its own copy of the DIB, which must start with a 40-byte header; a size of 40 or less
// changes nothing.
Bytes WithHeaderSize(Bytes dib, std::uint32_t size) {
    if (size <= 40) return dib;
    dib.insert(dib.begin() + 40, size - 40, 0);
    // Only the low byte of biSize is written: the other three are already zero, which holds for
    // sizes up to 255. For 124, 84 zeros went in above and the colour table moved from offset 40
    // to 124.
    dib[0] = static_cast<std::uint8_t>(size);
    return dib;
}

Bytes MakeInfoDib(const InfoHeader& h, std::uint32_t colours, std::uint32_t pixelBytes) {
    Bytes b;
    Put32(b, 40);                                   // biSize
    Put32(b, static_cast<std::uint32_t>(h.width));  // biWidth
    Put32(b, static_cast<std::uint32_t>(h.height)); // biHeight
    Put16(b, 1);                                    // biPlanes
    Put16(b, h.bitCount);                           // biBitCount
    Put32(b, h.compression);                        // biCompression
    Put32(b, h.sizeImage);                          // biSizeImage
    Put32(b, 2835);                                 // biXPelsPerMeter
    Put32(b, 2835);                                 // biYPelsPerMeter
    Put32(b, h.clrUsed);                            // biClrUsed
    Put32(b, 0);                                    // biClrImportant
    for (std::uint32_t i = 0; i < colours; ++i) {
        // The products are cut to 8 bits: entry 100 has blue 100, green 200 and red 44 (300 -
        // 256).
        b.push_back(static_cast<std::uint8_t>(i));      // blue
        b.push_back(static_cast<std::uint8_t>(2 * i));  // green
        b.push_back(static_cast<std::uint8_t>(3 * i));  // red
        b.push_back(0xFF);                              // reserved
    }
    PutCountingBytes(b, pixelBytes);
    return b;
}

// `bitsOffset` counts from the start of the DIB, not of the file: a 40-byte header with 256
// four-byte colours has its pixels at 1064, so bfOffBits is 1078.
Bytes BmpFileOf(const Bytes& dib, std::uint32_t bitsOffset) {
    Bytes b = {'B', 'M'};
    Put32(b, static_cast<std::uint32_t>(14 + dib.size()));  // bfSize
    Put32(b, 0);                                             // bfReserved1, bfReserved2
    Put32(b, 14 + bitsOffset);                               // bfOffBits
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

Bytes BitfieldFile(std::uint32_t headerSize, std::uint16_t bits, const std::vector<std::uint32_t>& masks) {
    const std::int32_t width = 3, height = 2;
    // Rows are padded to whole 32-bit words: at 16 bits, 48 bits of pixels round up to 64, a
    // stride of 8 bytes and an image of 16.
    const std::uint32_t stride = (bits * width + 31) / 32 * 4, image = stride * height;
    const std::uint32_t maskBytes = headerSize == 40 ? 12 : 0;
    const std::uint32_t offBits = 14 + headerSize + maskBytes;
    Bytes b(offBits + image, 0);
    // Copies the low `n` bytes of the value, which relies on a little-endian machine.
    auto put = [&](std::size_t at, std::uint32_t v, int n) { std::memcpy(&b[at], &v, n); };
    b[0] = 'B';
    b[1] = 'M';
    put(2, static_cast<std::uint32_t>(b.size()), 4);
    put(10, offBits, 4);
    put(14, headerSize, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, bits, 2);
    put(30, BI_BITFIELDS, 4);
    put(34, image, 4);
    // File offset 54 serves both layouts: it is just past a 40-byte header, and where the larger
    // headers keep their mask fields. With a 40-byte header only three masks fit; a fourth would
    // land on the first pixels and be overwritten below.
    for (std::size_t i = 0; i < masks.size(); ++i) put(14 + 40 + 4 * i, masks[i], 4);
    if (headerSize == 124) put(14 + 56, 0x73524742, 4);  // LCS_sRGB
    // Gives 1, 38, 75 and so on, cut to 8 bits: byte 7 is 260 - 256 = 4.
    for (std::uint32_t i = 0; i < image; ++i) b[offBits + i] = static_cast<std::uint8_t>(i * 37 + 1);
    return b;
}

Bytes MakeCoreDib(std::uint16_t width, std::uint16_t height, std::uint16_t bitCount,
                  std::uint32_t colours, std::uint32_t pixelBytes) {
    Bytes b;
    Put32(b, 12);        // bcSize
    Put16(b, width);     // bcWidth
    Put16(b, height);    // bcHeight
    Put16(b, 1);         // bcPlanes
    Put16(b, bitCount);  // bcBitCount
    // Entries are three bytes with no reserved one, so the pixels start at 12 + 3 * colours.
    for (std::uint32_t i = 0; i < colours; ++i) {
        b.push_back(static_cast<std::uint8_t>(i));      // blue
        b.push_back(static_cast<std::uint8_t>(2 * i));  // green
        b.push_back(static_cast<std::uint8_t>(3 * i));  // red
    }
    PutCountingBytes(b, pixelBytes);
    return b;
}

// In guarded mode the block ends against an inaccessible page, whether or not
// the library is loaded yet. The guarded functions pass the system's handles
// on to the system, so they serve both.
DibHandle::DibHandle(const Bytes& bytes)
    : handle_((GuardedMode() ? guarded::GlobalAlloc : ::GlobalAlloc)(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                                                        bytes.size() ? bytes.size() : 1)) {
    // A movable block has to be locked to get at its bytes. Empty input still has a block, asked
    // for as one byte, and skips the copy.
    if (handle_ && !bytes.empty()) {
        void* p = guarded::GlobalLock(handle_);
        std::memcpy(p, bytes.data(), bytes.size());
        guarded::GlobalUnlock(handle_);
    }
}

DibHandle::~DibHandle() {
    // The object keeps ownership of the block, so code that gets the handle from Get() must not
    // free it.
    if (handle_) guarded::GlobalFree(handle_);
}

Bytes DibHandle::Contents() const {
    // The length is the block's own size, which can exceed that of the bytes it was made from, so
    // compare only the part that matters.
    Bytes bytes(guarded::GlobalSize(handle_));
    void* p = guarded::GlobalLock(handle_);
    if (p) std::memcpy(bytes.data(), p, bytes.size());
    guarded::GlobalUnlock(handle_);
    return bytes;
}

}  // namespace farimg_test
