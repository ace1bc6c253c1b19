// Arithmetic and pixel work of rendering a filter's picture: the picture's size
// in pixels, and the 32-bit canvas turned into image pixel packets. Pure
// arithmetic over buffers, no system call: also builds natively.
#pragma once

#include <cstddef>
#include <cstdint>

namespace farimg {

// Units per inch of a picture handed over as a block of metafile bytes, taken
// as 96/72 of what the filter states, so such a picture comes out at 72/96 of
// its stated size: unitsPerInch * 96 / 72 in unsigned 32-bit arithmetic, the
// product wrapping and the quotient truncated (300 becomes 400).
std::uint32_t RescaleBlockUnitsPerInch(std::uint32_t unitsPerInch);

// Width and height of a box already in pixels (right - left, bottom - top).
// False when either is not positive or does not fit a signed 32-bit value.
bool PixelExtent(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                 std::int32_t* width, std::int32_t* height);

// Sets bytes 0..2 of each 4-byte canvas pixel to blue, green, red; byte 3 is
// left as it is.
void FillCanvas(std::uint8_t* pixels, std::size_t count, std::uint8_t blue, std::uint8_t green,
                std::uint8_t red);

// Copies `columns` canvas pixels (blue, green, red, unused) into 8-bit pixel
// packets (blue, green, red, opacity), every one fully opaque (opacity 0).
void CopyCanvasRow(const std::uint8_t* canvas, std::uint8_t* packets, std::size_t columns);

}  // namespace farimg
