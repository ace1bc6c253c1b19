/*
 * A program linked by lld-link, the MSVC-style linker, against farimg.lib alone:
 * no C runtime, its own entry point. It takes the address of every export, so its
 * import table names all 34 (release_test.sh reads them back), and calls one.
 * Windows refuses to start it if farimg.dll lacks one of the names; Wine instead
 * binds a missing name to a stub that aborts when called, so the script checks
 * the names before it runs the probe.
 * Exit status: the colour count of a 4-bit header (16), or 1 when an address is
 * missing.
 */
#include <windows.h>

#include <farimg.h>

typedef void (*AnyFunction)(void);
#define ENTRY(name) (AnyFunction)(name)

static AnyFunction const exportsTable[] = {
    ENTRY(DIBNumColors), ENTRY(PaletteSize), ENTRY(FindDIBBits), ENTRY(SaveDIB), ENTRY(SaveDIB_fromLPBI),
    ENTRY(WriteDIBPalette), ENTRY(AVItoBMP), ENTRY(addWAVtoAVI), ENTRY(XMP), ENTRY(hasXMP),
    ENTRY(extract_from_mht), ENTRY(OfficeToBitmap), ENTRY(DIBtoBitmap), ENTRY(BitmapToDIB),
    ENTRY(ChangeBitmapFormat), ENTRY(GetSystemPalette), ENTRY(PaintDIB), ENTRY(PaintBitmap),
    ENTRY(CopyScreenToBitmap), ENTRY(CopyWholeScreenToBitmap), ENTRY(CopyWindowToBitmap),
    ENTRY(CopyClientWindowToBitmap), ENTRY(CopyWindowToDIB), ENTRY(CopyScreenToBitmapDisplay),
    ENTRY(CopyRectWindow), ENTRY(ReadANI), ENTRY(ReadOneANI), ENTRY(installeHookCapture),
    ENTRY(desinstalleHookCapture), ENTRY(installeHookClavierMainWindow), ENTRY(desinstalleHookClavierMainWindow),
    ENTRY(installeHookClavierViewWindow), ENTRY(desinstalleHookClavierViewWindow), ENTRY(MYPrintDIB),
};

/* A 40-byte header of a 1 x 1, 4-bit DIB with biClrUsed 0: 16 colours. */
static BITMAPINFOHEADER header = {sizeof(BITMAPINFOHEADER), 1, 1, 1, 4, BI_RGB, 0, 0, 0, 0, 0};

void WINAPI ProbeEntry(void) {
    volatile const AnyFunction* table = exportsTable;
    UINT status = DIBNumColors((LPSTR)&header);
    unsigned i;
    for (i = 0; i < sizeof exportsTable / sizeof exportsTable[0]; ++i)
        if (!table[i]) status = 1;
    ExitProcess(status);
}
