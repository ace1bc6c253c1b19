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

// length * multiplier - 1 in 32-bit arithmetic: the largest index the progress
// announces. A file of length 0 gives -1.
std::int32_t FrameCount(std::uint32_t length, std::int32_t multiplier);

// The indices an export walks and the file number each one is written under.
// Both bounds -1 select every frame, 0 to count - 1, each written under its own
// index; any other pair is the range [first, end), written from 0 up.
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

}  // namespace farimg
