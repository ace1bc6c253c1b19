// Graphics filter commands: render.
//
// farimg.exe is the host here: it initialises MagickCore before asking the
// library for an image, writes the image with ImageMagick, and destroys it.
#include <cstdio>
#include <cstring>

#include <magick/MagickCore.h>

#include "host.h"

namespace host {
namespace {

// Writes `image` to `out` as a Windows 3 BMP file (40-byte header), the kind
// the host's own BMP commands read.
bool WriteBmp(Image* image, const char* out) {
    static const char kFormat[] = "BMP3:";
    if (std::strlen(out) + sizeof kFormat > sizeof image->filename) {
        Fail("%s: path too long", out);
        return false;
    }
    ImageInfo* info = AcquireImageInfo();
    if (!info) {
        Fail("out of memory");
        return false;
    }
    std::snprintf(image->filename, sizeof image->filename, "%s%s", kFormat, out);
    std::snprintf(info->filename, sizeof info->filename, "%s%s", kFormat, out);
    bool written = WriteImage(info, image) != MagickFalse && image->exception.severity < ErrorException;
    if (!written)
        Fail("%s: not written (%s)", out,
             image->exception.reason ? image->exception.reason : "ImageMagick gave no reason");
    DestroyImageInfo(info);
    return written;
}

int Render(char** argv) {
    const char* drawing = argv[0];
    const char* folder = argv[1];
    const char* out = argv[2];
    auto officeToBitmap = FARIMG(OfficeToBitmap);
    if (!officeToBitmap) return kExitFailed;

    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    MagickCoreGenesis(n && n < sizeof self ? self : nullptr, MagickFalse);
    int status = kExitFailed;
    // The library shows its own warning when no filter of its table fits.
    if (Image* image = officeToBitmap(nullptr, drawing, folder)) {
        unsigned long columns = static_cast<unsigned long>(image->columns);
        unsigned long rows = static_cast<unsigned long>(image->rows);
        if (WriteBmp(image, out)) {
            std::printf("rendered %s: %lu x %lu pixels, written to %s\n", drawing, columns, rows, out);
            status = kExitDone;
        }
        DestroyImage(image);
    } else {
        Fail("%s: not rendered (no filter for it, or its filter could not import it)", drawing);
    }
    MagickCoreTerminus();
    return status;
}

}  // namespace

const Command kFiltersCommands[] = {
    {"render", "DRAWING FILTERDIR OUT.bmp", 3, 3, Render,
     "imports DRAWING with its graphics filter and writes the image as a BMP file"},
    {nullptr, nullptr, 0, 0, nullptr, nullptr},
};

}  // namespace host
