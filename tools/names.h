// File names as farimg.exe holds them and as it hands them on. The command
// line is read as UTF-16 and every name is kept as UTF-8, so that messages
// show it as typed. The library's exports (and the system's "A" calls) take
// names in the ANSI code page: a name that has no form there is handed over as
// its 8.3 short path, which every file system of the system gives in ASCII.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace host {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
// Text in the ANSI code page (what the library and the "A" calls give back).
std::string FromAnsi(const std::string& ansi);
// Bytes of a file meant as text: kept when they are UTF-8, else read in the
// ANSI code page (which is what older writers used).
std::string TextAsUtf8(const std::string& bytes);

// The command line, each argument in UTF-8.
std::vector<std::string> CommandLineArguments();

enum class NameUse {
    kExisting,  // a file or folder the library reads
    kNew,       // a file the library or farimg writes, which may not exist yet
    kNewFolder, // a folder the library or farimg writes into, which may not exist yet
};

// `name` (UTF-8) as the library can open it, living as long as the program: its
// ANSI form, else its short path (a new file or folder is first made, empty, for
// one; RemovePlaceholders removes it if nothing is written). Null after a
// "farimg:" line when there is no such form; for a new file that cannot be
// made, null with no line and the system's error as the last error.
const char* NameForLibrary(const char* name, NameUse use);

// Removes the files and folders NameForLibrary created that are still empty.
void RemovePlaceholders();

// Text of the library or of an "A" call (a path, a box's text) as the user
// reads it: each name handed to the library is given back as typed, the rest
// is read in the ANSI code page.
std::string Shown(const char* text);

// GetFileAttributes of a UTF-8 name.
DWORD FileAttributes(const char* name);

// Each operand holding * or ? that names no file as it stands becomes the
// names of the files its last part matches, in its folder, sorted by name
// (the folder part is kept as typed). A pattern that matches nothing is named
// in a "farimg:" line and dropped; false when any was.
bool ExpandPatterns(std::vector<std::string>* operands);

}  // namespace host
