/*
 * farimg.dll: the exports a host calls.
 *
 * Every export is extern "C" and __stdcall (WINAPI), exported under its undecorated
 * name. A host either links nothing and uses LoadLibraryA / GetProcAddress with the
 * prototypes below (decltype(&SaveDIB) and so on), or declares them the same way.
 *
 * Ownership: what an export returns belongs to the caller (GlobalFree for DIB
 * handles, DeleteObject for bitmaps and palettes); what the caller passes in stays
 * the caller's. DIB handles are movable global memory holding a packed DIB: a
 * 40-byte BITMAPINFOHEADER (or a 12-byte BITMAPCOREHEADER where accepted), the
 * colour table, then the rows.
 */
#ifndef FARIMG_H
#define FARIMG_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* DIB header arithmetic: read-only on a packed DIB the caller has locked. */
WORD  WINAPI DIBNumColors(LPSTR lpbi);
WORD  WINAPI PaletteSize(LPSTR lpbi);
LPSTR WINAPI FindDIBBits(LPSTR lpbi);

/* DIB files. Status: 0 written, 3 handle not lockable, 4 not written, 20 null handle. */
WORD WINAPI SaveDIB(HANDLE hDib, LPSTR lpFileName);
WORD WINAPI SaveDIB_fromLPBI(LPBITMAPINFOHEADER lpbi, LPSTR lpFileName);
void WINAPI WriteDIBPalette(HANDLE hDib, LPSTR lpFileName);

/* Bitmap and DIB conversion through the screen's device context. A palette, when
 * given, is selected for the call only; the caller's handles are never changed.
 * ChangeBitmapFormat makes (1|4|8|24, BI_RGB), (4|0, BI_RLE4), (8|0, BI_RLE8);
 * any other pair gives null. GetSystemPalette is null on a display without one. */
HBITMAP  WINAPI DIBtoBitmap(HANDLE hDib, HPALETTE hPal);
HANDLE   WINAPI BitmapToDIB(HBITMAP hBitmap, HPALETTE hPal);
HANDLE   WINAPI ChangeBitmapFormat(HBITMAP hBitmap, WORD wBitCount, DWORD dwCompression, HPALETTE hPal);
HPALETTE WINAPI GetSystemPalette(void);

/* Painting. PaintDIB returns the drawing call's result (0 for a null DIB);
 * PaintBitmap returns BitBlt's and, when centring, writes the new left and top
 * into *lpDCRect. Both leave the context in the stretch mode COLORONCOLOR. */
BOOL WINAPI PaintDIB(HDC hDC, LPRECT lpDCRect, HANDLE hDIB, LPRECT lpDIBRect, HPALETTE hPal);
BOOL WINAPI PaintBitmap(HDC hDC, LPRECT lpDCRect, HBITMAP hDDB, LPRECT lpDDBRect, HPALETTE hPal, int bCenter);

/* Screen and window capture: bitmaps compatible with the display (DeleteObject
 * them), CopyWindowToDIB a DIB handle (GlobalFree it). bCursor nonzero paints the
 * mouse cursor into the capture. CopyWindowToBitmap: fPrintArea 1 = client area,
 * anything else = the whole window. CopyScreenToBitmapDisplay and CopyRectWindow
 * (client coordinates) copy exactly the rectangle asked, without clamping. */
HBITMAP WINAPI CopyScreenToBitmap(LPRECT lpRect, int bCursor);
HBITMAP WINAPI CopyWholeScreenToBitmap(int bCursor);
HBITMAP WINAPI CopyWindowToBitmap(HWND hWnd, int fPrintArea, int bCursor);
HBITMAP WINAPI CopyClientWindowToBitmap(HWND hWnd, int top, int width, int height);
HANDLE  WINAPI CopyWindowToDIB(HWND hWnd);
HBITMAP WINAPI CopyScreenToBitmapDisplay(LPRECT lpRect);
HBITMAP WINAPI CopyRectWindow(HWND hWnd, int left, int top, int right, int bottom);

/* Printing: shows the print dialog owned by hWnd and prints hBitmap on one page.
 * mode 0 fills the page width keeping the proportions, 1 fills the page, 2 and 3
 * take a half and three quarters of it, any other value prints at screen size;
 * orientation nonzero: the bitmap's width runs across the page; centre nonzero
 * centres it (modes 1 and screen size). 1 when the page went to the printer, -1
 * when nothing was printed. Messages queued for the calling thread are dispatched
 * during the call; the bitmap stays the caller's. */
int WINAPI MYPrintDIB(HWND hWnd, HBITMAP hBitmap, int mode, int orientation, int centre);

#ifdef __cplusplus
}
#endif

#endif
