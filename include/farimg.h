/*
 * farimg.dll: the exports a host calls.
 *
 * Every export is extern "C" and __stdcall (WINAPI), exported under its undecorated
 * name. A host either links the import library (libfarimg.dll.a for MinGW,
 * farimg.lib for MSVC) and calls the prototypes below, or loads the DLL with
 * LoadLibraryA and types each address from GetProcAddress with the PFN_<name>
 * typedef beside its prototype.
 *
 * This header is plain C89 and C++98 to C++17. Paths and other strings that the
 * library only reads are LPCSTR; every other argument is as the DLL has always
 * taken it.
 *
 * Ownership: what an export returns belongs to the caller (GlobalFree for DIB
 * handles, DeleteObject for bitmaps and palettes); what the caller passes in stays
 * the caller's. DIB handles are movable global memory holding a packed DIB: a
 * 40-byte BITMAPINFOHEADER (or a 12-byte BITMAPCOREHEADER where accepted), the
 * colour table, then the rows.
 *
 * "Fails:" after each export gives what it returns when it cannot do its work.
 */
#ifndef FARIMG_H
#define FARIMG_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* DIB header arithmetic: read-only on a packed DIB the caller has locked.
 * Fails: never; the header is trusted, so the DIB must hold what it describes. */
WORD  WINAPI DIBNumColors(LPSTR lpbi);
typedef WORD (WINAPI *PFN_DIBNumColors)(LPSTR lpbi);
WORD  WINAPI PaletteSize(LPSTR lpbi);
typedef WORD (WINAPI *PFN_PaletteSize)(LPSTR lpbi);
LPSTR WINAPI FindDIBBits(LPSTR lpbi);
typedef LPSTR (WINAPI *PFN_FindDIBBits)(LPSTR lpbi);

/* DIB files. Status: 0 written, 3 handle not lockable, 4 not written, 20 null handle.
 * SaveDIB_fromLPBI stores the computed image size into lpbi->biSizeImage. */
WORD WINAPI SaveDIB(HANDLE hDib, LPCSTR lpFileName);                     /* Fails: 3, 4 or 20 */
typedef WORD (WINAPI *PFN_SaveDIB)(HANDLE hDib, LPCSTR lpFileName);
WORD WINAPI SaveDIB_fromLPBI(LPBITMAPINFOHEADER lpbi, LPCSTR lpFileName); /* Fails: 4 */
typedef WORD (WINAPI *PFN_SaveDIB_fromLPBI)(LPBITMAPINFOHEADER lpbi, LPCSTR lpFileName);
void WINAPI WriteDIBPalette(HANDLE hDib, LPCSTR lpFileName);             /* Fails: reports nothing */
typedef void (WINAPI *PFN_WriteDIBPalette)(HANDLE hDib, LPCSTR lpFileName);

/* AVI tools. AVItoBMP writes the frames of the file's first video stream as
 * <temporary folder>\<n>.bmp and returns how many it wrote; first and end both -1
 * export every frame, any other pair the frames first to end - 1 as 0.bmp up.
 * hDlg is the host's progress dialog: item 233 (static) gets "Lecture frame #i / n",
 * item 1262 (progress bar) the range and position. unused is ignored.
 * addWAVtoAVI saves the first two streams of lpSrcFile (WAV or AVI) into the new
 * AVI file lpDestFile: 1 when saved. */
int WINAPI AVItoBMP(LPCSTR lpFileName, DWORD unused, HWND hDlg, int first, int end); /* Fails: 0 */
typedef int (WINAPI *PFN_AVItoBMP)(LPCSTR lpFileName, DWORD unused, HWND hDlg, int first, int end);
int WINAPI addWAVtoAVI(LPCSTR lpDestFile, LPCSTR lpSrcFile);             /* Fails: 0 */
typedef int (WINAPI *PFN_addWAVtoAVI)(LPCSTR lpDestFile, LPCSTR lpSrcFile);

/* Embedded content extraction.
 * XMP copies the XMP packet of a JPEG (every APP1 packet, "<?xpacket begin=" through
 * the '>' of its closing instruction, no terminator) or of a .tif/.tiff file (from
 * "<?xpacket begin=" in the first 15000 bytes through the '>' of its "<?xpacket end="
 * instruction, zero-terminated; without that end before a zero byte and within the
 * buffer, up to the first zero byte of the first 15000 bytes)
 * into lpBuffer and returns its length, 0 when there is none. lpBuffer must hold
 * FARIMG_XMP_CAPACITY bytes: the library writes no more, and a longer packet is cut
 * there. A damaged JPEG gives a message on the standard error stream and 0.
 * hasXMP: 1 when "<?xpacket begin=" lies in the first 15000 bytes of any file.
 * extract_from_mht decodes the base64 parts of lpArchive into lpFolder\NAME_N.EXT and
 * lists each file written under [FILES] N= in lpIniFile (give a full path: the
 * system puts a bare INI name in the Windows folder); returns the files written. */
#define FARIMG_XMP_CAPACITY 65536
int WINAPI XMP(LPCSTR lpFileName, LPBYTE lpBuffer);                      /* Fails: 0 (no packet) */
typedef int (WINAPI *PFN_XMP)(LPCSTR lpFileName, LPBYTE lpBuffer);
int WINAPI hasXMP(LPCSTR lpFileName);                                    /* Fails: 0 (no packet) */
typedef int (WINAPI *PFN_hasXMP)(LPCSTR lpFileName);
int WINAPI extract_from_mht(LPCSTR lpIniFile, LPCSTR lpArchive, LPCSTR lpFolder); /* Fails: 0 */
typedef int (WINAPI *PFN_extract_from_mht)(LPCSTR lpIniFile, LPCSTR lpArchive, LPCSTR lpFolder);

/* Graphics filter import: the drawing at lpPath imported by the graphics import
 * filter its extension names (filter modules of the built-in table in
 * lpFilterFolder, or registered with the system) and rendered at the screen's
 * resolution into a new ImageMagick image (MagickCore 6, 8-bit quantum).
 * MagickCore must be initialised (MagickCoreGenesis) by the host; the image is the
 * caller's (DestroyImage). hwnd owns the warning shown when no filter of the
 * built-in table can be used. */
struct _Image;
struct _Image* WINAPI OfficeToBitmap(HWND hwnd, LPCSTR lpPath, LPCSTR lpFilterFolder); /* Fails: NULL */
typedef struct _Image* (WINAPI *PFN_OfficeToBitmap)(HWND hwnd, LPCSTR lpPath, LPCSTR lpFilterFolder);

/* Bitmap and DIB conversion through the screen's device context. A palette, when
 * given, is selected for the call only; the caller's handles are never changed.
 * ChangeBitmapFormat makes (1|4|8|24, BI_RGB), (4|0, BI_RLE4), (8|0, BI_RLE8);
 * any other pair fails. */
HBITMAP  WINAPI DIBtoBitmap(HANDLE hDib, HPALETTE hPal);                 /* Fails: NULL */
typedef HBITMAP (WINAPI *PFN_DIBtoBitmap)(HANDLE hDib, HPALETTE hPal);
HANDLE   WINAPI BitmapToDIB(HBITMAP hBitmap, HPALETTE hPal);             /* Fails: NULL */
typedef HANDLE (WINAPI *PFN_BitmapToDIB)(HBITMAP hBitmap, HPALETTE hPal);
HANDLE   WINAPI ChangeBitmapFormat(HBITMAP hBitmap, WORD wBitCount, DWORD dwCompression, HPALETTE hPal); /* Fails: NULL */
typedef HANDLE (WINAPI *PFN_ChangeBitmapFormat)(HBITMAP hBitmap, WORD wBitCount, DWORD dwCompression, HPALETTE hPal);
HPALETTE WINAPI GetSystemPalette(void);            /* Fails: NULL, also on a display without a palette */
typedef HPALETTE (WINAPI *PFN_GetSystemPalette)(void);

/* Painting. PaintDIB returns the drawing call's result; PaintBitmap returns
 * BitBlt's and, when centring, writes the new left and top into *lpDCRect. Both
 * leave the context in the stretch mode COLORONCOLOR. */
BOOL WINAPI PaintDIB(HDC hDC, LPRECT lpDCRect, HANDLE hDIB, LPRECT lpDIBRect, HPALETTE hPal); /* Fails: 0, also for a null DIB */
typedef BOOL (WINAPI *PFN_PaintDIB)(HDC hDC, LPRECT lpDCRect, HANDLE hDIB, LPRECT lpDIBRect, HPALETTE hPal);
BOOL WINAPI PaintBitmap(HDC hDC, LPRECT lpDCRect, HBITMAP hDDB, LPRECT lpDDBRect, HPALETTE hPal, int bCenter); /* Fails: 0 */
typedef BOOL (WINAPI *PFN_PaintBitmap)(HDC hDC, LPRECT lpDCRect, HBITMAP hDDB, LPRECT lpDDBRect, HPALETTE hPal, int bCenter);

/* Screen and window capture: bitmaps compatible with the display (DeleteObject
 * them), CopyWindowToDIB a DIB handle (GlobalFree it). bCursor nonzero paints the
 * mouse cursor into the capture. CopyWindowToBitmap: fPrintArea 1 = client area,
 * anything else = the whole window. CopyScreenToBitmapDisplay and CopyRectWindow
 * (client coordinates) copy exactly the rectangle asked, without clamping.
 * Each fails with NULL, also for a rectangle wholly off the screen. */
HBITMAP WINAPI CopyScreenToBitmap(LPRECT lpRect, int bCursor);                       /* Fails: NULL */
typedef HBITMAP (WINAPI *PFN_CopyScreenToBitmap)(LPRECT lpRect, int bCursor);
HBITMAP WINAPI CopyWholeScreenToBitmap(int bCursor);                                 /* Fails: NULL */
typedef HBITMAP (WINAPI *PFN_CopyWholeScreenToBitmap)(int bCursor);
HBITMAP WINAPI CopyWindowToBitmap(HWND hWnd, int fPrintArea, int bCursor);           /* Fails: NULL */
typedef HBITMAP (WINAPI *PFN_CopyWindowToBitmap)(HWND hWnd, int fPrintArea, int bCursor);
HBITMAP WINAPI CopyClientWindowToBitmap(HWND hWnd, int top, int width, int height);  /* Fails: NULL */
typedef HBITMAP (WINAPI *PFN_CopyClientWindowToBitmap)(HWND hWnd, int top, int width, int height);
HANDLE  WINAPI CopyWindowToDIB(HWND hWnd);                                           /* Fails: NULL */
typedef HANDLE (WINAPI *PFN_CopyWindowToDIB)(HWND hWnd);
HBITMAP WINAPI CopyScreenToBitmapDisplay(LPRECT lpRect);                             /* Fails: NULL */
typedef HBITMAP (WINAPI *PFN_CopyScreenToBitmapDisplay)(LPRECT lpRect);
HBITMAP WINAPI CopyRectWindow(HWND hWnd, int left, int top, int right, int bottom);  /* Fails: NULL */
typedef HBITMAP (WINAPI *PFN_CopyRectWindow)(HWND hWnd, int left, int top, int right, int bottom);

/* Animated cursors. ReadANI: the number of frame files written into the
 * temporary folder. ReadOneANI: with lplpFrame, the first frame's length,
 * *lplpFrame receiving a copy of its bytes from the process heap (free it with
 * HeapFree(GetProcessHeap(), 0, p)); without, 0 after writing it as a frame file;
 * 1 when the file holds no frame. The first argument of both is not used. */
DWORD WINAPI ReadANI(DWORD unused, LPCSTR lpFileName);                    /* Fails: 0 */
typedef DWORD (WINAPI *PFN_ReadANI)(DWORD unused, LPCSTR lpFileName);
DWORD WINAPI ReadOneANI(DWORD unused, LPCSTR lpFileName, LPBYTE* lplpFrame); /* Fails: 0 */
typedef DWORD (WINAPI *PFN_ReadOneANI)(DWORD unused, LPCSTR lpFileName, LPBYTE* lplpFrame);

/* Capture hot key: a keyboard hook on every thread of the desktop. While it is
 * installed, the key combination named by the REG_DWORD "declenchement" under
 * HKCU\Software\Farandole\Capture posts WM_COMMAND 617 to the top-level window
 * titled "Farandole". A second installation replaces the earlier hook. */
int  WINAPI installeHookCapture(void);             /* Fails: 0 (the system refused the hook) */
typedef int (WINAPI *PFN_installeHookCapture)(void);
BOOL WINAPI desinstalleHookCapture(void);          /* Fails: 0 (nothing was removed) */
typedef BOOL (WINAPI *PFN_desinstalleHookCapture)(void);

/* Host shortcuts, hooks of the calling thread. The windows passed in stay the
 * caller's; the hook sends its commands to them until removed. A help file path
 * longer than 250 characters is not kept: F1 then starts nothing. */
int  WINAPI installeHookClavierMainWindow(HWND hCommandWindow, HWND hFocusWindow, LPCSTR lpHelpFile); /* Fails: never, always 1 */
typedef int (WINAPI *PFN_installeHookClavierMainWindow)(HWND hCommandWindow, HWND hFocusWindow, LPCSTR lpHelpFile);
BOOL WINAPI desinstalleHookClavierMainWindow(void); /* Fails: 0 (nothing was installed) */
typedef BOOL (WINAPI *PFN_desinstalleHookClavierMainWindow)(void);
int  WINAPI installeHookClavierViewWindow(HWND hCommandWindow);          /* Fails: never, always 1 */
typedef int (WINAPI *PFN_installeHookClavierViewWindow)(HWND hCommandWindow);
BOOL WINAPI desinstalleHookClavierViewWindow(void); /* Fails: 0 (nothing was installed) */
typedef BOOL (WINAPI *PFN_desinstalleHookClavierViewWindow)(void);

/* Printing: shows the print dialog owned by hWnd and prints hBitmap on one page.
 * mode 0 fills the page width keeping the proportions, 1 fills the page, 2 and 3
 * take a half and three quarters of it, any other value prints at screen size;
 * orientation nonzero: the bitmap's width runs across the page; centre nonzero
 * centres it (modes 1 and screen size). 1 when the page went to the printer.
 * Messages queued for the calling thread are dispatched during the call; the
 * bitmap stays the caller's. */
int WINAPI MYPrintDIB(HWND hWnd, HBITMAP hBitmap, int mode, int orientation, int centre); /* Fails: -1 */
typedef int (WINAPI *PFN_MYPrintDIB)(HWND hWnd, HBITMAP hBitmap, int mode, int orientation, int centre);

#ifdef __cplusplus
}
#endif

#endif
