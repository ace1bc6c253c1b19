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

/* Animated cursors. ReadANI: the number of frame files written into the
 * temporary folder, 0 on failure. ReadOneANI: with lplpFrame, the first frame's
 * length, *lplpFrame receiving a copy of its bytes from the process heap (free it
 * with HeapFree(GetProcessHeap(), 0, p)); without, 0 after writing it as a frame
 * file; 1 when the file holds no frame; 0 on failure. The first argument of both
 * is not used. */
DWORD WINAPI ReadANI(DWORD unused, LPSTR lpFileName);
DWORD WINAPI ReadOneANI(DWORD unused, LPSTR lpFileName, LPBYTE* lplpFrame);

#ifdef __cplusplus
}
#endif

#endif
