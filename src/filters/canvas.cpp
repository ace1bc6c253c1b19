// Picture size and canvas pixels: pure arithmetic, no system call.
#include "filters/canvas.h"

#include <cstdint>

namespace farimg {

std::uint32_t RescaleBlockUnitsPerInch(std::uint32_t unitsPerInch) { return unitsPerInch * 96u / 72u; }

bool PixelExtent(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                 std::int32_t* width, std::int32_t* height) {
    // In 64 bits the differences cannot overflow before they are judged.
    std::int64_t w = static_cast<std::int64_t>(right) - left;
    std::int64_t h = static_cast<std::int64_t>(bottom) - top;
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return false;
    *width = static_cast<std::int32_t>(w);
    *height = static_cast<std::int32_t>(h);
    return true;
}

std::uint64_t CanvasPixelLimit(std::uint32_t configured) {
    return configured ? configured : kDefaultCanvasPixelLimit;
}

bool CanvasWithinLimit(std::uint64_t columns, std::uint64_t rows, std::uint64_t limit) {
    // Each side fits 32 bits here, so the product cannot overflow 64.
    return columns <= UINT32_MAX && rows <= UINT32_MAX && columns * rows <= limit;
}

void FillCanvas(std::uint8_t* pixels, std::size_t count, std::uint8_t blue, std::uint8_t green,
                std::uint8_t red) {
    for (std::size_t i = 0; i < count; ++i, pixels += 4) {
        pixels[0] = blue;
        pixels[1] = green;
        pixels[2] = red;
    }
}

void CopyCanvasRow(const std::uint8_t* canvas, std::uint8_t* packets, std::size_t columns) {
    for (std::size_t x = 0; x < columns; ++x, canvas += 4, packets += 4) {
        packets[0] = canvas[0];
        packets[1] = canvas[1];
        packets[2] = canvas[2];
        packets[3] = 0;
    }
}

}  // namespace farimg
