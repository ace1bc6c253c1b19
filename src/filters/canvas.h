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

// The canvas's area limit, in pixels, when the host sets none: 2^25 pixels
// (a 128 MiB canvas, e.g. 8192 x 4096). A drawing's size comes from a few bytes
// of its file, so without a limit a file of 60 bytes could ask for a canvas of
// gigabytes; real drawings at the screen's resolution stay far below this (an
// A0 poster at 96 dpi is 14 million pixels). A host raises (or lowers) it with
// the DWORD value "maxCanvasPixels" of HKCU\Software\Farandole; 0 or no
// value keeps this default.
constexpr std::uint64_t kDefaultCanvasPixelLimit = std::uint64_t{1} << 25;

// The limit in force for a configured value (0: none configured).
std::uint64_t CanvasPixelLimit(std::uint32_t configured);

// True when a canvas of columns x rows pixels stays within `limit` pixels.
bool CanvasWithinLimit(std::uint64_t columns, std::uint64_t rows, std::uint64_t limit);

// Sets bytes 0..2 of each 4-byte canvas pixel to blue, green, red; byte 3 is
// left as it is.
void FillCanvas(std::uint8_t* pixels, std::size_t count, std::uint8_t blue, std::uint8_t green,
                std::uint8_t red);

// Copies `columns` canvas pixels (blue, green, red, unused) into 8-bit pixel
// packets (blue, green, red, opacity), every one fully opaque (opacity 0).
void CopyCanvasRow(const std::uint8_t* canvas, std::uint8_t* packets, std::size_t columns);

}  // namespace farimg
