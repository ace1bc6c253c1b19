// The arithmetic and pixel work of rendering (pure functions over buffers).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "filters/canvas.h"

namespace {

// The product is reduced modulo 2^32 first and then divided with truncation. So 1 gives 96 / 72 =
// 1, 2 gives 192 / 72 = 2, and 0x80000000 * 96 is an exact multiple of 2^32 and gives 0.
TEST(RescaleBlockUnitsPerInch, MultipliesBy96Over72InUnsigned32Bits) {
    struct Case {
        std::uint32_t in, out;
    } const cases[] = {
        {300, 400}, {72, 96}, {1, 1}, {2, 2}, {0, 0}, {1440, 1920},
        // The product wraps before the division.
        {0x80000000u, 0}, {0xFFFFFFFFu, (0xFFFFFFFFu * 96u) / 72u},
    };
    for (const Case& c : cases) EXPECT_EQ(c.out, farimg::RescaleBlockUnitsPerInch(c.in)) << c.in;
}

TEST(PixelExtent, GivesPositiveWidthAndHeightOnly) {
    struct Case {
        std::int32_t left, top, right, bottom;
        bool ok;
        std::int32_t width, height;
    } const cases[] = {
        {0, 0, 192, 96, true, 192, 96},
        {320, 640, 512, 736, true, 192, 96},
        {-96, -48, 96, 48, true, 192, 96},
        {0, 0, 0, 96, false, 0, 0},
        {0, 0, 192, 0, false, 0, 0},
        {192, 0, 0, 96, false, 0, 0},
        {0, 96, 192, 0, false, 0, 0},
        {INT_MIN, 0, INT_MAX, 1, false, 0, 0},  // wider than a signed 32-bit value
        {-1, 0, INT_MAX - 1, 1, true, INT_MAX, 1},
    };
    // A rejected rectangle is checked by its return value alone; the sizes are compared just for
    // accepted ones. From -1 to INT_MAX - 1 the width is exactly INT_MAX, the largest that still
    // fits.
    for (const Case& c : cases) {
        std::int32_t width = -7;
        std::int32_t height = -7;
        EXPECT_EQ(c.ok, farimg::PixelExtent(c.left, c.top, c.right, c.bottom, &width, &height))
            << c.left << "," << c.top << " " << c.right << "," << c.bottom;
        if (c.ok) {
            EXPECT_EQ(c.width, width);
            EXPECT_EQ(c.height, height);
        }
    }
}

// The count is in pixels of four bytes, so a count of 2 covers eight bytes and the four trailing
// 9s show an overrun.
TEST(FillCanvas, WritesBlueGreenRedAndLeavesTheFourthByte) {
    std::vector<std::uint8_t> canvas = {1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9};
    farimg::FillCanvas(canvas.data(), 2, 0x10, 0x20, 0x30);
    EXPECT_EQ((std::vector<std::uint8_t>{0x10, 0x20, 0x30, 4, 0x10, 0x20, 0x30, 8, 9, 9, 9, 9}), canvas);
}

// The fourth byte comes out as 0 whether the canvas held 0xFF or 0x7F there. The last four 0xEE
// bytes must survive a two-pixel copy.
TEST(CopyCanvasRow, MakesOpaquePacketsOfTheCanvasColours) {
    const std::vector<std::uint8_t> canvas = {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x7F};
    std::vector<std::uint8_t> packets(12, 0xEE);
    farimg::CopyCanvasRow(canvas.data(), packets.data(), 2);
    EXPECT_EQ((std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0, 0xEE, 0xEE, 0xEE, 0xEE}),
              packets);
}

}  // namespace
