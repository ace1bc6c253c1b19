// Embedded content commands: xmp, mht.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "host.h"

namespace host {
namespace {

// xmp FILE... [--has]: the packet's bytes on the standard output, unchanged
// (binary mode, so a redirect gives exactly the packet); with --has, whether the
// file holds the packet's opening text. With several files each result comes
// after a line with its file name. Exit status 1 when any file has none.
int XmpOne(char* file, bool has, bool named) {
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
        DWORD attributes = GetFileAttributesA(file);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            Fail("%s: %s", file, ErrorText(attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_ACCESS_DENIED, file).c_str());
        else
            Fail("%s: no XMP packet", file);
        return kExitFailed;
    }
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
    if (named) std::printf("%s:\n", file);
    std::fwrite(buffer.data(), 1, static_cast<std::size_t>(count), stdout);
    if (named) std::fputc('\n', stdout);
    std::fflush(stdout);
    return kExitDone;
}

int Xmp(const Arguments& arguments) {
    bool has = arguments.Has("--has");
    bool named = arguments.operands.size() > 1;
    int status = kExitDone;
    for (char* file : arguments.operands) {
        if (XmpOne(file, has, named) != kExitDone) status = kExitFailed;
        std::fflush(stdout);
        std::fflush(stderr);
    }
    return status;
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
int Mht(const Arguments& arguments) {
    const char* archive = arguments.operands[0];
    char folder[MAX_PATH];
    char ini[MAX_PATH];
    if (!FullPath(arguments.operands[1], folder)) return kExitFailed;
    if (arguments.operands.size() > 2) {
        if (!FullPath(arguments.operands[2], ini)) return kExitFailed;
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
        Fail("%s: %s", archive,
             attributes == INVALID_FILE_ATTRIBUTES ? ErrorText(GetLastError(), archive).c_str() : "is a folder");
        return kExitFailed;
    }
    // The library writes into the folder as it is; it makes none.
    DWORD folderAttributes = GetFileAttributesA(folder);
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Fail("%s: %s", arguments.operands[1],
             folderAttributes == INVALID_FILE_ATTRIBUTES ? "no such folder" : "not a folder");
        return kExitFailed;
    }
    int count = extract(ini, archive, folder);
    for (int i = 0; i < count; ++i) {
        char key[16];
        char path[MAX_PATH];
        std::snprintf(key, sizeof key, "%d", i);
        GetPrivateProfileStringA("FILES", key, "", path, sizeof path, ini);
        std::printf("%s\n", path);
    }
    if (count <= 0) {
        Fail("%s: nothing extracted (no base64 part the library reads, or its lines end in LF only)", archive);
        return kExitFailed;
    }
    std::printf("%d file%s written, listed in %s\n", count, count == 1 ? "" : "s", ini);
    return kExitDone;
}

}  // namespace

const Option kXmpOptions[] = {
    {"--has", nullptr, "whether FILE holds \"<?xpacket begin=\" in its first 15000 bytes", false},
    {nullptr, nullptr, nullptr, false},
};

const Command kExtractCommands[] = {
    {"xmp", "FILE...", 1, kAnyNumber, Xmp, "the XMP packet of a JPEG or TIFF file", kXmpOptions},
    {"mht", "ARCHIVE OUTDIR [INDEX.ini]", 2, 3, Mht, "decodes the base64 parts of an MHT archive", nullptr},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

}  // namespace host
