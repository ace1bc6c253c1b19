// DIB header arithmetic through the exports, as the host calls them, and the
// internal height and size rules through the static core.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "dib/dib.h"
#include "dib/dib_math.h"
#include "support/dib_builder.h"
#include "support/library.h"
#include "support/stdcall_probe.h"

namespace {

using farimg_test::Bytes;
using farimg_test::InfoHeader;
using farimg_test::MakeCoreDib;
using farimg_test::MakeInfoDib;
using farimg_test::MakeInfoHeader;

// One DIB with the results DIBNumColors, PaletteSize and FindDIBBits must give for it; `what` goes
// into each failure message.
struct HeaderCase {
    const char* what;
    Bytes dib;
    std::uint32_t colours;     // low 16 bits are defined
    // In bytes: four per entry after an information header, three after a 12-byte core header, so
    // 16 colours give 64 or 48.
    std::uint32_t paletteSize;
    // Counted from the start of the DIB: header, then any masks stored after it, then the table.
    // With a 40-byte header, 12 bytes of masks and 2 colours that is 40 + 12 + 8 = 60.
    std::uint32_t bitsOffset;
};

// Sets just the fields that decide the table size and the pixel offset; the dimensions stay at
// InfoHeader's defaults, since none of the expected results in HeaderCases depends on them.
InfoHeader Info(std::uint16_t bits, std::uint32_t clrUsed = 0, std::uint32_t compression = BI_RGB) {
    InfoHeader h;
    h.bitCount = bits;
    h.clrUsed = clrUsed;
    h.compression = compression;
    return h;
}

using farimg_test::WithHeaderSize;

// Overwrites the lowest byte of the little-endian size field and leaves the buffer's length alone.
// The result is right only while the other three bytes are zero, as they are for a 40-byte header.
// The DIB is taken by value, so the caller's copy keeps its size.
Bytes WithSizeField(Bytes dib, std::uint8_t size) {
    dib[0] = size;
    return dib;
}

// Expected values are written out, not computed, so they check the library independently. For 8
// bits with clrUsed 17 the table is 17 * 4 = 68 bytes and the pixels start at 40 + 68 = 108. The
// 16383 and 16384 rows sit on either side of the 16-bit limit: 16383 * 4 = 65532 still fits a
// WORD, 65536 does not. In the bitfields row with clrUsed 2, the 20 trailing bytes stand for 12 of
// masks and 8 of table.
std::vector<HeaderCase> HeaderCases() {
    return {
        {"info 8 bits, clrUsed 0", MakeInfoDib(Info(8), 256, 0), 256, 1024, 1064},
        {"info 8 bits, clrUsed 17", MakeInfoDib(Info(8, 17), 17, 0), 17, 68, 108},
        {"info 24 bits", MakeInfoDib(Info(24), 0, 0), 0, 0, 40},
        {"info 24 bits, clrUsed 256", MakeInfoDib(Info(24, 256), 256, 0), 256, 1024, 1064},
        // The three masks follow a 40-byte header: the pixels start after them.
        {"info 16 bits bitfields", MakeInfoDib(Info(16, 0, BI_BITFIELDS), 0, 12), 0, 0, 52},
        {"info 32 bits bitfields", MakeInfoDib(Info(32, 0, BI_BITFIELDS), 0, 12), 0, 0, 52},
        {"info 32 bits bitfields, clrUsed 2", MakeInfoDib(Info(32, 2, BI_BITFIELDS), 0, 20), 2, 8, 60},
        {"info 1 bit", MakeInfoDib(Info(1), 2, 0), 2, 8, 48},
        {"info 4 bits", MakeInfoDib(Info(4), 16, 0), 16, 64, 104},
        {"info 2 bits (invalid)", MakeInfoDib(Info(2), 0, 0), 0, 0, 40},
        {"info 0 bits", MakeInfoDib(Info(0), 0, 0), 0, 0, 40},
        // The system reads no more entries than the bit count indexes.
        {"info 8 bits, clrUsed 65536 + 17", MakeInfoDib(Info(8, 65536 + 17), 256, 0), 256, 1024, 1064},
        {"info 8 bits, clrUsed 20000", MakeInfoDib(Info(8, 20000), 256, 0), 256, 1024, 1064},
        {"info 8 bits, clrUsed 0x4000", MakeInfoDib(Info(8, 0x4000), 256, 0), 256, 1024, 1064},
        {"info 4 bits, clrUsed 17", MakeInfoDib(Info(4, 17), 16, 0), 16, 64, 104},
        {"info 1 bit, clrUsed 3", MakeInfoDib(Info(1, 3), 2, 0), 2, 8, 48},
        // A table the 16-bit results cannot say is refused: no table.
        {"info 24 bits, clrUsed 16384", MakeInfoDib(Info(24, 16384), 0, 0), 0, 0, 40},
        {"info 24 bits, clrUsed 16383", MakeInfoDib(Info(24, 16383), 0, 0), 16383, 65532, 40 + 65532},
        {"core 4 bits", MakeCoreDib(10, 10, 4, 16, 0), 16, 48, 60},
        {"core 24 bits", MakeCoreDib(10, 10, 24, 0, 0), 0, 0, 12},
        {"core 1 bit", MakeCoreDib(10, 10, 1, 2, 0), 2, 6, 18},
        {"core 8 bits", MakeCoreDib(10, 10, 8, 256, 0), 256, 768, 780},
        // The larger information headers: 4-byte entries after the whole header,
        // masks inside it.
        {"V4 8 bits", WithHeaderSize(MakeInfoDib(Info(8), 256, 0), 108), 256, 1024, 108 + 1024},
        {"V4 8 bits, clrUsed 17", WithHeaderSize(MakeInfoDib(Info(8, 17), 17, 0), 108), 17, 68, 108 + 68},
        {"V4 16 bits bitfields", WithHeaderSize(MakeInfoDib(Info(16, 0, BI_BITFIELDS), 0, 0), 108), 0, 0, 108},
        {"V5 24 bits", WithHeaderSize(MakeInfoDib(Info(24), 0, 0), 124), 0, 0, 124},
        {"V5 4 bits", WithHeaderSize(MakeInfoDib(Info(4), 16, 0), 124), 16, 64, 124 + 64},
        {"56-byte header, 32 bits bitfields", WithHeaderSize(MakeInfoDib(Info(32, 0, BI_BITFIELDS), 0, 0), 56), 0, 0,
         56},
        // A header size the system does not read: no table, the pixels after it.
        {"64-byte header", WithHeaderSize(MakeInfoDib(Info(8), 256, 0), 64), 0, 0, 64},
        {"16-byte header", WithSizeField(MakeInfoDib(Info(8), 256, 0), 16), 0, 0, 16},
    };
}

class HeaderArithmetic : public ::testing::TestWithParam<HeaderCase> {};

// Runs once per HeaderCase and asks all three exports about the same buffer, so a disagreement
// between them on one header shows up under one label.
TEST_P(HeaderArithmetic, ExportsAgreeWithTheRules) {
    const HeaderCase& c = GetParam();
    // The exports take a non-const pointer, so they get a working copy; c.dib stays as the
    // reference for the comparison at the end.
    Bytes dib = c.dib;
    auto* p = reinterpret_cast<LPSTR>(dib.data());
    // ASSERT, not EXPECT: a missing export must end the case here, before the next line calls
    // through a null pointer.
    ASSERT_NE(nullptr, FARIMG(DIBNumColors));
    EXPECT_EQ(c.colours, FARIMG(DIBNumColors)(p)) << c.what;
    EXPECT_EQ(c.paletteSize, FARIMG(PaletteSize)(p)) << c.what;
    // Compares the distance only and never reads through the returned pointer, because some
    // headers claim a table that their buffer does not contain. The cast keeps both sides signed.
    EXPECT_EQ(static_cast<std::ptrdiff_t>(c.bitsOffset), FARIMG(FindDIBBits)(p) - p) << c.what;
    EXPECT_EQ(c.dib, dib) << c.what << ": the DIB was changed";
}

// Test names carry the index within HeaderCases, so a row inserted in the middle renumbers those
// after it; `what` is the stable way to identify a case.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderArithmetic, ::testing::ValuesIn(HeaderCases()));

#ifndef _WIN64
// Only the low 16 bits of the two WORD results are defined; the host reads them
// as WORD, so look at what lands in the whole register too. (i686 only: x86-64
// has one calling convention, in which the caller owns the stack.)
TEST(HeaderArithmeticAbi, WordResultsAndStackThroughTheStdcallConvention) {
    Bytes dib = MakeInfoDib(Info(8, 17), 17, 0);
    // The single stdcall argument as a 32-bit stack slot. The narrowing cast loses nothing here
    // because pointers are 32 bits wide in this build.
    std::uint32_t args[] = {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(dib.data()))};
    std::uint32_t result = 0;
    // The expected 4 is the one 4-byte argument that a stdcall callee removes from the stack
    // itself. A function built as cdecl would leave it there and fail this check even if its
    // result were right.
    EXPECT_EQ(4u, StdcallProbe(reinterpret_cast<const void*>(FARIMG(DIBNumColors)), args, 1, &result));
    // The mask drops the upper half of the register, which a function returning a WORD may leave
    // with any content.
    EXPECT_EQ(17u, result & 0xFFFF);
    EXPECT_EQ(4u, StdcallProbe(reinterpret_cast<const void*>(FARIMG(PaletteSize)), args, 1, &result));
    EXPECT_EQ(68u, result & 0xFFFF);
    EXPECT_EQ(4u, StdcallProbe(reinterpret_cast<const void*>(FARIMG(FindDIBBits)), args, 1, &result));
    // A pointer fills the whole register, so nothing is masked. The pixels lie 40 + 17 * 4 = 108
    // bytes after the DIB's address.
    EXPECT_EQ(args[0] + 108, result);
}
#endif

// The sign of an information header's height carries the row order and must survive. A core height
// is an unsigned 16-bit field: 40000 read as signed would come out as 40000 - 65536 = -25536.
TEST(GetDIBHeight, SignedForInfoHeadersUnsignedForCore) {
    InfoHeader h;
    h.height = 100;
    Bytes bottomUp = MakeInfoDib(h, 0, 0);
    h.height = -100;
    Bytes topDown = MakeInfoDib(h, 0, 0);
    Bytes core = MakeCoreDib(10, 40000, 24, 0, 0);  // 40000 > INT16_MAX: widened without sign
    EXPECT_EQ(100, farimg::GetDIBHeight(reinterpret_cast<LPSTR>(bottomUp.data())));
    EXPECT_EQ(-100, farimg::GetDIBHeight(reinterpret_cast<LPSTR>(topDown.data())));
    EXPECT_EQ(40000, farimg::GetDIBHeight(reinterpret_cast<LPSTR>(core.data())));
}

// The whole layout within a block: what the system would refuse, or what the
// block does not hold, is refused with its reason.
struct LayoutCase {
    const char* what;
    Bytes dib;
    std::size_t available;  // 0: the DIB's own size
    // kNone means the DIB is accepted, and only then are imageSize and the total compared.
    farimg::DibRefusal why;
    std::uint32_t imageSize;
};


// Rows of 3 pixels at 24 bits take 9 bytes, padded to 12, so 3 x 2 gives 24. For PNG, JPEG and RLE
// the size comes from biSizeImage instead, which is why a 500 x 500 JPEG can be 9 bytes. Several
// refused DIBs hold no pixels at all yet expect kWidth, kHeight or kImageTooLarge, so those checks
// must come before the one for truncation. The truncated rows pass a smaller `available`: 40 +
// 1000 is short of a 1024-byte table, 40 + 23 is one byte short of the pixels.
std::vector<LayoutCase> LayoutCases() {
    using R = farimg::DibRefusal;
    return {
        {"24 bits 3 x 2", MakeInfoDib(MakeInfoHeader(3, 2, 24), 0, 24), 0, R::kNone, 24},
        {"8 bits 2 x 2, clrUsed 0x4000", MakeInfoDib(MakeInfoHeader(2, 2, 8, BI_RGB, 0, 0x4000), 256, 8), 0, R::kNone, 8},
        {"16 bits bitfields 2 x 1", MakeInfoDib(MakeInfoHeader(2, 1, 16, BI_BITFIELDS), 0, 12 + 4), 0, R::kNone, 4},
        {"PNG, biSizeImage 37", MakeInfoDib(MakeInfoHeader(5, 5, 0, BI_PNG, 37), 0, 37), 0, R::kNone, 37},
        {"JPEG at 24 bits, biSizeImage 9", MakeInfoDib(MakeInfoHeader(500, 500, 24, BI_JPEG, 9), 0, 9), 0, R::kNone, 9},
        {"RLE8, biSizeImage 2", MakeInfoDib(MakeInfoHeader(1, 1, 8, BI_RLE8, 2), 256, 2), 0, R::kNone, 2},
        {"0 wide", MakeInfoDib(MakeInfoHeader(0, 5, 24), 0, 0), 0, R::kWidth, 0},
        {"negative width", MakeInfoDib(MakeInfoHeader(-3, 5, 24), 0, 0), 0, R::kWidth, 0},
        {"0 high", MakeInfoDib(MakeInfoHeader(5, 0, 24), 0, 0), 0, R::kHeight, 0},
        {"core 0 high", MakeCoreDib(4, 0, 24, 0, 0), 0, R::kHeight, 0},
        {"RLE8 top-down", MakeInfoDib(MakeInfoHeader(1, -1, 8, BI_RLE8, 2), 256, 2), 0, R::kHeight, 0},
        {"RLE8 without biSizeImage", MakeInfoDib(MakeInfoHeader(1, 1, 8, BI_RLE8, 0), 256, 2), 0, R::kNoImageSize, 0},
        {"PNG without biSizeImage", MakeInfoDib(MakeInfoHeader(1, 1, 0, BI_PNG, 0), 0, 2), 0, R::kNoImageSize, 0},
        {"RLE4 at 8 bits", MakeInfoDib(MakeInfoHeader(1, 1, 8, BI_RLE4, 2), 256, 2), 0, R::kFormat, 0},
        {"2 bits", MakeInfoDib(MakeInfoHeader(4, 1, 2), 0, 4), 0, R::kFormat, 0},
        {"24 bits bitfields", MakeInfoDib(MakeInfoHeader(1, 1, 24, BI_BITFIELDS), 0, 16), 0, R::kFormat, 0},
        {"height INT32_MIN", MakeInfoDib(MakeInfoHeader(4, INT32_MIN, 24), 0, 0), 0, R::kImageTooLarge, 0},
        {"rows past 4 GiB", MakeInfoDib(MakeInfoHeader(0x10000, 0x10000, 32), 0, 0), 0, R::kImageTooLarge, 0},
        {"table past the block", MakeInfoDib(MakeInfoHeader(2, 2, 8), 256, 8), 40 + 1000, R::kTruncated, 0},
        {"rows past the block", MakeInfoDib(MakeInfoHeader(3, 2, 24), 0, 24), 40 + 23, R::kTruncated, 0},
        {"masks past the block", MakeInfoDib(MakeInfoHeader(2, 1, 16, BI_BITFIELDS), 0, 12 + 4), 40 + 8, R::kTruncated, 0},
        {"header past the block", MakeInfoDib(MakeInfoHeader(3, 2, 24), 0, 24), 39, R::kTruncated, 0},
        {"64-byte header", WithSizeField(MakeInfoDib(MakeInfoHeader(3, 2, 24), 0, 64), 64), 0, R::kHeaderSize, 0},
    };
}

TEST(DibLayout, RefusesWhatTheSystemWouldAndWhatTheBlockLacks) {
    for (const LayoutCase& c : LayoutCases()) {
        farimg::DibLayout layout{};
        std::size_t available = c.available ? c.available : c.dib.size();
        // Compared as int so that a failure prints two numbers, with the reason in words after
        // them. The streamed message is evaluated only on failure, so the second DescribeDib call
        // does not happen in a passing case.
        EXPECT_EQ(static_cast<int>(c.why), static_cast<int>(farimg::DescribeDib(c.dib.data(), available, &layout)))
            << c.what << ": " << farimg::DibRefusalText(farimg::DescribeDib(c.dib.data(), available, &layout));
        if (c.why != farimg::DibRefusal::kNone) continue;
        EXPECT_EQ(c.imageSize, layout.imageSize) << c.what;
        // Holds because the accepted cases all use the DIB's own size and carry no spare bytes:
        // the PNG case is 40 + 37 = 77.
        EXPECT_EQ(c.dib.size(), layout.totalBytes) << c.what << ": the block is exactly the DIB";
    }
}

// A BMP file of `dib` whose pixels lie `gap` bytes after its table; bfOffBits
// and bfSize as given when not 0.
Bytes BmpFile(const Bytes& dib, std::uint32_t gap, std::uint32_t offBits = 0, std::uint32_t fileSize = 0) {
    // Only the end of the table is needed to split the DIB, so this asks DescribeDibTable and not
    // DescribeDib. That lets a DIB with an unusable bit count, such as 3, still be wrapped in a
    // file for DescribeBmpFile to refuse.
    farimg::DibLayout table{};
    // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(farimg::DibRefusal::kNone, farimg::DescribeDibTable(dib.data(), dib.size(), &table));
    // The 14-byte file header. Bytes 2 to 5 (bfSize) and 10 to 13 (bfOffBits) are filled in below,
    // once the file's length is known.
    Bytes file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    file.insert(file.end(), dib.begin(), dib.begin() + table.bitsOffset);
    file.insert(file.end(), gap, 0xEE);
    file.insert(file.end(), dib.begin() + table.bitsOffset, dib.end());
    const std::uint32_t size = fileSize ? fileSize : static_cast<std::uint32_t>(file.size());
    // bfOffBits counts from the start of the file, bitsOffset from the start of the DIB, hence the
    // 14. With 17 colours and a 3-byte gap: 14 + 108 + 3 = 125. Since 0 selects this computed
    // value, a file whose field really is 0 has to be made with Patched.
    const std::uint32_t off = offBits ? offBits : 14 + table.bitsOffset + gap;
    // memcpy, because offsets 2 and 10 are not aligned for a 32-bit store.
    std::memcpy(&file[2], &size, 4);
    std::memcpy(&file[10], &off, 4);
    return file;
}

// `file` with the 32-bit field at `at` set to `value`.
Bytes Patched(Bytes file, std::size_t at, std::uint32_t value) {
    // Offsets count from the start of the file: 10 is bfOffBits and 14 the size field of the DIB
    // header. Patching after BmpFile allows a header size that could not have been split there.
    std::memcpy(&file[at], &value, 4);
    return file;
}

struct BmpFileCase {
    const char* what;
    Bytes file;
    // The headers keep describing the whole file, so a cut makes bfSize larger than what is left.
    std::size_t cut;  // bytes taken off the end
    farimg::DibRefusal why;
    // Distance from the end of the table to bfOffBits, expected for refused files too: an offset
    // of 78 with the table ending at 54 gives 24. It stays 0 when the offset lies inside the
    // header or table.
    std::uint32_t gap;
    // Findings that do not by themselves refuse a file: a bfSize or biSizeImage larger than the
    // file, and a biClrUsed above what the bit count can index, such as 300 at 8 bits. When the
    // table itself is cut, sizeBeyondFile is still expected to be false.
    bool sizeBeyondFile, coloursBeyondDepth;
};

std::vector<BmpFileCase> BmpFileCases() {
    using R = farimg::DibRefusal;
    const Bytes rgb24 = MakeInfoDib(MakeInfoHeader(3, 2, 24), 0, 24);
    // The table takes 68 bytes and ends at 14 + 40 + 68 = 122 in the file, so the case with
    // bfOffBits 114 points into it. Two rows of 2 bytes, padded to 4, make the 8 pixel bytes.
    const Bytes pal8 = MakeInfoDib(MakeInfoHeader(2, 2, 8, BI_RGB, 0, 17), 17, 8);
    // Six bytes of codes, as biSizeImage says, where uncompressed rows would take 8. Cutting 2
    // must therefore be measured against biSizeImage.
    const Bytes rle8 = MakeInfoDib(MakeInfoHeader(2, 2, 8, BI_RLE8, 6, 2), 2, 6);
    return {
        {"24 bits, pixels after the header", BmpFile(rgb24, 0), 0, R::kNone, 0, false, false},
        {"24 bits, 100-byte gap", BmpFile(rgb24, 100), 0, R::kNone, 100, false, false},
        {"8 bits, 17 colours, 3-byte gap", BmpFile(pal8, 3), 0, R::kNone, 3, false, false},
        {"V5 24 bits, 4-byte gap", BmpFile(WithHeaderSize(rgb24, 124), 4), 0, R::kNone, 4, false, false},
        {"bit fields, 2-byte gap", BmpFile(MakeInfoDib(MakeInfoHeader(2, 1, 16, BI_BITFIELDS), 0, 12 + 4), 2), 0,
         R::kNone, 2, false, false},
        {"core 8 bits, 10-byte gap", BmpFile(MakeCoreDib(2, 2, 8, 256, 8), 10), 0, R::kNone, 10, false, false},
        {"RLE8 with a gap", BmpFile(rle8, 8), 0, R::kNone, 8, false, false},
        {"8 bits, biClrUsed 300", BmpFile(MakeInfoDib(MakeInfoHeader(2, 2, 8, BI_RGB, 0, 300), 256, 8), 0), 0,
         R::kNone, 0, false, true},
        {"bfSize past the file", BmpFile(rgb24, 0, 0, 5000), 0, R::kNone, 0, true, false},
        {"biSizeImage past the file", BmpFile(MakeInfoDib(MakeInfoHeader(3, 2, 24, BI_RGB, 900), 0, 24), 0), 0,
         R::kNone, 0, true, false},
        {"bfOffBits inside the header", BmpFile(rgb24, 0, 30), 0, R::kOffBitsInside, 0, false, false},
        {"bfOffBits inside the table", BmpFile(pal8, 0, 14 + 40 + 60), 0, R::kOffBitsInside, 0, false, false},
        {"bfOffBits inside the masks",
         BmpFile(MakeInfoDib(MakeInfoHeader(2, 1, 16, BI_BITFIELDS), 0, 12 + 4), 0, 14 + 40 + 4), 0,
         R::kOffBitsInside, 0, false, false},
        {"bfOffBits 0", Patched(BmpFile(rgb24, 0), 10, 0), 0, R::kOffBitsInside, 0, false, false},
        {"bfOffBits at the end", BmpFile(rgb24, 0, 14 + 40 + 24), 0, R::kOffBitsBeyond, 24, false, false},
        {"bfOffBits far past the end", BmpFile(rgb24, 0, 0xFFFFFFF0u), 0, R::kOffBitsBeyond, 0xFFFFFFF0u - 54, false,
         false},
        {"pixels cut", BmpFile(rgb24, 0), 1, R::kPixelsCut, 0, true, false},
        {"pixels cut after a gap", BmpFile(rgb24, 50), 10, R::kPixelsCut, 50, true, false},
        {"RLE8 codes cut", BmpFile(rle8, 0), 2, R::kPixelsCut, 0, true, false},
        {"table cut", BmpFile(pal8, 0), 8 + 20, R::kTruncated, 0, false, false},
        {"bit count 3", BmpFile(MakeInfoDib(MakeInfoHeader(2, 1, 3), 0, 4), 0), 0, R::kFormat, 0, false, false},
        {"64-byte header", Patched(BmpFile(rgb24, 0), 14, 64), 0, R::kHeaderSize, 0, false, false},
        {"not BM", Bytes{'M', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, R::kNotBmp, 0, false, false},
        {"shorter than a file header", Bytes{'B', 'M', 0}, 0, R::kNotBmp, 0, false, false},
    };
}

// A BMP file's pixels are where bfOffBits says, bounded by the file; an offset
// inside the header or table, or past the file, is refused.
TEST(BmpFileLayout, PixelsWhereTheFileSays) {
    for (const BmpFileCase& c : BmpFileCases()) {
        farimg::BmpFileLayout layout{};
        // The buffer keeps its full length; only the size passed on shrinks.
        const std::size_t size = c.file.size() - c.cut;
        farimg::DibRefusal why = farimg::DescribeBmpFile(c.file.data(), size, &layout);
        EXPECT_EQ(static_cast<int>(c.why), static_cast<int>(why)) << c.what << ": " << farimg::DibRefusalText(why);
        // The gap and both flags are checked before the refused cases are skipped, so a refusal
        // must report them as well: the file cut after a 50-byte gap still gives 50.
        EXPECT_EQ(c.gap, layout.gap) << c.what;
        EXPECT_EQ(c.sizeBeyondFile, layout.sizeBeyondFile) << c.what;
        EXPECT_EQ(c.coloursBeyondDepth, layout.coloursBeyondDepth) << c.what;
        if (why != farimg::DibRefusal::kNone) continue;
        EXPECT_EQ(14 + layout.dib.bitsOffset + layout.gap, layout.offBits) << c.what;
        // Widened to 64 bits so that a large offset plus a large image cannot wrap around and pass
        // as small.
        EXPECT_LE(layout.offBits + std::uint64_t{layout.dib.imageSize}, size) << c.what;
    }
}

// `row` and `image` are in bytes, `width` and `height` in pixels.
struct SizeCase {
    std::uint32_t bits, width, height, row, image;
};

// A row is rounded up to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes and become 16,
// and 33 pixels at 1 bit need a second group of four, so 8. The image is that padded row times the
// height, 2 * 8 = 16 in the latter case. A width of 0 gives 0 for both.
TEST(SizeRules, RowAndImageSizes) {
    const SizeCase kCases[] = {
        {1, 1, 1, 4, 4},     {24, 3, 2, 12, 24},   {24, 5, 1, 16, 16}, {8, 13, 1, 16, 16},
        {4, 10, 10, 8, 80},  {32, 10, 10, 40, 400}, {24, 10, 10, 32, 320}, {1, 33, 2, 8, 16},
        {8, 0, 5, 0, 0},
    };
    for (const SizeCase& c : kCases) {
        EXPECT_EQ(c.row, farimg::DibRowSize(c.bits, c.width)) << c.bits << " bits x " << c.width;
        EXPECT_EQ(c.image, farimg::DibImageSize(c.bits, c.width, c.height)) << c.bits << " bits x " << c.width
                                                                            << " x " << c.height;
    }
}

}  // namespace
