// Pictures as the tests look at them, read back through the system; windows
// painted with a known pattern; and the process's GDI objects and global memory
// in use, for tests that check nothing is left behind.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/files.h"

namespace farimg_test {

// Colours as 0x00RRGGBB.
constexpr std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

// Pixels top-down, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    void Set(int x, int y, std::uint32_t c) { pixels[static_cast<std::size_t>(y) * width + x] = c; }
};
Picture MakePicture(int width, int height, std::uint32_t fill = 0);
// "" when the pictures are equal; else their sizes or the first pixel that differs.
std::string DescribeDifference(const Picture& got, const Picture& want);

// A BMP file read whole, its DIB (what follows the 14-byte file header) as a
// DIB handle, freed when it goes; `dib` is null for a file that is not a BMP
// file.
struct BmpFile {
    explicit BmpFile(const std::string& path);
    ~BmpFile();
    BmpFile(const BmpFile&) = delete;
    BmpFile& operator=(const BmpFile&) = delete;
    std::int32_t Width() const { return static_cast<std::int32_t>(U32At(bytes, 18)); }
    std::int32_t Height() const { return static_cast<std::int32_t>(U32At(bytes, 22)); }
    std::uint16_t Bits() const { return U16At(bytes, 28); }
    std::uint32_t Compression() const { return U32At(bytes, 30); }
    Bytes bytes;
    HGLOBAL dib = nullptr;
};

// A bitmap's pixels through GetDIBits at 32 bits; an empty picture for null.
Picture ReadBitmap(HBITMAP bitmap);
// A DIB handle's pixels as the system draws them (StretchDIBits at 1:1 into a
// 32-bit DIB section): RLE rows are decoded by the system. The DIB's height
// must be positive.
Picture ReadDib(HGLOBAL dib);
// The pixels of a rectangle of a device context.
Picture ReadDc(HDC dc, int left, int top, int width, int height);

// A bitmap compatible with the screen holding `picture`.
HBITMAP MakeScreenBitmap(const Picture& picture);

// A logical palette of `colours` (0x00RRGGBB), in their order (DeleteObject it).
HPALETTE MakePalette(const std::vector<std::uint32_t>& colours);

// A memory device context with a 32-bit DIB section of the given size selected,
// filled with `fill`; everything released when it goes.
class CanvasDc {
public:
    CanvasDc(int width, int height, std::uint32_t fill);
    ~CanvasDc();
    CanvasDc(const CanvasDc&) = delete;
    CanvasDc& operator=(const CanvasDc&) = delete;
    HDC Get() const { return dc_; }
    Picture Read() const;

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    int width_, height_;
};

// The colour of client pixel (x, y) of a PaintedWindow: a different colour for
// every pixel of a 1024 x 1024 area, exact at 24 bits.
std::uint32_t PatternAt(int x, int y);

// A top-level window at `outer` (screen coordinates of the whole window), of the
// given style, whose client area shows PatternAt. The constructor returns once
// the pattern is on the screen; the window goes when the object does.
class PaintedWindow {
public:
    PaintedWindow(const RECT& outer, DWORD style, const char* title = "farimg test window");
    ~PaintedWindow();
    PaintedWindow(const PaintedWindow&) = delete;
    PaintedWindow& operator=(const PaintedWindow&) = delete;
    HWND Get() const { return window_; }
    // The client area's origin in screen coordinates.
    POINT ClientOrigin() const;
    // True when the pattern was seen on the screen.
    bool Shown() const { return shown_; }

private:
    HWND window_ = nullptr;
    bool shown_ = false;
};

// Runs the thread's pending messages.
void PumpMessages();

// GDI objects the process holds. Wine's GetGuiResources returns 0 for every
// process; there the count is read from the process's GDI handle table.
std::size_t GdiObjectsInUse();
// Bytes in use in the process heap, where the system's global memory lives.
std::size_t GlobalBytesInUse();

}  // namespace farimg_test
