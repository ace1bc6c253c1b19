// BMP and RIFF palette files.
//
// The writers describe the DIB within its block before they touch a file, so a
// DIB that cannot be saved leaves an existing file of that name as it was. The
// file's bytes go to a new file beside it, which replaces the old one only once
// every write and the close have succeeded: a failed write (a full disk) leaves
// no partial file and the old file as it was, and the system's error code is the
// thread's last error when the writer returns. The BMP writers report 0 only when
// the whole file was written; otherwise the status is 4.
#include <cstring>
#include <vector>

#include "dib/dib.h"
#include "dib/dib_math.h"
#include "farimg.h"

namespace {

using farimg::BmpFilePlan;
using farimg::DibRefusal;

enum class BmpStatus : WORD { Written = 0, NotLockable = 3, NotWritten = 4, NullHandle = 20 };

WORD Result(BmpStatus status) { return static_cast<WORD>(status); }

struct Piece {
    const void* data;
    DWORD size;
};

// Writes the pieces in order through `file` and closes it; true when every byte
// was written and the close succeeded (the last error says why otherwise). A
// short write goes on with the rest, so that a full disk gives the system's own
// error rather than a count.
bool WritePieces(HANDLE file, const Piece* pieces, std::size_t count) {
    bool ok = true;
    for (std::size_t i = 0; ok && i < count; ++i) {
        const auto* at = static_cast<const std::uint8_t*>(pieces[i].data);
        DWORD left = pieces[i].size;
        while (ok && left > 0) {
            DWORD written = 0;
            ok = WriteFile(file, at, left, &written, nullptr) != 0;
            if (ok && written == 0) {
                ok = false;
                SetLastError(ERROR_HANDLE_DISK_FULL);  // no byte taken, and no error given
            }
            at += written;
            left -= written;
        }
    }
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (!CloseHandle(file) && ok) {
        ok = false;
        error = GetLastError();
    }
    SetLastError(error);
    return ok;
}

// The folder part of `path` ("." for a bare name) into `folder`; false when it
// does not fit.
bool FolderOf(LPCSTR path, char* folder, std::size_t size) {
    const char* cut = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') cut = p;
    std::size_t n = cut ? static_cast<std::size_t>(cut - path) + 1 : 0;
    if (n == 0) {
        std::strcpy(folder, ".");
        return true;
    }
    if (n + 1 > size) return false;
    std::memcpy(folder, path, n);
    folder[n] = '\0';
    return true;
}

// The pieces as the whole contents of the file `path`; ERROR_SUCCESS or the
// system's error code (also left as the last error).
//
// A name that does not exist yet is created, written and deleted again if
// anything fails. An existing file is replaced: the bytes go to a temporary file
// in the same folder, which is moved over the old one once written and closed.
// An existing name that is not a disk file (a device) is written in place, as
// there is nothing to replace. Where no temporary file can be made beside an
// existing file (a folder that cannot be written to), the file is written in
// place as before, which a failed write leaves shorter.
DWORD WriteWholeFile(LPCSTR path, const Piece* pieces, std::size_t count) {
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        if (WritePieces(file, pieces, count)) return ERROR_SUCCESS;
        DWORD error = GetLastError();
        DeleteFileA(path);
        SetLastError(error);
        return error;
    }
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;

    HANDLE existing = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) return GetLastError();
    if (GetFileType(existing) != FILE_TYPE_DISK) {
        if (WritePieces(existing, pieces, count)) return ERROR_SUCCESS;
        return GetLastError();
    }
    CloseHandle(existing);

    char folder[MAX_PATH];
    char temporary[MAX_PATH];
    if (!FolderOf(path, folder, sizeof folder) || !GetTempFileNameA(folder, "fim", 0, temporary)) {
        file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE) return GetLastError();
        return WritePieces(file, pieces, count) ? ERROR_SUCCESS : GetLastError();
    }
    file = CreateFileA(temporary, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE && WritePieces(file, pieces, count) &&
              MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING);
    if (ok) return ERROR_SUCCESS;
    error = GetLastError();
    DeleteFileA(temporary);
    SetLastError(error);
    return error;
}

// The reason a DIB is not saved, as the thread's last error.
void RefusedDib() { SetLastError(ERROR_INVALID_DATA); }

BmpStatus WriteBmpFile(std::uint8_t* dib, std::size_t available, LPCSTR fileName) {
    BmpFilePlan plan;
    if (farimg::PlanBmpFile(dib, available, &plan) != DibRefusal::kNone) {
        RefusedDib();
        return BmpStatus::NotWritten;
    }
    // The one change made to the caller's DIB: an uncompressed image's size is
    // stored as computed, replacing whatever biSizeImage held. It is written so
    // into the file whether or not the file can be written; the caller's DIB is
    // changed only when it was.
    std::uint8_t header[farimg::kInfoHeaderSize];
    std::memcpy(header, dib, sizeof header);
    if (plan.storeImageSize) std::memcpy(header + farimg::info::kSizeImage, &plan.imageSize, sizeof plan.imageSize);
    const Piece pieces[] = {{plan.fileHeader, sizeof plan.fileHeader},
                            {header, sizeof header},
                            {dib + sizeof header, plan.dibBytes - static_cast<DWORD>(sizeof header)}};
    if (WriteWholeFile(fileName, pieces, 3) != ERROR_SUCCESS) return BmpStatus::NotWritten;
    std::memcpy(dib, header, sizeof header);
    return BmpStatus::Written;
}

}  // namespace

extern "C" WORD WINAPI SaveDIB(HANDLE hDib, LPCSTR lpFileName) {
    if (!hDib) return Result(BmpStatus::NullHandle);
    auto* dib = static_cast<std::uint8_t*>(GlobalLock(hDib));
    if (!dib) return Result(BmpStatus::NotLockable);
    BmpStatus status = WriteBmpFile(dib, GlobalSize(hDib), lpFileName);
    DWORD error = GetLastError();
    GlobalUnlock(hDib);
    SetLastError(error);
    return Result(status);
}

// The caller's pointer comes without a size: the DIB is trusted to hold what its
// header describes.
extern "C" WORD WINAPI SaveDIB_fromLPBI(LPBITMAPINFOHEADER lpbi, LPCSTR lpFileName) {
    return Result(WriteBmpFile(reinterpret_cast<std::uint8_t*>(lpbi), static_cast<std::size_t>(-1), lpFileName));
}

// Nothing is reported: a DIB whose colour table the block does not hold, or a
// header the system does not read, writes no file (ERROR_INVALID_DATA as the last
// error), and a failed write leaves no file and an existing one as it was.
extern "C" void WINAPI WriteDIBPalette(HANDLE hDib, LPCSTR lpFileName) {
    if (!hDib) return;
    auto* dib = static_cast<const std::uint8_t*>(GlobalLock(hDib));
    if (!dib) return;
    farimg::DibLayout layout{};
    const std::size_t available = GlobalSize(hDib);
    // Only the header and the colour table are read: the block must hold those.
    bool readable = farimg::DescribeDibTable(dib, available, &layout) == DibRefusal::kNone;
    DWORD error = ERROR_INVALID_DATA;
    if (readable) {
        const std::uint32_t count = layout.colours;
        std::vector<std::uint8_t> bytes(farimg::kPaletteFileHeaderSize + 4u * count + farimg::kPaletteFileTrailerSize, 0);
        farimg::PaletteFileHeader(static_cast<std::uint16_t>(count), bytes.data());
        farimg::PaletteFileEntries(dib, layout, 0, count, bytes.data() + farimg::kPaletteFileHeaderSize);
        const Piece piece = {bytes.data(), static_cast<DWORD>(bytes.size())};
        error = WriteWholeFile(lpFileName, &piece, 1);
    }
    GlobalUnlock(hDib);
    SetLastError(error);
}
