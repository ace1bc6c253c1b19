// The audio stream lengths of an AVI file written by the save, against the
// samples its movie chunks hold. No windows.h here: this builds natively too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "avi/avi_check.h"

namespace farimg {

// A stream header whose dwLength is not the samples its stream holds: the
// file offset of that dwLength and the count it should hold.
struct AviLengthFix {
    std::uint64_t offset;
    std::uint32_t length;
};

// For every audio stream ("auds") of the RIFF AVI file with a fixed sample size,
// the samples its movie chunks ("NNwb", also inside "rec " lists) hold: their
// bytes over dwSampleSize. Each stream whose strh dwLength says otherwise gets
// a fix in `fixes` (at most `capacity`); returns how many, or -1 when the file
// cannot be read as a RIFF AVI with a header list and movie data.
int FindAudioLengthFixes(const AviSource& source, AviLengthFix* fixes, int capacity);
// The same over a file held in memory.
int FindAudioLengthFixesInBytes(const std::uint8_t* data, std::size_t size, AviLengthFix* fixes, int capacity);

}  // namespace farimg
