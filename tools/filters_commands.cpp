// Graphics filter commands: render.
//
// farimg.exe is the host here: it initialises MagickCore before asking the
// library for an image, writes the image with ImageMagick, and destroys it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host.h"
#include "filters/magickcore_binding.h"
#include "filters/metafile_walk.h"
#include "frame/whole_file.h"

namespace host {
namespace {

// The MagickCore functions render calls as the library's host: one row each.
#define FARIMG_RENDER_MAGICKCORE(ROW) \
    ROW(AcquireExceptionInfo)         \
    ROW(AcquireImageInfo)             \
    ROW(DestroyExceptionInfo)         \
    ROW(DestroyImage)                 \
    ROW(DestroyImageInfo)             \
    ROW(ImageToBlob)                  \
    ROW(MagickCoreGenesis)            \
    ROW(MagickCoreTerminus)           \
    ROW(RelinquishMagickMemory)

struct RenderMagickCore {
    FARIMG_MAGICKCORE_TABLE(FARIMG_RENDER_MAGICKCORE)
};

// MagickCore is loaded and bound by render only (as farimg.dll binds it at
// its first image), so that every other command runs without it. Loaded from
// farimg.dll's folder, where the library finds the same module.
bool LoadMagickCore(RenderMagickCore* magick) {
    char path[MAX_PATH];
    HMODULE module = farimg::LoadMagickCoreBeside(Library(), path);
    if (!path[0]) {
        Fail("render: cannot tell where farimg.dll is");
        return false;
    }
    if (!module) {
        Fail("render needs %s and its runtime DLLs beside farimg.dll: %s: %s", farimg::kMagickCoreDll, path,
             ErrorText(GetLastError(), path).c_str());
        return false;
    }
    if (const char* missing = farimg::BindMagickCore(module, magick)) {
        Fail("render: %s has no %s: another MagickCore than the one farimg.dll is built for", path, missing);
        return false;
    }
    return true;
}

// A metafile the library would refuse, said as such: cut before its
// end-of-file record (its filter would read past the end and give a partial
// or empty picture), or with records the system would read past. The library
// walks the records its filter hands back the same way and gives no image;
// here the reason reaches the user. A file that is no metafile is the filter's
// to judge.
bool Refused(const char* drawing) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(drawing, &bytes)) return true;
    farimg::MetafileWalk walk = farimg::WalkMetafileFile(bytes.data(), bytes.size());
    if (walk.fault == farimg::MetafileFault::NotMetafile) return false;
    if (farimg::MetafileFileCut(walk)) {
        Fail("%s: truncated: its metafile records need at least %llu bytes, the file holds %llu", drawing,
             static_cast<unsigned long long>(walk.needed), static_cast<unsigned long long>(walk.held));
        return true;
    }
    if (walk.fault == farimg::MetafileFault::None) return false;
    char reason[256];
    farimg::DescribeMetafileFault(walk, reason, sizeof reason);
    Fail("%s: refused: %s", drawing, reason);
    return true;
}

// Writes `bytes` to `out` whole, as the library writes its files: a failed
// write (a full disk) leaves no partial file and a file that was there before
// as it was. False after a message that names the file and the system's reason.
bool WriteWholeFile(const char* out, const void* bytes, std::size_t size) {
    const char* outName = NameForLibrary(out, NameUse::kNew);
    DWORD error = !outName          ? GetLastError()
                  : size > MAXDWORD ? ERROR_FILE_TOO_LARGE
                                    : farimg::ReplaceFileWhole(outName, bytes, static_cast<DWORD>(size));
    if (error != ERROR_SUCCESS) {
        Fail("%s: not written: %s", out, ErrorText(error, out).c_str());
        return false;
    }
    return true;
}

// Writes `image` to `out` as a Windows 3 BMP file (40-byte header), the kind
// the host's own BMP commands read. ImageMagick makes the file's bytes in
// memory; the file itself is written here, where every write is checked.
bool WriteBmp(const RenderMagickCore& magick, Image* image, const char* out) {
    static const char kFormat[] = "BMP3:";
    // MagickCore takes file names as UTF-8, as farimg holds them.
    const std::string name = out;
    if (name.size() + sizeof kFormat > sizeof image->filename) {
        Fail("%s: path too long", out);
        return false;
    }
    ImageInfo* info = magick.AcquireImageInfo();
    if (!info) {
        Fail("out of memory");
        return false;
    }
    std::snprintf(image->filename, sizeof image->filename, "%s%s", kFormat, name.c_str());
    std::snprintf(info->filename, sizeof info->filename, "%s%s", kFormat, name.c_str());
    std::snprintf(info->magick, sizeof info->magick, "BMP3");
    std::size_t length = 0;
    ExceptionInfo* exception = magick.AcquireExceptionInfo();
    void* blob = exception ? magick.ImageToBlob(info, image, &length, exception) : nullptr;
    magick.DestroyImageInfo(info);
    if (!blob || length == 0 || !exception || exception->severity >= ErrorException) {
        Fail("%s: not written (%s)", out,
             exception && exception->reason ? exception->reason : "ImageMagick gave no reason");
        if (blob) magick.RelinquishMagickMemory(blob);
        if (exception) magick.DestroyExceptionInfo(exception);
        return false;
    }
    magick.DestroyExceptionInfo(exception);
    bool written = WriteWholeFile(out, blob, length);
    magick.RelinquishMagickMemory(blob);
    return written;
}

int Render(const Arguments& arguments) {
    const char* drawing = arguments.operands[0];
    const char* folder = arguments.operands[1];
    const char* out = arguments.operands[2];
    if (RefuseSameFile(drawing, out)) return kExitFailed;
    auto officeToBitmap = FARIMG(OfficeToBitmap);
    RenderMagickCore magick;
    if (!officeToBitmap || Refused(drawing) || !LoadMagickCore(&magick)) return kExitFailed;
    const char* drawingName = NameForLibrary(drawing, NameUse::kExisting);
    const char* folderName = drawingName ? NameForLibrary(folder, NameUse::kExisting) : nullptr;
    if (!folderName) return kExitFailed;

    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    magick.MagickCoreGenesis(n && n < sizeof self ? self : nullptr, MagickFalse);
    int status = kExitFailed;
    // The library shows its own warning when no filter of its table fits
    // (answered on the console unless --interactive).
    if (Image* image = officeToBitmap(nullptr, drawingName, folderName)) {
        unsigned long columns = static_cast<unsigned long>(image->columns);
        unsigned long rows = static_cast<unsigned long>(image->rows);
        if (WriteBmp(magick, image, out)) {
            Print("rendered %s: %lu x %lu pixels, written to %s\n", drawing, columns, rows, out);
            status = kExitDone;
        }
        magick.DestroyImage(image);
    } else if (!MessageBoxReportedFailure()) {  // a box of the library says why
        // The canvas limit and the walk of the filter's records refuse
        // silently too.
        Fail("%s: not rendered (no filter for it, its filter could not import it, or its picture is larger than "
             "the canvas limit or has records the system would read past)", drawing);
    }
    magick.MagickCoreTerminus();
    return status;
}

}  // namespace

const Command kFiltersCommands[] = {
    {"render", "DRAWING FILTERDIR OUT.bmp", 3, 3, Render,
     "imports DRAWING with its graphics filter, writes the image", nullptr},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

}  // namespace host
