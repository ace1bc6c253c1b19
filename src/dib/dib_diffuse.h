// Pixels mapped to a colour table with Floyd-Steinberg error diffusion, on raw
// bytes. No windows.h here: this builds natively too.
//
// The nearest-entry mapping (dib_nearest.h) gives each pixel the entry nearest
// to its own colour, so that a smooth gradient comes out in bands as wide as
// the table's steps. Here each pixel's difference from the entry it was given
// is carried on to the pixels not yet mapped (7/16 to the next in the row, 3/16,
// 5/16 and 1/16 to the three below it), so that an area's entries average out
// to its colours. Rows are walked in alternate directions (from the left, then
// from the right), which keeps the carried differences from drifting into
// diagonal streaks. The entry for a colour is the one NearestEntry chooses.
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
