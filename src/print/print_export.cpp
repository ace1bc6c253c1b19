// MYPrintDIB: the host's bitmap printed on one page after the print dialog.
#include <windows.h>

#include "farimg.h"
#include "print/print.h"

namespace {

int PrintBitmap(HWND owner, HBITMAP bitmap, int mode, int orientation, int centre, farimg::HeldQuit* quit) {
    farimg::PumpMessages(quit);

    HPALETTE palette = GetSystemPalette();
    HANDLE dib = BitmapToDIB(bitmap, palette);
    // The palette is needed only for the conversion, so it goes before the test of `dib` and is
    // released on failure too.
    if (palette) DeleteObject(palette);
    if (!dib) return -1;

    auto* packed = static_cast<LPSTR>(GlobalLock(dib));
    if (!packed) {
        GlobalFree(dib);
        return -1;
    }
    // `packed` and the bits found in it point into the locked block, so the unlock and free wait
    // until printing has returned.
    int result = farimg::PrintPackedDib(owner, reinterpret_cast<const BITMAPINFO*>(packed), FindDIBBits(packed),
                                        mode, orientation, centre, quit);
    GlobalUnlock(dib);
    GlobalFree(dib);
    return result;
}

}  // namespace

extern "C" int WINAPI MYPrintDIB(HWND hWnd, HBITMAP hBitmap, int mode, int orientation, int centre) {
    farimg::HeldQuit quit;
    int result = PrintBitmap(hWnd, hBitmap, mode, orientation, centre, &quit);
    // Reached after a -1 as well: PrintBitmap pumps before its first return, so even a failed
    // conversion can leave a WM_QUIT held.
    farimg::RepostHeldQuit(quit);
    return result;
}
