/* A host of farimg built outside the project with the flags of pkg-config
 * against a farimg tree: links the import library, calls two exports, and
 * names the farimg.dll it runs with.
 * Prints "DIBNumColors 16 PaletteSize 64" and the DLL's path; exits 0. */
#include <windows.h>
#include <stdio.h>

#include "farimg.h"

int main(void) {
    BITMAPINFOHEADER header;
    char path[MAX_PATH];
    DWORD length;
    ZeroMemory(&header, sizeof header);
    header.biSize = sizeof header;
    header.biWidth = 1;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 4;
    printf("DIBNumColors %u PaletteSize %u\n", (unsigned)DIBNumColors((LPSTR)&header),
           (unsigned)PaletteSize((LPSTR)&header));
    length = GetModuleFileNameA(GetModuleHandleA("farimg.dll"), path, sizeof path);
    if (length == 0 || length >= sizeof path) return 1;
    printf("%s\n", path);
    return 0;
}
