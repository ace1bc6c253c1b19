// Arithmetic of the AVI frame export: the frame rate in hundredths, the frame
// multiplier, the announced frame count, the walk over the exported indices and
// the texts formed for each frame. No windows.h here: this builds natively too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/path.h"

namespace farimg {

// The file's rate divided by its scale (taken as signed), times 100, truncated
// toward zero. A scale of 0 gives 0.
std::int32_t FrameRateHundredths(std::uint32_t rate, std::uint32_t scale);

// 3 for rates strictly between 9.5 and 10.1 fps, 2 strictly between 11.5 and
// 12.75 or between 14.5 and 15.5 fps, 1 otherwise.
std::int32_t FrameMultiplier(std::int32_t hundredths);

// length * multiplier in 32-bit arithmetic: the indices an export of every frame
// walks, 0 to count - 1, which the progress announces. A file of length 0 gives 0.
std::int32_t FrameCount(std::uint32_t length, std::int32_t multiplier);

// The stream frame that export index `index` shows: index / multiplier, rounded
// down (an index below 0 names no frame, and stays below 0). Where the rate
// repeats frames (m > 1) each stream frame is shown m times in a row, in both
// modes: a range [first, end) walks the same indices as an export of every
// frame, so with m = 1 index i is frame i, and with m = 3 the range 5 to 8
// shows frames 1, 2 and 2.
std::int32_t StreamFrameOf(std::int32_t index, std::int32_t multiplier);

// The indices an export walks and the file number each one is written under.
// Both bounds -1 select every index, 0 to count - 1, each written under its own
// number; any other pair is the range [first, end), written from 0 up.
struct FrameWalk {
    std::int32_t first;
    std::int32_t end;      // exclusive
    std::int32_t numberOffset;  // file number = index - numberOffset
};
FrameWalk PlanFrameWalk(std::int32_t first, std::int32_t end, std::int32_t count);

// "<folder>\<number>.bmp" with every run of backslashes collapsed, into `out`
// (kPathSize bytes). False, with `out` emptied, when the name does not fit.
bool FormatFrameFileName(const char* folder, std::int32_t number, char* out);

// "Lecture frame #<index> / <count>" into `out` of kStatusTextSize bytes.
constexpr std::size_t kStatusTextSize = 512;
void FormatFrameStatus(std::int32_t index, std::int32_t count, char* out);

// ---- uncompressed frames -----------------------------------------------------------
//
// Of an uncompressed video stream (BI_RGB or BI_BITFIELDS) the frame decoder
// hands back each chunk as it stands, behind the stream's format, however few
// bytes the chunk holds: a frame is written only when its chunk holds it whole.

// The bytes of one frame of the video format `format` (`size` bytes, a
// BITMAPINFOHEADER and what follows it): rows padded to 4 bytes, times the
// rows. 0 when the format is not an uncompressed one, or is shorter than a
// BITMAPINFOHEADER.
std::uint64_t UncompressedFrameBytes(const std::uint8_t* format, std::size_t size);

// What a chunk of `chunkBytes` holds of a frame of `frameBytes`: the frame; no
// frame at all, which in AVI is a dropped frame (the frame before it stands);
// or part of one, which is no frame.
enum class FrameChunk { Whole, Dropped, Short };
FrameChunk ClassifyFrameChunk(std::uint64_t chunkBytes, std::uint64_t frameBytes);

// Whether the decoded header `decoded` (a BITMAPINFOHEADER) is in the stream's
// own format `format`: same size, bit depth and compression. For an
// uncompressed stream only such a block is the chunk itself; another format is
// the decoder's conversion of it.
bool DecodedAsStored(const std::uint8_t* decoded, const std::uint8_t* format);

// The bytes of a packed DIB with the header `header`: the header, its colour
// table (biClrUsed entries, or 2^bits up to 8 bits), the three masks of a
// BI_BITFIELDS header of 40 bytes, then `pixelBytes` of pixels.
std::uint64_t PackedDibBytes(const std::uint8_t* header, std::uint64_t pixelBytes);

// Wine's decoder hands an uncompressed frame back behind the stream's format as
// stored, whose colour table has biClrUsed entries; a DIB's readers (the
// system's and the library's own writers) read no more than 2^bits entries of
// a 1-, 4- or 8-bit table, and would take the rest of the table for the pixels.
// CappedTableEntries gives 2^bits for such a header whose biClrUsed is larger,
// and 0 for any other (nothing to change). CapFrameTable copies the frame
// `decoded` into `out` (CappedFrameBytes long) with biClrUsed set to 2^bits, the
// table's first 2^bits entries and the `pixelBytes` of pixels after the whole
// stored table.
std::uint32_t CappedTableEntries(const std::uint8_t* header);
std::uint64_t CappedFrameBytes(const std::uint8_t* header, std::uint64_t pixelBytes);
void CapFrameTable(const std::uint8_t* decoded, std::uint64_t pixelBytes, std::uint8_t* out);

}  // namespace farimg
