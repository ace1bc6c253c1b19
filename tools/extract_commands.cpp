// Embedded content commands: xmp, mht.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "extract/mht_parts.h"
#include "frame/path.h"
#include "frame_folder.h"
#include "host.h"
#include "interrupt.h"
#include "json.h"

namespace host {
namespace {

// Why `file` cannot be read, or "" when it can: the library's answer for a
// file it cannot open would read as a file without a packet.
std::string Unreadable(const char* file) {
    HANDLE handle =
        CreateFileW(Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const DWORD attributes = FileAttributes(file);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "is a folder";
        return ErrorText(error, file);
    }
    CloseHandle(handle);
    return "";
}

// xmp FILE... [--has]: the packet's bytes on the standard output, unchanged
// (binary mode, so a redirect gives exactly the packet); with --has, whether the
// file holds the packet's opening text. With several files each result comes
// after a line with its file name. Exit status 1 when any file has none, or
// cannot be read. With --json, one object per file instead: its name, and the
// packet as text with its byte count, or whether it holds one, or the error.
int XmpOne(char* file, bool has, bool named, bool json) {
    JsonObject report;
    report.Text("file", file);
    const std::string unreadable = Unreadable(file);
    if (!unreadable.empty()) {
        const std::string error = has ? FailText("%s: cannot be read: %s", file, unreadable.c_str())
                                      : FailText("%s: %s", file, unreadable.c_str());
        if (json) report.Text("error", error).Print();
        return kExitFailed;
    }
    if (has) {
        auto hasXmp = FARIMG(hasXMP);
        const char* fileName = hasXmp ? NameForLibrary(file, NameUse::kExisting) : nullptr;
        if (!fileName) return kExitFailed;
        bool found = hasXmp(fileName) != 0;
        if (json)
            report.Boolean("has", found).Print();
        else
            Print("%s: %s\n", file, found ? "holds an XMP packet" : "no XMP packet");
        return found ? kExitDone : kExitFailed;
    }
    auto xmp = FARIMG(XMP);
    const char* fileName = xmp ? NameForLibrary(file, NameUse::kExisting) : nullptr;
    if (!fileName) return kExitFailed;
    // One byte more than the library ever writes, so a TIFF packet stays terminated.
    std::vector<std::uint8_t> buffer(FARIMG_XMP_CAPACITY + 1);
    int count = xmp(fileName, buffer.data());
    if (count <= 0) {
        const std::string error = FailText("%s: no XMP packet", file);
        if (json) report.Text("error", error).Print();
        return kExitFailed;
    }
    if (json) {
        report.Unsigned("bytes", static_cast<unsigned>(count))
            .Text("packet", std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(count)))
            .Print();
        return kExitDone;
    }
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
    if (named) Out("%s:\n", file);
    OutBytes(buffer.data(), static_cast<std::size_t>(count));
    if (named) Out("\n");
    std::fflush(stdout);
    return kExitDone;
}

int Xmp(const Arguments& arguments) {
    bool has = arguments.Has("--has");
    bool json = arguments.Has("--json");
    bool named = arguments.operands.size() > 1;
    int status = kExitDone;
    for (char* file : arguments.operands) {
        if (XmpOne(file, has, named, json) != kExitDone) status = kExitFailed;
        std::fflush(stdout);
        std::fflush(stderr);
    }
    return status;
}

bool FullPath(const char* path, std::string* full) {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetFullPathNameW(Wide(path).c_str(), MAX_PATH, buffer, nullptr);
    if (n == 0 || n >= MAX_PATH) {
        Fail("%s: path too long or invalid", path);
        return false;
    }
    *full = Utf8(buffer);
    return true;
}

// A full path as the library takes it, in `path` (MAX_PATH bytes).
bool LibraryPath(const std::string& full, NameUse use, char* path) {
    const char* name = NameForLibrary(full.c_str(), use);
    if (!name && use == NameUse::kNew) Fail("%s: not written: %s", full.c_str(), ErrorText(GetLastError(), full.c_str()).c_str());
    if (name && std::strlen(name) >= MAX_PATH) Fail("%s: path too long or invalid", full.c_str());
    if (!name || std::strlen(name) >= MAX_PATH) return false;
    std::strcpy(path, name);
    return true;
}

// The library's walk over an archive, replayed with the library's own naming:
// the path of each part it writes, and what became of the part at which it
// stopped (number `stopAt`), so that the host can say which file failed and why.
struct MhtReplay {
    const char* folder;
    const char* baseName;
    std::int32_t stopAt;
    farimg::MhtNames names;
    std::vector<std::string> paths;
    bool stopped;  // a part `stopAt` exists
    farimg::MhtNaming naming;
    std::string path;  // its path, when it could be formed
};

bool ReplayPart(void* context, const farimg::MhtPartBody& part) {
    auto* replay = static_cast<MhtReplay*>(context);
    char path[farimg::kMhtPathSize] = {};
    farimg::MhtNaming naming =
        farimg::NameMhtPart(&replay->names, replay->folder, replay->baseName, part.number, part.extension, path);
    if (part.number == replay->stopAt) {
        replay->stopped = true;
        replay->naming = naming;
        if (naming == farimg::MhtNaming::Named || naming == farimg::MhtNaming::NameOfAnEarlierPart) replay->path = path;
        return false;
    }
    if (naming != farimg::MhtNaming::Named) return false;
    replay->paths.push_back(path);
    return true;
}

// False when the archive cannot be read here (the listing then comes from the
// index alone).
bool ReplayMht(const char* archive, const char* archiveName, const char* folder, std::int32_t stopAt,
               MhtReplay* replay) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(archive, &bytes) || bytes.size() >= 0x7FFFFFFF) return false;
    farimg::ByteSource text = farimg::MemorySource(bytes.data(), bytes.size());
    char baseName[256];
    farimg::PathBaseName(archiveName, baseName, sizeof baseName);
    *replay = MhtReplay{folder, baseName, stopAt, farimg::MhtNames{}, {}, false, farimg::MhtNaming::Named, {}};
    farimg::WalkMht(text, farimg::MhtPartSink{replay, ReplayPart});
    farimg::FreeMhtNames(&replay->names);
    replay->baseName = nullptr;
    return true;
}

// Why the part at which the extraction ended was not written. A part the
// library could not name ends the extraction by its rules; one whose file could
// not be written is a failure.
void SayWhereTheExtractionEnded(const char* archive, const MhtReplay& replay, DWORD error, bool* failed) {
    const int number = static_cast<int>(replay.stopAt);
    switch (replay.naming) {
        case farimg::MhtNaming::PathTooLong:
            Fail("%s: part %d not extracted: its path would be longer than %d characters; the extraction ends there",
                 archive, number, static_cast<int>(farimg::kMhtPathSize - 1));
            break;
        case farimg::MhtNaming::NameOfAnEarlierPart:
            Fail("%s: not written: as the file system stores it, part %d's name is that of an earlier part, which "
                 "is not written over; the extraction ends there", Shown(replay.path.c_str()).c_str(), number);
            break;
        case farimg::MhtNaming::NoMemory:
            Fail("%s: part %d not extracted: out of memory", archive, number);
            *failed = true;
            break;
        case farimg::MhtNaming::Named:
            Fail("%s: not written: %s", Shown(replay.path.c_str()).c_str(),
                 ErrorText(error, Shown(replay.path.c_str()).c_str()).c_str());
            *failed = true;
            break;
    }
}

// Whether a file can be made in `folder` (UTF-8): one made there for the question,
// of a name no file has, goes again as it is closed. False after the line
// naming the folder and the system's reason, which is then not the archive's
// fault.
bool FolderWritable(const char* folder) {
    DWORD error = ERROR_FILE_EXISTS;
    for (unsigned n = 0; n < 100 && error == ERROR_FILE_EXISTS; ++n) {
        const std::wstring probe =
            Wide(Format("%s\\~farimg-%lu-%u.tmp", folder, static_cast<unsigned long>(GetCurrentProcessId()), n));
        if (probe.size() >= MAX_PATH) return true;  // the library says why
        HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        error = GetLastError();
    }
    // Wine reports a file system that takes no new file of that name as
    // missing the file.
    const std::string why = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                                ? "it takes no new file"
                                : ErrorText(error, nullptr);
    Fail("%s: the folder cannot be written: %s", folder, why.c_str());
    return false;
}

// mht ARCHIVE OUTDIR [INDEX.ini]: the index defaults to OUTDIR\index.ini. Both
// are made full paths first: the system would put a bare INI name in the
// Windows folder, and the index lists the files by the folder given. Each file
// written is printed; the index is named only when it lists them all.
int Mht(const Arguments& arguments) {
    const char* archive = arguments.operands[0];
    std::string folderPath;
    std::string iniPath;
    char folder[MAX_PATH];
    char ini[MAX_PATH];
    if (!FullPath(arguments.operands[1], &folderPath)) return kExitFailed;
    if (arguments.operands.size() > 2 && !FullPath(arguments.operands[2], &iniPath)) return kExitFailed;
    auto extract = FARIMG(extract_from_mht);
    if (!extract) return kExitFailed;
    DWORD attributes = FileAttributes(archive);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Fail("%s: %s", archive,
             attributes == INVALID_FILE_ATTRIBUTES ? ErrorText(GetLastError(), archive).c_str() : "is a folder");
        return kExitFailed;
    }
    // The library writes into the folder as it is; it makes none.
    DWORD folderAttributes = FileAttributes(folderPath.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Fail("%s: %s", arguments.operands[1],
             folderAttributes == INVALID_FILE_ATTRIBUTES ? "no such folder" : "not a folder");
        return kExitFailed;
    }
    if (!FolderWritable(folderPath.c_str())) return kExitFailed;
    const char* archiveName = NameForLibrary(archive, NameUse::kExisting);
    if (!archiveName || !LibraryPath(folderPath, NameUse::kExisting, folder)) return kExitFailed;
    if (!iniPath.empty()) {
        if (!LibraryPath(iniPath, NameUse::kNew, ini)) return kExitFailed;
    } else {
        int n = std::snprintf(ini, sizeof ini, "%s\\index.ini", folder);
        if (n < 0 || n >= static_cast<int>(sizeof ini)) {
            Fail("%s: folder path too long", folderPath.c_str());
            return kExitFailed;
        }
    }
    // An interrupt ends the command once the library's extraction has
    // returned: it writes each part's file whole or not at all.
    DeferInterrupts deferred;
    int count = extract(ini, archiveName, folder);
    const DWORD error = GetLastError();
    MhtReplay replay;
    const bool replayed = count >= 0 && ReplayMht(archive, archiveName, folder, count, &replay);
    int listed = 0;
    for (int i = 0; i < count; ++i) {
        char key[16];
        char path[MAX_PATH];
        std::snprintf(key, sizeof key, "%d", i);
        GetPrivateProfileStringA("FILES", key, "", path, sizeof path, ini);
        const bool known = replayed && static_cast<std::size_t>(i) < replay.paths.size();
        if (known ? replay.paths[static_cast<std::size_t>(i)] == path : path[0] != '\0') ++listed;
        Print("%s\n", Shown(known ? replay.paths[static_cast<std::size_t>(i)].c_str() : path).c_str());
    }
    std::fflush(stdout);
    bool failed = false;
    if (replayed && replay.stopped) SayWhereTheExtractionEnded(archive, replay, error, &failed);
    if (count <= 0) {
        if (!replayed || !replay.stopped)
            Fail("%s: nothing extracted (no part whose Content-Transfer-Encoding is base64)", archive);
        return kExitFailed;
    }
    if (listed < count) {
        Print("%d file%s written\n", count, count == 1 ? "" : "s");
        std::fflush(stdout);
        Fail("%s: the index could not be written: it lists %d of the %d files", Shown(ini).c_str(), listed, count);
        return kExitFailed;
    }
    Print("%d file%s written, listed in %s\n", count, count == 1 ? "" : "s", Shown(ini).c_str());
    return failed ? kExitFailed : kExitDone;
}

}  // namespace

const Option kXmpOptions[] = {
    {"--has", nullptr, "whether FILE holds \"<?xpacket begin=\" in its first 15000 bytes", false},
    {"--json", nullptr, "one JSON object per FILE on the standard output: file, bytes and packet (or has), error",
     false},
    {nullptr, nullptr, nullptr, false},
};

const Command kExtractCommands[] = {
    {"xmp", "FILE...", 1, kAnyNumber, Xmp, "the XMP packet of a JPEG or TIFF file", kXmpOptions},
    {"mht", "ARCHIVE OUTDIR [INDEX.ini]", 2, 3, Mht, "decodes the base64 parts of an MHT archive", nullptr},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

}  // namespace host
