// Animated-cursor commands: ani FILE.ani [--first OUT.cur].
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/path.h"
#include "frame/whole_file.h"
#include "host.h"

namespace host {
namespace {

// The title and author as the library keeps them: the first 80 bytes of the
// last "INAM" and "IART" of the file's "INFO" lists, up to their first zero byte.
void FindTexts(const std::vector<std::uint8_t>& file, std::string* title, std::string* author) {
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        std::uint32_t size = U32(&file[at + 4]);
        std::size_t end = at + 8 + static_cast<std::size_t>(size);
        if (end > file.size() || end < at) end = file.size();
        if (std::memcmp(&file[at], "LIST", 4) == 0 && at + 12 <= end && std::memcmp(&file[at + 8], "INFO", 4) == 0) {
            std::size_t sub = at + 12;
            while (sub + 8 <= end) {
                std::uint32_t subSize = U32(&file[sub + 4]);
                std::size_t available = end - (sub + 8);
                std::size_t n = subSize < available ? subSize : available;
                if (n > 80) n = 80;
                std::string text(reinterpret_cast<const char*>(&file[sub + 8]), n);
                text = text.substr(0, text.find('\0'));
                if (std::memcmp(&file[sub], "INAM", 4) == 0) *title = text;
                if (std::memcmp(&file[sub], "IART", 4) == 0) *author = text;
                if (subSize >= available) break;
                sub += 8 + ((static_cast<std::size_t>(subSize) + 1) & ~static_cast<std::size_t>(1));
            }
        }
        at = end + (size & 1);
    }
}

void PrintTexts(const char* name) {
    std::vector<std::uint8_t> file;
    if (!ReadWholeFile(name, &file)) return;
    std::string title, author;
    FindTexts(file, &title, &author);
    // The file says nothing of their code page: UTF-8, else the ANSI code page.
    if (!title.empty()) Print("title:  %s\n", TextAsUtf8(title).c_str());
    if (!author.empty()) Print("author: %s\n", TextAsUtf8(author).c_str());
}

// The file itself, before the library reads it: its count of 0 would not say
// that the file is missing or a folder.
bool Readable(const char* name) {
    DWORD attributes = FileAttributes(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    Fail("%s: %s", name, attributes == INVALID_FILE_ATTRIBUTES ? ErrorText(GetLastError(), name).c_str() : "is a folder");
    return false;
}

int ReadAll(const char* name) {
    auto readAni = FARIMG(ReadANI);
    if (!readAni || !Readable(name)) return kExitFailed;
    const char* libraryName = NameForLibrary(name, NameUse::kExisting);
    if (!libraryName) return kExitFailed;
    std::string folder;
    char found[MAX_PATH];
    bool configured = TemporaryFolder(found, sizeof found);
    folder = found;
    DWORD files = readAni(0, libraryName);
    // The library says why a frame file was not written; the first name it did
    // not write is the one its count would have given next.
    DWORD unwritten = GetLastError();
    char base[256];  // the library's frame names hold a base name of at most 255 characters
    farimg::PathBaseName(libraryName, base, sizeof base);
    if (files) {
        Print("%s: %lu frame file(s) in %s: %s0000.cur to %s%04lu.cur\n", name, static_cast<unsigned long>(files),
              Shown(folder.c_str()).c_str(), FromAnsi(base).c_str(), FromAnsi(base).c_str(), static_cast<unsigned long>(files - 1));
        PrintTexts(name);
    }
    if (unwritten) {
        char path[2 * MAX_PATH + 32];
        std::snprintf(path, sizeof path, "%s\\%s%04lu.cur", folder.c_str(), base, static_cast<unsigned long>(files));
        farimg::NormalizePath(path);
        const std::string shown = Shown(path);
        Fail("%s: frame file %s not written: %s", name, shown.c_str(), ErrorText(unwritten, shown.c_str()).c_str());
        return kExitFailed;
    }
    if (files == 0) {
        if (!configured)
            Fail("%s: no frame file written: HKCU\\Software\\Farandole is missing", name);
        else
            Fail("%s: 0 frame files counted: not an animated cursor, damaged (frame files written before the "
                 "damage stay in %s), without frames, or the folder is not writable",
                 name, Shown(folder.c_str()).c_str());
        return kExitFailed;
    }
    return kExitDone;
}

int ReadFirst(const char* name, const char* out) {
    auto readOneAni = FARIMG(ReadOneANI);
    if (!readOneAni || !Readable(name)) return kExitFailed;
    const char* libraryName = NameForLibrary(name, NameUse::kExisting);
    if (!libraryName) return kExitFailed;
    LPBYTE bytes = nullptr;
    DWORD length = readOneAni(0, libraryName, &bytes);
    if (!bytes) {
        if (length == 1)
            Fail("%s: holds no frame", name);
        else
            Fail("%s: not read (not an animated cursor, or damaged before its first frame)", name);
        return kExitFailed;
    }
    // Written whole or not at all: a file of that name stays as it was when the
    // frame cannot be written. The library hands over a block of the process heap.
    const char* outName = NameForLibrary(out, NameUse::kNew);
    DWORD error = outName ? farimg::ReplaceFileWhole(outName, bytes, length) : GetLastError();
    HeapFree(GetProcessHeap(), 0, bytes);
    if (error) {
        Fail("%s: not written: %s", out, ErrorText(error, out).c_str());
        return kExitFailed;
    }
    Print("%s: first frame, %lu bytes, written to %s\n", name, static_cast<unsigned long>(length), out);
    PrintTexts(name);
    return kExitDone;
}

// Several files are read one after the other (the library keeps one reader
// state per process); the status is 1 when any failed.
int Ani(const Arguments& arguments) {
    const char* first = arguments.Value("--first");
    if (first) {
        if (arguments.operands.size() != 1)
            return BadUsage("ani", "--first OUT.cur takes one FILE.ani, not %u", static_cast<unsigned>(arguments.operands.size()));
        return ReadFirst(arguments.operands[0], first);
    }
    int status = kExitDone;
    for (char* name : arguments.operands) {
        std::fflush(stdout);
        if (ReadAll(name) != kExitDone) status = kExitFailed;
        std::fflush(stderr);
    }
    return status;
}

const Option kAniOptions[] = {
    {"--first", "OUT.cur", "only the first frame's bytes, written as OUT.cur", false},
    {nullptr, nullptr, nullptr, false},
};

}  // namespace

const Command kAniCommands[] = {
    {"ani", "FILE.ani...", 1, kAnyNumber, Ani, "writes every frame as a cursor file into the temporary folder",
     kAniOptions},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

}  // namespace host
