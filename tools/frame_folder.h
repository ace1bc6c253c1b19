// Where ani and avi2bmp have the library write frame files. The library writes
// into the "pathTemp" value of HKCU\Software\Farandole (the system's temporary
// path when that value is empty) and writes nothing without that key. With
// --out DIR, or without the key, farimg sets that value to the folder for the
// call and puts the registry back as it was afterwards (also on Ctrl+C);
// without the key and without --out the folder is one named after the input,
// in the current folder, made if needed. Both commands word it alike. Names
// are UTF-8, as farimg holds them; the library is handed the folder's ANSI
// form, or its short path.
#pragma once

#include <string>
#include <vector>

#include "interrupt.h"
#include "registry_scope.h"

namespace host {

class FrameFolder {
public:
    FrameFolder();
    // A folder made here that no frame file went into goes again.
    ~FrameFolder();
    FrameFolder(const FrameFolder&) = delete;
    FrameFolder& operator=(const FrameFolder&) = delete;

    // The folder for the frame files of `input`, `out` being the value of
    // --out or null; false after a "farimg:" line (in `*error` too) when it
    // cannot be had or made. A folder of farimg's choice is named in one line.
    bool Choose(const char* input, const char* out, std::string* error);
    // The folder as the user names it (UTF-8), for messages.
    const std::string& Path() const { return path_; }
    // The folder as the library forms the frame files' names from it (the
    // ANSI code page, or the short path of a folder without a form there).
    const std::string& LibraryPath() const { return libraryPath_; }

private:
    static void RemoveEmptyMade(void* folder);

    enum class KeyState { Unknown, There, Missing };
    RegistryValueScope pathTemp_;
    KeyState keyState_ = KeyState::Unknown;
    std::string path_;
    std::string libraryPath_;
    std::vector<std::string> made_;
    InterruptCleanup cleanup_;
};

// "farimg: <message>" on the standard error stream, as Fail, and the message.
std::string FailText(const char* format, ...);

}  // namespace host
