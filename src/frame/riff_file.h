// A file open for reading, read as a RiffSource: the system's side of the RIFF
// reader, for the ANI and AVI readers alike.
#pragma once

#include <windows.h>

#include <cstdint>

#include "frame/riff.h"

namespace farimg {

// The file `*file` (which must outlive the source) of `size` bytes; each read
// moves the file pointer to its offset first.
RiffSource RiffFileSource(HANDLE* file, std::uint64_t size);

}  // namespace farimg
