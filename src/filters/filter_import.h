// Importing a drawing through a graphics import filter module (.flt): finding
// the module for the file's extension, loading it, calling its entry points,
// and handing back the metafile it made.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace farimg {

// The file record (FILESPEC) a filter's import entry reads: zero but for the path.
// Bytes only, so the same 272 bytes on every architecture.
struct FilterFileSpec {
    std::uint8_t reserved[8];
    char path[260];  // short (8.3) form when the system gives one, NUL-terminated
    std::uint8_t trailer[4];
};
static_assert(sizeof(FilterFileSpec) == 272, "the filter reads 272 bytes");

// The picture a filter fills in: a handle, then 32-bit fields in the natural
// alignment of the architecture. On x86-64 the handle takes 8 bytes and the
// record ends padded to the handle's alignment, so a 64-bit filter writes 32
// bytes where a 32-bit one writes 24.
struct FilterPicture {
    HANDLE metafile;  // HMETAFILE, or a movable global block of metafile bytes
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
    std::uint32_t unitsPerInch;
};
#ifdef _WIN64
static_assert(sizeof(FilterPicture) == 32 && offsetof(FilterPicture, left) == 8 &&
                  offsetof(FilterPicture, unitsPerInch) == 24,
              "a 64-bit filter writes 32 bytes: the handle, five 32-bit fields and 4 bytes of padding");
#else
static_assert(sizeof(FilterPicture) == 24 && offsetof(FilterPicture, left) == 4 &&
                  offsetof(FilterPicture, unitsPerInch) == 20,
              "the filter writes 24 bytes");
#endif

// Statuses of ImportWithFilter besides the filter's own (0 is done).
constexpr std::int32_t kRegisteredFilterUnavailable = 5301;
constexpr std::int32_t kFixedFilterUnavailable = -1;
// The path has no form that fits the file record (FilterFileSpec): no filter
// is called, and no message is shown.
constexpr std::int32_t kPathDoesNotFit = -2;

// The entry points of a filter module; each takes four arguments (32-bit each
// on i686; handles and pointers are 64-bit on x86-64).
using GetFilterInfoProc = int(WINAPI*)(int version, char* iniSection, HANDLE* preferences, DWORD reserved);
using GetFilterPrefProc = int(WINAPI*)(HINSTANCE instance, HWND parent, HANDLE preferences, DWORD reserved);
using ImportGrProc = int(WINAPI*)(HDC dc, FilterFileSpec* file, FilterPicture* picture, HANDLE preferences);

// Export names tried for each entry point, in order, each list ended by null.
extern const char* const kGetFilterInfoNames[];
extern const char* const kGetFilterPrefNames[];
extern const char* const kImportGrNames[];

// The address of the first name of `names` that `module` exports, or null.
FARPROC GetFilterEntryPoint(HMODULE module, const char* const* names);

// Looks `extension` (with or without its dot) up among the import filters
// registered under HKLM; on success stores the filter's "Path" value in `path`
// (`size` bytes, always terminated) and returns 1, else 0 with `path` empty.
int FindRegisteredFilter(const char* extension, char* path, DWORD size);

// Imports the drawing at `path` with the filter its extension names. Returns
// ImportGr's own status (0: `picture` holds the picture, now the caller's),
// 5301 when no registered filter could import it (".ccx", ".cdr", ".mix"; no
// message), or -1 after the warning "<path>\nCannot find external components!"
// when the built-in table has no usable filter, or kPathDoesNotFit. `picture` must not be null on
// the built-in table's route.
std::int32_t ImportWithFilter(HWND owner, const char* path, const char* folder, FilterPicture* picture,
                              BOOL showPreferences, HWND preferencesParent);

}  // namespace farimg
