// The repaired copy of a cut AVI file that the frame export hands to the system's
// AVI services in its place. No windows.h here: this builds natively too, for
// fuzzing.
//
// Wine's AVI reader finds no frame in a file cut inside its movie data or
// without its idx1. The export reads every file whose index or sizes disagree
// with what it holds (those, and one whose idx1 is cut or whose RIFF claims
// more than the file) through a copy that holds what the file really holds:
// its header list, then a movie list of the whole stream chunks of its movie
// data (those of "rec " lists too, in file order), then an idx1 made from those
// chunks (none when there is no chunk), every size that of what the copy holds
// and every stream's length the samples it holds. A chunk the file holds only
// in part is left out, with all that follows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "avi/avi_check.h"

namespace farimg {

// Whether the file needs the copy: its RIFF or movie list runs past its end, or
// it holds no whole idx1 with an entry. False for a file that is no RIFF AVI
// with a header list and movie data.
bool AviNeedsRepair(ByteSource& source);

// Takes the next `size` bytes of the copy; false stops the writing.
using AviByteSink = bool (*)(void* context, const std::uint8_t* bytes, std::uint32_t size);

// Writes the copy to `sink`, in order. False when the file is no RIFF AVI with
// a whole header list (of at most kAviHeaderListCap bytes) and movie data, the
// copy would reach 4 GiB, a read fails or the sink says false.
bool WriteRepairedAvi(ByteSource& source, AviByteSink sink, void* context);

// The AVIIF_KEYFRAME flag of an index entry.
constexpr std::uint32_t kAviKeyFrame = 0x10;

}  // namespace farimg
