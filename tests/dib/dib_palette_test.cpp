// The system palette as GetSystemPalette takes it. This suite runs twice: on the
// test session's 24-bit display, and on an 8-bit one of its own
// (tests/support/own_display.sh sets FARIMG_EXPECT_DEPTH=8).
#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace
