#include "avi/avi_open.h"

#include <cstring>

#include "avi/avi_fault_text.h"
#include "avi/avi_files.h"
#include "avi/avi_repair.h"
#include "frame/path.h"
#include "frame/file_source.h"
#include "frame/refusal.h"

namespace farimg {
namespace {

// Wine's AVIFileOpenA page-faults or hangs on a file whose name (its last path
// component) is 56 characters or more; 55 work, and so does the 8.3 short name
// of a longer one. Such a path is handed over as its short path; when the
// system has none, as it stands. A path of 260 characters or more is no ANSI
// path at all: it goes as it stands and the system refuses it.
constexpr std::size_t kLongestAviFileName = 55;

const char* PathToOpen(const char* path, char* shortPath) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    const std::size_t length = std::strlen(path);
    if (std::strlen(name) <= kLongestAviFileName || length >= static_cast<std::size_t>(kPathSize)) return path;
    DWORD n = GetShortPathNameA(path, shortPath, kPathSize);
    return n > 0 && n < static_cast<DWORD>(kPathSize) ? shortPath : path;
}

// AVIFileOpenA of a file the check has let through.
HRESULT OpenAcceptedAviFile(PAVIFILE* file, const char* path) {
    char shortPath[kPathSize];
    const HRESULT opened = AVIFileOpenA(file, PathToOpen(path, shortPath), OF_READ, nullptr);
    if (opened != AVIERR_OK) SetLastError(ERROR_BAD_FORMAT);
    return opened;
}

bool WriteToFile(void* context, const std::uint8_t* bytes, std::uint32_t size) {
    DWORD written = 0;
    return WriteFile(*static_cast<HANDLE*>(context), bytes, size, &written, nullptr) && written == size;
}

// The repaired copy of the file open as `file` (of `size` bytes), written to a
// new file of the system's temporary folder whose path goes to `copy`; false,
// with `copy` empty and nothing left behind, when it cannot be made whole.
bool MakeRepairedCopy(HANDLE* file, std::uint64_t size, char* copy) {
    copy[0] = '\0';
    if (!TempFileNamed(".avi", copy)) {
        copy[0] = '\0';
        return false;
    }
    HANDLE out = CreateFileA(copy, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        copy[0] = '\0';
        return false;
    }
    FileByteSource in(file, size);
    bool made = WriteRepairedAvi(in.source, WriteToFile, &out);
    if (!CloseHandle(out)) made = false;
    if (!made) {
        DeleteFileA(copy);
        copy[0] = '\0';
    }
    return made;
}

// The structural check of the file at `path`. Where `copy` is given (kPathSize
// bytes) it holds the repaired copy's path once the call returns: made for an
// accepted file that needs one, else empty.
AviFault CheckPath(const char* path, AviUse use, char* copy) {
    if (copy) copy[0] = '\0';
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return AviFault::Unreadable;
    LARGE_INTEGER size;
    AviFault fault = AviFault::Unreadable;
    if (GetFileSizeEx(file, &size)) {
        const auto bytes = static_cast<std::uint64_t>(size.QuadPart);
        FileByteSource in(&file, bytes);
        fault = CheckAviFile(in.source, use);
        if (copy && fault == AviFault::Accepted && AviNeedsRepair(in.source)) MakeRepairedCopy(&file, bytes, copy);
    }
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return fault;
}

// Whether the check let the file at `path` through. A file refused leaves
// ERROR_BAD_FORMAT as the thread's last error; one that cannot be opened keeps
// the system's reason. A refusal of a file the host named (`recorded`) is the
// last refusal, with its reason.
bool Accepted(AviFault fault, const char* path, bool recorded) {
    if (fault == AviFault::Accepted) return true;
    if (fault != AviFault::Unreadable || GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_BAD_FORMAT);
    if (recorded) RecordRefusal(path, AviFaultText(fault));
    return false;
}

// OpenCheckedAviFile; the repaired copy's refusal (`recorded` false) is no
// refusal of the host's file.
HRESULT OpenChecked(PAVIFILE* file, const char* path, AviUse use, bool recorded) {
    *file = nullptr;
    SetLastError(ERROR_SUCCESS);
    if (!Accepted(CheckPath(path, use, nullptr), path, recorded)) return AVIERR_BADFORMAT;
    return OpenAcceptedAviFile(file, path);
}

}  // namespace

AviFault CheckAviPath(const char* path, AviUse use) { return CheckPath(path, use, nullptr); }

HRESULT OpenCheckedAviFile(PAVIFILE* file, const char* path, AviUse use) { return OpenChecked(file, path, use, true); }

HRESULT OpenExportAviFile(ExportAviFile* e, const char* path) {
    e->file = nullptr;
    SetLastError(ERROR_SUCCESS);
    if (!Accepted(CheckPath(path, AviUse::Export, e->copy), path, true)) return AVIERR_BADFORMAT;
    // The copy is checked as any file is before the system reads it; where it
    // cannot be opened, the file is read as it stands.
    if (e->copy[0] && OpenChecked(&e->file, e->copy, AviUse::Export, false) == AVIERR_OK) return AVIERR_OK;
    ReleaseExportAviFile(e);
    SetLastError(ERROR_SUCCESS);
    return OpenAcceptedAviFile(&e->file, path);
}

void ReleaseExportAviFile(ExportAviFile* e) {
    if (e->file) AVIFileRelease(e->file);
    e->file = nullptr;
    if (e->copy[0]) DeleteFileA(e->copy);
    e->copy[0] = '\0';
}

}  // namespace farimg
