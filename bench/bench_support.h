// What the bench programs share: loading farimg.dll as a host elsewhere would,
// a clock, the library's temporary folder, and the host's progress dialog.
// Header only: each bench is one program compiled on its own by its run.sh.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace bench {

// farimg.dll by path. The DLLs it imports (MagickCore) lie beside it, not beside
// the bench program, so its own folder is searched for them.
inline HMODULE LoadFarimg(const char* path) {
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The export `name` of `module` typed as `Fn` (decltype(&AVItoBMP)), or null.
template <typename Fn>
Fn Export(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// Seconds on the performance counter.
inline double Now() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Sets "pathTemp" of HKCU\Software\Farandole, the library's temporary folder.
inline bool SetPathTemp(const std::string& folder) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Farandole", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    LONG status = RegSetValueExA(key, "pathTemp", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                                 static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// Removes the .bmp files of `folder` (the frames of the last export).
inline void EmptyBmpFiles(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*.bmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do DeleteFileA((folder + "\\" + found.cFileName).c_str());
    while (FindNextFileA(search, &found));
    FindClose(search);
}

// The host's progress dialog, as the host has it: status text 233, progress bar 1262.
inline HWND MakeProgressDialog() {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    HWND dialog = CreateWindowExA(0, "#32770", "bench", WS_POPUP | WS_CAPTION, 0, 0, 320, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 20, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(233)), nullptr, nullptr);
    CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 40, 300, 20, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(1262)), nullptr, nullptr);
    return dialog;
}

}  // namespace bench
