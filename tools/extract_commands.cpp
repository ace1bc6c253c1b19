// Embedded content commands: xmp, mht.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "host.h"

namespace host {
namespace {

// xmp [--has] FILE: the packet's bytes on the standard output, unchanged (binary
// mode, so a redirect gives exactly the packet); with --has, whether the file
// holds the packet's opening text. Exit status 1 when there is none.
int Xmp(char** argv) {
    bool has = argv[1] != nullptr;
    if (has && std::strcmp(argv[0], "--has") != 0) {
        Fail("'xmp' takes FILE or --has FILE");
        return kExitUsage;
    }
    char* file = has ? argv[1] : argv[0];
    if (has) {
        auto hasXmp = FARIMG(hasXMP);
        if (!hasXmp) return kExitFailed;
        bool found = hasXmp(file) != 0;
        std::printf("%s: %s\n", file, found ? "holds an XMP packet" : "no XMP packet");
        return found ? kExitDone : kExitFailed;
    }
    auto xmp = FARIMG(XMP);
    if (!xmp) return kExitFailed;
    // One byte more than the library ever writes, so a TIFF packet stays terminated.
    std::vector<std::uint8_t> buffer(FARIMG_XMP_CAPACITY + 1);
    int count = xmp(file, buffer.data());
    if (count <= 0) {
        Fail("%s: no XMP packet", file);
        return kExitFailed;
    }
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(buffer.data(), 1, static_cast<std::size_t>(count), stdout);
    std::fflush(stdout);
    return kExitDone;
}

bool FullPath(const char* path, char* full) {
    DWORD n = GetFullPathNameA(path, MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH) {
        Fail("%s: path too long or invalid", path);
        return false;
    }
    return true;
}

// mht ARCHIVE OUTDIR [INDEX.ini]: the index defaults to OUTDIR\index.ini. Both
// are made full paths first: the system would put a bare INI name in the
// Windows folder, and the index lists the files by the folder given.
int Mht(char** argv) {
    const char* archive = argv[0];
    char folder[MAX_PATH];
    char ini[MAX_PATH];
    if (!FullPath(argv[1], folder)) return kExitFailed;
    if (argv[2]) {
        if (!FullPath(argv[2], ini)) return kExitFailed;
    } else {
        int n = std::snprintf(ini, sizeof ini, "%s\\index.ini", folder);
        if (n < 0 || n >= static_cast<int>(sizeof ini)) {
            Fail("%s: folder path too long", folder);
            return kExitFailed;
        }
    }
    auto extract = FARIMG(extract_from_mht);
    if (!extract) return kExitFailed;
    DWORD attributes = GetFileAttributesA(archive);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Fail("%s: cannot open", archive);
        return kExitFailed;
    }
    int count = extract(ini, const_cast<LPSTR>(archive), folder);
    for (int i = 0; i < count; ++i) {
        char key[16];
        char path[MAX_PATH];
        std::snprintf(key, sizeof key, "%d", i);
        GetPrivateProfileStringA("FILES", key, "", path, sizeof path, ini);
        std::printf("%s\n", path);
    }
    std::printf("%d file%s written%s%s\n", count, count == 1 ? "" : "s", count ? ", listed in " : "",
                count ? ini : "");
    return kExitDone;
}

}  // namespace

const Command kExtractCommands[] = {
    {"xmp", "[--has] FILE", 1, 2, Xmp, "the XMP packet of a JPEG or TIFF file (--has: any file)"},
    {"mht", "ARCHIVE OUTDIR [INDEX.ini]", 2, 3, Mht, "decodes the base64 parts of an MHT archive"},
    {nullptr, nullptr, 0, 0, nullptr, nullptr},
};

}  // namespace host
