// Whole-screen captures to a DIB handle per second, as the host takes them:
// CopyWholeScreenToBitmap, the system palette, BitmapToDIB, then everything
// released. farimg.dll is loaded once, by path, beside this program or from
// FARIMG_DLL; the timing covers the calls only.
//   capture_bench.exe SECONDS
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "bench_support.h"
#include "farimg.h"

namespace {

template <typename Fn>
Fn Export(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    char path[MAX_PATH] = "farimg.dll";
    GetEnvironmentVariableA("FARIMG_DLL", path, sizeof path);
    HMODULE module = bench::LoadFarimg(path);
    if (!module) {
        std::fprintf(stderr, "capture_bench: cannot load %s\n", path);
        return 1;
    }
    auto copyWhole = Export<decltype(&CopyWholeScreenToBitmap)>(module, "CopyWholeScreenToBitmap");
    auto systemPalette = Export<decltype(&GetSystemPalette)>(module, "GetSystemPalette");
    auto toDib = Export<decltype(&BitmapToDIB)>(module, "BitmapToDIB");
    if (!copyWhole || !systemPalette || !toDib) {
        std::fprintf(stderr, "capture_bench: exports missing\n");
        return 1;
    }

    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    // One capture first: the system's own lasting objects are made then.
    auto capture = [&] {
        HBITMAP bitmap = copyWhole(0);
        HPALETTE palette = systemPalette();
        HANDLE dib = toDib(bitmap, palette);
        if (palette) DeleteObject(palette);
        DeleteObject(bitmap);
        bool ok = dib != nullptr;
        GlobalFree(dib);
        return ok;
    };
    if (!capture()) {
        std::fprintf(stderr, "capture_bench: the capture failed\n");
        return 1;
    }
    long count = 0;
    QueryPerformanceCounter(&start);
    double elapsed = 0;
    do {
        if (!capture()) {
            std::fprintf(stderr, "capture_bench: the capture failed\n");
            return 1;
        }
        ++count;
        QueryPerformanceCounter(&now);
        elapsed = static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    } while (elapsed < seconds);

    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    std::printf("%d %d %ld %.6f\n", width, height, count, elapsed);
    return 0;
}
