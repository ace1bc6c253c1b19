// What the commands of farimg.exe share: the loaded library, messages, and
// pictures read from files as the host holds them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "farimg.h"

namespace host {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// "farimg: <message>" on the standard error stream.
void Fail(const char* format, ...);

// farimg.dll, loaded by path: FARIMG_DLL if set, else beside farimg.exe.
HMODULE Library();

// An export of the library, or null after a message.
FARPROC Export(const char* name);
template <typename Fn>
Fn ExportAs(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(Export(name)));
}
}  // namespace host

// The export `name` typed by its prototype in farimg.h, or null: FARIMG(SaveDIB).
#define FARIMG(name) (::host::ExportAs<decltype(&name)>(#name))

namespace host {

bool ReadWholeFile(const char* name, std::vector<std::uint8_t>* bytes);

std::uint16_t U16(const std::uint8_t* p);
std::uint32_t U32(const std::uint8_t* p);

// A BMP file read into a DIB handle (movable global memory holding the file less
// its 14-byte header), freed when it goes.
struct LoadedBmp {
    HGLOBAL handle = nullptr;
    std::uint32_t dibBytes = 0;
    std::uint32_t fileOffBits = 0;
    LoadedBmp() = default;
    LoadedBmp(const LoadedBmp&) = delete;
    LoadedBmp& operator=(const LoadedBmp&) = delete;
    ~LoadedBmp();
};

// Reads a BMP file; false after a message when it cannot be read, is not a BMP
// file or its DIB header does not fit in it.
bool LoadBmp(const char* name, LoadedBmp* bmp);

// Bytes the library reads from a packed DIB to save, draw or print it: header,
// colour table (paletteSize, as PaletteSize gives it) and image (biSizeImage for
// RLE rows, else the rows the header describes, top-down ones too). Zero for a
// header size other than 40 or 12. The library trusts the header, so the host
// makes sure those bytes exist.
std::uint64_t DibBytesNeeded(const std::uint8_t* dib, WORD paletteSize);

// True when `bmp` holds `needed` DIB bytes; otherwise false after the message
// "NAME: truncated: ...".
bool HoldsDibBytes(const char* name, const LoadedBmp& bmp, std::uint64_t needed);

// The library's temporary folder as the library finds it: "pathTemp" of
// HKCU\Software\Farandole, or the system's temporary path when that value is
// missing or empty. `size` bytes are filled either way; false when the key itself
// is missing (the library then writes no file there).
bool TemporaryFolder(char* folder, DWORD size);

// A capture bitmap as the host keeps it: a DIB handle made by BitmapToDIB with
// the system palette (none on a true-colour display). The bitmap and the
// palette are deleted; null when the library cannot convert it.
HANDLE CaptureToDib(HBITMAP bitmap);

// A command: its name, its operands for the usage text, how many operands it
// takes (kAnyNumber as the most: any number from the least on, the rest checked
// by the command), and what runs it (argv holds just the operands, ended by a
// null pointer). A command may have several entries, one per form.
constexpr int kAnyNumber = -1;
struct Command {
    const char* name;
    const char* operands;
    int leastOperands;
    int mostOperands;
    int (*run)(char** argv);
    const char* summary;
};

// The commands of each subsystem, ended by an entry with a null name.
extern const Command kDibCommands[];
extern const Command kGdiCommands[];
extern const Command kAviCommands[];
extern const Command kExtractCommands[];
extern const Command kFiltersCommands[];
extern const Command kAniCommands[];
extern const Command kCaptureHookCommands[];
extern const Command kHooksCommands[];
extern const Command kPrintCommands[];

}  // namespace host
