// Files written whole or not at all.
#pragma once

#include <windows.h>

namespace farimg {

// Writes `length` bytes as the file `path` and gives 0, or the system's error.
// The bytes go into a new file of the same folder first, which takes the name
// only once every byte is written and the file is closed: a failed call leaves
// no part of the bytes behind, and a file that had the name before stays as it
// was. A short write is reported as ERROR_DISK_FULL.
DWORD ReplaceFileWhole(const char* path, const void* bytes, DWORD length);

}  // namespace farimg
