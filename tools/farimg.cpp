// farimg.exe: a command-line host for farimg.dll. Like the real host it loads the
// library by path (farimg.dll beside this program, or the file named by the
// FARIMG_DLL environment variable) and calls its exports through GetProcAddress.
//
//   farimg info FILE.bmp              header fields as the library computes them
//   farimg resave IN.bmp OUT.bmp      writes IN again through SaveDIB
//   farimg palette IN.bmp OUT.pal     writes IN's colour table through WriteDIBPalette
//
// Exit status: 0 done, 1 the operation failed, 2 bad arguments.
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "farimg.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Larger files are refused rather than read into memory whole.
constexpr DWORD kMaxInputBytes = 256u * 1024 * 1024;

// Takes a printf format and ends the line itself, so callers pass no newline. Arguments are
// evaluated before anything is written, so a GetLastError() passed here still belongs to the call
// that failed.
void Fail(const char* format, ...) {
    std::fputs("farimg: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

int Usage() {
    std::fputs(
        "usage: farimg info FILE.bmp\n"
        "       farimg resave IN.bmp OUT.bmp\n"
        "       farimg palette IN.bmp OUT.pal\n",
        stderr);
    return kExitUsage;
}

// The exports this host calls, looked up once.
struct Library {
    // Keeps the function pointers below valid: they point into this module, so it may be freed
    // only after the last call through them.
    HMODULE module = nullptr;
    // The pointer types are taken from the declarations in farimg.h, so a changed prototype there
    // reaches the calls here. decltype does not evaluate its operand, so naming a function this
    // way needs no import library.
    decltype(&DIBNumColors) dibNumColors = nullptr;
    decltype(&PaletteSize) paletteSize = nullptr;
    decltype(&FindDIBBits) findDibBits = nullptr;
    decltype(&SaveDIB) saveDib = nullptr;
    decltype(&WriteDIBPalette) writeDibPalette = nullptr;
};

// Fn is deduced from the field passed in, so the cast always matches the field's type. The field
// is overwritten even on failure, then with null.
template <typename Fn>
bool Bind(HMODULE module, const char* name, Fn* fn) {
    *fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!*fn) Fail("farimg.dll has no export %s", name);
    return *fn != nullptr;
}

bool LoadFarimg(Library* lib) {
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("FARIMG_DLL", path, sizeof path);
    // 0 means the variable is unset or empty. A result of at least the buffer size means the value
    // did not fit and `path` is not usable. Both cases fall back to the program's own folder.
    if (n == 0 || n >= sizeof path) {
        n = GetModuleFileNameA(nullptr, path, sizeof path);
        // A result equal to the buffer size means the name was cut, so it counts as failure too.
        if (n == 0 || n >= sizeof path) {
            Fail("cannot find the folder of farimg.exe");
            return false;
        }
        char* slash = std::strrchr(path, '\\');
        const char kName[] = "farimg.dll";
        // Length of the folder part with its backslash, which is where the DLL's name goes. For
        // C:\t\farimg.exe the last backslash is at index 4, so folder is 5 and the name overwrites
        // farimg.exe. With no backslash it is 0 and the bare name remains.
        std::size_t folder = slash ? static_cast<std::size_t>(slash - path + 1) : 0;
        // sizeof kName is 11, the terminator included, so the check and the memcpy below both
        // cover the closing null.
        if (folder + sizeof kName > sizeof path) {
            Fail("path of farimg.dll too long");
            return false;
        }
        std::memcpy(path + folder, kName, sizeof kName);
    }
    lib->module = LoadLibraryA(path);
    if (!lib->module) {
        Fail("cannot load %s (error %lu)", path, GetLastError());
        return false;
    }
    // The chain stops at the first missing export, so one message is printed and the later
    // pointers stay null. The caller must not use `lib` after false.
    return Bind(lib->module, "DIBNumColors", &lib->dibNumColors) &&
           Bind(lib->module, "PaletteSize", &lib->paletteSize) &&
           Bind(lib->module, "FindDIBBits", &lib->findDibBits) &&
           Bind(lib->module, "SaveDIB", &lib->saveDib) &&
           Bind(lib->module, "WriteDIBPalette", &lib->writeDibPalette);
}

// Replaces the contents of `bytes` with the whole file. Every failure prints its own message, so
// callers just return.
bool ReadWholeFile(const char* name, std::vector<std::uint8_t>* bytes) {
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Fail("%s: cannot open (error %lu)", name, GetLastError());
        return false;
    }
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    // A nonzero high part means 4 GB or more, which the low part alone would hide.
    // INVALID_FILE_SIZE lies above the limit anyway, so no GetLastError() check is needed to tell
    // it from a real size.
    bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= kMaxInputBytes;
    if (!ok) Fail("%s: too large or unreadable", name);
    if (ok) {
        bytes->resize(size);
        DWORD got = 0;
        // An empty file counts as read without calling ReadFile, since an empty vector may have no
        // buffer; LoadBmp then rejects it by its length. Comparing `got` with `size` turns a short
        // read into an error.
        ok = size == 0 || (ReadFile(file, bytes->data(), size, &got, nullptr) && got == size);
        if (!ok) Fail("%s: read error", name);
    }
    CloseHandle(file);
    return ok;
}

// Little-endian and byte by byte, so `p` needs no alignment: 28 00 00 00 (hex) gives 40. The top
// byte is widened to unsigned before the shift, because a shift by 24 as int could run into the
// sign bit. The caller must make sure four bytes exist.
std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// A BMP file read into a DIB handle, as the host holds pictures.
struct LoadedBmp {
    // Owned here and freed by the destructor. Pass this struct by pointer: a copy would free the
    // same handle twice.
    HGLOBAL handle = nullptr;
    std::uint32_t dibBytes = 0;  // bytes of the DIB (the file less its 14-byte header)
    // The pixel offset the file itself states, counted from the start of the file. It is printed
    // by Info and not checked against the data.
    std::uint32_t fileOffBits = 0;
    ~LoadedBmp() {
        if (handle) GlobalFree(handle);
    }
};

bool LoadBmp(const char* name, LoadedBmp* bmp) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(name, &bytes)) return false;
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
        Fail("%s: not a BMP file", name);
        return false;
    }
    // 14 bytes of file header plus 12 of the smallest DIB header. This makes the reads at offsets
    // 10 and 14 below valid and keeps size() - 14 from wrapping.
    if (bytes.size() < 14 + 12) {
        Fail("%s: truncated BMP file (%u bytes)", name, static_cast<unsigned>(bytes.size()));
        return false;
    }
    std::uint32_t headerSize = U32(bytes.data() + 14);
    // The stated header must lie wholly within the file, so later code that has seen a size of 40
    // may read any field of that header unchecked. A 54-byte file, for example, allows a header of
    // at most 40 bytes.
    if (headerSize < 12 || headerSize > bytes.size() - 14) {
        Fail("%s: bad or truncated DIB header (size field %lu)", name,
             static_cast<unsigned long>(headerSize));
        return false;
    }
    bmp->dibBytes = static_cast<std::uint32_t>(bytes.size() - 14);
    bmp->fileOffBits = U32(bytes.data() + 10);
    // A movable block has no fixed address: each user locks it for a pointer and drops that
    // pointer at the unlock. From here on the struct's destructor frees it, on error paths too.
    bmp->handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bmp->dibBytes);
    if (!bmp->handle) {
        Fail("%s: out of memory", name);
        return false;
    }
    void* dib = GlobalLock(bmp->handle);
    std::memcpy(dib, bytes.data() + 14, bmp->dibBytes);
    GlobalUnlock(bmp->handle);
    return true;
}

// Bytes the library reads from the DIB to save it: header, colour table, image.
// The library trusts the header, so the host makes sure they exist.
std::uint64_t BytesNeededToSave(const std::uint8_t* dib, WORD paletteSize) {
    // The offsets used here are those of the 40-byte header, so the caller must have checked that
    // size first.
    std::uint32_t compression = U32(dib + 16);
    std::uint64_t image;
    if (compression == BI_RLE8 || compression == BI_RLE4) {
        // Run-length data has no length that follows from width and height, so the header's image
        // size field is taken.
        image = U32(dib + 20);
    } else {
        std::int32_t height = static_cast<std::int32_t>(U32(dib + 8));
        // A negative height marks a top-down picture with as many rows. Widening to 64 bits before
        // negating keeps the lowest 32-bit value from overflowing.
        std::uint64_t rows = height < 0 ? 0 - static_cast<std::int64_t>(height) : height;
        std::uint64_t rowBits = static_cast<std::uint64_t>(U16(dib + 14)) * U32(dib + 4);
        // Each row is padded to a multiple of 4 bytes. At 24 bits and width 5 a row has 120 bits:
        // (120 + 31) / 32 gives 4 units, so 16 bytes, and 3 rows take 48.
        image = ((rowBits + 31) / 32) * 4 * rows;
    }
    return 40 + static_cast<std::uint64_t>(paletteSize) + image;
}

const char* CompressionName(std::uint32_t c) {
    switch (c) {
        case BI_RGB: return "BI_RGB";
        case BI_RLE8: return "BI_RLE8";
        case BI_RLE4: return "BI_RLE4";
        case BI_BITFIELDS: return "BI_BITFIELDS";
        default: return "other";
    }
}

// Prints header fields beside the library's own results. Unlike Resave and Palette it does not
// require the colour table or the pixels to be present, so a file cut after its header is still
// described.
int Info(const Library& lib, const char* name) {
    LoadedBmp bmp;
    if (!LoadBmp(name, &bmp)) return kExitFailed;
    auto* dib = static_cast<LPSTR>(GlobalLock(bmp.handle));
    auto* bytes = reinterpret_cast<const std::uint8_t*>(dib);
    std::uint32_t headerSize = U32(bytes);
    bool infoHeader = headerSize == 40;
    if (!infoHeader && bmp.dibBytes < 12) {
        GlobalUnlock(bmp.handle);
        return kExitFailed;
    }
    // The 40-byte header holds signed 32-bit sizes, and the cast keeps a negative height visible.
    // Any other header size takes the core layout, with unsigned 16-bit sizes at offsets 4 and 6,
    // and the output says so.
    long width = infoHeader ? static_cast<std::int32_t>(U32(bytes + 4)) : U16(bytes + 4);
    long height = infoHeader ? static_cast<std::int32_t>(U32(bytes + 8)) : U16(bytes + 6);
    unsigned bitCount = infoHeader ? U16(bytes + 14) : U16(bytes + 10);
    WORD colours = lib.dibNumColors(dib);
    WORD palette = lib.paletteSize(dib);
    // Counted from the start of the DIB, whereas the file's own offset includes the 14-byte file
    // header: 40 here matches 54 in the file.
    std::uintptr_t offset = static_cast<std::uintptr_t>(lib.findDibBits(dib) - dib);

    std::printf("file:           %s\n", name);
    std::printf("header size:    %lu%s\n", static_cast<unsigned long>(headerSize),
                infoHeader ? "" : " (read as a core header)");
    std::printf("width:          %ld\n", width);
    std::printf("height:         %ld%s\n", height, height < 0 ? " (top-down)" : "");
    std::printf("bit count:      %u\n", bitCount);
    // The core layout has no compression or image size field, so these offsets are read for the
    // 40-byte header alone.
    if (infoHeader) {
        std::uint32_t compression = U32(bytes + 16);
        std::printf("compression:    %lu (%s)\n", static_cast<unsigned long>(compression),
                    CompressionName(compression));
        std::printf("image size:     %lu\n", static_cast<unsigned long>(U32(bytes + 20)));
    }
    std::printf("colours:        %u\n", colours);
    std::printf("palette size:   %u\n", palette);
    std::printf("pixel offset:   %lu (in the file: %lu)\n", static_cast<unsigned long>(offset),
                static_cast<unsigned long>(bmp.fileOffBits));
    GlobalUnlock(bmp.handle);
    return 0;
}

int Resave(const Library& lib, const char* in, const char* out) {
    LoadedBmp bmp;
    if (!LoadBmp(in, &bmp)) return kExitFailed;
    auto* dib = static_cast<LPSTR>(GlobalLock(bmp.handle));
    auto* bytes = reinterpret_cast<const std::uint8_t*>(dib);
    bool infoHeader = U32(bytes) == 40;
    std::uint64_t needed = infoHeader ? BytesNeededToSave(bytes, lib.paletteSize(dib)) : 0;
    // Unlocked before the checks so that each return leaves the lock balanced. `dib` and `bytes`
    // must not be used below; SaveDIB is given the handle.
    GlobalUnlock(bmp.handle);
    if (!infoHeader) {
        Fail("%s: only DIBs with a 40-byte header can be saved", in);
        return kExitFailed;
    }
    // Only a shortage is refused; extra bytes after the image are accepted.
    if (needed > bmp.dibBytes) {
        Fail("%s: truncated: the picture needs %llu bytes after the file header, the file has %lu", in,
             static_cast<unsigned long long>(needed), static_cast<unsigned long>(bmp.dibBytes));
        return kExitFailed;
    }
    WORD status = lib.saveDib(bmp.handle, const_cast<LPSTR>(out));
    if (status != 0) {
        Fail("%s: not written (status %u)", out, status);
        return kExitFailed;
    }
    // The size is worked out from the header, not measured on the new file: 40 bytes of header and
    // 48 of pixels without a palette give 102.
    std::printf("saved %s as %s: %llu bytes\n", in, out, static_cast<unsigned long long>(14 + needed));
    return 0;
}

int Palette(const Library& lib, const char* in, const char* out) {
    LoadedBmp bmp;
    if (!LoadBmp(in, &bmp)) return kExitFailed;
    auto* dib = static_cast<LPSTR>(GlobalLock(bmp.handle));
    std::uint32_t headerSize = U32(reinterpret_cast<const std::uint8_t*>(dib));
    WORD colours = lib.dibNumColors(dib);
    GlobalUnlock(bmp.handle);
    // The library reads 3-byte entries after a 12-byte header, 4-byte ones after 40 bytes.
    std::uint64_t needed = headerSize == 12 ? 12 + 3ull * colours : 40 + 4ull * colours;
    // With 256 colours this asks for 1064 bytes after a 40-byte header, or 780 after a 12-byte
    // one. The pixels are not needed here, so their absence is no error.
    if (needed > bmp.dibBytes) {
        Fail("%s: truncated: %u colours need %llu bytes after the file header, the file has %lu", in,
             colours, static_cast<unsigned long long>(needed), static_cast<unsigned long>(bmp.dibBytes));
        return kExitFailed;
    }
    // Removes an older file first, since one of the expected size left in place would pass the
    // check below as newly written. The result is ignored because usually there may be nothing to
    // delete.
    DeleteFileA(out);
    lib.writeDibPalette(bmp.handle, const_cast<LPSTR>(out));
    // WriteDIBPalette reports nothing: the file it leaves tells.
    WIN32_FILE_ATTRIBUTE_DATA written;
    // Success means the file exists with exactly the expected length: 1052 bytes for 256 colours.
    // The contents are not compared.
    if (!GetFileAttributesExA(out, GetFileExInfoStandard, &written) || written.nFileSizeHigh != 0 ||
        written.nFileSizeLow != 28 + 4u * colours) {
        Fail("%s: not written", out);
        return kExitFailed;
    }
    std::printf("wrote the %u colours of %s to %s: %u bytes\n", colours, in, out, 28 + 4u * colours);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    int operands = argc - 2;
    // Fixes the operand count for each command, so the dispatch below can use argv[2] and argv[3]
    // without further checks. It comes before the library is loaded, so a usage error is reported
    // even without the DLL.
    bool known = (command == "info" && operands == 1) || (command == "resave" && operands == 2) ||
                 (command == "palette" && operands == 2);
    if (!known) {
        if (command != "info" && command != "resave" && command != "palette")
            Fail("unknown command '%s'", argv[1]);
        else
            Fail("wrong number of arguments for '%s'", argv[1]);
        return Usage();
    }

    Library lib;
    if (!LoadFarimg(&lib)) return kExitFailed;
    int status;
    if (command == "info")
        status = Info(lib, argv[2]);
    else if (command == "resave")
        status = Resave(lib, argv[2], argv[3]);
    else
        status = Palette(lib, argv[2], argv[3]);
    // Comes after the command has returned, because its calls go through pointers into this
    // module. The picture's memory is already freed by then, as each command's LoadedBmp is local
    // to it.
    FreeLibrary(lib.module);
    return status;
}
