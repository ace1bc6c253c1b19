// Files written whole or not at all.
#pragma once

#include <windows.h>

#include <cstddef>

namespace farimg {

// A run of bytes of a file, written in order with the others.
struct FilePiece {
    const void* data;
    DWORD size;
};

// Writes the pieces, in order, as the whole contents of the file `path`; gives
// 0 or the system's error, which is also left as the thread's last error.
//
// A name that does not exist yet is created, written and deleted again when
// anything fails. An existing file is replaced: the bytes go to a new file in the
// same folder, which takes the name only once every byte is written and the file
// is closed, so a failed call leaves the old file as it was and no part of the
// new bytes. An existing name that is not a disk file (a device) is written in
// place, as there is nothing to replace; where no file can be made beside an
// existing one (a folder that cannot be written to), the file is written in
// place, which a failed write leaves shorter. A write that takes no byte and
// gives no error counts as a full disk.
DWORD WriteFileWhole(const char* path, const FilePiece* pieces, std::size_t count);

inline DWORD ReplaceFileWhole(const char* path, const void* bytes, DWORD length) {
    const FilePiece piece = {bytes, length};
    return WriteFileWhole(path, &piece, 1);
}

}  // namespace farimg
