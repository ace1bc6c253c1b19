// The palette convert gives a picture at 4 or 8 bits when no colour table of
// its own goes with it: its own colours when the depth holds them all, else
// colours chosen from them. On raw bytes; no windows.h here.
#pragma once

#include <cstdint>

namespace host {

struct PictureColours {
    std::uint32_t count = 0;            // entries in `table`, 1 to the limit asked for
    std::uint8_t table[256 * 4] = {};   // blue, green, red, 0: colour-table entries
    bool exact = false;                 // every colour of the picture, and only those
};

// The colours for `rows` rows of `width` 24-bit pixels (blue, green, red; each
// row DibRowSize(24, width) bytes) at `limit` (2 to 256) entries: the
// picture's own colours, in increasing order of 0xRRGGBB, when there are no
// more than `limit` (`exact`); otherwise `limit` colours chosen to keep the
// squared differences of the pixels from their nearest entries small. False
// for an empty picture, a limit out of range or when the memory for the
// choice cannot be had.
bool ChooseColours(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t rows, std::uint32_t limit,
                   PictureColours* colours);

}  // namespace host
