/*
 * A host of farimg.dll written in C. It links the import library, so the
 * system's loader resolves the exports when the program starts (no LoadLibrary,
 * no GetProcAddress). It makes a 2 x 2 DIB and saves it as a BMP file through
 * SaveDIB, then copies the XMP packet of a JPEG file through XMP.
 *
 *   example_host OUT.bmp PHOTO.jpg [PACKET.xmp]
 *
 * Built against an installed farimg (PREFIX is the installation folder):
 *   MinGW: i686-w64-mingw32-gcc host.c -IPREFIX/include -LPREFIX/lib -lfarimg -o example_host.exe
 *   MSVC:  cl host.c /Feexample_host.exe /I PREFIX\include /link PREFIX\lib\farimg.lib
 * Run it with farimg.dll and the DLLs beside it (PREFIX/bin) in its own folder
 * or on the PATH. The file is C89 and compiles as C++ as well.
 *
 * Exit status: 0 done, 1 a call failed, 2 bad arguments.
 */
#include <stdio.h>
#include <string.h>

#include <windows.h>

#include <farimg.h>

/* A DIB handle as the library takes one: movable, zero-filled global memory
 * holding the header, the colour table (none at 24 bits) and the rows. */
static HANDLE MakeDib(void) {
    /* Rows bottom-up, blue-green-red pixels, each row padded to 4 bytes. */
    static const BYTE rows[16] = {
        0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, /* bottom: red, green */
        0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00  /* top: blue, white */
    };
    BITMAPINFOHEADER* header;
    HANDLE dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + sizeof rows);
    if (!dib) return NULL;
    header = (BITMAPINFOHEADER*)GlobalLock(dib);
    if (!header) {
        GlobalFree(dib);
        return NULL;
    }
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = 2;
    header->biHeight = 2;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    memcpy(header + 1, rows, sizeof rows);
    GlobalUnlock(dib);
    return dib;
}

/* The library never writes more than FARIMG_XMP_CAPACITY bytes. */
static BYTE packet[FARIMG_XMP_CAPACITY];

int main(int argc, char** argv) {
    HANDLE dib;
    WORD status;
    int length;

    if (argc < 3 || argc > 4) {
        fputs("usage: example_host OUT.bmp PHOTO.jpg [PACKET.xmp]\n", stderr);
        return 2;
    }

    dib = MakeDib();
    if (!dib) {
        fputs("example_host: no memory for the DIB\n", stderr);
        return 1;
    }
    status = SaveDIB(dib, argv[1]);
    GlobalFree(dib); /* the DIB stays ours: SaveDIB frees nothing */
    if (status != 0) {
        fprintf(stderr, "example_host: SaveDIB could not write %s (status %u)\n", argv[1], (unsigned)status);
        return 1;
    }
    printf("saved %s\n", argv[1]);

    length = XMP(argv[2], packet);
    if (length == 0) {
        fprintf(stderr, "example_host: %s holds no XMP packet\n", argv[2]);
        return 1;
    }
    printf("%s: XMP packet of %d bytes\n", argv[2], length);
    if (argc == 4) {
        FILE* out = fopen(argv[3], "wb");
        size_t written = 0;
        if (out) {
            written = fwrite(packet, 1, (size_t)length, out);
            if (fclose(out) != 0) written = 0;
        }
        if (written != (size_t)length) {
            fprintf(stderr, "example_host: could not write %s\n", argv[3]);
            return 1;
        }
    }
    return 0;
}
