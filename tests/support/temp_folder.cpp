/*
 * Makes, lists and removes folders for tests. TempFolder claims a new directory in its constructor
 * and hands it to RemoveTree in its destructor. Listing and removal both use the wide Windows
 * calls, so names outside the ANSI code page are found too; only the listing converts them, to the
 * code page its caller picks.
 */
#include "support/temp_folder.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "support/files.h"

namespace farimg_test {

TempFolder::TempFolder() {
    static unsigned counter = 0;
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    for (;;) {
        char name[64];
        // Process ID and counter keep names apart between processes and within one, as in
        // farimg-test-1234-0, then farimg-test-1234-1.
        std::snprintf(name, sizeof name, "farimg-test-%lu-%u", GetCurrentProcessId(), counter++);
        path_ = std::string(base) + name;
        if (CreateDirectoryA(path_.c_str(), nullptr)) break;
        // A name already taken just moves on to the next number. Any other error would repeat
        // forever, so it ends the loop with an empty path, which the destructor skips.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            path_.clear();
            break;
        }
    }
}

TempFolder::~TempFolder() {
    if (!path_.empty()) RemoveTree(path_);
}

std::string TempFolder::File(const std::string& name) const { return path_ + "\\" + name; }

std::vector<std::string> TempFolder::List() const { return ListFolder(path_); }

namespace {

// The names in `folder`, in `codePage`, sorted.
std::vector<std::string> ListIn(const std::string& folder, UINT codePage) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(WideOf(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        // Large enough for UTF-8, where one UTF-16 unit takes at most three bytes.
        char name[4 * MAX_PATH];
        // In a do-while, continue still evaluates the condition, so the search moves on past a
        // name that can't be converted.
        if (!WideCharToMultiByte(codePage, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr)) continue;
        if (std::string(name) != "." && std::string(name) != "..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

bool RemoveWideTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveWideTree(path);
            } else {
                // Clears the read-only attribute, which would make DeleteFileW fail.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found));
        // The search must be closed first, as its open handle can keep the folder from being
        // removed.
        FindClose(search);
    }
    // Failures further down aren't checked, because anything left makes this removal fail. A
    // folder that was never there counts as removed.
    return RemoveDirectoryW(folder.c_str()) || GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::vector<std::string> ListFolder(const std::string& folder) { return ListIn(folder, CP_ACP); }

std::vector<std::string> ListFolderUtf8(const std::string& folder) { return ListIn(folder, CP_UTF8); }

std::vector<std::string> SystemTempFiles(const std::string& prefix) {
    char system[MAX_PATH];
    GetTempPathA(sizeof system, system);
    std::vector<std::string> names;
    for (const std::string& name : ListFolder(system))
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    return names;
}

bool RemoveTree(const std::string& folder) { return RemoveWideTree(WideOf(folder)); }

}  // namespace farimg_test
