// MYPrintDIB: the host's bitmap printed on one page after the print dialog.
#include <windows.h>

#include "farimg.h"
#include "print/print.h"

extern "C" int WINAPI MYPrintDIB(HWND hWnd, HBITMAP hBitmap, int mode, int orientation, int centre) {
    farimg::PumpMessages();

    HPALETTE palette = GetSystemPalette();
    HANDLE dib = BitmapToDIB(hBitmap, palette);
    if (palette) DeleteObject(palette);
    if (!dib) return -1;

    auto* packed = static_cast<LPSTR>(GlobalLock(dib));
    if (!packed) {
        GlobalFree(dib);
        return -1;
    }
    int result = farimg::PrintPackedDib(hWnd, reinterpret_cast<const BITMAPINFO*>(packed), FindDIBBits(packed),
                                        mode, orientation, centre);
    GlobalUnlock(dib);
    GlobalFree(dib);
    return result;
}
