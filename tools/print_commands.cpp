// Printing command: print.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"

namespace host {
namespace {

bool ParseMode(const char* text, int* mode) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < -2147483647L - 1 || value > 2147483647L) return false;
    *mode = static_cast<int>(value);
    return true;
}

// farimg print IN.bmp [--mode N] [--landscape] [--centre]
int Print(char** argv) {
    const char* in = argv[0];
    int mode = 0;         // fill the page width, keeping the proportions
    int orientation = 1;  // the picture's width runs across the page
    int centre = 0;
    for (char** a = argv + 1; *a; ++a) {
        if (std::strcmp(*a, "--mode") == 0 && a[1]) {
            if (!ParseMode(*++a, &mode)) {
                Fail("--mode takes a whole number, not '%s'", *a);
                return kExitUsage;
            }
        } else if (std::strcmp(*a, "--landscape") == 0) {
            orientation = 0;
        } else if (std::strcmp(*a, "--centre") == 0) {
            centre = 1;
        } else {
            Fail("print: unknown option '%s'", *a);
            return kExitUsage;
        }
    }

    auto paletteSize = FARIMG(PaletteSize);
    auto dibToBitmap = FARIMG(DIBtoBitmap);
    auto printDib = FARIMG(MYPrintDIB);
    LoadedBmp bmp;
    if (!paletteSize || !dibToBitmap || !printDib || !LoadBmp(in, &bmp)) return kExitFailed;

    auto* dib = static_cast<LPSTR>(GlobalLock(bmp.handle));
    auto* bytes = reinterpret_cast<const std::uint8_t*>(dib);
    bool infoHeader = U32(bytes) == 40;
    std::uint64_t needed = infoHeader ? DibBytesNeeded(bytes, paletteSize(dib)) : 0;
    GlobalUnlock(bmp.handle);
    if (!infoHeader) {
        Fail("%s: only pictures with a 40-byte header can be printed", in);
        return kExitFailed;
    }
    if (needed > bmp.dibBytes) {
        Fail("%s: truncated: the file holds fewer pixels than its header says", in);
        return kExitFailed;
    }

    // The host prints the bitmap it shows: the DIB made into a screen bitmap.
    HBITMAP bitmap = dibToBitmap(bmp.handle, nullptr);
    if (!bitmap) {
        Fail("%s: no bitmap could be made of it", in);
        return kExitFailed;
    }
    int result = printDib(nullptr, bitmap, mode, orientation, centre);
    DeleteObject(bitmap);
    if (result != 1) {
        Fail("%s: nothing printed (the dialog was cancelled or failed)", in);
        return kExitFailed;
    }
    std::printf("printed %s on one page (mode %d%s%s)\n", in, mode, orientation ? "" : ", landscape",
                centre ? ", centred" : "");
    return kExitDone;
}

}  // namespace

const Command kPrintCommands[] = {
    {"print", "IN.bmp [--mode N] [--landscape] [--centre]", 1, kAnyNumber, Print,
     "prints IN on one page after the print dialog"},
    {nullptr, nullptr, 0, 0, nullptr, nullptr},
};

}  // namespace host
