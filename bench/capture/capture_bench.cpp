// Whole-screen captures to a DIB handle, as the host takes them:
// CopyWholeScreenToBitmap, the system palette, BitmapToDIB, then everything
// released; in turn with the floor under this platform: the same copy made with
// the least calls a capture to a DIB handle must make (the screen copied into a
// compatible bitmap, its pixels taken once into a block of global memory),
// without the library. farimg.dll is loaded once, by path, beside this program
// or from FARIMG_DLL; the timing covers the calls only. Prints one "key value"
// line each: width, height, library_count, library_seconds, floor_count,
// floor_seconds.
//   capture_bench.exe SECONDS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_support.h"
#include "farimg.h"

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    char path[MAX_PATH] = "farimg.dll";
    GetEnvironmentVariableA("FARIMG_DLL", path, sizeof path);
    HMODULE module = bench::LoadFarimg(path);
    if (!module) {
        std::fprintf(stderr, "capture_bench: cannot load %s\n", path);
        return 1;
    }
    auto copyWhole = bench::Export<decltype(&CopyWholeScreenToBitmap)>(module, "CopyWholeScreenToBitmap");
    auto systemPalette = bench::Export<decltype(&GetSystemPalette)>(module, "GetSystemPalette");
    auto toDib = bench::Export<decltype(&BitmapToDIB)>(module, "BitmapToDIB");
    if (!copyWhole || !systemPalette || !toDib) {
        std::fprintf(stderr, "capture_bench: exports missing\n");
        return 1;
    }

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
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    auto floor = [&] {
        HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        HDC memory = CreateCompatibleDC(display);
        HBITMAP bitmap = CreateCompatibleBitmap(display, width, height);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, display, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
        DeleteDC(memory);
        DeleteDC(display);
        BITMAPINFOHEADER header = {sizeof header, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        const DWORD image = static_cast<DWORD>(((width * 24 + 31) / 32) * 4) * static_cast<DWORD>(height);
        HGLOBAL dib = GlobalAlloc(GHND, sizeof header + image);
        auto* block = static_cast<BYTE*>(GlobalLock(dib));
        bool ok = block != nullptr;
        if (block) {
            std::memcpy(block, &header, sizeof header);
            HDC screen = GetDC(nullptr);
            ok = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), block + sizeof header,
                           reinterpret_cast<BITMAPINFO*>(block), DIB_RGB_COLORS) == height;
            ReleaseDC(nullptr, screen);
            GlobalUnlock(dib);
        }
        DeleteObject(bitmap);
        GlobalFree(dib);
        return ok;
    };
    if (!capture() || !floor()) {
        std::fprintf(stderr, "capture_bench: the capture failed\n");
        return 1;
    }
    // In turn, until both have had about SECONDS together.
    long libraryCount = 0, floorCount = 0;
    double librarySeconds = 0, floorSeconds = 0;
    while (librarySeconds + floorSeconds < seconds) {
        double start = bench::Now();
        bool ok = capture();
        librarySeconds += bench::Now() - start;
        ++libraryCount;
        start = bench::Now();
        ok = floor() && ok;
        floorSeconds += bench::Now() - start;
        ++floorCount;
        if (!ok) {
            std::fprintf(stderr, "capture_bench: the capture failed\n");
            return 1;
        }
    }
    std::printf("width %d\nheight %d\nlibrary_count %ld\nlibrary_seconds %.6f\nfloor_count %ld\nfloor_seconds %.6f\n",
                width, height, libraryCount, librarySeconds, floorCount, floorSeconds);
    return 0;
}
