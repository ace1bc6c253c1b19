/* farimg.dll in a folder without MagickCore, as a host that never renders
 * drawings may ship it: the DLL loads, an export that needs no MagickCore
 * runs, and OfficeToBitmap gives NULL instead of ending the process.
 *   without_magickcore DRAWING FILTER_FOLDER
 * Prints one line per step; exits 0 when all went as said. */
#include <windows.h>
#include <stdio.h>

#include "farimg.h"

int main(int argc, char** argv) {
    HMODULE library;
    PFN_DIBNumColors numColors;
    PFN_OfficeToBitmap officeToBitmap;
    BITMAPINFOHEADER header;
    if (argc != 3) return 2;
    if (GetModuleHandleA("libMagickCore-6.Q8-6.dll") != NULL) {
        printf("MagickCore is loaded already\n");
        return 1;
    }
    library = LoadLibraryA("farimg.dll");
    if (!library) {
        printf("farimg.dll does not load (error %lu)\n", (unsigned long)GetLastError());
        return 1;
    }
    printf("farimg.dll loaded\n");
    /* Through void (*)(void), which GCC takes as matching any function type. */
    numColors = (PFN_DIBNumColors)(void (*)(void))GetProcAddress(library, "DIBNumColors");
    officeToBitmap = (PFN_OfficeToBitmap)(void (*)(void))GetProcAddress(library, "OfficeToBitmap");
    if (!numColors || !officeToBitmap) return 1;
    ZeroMemory(&header, sizeof header);
    header.biSize = sizeof header;
    header.biBitCount = 8;
    printf("DIBNumColors %u\n", (unsigned)numColors((LPSTR)&header));
    printf("OfficeToBitmap %s\n", officeToBitmap(NULL, argv[1], argv[2]) ? "an image" : "NULL");
    if (GetModuleHandleA("libMagickCore-6.Q8-6.dll") != NULL) {
        printf("MagickCore was found after all\n");
        return 1;
    }
    return 0;
}
