// The system palette as GetSystemPalette takes it. This suite runs twice: on the
// test session's 24-bit display, and on an 8-bit one of its own
// (tests/support/own_display.sh sets FARIMG_EXPECT_DEPTH=8).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dib/dib.h"
#include "support/gdi.h"
#include "support/library.h"

namespace {

int DisplayBits() {
    HDC screen = GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    return bits;
}

TEST(GetSystemPalette, RunsOnTheDisplayAskedFor) {
    const char* expected = std::getenv("FARIMG_EXPECT_DEPTH");
    if (expected) {
        EXPECT_EQ(std::atoi(expected), DisplayBits());
    } else {
        // Wine on a 24-bit X display reports 32 bits per pixel.
        EXPECT_GT(DisplayBits(), 8);
    }
}

TEST(GetSystemPalette, TheDisplaysEntriesOrNone) {
    HDC screen = GetDC(nullptr);
    const int bits = GetDeviceCaps(screen, BITSPIXEL);
    const int entries = farimg::DevicePaletteSize(screen);
    HPALETTE palette = FARIMG(GetSystemPalette)();
    if (bits <= 8) {
        // Wine gives an 8-bit X display a palette of 256 entries.
        EXPECT_EQ(256, entries);
        ASSERT_NE(nullptr, palette);
        WORD count = 0;
        ASSERT_EQ(static_cast<int>(sizeof count), GetObjectA(palette, sizeof count, &count));
        EXPECT_EQ(256, count);
        std::vector<PALETTEENTRY> got(256), system(256);
        EXPECT_EQ(256u, GetPaletteEntries(palette, 0, 256, got.data()));
        EXPECT_EQ(256u, GetSystemPaletteEntries(screen, 0, 256, system.data()));
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(system[i].peRed, got[i].peRed) << i;
            EXPECT_EQ(system[i].peGreen, got[i].peGreen) << i;
            EXPECT_EQ(system[i].peBlue, got[i].peBlue) << i;
        }
        // Every call makes a palette of its own.
        HPALETTE again = FARIMG(GetSystemPalette)();
        EXPECT_NE(palette, again);
        DeleteObject(again);
    } else {
        EXPECT_EQ(-1, entries);  // SIZEPALETTE 0, then NUMCOLORS -1
        EXPECT_EQ(nullptr, palette);
    }
    if (palette) {
        EXPECT_TRUE(DeleteObject(palette));
    }
    ReleaseDC(nullptr, screen);
}

// On a palette display a screen bitmap has 8 bits per pixel and becomes an
// 8-bit DIB; converted with the system palette selected it keeps its colours.
TEST(GetSystemPalette, ServesTheConversionOfScreenBitmaps) {
    farimg_test::Picture picture = farimg_test::MakePicture(16, 4);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 4; ++y) picture.Set(x, y, x & 1 ? farimg_test::Rgb(0xFF, 0xFF, 0xFF) : 0);
    HBITMAP bitmap = farimg_test::MakeScreenBitmap(picture);
    HPALETTE palette = FARIMG(GetSystemPalette)();
    HANDLE dib = FARIMG(BitmapToDIB)(bitmap, palette);
    ASSERT_NE(nullptr, dib);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(DisplayBits() <= 8 ? 8 : 24, header->biBitCount);
    GlobalUnlock(dib);
    farimg_test::Picture got = farimg_test::ReadDib(dib);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(picture.At(x, 1), got.At(x, 1)) << x;
    GlobalFree(dib);
    if (palette) DeleteObject(palette);
    DeleteObject(bitmap);
}

// ---- a palette given to BitmapToDIB ------------------------------------------------

using farimg_test::MakePalette;
using farimg_test::Picture;
using farimg_test::Rgb;

std::vector<std::uint32_t> Greys(int count) {
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < count; ++i) {
        auto g = static_cast<std::uint8_t>(i * 255 / (count - 1));
        colours.push_back(Rgb(g, g, g));
    }
    return colours;
}

// Greys, primaries, mixtures and a ramp: more colours than any palette below.
Picture MixedPicture(int width, int height) {
    const std::uint32_t kColours[] = {Rgb(0xFF, 0xFF, 0xFF), Rgb(0xFF, 0, 0),       Rgb(0, 0xFF, 0),
                                      Rgb(0, 0, 0xFF),       Rgb(0x80, 0x80, 0x80), Rgb(0x30, 0x60, 0x90),
                                      Rgb(0xC0, 0x40, 0x10), Rgb(0, 0, 0),          Rgb(0x90, 0x10, 0x10)};
    Picture p = farimg_test::MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (y % 2) {
                p.Set(x, y, kColours[(x + y) % 9]);
            } else {
                auto v = static_cast<std::uint8_t>((x * 11 + y * 5) & 0xFF);
                p.Set(x, y, Rgb(v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v / 2)));
            }
        }
    return p;
}

// A bitmap of `bitsPixel` bits per pixel (0: compatible with the screen) holding
// `picture` as the system stores it at that depth.
HBITMAP MakeBitmap(int bitsPixel, const Picture& picture) {
    if (bitsPixel == 0) return farimg_test::MakeScreenBitmap(picture);
    HBITMAP bitmap = CreateBitmap(picture.width, picture.height, 1, static_cast<UINT>(bitsPixel), nullptr);
    if (!bitmap) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    SetDIBits(screen, bitmap, 0, static_cast<UINT>(picture.height), picture.pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// Pixel (x, y), top-down, of an uncompressed bottom-up DIB at 4 or 8 bits: its
// colour-table index.
unsigned IndexAt(const std::uint8_t* dib, int x, int y) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    const std::uint32_t colours = h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount;
    const std::uint32_t row = (h.biBitCount * static_cast<std::uint32_t>(h.biWidth) + 31) / 32 * 4;
    const std::uint8_t* rowStart = dib + h.biSize + 4 * colours + row * static_cast<std::uint32_t>(h.biHeight - 1 - y);
    if (h.biBitCount == 8) return rowStart[x];
    return x % 2 ? rowStart[x / 2] & 0x0F : rowStart[x / 2] >> 4;
}

// A palette given to BitmapToDIB is the colour table of a 4- or 8-bit result,
// entries past the palette's 0, and each pixel holds the index of the entry
// nearest to its colour, as GetNearestPaletteIndex chooses among the entries
// the table holds. A deeper result keeps the bitmap's colours.
TEST(BitmapToDIB, APaletteIsTheTableAndEachPixelTakesItsNearestEntry) {
    const int kWidth = 29, kHeight = 14;
    const Picture picture = MixedPicture(kWidth, kHeight);
    struct {
        const char* what;
        std::vector<std::uint32_t> colours;
    } const kPalettes[] = {
        {"200 greys", Greys(200)},
        {"16 greys", Greys(16)},
        // The first two entries of the system's default tables: a result kept
        // from the system's default mapping would start with them too.
        {"black and dark red", {Rgb(0, 0, 0), Rgb(0x80, 0, 0)}},
        {"six colours", {Rgb(0, 0, 0), Rgb(0xFF, 0xFF, 0xFF), Rgb(0x40, 0x40, 0x40), Rgb(0xFF, 0, 0),
                         Rgb(0xA0, 0xA0, 0xA0), Rgb(0x70, 0x80, 0x70)}},
    };
    struct {
        const char* what;
        int bitsPixel;  // 0: the screen's
    } const kBitmaps[] = {{"an 8-bit bitmap", 8}, {"a 4-bit bitmap", 4}, {"a screen bitmap", 0}};
    for (const auto& b : kBitmaps) {
        HBITMAP bitmap = MakeBitmap(b.bitsPixel, picture);
        ASSERT_NE(nullptr, bitmap) << b.what;
        BITMAP bm;
        ASSERT_TRUE(GetObjectA(bitmap, sizeof bm, &bm));
        const int depth = bm.bmPlanes * bm.bmBitsPixel;
        const WORD dibBits = depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
        // The bitmap's colours as the system reads them back: what the nearest
        // entries are chosen for.
        const Picture stored = farimg_test::ReadBitmap(bitmap);
        for (const auto& p : kPalettes) {
            SCOPED_TRACE(testing::Message() << b.what << " (" << depth << " bits), palette of " << p.what);
            HPALETTE palette = MakePalette(p.colours);
            ASSERT_NE(nullptr, palette);
            HANDLE dib = FARIMG(BitmapToDIB)(bitmap, palette);
            ASSERT_NE(nullptr, dib);
            const auto* block = static_cast<const std::uint8_t*>(GlobalLock(dib));
            ASSERT_NE(nullptr, block);
            BITMAPINFOHEADER h;
            std::memcpy(&h, block, sizeof h);
            EXPECT_EQ(dibBits, h.biBitCount);
            EXPECT_EQ(static_cast<DWORD>(BI_RGB), h.biCompression);
            if (dibBits <= 8) {
                const std::uint32_t entries = 1u << dibBits;
                ASSERT_TRUE(h.biClrUsed == 0 || h.biClrUsed == entries) << h.biClrUsed;
                ASSERT_GE(GlobalSize(dib), 40u + 4 * entries + (dibBits * kWidth + 31) / 32 * 4 * kHeight);
                // The table: the palette's entries that fit, then zeros.
                std::vector<std::uint32_t> held(p.colours.begin(),
                                                p.colours.begin() + std::min<std::size_t>(p.colours.size(), entries));
                for (std::uint32_t i = 0; i < entries; ++i) {
                    const std::uint8_t* e = block + 40 + 4 * i;
                    std::uint32_t want = i < held.size() ? held[i] : 0;
                    EXPECT_EQ(want, Rgb(e[2], e[1], e[0])) << "entry " << i;
                    EXPECT_EQ(0u, e[3]) << "entry " << i;
                }
                HPALETTE table = MakePalette(held);
                ASSERT_NE(nullptr, table);
                int wrong = 0;
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x) {
                        std::uint32_t c = stored.At(x, y);
                        UINT want = GetNearestPaletteIndex(table, RGB(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF));
                        unsigned got = IndexAt(block, x, y);
                        if (got != want && wrong++ < 5)
                            ADD_FAILURE() << "pixel (" << x << ", " << y << ") of colour " << std::hex << c
                                          << " holds index " << std::dec << got << ", nearest is " << want;
                    }
                EXPECT_EQ(0, wrong) << "pixels off their nearest entry";
                DeleteObject(table);
            }
            GlobalUnlock(dib);
            if (dibBits > 8) {
                EXPECT_EQ("", farimg_test::DescribeDifference(farimg_test::ReadDib(dib), stored));
            }
            GlobalFree(dib);
            DeleteObject(palette);
        }
        DeleteObject(bitmap);
    }
}

}  // namespace
