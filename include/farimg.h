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

/* AVI tools. AVItoBMP writes the frames of the file's first video stream as
 * <temporary folder>\<n>.bmp and returns how many it wrote; first and end both -1
 * export every frame, any other pair the frames first to end - 1 as 0.bmp up.
 * hDlg is the host's progress dialog: item 233 (static) gets "Lecture frame #i / n",
 * item 1262 (progress bar) the range and position. unused is ignored.
 * addWAVtoAVI saves the first two streams of lpSrcFile (WAV or AVI) into the new
 * AVI file lpDestFile: 1 when saved, 0 otherwise. */
int WINAPI AVItoBMP(LPSTR lpFileName, DWORD unused, HWND hDlg, int first, int end);
int WINAPI addWAVtoAVI(LPSTR lpDestFile, LPSTR lpSrcFile);

#ifdef __cplusplus
}
#endif

#endif
