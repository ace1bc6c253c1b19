// PaintDIB and PaintBitmap, checked on the pixels of the destination: a memory
// context with a 32-bit DIB section, filled with a colour no picture uses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/dib_builder.h"
#include "support/gdi.h"
#include "support/library.h"

namespace {

using farimg_test::CanvasDc;
using farimg_test::MakePicture;
using farimg_test::Picture;
using farimg_test::Rgb;

constexpr std::uint32_t kBackground = Rgb(0x12, 0x34, 0x56);

// Picture pixel (x, y) in top-down coordinates; never kBackground.
std::uint32_t Source(int x, int y) { return Rgb(static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 4), 0xA0); }

// A 24-bit DIB handle of Source(), `height` rows, stored bottom-up (or top-down
// with a negative height).
HGLOBAL MakeSourceDib(int width, int height) {
    int rows = height < 0 ? -height : height;
    // DIB rows are padded to a multiple of 4 bytes: 10 pixels take 30 bytes and get a stride of
    // 32.
    int stride = (width * 3 + 3) & ~3;
    // GHND memory is zeroed, so the padding needs no writing, and movable, so it is written
    // between GlobalLock and GlobalUnlock. The pixels start at byte 40 because this 24-bit DIB has
    // no colour table. The caller frees the handle.
    HGLOBAL dib = GlobalAlloc(GHND, 40 + static_cast<SIZE_T>(stride) * rows);
    auto* p = static_cast<std::uint8_t*>(GlobalLock(dib));
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::memcpy(p, &h, sizeof h);
    for (int y = 0; y < rows; ++y) {
        // Of 50 bottom-up rows, picture row 0 is stored last, as row 49; with height -50 it is
        // stored first. Source() stays top-down either way.
        int stored = height < 0 ? y : rows - 1 - y;
        for (int x = 0; x < width; ++x) {
            std::uint32_t c = Source(x, y);
            std::uint8_t* px = p + 40 + stored * stride + 3 * x;
            // A 24-bit DIB stores blue, green, red, which is the colour value from its low byte
            // up.
            px[0] = static_cast<std::uint8_t>(c);
            px[1] = static_cast<std::uint8_t>(c >> 8);
            px[2] = static_cast<std::uint8_t>(c >> 16);
        }
    }
    GlobalUnlock(dib);
    return dib;
}

// What the destination should hold: the background, with dst(x, y) taken from
// the picture's (sx(x), sy(y)) inside `dst`.
template <typename MapX, typename MapY>
Picture Expected(int width, int height, const RECT& dst, MapX sx, MapY sy) {
    Picture p = MakePicture(width, height, kBackground);
    // The maps receive offsets from the corner of `dst`, not canvas coordinates; any part of `dst`
    // off the canvas is skipped.
    for (int y = dst.top; y < dst.bottom; ++y)
        for (int x = dst.left; x < dst.right; ++x)
            if (x >= 0 && y >= 0 && x < width && y < height) p.Set(x, y, Source(sx(x - dst.left), sy(y - dst.top)));
    return p;
}

using farimg_test::DescribeDifference;

struct PaintDibCase {
    const char* what;
    int dibHeight;
    RECT dst;
    RECT src;
    int sourceRowOffset;  // picture row of destination row 0
    int scale;            // destination pixels per source pixel
};

const PaintDibCase kPaintDibCases[] = {
    {"same size: SetDIBitsToDevice at (10, 20)", 50, {10, 20, 110, 70}, {0, 0, 100, 50}, 0, 1},
    {"doubled: StretchDIBits", 50, {0, 0, 200, 100}, {0, 0, 100, 50}, 0, 2},
    // Source y = 50 - 30 = 20 counted from the last stored row: picture rows 10..29.
    {"same size, rows 10..30 of 50", 50, {0, 0, 100, 20}, {0, 10, 100, 30}, 10, 1},
    // The stretch passes the source top (10) unchanged, and StretchDIBits counts it
    // from the bottom of a bottom-up DIB: picture rows 20..39.
    {"stretched, rows 10..30 of 50", 50, {0, 0, 200, 40}, {0, 10, 100, 30}, 20, 2},
    // Top-down rows go through StretchDIBits at the same size: drawn upright.
    {"same size, top-down rows", -50, {5, 5, 105, 55}, {0, 0, 100, 50}, 0, 1},
};

TEST(PaintDIB, DrawsTheSourceRectangleIntoTheDestination) {
    for (const PaintDibCase& c : kPaintDibCases) {
        SCOPED_TRACE(c.what);
        HGLOBAL dib = MakeSourceDib(100, c.dibHeight);
        // Larger than the furthest destination edges (200 and 100), so each case leaves background
        // that must survive.
        CanvasDc canvas(220, 120, kBackground);
        RECT dst = c.dst, src = c.src;
        BOOL result = FARIMG(PaintDIB)(canvas.Get(), &dst, dib, &src, nullptr);
        EXPECT_NE(0, result);
        // The mode stays set on the context after the call. COLORONCOLOR does not blend pixels,
        // which is why an exact comparison works for the doubled cases too.
        EXPECT_EQ(COLORONCOLOR, GetStretchBltMode(canvas.Get()));
        EXPECT_EQ(0u, GlobalFlags(dib) & GMEM_LOCKCOUNT) << "the DIB was left locked";
        int scale = c.scale, offset = c.sourceRowOffset;
        // In the stretched case, destination (7, 5) must show picture column 0 + 7 / 2 = 3 and row
        // 20 + 5 / 2 = 22.
        Picture want = Expected(
            220, 120, c.dst, [&](int x) { return c.src.left + x / scale; }, [&](int y) { return offset + y / scale; });
        EXPECT_EQ("", DescribeDifference(canvas.Read(), want));
        GlobalFree(dib);
    }
}

// SetDIBitsToDevice returns the number of scan lines set, and that number comes back to the
// caller: 50 for a 50-row source.
TEST(PaintDIB, SameSizeResultIsTheScanLineCount) {
    HGLOBAL dib = MakeSourceDib(100, 50);
    CanvasDc canvas(120, 80, kBackground);
    RECT dst{10, 20, 110, 70}, src{0, 0, 100, 50};
    EXPECT_EQ(50, FARIMG(PaintDIB)(canvas.Get(), &dst, dib, &src, nullptr));
    GlobalFree(dib);
}

TEST(PaintDIB, NullDibTouchesNothing) {
    CanvasDc canvas(20, 20, kBackground);
    // A mode other than the COLORONCOLOR that drawing leaves behind, so that a call which set the
    // mode before giving up would be noticed.
    SetStretchBltMode(canvas.Get(), HALFTONE);
    RECT dst{0, 0, 10, 10}, src{0, 0, 10, 10};
    EXPECT_EQ(0, FARIMG(PaintDIB)(canvas.Get(), &dst, nullptr, &src, nullptr));
    EXPECT_EQ(HALFTONE, GetStretchBltMode(canvas.Get()));
    EXPECT_EQ("", DescribeDifference(canvas.Read(), MakePicture(20, 20, kBackground)));
}

TEST(PaintDIB, APaletteIsSelectedForTheCallOnly) {
    HGLOBAL dib = MakeSourceDib(10, 10);
    CanvasDc canvas(10, 10, kBackground);
    HGDIOBJ before = GetCurrentObject(canvas.Get(), OBJ_PAL);
    // LOGPALETTE declares room for a single entry; this struct has the same layout with two.
    struct {
        WORD version, count;
        PALETTEENTRY entries[2];
    } logical = {0x300, 2, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    HPALETTE palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&logical));
    RECT dst{0, 0, 10, 10}, src{0, 0, 10, 10};
    EXPECT_NE(0, FARIMG(PaintDIB)(canvas.Get(), &dst, dib, &src, palette));
    // The palette must be out of the context before DeleteObject below, since a selected palette
    // must not be deleted.
    EXPECT_EQ(before, GetCurrentObject(canvas.Get(), OBJ_PAL));
    EXPECT_EQ(Source(3, 4), canvas.Read().At(3, 4));
    DeleteObject(palette);
    GlobalFree(dib);
}

// ---- PaintBitmap ------------------------------------------------------------------

HBITMAP MakeSourceBitmap(int width, int height) {
    Picture p = MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.Set(x, y, Source(x, y));
    return farimg_test::MakeScreenBitmap(p);
}

// One call of PaintBitmap. With centring on, the function writes the moved left and top back into
// the caller's rectangle, so dstAfter is as much a part of the result as the pixels.
struct PaintBitmapCase {
    const char* what;
    int bitmapWidth, bitmapHeight;
    RECT dst;
    RECT src;
    int centre;
    RECT dstAfter;  // the caller's rectangle after the call
};

// In the first case left becomes (300 - 100) / 2 = 100 and top (200 - 50) / 2 = 75, while right
// and bottom stay. In the third, (101 - 100) / 2 rounds down to 0.
const PaintBitmapCase kPaintBitmapCases[] = {
    {"centred in a larger area", 100, 50, {0, 0, 300, 200}, {0, 0, 100, 50}, 1, {100, 75, 300, 200}},
    {"centring, narrower destination: left stays", 100, 50, {0, 0, 80, 200}, {0, 0, 100, 50}, 1, {0, 75, 80, 200}},
    {"centring, one pixel wider: left moves by 0", 100, 50, {0, 0, 101, 50}, {0, 0, 100, 50}, 1, {0, 0, 101, 50}},
    {"centring from a negative left, equal heights", 100, 100, {-50, 0, 150, 100}, {0, 0, 100, 100}, 1,
     {-25, 0, 150, 100}},
    {"no centring: rectangle untouched, source offset", 100, 50, {20, 10, 60, 40}, {30, 5, 70, 35}, 0,
     {20, 10, 60, 40}},
};

TEST(PaintBitmap, CopiesFromTheSourceCornerAndCentres) {
    for (const PaintBitmapCase& c : kPaintBitmapCases) {
        SCOPED_TRACE(c.what);
        HBITMAP bitmap = MakeSourceBitmap(c.bitmapWidth, c.bitmapHeight);
        CanvasDc canvas(320, 220, kBackground);
        RECT dst = c.dst, src = c.src;
        EXPECT_NE(0, FARIMG(PaintBitmap)(canvas.Get(), &dst, bitmap, &src, nullptr, c.centre));
        EXPECT_EQ(c.dstAfter.left, dst.left);
        EXPECT_EQ(c.dstAfter.top, dst.top);
        EXPECT_EQ(c.dstAfter.right, dst.right);
        EXPECT_EQ(c.dstAfter.bottom, dst.bottom);
        EXPECT_EQ(COLORONCOLOR, GetStretchBltMode(canvas.Get()));
        // No scaling: destination (x, y) shows source (left + x, top + y) where
        // the bitmap has pixels there; beyond it the system's fill is not looked at.
        Picture got = canvas.Read();
        // The loops stop at the first wrong pixel, so a failure reports one position instead of
        // thousands.
        std::string mismatch;
        for (int y = dst.top; y < dst.bottom && mismatch.empty(); ++y)
            for (int x = dst.left; x < dst.right && mismatch.empty(); ++x) {
                // `dst` is the rectangle as the call left it, so centring is already included. In
                // the uncentred case, destination (20, 10) shows source (30, 5).
                int sx = c.src.left + (x - dst.left), sy = c.src.top + (y - dst.top);
                // With left at -25, the first column checked is x = 0, which shows source column
                // 25.
                if (x < 0 || y < 0 || sx >= c.bitmapWidth || sy >= c.bitmapHeight) continue;
                if (got.At(x, y) != Source(sx, sy)) mismatch = "at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        EXPECT_EQ("", mismatch);
        // Nothing outside the destination rectangle is painted.
        EXPECT_EQ(kBackground, got.At(319, 219));
        // A rectangle that starts at row 0 has no row above it to look at.
        if (dst.top > 0) {
            EXPECT_EQ(kBackground, got.At(dst.left > 0 ? dst.left : 0, dst.top - 1));
        }
        DeleteObject(bitmap);
    }
}

TEST(PaintBitmap, PalettesAndTheBitmapAreSelectedBack) {
    HBITMAP bitmap = MakeSourceBitmap(10, 10);
    CanvasDc canvas(10, 10, kBackground);
    HGDIOBJ before = GetCurrentObject(canvas.Get(), OBJ_PAL);
    HPALETTE palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    RECT dst{0, 0, 10, 10}, src{0, 0, 10, 10};
    EXPECT_NE(0, FARIMG(PaintBitmap)(canvas.Get(), &dst, bitmap, &src, palette, 0));
    EXPECT_EQ(before, GetCurrentObject(canvas.Get(), OBJ_PAL));
    EXPECT_EQ(Source(7, 2), canvas.Read().At(7, 2));
    // The bitmap is free again: it can be selected elsewhere and deleted.
    HDC other = CreateCompatibleDC(nullptr);
    // GDI refuses to select a bitmap that another memory context still holds, so success here
    // shows that PaintBitmap let go of it. The second context must go before the bitmap is
    // deleted.
    EXPECT_NE(nullptr, SelectObject(other, bitmap));
    DeleteDC(other);
    EXPECT_TRUE(DeleteObject(bitmap));
}

}  // namespace

namespace {

TEST(Painting, LeavesNoObjectOrMemoryBehind) {
    HGLOBAL dib = MakeSourceDib(40, 30);
    HBITMAP bitmap = MakeSourceBitmap(40, 30);
    HPALETTE palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    CanvasDc canvas(100, 80, kBackground);
    auto round = [&] {
        // Fresh rectangles each round, because the centring call moves `larger` to left (90 - 40)
        // / 2 = 25 and top (70 - 30) / 2 = 20. The four calls cover same-size, stretched, centred
        // and uncentred drawing.
        RECT same{0, 0, 40, 30}, larger{0, 0, 90, 70}, src{0, 0, 40, 30};
        FARIMG(PaintDIB)(canvas.Get(), &same, dib, &src, palette);
        FARIMG(PaintDIB)(canvas.Get(), &larger, dib, &src, nullptr);
        FARIMG(PaintBitmap)(canvas.Get(), &larger, bitmap, &src, palette, 1);
        FARIMG(PaintBitmap)(canvas.Get(), &same, bitmap, &src, nullptr, 0);
    };
    // A first round before counting keeps anything allocated once, on first use, out of the
    // comparison. A leak of one object per round would then show as a difference of 100.
    round();
    std::size_t gdi = farimg_test::GdiObjectsInUse();
    std::size_t bytes = farimg_test::GlobalBytesInUse();
    for (int i = 0; i < 100; ++i) round();
    EXPECT_EQ(gdi, farimg_test::GdiObjectsInUse());
    EXPECT_EQ(bytes, farimg_test::GlobalBytesInUse());
    EXPECT_EQ(0u, GlobalFlags(dib) & GMEM_LOCKCOUNT);
    DeleteObject(bitmap);
    GlobalFree(dib);
}

}  // namespace
