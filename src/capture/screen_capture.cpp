// Screen areas copied into bitmaps for the host: the whole screen, a screen
// rectangle, a window or its client area, a rectangle of a client area, and one
// DIB variant. Nothing is kept between calls; what is returned is the caller's.
//
// The cursor, when asked for, is painted into the capture itself (the memory
// context, after the copy) at the pointer less its hot spot, so it lands on the
// same pixels as on the screen, and the user's screen is never painted over.
#include "farimg.h"

namespace {

// Paints the current cursor into `memory`, whose bitmap holds the screen from
// (originX, originY) on. A cursor that cannot be drawn is reported and the capture
// goes on without it.
void PaintCursor(HDC memory, int originX, int originY) {
    POINT at{};
    GetCursorPos(&at);
    HCURSOR cursor = GetCursor();
    ICONINFO info;
    if (GetIconInfo(cursor, &info)) {
        at.x -= static_cast<LONG>(info.xHotspot);
        at.y -= static_cast<LONG>(info.yHotspot);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        if (info.hbmColor) DeleteObject(info.hbmColor);
    }
    if (!DrawIcon(memory, at.x - originX, at.y - originY, cursor))
        MessageBoxA(nullptr, "Could not draw the cursor!", "Farandole", MB_ICONWARNING);
}

// Copies width x height pixels from (left, top) of `source` into a new bitmap
// compatible with it, through `memory`; the cursor is painted in when asked.
// With `readable`, only the part of the area inside it is copied, to its place
// in the bitmap, and the rest keeps the new bitmap's content. Null when the
// bitmap cannot be made.
HBITMAP CopyArea(HDC source, HDC memory, int left, int top, int width, int height, bool cursor,
                 const RECT* readable = nullptr) {
    HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
    if (!bitmap) return nullptr;
    HGDIOBJ previous = SelectObject(memory, bitmap);
    if (!previous) {
        DeleteObject(bitmap);
        return nullptr;
    }
    // In 64 bits: a far-off rectangle cannot wrap into the readable part.
    long long fromX = left, fromY = top, toX = fromX + width, toY = fromY + height;
    if (readable) {
        if (fromX < readable->left) fromX = readable->left;
        if (fromY < readable->top) fromY = readable->top;
        if (toX > readable->right) toX = readable->right;
        if (toY > readable->bottom) toY = readable->bottom;
    }
    if (toX > fromX && toY > fromY)
        BitBlt(memory, static_cast<int>(fromX - left), static_cast<int>(fromY - top), static_cast<int>(toX - fromX),
               static_cast<int>(toY - fromY), source, static_cast<int>(fromX), static_cast<int>(fromY), SRCCOPY);
    if (cursor) PaintCursor(memory, left, top);
    return static_cast<HBITMAP>(SelectObject(memory, previous));
}

// A capture from the display context: the rectangle clamped to the primary
// screen when `clamp`, else the whole screen.
HBITMAP CaptureDisplay(const RECT* rect, bool cursor) {
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (!display) return nullptr;
    HDC memory = CreateCompatibleDC(display);
    if (!memory) {
        DeleteDC(display);
        return nullptr;
    }
    const int screenWidth = GetDeviceCaps(display, HORZRES);
    const int screenHeight = GetDeviceCaps(display, VERTRES);
    int left = 0, top = 0, right = screenWidth, bottom = screenHeight;
    if (rect) {
        left = rect->left > 0 ? rect->left : 0;
        top = rect->top > 0 ? rect->top : 0;
        right = rect->right < screenWidth ? rect->right : screenWidth;
        bottom = rect->bottom < screenHeight ? rect->bottom : screenHeight;
    }
    HBITMAP capture = nullptr;
    // A rectangle wholly off the screen clamps to nothing: null, before any
    // bitmap is made (a bitmap of zero or negative size would be a stock
    // placeholder or a failure, never a capture).
    if (right > left && bottom > top) capture = CopyArea(display, memory, left, top, right - left, bottom - top, cursor);
    DeleteDC(display);
    DeleteDC(memory);
    return capture;
}

// Copies a rectangle of a window's client area (the screen for a null window)
// without clamping or cursor, through the context GetDC gives. The bitmap has
// the rectangle's full size.
//
// Wine copies nothing at all when a BitBlt from the screen's context reaches
// outside the screen, not even the part on the screen, and the capture would
// stay wholly black. From the screen only the on-screen part is copied, then,
// to its place in the bitmap; a rectangle wholly on the screen is copied in one
// BitBlt as before. A window's context copies its client area right, also where
// the rectangle reaches past it or past the screen, and is left to the system.
HBITMAP CaptureWindowContext(HWND window, int left, int top, int right, int bottom) {
    HDC source = GetDC(window);
    if (!source) return nullptr;
    HDC memory = CreateCompatibleDC(source);
    if (!memory) {
        ReleaseDC(window, source);
        return nullptr;
    }
    const RECT screen = {0, 0, GetDeviceCaps(source, HORZRES), GetDeviceCaps(source, VERTRES)};
    HBITMAP capture =
        CopyArea(source, memory, left, top, right - left, bottom - top, false, window ? nullptr : &screen);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return capture;
}

HANDLE CopyScreenRectToDIB(LPRECT rect) {
    HBITMAP capture = CopyScreenToBitmap(rect, 0);
    if (!capture) return nullptr;
    HPALETTE palette = GetSystemPalette();
    HANDLE dib = BitmapToDIB(capture, palette);
    if (palette) DeleteObject(palette);
    DeleteObject(capture);
    return dib;
}

}  // namespace

extern "C" HBITMAP WINAPI CopyScreenToBitmap(LPRECT lpRect, int bCursor) {
    if (IsRectEmpty(lpRect)) return nullptr;
    return CaptureDisplay(lpRect, bCursor != 0);
}

extern "C" HBITMAP WINAPI CopyWholeScreenToBitmap(int bCursor) { return CaptureDisplay(nullptr, bCursor != 0); }

extern "C" HBITMAP WINAPI CopyWindowToBitmap(HWND hWnd, int fPrintArea, int bCursor) {
    if (!hWnd) return nullptr;
    RECT rect;
    if (fPrintArea == 1) {
        GetClientRect(hWnd, &rect);
        POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
        ClientToScreen(hWnd, &corners[0]);
        ClientToScreen(hWnd, &corners[1]);
        SetRect(&rect, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    } else {
        GetWindowRect(hWnd, &rect);
    }
    return CopyScreenToBitmap(&rect, bCursor);
}

extern "C" HBITMAP WINAPI CopyClientWindowToBitmap(HWND hWnd, int top, int width, int height) {
    if (!hWnd) return nullptr;
    const LONG style = GetWindowLongA(hWnd, GWL_STYLE);
    RECT client;
    GetClientRect(hWnd, &client);
    // Each scroll bar trims the client edge it lies along (by its size less one
    // pixel), and a nonzero width or height is trimmed by the metric of its own
    // axis: the width by the vertical bar's width, the height by the horizontal
    // bar's height. A zero argument keeps meaning "up to the client edge", which
    // has been trimmed already; trimming it first would turn it nonzero and make
    // the capture empty on any window with scroll bars.
    if (style & WS_HSCROLL) {
        const int trim = GetSystemMetrics(SM_CYHSCROLL) - 1;
        client.bottom -= trim;
        if (height != 0) height -= trim;
    }
    if (style & WS_VSCROLL) {
        const int trim = GetSystemMetrics(SM_CXVSCROLL) - 1;
        client.right -= trim;
        if (width != 0) width -= trim;
    }
    POINT corners[2] = {{client.left, client.top + top},
                        {width != 0 ? width : client.right, height != 0 ? top + height : client.bottom}};
    ClientToScreen(hWnd, &corners[0]);
    ClientToScreen(hWnd, &corners[1]);
    RECT rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return CopyScreenToBitmap(&rect, 0);
}

extern "C" HANDLE WINAPI CopyWindowToDIB(HWND hWnd) {
    if (!hWnd) return nullptr;
    RECT rect;
    GetWindowRect(hWnd, &rect);
    return CopyScreenRectToDIB(&rect);
}

extern "C" HBITMAP WINAPI CopyScreenToBitmapDisplay(LPRECT lpRect) {
    return CaptureWindowContext(nullptr, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

extern "C" HBITMAP WINAPI CopyRectWindow(HWND hWnd, int left, int top, int right, int bottom) {
    return CaptureWindowContext(hWnd, left, top, right, bottom);
}
