// The RLE8 and RLE4 encodings of the BMP format, on raw bytes. No windows.h here:
// this builds natively too, for fuzzing.
//
// The conversion asks the system to compress rows first; where it cannot (Wine's
// GetDIBits fails for BI_RLE8 and BI_RLE4), the rows are fetched uncompressed and
// compressed here. The output is what a decoder of the format expects: encoded runs
// (count, value), absolute runs (0, count, values, padded to a 16-bit boundary),
// an end of line (0, 0) after each row but the last and an end of bitmap (0, 1).
#pragma once

#include <cstddef>
#include <cstdint>

namespace farimg {

// Compresses `rows` rows of `width` pixels stored uncompressed at `bitCount` (8 for
// RLE8, 4 for RLE4, high nibble first), each row DibRowSize(bitCount, width) bytes,
// in the order they are stored. `pixels` must hold rows * DibRowSize bytes.
//
// With `out` null nothing is written and the result is the encoded size. Otherwise
// at most `capacity` bytes are written; the result is the encoded size, or 0 when it
// does not fit (nothing beyond `capacity` is ever written). Any other bit count
// gives 0.
std::uint32_t EncodeRle(const std::uint8_t* pixels, std::uint32_t bitCount, std::uint32_t width,
                        std::uint32_t rows, std::uint8_t* out, std::uint32_t capacity);

}  // namespace farimg
