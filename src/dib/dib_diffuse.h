// Pixels mapped to a colour table with Floyd-Steinberg error diffusion (an
// area's entries average out to its colours, where the nearest-entry mapping
// gives bands), on raw bytes (this builds natively too).
#pragma once

#include <cstdint>

namespace farimg {

// As MapRowsToTable (the same rows in, the same rows of indices out), with the
// differences diffused. The rows are those of a bottom-up DIB: the picture's
// top row, the last in memory, is mapped first. False, with nothing written,
// for a bit count other than 1, 4 or 8, an empty table, or when the two rows
// of differences it keeps cannot be allocated.
bool DiffuseRowsToTable(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t rows,
                        const std::uint8_t* table, std::uint32_t count, std::uint32_t bitCount, std::uint8_t* out);

}  // namespace farimg
