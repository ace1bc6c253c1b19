#include "frame_folder.h"

#include <cstdarg>
#include <cstdio>

#include "frame/path.h"
#include "host.h"

namespace host {

namespace {

constexpr char kFarandoleKey[] = "Software\\Farandole";

// `path` as a full path without a final backslash (a drive's root keeps it);
// false when it has none within what the library reads of "pathTemp".
bool FullFolderPath(const char* path, std::string* full) {
    char buffer[MAX_PATH];
    DWORD n = GetFullPathNameA(path, sizeof buffer, buffer, nullptr);
    if (n == 0 || n >= sizeof buffer) return false;
    if (n > 3 && buffer[n - 1] == '\\') buffer[--n] = '\0';
    *full = buffer;
    return true;
}

}  // namespace

std::string FailText(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Fail("%s", text);
    return text;
}

FrameFolder::FrameFolder() : pathTemp_({kFarandoleKey}, "pathTemp"), cleanup_(RemoveEmptyMade, this) {}

FrameFolder::~FrameFolder() { RemoveEmptyMade(this); }

void FrameFolder::RemoveEmptyMade(void* folder) {
    // The system removes a folder only when it is empty.
    for (const std::string& made : static_cast<FrameFolder*>(folder)->made_) RemoveDirectoryA(made.c_str());
}

bool FrameFolder::Choose(const char* input, const char* out, std::string* error) {
    char found[MAX_PATH];
    const bool configured = TemporaryFolder(found, sizeof found);
    // The key as the user has it: once farimg has made it for one input, the
    // next is still one without it.
    if (keyState_ == KeyState::Unknown) keyState_ = configured ? KeyState::There : KeyState::Missing;
    if (!out && keyState_ == KeyState::There) {
        path_ = found;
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
    DWORD attributes = GetFileAttributesA(full.c_str());
    bool made = false;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!CreateDirectoryA(full.c_str(), nullptr)) {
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
    if (!pathTemp_.WriteText(full)) {
        *error = FailText("cannot write \"pathTemp\" of HKCU\\%s, where the library finds its folder", kFarandoleKey);
        return false;
    }
    if (!out)
        Fail("HKCU\\%s is missing: the frame files of %s go into the %sfolder %s (--out DIR names another)",
             kFarandoleKey, input, made ? "new " : "", full.c_str());
    path_ = full;
    return true;
}

}  // namespace host
