/*
 * Turns bitmaps, DIB handles and device contexts into Picture values that can be compared pixel by
 * pixel, and makes the GDI objects and windows to compare them with. ReadDib and ReadDc both draw
 * into a CanvasDc and return its Read(), while ReadBitmap asks GDI for the bits directly. The
 * readers clear the top byte of each pixel, so that results match Rgb values exactly. PatternAt
 * ties a window's painting to its check: PaintedProc paints with it, and the PaintedWindow
 * constructor compares the screen against it. The two counters at the end measure the whole
 * process, so what a test learns from them is a difference between two calls.
 */
#include "support/gdi.h"

#include <winternl.h>

#include <cstdio>
#include <cstring>

namespace farimg_test {
namespace {

BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height means top-down rows, so row y in memory is row y of a Picture and no
    // reader has to flip.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

const char kWindowClass[] = "farimg_test_painted";

LRESULT CALLBACK PaintedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        Picture p = MakePicture(client.right, client.bottom);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) p.Set(x, y, PatternAt(x, y));
        BITMAPINFO info = TopDown32(p.width, p.height);
        SetDIBitsToDevice(dc, 0, 0, p.width, p.height, 0, 0, 0, p.height, p.pixels.data(), &info, DIB_RGB_COLORS);
        EndPaint(window, &ps);
        return 0;
    }
    // Nonzero tells the system the background is done; WM_PAINT covers the whole client area
    // itself.
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterPaintedClass() {
    // A class name can be registered only once per module. The flag stays false after a failure,
    // so the next window tries again.
    static bool registered = false;
    if (registered) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = PaintedProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    registered = RegisterClassA(&wc) != 0;
}

// Wine's layout of an entry of the GDI handle table that the PEB points to
// (GdiSharedHandleTable); Type is 0 for a free entry.
struct WineGdiHandleEntry {
    // Handles are stored as 64-bit integers, not pointers, so an entry takes 8 + 4 + 2 + 1 + 1 + 8
    // = 24 bytes in 32-bit and 64-bit processes alike.
    std::uint64_t object;
    std::uint32_t owner;
    std::uint16_t unique;
    std::uint8_t type;
    std::uint8_t flags;
    std::uint64_t userPointer;
};
static_assert(sizeof(WineGdiHandleEntry) == 24, "Wine's GDI_HANDLE_ENTRY");
constexpr std::size_t kWineGdiHandles = 0x10000;

}  // namespace

BmpFile::BmpFile(const std::string& path) : bytes(ReadFileBytes(path)) {
    // 54 is the 14-byte file header plus a 40-byte BITMAPINFOHEADER. A file that passes is long
    // enough for the fields Width(), Height(), Bits() and Compression() read.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return;
    dib = GlobalAlloc(GHND, bytes.size() - 14);
    if (dib) {
        std::memcpy(GlobalLock(dib), bytes.data() + 14, bytes.size() - 14);
        GlobalUnlock(dib);
    }
}

BmpFile::~BmpFile() {
    if (dib) GlobalFree(dib);
}

Picture MakePicture(int width, int height, std::uint32_t fill) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(static_cast<std::size_t>(width) * height, fill);
    return p;
}

Picture ReadBitmap(HBITMAP bitmap) {
    BITMAP bm;
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) return Picture{};
    Picture p = MakePicture(bm.bmWidth, bm.bmHeight);
    BITMAPINFO info = TopDown32(bm.bmWidth, bm.bmHeight);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, bm.bmHeight, p.pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // GDI does not define the fourth byte of a 32-bit BI_RGB pixel, so it is cleared before
    // pictures are compared.
    for (auto& c : p.pixels) c &= 0xFFFFFF;
    return p;
}

Picture ReadDib(HGLOBAL dib) {
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    if (!header) return Picture{};
    int width = header->biWidth, height = header->biHeight;
    // A biClrUsed of 0 at 8 bits or fewer means a full colour table. A 4-bit DIB with a 40-byte
    // header then has 16 colours, and its bits start at 40 + 4 * 16 = 104.
    std::uint32_t colours = header->biClrUsed ? header->biClrUsed
                            : header->biBitCount <= 8 ? 1u << header->biBitCount : 0;
    const auto* bits = reinterpret_cast<const std::uint8_t*>(header) + header->biSize + 4 * colours;
    // The fill is an unlikely colour: pixels the drawing leaves alone read back as 0x010203 and
    // are not mistaken for black.
    CanvasDc canvas(width, height, Rgb(1, 2, 3));
    StretchDIBits(canvas.Get(), 0, 0, width, height, 0, 0, width, height, bits,
                  reinterpret_cast<BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
    GlobalUnlock(dib);
    return canvas.Read();
}

Picture ReadDc(HDC dc, int left, int top, int width, int height) {
    CanvasDc canvas(width, height, 0);
    BitBlt(canvas.Get(), 0, 0, width, height, dc, left, top, SRCCOPY);
    return canvas.Read();
}

HPALETTE MakePalette(const std::vector<std::uint32_t>& colours) {
    // LOGPALETTE is 8 bytes including its one declared entry, so the record has an entry to spare
    // and holds the whole structure even for an empty list.
    std::vector<std::uint8_t> record(8 + 4 * colours.size());
    auto* logical = reinterpret_cast<LOGPALETTE*>(record.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        logical->palPalEntry[i] = {static_cast<BYTE>(colours[i] >> 16), static_cast<BYTE>(colours[i] >> 8),
                                   static_cast<BYTE>(colours[i]), 0};
    return CreatePalette(logical);
}

HBITMAP MakeScreenBitmap(const Picture& picture) {
    HDC screen = GetDC(nullptr);
    // Made from the screen's context because a fresh memory context would give a monochrome
    // bitmap. The caller owns the result.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, picture.width, picture.height);
    BITMAPINFO info = TopDown32(picture.width, picture.height);
    SetDIBits(screen, bitmap, 0, picture.height, picture.pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

CanvasDc::CanvasDc(int width, int height, std::uint32_t fill) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info = TopDown32(width, height);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    previous_ = SelectObject(dc_, bitmap_);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // The pixels are filled straight through the section's memory; when the section could not be
    // made, bits is null and the loop does nothing.
    for (std::size_t i = 0; pixels && i < static_cast<std::size_t>(width) * height; ++i) pixels[i] = fill;
}

CanvasDc::~CanvasDc() {
    // The order matters: GDI does not delete a bitmap that is still selected, so the first one
    // goes back in before the section is deleted.
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

std::string DescribeDifference(const Picture& got, const Picture& want) {
    // Sizes are compared first, so the loops below stay inside both pictures.
    if (got.width != want.width || got.height != want.height)
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", expected " +
               std::to_string(want.width) + "x" + std::to_string(want.height);
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            if (got.At(x, y) != want.At(x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel (%d, %d) is %06x, expected %06x", x, y,
                              static_cast<unsigned>(got.At(x, y)), static_cast<unsigned>(want.At(x, y)));
                return text;
            }
    return "";
}

Picture CanvasDc::Read() const {
    // GDI may batch drawing calls; without the flush, memory read directly could lack the latest
    // ones.
    GdiFlush();
    DIBSECTION section;
    Picture p = MakePicture(width_, height_);
    // GetObjectA fills a whole DIBSECTION only for a DIB section. Otherwise the picture stays
    // black at the canvas's size.
    if (GetObjectA(bitmap_, sizeof section, &section) == sizeof section && section.dsBm.bmBits)
        std::memcpy(p.pixels.data(), section.dsBm.bmBits, p.pixels.size() * 4);
    for (auto& c : p.pixels) c &= 0xFFFFFF;
    return p;
}

// Red and green hold the low bytes of x and y, blue two more bits of each. For (300, 600) that is
// 44, 88 and 0x0F + 1 * 0x40 + 2 * 0x10 = 0x6F, so 0x2C586F. Blue reaches at most 0xFF, so the sum
// does not overflow.
std::uint32_t PatternAt(int x, int y) {
    return Rgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
               static_cast<std::uint8_t>(0x0F + ((x >> 8) & 3) * 0x40 + ((y >> 8) & 3) * 0x10));
}

PaintedWindow::PaintedWindow(const RECT& outer, DWORD style, const char* title) {
    RegisterPaintedClass();
    window_ = CreateWindowExA(0, kWindowClass, title, style, outer.left, outer.top, outer.right - outer.left,
                              outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window_) return;
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    // Sends WM_PAINT straight to the window procedure, without waiting for the message loop.
    UpdateWindow(window_);

    // Wait until the screen shows the pattern over the on-screen part of the
    // client area: the window's surface reaches the X server asynchronously.
    RECT client;
    GetClientRect(window_, &client);
    POINT origin = ClientOrigin();
    int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // Client coordinates of the part on the screen, x1 and y1 exclusive. An origin of -10 makes x0
    // 10; an origin of 900 with a client width of 200 on a 1024-pixel screen makes x1 124.
    int x0 = origin.x < 0 ? -origin.x : 0, y0 = origin.y < 0 ? -origin.y : 0;
    int x1 = origin.x + client.right > screenW ? screenW - origin.x : client.right;
    int y1 = origin.y + client.bottom > screenH ? screenH - origin.y : client.bottom;
    // Gives up after 250 tries with 20 ms between them, about 5 seconds plus the time of the
    // captures. A window wholly off the screen skips the loop, and Shown() stays false.
    for (int attempt = 0; attempt < 250 && !shown_ && x1 > x0 && y1 > y0; ++attempt) {
        // Paint requests that arrive while waiting are answered here; otherwise an uncovered area
        // would stay unpainted.
        PumpMessages();
        HDC screen = GetDC(nullptr);
        Picture seen = ReadDc(screen, origin.x + x0, origin.y + y0, x1 - x0, y1 - y0);
        ReleaseDC(nullptr, screen);
        // Assumed true until a pixel differs; the first mismatch ends both loops.
        shown_ = true;
        for (int y = 0; y < seen.height && shown_; ++y)
            for (int x = 0; x < seen.width && shown_; ++x)
                if (seen.At(x, y) != PatternAt(x0 + x, y0 + y)) shown_ = false;
        if (!shown_) Sleep(20);
    }
}

PaintedWindow::~PaintedWindow() {
    // Windows lets only the thread that created a window destroy it, so the object must end on the
    // thread that made it.
    if (window_) DestroyWindow(window_);
    PumpMessages();
}

POINT PaintedWindow::ClientOrigin() const {
    POINT p{0, 0};
    ClientToScreen(window_, &p);
    return p;
}

void PumpMessages() {
    MSG msg;
    // PeekMessageA returns at once when the queue is empty, so this drains the queue and does not
    // block.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::size_t GdiObjectsInUse() {
    DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported) return reported;
    // Wine: GetGuiResources is a stub that returns 0. Its handle table is shared
    // with the process through the PEB, as on Windows, with Wine's entry layout.
    // The PEB's address is read from the thread block (fs:0x30, gs:0x60 on
    // x86-64) directly: NtCurrentTeb() of the mingw-w64 headers makes gcc 12 warn
    // (-Warray-bounds) about its constant-address operand. The table's pointer
    // is at 0x94 in the 32-bit PEB, at 0xF8 in the 64-bit one.
    void* peb = nullptr;
#ifdef _WIN64
    __asm__("movq %%gs:0x60, %0" : "=r"(peb));
    constexpr std::size_t kGdiTableField = 0xF8;
#else
    __asm__("movl %%fs:0x30, %0" : "=r"(peb));
    constexpr std::size_t kGdiTableField = 0x94;
#endif
    auto* table =
        *reinterpret_cast<WineGdiHandleEntry* const*>(reinterpret_cast<const char*>(peb) + kGdiTableField);
    // Without a table the answer is 0, the same as for no objects.
    if (!table) return 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < kWineGdiHandles; ++i)
        if (table[i].type) ++count;
    return count;
}

std::size_t GlobalBytesInUse() {
    HANDLE heap = GetProcessHeap();
    std::size_t bytes = 0;
    // A zeroed entry makes HeapWalk start at the first block; each call then carries on from the
    // entry it filled before.
    PROCESS_HEAP_ENTRY entry{};
    // Held for the whole walk, so that other threads cannot change the heap between two steps.
    HeapLock(heap);
    while (HeapWalk(heap, &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
    HeapUnlock(heap);
    return bytes;
}

}  // namespace farimg_test
