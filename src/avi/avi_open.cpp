#include "avi/avi_open.h"

#include <cstring>

#include "frame/path.h"
#include "frame/riff_file.h"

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

}  // namespace

AviSource AviFileSource(HANDLE* file, std::uint64_t size) { return RiffFileSource(file, size); }

AviFault CheckAviPath(const char* path, AviUse use) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return AviFault::Unreadable;
    LARGE_INTEGER size;
    AviFault fault = AviFault::Unreadable;
    if (GetFileSizeEx(file, &size)) {
        fault = CheckAviFile(AviFileSource(&file, static_cast<std::uint64_t>(size.QuadPart)), use);
    }
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return fault;
}

HRESULT OpenCheckedAviFile(PAVIFILE* file, const char* path, AviUse use) {
    *file = nullptr;
    SetLastError(ERROR_SUCCESS);
    const AviFault fault = CheckAviPath(path, use);
    if (fault != AviFault::Accepted) {
        // A file that cannot be opened keeps the system's reason.
        if (fault != AviFault::Unreadable || GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_BAD_FORMAT);
        return AVIERR_BADFORMAT;
    }
    char shortPath[kPathSize];
    const HRESULT opened = AVIFileOpenA(file, PathToOpen(path, shortPath), OF_READ, nullptr);
    if (opened != AVIERR_OK) SetLastError(ERROR_BAD_FORMAT);
    return opened;
}

}  // namespace farimg
