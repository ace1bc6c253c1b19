/*
 * Compiled against the installed farimg.h as C89 to C17 and C++98 to C++17 with
 * every warning an error: each export must have the PFN_ type of its own
 * prototype, and every path parameter must take a const string (a C++ caller
 * passes a literal, a C caller a const char* without a cast).
 */
#include <windows.h>

#include <farimg.h>

static const char* const path = "Z:\\tmp\\picture.bmp";

void CheckTypes(void);
void CheckTypes(void) {
    PFN_DIBNumColors p1 = &DIBNumColors;
    PFN_PaletteSize p2 = &PaletteSize;
    PFN_FindDIBBits p3 = &FindDIBBits;
    PFN_SaveDIB p4 = &SaveDIB;
    PFN_SaveDIB_fromLPBI p5 = &SaveDIB_fromLPBI;
    PFN_WriteDIBPalette p6 = &WriteDIBPalette;
    PFN_AVItoBMP p7 = &AVItoBMP;
    PFN_addWAVtoAVI p8 = &addWAVtoAVI;
    PFN_XMP p9 = &XMP;
    PFN_hasXMP p10 = &hasXMP;
    PFN_extract_from_mht p11 = &extract_from_mht;
    PFN_OfficeToBitmap p12 = &OfficeToBitmap;
    PFN_DIBtoBitmap p13 = &DIBtoBitmap;
    PFN_BitmapToDIB p14 = &BitmapToDIB;
    PFN_ChangeBitmapFormat p15 = &ChangeBitmapFormat;
    PFN_GetSystemPalette p16 = &GetSystemPalette;
    PFN_PaintDIB p17 = &PaintDIB;
    PFN_PaintBitmap p18 = &PaintBitmap;
    PFN_CopyScreenToBitmap p19 = &CopyScreenToBitmap;
    PFN_CopyWholeScreenToBitmap p20 = &CopyWholeScreenToBitmap;
    PFN_CopyWindowToBitmap p21 = &CopyWindowToBitmap;
    PFN_CopyClientWindowToBitmap p22 = &CopyClientWindowToBitmap;
    PFN_CopyWindowToDIB p23 = &CopyWindowToDIB;
    PFN_CopyScreenToBitmapDisplay p24 = &CopyScreenToBitmapDisplay;
    PFN_CopyRectWindow p25 = &CopyRectWindow;
    PFN_ReadANI p26 = &ReadANI;
    PFN_ReadOneANI p27 = &ReadOneANI;
    PFN_installeHookCapture p28 = &installeHookCapture;
    PFN_desinstalleHookCapture p29 = &desinstalleHookCapture;
    PFN_installeHookClavierMainWindow p30 = &installeHookClavierMainWindow;
    PFN_desinstalleHookClavierMainWindow p31 = &desinstalleHookClavierMainWindow;
    PFN_installeHookClavierViewWindow p32 = &installeHookClavierViewWindow;
    PFN_desinstalleHookClavierViewWindow p33 = &desinstalleHookClavierViewWindow;
    PFN_MYPrintDIB p34 = &MYPrintDIB;
    (void)p1; (void)p2; (void)p3; (void)p4; (void)p5; (void)p6; (void)p7; (void)p8; (void)p9;
    (void)p10; (void)p11; (void)p12; (void)p13; (void)p14; (void)p15; (void)p16; (void)p17;
    (void)p18; (void)p19; (void)p20; (void)p21; (void)p22; (void)p23; (void)p24; (void)p25;
    (void)p26; (void)p27; (void)p28; (void)p29; (void)p30; (void)p31; (void)p32; (void)p33;
    (void)p34;
}

/* Never called: it only has to compile. */
void PassConstStrings(HANDLE dib, LPBYTE buffer);
void PassConstStrings(HANDLE dib, LPBYTE buffer) {
    SaveDIB(dib, path);
    SaveDIB_fromLPBI(NULL, path);
    WriteDIBPalette(dib, path);
    AVItoBMP(path, 0, NULL, -1, -1);
    addWAVtoAVI(path, path);
    XMP(path, buffer);
    hasXMP(path);
    extract_from_mht(path, path, path);
    OfficeToBitmap(NULL, path, path);
    ReadANI(0, path);
    ReadOneANI(0, path, NULL);
    installeHookClavierMainWindow(NULL, NULL, path);
#ifdef __cplusplus
    SaveDIB(dib, "literal.bmp");
    XMP("literal.jpg", buffer);
#endif
}
