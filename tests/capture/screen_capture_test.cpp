// Captures of real top-level windows painted with a known pattern (every client
// pixel a different colour), read back through the system.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/gdi.h"
#include "support/library.h"
#include "support/message_boxes.h"
#include "support/platform.h"

namespace {

using farimg_test::GdiObjectsInUse;
using farimg_test::GlobalBytesInUse;
using farimg_test::MessageBoxRecorder;
using farimg_test::PaintedWindow;
using farimg_test::PatternAt;
using farimg_test::Picture;
using farimg_test::ReadBitmap;

constexpr DWORD kFramed = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kPopup = WS_POPUP;

RECT Rect(int left, int top, int right, int bottom) { return RECT{left, top, right, bottom}; }

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

// "" when `got` is width x height and pixel (x, y) is PatternAt(cx + x, cy + y)
// wherever `inside` says the pixel belongs to the pattern.
template <typename Inside>
std::string CheckPattern(const Picture& got, int width, int height, int cx, int cy, Inside inside) {
    if (got.width != width || got.height != height)
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", expected " +
               std::to_string(width) + "x" + std::to_string(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (inside(x, y) && got.At(x, y) != PatternAt(cx + x, cy + y)) {
                char text[128];
                std::snprintf(text, sizeof text, "pixel (%d, %d) is %06x, expected client pixel (%d, %d) %06x", x,
                              y, static_cast<unsigned>(got.At(x, y)), cx + x, cy + y,
                              static_cast<unsigned>(PatternAt(cx + x, cy + y)));
                return text;
            }
    return "";
}

std::string CheckPattern(const Picture& got, int width, int height, int cx, int cy) {
    return CheckPattern(got, width, height, cx, cy, [](int, int) { return true; });
}

// Takes a bitmap the library returned, reads it and deletes it.
Picture Take(HBITMAP bitmap) {
    Picture p = ReadBitmap(bitmap);
    if (bitmap) {
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    return p;
}

RECT ClientRect(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    return r;
}

// ---- CopyWindowToBitmap -------------------------------------------------------

TEST(CopyWindowToBitmap, ClientAreaOrWholeWindow) {
    PaintedWindow window(Rect(100, 80, 420, 330), kFramed);
    ASSERT_TRUE(window.Shown());
    RECT client = ClientRect(window.Get());
    RECT outer;
    GetWindowRect(window.Get(), &outer);
    POINT origin = window.ClientOrigin();
    ASSERT_NE(outer.top, origin.y) << "the framed window needs a caption";

    EXPECT_EQ("", CheckPattern(Take(FARIMG(CopyWindowToBitmap)(window.Get(), 1, 0)), client.right, client.bottom, 0, 0));
    for (int selector : {0, 2, -1}) {
        SCOPED_TRACE(selector);
        // The whole window rectangle, frame and caption included; the client part
        // of it shows the pattern.
        int dx = origin.x - outer.left, dy = origin.y - outer.top;
        EXPECT_EQ("", CheckPattern(Take(FARIMG(CopyWindowToBitmap)(window.Get(), selector, 0)),
                                   outer.right - outer.left, outer.bottom - outer.top, -dx, -dy,
                                   [&](int x, int y) {
                                       return x >= dx && y >= dy && x < dx + client.right && y < dy + client.bottom;
                                   }));
    }
    EXPECT_EQ(nullptr, FARIMG(CopyWindowToBitmap)(nullptr, 1, 0));
}

TEST(CopyWindowToBitmap, WindowHalfOffTheScreenGivesItsVisiblePart) {
    struct {
        const char* what;
        RECT outer;
        int width, height, cx, cy;  // the capture expected, from client pixel (cx, cy)
    } const kCases[] = {
        {"off the left edge", Rect(-120, 300, 180, 450), 180, 150, 120, 0},
        {"off the top edge", Rect(300, -60, 500, 90), 200, 90, 0, 60},
        {"off the right and bottom edges", Rect(ScreenWidth() - 70, ScreenHeight() - 40, ScreenWidth() + 130,
                                                ScreenHeight() + 60),
         70, 40, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        PaintedWindow window(c.outer, kPopup);
        ASSERT_TRUE(window.Shown());
        RECT placed;
        GetWindowRect(window.Get(), &placed);
        ASSERT_TRUE(EqualRect(&placed, &c.outer)) << "the window was moved to " << placed.left << "," << placed.top;
        EXPECT_EQ("", CheckPattern(Take(FARIMG(CopyWindowToBitmap)(window.Get(), 1, 0)), c.width, c.height, c.cx, c.cy));
    }
}

// ---- CopyClientWindowToBitmap ---------------------------------------------------

struct ClientCase {
    int top, width, height;
    RECT expected;  // client coordinates; right or bottom -1: the (trimmed) client edge
};

const ClientCase kClientCases[] = {
    {0, 0, 0, {0, 0, -1, -1}},     {20, 100, 50, {0, 20, 100, 70}}, {30, 0, 0, {0, 30, -1, -1}},
    {0, 120, 0, {0, 0, 120, -1}},  {10, 0, 40, {0, 10, -1, 50}},
};

TEST(CopyClientWindowToBitmap, TopOffsetWidthAndHeight) {
    PaintedWindow window(Rect(200, 150, 500, 400), kFramed);
    ASSERT_TRUE(window.Shown());
    RECT client = ClientRect(window.Get());
    for (const ClientCase& c : kClientCases) {
        SCOPED_TRACE(testing::Message() << "(" << c.top << ", " << c.width << ", " << c.height << ")");
        int right = c.expected.right < 0 ? client.right : c.expected.right;
        int bottom = c.expected.bottom < 0 ? client.bottom : c.expected.bottom;
        EXPECT_EQ("", CheckPattern(Take(FARIMG(CopyClientWindowToBitmap)(window.Get(), c.top, c.width, c.height)),
                                   right, bottom - c.expected.top, 0, c.expected.top));
    }
    EXPECT_EQ(nullptr, FARIMG(CopyClientWindowToBitmap)(nullptr, 0, 0, 0));
}

// With scroll bars each client edge is trimmed by the bar along it less one
// pixel; a nonzero width is trimmed by the vertical bar's width, a nonzero height
// by the horizontal bar's height, and 0 still means the trimmed client edge.
TEST(CopyClientWindowToBitmap, ScrollBarsTrimEachAxisByItsOwnBar) {
    const int cx = GetSystemMetrics(SM_CXVSCROLL) - 1, cy = GetSystemMetrics(SM_CYHSCROLL) - 1;
    struct {
        const char* what;
        DWORD bars;
        int trimX, trimY;
    } const kBars[] = {
        {"both bars", WS_HSCROLL | WS_VSCROLL, cx, cy},
        {"horizontal bar", WS_HSCROLL, 0, cy},
        {"vertical bar", WS_VSCROLL, cx, 0},
    };
    for (const auto& b : kBars) {
        SCOPED_TRACE(b.what);
        PaintedWindow window(Rect(200, 150, 520, 420), kFramed | b.bars);
        ASSERT_TRUE(window.Shown());
        RECT client = ClientRect(window.Get());
        for (const ClientCase& c : kClientCases) {
            SCOPED_TRACE(testing::Message() << "(" << c.top << ", " << c.width << ", " << c.height << ")");
            int right = c.expected.right < 0 ? client.right : c.expected.right;
            int bottom = c.expected.bottom < 0 ? client.bottom : c.expected.bottom;
            EXPECT_EQ("", CheckPattern(Take(FARIMG(CopyClientWindowToBitmap)(window.Get(), c.top, c.width, c.height)),
                                       right - b.trimX, bottom - b.trimY - c.expected.top, 0, c.expected.top));
        }
    }
}

// ---- CopyScreenToBitmap -------------------------------------------------------

TEST(CopyScreenToBitmap, RectanglesOfTheClientArea) {
    PaintedWindow window(Rect(100, 100, 400, 300), kPopup);
    ASSERT_TRUE(window.Shown());
    POINT o = window.ClientOrigin();
    RECT r = Rect(o.x + 10, o.y + 20, o.x + 110, o.y + 70);
    RECT copy = r;
    EXPECT_EQ("", CheckPattern(Take(FARIMG(CopyScreenToBitmap)(&r, 0)), 100, 50, 10, 20));
    EXPECT_TRUE(EqualRect(&r, &copy)) << "the caller's rectangle was changed";
}

TEST(CopyScreenToBitmap, RectangleHalfOffTheScreenIsClamped) {
    PaintedWindow window(Rect(0, 0, 200, 150), kPopup);
    ASSERT_TRUE(window.Shown());
    RECT r = Rect(-50, -30, 100, 60);
    EXPECT_EQ("", CheckPattern(Take(FARIMG(CopyScreenToBitmap)(&r, 0)), 100, 60, 0, 0));
    EXPECT_EQ(-50, r.left);
}

TEST(CopyScreenToBitmap, EmptyOrWhollyOffScreenRectanglesGiveNull) {
    const RECT kNothing[] = {
        Rect(10, 10, 10, 50), Rect(10, 10, 50, 10), Rect(50, 10, 10, 50),                   // empty
        Rect(-300, 10, -100, 50), Rect(10, -300, 50, -100),                                 // before the origin
        Rect(ScreenWidth(), 0, ScreenWidth() + 100, 50), Rect(0, ScreenHeight(), 50, ScreenHeight() + 9),  // beyond
    };
    MessageBoxRecorder boxes;
    std::size_t gdi = GdiObjectsInUse();
    for (RECT r : kNothing) {
        for (int cursor : {0, 1})
            EXPECT_EQ(nullptr, FARIMG(CopyScreenToBitmap)(&r, cursor)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    EXPECT_EQ(gdi, GdiObjectsInUse());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(CopyWholeScreenToBitmap, TheWholePrimaryScreen) {
    PaintedWindow window(Rect(300, 200, 500, 350), kPopup);
    ASSERT_TRUE(window.Shown());
    Picture screen = Take(FARIMG(CopyWholeScreenToBitmap)(0));
    ASSERT_EQ(ScreenWidth(), screen.width);
    ASSERT_EQ(ScreenHeight(), screen.height);
    POINT o = window.ClientOrigin();
    EXPECT_EQ("", CheckPattern(screen, ScreenWidth(), ScreenHeight(), -o.x, -o.y, [&](int x, int y) {
                  return x >= o.x && y >= o.y && x < o.x + 200 && y < o.y + 150;
              }));
}

// ---- the unclamped captures -------------------------------------------------

// "" when every pixel of `got` whose screen point (left + x, top + y) lies on
// the screen equals that point of `screen` (a capture of the whole screen).
std::string CheckOnScreenPart(const Picture& got, const Picture& screen, int left, int top) {
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x) {
            int sx = left + x, sy = top + y;
            if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) continue;
            if (got.At(x, y) != screen.At(sx, sy)) {
                char text[128];
                std::snprintf(text, sizeof text, "pixel (%d, %d) is %06x, the screen at (%d, %d) is %06x", x, y,
                              static_cast<unsigned>(got.At(x, y)), sx, sy, static_cast<unsigned>(screen.At(sx, sy)));
                return text;
            }
        }
    return "";
}

// Rectangles that reach past the screen's edges give bitmaps of their full
// size, nothing clamped, and every point of them that is on the screen holds
// the screen's pixel (the windows' patterns included). Through the screen
// (CopyScreenToBitmapDisplay, CopyRectWindow with no window) and through a
// window's client area, in its client coordinates.
TEST(CopyScreenToBitmapDisplay, RectanglesPastTheScreensEdgesKeepTheirOnScreenPart) {
    const int w = ScreenWidth(), h = ScreenHeight();
    PaintedWindow topLeft(Rect(0, 0, 160, 120), kPopup);
    PaintedWindow bottomRight(Rect(w - 160, h - 120, w, h), kPopup);
    ASSERT_TRUE(topLeft.Shown());
    ASSERT_TRUE(bottomRight.Shown());
    Picture screen = Take(FARIMG(CopyWholeScreenToBitmap)(0));
    ASSERT_EQ(w, screen.width);
    ASSERT_EQ(h, screen.height);
    struct {
        const char* what;
        RECT rect;
    } const kCases[] = {
        {"above and left of the screen", Rect(-50, -40, 100, 80)},
        {"larger than the screen", Rect(-10, -20, w + 30, h + 40)},
        {"past the right edge", Rect(w - 100, 10, w + 60, 90)},
        {"past the bottom edge", Rect(w - 150, h - 100, w - 20, h + 70)},
        {"past the right and bottom edges", Rect(w - 100, h - 80, w + 50, h + 60)},
        {"wholly on the screen", Rect(20, 30, 120, 80)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        RECT r = c.rect;
        const int width = r.right - r.left, height = r.bottom - r.top;
        Picture got = Take(FARIMG(CopyScreenToBitmapDisplay)(&r));
        ASSERT_EQ(width, got.width);
        ASSERT_EQ(height, got.height);
        EXPECT_EQ("", CheckOnScreenPart(got, screen, r.left, r.top));
        Picture null = Take(FARIMG(CopyRectWindow)(nullptr, r.left, r.top, r.right, r.bottom));
        ASSERT_EQ(width, null.width);
        ASSERT_EQ(height, null.height);
        EXPECT_EQ("", CheckOnScreenPart(null, screen, r.left, r.top));
    }
    // Where the rectangles reach the windows, they hold the windows' patterns:
    // the screen capture they are compared with is the screen as painted.
    RECT corner = Rect(-50, -40, 100, 80);
    EXPECT_EQ("", CheckPattern(Take(FARIMG(CopyScreenToBitmapDisplay)(&corner)), 150, 120, -50, -40,
                               [](int x, int y) { return x >= 50 && y >= 40; }));
    RECT beyond = Rect(w - 100, h - 80, w + 50, h + 60);
    EXPECT_EQ("", CheckPattern(Take(FARIMG(CopyScreenToBitmapDisplay)(&beyond)), 150, 140, 60, 40,
                               [](int x, int y) { return x < 100 && y < 80; }));
}

TEST(CopyRectWindow, ClientCoordinatesOfTheWindow) {
    PaintedWindow window(Rect(250, 220, 550, 420), kFramed);
    ASSERT_TRUE(window.Shown());
    EXPECT_EQ("", CheckPattern(Take(FARIMG(CopyRectWindow)(window.Get(), 10, 20, 110, 70)), 100, 50, 10, 20));
    // A null window is the screen.
    POINT o = window.ClientOrigin();
    EXPECT_EQ("", CheckPattern(Take(FARIMG(CopyRectWindow)(nullptr, o.x + 5, o.y + 6, o.x + 45, o.y + 36)), 40, 30, 5, 6));
}

// A window whose client area reaches past the screen's bottom right corner:
// a rectangle of it that reaches off the screen holds the client pixels that
// are on the screen.
TEST(CopyRectWindow, TheClientAreaOnTheScreenIsCaptured) {
    const int w = ScreenWidth(), h = ScreenHeight();
    PaintedWindow window(Rect(w - 200, h - 150, w + 100, h + 100), kPopup);
    ASSERT_TRUE(window.Shown());
    POINT o = window.ClientOrigin();
    const int onX = w - o.x, onY = h - o.y;  // client pixels on the screen
    ASSERT_GT(onX, 100);
    ASSERT_GT(onY, 100);
    Picture got = Take(FARIMG(CopyRectWindow)(window.Get(), 20, 30, onX + 40, onY + 50));
    EXPECT_EQ("", CheckPattern(got, onX + 20, onY + 20, 20, 30,
                               [&](int x, int y) { return 20 + x < onX && 30 + y < onY; }));
    EXPECT_EQ("", CheckPattern(Take(FARIMG(CopyRectWindow)(window.Get(), 10, 10, 90, 70)), 80, 60, 10, 10));
}

// Rectangles of a window's client area, in its client coordinates, that reach
// above or left of the client area (negative coordinates, over the frame and
// caption or past the screen's edge) or past the screen from inside the
// window: the bitmap has the rectangle's full size, and every point of it that
// lies in the client area and on the screen holds the screen's pixel, which
// is the window's pattern there.
TEST(CopyRectWindow, RectanglesReachingOutOfTheClientAreaKeepItsOnScreenPixels) {
    const int w = ScreenWidth(), h = ScreenHeight();
    struct {
        const char* what;
        RECT outer;
        DWORD style;
        RECT rect;         // client coordinates
        bool fromEdges;    // right and bottom counted from the client area's right and bottom edges
        farimg_test::FaultyPlatforms faulty = farimg_test::NoPlatform();
    } const kCases[] = {
        {"above and left of the client area, over the caption", Rect(200, 150, 520, 400), kFramed,
         Rect(-40, -30, 120, 90), false},
        {"around the whole client area", Rect(200, 150, 520, 400), kFramed, Rect(-25, -35, 15, 20), true},
        {"left of the client area only", Rect(200, 150, 520, 400), kPopup, Rect(-60, 10, 80, 70), false},
        {"above the client area only", Rect(200, 150, 520, 400), kPopup, Rect(15, -45, 95, 60), false},
        {"past the screen's left and top edges from inside the window", Rect(-100, -80, 200, 170), kPopup,
         Rect(50, 40, 250, 200), false},
        {"negative and past the screen's left and top edges", Rect(-100, -80, 200, 170), kPopup,
         Rect(-30, -20, 160, 130), false},
        {"over the caption of a window past the screen's top", Rect(100, -60, 400, 200), kFramed,
         Rect(-10, -50, 150, 120), false},
        {"past the screen's right and bottom edges from inside the window",
         Rect(w - 200, h - 150, w + 100, h + 100), kPopup, Rect(20, 30, 260, 220), false},
        {"negative and past the screen's right and bottom edges", Rect(w - 200, h - 150, w + 100, h + 100), kPopup,
         Rect(-40, -30, -10, -10), true},
        {"the client area larger than the screen, the screen's top-left corner uncovered",
         Rect(200, 150, w + 310, h + 260), kPopup, Rect(-20, -10, 20, 30), true},
        // Wine 10 shows a window that covers the whole screen at the screen's
        // origin wherever the window is: the screen does not show its pixels
        // at its place, and no capture from the screen can.
        {"the client area larger than the screen, covering all of it", Rect(-50, -40, w + 60, h + 70), kPopup,
         Rect(-20, -10, 20, 30), true, farimg_test::WineFrom(10)},
    };
    for (const auto& c : kCases) [&] {
        SCOPED_TRACE(c.what);
        farimg_test::KnownPlatformFault fault(c.faulty, "a window covering the screen, shown at its place");
        PaintedWindow window(c.outer, c.style);
        ASSERT_TRUE(window.Shown());
        RECT placed;
        GetWindowRect(window.Get(), &placed);
        ASSERT_TRUE(EqualRect(&placed, &c.outer)) << "the window was moved to " << placed.left << "," << placed.top;
        const RECT client = ClientRect(window.Get());
        const POINT o = window.ClientOrigin();
        RECT r = c.rect;
        if (c.fromEdges) {
            r.right += client.right;
            r.bottom += client.bottom;
        }
        SCOPED_TRACE(testing::Message() << "client " << client.right << "x" << client.bottom << " at (" << o.x << ", "
                                        << o.y << "), rectangle (" << r.left << ", " << r.top << ", " << r.right
                                        << ", " << r.bottom << ")");
        // The rectangle reaches out of the client area or off the screen.
        ASSERT_TRUE(r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom ||
                    o.x + r.left < 0 || o.y + r.top < 0 || o.x + r.right > w || o.y + r.bottom > h);
        Picture screen = Take(FARIMG(CopyWholeScreenToBitmap)(0));
        ASSERT_EQ(w, screen.width);
        ASSERT_EQ(h, screen.height);
        Picture got = Take(FARIMG(CopyRectWindow)(window.Get(), r.left, r.top, r.right, r.bottom));
        ASSERT_EQ(r.right - r.left, got.width);
        ASSERT_EQ(r.bottom - r.top, got.height);
        int checked = 0;
        std::string wrong;
        for (int y = 0; y < got.height && wrong.empty(); ++y)
            for (int x = 0; x < got.width && wrong.empty(); ++x) {
                const int cx = r.left + x, cy = r.top + y, sx = o.x + cx, sy = o.y + cy;
                if (cx < 0 || cy < 0 || cx >= client.right || cy >= client.bottom) continue;
                if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                ++checked;
                if (got.At(x, y) != screen.At(sx, sy) || got.At(x, y) != PatternAt(cx, cy)) {
                    char text[160];
                    std::snprintf(text, sizeof text,
                                  "pixel (%d, %d) is %06x; client pixel (%d, %d) on the screen at (%d, %d) is %06x",
                                  x, y, static_cast<unsigned>(got.At(x, y)), cx, cy, sx, sy,
                                  static_cast<unsigned>(screen.At(sx, sy)));
                    wrong = text;
                }
            }
        EXPECT_EQ("", wrong);
        EXPECT_GT(checked, 0);
    }();
}

// ---- CopyWindowToDIB ----------------------------------------------------------

std::vector<std::uint8_t> DibBytes(HANDLE dib) {
    auto* p = static_cast<const std::uint8_t*>(GlobalLock(dib));
    std::vector<std::uint8_t> bytes(p, p + GlobalSize(dib));
    GlobalUnlock(dib);
    return bytes;
}

TEST(CopyWindowToDIB, EqualsTheBitmapCaptureConverted) {
    PaintedWindow window(Rect(120, 140, 377, 301), kFramed);
    ASSERT_TRUE(window.Shown());
    RECT outer;
    GetWindowRect(window.Get(), &outer);

    HANDLE dib = FARIMG(CopyWindowToDIB)(window.Get());
    ASSERT_NE(nullptr, dib);
    HBITMAP capture = FARIMG(CopyScreenToBitmap)(&outer, 0);
    HPALETTE palette = FARIMG(GetSystemPalette)();
    HANDLE converted = FARIMG(BitmapToDIB)(capture, palette);
    ASSERT_NE(nullptr, converted);
    std::vector<std::uint8_t> got = DibBytes(dib), want = DibBytes(converted);
    ASSERT_GE(got.size(), 40u);
    BITMAPINFOHEADER h;
    std::memcpy(&h, got.data(), sizeof h);
    EXPECT_EQ(outer.right - outer.left, h.biWidth);
    EXPECT_EQ(outer.bottom - outer.top, h.biHeight);
    EXPECT_EQ(24, h.biBitCount);
    EXPECT_TRUE(got == want) << "the DIB differs from the converted bitmap capture";

    POINT o = window.ClientOrigin();
    RECT client = ClientRect(window.Get());
    int dx = o.x - outer.left, dy = o.y - outer.top;
    EXPECT_EQ("", CheckPattern(farimg_test::ReadDib(dib), h.biWidth, h.biHeight, -dx, -dy, [&](int x, int y) {
                  return x >= dx && y >= dy && x < dx + client.right && y < dy + client.bottom;
              }));
    GlobalFree(converted);
    if (palette) DeleteObject(palette);
    DeleteObject(capture);
    GlobalFree(dib);
    EXPECT_EQ(nullptr, FARIMG(CopyWindowToDIB)(nullptr));
}

// ---- the cursor ---------------------------------------------------------------

// A 32 x 32 cursor, solid black (AND mask 0, XOR mask 0), hot spot at (5, 7).
constexpr int kHotX = 5, kHotY = 7, kCursorSize = 32;
HCURSOR MakeBlackCursor() {
    std::vector<std::uint8_t> andMask(kCursorSize * kCursorSize / 8, 0x00), xorMask(andMask.size(), 0x00);
    return CreateCursor(GetModuleHandleA(nullptr), kHotX, kHotY, kCursorSize, kCursorSize, andMask.data(),
                        xorMask.data());
}

class CursorCapture : public testing::Test {
protected:
    void SetUp() override {
        GetCursorPos(&saved_);
        cursor_ = MakeBlackCursor();
        ASSERT_NE(nullptr, cursor_);
    }
    void TearDown() override {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        DestroyCursor(cursor_);
        SetCursorPos(saved_.x, saved_.y);
    }
    // Puts the pointer at (x, y) of the screen with the black cursor current.
    void PointAt(int x, int y) {
        ASSERT_TRUE(SetCursorPos(x, y));
        POINT at;
        GetCursorPos(&at);
        ASSERT_EQ(x, at.x);
        ASSERT_EQ(y, at.y);
        SetCursor(cursor_);
        ASSERT_EQ(cursor_, GetCursor());
    }
    POINT saved_{};
    HCURSOR cursor_ = nullptr;
};

// Every pixel is the pattern, except the 32 x 32 black square of the cursor with
// its top-left corner at (left, top) of the capture.
std::string CheckCursorAt(const Picture& got, int width, int height, int cx, int cy, int left, int top) {
    auto inCursor = [&](int x, int y) { return x >= left && y >= top && x < left + kCursorSize && y < top + kCursorSize; };
    std::string pattern = CheckPattern(got, width, height, cx, cy, [&](int x, int y) { return !inCursor(x, y); });
    if (!pattern.empty()) return pattern;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (inCursor(x, y) && got.At(x, y) != 0)
                return "cursor pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is not black";
    return "";
}

TEST_F(CursorCapture, PaintedAtThePointerLessTheHotSpot) {
    PaintedWindow window(Rect(100, 100, 400, 300), kPopup);
    ASSERT_TRUE(window.Shown());
    POINT o = window.ClientOrigin();
    PointAt(o.x + 60, o.y + 50);

    RECT r = Rect(o.x + 20, o.y + 10, o.x + 220, o.y + 160);
    MessageBoxRecorder boxes;
    EXPECT_EQ("", CheckCursorAt(Take(FARIMG(CopyScreenToBitmap)(&r, 1)), 200, 150, 20, 10, 60 - 20 - kHotX,
                                50 - 10 - kHotY));
    EXPECT_EQ("", CheckCursorAt(Take(FARIMG(CopyWindowToBitmap)(window.Get(), 1, 1)), 300, 200, 0, 0, 60 - kHotX,
                                50 - kHotY));
    Picture screen = Take(FARIMG(CopyWholeScreenToBitmap)(1));
    int cursorX = o.x + 60 - kHotX, cursorY = o.y + 50 - kHotY;
    for (int y = 0; y < kCursorSize; ++y)
        for (int x = 0; x < kCursorSize; ++x) ASSERT_EQ(0u, screen.At(cursorX + x, cursorY + y)) << x << "," << y;
    EXPECT_EQ(PatternAt(60 - kHotX - 1, 50 - kHotY), screen.At(cursorX - 1, cursorY));
    EXPECT_TRUE(boxes.Boxes().empty());

    // The screen itself was never painted over: without the flag the capture is
    // the pattern alone.
    EXPECT_EQ("", CheckPattern(Take(FARIMG(CopyScreenToBitmap)(&r, 0)), 200, 150, 20, 10));
    EXPECT_EQ("", CheckPattern(Take(FARIMG(CopyWindowToBitmap)(window.Get(), 1, 0)), 300, 200, 0, 0));
}

TEST_F(CursorCapture, RelativeToTheClampedCorner) {
    PaintedWindow window(Rect(0, 0, 200, 150), kPopup);
    ASSERT_TRUE(window.Shown());
    PointAt(40, 30);
    RECT r = Rect(-100, -100, 150, 120);
    EXPECT_EQ("", CheckCursorAt(Take(FARIMG(CopyScreenToBitmap)(&r, 1)), 150, 120, 0, 0, 40 - kHotX, 30 - kHotY));
}

TEST_F(CursorCapture, CursorPartlyOutsideTheAreaIsCutAtItsEdge) {
    PaintedWindow window(Rect(100, 100, 400, 300), kPopup);
    ASSERT_TRUE(window.Shown());
    POINT o = window.ClientOrigin();
    PointAt(o.x + 10, o.y + 12);
    RECT r = Rect(o.x + 20, o.y + 20, o.x + 120, o.y + 90);
    EXPECT_EQ("", CheckCursorAt(Take(FARIMG(CopyScreenToBitmap)(&r, 1)), 100, 70, 20, 20, 10 - 20 - kHotX,
                                12 - 20 - kHotY));
}

TEST_F(CursorCapture, FailedDrawIsReportedAndTheCaptureGoesOn) {
    PaintedWindow window(Rect(100, 100, 400, 300), kPopup);
    ASSERT_TRUE(window.Shown());
    POINT o = window.ClientOrigin();
    PointAt(o.x + 60, o.y + 50);
    SetCursor(nullptr);  // nothing to draw: DrawIcon fails
    ASSERT_EQ(nullptr, GetCursor());
    RECT r = Rect(o.x, o.y, o.x + 100, o.y + 80);
    struct {
        const char* what;
        HBITMAP (*capture)(HWND, RECT*);
    } const kCaptures[] = {
        {"CopyScreenToBitmap", [](HWND, RECT* r) { return FARIMG(CopyScreenToBitmap)(r, 1); }},
        {"CopyWindowToBitmap", [](HWND w, RECT*) { return FARIMG(CopyWindowToBitmap)(w, 1, 1); }},
        {"CopyWholeScreenToBitmap", [](HWND, RECT*) { return FARIMG(CopyWholeScreenToBitmap)(1); }},
    };
    for (const auto& c : kCaptures) {
        SCOPED_TRACE(c.what);
        // The message box's own loop sets the arrow again: no cursor each time.
        SetCursor(nullptr);
        MessageBoxRecorder boxes;
        ASSERT_TRUE(boxes.Installed());
        Picture got = Take(c.capture(window.Get(), &r));
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ("Farandole", boxes.Boxes()[0].title);
        EXPECT_EQ("Could not draw the cursor!", boxes.Boxes()[0].text);
        EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes.Boxes()[0].style);
        EXPECT_GT(got.width, 0);
    }
}

// ---- nothing left behind ------------------------------------------------------

TEST_F(CursorCapture, ManyCapturesLeaveNoObjectOrMemoryBehind) {
    PaintedWindow window(Rect(100, 100, 300, 250), kFramed | WS_HSCROLL);
    ASSERT_TRUE(window.Shown());
    POINT o = window.ClientOrigin();
    PointAt(o.x + 30, o.y + 30);
    RECT r = Rect(o.x, o.y, o.x + 90, o.y + 60), off = Rect(-90, -90, -10, -10), big = Rect(-5, -5, 300, 300);
    auto round = [&] {
        DeleteObject(FARIMG(CopyScreenToBitmap)(&r, 1));
        DeleteObject(FARIMG(CopyScreenToBitmap)(&off, 1));
        DeleteObject(FARIMG(CopyWholeScreenToBitmap)(1));
        DeleteObject(FARIMG(CopyWindowToBitmap)(window.Get(), 1, 1));
        DeleteObject(FARIMG(CopyWindowToBitmap)(window.Get(), 0, 0));
        DeleteObject(FARIMG(CopyClientWindowToBitmap)(window.Get(), 10, 50, 20));
        DeleteObject(FARIMG(CopyScreenToBitmapDisplay)(&big));
        DeleteObject(FARIMG(CopyRectWindow)(window.Get(), 1, 2, 30, 40));
        GlobalFree(FARIMG(CopyWindowToDIB)(window.Get()));
    };
    round();  // the first calls make the system's own lasting objects
    std::size_t gdi = GdiObjectsInUse();
    std::size_t bytes = GlobalBytesInUse();
    for (int i = 0; i < 30; ++i) round();
    EXPECT_EQ(gdi, GdiObjectsInUse());
    EXPECT_EQ(bytes, GlobalBytesInUse());
}

}  // namespace
