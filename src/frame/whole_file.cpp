#include "frame/whole_file.h"

#include "frame/path.h"

namespace farimg {

namespace {

// Writes the pieces in order through `file` and closes it; 0 when every byte was
// written and the close succeeded, else the first error. A short write goes on
// with the rest, so that a full disk gives the system's own error (Wine reports
// some writes on a full disk as done with fewer bytes).
DWORD WriteAndClose(HANDLE file, const FilePiece* pieces, std::size_t count) {
    DWORD error = ERROR_SUCCESS;
    for (std::size_t i = 0; !error && i < count; ++i) {
        const auto* at = static_cast<const BYTE*>(pieces[i].data);
        DWORD left = pieces[i].size;
        while (!error && left > 0) {
            DWORD written = 0;
            if (!WriteFile(file, at, left, &written, nullptr)) error = GetLastError();
            else if (written == 0) error = ERROR_HANDLE_DISK_FULL;  // no byte taken, and no error given
            at += written;
            left -= written;
        }
    }
    if (!CloseHandle(file) && !error) error = GetLastError();
    return error;
}

DWORD Finish(DWORD error) {
    SetLastError(error);
    return error;
}

// Writes into a file created (or emptied) at `path` with `disposition`.
DWORD WriteNew(const char* path, DWORD disposition, const FilePiece* pieces, std::size_t count) {
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    return WriteAndClose(file, pieces, count);
}

// A new file in `folder` (which ends with a backslash, or is empty for the
// current folder) under a name no file has yet, "farXXXX.tmp" as the system's
// temporary names are, open for writing; its name goes to `part`. Made by the
// create itself (CREATE_NEW), where GetTempFileNameA would create, close and
// leave it to be opened again. INVALID_HANDLE_VALUE when none can be made.
HANDLE CreatePart(const char* folder, char* part) {
    const std::size_t length = lstrlenA(folder);
    if (length + sizeof "far0000.tmp" > static_cast<std::size_t>(kPathSize)) return INVALID_HANDLE_VALUE;
    CopyMemory(part, folder, length);
    // The names are tried from a point of the clock on, as the system's are.
    const DWORD start = GetTickCount() ^ GetCurrentProcessId();
    for (DWORD n = 0; n < 0x10000; ++n) {
        wsprintfA(part + length, "far%04X.tmp", static_cast<unsigned>((start + n) & 0xFFFF));
        HANDLE file = CreateFileA(part, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

// How far a replacement went.
enum class Replaced { NoPart, WriteFailed, RenameFailed, Done };

// Writes the pieces into a new file beside `path` that then takes its name;
// the part is gone again unless it did.
DWORD ReplaceBeside(const char* path, const FilePiece* pieces, std::size_t count, Replaced* done) {
    // The folder with its final backslash, or the current folder for a bare
    // name.
    char folder[kPathSize];
    char part[kPathSize];
    const std::size_t cut = static_cast<std::size_t>(PathFileName(path) - path);
    HANDLE file = INVALID_HANDLE_VALUE;
    if (cut < sizeof folder) {
        CopyMemory(folder, path, cut);
        folder[cut] = '\0';
        file = CreatePart(cut ? folder : ".\\", part);
    }
    if (file == INVALID_HANDLE_VALUE) {
        *done = Replaced::NoPart;
        return ERROR_SUCCESS;
    }
    DWORD error = WriteAndClose(file, pieces, count);
    *done = error ? Replaced::WriteFailed : Replaced::Done;
    if (!error && !MoveFileExA(part, path, MOVEFILE_REPLACE_EXISTING)) {
        error = GetLastError();
        *done = Replaced::RenameFailed;
    }
    if (error) DeleteFileA(part);
    return error;
}

}  // namespace

DWORD WriteFileWhole(const char* path, const FilePiece* pieces, std::size_t count) {
    Replaced done = Replaced::NoPart;
    // A disk file that exists and may be written is replaced at once, without
    // the probe below (three calls more). Where its name cannot be taken (the
    // file is in use, say), the probe says what the name is.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY))) {
        const DWORD error = ReplaceBeside(path, pieces, count, &done);
        if (done == Replaced::Done || done == Replaced::WriteFailed) return Finish(error);
    }

    DWORD error = WriteNew(path, CREATE_NEW, pieces, count);
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        // Created here: a failed write takes the file away again.
        if (error) DeleteFileA(path);
        return Finish(error);
    }

    HANDLE existing = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) return Finish(GetLastError());
    if (GetFileType(existing) != FILE_TYPE_DISK) return Finish(WriteAndClose(existing, pieces, count));
    CloseHandle(existing);

    error = ReplaceBeside(path, pieces, count, &done);
    // Where no file can be made beside it, the file is written in place.
    if (done == Replaced::NoPart) return Finish(WriteNew(path, CREATE_ALWAYS, pieces, count));
    return Finish(error);
}

}  // namespace farimg
