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

/* Graphics filter import: the drawing at lpPath imported by the graphics import
 * filter its extension names (filter modules of the built-in table in
 * lpFilterFolder, or registered with the system) and rendered at the screen's
 * resolution into a new ImageMagick image (MagickCore 6, 8-bit quantum), or
 * null. MagickCore must be initialised (MagickCoreGenesis) by the host; the
 * image is the caller's (DestroyImage). hwnd owns the warning shown when no
 * filter of the built-in table can be used. */
struct _Image;
struct _Image* WINAPI OfficeToBitmap(HWND hwnd, LPCSTR lpPath, LPCSTR lpFilterFolder);

#ifdef __cplusplus
}
#endif

#endif
