#include "frame/whole_file.h"

#include "frame/path.h"

namespace farimg {

namespace {

// Writes and closes `file`; 0 or the first error met.
DWORD WriteAndClose(HANDLE file, const void* bytes, DWORD length) {
    DWORD written = 0;
    DWORD error = 0;
    if (length && !WriteFile(file, bytes, length, &written, nullptr)) error = GetLastError();
    else if (written != length) error = ERROR_DISK_FULL;  // no room for the rest
    if (!CloseHandle(file) && !error) error = GetLastError();
    return error;
}

}  // namespace

DWORD ReplaceFileWhole(const char* path, const void* bytes, DWORD length) {
    // The folder without its final backslash unless it is a drive's root (the
    // temporary name takes folders of up to 246 characters), or the current
    // folder for a bare name.
    char folder[kPathSize];
    std::size_t cut = static_cast<std::size_t>(PathFileName(path) - path);
    if (cut >= sizeof folder) return ERROR_FILENAME_EXCED_RANGE;
    if (cut > 1 && path[cut - 2] != ':') --cut;
    CopyMemory(folder, path, cut);
    folder[cut] = '\0';
    char part[kPathSize];
    if (!GetTempFileNameA(cut ? folder : ".", "far", 0, part)) return GetLastError();
    HANDLE file = CreateFileA(part, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : WriteAndClose(file, bytes, length);
    if (!error && !MoveFileExA(part, path, MOVEFILE_REPLACE_EXISTING)) error = GetLastError();
    if (error) DeleteFileA(part);
    return error;
}

}  // namespace farimg
