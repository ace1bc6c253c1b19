// Files the AVI tools write: what a file looked like before a write, so that a
// failed write removes only what it made, and the temporary file a save is made
// in before it takes the destination's place.
#pragma once

#include <windows.h>

namespace farimg {

// A file's size and times as they stood (or that it did not exist).
struct FileStamp {
    bool exists;
    WIN32_FILE_ATTRIBUTE_DATA data;
};

FileStamp StampOf(const char* path);

// Removes what a failed write left at `path`: an empty or cut file. A file that
// was there before and is unchanged (the write never opened it) stays.
void RemoveFailedWrite(const char* path, const FileStamp& before);

// The reason a write of `needed` bytes at `path` failed, once what it left is
// removed: `error`, the system's, when it gave one; ERROR_DISK_FULL when the
// disk holding `path` has less room than needed (Wine's WriteFile on a full
// disk writes what fits and reports no error); ERROR_WRITE_FAULT otherwise.
DWORD WriteFailure(const char* path, DWORD error, unsigned long long needed);

// A name for the save's own file beside `destination`, in `out` (kPathSize
// bytes): "~farimg-<process>-<n>" with the destination's extension (the AVI
// services pick the file's writer by it), a name no file has. False when no
// such name fits.
bool SaveFileBeside(const char* destination, char* out);

// The same name in the system's temporary folder, with `extension` (".avi",
// or empty), in `out` (kPathSize bytes). False when no such name fits.
bool TempFileNamed(const char* extension, char* out);

}  // namespace farimg
