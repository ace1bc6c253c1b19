// Times AVItoBMP exporting every frame of each clip named on the command line,
// in one process that loads farimg.dll once. Prints one line per clip:
//   CLIP_FILE_NAME FRAMES SECONDS FRAMES_PER_SECOND
// (best of the runs). The frames go to the folder given first, through
// "pathTemp" of HKCU\Software\Farandole, which is set for the run and removed
// afterwards.
//   avi_bench.exe FARIMG_DLL FRAMES_FOLDER RUNS CLIP.avi...
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "farimg.h"

namespace {

void EmptyFolder(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*.bmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do DeleteFileA((folder + "\\" + found.cFileName).c_str());
    while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: avi_bench FARIMG_DLL FRAMES_FOLDER RUNS CLIP.avi...\n");
        return 2;
    }
    // The DLL's own folder holds the libraries it imports (MagickCore).
    HMODULE library = LoadLibraryExA(argv[1], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    auto aviToBmp = library ? reinterpret_cast<decltype(&AVItoBMP)>(
                                  reinterpret_cast<void*>(GetProcAddress(library, "AVItoBMP")))
                            : nullptr;
    if (!aviToBmp) {
        std::fprintf(stderr, "avi_bench: cannot load AVItoBMP from %s\n", argv[1]);
        return 1;
    }
    const std::string folder = argv[2];
    const int runs = std::atoi(argv[3]);

    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Farandole", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        std::fprintf(stderr, "avi_bench: cannot create HKCU\\Software\\Farandole\n");
        return 1;
    }
    RegSetValueExA(key, "pathTemp", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);

    // The host's progress dialog, as the host has it: a status text and a bar.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    HWND dialog = CreateWindowExA(0, "#32770", "bench", WS_POPUP | WS_CAPTION, 0, 0, 320, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 20, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(233)), nullptr, nullptr);
    CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 40, 300, 20, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(1262)), nullptr, nullptr);

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    int status = 0;
    for (int c = 4; c < argc; ++c) {
        double best = 0;
        int frames = 0;
        for (int r = 0; r < runs; ++r) {
            EmptyFolder(folder);
            LARGE_INTEGER start, end;
            QueryPerformanceCounter(&start);
            frames = aviToBmp(argv[c], 0, dialog, -1, -1);
            QueryPerformanceCounter(&end);
            double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
            if (r == 0 || seconds < best) best = seconds;
        }
        if (frames <= 0) status = 1;
        const char* name = std::strrchr(argv[c], '\\');
        std::printf("%s %d %.3f %.1f\n", name ? name + 1 : argv[c], frames, best, frames / best);
    }
    EmptyFolder(folder);
    DestroyWindow(dialog);
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Farandole");
    return status;
}
