#include "frame_folder.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frame/path.h"
#include "host.h"
#include "names.h"
#include "output.h"

namespace host {

namespace {

constexpr char kFarandoleKey[] = "Software\\Farandole";

// `path` (UTF-8) as a full path without a final backslash (a drive's root
// keeps it); false when it has none within what the library reads of
// "pathTemp" (the form handed to the library is checked again once known).
bool FullFolderPath(const char* path, std::string* full) {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetFullPathNameW(Wide(path).c_str(), MAX_PATH, buffer, nullptr);
    if (n == 0 || n >= MAX_PATH) return false;
    if (n > 3 && buffer[n - 1] == L'\\') buffer[--n] = L'\0';
    *full = Utf8(buffer);
    return true;
}

}  // namespace

std::string FailText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatList(format, args);
    va_end(args);
    Fail("%s", text.c_str());
    return text;
}

FrameFolder::FrameFolder() : pathTemp_({kFarandoleKey}, "pathTemp"), cleanup_(RemoveEmptyMade, this) {}

FrameFolder::~FrameFolder() { RemoveEmptyMade(this); }

void FrameFolder::RemoveEmptyMade(void* folder) {
    // The system removes a folder only when it is empty.
    for (const std::string& made : static_cast<FrameFolder*>(folder)->made_) RemoveDirectoryW(Wide(made).c_str());
}

bool FrameFolder::Choose(const char* input, const char* out, std::string* error) {
    char found[MAX_PATH];
    const bool configured = TemporaryFolder(found, sizeof found);
    // The key as the user has it: once farimg has made it for one input, the
    // next is still one without it.
    if (keyState_ == KeyState::Unknown) keyState_ = configured ? KeyState::There : KeyState::Missing;
    if (!out && keyState_ == KeyState::There) {
        libraryPath_ = found;
        path_ = Shown(found);
        return true;
    }
    std::string named;
    if (!out) {
        char base[256];
        farimg::PathBaseName(input, base, sizeof base);
        named = base[0] ? base : "frames";
    }
    const char* asked = out ? out : named.c_str();
    std::string full;
    if (!FullFolderPath(asked, &full)) {
        *error = FailText("%s: folder path too long or invalid", asked);
        return false;
    }
    DWORD attributes = FileAttributes(full.c_str());
    bool made = false;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!CreateDirectoryW(Wide(full).c_str(), nullptr)) {
            const DWORD why = GetLastError();
            *error = FailText("%s: the folder cannot be made: %s", full.c_str(),
                              why == ERROR_PATH_NOT_FOUND ? "the folder it would be in does not exist"
                                                          : ErrorText(why, nullptr).c_str());
            return false;
        }
        made = true;
        made_.push_back(full);
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *error = FailText("%s: not a folder%s", full.c_str(), out ? "" : " (--out DIR names another)");
        return false;
    }
    // The library reads "pathTemp" in the ANSI code page: a folder without a
    // form there is named by its short path, which it has now that it exists.
    const char* libraryFolder = NameForLibrary(full.c_str(), NameUse::kExisting);
    if (!libraryFolder) {
        // NameForLibrary has said why.
        *error = full + ": the library cannot be handed this folder (no form in the system's code page, no short name)";
        return false;
    }
    if (std::strlen(libraryFolder) >= MAX_PATH) {
        *error = FailText("%s: folder path too long or invalid", full.c_str());
        return false;
    }
    if (!pathTemp_.WriteText(libraryFolder)) {
        *error = FailText("cannot write \"pathTemp\" of HKCU\\%s, where the library finds its folder", kFarandoleKey);
        return false;
    }
    // Where the frame files go when nothing was asked: said, but no failure.
    if (!out)
        Note("farimg: HKCU\\%s is missing: the frame files of %s go into the %sfolder %s (--out DIR names another)\n",
             kFarandoleKey, input, made ? "new " : "", full.c_str());
    Step("frame folder %s: \"pathTemp\" is %s for the call", full.c_str(), libraryFolder);
    libraryPath_ = libraryFolder;
    path_ = full;
    return true;
}

}  // namespace host
