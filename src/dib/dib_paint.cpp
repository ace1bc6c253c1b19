// Painting a DIB or a bitmap into a device context, normally while the host
// handles WM_PAINT. Both leave the destination with the stretch mode COLORONCOLOR.
#include "dib/dib.h"
#include "farimg.h"

namespace {
LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }
}  // namespace

// A DIB the system would refuse, or whose colour table or rows its block does
// not hold, paints nothing (0).
extern "C" BOOL WINAPI PaintDIB(HDC hDC, LPRECT lpDCRect, HANDLE hDIB, LPRECT lpDIBRect, HPALETTE hPal) {
    farimg::LockedDib locked;
    if (!locked.Lock(hDIB)) return 0;
    auto* dib = reinterpret_cast<LPSTR>(locked.Bytes());
    const void* bits = locked.Bytes() + locked.Layout().bitsOffset;
    auto* info = reinterpret_cast<LPBITMAPINFO>(dib);

    HPALETTE previous = nullptr;
    if (hPal) {
        previous = SelectPalette(hDC, hPal, TRUE);
        RealizePalette(hDC);
    }
    SetStretchBltMode(hDC, COLORONCOLOR);

    const RECT& dst = *lpDCRect;
    const RECT& src = *lpDIBRect;
    const LONG height = farimg::GetDIBHeight(dib);
    BOOL result;
    // The same-size copy counts its source y and its scan lines from the signed
    // height, which for top-down rows (a negative height) would ask for a negative
    // number of lines. Such a DIB goes through StretchDIBits at the same size
    // instead: nothing is scaled, and the system places the top-down rows itself.
    if (Width(dst) == Width(src) && Height(dst) == Height(src) && height >= 0) {
        // The source y counts from the last stored row: the source rectangle is
        // in top-down picture coordinates.
        result = SetDIBitsToDevice(hDC, dst.left, dst.top, static_cast<DWORD>(Width(dst)),
                                   static_cast<DWORD>(Height(dst)), src.left, height - src.bottom, 0,
                                   static_cast<UINT>(height), bits, info, DIB_RGB_COLORS);
    } else {
        result = StretchDIBits(hDC, dst.left, dst.top, Width(dst), Height(dst), src.left, src.top, Width(src),
                               Height(src), bits, info, DIB_RGB_COLORS, SRCCOPY);
    }

    if (hPal) SelectPalette(hDC, previous, FALSE);
    return result;
}

extern "C" BOOL WINAPI PaintBitmap(HDC hDC, LPRECT lpDCRect, HBITMAP hDDB, LPRECT lpDDBRect, HPALETTE hPal,
                                   int bCenter) {
    HDC memory = CreateCompatibleDC(hDC);
    if (!memory) return 0;
    HPALETTE previousInMemory = nullptr;
    HPALETTE previousInDestination = nullptr;
    if (hPal) {
        previousInMemory = SelectPalette(memory, hPal, TRUE);
        previousInDestination = SelectPalette(hDC, hPal, TRUE);
        RealizePalette(hDC);
    }
    HGDIOBJ previousBitmap = SelectObject(memory, hDDB);
    SetStretchBltMode(hDC, COLORONCOLOR);

    RECT& dst = *lpDCRect;
    const RECT& src = *lpDDBRect;
    if (bCenter) {
        // Integer divisions truncating toward zero; only left and top are written.
        if (Width(dst) > Width(src)) dst.left += (dst.right - src.right) / 2;
        if (Height(dst) > Height(src)) dst.top += (dst.bottom - src.bottom) / 2;
    }
    BOOL result = BitBlt(hDC, dst.left, dst.top, Width(dst), Height(dst), memory, src.left, src.top, SRCCOPY);

    SelectObject(memory, previousBitmap);
    if (hPal) {
        SelectPalette(memory, previousInMemory, FALSE);
        SelectPalette(hDC, previousInDestination, FALSE);
    }
    DeleteDC(memory);
    return result;
}
