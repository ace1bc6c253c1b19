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

/* Capture hot key: a keyboard hook on every thread of the desktop. While it is
 * installed, the key combination named by the REG_DWORD "declenchement" under
 * HKCU\Software\Farandole\Capture posts WM_COMMAND 617 to the top-level window
 * titled "Farandole". installeHookCapture: 1 installed, 0 refused (a second call
 * replaces the earlier hook). desinstalleHookCapture: nonzero when removed. */
int  WINAPI installeHookCapture(void);
BOOL WINAPI desinstalleHookCapture(void);

/* Host shortcuts, hooks of the calling thread. The installers always return 1;
 * the removers return nonzero when a hook was removed. The windows passed in stay
 * the caller's; the hook sends its commands to them until removed. A help file
 * path longer than 250 characters is not kept: F1 then starts nothing. */
int  WINAPI installeHookClavierMainWindow(HWND hCommandWindow, HWND hFocusWindow, LPCSTR lpHelpFile);
BOOL WINAPI desinstalleHookClavierMainWindow(void);
int  WINAPI installeHookClavierViewWindow(HWND hCommandWindow);
BOOL WINAPI desinstalleHookClavierViewWindow(void);

#ifdef __cplusplus
}
#endif

#endif
