// The RLE8 and RLE4 encodings of the BMP format, for where the system cannot
// compress rows (Wine's GetDIBits), on raw bytes (this builds natively too).
#pragma once

#include <cstddef>
#include <cstdint>

namespace farimg {

// Compresses `rows` stored rows of `width` pixels at `bitCount` (8 or 4, high
// nibble first; any other gives 0), `pixels` holding rows * DibRowSize bytes.
// The encoded size; with `out` given, written there, or 0 when it passes
// `capacity` (nothing beyond it is written).
std::uint32_t EncodeRle(const std::uint8_t* pixels, std::uint32_t bitCount, std::uint32_t width,
                        std::uint32_t rows, std::uint8_t* out, std::uint32_t capacity);

}  // namespace farimg
