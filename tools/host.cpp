/*
 * Gives the commands their common ground: messages, tracing, argument lookup, the DLL with its
 * exports, and BMP files held in movable global memory. Exports come through Library, which loads
 * the DLL at first use and keeps the outcome, so a failed load is reported once and later lookups
 * return null without a word. A BMP goes from ReadWholeFile through the checks of LoadBmp to
 * farimg::DescribeBmpFile, whose verdict decides how the block is laid out. Library, Export,
 * ReadWholeFile and LoadBmp print their own message on failure, so a caller adds none.
 */
#include "host.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace host {
namespace {
// Larger files are refused rather than read into memory whole.
constexpr DWORD kMaxInputBytes = 256u * 1024 * 1024;
}

void Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteText(stderr, "farimg: " + FormatList(format, args) + "\n");
    va_end(args);
}

int BadUsage(const char* command, const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteText(stderr, std::string("farimg: ") + command + ": " + FormatList(format, args) + "\n");
    va_end(args);
    return kExitUsage;
}

std::string TraceText(const char* text) { return text ? "\"" + FromAnsi(text) + "\"" : "null"; }

// The whole pointer: unsigned long is 32 bits on 64-bit Windows too.
std::string TracePointer(const void* pointer) {
    return pointer ? Format("0x%08llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)))
                   : "null";
}

void TraceCall(const char* name, const std::vector<std::string>& arguments, const std::string& result, DWORD error) {
    std::string list;
    for (const std::string& argument : arguments) list += (list.empty() ? "" : ", ") + argument;
    Step("%s(%s) = %s, last error %lu", name, list.c_str(), result.c_str(), static_cast<unsigned long>(error));
}

const char* SaveStatusText(unsigned status) {
    switch (status) {
        case 3: return "the picture's memory cannot be locked";
        case 4: return "the file cannot be created or written";
        case 20: return "there is no picture";
        default: return "the library gave an unknown status";
    }
}

void ReportNotWritten(const char* path, unsigned status) {
    // Read before anything else: the formatting and output calls below may change the thread's
    // last error.
    DWORD error = GetLastError();
    if (error == ERROR_INVALID_DATA) {
        Fail("%s: not written: %s: the library refuses the picture", path, SaveStatusText(status));
    } else if (error != ERROR_SUCCESS) {
        Fail("%s: not written: %s: %s", path, SaveStatusText(status), ErrorText(error, path).c_str());
    } else {
        Fail("%s: not written: %s", path, SaveStatusText(status));
    }
}

std::string ErrorText(DWORD error, const char* path) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return "no such file";
    // Opening a folder as a file fails with access denied, which says little; the attributes give
    // the real reason.
    DWORD attributes = path ? FileAttributes(path) : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "is a folder";
    wchar_t text[512] = {};
    // Some system messages hold placeholders such as %1; without the ignore flag the call would
    // look for arguments that are not given.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                             sizeof text / sizeof text[0], nullptr);
    // The system's text ends with a full stop and a line end; the message goes on.
    while (n && (text[n - 1] == L'\n' || text[n - 1] == L'\r' || text[n - 1] == L' ' || text[n - 1] == L'.')) text[--n] = L'\0';
    if (n == 0) return Format("system error %lu", static_cast<unsigned long>(error));
    return Utf8(text);
}

bool ParseNumber(const char* text, long minimum, long maximum, long* value) {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would make a good
    // number fail.
    errno = 0;
    long parsed = std::strtol(text, &end, 10);
    // Refuses overflow, text without digits and anything after the number: "12x" stops at the x.
    // *value then stays untouched.
    if (errno || end == text || *end || parsed < minimum || parsed > maximum) return false;
    *value = parsed;
    return true;
}

bool Arguments::Has(const char* name) const {
    for (const Given& g : options)
        if (std::strcmp(g.name, name) == 0) return true;
    return false;
}

const char* Arguments::Value(const char* name) const {
    // No early return, so the last one wins: "--bits 8 --bits 24" gives "24". Null also stands for
    // a flag given without a value; Has tells the two apart.
    const char* value = nullptr;
    for (const Given& g : options)
        if (std::strcmp(g.name, name) == 0) value = g.value;
    return value;
}

HMODULE Library() {
    static HMODULE module = [] {
        wchar_t path[MAX_PATH];
        DWORD n = GetEnvironmentVariableW(L"FARIMG_DLL", path, MAX_PATH);
        // 0 means unset or empty, MAX_PATH or more that the value did not fit; either way the
        // folder of this program is used.
        if (n == 0 || n >= MAX_PATH) {
            n = GetModuleFileNameW(nullptr, path, MAX_PATH);
            std::wstring self(path, n < MAX_PATH ? n : 0);
            std::size_t cut = self.find_last_of(L"\\/:");
            static const wchar_t kDll[] = L"farimg.dll";
            // The name takes 11 characters with its terminator, so the last separator may stand at
            // index 248 at most. For C:\t\farimg.exe it is at index 4 and the name is written from
            // index 5.
            if (!n || n >= MAX_PATH || cut == std::wstring::npos || cut + 1 + (sizeof kDll / sizeof kDll[0]) > MAX_PATH) {
                Fail("cannot tell where farimg.dll is");
                return static_cast<HMODULE>(nullptr);
            }
            std::wcscpy(path + cut + 1, kDll);
        }
        // A farimg.dll named by FARIMG_DLL finds the DLLs it imports (MagickCore)
        // in its own folder, as it does beside this program.
        HMODULE loaded = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        // Taken at once, since the conversion to UTF-8 may overwrite it.
        const DWORD error = GetLastError();
        const std::string shown = Utf8(path);
        if (!loaded) Fail("cannot load %s: %s", shown.c_str(), ErrorText(error, shown.c_str()).c_str());
        else Step("loaded %s", shown.c_str());
        return loaded;
    }();
    return module;
}

FARPROC Export(const char* name) {
    HMODULE module = Library();
    if (!module) return nullptr;
    FARPROC proc = GetProcAddress(module, name);
    if (!proc) Fail("farimg.dll has no export %s", name);
    return proc;
}

bool ReadWholeFile(const char* name, std::vector<std::uint8_t>* bytes) {
    HANDLE file = CreateFileW(Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Fail("%s: %s", name, ErrorText(GetLastError(), name).c_str());
        return false;
    }
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= kMaxInputBytes;
    if (!ok) Fail("%s: too large or unreadable", name);
    if (ok) {
        bytes->resize(size);
        DWORD got = 0;
        // An empty file counts as read, with no bytes; getting fewer bytes than the size said is
        // an error.
        ok = size == 0 || (ReadFile(file, bytes->data(), size, &got, nullptr) && got == size);
        if (!ok) Fail("%s: read error", name);
    }
    if (ok) Step("read %s: %lu bytes", name, static_cast<unsigned long>(size));
    CloseHandle(file);
    return ok;
}

// Low byte first, as BMP files store numbers: 0x36, 0x04 gives 0x0436, or 1078.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t U32(const std::uint8_t* p) {
    // The top byte is widened first: 0x80 or more shifted by 24 as an int would reach the sign
    // bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

LoadedBmp::~LoadedBmp() {
    if (handle) GlobalFree(handle);
}

bool LoadBmp(const char* name, LoadedBmp* bmp) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(name, &bytes)) return false;
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
        Fail("%s: not a BMP file", name);
        return false;
    }
    // Room for the 14-byte file header and the smallest DIB header, 12 bytes; the reads at offsets
    // 10 and 14 and the subtraction below rely on it.
    if (bytes.size() < 14 + 12) {
        Fail("%s: truncated BMP file (%u bytes)", name, static_cast<unsigned>(bytes.size()));
        return false;
    }
    std::uint32_t headerSize = U32(bytes.data() + 14);
    if (headerSize < 12 || headerSize > bytes.size() - 14) {
        Fail("%s: bad or truncated DIB header (size field %lu)", name, static_cast<unsigned long>(headerSize));
        return false;
    }
    bmp->fileBytes = static_cast<std::uint32_t>(bytes.size());
    bmp->fileOffBits = U32(bytes.data() + 10);
    bmp->why = farimg::DescribeBmpFile(bytes.data(), bytes.size(), &bmp->file);
    // A readable picture: header, masks and table, then the image from bfOffBits.
    const farimg::DibLayout& dib = bmp->file.dib;
    const bool whole = bmp->why == farimg::DibRefusal::kNone;
    bmp->dibBytes = whole ? static_cast<std::uint32_t>(dib.totalBytes) : bmp->fileBytes - 14;
    bmp->handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bmp->dibBytes);
    LockedDib locked(bmp->handle);
    std::uint8_t* block = locked.Bytes();
    if (!block) {
        Fail("%s: out of memory", name);
        return false;
    }
    if (whole) {
        std::memcpy(block, bytes.data() + 14, dib.bitsOffset);
        // Closes the gap: with bitsOffset 1064 the table ends at file offset 14 + 1064 = 1078, and
        // pixels at file offset 1080 still land at 1064 in the block.
        std::memcpy(block + dib.bitsOffset, bytes.data() + bmp->file.offBits, dib.imageSize);
    } else {
        std::memcpy(block, bytes.data() + 14, bmp->dibBytes);
    }
    return true;
}

HANDLE CaptureToDib(HBITMAP bitmap) {
    auto getSystemPalette = FARIMG(GetSystemPalette);
    auto bitmapToDib = FARIMG(BitmapToDIB);
    HANDLE dib = nullptr;
    if (getSystemPalette && bitmapToDib) {
        HPALETTE palette = getSystemPalette();
        dib = bitmapToDib(bitmap, palette);
        if (palette) DeleteObject(palette);
    }
    // Deleted on every path, even when an export is missing, so the caller must not use the bitmap
    // again.
    DeleteObject(bitmap);
    return dib;
}

bool TemporaryFolder(char* folder, DWORD size) {
    std::memset(folder, 0, size);
    HKEY key = nullptr;
    bool configured = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Farandole", 0, KEY_READ, &key) == ERROR_SUCCESS;
    LONG status = ERROR_FILE_NOT_FOUND;
    if (configured) {
        DWORD got = size;  // as the library reads it: the whole buffer, its last byte then zeroed
        status = RegQueryValueExA(key, "pathTemp", nullptr, nullptr, reinterpret_cast<BYTE*>(folder), &got);
        RegCloseKey(key);
    }
    // A registry string may be stored without its terminator, so one is forced before the first
    // character is tested.
    folder[size - 1] = '\0';
    // A value too long for the buffer fails the query, so it too gives the system's path.
    if (status != ERROR_SUCCESS || folder[0] == '\0') GetTempPathA(size, folder);
    return configured;
}

}  // namespace host
