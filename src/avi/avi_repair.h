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

// Whether the export reads a repaired copy of the file: its RIFF runs past the
// file's end, its movie list does, or it has no idx1 it holds whole with an
// entry in it. False for a file that is no RIFF AVI with a header list and
// movie data (the structural check speaks for those).
bool AviNeedsRepair(ByteSource& source);

// Takes the next `size` bytes of the copy; false stops the writing.
using AviByteSink = bool (*)(void* context, const std::uint8_t* bytes, std::uint32_t size);

// Writes the repaired copy of the file to `sink`, in order. Reads nothing but
// the file's headers, its header list, the chunks of its movie data and the
// entries of its idx1, each where the file holds it whole. False when the file
// cannot be read as a RIFF AVI with a header list (of at most
// kAviHeaderListCap bytes, held whole) and movie data, when the copy would
// reach 4 GiB, when a read fails or the sink says false.
bool WriteRepairedAvi(ByteSource& source, AviByteSink sink, void* context);

// The AVIIF_KEYFRAME flag of an index entry.
constexpr std::uint32_t kAviKeyFrame = 0x10;

}  // namespace farimg
