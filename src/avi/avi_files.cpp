#include "avi/avi_files.h"

#include <cstdio>
#include <cstring>

#include "frame/path.h"

namespace farimg {
namespace {

bool SameTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Size and write time: reading or opening a file without writing changes
// neither.
bool SameStamp(const FileStamp& a, const FileStamp& b) {
    if (a.exists != b.exists) return false;
    // Neither file exists, so the attribute data means nothing and is not compared.
    if (!a.exists) return true;
    return a.data.nFileSizeHigh == b.data.nFileSizeHigh && a.data.nFileSizeLow == b.data.nFileSizeLow &&
           SameTime(a.data.ftLastWriteTime, b.data.ftLastWriteTime) &&
           SameTime(a.data.ftCreationTime, b.data.ftCreationTime);
}

}  // namespace

FileStamp StampOf(const char* path) {
    FileStamp stamp = {};
    stamp.exists = GetFileAttributesExA(path, GetFileExInfoStandard, &stamp.data) != FALSE;
    return stamp;
}

void RemoveFailedWrite(const char* path, const FileStamp& before) {
    // `before` must be taken ahead of the write. A file absent then and present now differs, so it
    // goes.
    if (!SameStamp(before, StampOf(path))) DeleteFileA(path);
}

DWORD WriteFailure(const char* path, DWORD error, unsigned long long needed) {
    // ERROR_WRITE_FAULT says no more than no error at all, so both go on to the disk check.
    if (error != ERROR_SUCCESS && error != ERROR_WRITE_FAULT) return error;
    char folder[kPathSize];
    const std::size_t length = std::strlen(path);
    ULARGE_INTEGER room = {};
    if (length < sizeof folder) {
        std::memcpy(folder, path, length + 1);
        if (ReplaceFileName(folder, sizeof folder, "") &&
            GetDiskFreeSpaceExA(folder[0] ? folder : nullptr, &room, nullptr, nullptr) && room.QuadPart < needed)
            return ERROR_DISK_FULL;
    }
    return ERROR_WRITE_FAULT;
}

bool SaveFileBeside(const char* destination, char* out) {
    const std::size_t length = std::strlen(destination);
    if (length >= static_cast<std::size_t>(kPathSize)) return false;
    const char* extension = PathExtension(destination);
    for (unsigned n = 0; n < 100; ++n) {
        char name[kPathSize];
        const int written = std::snprintf(name, sizeof name, "~farimg-%lu-%u%s", GetCurrentProcessId(), n, extension);
        if (written < 0 || written >= kPathSize) return false;
        // Each round starts again from `destination`, as the previous one replaced the name in
        // `out`.
        std::memcpy(out, destination, length + 1);
        if (!ReplaceFileName(out, kPathSize, name)) return false;
        if (GetFileAttributesA(out) == INVALID_FILE_ATTRIBUTES) return true;
    }
    return false;
}

bool TempFileNamed(const char* extension, char* out) {
    char folder[kPathSize];
    const DWORD n = GetTempPathA(sizeof folder, folder);
    const std::size_t extensionLength = std::strlen(extension);
    // A name beside "<folder>x<extension>" is a name of the folder that no file has.
    if (n == 0 || n + 1 + extensionLength + 1 > sizeof folder) return false;
    // The 'x' overwrites the terminator at folder[n]; with ".avi" the path ends in "x.avi".
    folder[n] = 'x';
    std::memcpy(folder + n + 1, extension, extensionLength + 1);
    return SaveFileBeside(folder, out);
}

}  // namespace farimg
