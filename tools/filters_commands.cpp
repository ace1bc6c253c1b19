// Graphics filter commands: render.
//
// farimg.exe is the host here: it initialises MagickCore before asking the
// library for an image, writes the image with ImageMagick, and destroys it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <magick/MagickCore.h>

#include "host.h"
#include "filters/metafile_walk.h"
#include "frame/path.h"
#include "frame/whole_file.h"

namespace host {
namespace {

constexpr char kMagickCoreDll[] = "libMagickCore-6.Q8-6.dll";

// MagickCore is loaded when first called (both this program and farimg.dll
// import it that way), so that every other command runs without it. Loaded
// here first from farimg.dll's folder, the later calls find it by name.
bool LoadMagickCore() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(Library(), path, sizeof path);
    if (!n || n >= sizeof path || !farimg::ReplaceFileName(path, sizeof path, kMagickCoreDll)) {
        Fail("render: cannot tell where farimg.dll is");
        return false;
    }
    if (LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) return true;
    Fail("render needs %s and its runtime DLLs beside farimg.dll: %s: %s", kMagickCoreDll, path,
         ErrorText(GetLastError(), path).c_str());
    return false;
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
bool WriteBmp(Image* image, const char* out) {
    static const char kFormat[] = "BMP3:";
    // MagickCore takes file names as UTF-8, as farimg holds them.
    const std::string name = out;
    if (name.size() + sizeof kFormat > sizeof image->filename) {
        Fail("%s: path too long", out);
        return false;
    }
    ImageInfo* info = AcquireImageInfo();
    if (!info) {
        Fail("out of memory");
        return false;
    }
    std::snprintf(image->filename, sizeof image->filename, "%s%s", kFormat, name.c_str());
    std::snprintf(info->filename, sizeof info->filename, "%s%s", kFormat, name.c_str());
    std::snprintf(info->magick, sizeof info->magick, "BMP3");
    std::size_t length = 0;
    ExceptionInfo* exception = AcquireExceptionInfo();
    void* blob = exception ? ImageToBlob(info, image, &length, exception) : nullptr;
    DestroyImageInfo(info);
    if (!blob || length == 0 || !exception || exception->severity >= ErrorException) {
        Fail("%s: not written (%s)", out,
             exception && exception->reason ? exception->reason : "ImageMagick gave no reason");
        if (blob) RelinquishMagickMemory(blob);
        if (exception) DestroyExceptionInfo(exception);
        return false;
    }
    DestroyExceptionInfo(exception);
    bool written = WriteWholeFile(out, blob, length);
    RelinquishMagickMemory(blob);
    return written;
}

int Render(const Arguments& arguments) {
    const char* drawing = arguments.operands[0];
    const char* folder = arguments.operands[1];
    const char* out = arguments.operands[2];
    if (RefuseSameFile(drawing, out)) return kExitFailed;
    auto officeToBitmap = FARIMG(OfficeToBitmap);
    if (!officeToBitmap || Refused(drawing) || !LoadMagickCore()) return kExitFailed;
    const char* drawingName = NameForLibrary(drawing, NameUse::kExisting);
    const char* folderName = drawingName ? NameForLibrary(folder, NameUse::kExisting) : nullptr;
    if (!folderName) return kExitFailed;

    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    MagickCoreGenesis(n && n < sizeof self ? self : nullptr, MagickFalse);
    int status = kExitFailed;
    // The library shows its own warning when no filter of its table fits
    // (answered on the console unless --interactive).
    if (Image* image = officeToBitmap(nullptr, drawingName, folderName)) {
        unsigned long columns = static_cast<unsigned long>(image->columns);
        unsigned long rows = static_cast<unsigned long>(image->rows);
        if (WriteBmp(image, out)) {
            Print("rendered %s: %lu x %lu pixels, written to %s\n", drawing, columns, rows, out);
            status = kExitDone;
        }
        DestroyImage(image);
    } else if (!MessageBoxReportedFailure()) {  // a box of the library says why
        // The canvas limit and the walk of the filter's records refuse
        // silently too.
        Fail("%s: not rendered (no filter for it, its filter could not import it, or its picture is larger than "
             "the canvas limit or has records the system would read past)", drawing);
    }
    MagickCoreTerminus();
    return status;
}

}  // namespace

const Command kFiltersCommands[] = {
    {"render", "DRAWING FILTERDIR OUT.bmp", 3, 3, Render,
     "imports DRAWING with its graphics filter, writes the image", nullptr},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

}  // namespace host
