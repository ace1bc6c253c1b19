// Header fields of an AVI file written by the save: the audio stream lengths
// against the samples its movie chunks hold, and the main header's frame time
// against the first video stream. No windows.h here: this builds natively too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "avi/avi_check.h"

namespace farimg {

// A 32-bit field of the file that does not hold what it should: its file
// offset and the value it should hold (a stream header's dwLength, the main
// header's dwMicroSecPerFrame).
struct AviLengthFix {
    std::uint64_t offset;
    std::uint32_t length;
};

// A fix (at most `capacity`) for each audio stream of fixed sample size whose
// strh dwLength is not the samples its movie chunks hold; how many, or -1 when
// the file is no RIFF AVI with a header list and movie data.
int FindAudioLengthFixes(ByteSource& source, AviLengthFix* fixes, int capacity);
// The same over a file held in memory.
int FindAudioLengthFixesInBytes(const std::uint8_t* data, std::size_t size, AviLengthFix* fixes, int capacity);

// 1,000,000 * scale / rate rounded to the nearest microsecond, at most
// 0xFFFFFFFF; 0 for a rate of 0.
std::uint32_t MicrosecondsPerFrame(std::uint32_t scale, std::uint32_t rate);

// What the avih dwMicroSecPerFrame of a file is found to hold.
enum class FrameTime {
    Right,       // the right time, or none can be given (a first video stream of rate 0)
    Wrong,       // another value: the fix gives the right one
    Unreadable,  // the file cannot be read as a RIFF AVI with an avih, a header list and movie data
};

// The avih dwMicroSecPerFrame against the first video stream's frame time (0
// without video); `fix` is set only when it is Wrong.
FrameTime FindFrameTimeFix(ByteSource& source, AviLengthFix* fix);
FrameTime FindFrameTimeFixInBytes(const std::uint8_t* data, std::size_t size, AviLengthFix* fix);

// Both in one walk: the audio length fixes (at most `capacity` - 1), then the
// frame time fix; how many, or -1 as above (or when `capacity` is below 1).
int FindHeaderFixes(ByteSource& source, AviLengthFix* fixes, int capacity);

}  // namespace farimg
