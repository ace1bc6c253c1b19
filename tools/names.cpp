#include "names.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>

#include "frame/path.h"
#include "host.h"

namespace host {
namespace {

// The names handed to the library, alive for the whole run: (as handed, as typed).
std::deque<std::pair<std::string, std::string>> Handed;
// Files created empty for a new name, as the wide names they were made with.
std::vector<std::wstring> Placeholders;

std::wstring ToWide(const char* text, int length, UINT codePage) {
    if (length == 0) return {};
    int n = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text, length, &wide[0], n);
    return wide;
}

// The ANSI form of `wide`, when every character has one (no best fit: a
// character shown as another would name another file).
bool AnsiForm(const std::wstring& wide, std::string* ansi) {
    if (wide.empty()) {
        ansi->clear();
        return true;
    }
    const UINT codePage = GetACP();
    if (codePage == CP_UTF8) {
        *ansi = Utf8(wide);
        return true;
    }
    BOOL defaulted = FALSE;
    const int length = static_cast<int>(wide.size());
    int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, nullptr, &defaulted);
    if (n <= 0 || defaulted) return false;
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, &text[0], n, nullptr, &defaulted);
    if (defaulted || ToWide(text.data(), n, codePage) != wide) return false;
    *ansi = text;
    return true;
}

const char* Hand(const std::string& libraryForm, const char* typed) {
    Handed.emplace_back(libraryForm, typed);
    return Handed.back().first.c_str();
}

// The 8.3 short path of an existing file or folder, in ANSI; false when the
// volume gives none that the ANSI code page holds (NTFS with 8.3 names turned
// off gives the long path back). Wine makes a short name (a hashed "__~~~ELX.BMP")
// for every name that is not 8.3 on every drive, C: and the Unix root Z: alike,
// and finds the file by it.
bool ShortForm(const std::wstring& wide, std::string* ansi) {
    DWORD n = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (n == 0) return false;
    std::wstring shortPath(n, L'\0');
    n = GetShortPathNameW(wide.c_str(), &shortPath[0], n);
    if (n == 0 || n >= shortPath.size()) return false;
    shortPath.resize(n);
    return AnsiForm(shortPath, ansi);
}

// '*' any run of characters, '?' one character (a character outside the
// basic plane counts as one), without regard to case.
bool Matches(const std::u32string& pattern, const std::u32string& name) {
    std::size_t p = 0, n = 0, star = std::u32string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            resume = n;
        } else if (star != std::u32string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

// Upper-case code points, for a comparison without regard to case.
std::u32string Folded(std::wstring wide) {
    if (!wide.empty()) CharUpperBuffW(&wide[0], static_cast<DWORD>(wide.size()));
    std::u32string points;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        points.push_back(c);
    }
    return points;
}

bool ByName(const std::wstring& a, const std::wstring& b) {
    int order = CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE);
    return order == CSTR_EQUAL ? a < b : order == CSTR_LESS_THAN;
}

}  // namespace

std::wstring Wide(const std::string& utf8) { return ToWide(utf8.data(), static_cast<int>(utf8.size()), CP_UTF8); }

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int length = static_cast<int>(wide.size());
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, &text[0], n, nullptr, nullptr);
    return text;
}

std::string FromAnsi(const std::string& ansi) {
    return Utf8(ToWide(ansi.data(), static_cast<int>(ansi.size()), CP_ACP));
}

std::string TextAsUtf8(const std::string& bytes) {
    if (bytes.empty() ||
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) > 0)
        return bytes;
    return FromAnsi(bytes);
}

std::vector<std::string> CommandLineArguments() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

const char* NameForLibrary(const char* name, NameUse use) {
    const std::wstring wide = Wide(name);
    std::string ansi;
    if (AnsiForm(wide, &ansi)) {
        Step("%s: handed to the library as typed", name);
        return Hand(ansi, name);
    }
    bool made = false;
    if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD missing = GetLastError();
        if (use == NameUse::kExisting) {
            Fail("%s: %s", name, ErrorText(missing, name).c_str());
            return nullptr;
        }
        // A file that does not exist has no short name yet: the file (or
        // folder) is made now, empty, and written over (or into) by the library.
        bool created = false;
        if (use == NameUse::kNewFolder) {
            created = CreateDirectoryW(wide.c_str(), nullptr) != FALSE;
        } else {
            HANDLE file =
                CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            created = file != INVALID_HANDLE_VALUE;
            if (created) CloseHandle(file);
        }
        if (!created) {
            const DWORD error = GetLastError();
            Step("%s: cannot be created: %s", name, ErrorText(error, name).c_str());
            SetLastError(error);
            return nullptr;
        }
        Placeholders.push_back(wide);
        made = true;
    }
    if (!ShortForm(wide, &ansi)) {
        if (made) {
            if (use == NameUse::kNewFolder) RemoveDirectoryW(wide.c_str());
            else DeleteFileW(wide.c_str());
            Placeholders.pop_back();
        }
        Fail("%s: the library takes names in the system's code page (%u), and this one has neither a form there "
             "nor a short name", name, GetACP());
        return nullptr;
    }
    Step("%s: handed to the library as %s (its short name%s)", name, ansi.c_str(),
         !made ? "" : use == NameUse::kNewFolder ? ", of an empty folder made for it first" : ", of an empty file made for it first");
    return Hand(ansi, name);
}

void RemovePlaceholders() {
    for (const std::wstring& made : Placeholders) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(made.c_str(), GetFileExInfoStandard, &data)) continue;
        // A folder goes only while empty (RemoveDirectory leaves any other).
        const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (folder ? RemoveDirectoryW(made.c_str())
                   : !data.nFileSizeHigh && !data.nFileSizeLow && DeleteFileW(made.c_str()))
            Step("%s: removed the empty %s made for it", Utf8(made).c_str(), folder ? "folder" : "file");
    }
    Placeholders.clear();
}

std::string Shown(const char* text) {
    const DWORD error = GetLastError();  // for the message this text goes into
    std::string shown;
    std::string ansi;  // the text since the last name handed over
    for (const char* p = text; *p;) {
        const std::pair<std::string, std::string>* longest = nullptr;
        for (const auto& name : Handed)
            if (!name.first.empty() && std::strncmp(p, name.first.c_str(), name.first.size()) == 0 &&
                (!longest || name.first.size() > longest->first.size()))
                longest = &name;
        if (!longest) {
            ansi += *p++;
            continue;
        }
        shown += FromAnsi(ansi) + longest->second;
        ansi.clear();
        p += longest->first.size();
    }
    shown += FromAnsi(ansi);
    SetLastError(error);
    return shown;
}

DWORD FileAttributes(const char* name) { return GetFileAttributesW(Wide(name).c_str()); }

bool ExpandPatterns(std::vector<std::string>* operands) {
    bool allMatched = true;
    std::vector<std::string> expanded;
    for (const std::string& operand : *operands) {
        if (operand.find_first_of("*?") == std::string::npos ||
            FileAttributes(operand.c_str()) != INVALID_FILE_ATTRIBUTES) {
            expanded.push_back(operand);
            continue;
        }
        const std::size_t cut = static_cast<std::size_t>(farimg::PathFileName(operand.c_str()) - operand.c_str());
        const std::string folder = operand.substr(0, cut);
        const std::u32string pattern = Folded(Wide(operand.substr(cut)));
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        // Every name of the folder, matched here on its long name: the system's
        // own matching also takes a short name that matches ("*.bmp" would
        // find "a.bmpx" by its short name A~1.BMP).
        HANDLE search = FindFirstFileW(Wide((cut ? folder : std::string(".\\")) + "*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && Matches(pattern, Folded(found.cFileName)))
                    names.push_back(found.cFileName);
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        if (names.empty()) {
            Fail("%s: no file matches", operand.c_str());
            allMatched = false;
            continue;
        }
        std::sort(names.begin(), names.end(), ByName);
        Step("%s: %u matching file(s)", operand.c_str(), static_cast<unsigned>(names.size()));
        for (const std::wstring& name : names) expanded.push_back(folder + Utf8(name));
    }
    operands->swap(expanded);
    return allMatched;
}

}  // namespace host
