// DIB header arithmetic through the exports, as the host calls them, and the
// internal height and size rules through the static core.
#include <gtest/gtest.h>

#include <cstdint>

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

struct HeaderCase {
    const char* what;
    Bytes dib;
    std::uint32_t colours;     // low 16 bits are defined
    std::uint32_t paletteSize;
    std::uint32_t bitsOffset;
};

InfoHeader Info(std::uint16_t bits, std::uint32_t clrUsed = 0, std::uint32_t compression = BI_RGB) {
    InfoHeader h;
    h.bitCount = bits;
    h.clrUsed = clrUsed;
    h.compression = compression;
    return h;
}

// A 108-byte header is read as a core header: the 16 bits at offset 10 (here the
// high half of biWidth) stand for the bit count, and entries count 3 bytes.
Bytes V4HeaderWithFieldAt10(std::uint16_t value) {
    Bytes b(108, 0);
    b[0] = 108;
    b[10] = static_cast<std::uint8_t>(value);
    b[11] = static_cast<std::uint8_t>(value >> 8);
    b[14] = 24;  // biBitCount of the real layout, not looked at
    return b;
}

std::vector<HeaderCase> HeaderCases() {
    return {
        {"info 8 bits, clrUsed 0", MakeInfoDib(Info(8), 256, 0), 256, 1024, 1064},
        {"info 8 bits, clrUsed 17", MakeInfoDib(Info(8, 17), 17, 0), 17, 68, 108},
        {"info 24 bits", MakeInfoDib(Info(24), 0, 0), 0, 0, 40},
        {"info 24 bits, clrUsed 256", MakeInfoDib(Info(24, 256), 256, 0), 256, 1024, 1064},
        {"info 16 bits bitfields", MakeInfoDib(Info(16, 0, BI_BITFIELDS), 0, 0), 0, 0, 40},
        {"info 32 bits bitfields", MakeInfoDib(Info(32, 0, BI_BITFIELDS), 0, 0), 0, 0, 40},
        {"info 1 bit", MakeInfoDib(Info(1), 2, 0), 2, 8, 48},
        {"info 4 bits", MakeInfoDib(Info(4), 16, 0), 16, 64, 104},
        {"info 2 bits (invalid)", MakeInfoDib(Info(2), 0, 0), 0, 0, 40},
        {"info 0 bits", MakeInfoDib(Info(0), 0, 0), 0, 0, 40},
        {"info clrUsed 65536 + 17", MakeInfoDib(Info(8, 65536 + 17), 0, 0), 17, 68, 108},
        {"info clrUsed 20000 (table size cut to 16 bits)", MakeInfoDib(Info(8, 20000), 0, 0), 20000,
         (20000 * 4) & 0xFFFF, 40 + ((20000 * 4) & 0xFFFF)},
        {"core 4 bits", MakeCoreDib(10, 10, 4, 16, 0), 16, 48, 60},
        {"core 24 bits", MakeCoreDib(10, 10, 24, 0, 0), 0, 0, 12},
        {"core 1 bit", MakeCoreDib(10, 10, 1, 2, 0), 2, 6, 18},
        {"core 8 bits", MakeCoreDib(10, 10, 8, 256, 0), 256, 768, 780},
        {"108-byte header read as core, 8 at offset 10", V4HeaderWithFieldAt10(8), 256, 768, 108 + 768},
        {"108-byte header read as core, 0 at offset 10", V4HeaderWithFieldAt10(0), 0, 0, 108},
    };
}

class HeaderArithmetic : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderArithmetic, ExportsAgreeWithTheRules) {
    const HeaderCase& c = GetParam();
    Bytes dib = c.dib;
    auto* p = reinterpret_cast<LPSTR>(dib.data());
    ASSERT_NE(nullptr, FARIMG(DIBNumColors));
    EXPECT_EQ(c.colours, FARIMG(DIBNumColors)(p)) << c.what;
    EXPECT_EQ(c.paletteSize, FARIMG(PaletteSize)(p)) << c.what;
    EXPECT_EQ(static_cast<std::ptrdiff_t>(c.bitsOffset), FARIMG(FindDIBBits)(p) - p) << c.what;
    EXPECT_EQ(c.dib, dib) << c.what << ": the DIB was changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderArithmetic, ::testing::ValuesIn(HeaderCases()));

// Only the low 16 bits of the two WORD results are defined; the host reads them
// as WORD, so look at what lands in the whole register too.
TEST(HeaderArithmeticAbi, WordResultsAndStackThroughTheStdcallConvention) {
    Bytes dib = MakeInfoDib(Info(8, 17), 17, 0);
    std::uint32_t args[] = {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(dib.data()))};
    std::uint32_t result = 0;
    EXPECT_EQ(4u, StdcallProbe(reinterpret_cast<const void*>(FARIMG(DIBNumColors)), args, 1, &result));
    EXPECT_EQ(17u, result & 0xFFFF);
    EXPECT_EQ(4u, StdcallProbe(reinterpret_cast<const void*>(FARIMG(PaletteSize)), args, 1, &result));
    EXPECT_EQ(68u, result & 0xFFFF);
    EXPECT_EQ(4u, StdcallProbe(reinterpret_cast<const void*>(FARIMG(FindDIBBits)), args, 1, &result));
    EXPECT_EQ(args[0] + 108, result);
}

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

struct SizeCase {
    std::uint32_t bits, width, height, row, image;
};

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
