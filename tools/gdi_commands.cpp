// Capture and conversion commands: capture (screen, rect, window, demo), convert.
// Every capture goes through the library's capture exports, is turned into a DIB
// handle with the system palette (as the host does) and is written by SaveDIB.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dib/dib_diffuse.h"
#include "host.h"
#include "quantize.h"

namespace host {
namespace {

bool ParseInt(const char* text, long* value) { return ParseNumber(text, -2147483647L - 1, 2147483647L, value); }

// Saves a DIB handle through SaveDIB and frees it; reports the size saved.
int SaveAndFree(HANDLE dib, const char* out, const char* what) {
    auto saveDib = FARIMG(SaveDIB);
    if (!saveDib) {
        GlobalFree(dib);
        return kExitFailed;
    }
    long width = 0, height = 0;
    unsigned bits = 0;
    bool locked = false;
    {
        LockedDib bytes(dib);
        if (auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(bytes.Bytes())) {
            width = header->biWidth, height = header->biHeight, bits = header->biBitCount;
            locked = true;
        }
    }
    if (!locked) {
        GlobalFree(dib);
        Fail("%s: not written: %s", out, SaveStatusText(3));
        return kExitFailed;
    }
    const char* outName = NameForLibrary(out, NameUse::kNew);
    WORD status = outName ? saveDib(dib, outName) : 4;
    if (status != 0) {
        ReportNotWritten(out, status);  // before GlobalFree, which may change the last error
        GlobalFree(dib);
        return kExitFailed;
    }
    GlobalFree(dib);
    Print("%s: %ld x %ld pixels, %u bits, saved as %s\n", what, width, height, bits, out);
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

int CaptureScreen(char** args, int count, bool cursor) {
    if (count != 1) return -1;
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
    static const char* const kNames[] = {"L", "T", "R", "B"};
    for (int i = 0; i < 4; ++i)
        if (!ParseInt(args[i], &v[i])) return BadUsage("capture", "%s must be a whole number, not '%s'", kNames[i], args[i]);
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

int CaptureWindow(char** args, int count, bool client) {
    if (count != 2) return -1;
    HWND window = FindWindowW(nullptr, Wide(args[0]).c_str());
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
        Fail("cannot open the demo window: %s", ErrorText(GetLastError(), nullptr).c_str());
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
    int status = CaptureWindow(windowArgs, 2, false);
    DestroyWindow(window);
    return status;
}

// The operand counts of each kind of capture.
struct CaptureKind {
    const char* name;
    const char* operands;
    int count;
};
constexpr CaptureKind kCaptureKinds[] = {
    {"screen", "OUT.bmp", 1}, {"rect", "L T R B OUT.bmp", 5}, {"window", "TITLE OUT.bmp", 2}, {"demo", "OUT.bmp", 1}};

int Capture(const Arguments& arguments) {
    char** argv = const_cast<char**>(arguments.operands.data());
    int count = static_cast<int>(arguments.operands.size());
    const char* what = argv[0];
    const CaptureKind* kind = nullptr;
    for (const CaptureKind& k : kCaptureKinds)
        if (std::strcmp(what, k.name) == 0) kind = &k;
    if (!kind) return BadUsage("capture", "'%s' is not screen, rect, window or demo", what);
    if (count - 1 != kind->count)
        return BadUsage("capture", "%s takes %s, not %d operand%s", kind->name, kind->operands, count - 1,
                        count - 1 == 1 ? "" : "s");
    bool cursor = arguments.Has("--cursor");
    bool client = arguments.Has("--client");
    if (cursor && kind != &kCaptureKinds[0]) return BadUsage("capture", "--cursor goes with capture screen only");
    if (client && kind != &kCaptureKinds[2]) return BadUsage("capture", "--client goes with capture window only");
    switch (kind - kCaptureKinds) {
        case 0: return CaptureScreen(argv + 1, count - 1, cursor);
        case 1: return CaptureRect(argv + 1, count - 1);
        case 2: return CaptureWindow(argv + 1, count - 1, client);
        default: return CaptureDemo(argv + 1, count - 1);
    }
}

// A palette of the colour table of the packed DIB `dib` as `layout` describes
// it, or null when it has none or more entries than `bits` per pixel can index.
HPALETTE TablePalette(const std::uint8_t* dib, const farimg::DibLayout& layout, int bits) {
    const std::uint32_t count = layout.colours;
    if (count == 0 || count > (1u << bits)) return nullptr;
    const std::uint8_t* table = dib + layout.tableOffset;
    const std::uint32_t entrySize = layout.entrySize;
    struct {
        WORD version;
        WORD entries;
        PALETTEENTRY entry[256];
    } logical = {0x300, static_cast<WORD>(count), {}};
    for (std::uint32_t i = 0; i < count; ++i)
        logical.entry[i] = {table[i * entrySize + 2], table[i * entrySize + 1], table[i * entrySize], 0};
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical));
}

// A palette of `colours`' entries.
HPALETTE ColoursPalette(const PictureColours& colours) {
    struct {
        WORD version;
        WORD entries;
        PALETTEENTRY entry[256];
    } logical = {0x300, static_cast<WORD>(colours.count), {}};
    for (std::uint32_t i = 0; i < colours.count; ++i) {
        const std::uint8_t* e = colours.table + 4 * i;
        logical.entry[i] = {e[2], e[1], e[0], 0};
    }
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical));
}

// The palette of the picture's own colours for `bits` (4 or 8) that convert
// hands ChangeBitmapFormat, which maps each pixel to its nearest entry: all of
// them when the depth holds them (the conversion loses nothing), else as many
// chosen from them (quantize.cpp). With `dither`, chosen colours are diffused
// here first and `bitmap` is given the colours of the entries each pixel
// takes, which are then its nearest. The library's mapping takes no such
// request: ChangeBitmapFormat has no argument for it, and a sign hidden in the
// palette (its entries' flags) would change what the export gives a caller
// who sets them; the diffusion is the library's own code beside that mapping
// (src/dib), finding each entry by the same search. Null after a message on
// failure; `said` tells what the palette is.
HPALETTE OwnPalette(const char* in, HBITMAP bitmap, long bits, bool dither, std::string* said) {
    BITMAP bm;
    if (!GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) {
        Fail("%s: the system cannot make a bitmap of it", in);
        return nullptr;
    }
    const auto width = static_cast<std::uint32_t>(bm.bmWidth);
    const auto height = static_cast<std::uint32_t>(bm.bmHeight);
    const std::uint32_t stride = farimg::DibRowSize(24, width), indexStride = farimg::DibRowSize(8, width);
    const std::uint64_t size = std::uint64_t{stride} * height;
    auto* rows = size <= 0x7FFFFFFFu ? static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size))) : nullptr;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), bm.bmWidth, bm.bmHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    HDC screen = GetDC(nullptr);
    bool read = screen && rows &&
                GetDIBits(screen, bitmap, 0, height, rows, &info, DIB_RGB_COLORS) == static_cast<int>(height);
    PictureColours colours;
    bool chosen = read && ChooseColours(rows, width, height, 1u << bits, &colours);
    bool diffused = chosen && dither && !colours.exact;
    bool drawn = true;
    if (diffused) {
        // Each pixel the colour of the entry it takes.
        auto* indices = static_cast<std::uint8_t*>(std::malloc(std::size_t{indexStride} * height));
        diffused = indices && farimg::DiffuseRowsToTable(rows, width, height, colours.table, colours.count, 8, indices);
        for (std::uint32_t y = 0; diffused && y < height; ++y) {
            std::uint8_t* p = rows + std::size_t{stride} * y;
            const std::uint8_t* i = indices + std::size_t{indexStride} * y;
            for (std::uint32_t x = 0; x < width; ++x, p += 3) std::memcpy(p, colours.table + 4 * i[x], 3);
        }
        std::free(indices);
        drawn = !diffused || SetDIBits(screen, bitmap, 0, height, rows, &info, DIB_RGB_COLORS) == static_cast<int>(height);
        if (!diffused) chosen = false;
    }
    const bool noRows = !rows;
    std::free(rows);
    if (screen) ReleaseDC(nullptr, screen);
    if (!read) {
        Fail("%s: its pixels cannot be read%s", in, noRows ? ": not enough memory" : "");
        return nullptr;
    }
    if (!chosen) {
        Fail("%s: its colours cannot be %s: not enough memory", in, dither ? "diffused" : "chosen");
        return nullptr;
    }
    if (!drawn) {
        Fail("%s: the system cannot take its diffused pixels", in);
        return nullptr;
    }
    HPALETTE palette = ColoursPalette(colours);
    if (!palette) {
        Fail("%s: the system cannot make a palette of its colours", in);
        return nullptr;
    }
    char text[120];
    if (colours.exact)
        std::snprintf(text, sizeof text, "the picture's own %lu colour%s", static_cast<unsigned long>(colours.count),
                      colours.count == 1 ? "" : "s");
    else
        std::snprintf(text, sizeof text, "%lu colours chosen from the picture's own%s",
                      static_cast<unsigned long>(colours.count), diffused ? ", dithered" : "");
    *said = text;
    return palette;
}

int Convert(const Arguments& arguments) {
    const char* in = arguments.operands[0];
    const char* out = arguments.operands[1];
    const char* bitsText = arguments.Value("--bits");
    long bits = -1;
    bool rle = arguments.Has("--rle");
    if (!ParseInt(bitsText, &bits) || (bits != 1 && bits != 4 && bits != 8 && bits != 24))
        return BadUsage("convert", "--bits must be 1, 4, 8 or 24, not '%s'", bitsText);
    if (rle && bits != 4 && bits != 8) return BadUsage("convert", "--rle goes with --bits 4 or 8, not %ld", bits);
    const bool dither = arguments.Has("--dither");
    const bool systemPalette = arguments.Has("--system-palette");
    for (const char* option : {"--dither", "--system-palette"})
        if (arguments.Has(option) && bits != 4 && bits != 8)
            return BadUsage("convert", "%s goes with --bits 4 or 8, not %ld", option, bits);
    if (dither && systemPalette)
        return BadUsage("convert", "--dither goes with the picture's own colours, not --system-palette");
    if (RefuseSameFile(in, out)) return kExitFailed;
    auto dibToBitmap = FARIMG(DIBtoBitmap);
    auto changeFormat = FARIMG(ChangeBitmapFormat);
    LoadedBmp bmp;
    if (!dibToBitmap || !changeFormat || !LoadBmp(in, &bmp)) return kExitFailed;

    // The whole picture is checked before anything of it is read: a header the
    // library refuses, an empty picture, a file that does not hold the colour
    // table and rows its header describes.
    farimg::DibLayout layout{};
    if (!DescribeLoadedDib(in, bmp, &layout)) return kExitFailed;
    // Uncompressed rows (with or without bit fields) and RLE rows; an embedded
    // JPEG or PNG picture is not drawn by the system.
    if (layout.compression == BI_JPEG || layout.compression == BI_PNG) {
        Fail("%s: only uncompressed or RLE pictures can be converted", in);
        return kExitFailed;
    }
    // The picture's own colour table becomes the conversion's palette when the
    // target depth holds all of it, so its colours survive the conversion.
    HPALETTE palette = nullptr;
    if (bits <= 8) {
        palette = TablePalette(LockedDib(bmp.handle).Bytes(), layout, static_cast<int>(bits));
    }

    HBITMAP bitmap = dibToBitmap(bmp.handle, palette);
    if (!bitmap) {
        if (palette) DeleteObject(palette);
        Fail("%s: the system cannot make a bitmap of it", in);
        return kExitFailed;
    }
    // Otherwise, at 4 or 8 bits, the picture's own colours or colours chosen
    // from them, unless the system's palette is asked for.
    std::string said;
    if (!palette && (bits == 4 || bits == 8) && !systemPalette) {
        palette = OwnPalette(in, bitmap, bits, dither, &said);
        if (!palette) {
            DeleteObject(bitmap);
            return kExitFailed;
        }
    }
    DWORD compression = !rle ? BI_RGB : bits == 4 ? BI_RLE4 : BI_RLE8;
    HANDLE converted = changeFormat(bitmap, static_cast<WORD>(bits), compression, palette);
    DeleteObject(bitmap);
    if (palette) DeleteObject(palette);
    if (!converted) {
        Fail("%s: cannot be converted to %ld bits%s", in, bits, rle ? " RLE" : "");
        return kExitFailed;
    }
    int status = SaveAndFree(converted, out, in);
    if (status == kExitDone && !said.empty()) Print("palette: %s\n", said.c_str());
    return status;
}

}  // namespace

const Option kCaptureWindowOptions[] = {
    {"--client", nullptr, "capture window: its client area only", false},
    {nullptr, nullptr, nullptr, false},
};
const Option kCaptureCursorOption[] = {
    {"--cursor", nullptr, "capture screen: with the arrow cursor at the pointer", false},
    {nullptr, nullptr, nullptr, false},
};
const Option kConvertOptions[] = {
    {"--bits", "N", "the new depth: 1, 4, 8 or 24", true},
    {"--rle", nullptr, "RLE rows (with 4 or 8 bits)", false},
    {"--dither", nullptr, "with 4 or 8 bits: Floyd-Steinberg error diffusion onto the chosen colours", false},
    {"--system-palette", nullptr, "with 4 or 8 bits: the system's palette, not the picture's own colours, where the depth does not hold its colour table", false},
    {nullptr, nullptr, nullptr, false},
};

// "capture" takes its operands by kind; one row per kind for the usage text.
const Command kGdiCommands[] = {
    {"capture", "screen OUT.bmp", 2, 6, Capture, "the whole screen, with the cursor if asked", kCaptureCursorOption},
    {"capture", "rect L T R B OUT.bmp", 2, 6, Capture, "a screen rectangle, clamped to the screen", nullptr},
    {"capture", "window TITLE OUT.bmp", 2, 6, Capture, "a window, or its client area", kCaptureWindowOptions},
    {"capture", "demo OUT.bmp", 2, 6, Capture, "opens a window of its own and captures it", nullptr},
    {"convert", "IN.bmp OUT.bmp", 2, 2, Convert, "another depth (1, 4, 8, 24), RLE for 4 or 8; keeps a colour table the depth holds, else at 4 or 8 bits the picture's own colours", kConvertOptions},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

}  // namespace host
