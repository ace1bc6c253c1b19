// Animated-cursor commands: ani FILE.ani [--first OUT.cur].
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/path.h"
#include "frame/whole_file.h"
#include "frame_folder.h"
#include "host.h"
#include "interrupt.h"
#include "json.h"
#include "refusals.h"
#include "names.h"
#include "output.h"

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

// What a read tells of the file: its title and author, as the library keeps
// them.
struct AniTexts {
    std::string title;
    std::string author;
};

// The file says nothing of their code page: they are shown in UTF-8 when
// they are UTF-8, else read in the ANSI code page.
void PrintTexts(const AniTexts& texts) {
    if (!texts.title.empty()) Print("title:  %s\n", TextAsUtf8(texts.title).c_str());
    if (!texts.author.empty()) Print("author: %s\n", TextAsUtf8(texts.author).c_str());
}

void AddTexts(const AniTexts& texts, JsonObject* report) {
    if (!texts.title.empty()) report->Text("title", TextAsUtf8(texts.title));
    if (!texts.author.empty()) report->Text("author", TextAsUtf8(texts.author));
}

// The file itself, before the library reads it: its count of 0 would not say
// that the file is missing or a folder.
bool Readable(const char* name, std::string* error) {
    DWORD attributes = FileAttributes(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    *error = FailText("%s: %s", name,
                      attributes == INVALID_FILE_ATTRIBUTES ? ErrorText(GetLastError(), name).c_str() : "is a folder");
    return false;
}

// A frame file as it stands: there or not, and which file it is (a file
// written again is a new file, which replaces the old one whole).
struct FrameFileState {
    bool exists = false;
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    FILETIME written = {};
};

FrameFileState StateOf(const std::string& path) {
    FrameFileState state;
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return state;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info)) {
        state.exists = true;
        state.volume = info.dwVolumeSerialNumber;
        state.indexHigh = info.nFileIndexHigh;
        state.indexLow = info.nFileIndexLow;
        state.written = info.ftLastWriteTime;
    }
    CloseHandle(file);
    return state;
}

bool WrittenSince(const FrameFileState& before, const FrameFileState& now) {
    if (!now.exists) return false;
    if (!before.exists) return true;
    return before.volume != now.volume || before.indexHigh != now.indexHigh || before.indexLow != now.indexLow ||
           CompareFileTime(&before.written, &now.written) != 0;
}

// The frame files of one read, by the names the library forms (the folder and
// the file as it was handed them). The library names them <folder>\<base><n>.cur,
// n from 0, and writes them in that order; its result is 0 for a read that
// failed, frame files written before the failure included. So the files of
// the names a read may write are looked at before and after it: those written
// by the read, from the first on, are the ones it wrote. A read writes one
// file per "icon" chunk at most.
class FrameFiles {
public:
    FrameFiles(const std::string& folder, const char* name, const std::vector<std::uint8_t>& file) : folder_(folder) {
        farimg::PathBaseName(name, base_, sizeof base_);
        std::size_t chunks = 0;
        for (std::size_t at = 0; at + 4 <= file.size(); ++at)
            if (std::memcmp(&file[at], "icon", 4) == 0) ++chunks;
        for (std::size_t n = 0; n < chunks; ++n) before_.push_back(StateOf(Path(n)));
    }
    // The frame files the read wrote.
    unsigned long Written() const {
        unsigned long n = 0;
        while (n < before_.size() && WrittenSince(before_[n], StateOf(Path(n)))) ++n;
        return n;
    }
    std::string Name(unsigned long n) const {
        char text[300];
        std::snprintf(text, sizeof text, "%s%04lu.cur", base_, n);
        return text;
    }
    std::string Path(unsigned long n) const {
        char path[2 * MAX_PATH + 32];
        std::snprintf(path, sizeof path, "%s\\%s", folder_.c_str(), Name(n).c_str());
        farimg::NormalizePath(path);
        return path;
    }

private:
    std::string folder_;
    char base_[256];  // the library's frame names hold a base name of at most 255 characters
    std::vector<FrameFileState> before_;
};

int ReadAll(const char* name, FrameFolder* folder, const char* out, bool json) {
    JsonObject report;
    report.Text("file", name);
    auto failed = [&](const std::string& error) {
        if (json) report.Text("error", error).Print();
        return kExitFailed;
    };
    auto readAni = FARIMG(ReadANI);
    if (!readAni) return failed("farimg.dll has no export ReadANI");
    std::string error;
    if (!Readable(name, &error)) return failed(error);
    std::vector<std::uint8_t> file;
    if (!ReadWholeFile(name, &file)) return failed(name + std::string(": cannot be read"));
    const char* libraryName = NameForLibrary(name, NameUse::kExisting);
    if (!libraryName) return failed(name + std::string(": the library cannot be handed this name"));
    if (!folder->Choose(name, out, &error)) return failed(error);
    report.Text("folder", folder->Path());
    AniTexts texts;
    FindTexts(file, &texts.title, &texts.author);
    FrameFiles frames(folder->LibraryPath(), libraryName, file);
    RefusalWatch watch;
    DWORD counted = readAni(0, libraryName);
    // The library says why a frame file was not written; the first name it did
    // not write is the one its count would have given next.
    DWORD unwritten = GetLastError();
    const std::string refusal = watch.Reason(libraryName);
    const unsigned long files = counted ? counted : frames.Written();
    report.Unsigned("frames", files);
    if (files) {
        const std::string from = Shown(frames.Name(0).c_str()), to = Shown(frames.Name(files - 1).c_str());
        report.Text("from", from).Text("to", to);
        if (!json) {
            Print("%s: %lu frame file(s) in %s: %s to %s\n", name, files, folder->Path().c_str(), from.c_str(),
                  to.c_str());
            PrintTexts(texts);
        }
        AddTexts(texts, &report);
    }
    if (unwritten) {
        const std::string path = Shown(frames.Path(files).c_str());
        return failed(FailText("%s: frame file %s not written: %s", name, path.c_str(),
                               ErrorText(unwritten, path.c_str()).c_str()));
    }
    if (files == 0 && !refusal.empty())
        return failed(FailText("%s: no frame file written into %s: refused: %s", name, folder->Path().c_str(),
                               refusal.c_str()));
    if (files == 0)
        return failed(FailText("%s: no frame file written into %s: not an animated cursor, damaged before its "
                               "first frame, or without frames", name, folder->Path().c_str()));
    if (counted == 0 && !refusal.empty())
        return failed(FailText("%s: refused after its first %lu frame(s): %s; the read stopped there (their frame "
                               "files stay in %s)", name, files, refusal.c_str(), folder->Path().c_str()));
    if (counted == 0)
        return failed(FailText("%s: damaged after its first %lu frame(s): the read stopped there (their frame files "
                               "stay in %s)", name, files, folder->Path().c_str()));
    if (json) report.Print();
    return kExitDone;
}

int ReadFirst(const char* name, const char* out, bool json) {
    JsonObject report;
    report.Text("file", name);
    auto failed = [&](const std::string& error) {
        if (json) report.Text("error", error).Print();
        return kExitFailed;
    };
    if (RefuseSameFile(name, out)) return failed(std::string(out) + ": not written: it is the same file as " + name);
    auto readOneAni = FARIMG(ReadOneANI);
    if (!readOneAni) return failed("farimg.dll has no export ReadOneANI");
    std::string error;
    if (!Readable(name, &error)) return failed(error);
    const char* libraryName = NameForLibrary(name, NameUse::kExisting);
    if (!libraryName) return failed(name + std::string(": the library cannot be handed this name"));
    LPBYTE bytes = nullptr;
    RefusalWatch watch;
    DWORD length = readOneAni(0, libraryName, &bytes);
    const std::string refusal = watch.Reason(libraryName);
    if (!bytes) {
        if (length == 1) return failed(FailText("%s: holds no frame", name));
        if (!refusal.empty()) return failed(FailText("%s: not read: refused: %s", name, refusal.c_str()));
        return failed(FailText("%s: not read (not an animated cursor, or damaged before its first frame)", name));
    }
    // Written whole or not at all: a file of that name stays as it was when the
    // frame cannot be written. The library hands over a block of the process heap.
    const char* outName = NameForLibrary(out, NameUse::kNew);
    DWORD writeError = outName ? farimg::ReplaceFileWhole(outName, bytes, length) : GetLastError();
    HeapFree(GetProcessHeap(), 0, bytes);
    if (writeError) return failed(FailText("%s: not written: %s", out, ErrorText(writeError, out).c_str()));
    AniTexts texts;
    std::vector<std::uint8_t> file;
    if (ReadWholeFile(name, &file)) FindTexts(file, &texts.title, &texts.author);
    if (json) {
        report.Text("out", out).Unsigned("bytes", length);
        AddTexts(texts, &report);
        report.Print();
    } else {
        Print("%s: first frame, %lu bytes, written to %s\n", name, static_cast<unsigned long>(length), out);
        PrintTexts(texts);
    }
    return kExitDone;
}

// Several files are read one after the other (the library keeps one reader
// state per process); the status is 1 when any failed.
int Ani(const Arguments& arguments) {
    const char* first = arguments.Value("--first");
    const bool json = arguments.Has("--json");
    if (first) {
        if (arguments.operands.size() != 1)
            return BadUsage("ani", "--first OUT.cur takes one FILE.ani, not %u", static_cast<unsigned>(arguments.operands.size()));
        if (arguments.Has("--out")) return BadUsage("ani", "--out goes without --first (OUT.cur names the file)");
        return ReadFirst(arguments.operands[0], first, json);
    }
    // An interrupt ends the command between two files: a read writes its
    // frame files whole, and the registry is put back.
    FrameFolder folder;
    DeferInterrupts deferred;
    int status = kExitDone;
    for (char* name : arguments.operands) {
        std::fflush(stdout);
        if (ReadAll(name, &folder, arguments.Value("--out"), json) != kExitDone) status = kExitFailed;
        std::fflush(stdout);
        std::fflush(stderr);
        StopIfInterrupted();
    }
    return status;
}

const Option kAniOptions[] = {
    {"--first", "OUT.cur", "only the first frame's bytes, written as OUT.cur", false},
    {"--out", "DIR", "the folder for the frame files (made if needed); without it the library's temporary "
                     "folder, or a folder named after FILE in the current folder when the library has no "
                     "HKCU\\Software\\Farandole key", false},
    {"--json", nullptr, "one JSON object per FILE on the standard output: file, folder, frames, from, to, title, "
                        "author, error", false},
    {nullptr, nullptr, nullptr, false},
};

}  // namespace

const Command kAniCommands[] = {
    {"ani", "FILE.ani...", 1, kAnyNumber, Ani, "writes every frame as a cursor file into the frame folder",
     kAniOptions},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

}  // namespace host
