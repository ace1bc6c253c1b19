// The frame layer at the system's edge: frames read from the open ANI file,
// written as cursor files into the temporary folder, cached, and made into
// cursor handles.
#pragma once

#include <windows.h>

#include "ani/icon_frame.h"
#include "frame/riff.h"

namespace farimg {

// Reads the `size` data bytes of an "icon" chunk at `offset` (not its pad byte).
// Copy-out mode (`bytesOut` not null): on success *bytesOut receives a copy of
// the bytes from the process heap (the caller frees it with HeapFree on
// GetProcessHeap()) and *lengthOut the size; the result is always null.
// Caching mode: writes the frame file into `folder` (the temporary folder; null
// when there is none, which fails the frame), then yields the cached record
// equal to the frame, or the frame as a new cache record; null on failure. When
// the frame file is not written and *frameFileError is still 0, it receives the
// system's error.
IconFrame* ReadIconFrame(ByteSource& source, std::uint64_t offset, std::uint32_t size, const char* aniPath,
                         const char* folder, BYTE** bytesOut, DWORD* lengthOut, DWORD* frameFileError);

// The cursor or icon handle for the directory entry that best suits the display,
// or null; sets the frame's hot spot fields.
HICON CreateFrameCursor(IconFrame* frame);

}  // namespace farimg
