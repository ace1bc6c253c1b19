// Opening an AVI or WAV file for the AVI tools: the structural check first, then
// the system's AVI file services.
#pragma once

#include <windows.h>
#include <vfw.h>

#include "avi/avi_check.h"

namespace farimg {

// A file open for reading (`*file`, which must outlive the source) of `size`
// bytes, read as an AviSource.
AviSource AviFileSource(HANDLE* file, std::uint64_t size);

// The structural check of the file at `path` (see avi_check.h); Unreadable when
// the file cannot be opened for reading.
AviFault CheckAviPath(const char* path, AviUse use);

// AVIFileOpenA for reading, after the check: a refused file gives
// AVIERR_BADFORMAT and never reaches the system.
HRESULT OpenCheckedAviFile(PAVIFILE* file, const char* path, AviUse use);

}  // namespace farimg
