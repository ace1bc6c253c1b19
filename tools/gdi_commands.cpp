// Capture and conversion commands: capture (screen, rect, window, demo), convert.
// Every capture goes through the library's capture exports, is turned into a DIB
// handle with the system palette (as the host does) and is written by SaveDIB.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"

namespace host {
namespace {

int CountOperands(char** argv) {
    int n = 0;
    while (argv[n]) ++n;
    return n;
}

bool ParseInt(const char* text, long* value) {
    char* end = nullptr;
    *value = std::strtol(text, &end, 10);
    return end != text && *end == '\0';
}

// Saves a DIB handle through SaveDIB and frees it; reports the size saved.
int SaveAndFree(HANDLE dib, const char* out, const char* what) {
    auto saveDib = FARIMG(SaveDIB);
    if (!saveDib) {
        GlobalFree(dib);
        return kExitFailed;
    }
    auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    long width = header->biWidth, height = header->biHeight;
    unsigned bits = header->biBitCount;
    GlobalUnlock(dib);
    WORD status = saveDib(dib, const_cast<LPSTR>(out));
    GlobalFree(dib);
    if (status != 0) {
        Fail("%s: not written (status %u)", out, status);
        return kExitFailed;
    }
    std::printf("%s: %ld x %ld pixels, %u bits, saved as %s\n", what, width, height, bits, out);
    return kExitDone;
}

// A capture bitmap to the file through a DIB with the system palette; the bitmap
// is deleted.
int SaveBitmap(HBITMAP bitmap, const char* out, const char* what) {
    if (!bitmap) {
        Fail("%s: nothing captured", what);
        return kExitFailed;
    }
    HANDLE dib = CaptureToDib(bitmap);
    if (!dib) {
        Fail("%s: the capture could not be converted", what);
        return kExitFailed;
    }
    return SaveAndFree(dib, out, what);
}

int CaptureScreen(char** args, int count) {
    bool cursor = count == 2 && std::strcmp(args[1], "--cursor") == 0;
    if (count != 1 && !cursor) return -1;
    auto copyWhole = FARIMG(CopyWholeScreenToBitmap);
    if (!copyWhole) return kExitFailed;
    // The library draws the calling thread's current cursor. This program has no
    // window and so no cursor of its own (the library would warn that it cannot
    // draw one): it draws the standard arrow at the pointer.
    if (cursor) SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return SaveBitmap(copyWhole(cursor ? 1 : 0), args[0], "screen");
}

int CaptureRect(char** args, int count) {
    if (count != 5) return -1;
    long v[4];
    for (int i = 0; i < 4; ++i)
        if (!ParseInt(args[i], &v[i])) {
            Fail("'%s' is not a whole number", args[i]);
            return kExitUsage;
        }
    RECT rect{v[0], v[1], v[2], v[3]};
    auto copyScreen = FARIMG(CopyScreenToBitmap);
    if (!copyScreen) return kExitFailed;
    HBITMAP bitmap = copyScreen(&rect, 0);
    if (!bitmap) {
        Fail("rectangle (%ld, %ld, %ld, %ld) is empty or off the screen", v[0], v[1], v[2], v[3]);
        return kExitFailed;
    }
    return SaveBitmap(bitmap, args[4], "rectangle");
}

int CaptureWindow(char** args, int count) {
    bool client = count == 3 && std::strcmp(args[2], "--client") == 0;
    if (count != 2 && !client) return -1;
    HWND window = FindWindowA(nullptr, args[0]);
    if (!window) {
        Fail("no window titled \"%s\"", args[0]);
        return kExitFailed;
    }
    if (client) {
        auto copyWindow = FARIMG(CopyWindowToBitmap);
        if (!copyWindow) return kExitFailed;
        return SaveBitmap(copyWindow(window, 1, 0), args[1], "client area");
    }
    auto copyWindowToDib = FARIMG(CopyWindowToDIB);
    if (!copyWindowToDib) return kExitFailed;
    HANDLE dib = copyWindowToDib(window);
    if (!dib) {
        Fail("window \"%s\": nothing captured", args[0]);
        return kExitFailed;
    }
    return SaveAndFree(dib, args[1], "window");
}

// The demo's window: bands of colour with a gradient, painted on WM_PAINT.
LRESULT CALLBACK DemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    for (int y = 0; y < client.bottom; y += 8) {
        HBRUSH brush = CreateSolidBrush(RGB((y * 3) & 0xFF, 0x40 + (y & 0x7F), 0xFF - ((y * 2) & 0xFF)));
        RECT band{0, y, client.right, y + 8};
        FillRect(dc, &band, brush);
        DeleteObject(brush);
    }
    SetBkMode(dc, TRANSPARENT);
    const char kText[] = "farimg capture demo";
    TextOutA(dc, 12, 12, kText, static_cast<int>(sizeof kText - 1));
    EndPaint(window, &ps);
    return 0;
}

int CaptureDemo(char** args, int count) {
    if (count != 1) return -1;
    const char kTitle[] = "farimg capture demo";
    WNDCLASSA wc{};
    wc.lpfnWndProc = DemoProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "farimg_demo";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, kTitle, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                                  60, 60, 360, 240, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) {
        Fail("cannot open the demo window (error %lu)", GetLastError());
        return kExitFailed;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    // Let the window's pixels reach the screen before it is copied.
    for (int i = 0; i < 25; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(20);
    }
    char* windowArgs[] = {const_cast<char*>(kTitle), args[0], nullptr};
    int status = CaptureWindow(windowArgs, 2);
    DestroyWindow(window);
    return status;
}

int Capture(char** argv) {
    int count = CountOperands(argv);
    int status = -1;
    if (count >= 1) {
        const char* what = argv[0];
        if (std::strcmp(what, "screen") == 0) status = CaptureScreen(argv + 1, count - 1);
        else if (std::strcmp(what, "rect") == 0) status = CaptureRect(argv + 1, count - 1);
        else if (std::strcmp(what, "window") == 0) status = CaptureWindow(argv + 1, count - 1);
        else if (std::strcmp(what, "demo") == 0) status = CaptureDemo(argv + 1, count - 1);
    }
    if (status < 0) {
        Fail("usage: capture screen OUT.bmp [--cursor] | capture rect L T R B OUT.bmp | "
             "capture window TITLE OUT.bmp [--client] | capture demo OUT.bmp");
        return kExitUsage;
    }
    return status;
}

// A palette of the colour table of the packed DIB `dib` (`tableBytes` bytes
// of 4-byte entries after a 40-byte header, 3-byte ones after a core header),
// or null when it has none or more entries than `bits` per pixel can index.
HPALETTE TablePalette(const std::uint8_t* dib, std::uint32_t tableBytes, int bits) {
    const bool info = U32(dib) == 40;
    const std::uint32_t entrySize = info ? 4 : 3;
    const std::uint32_t count = tableBytes / entrySize;
    if (count == 0 || count > (1u << bits)) return nullptr;
    const std::uint8_t* table = dib + (info ? 40 : 12);
    struct {
        WORD version;
        WORD entries;
        PALETTEENTRY entry[256];
    } logical = {0x300, static_cast<WORD>(count), {}};
    for (std::uint32_t i = 0; i < count; ++i)
        logical.entry[i] = {table[i * entrySize + 2], table[i * entrySize + 1], table[i * entrySize], 0};
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical));
}

int Convert(char** argv) {
    int count = CountOperands(argv);
    const char* in = count >= 1 ? argv[0] : nullptr;
    const char* out = count >= 2 ? argv[1] : nullptr;
    long bits = -1;
    bool rle = false;
    bool ok = count >= 4 && std::strcmp(argv[2], "--bits") == 0 && ParseInt(argv[3], &bits);
    if (ok && count == 5) rle = std::strcmp(argv[4], "--rle") == 0, ok = rle;
    ok = ok && count <= 5 && (bits == 1 || bits == 4 || bits == 8 || bits == 24) && (!rle || bits == 4 || bits == 8);
    if (!ok) {
        Fail("usage: convert IN.bmp OUT.bmp --bits 1|4|8|24 [--rle] (--rle with 4 or 8 bits)");
        return kExitUsage;
    }
    auto paletteSize = FARIMG(PaletteSize);
    auto findDibBits = FARIMG(FindDIBBits);
    auto dibToBitmap = FARIMG(DIBtoBitmap);
    auto changeFormat = FARIMG(ChangeBitmapFormat);
    LoadedBmp bmp;
    if (!paletteSize || !findDibBits || !dibToBitmap || !changeFormat || !LoadBmp(in, &bmp)) return kExitFailed;

    auto* dib = static_cast<LPSTR>(GlobalLock(bmp.handle));
    auto* bytes = reinterpret_cast<const std::uint8_t*>(dib);
    // Bit fields and other compressions are not drawn: only uncompressed and RLE rows.
    std::uint32_t stored = U32(bytes) == 40 ? U32(bytes + 16) : BI_RGB;
    bool drawable = stored == BI_RGB || stored == BI_RLE8 || stored == BI_RLE4;
    std::uint64_t needed = drawable ? DibBytesNeeded(bytes, paletteSize(dib)) : 0;
    std::uint32_t pixelOffset = static_cast<std::uint32_t>(findDibBits(dib) - dib);
    // The picture's own colour table becomes the conversion's palette when the
    // target depth holds all of it, so its colours survive the conversion.
    HPALETTE palette = nullptr;
    if (needed != 0 && bits <= 8) palette = TablePalette(bytes, paletteSize(dib), static_cast<int>(bits));
    GlobalUnlock(bmp.handle);
    if (needed == 0) {
        if (palette) DeleteObject(palette);
        Fail("%s: only uncompressed or RLE pictures with a 40- or 12-byte header can be converted", in);
        return kExitFailed;
    }
    if (!HoldsDibBytes(in, bmp, needed)) {
        if (palette) DeleteObject(palette);
        return kExitFailed;
    }
    if (bmp.fileOffBits != 14 + pixelOffset) {
        if (palette) DeleteObject(palette);
        Fail("%s: the pixels do not follow the colour table (offset %lu, expected %lu)", in,
             static_cast<unsigned long>(bmp.fileOffBits), static_cast<unsigned long>(14 + pixelOffset));
        return kExitFailed;
    }

    HBITMAP bitmap = dibToBitmap(bmp.handle, palette);
    if (!bitmap) {
        if (palette) DeleteObject(palette);
        Fail("%s: the system cannot make a bitmap of it", in);
        return kExitFailed;
    }
    DWORD compression = !rle ? BI_RGB : bits == 4 ? BI_RLE4 : BI_RLE8;
    HANDLE converted = changeFormat(bitmap, static_cast<WORD>(bits), compression, palette);
    DeleteObject(bitmap);
    if (palette) DeleteObject(palette);
    if (!converted) {
        Fail("%s: cannot be converted to %ld bits%s", in, bits, rle ? " RLE" : "");
        return kExitFailed;
    }
    return SaveAndFree(converted, out, in);
}

}  // namespace

// "capture" takes its operands by kind; one row per kind for the usage text.
const Command kGdiCommands[] = {
    {"capture", "screen OUT.bmp [--cursor]", 1, kAnyNumber, Capture, "the whole screen, with the cursor if asked"},
    {"capture", "rect L T R B OUT.bmp", 1, kAnyNumber, Capture, "a screen rectangle, clamped to the screen"},
    {"capture", "window TITLE OUT.bmp [--client]", 1, kAnyNumber, Capture, "a window, or its client area"},
    {"capture", "demo OUT.bmp", 1, kAnyNumber, Capture, "opens a window of its own and captures it"},
    {"convert", "IN.bmp OUT.bmp --bits N [--rle]", 1, kAnyNumber, Convert, "another depth (1, 4, 8, 24), RLE for 4 or 8; a colour table that the depth holds is kept"},
    {nullptr, nullptr, 0, 0, nullptr, nullptr},
};

}  // namespace host
