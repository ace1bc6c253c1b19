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

#include "bench_support.h"
#include "farimg.h"

using bench::EmptyBmpFiles;

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: avi_bench FARIMG_DLL FRAMES_FOLDER RUNS CLIP.avi...\n");
        return 2;
    }
    HMODULE library = bench::LoadFarimg(argv[1]);
    auto aviToBmp = bench::Export<decltype(&AVItoBMP)>(library, "AVItoBMP");
    if (!aviToBmp) {
        std::fprintf(stderr, "avi_bench: cannot load AVItoBMP from %s\n", argv[1]);
        return 1;
    }
    const std::string folder = argv[2];
    const int runs = std::atoi(argv[3]);

    if (!bench::SetPathTemp(folder)) {
        std::fprintf(stderr, "avi_bench: cannot set HKCU\\Software\\Farandole \"pathTemp\"\n");
        return 1;
    }
    HWND dialog = bench::MakeProgressDialog();

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    int status = 0;
    for (int c = 4; c < argc; ++c) {
        double best = 0;
        int frames = 0;
        for (int r = 0; r < runs; ++r) {
            EmptyBmpFiles(folder);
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
    EmptyBmpFiles(folder);
    DestroyWindow(dialog);
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Farandole");
    return status;
}
