/* A host of OfficeToBitmap built from the zip alone: MagickCore's headers and
 * import library from magickcore/, farimg's from include/ and lib/. It renders
 * the drawing it is given through the filter folder and prints the image's size,
 * read through the headers' Image layout. */
#include <stdio.h>

#include <magick/MagickCore.h>

#include "farimg.h"

int main(int argc, char** argv) {
    Image* image;
    if (argc != 3) return 2;
    MagickCoreGenesis(argv[0], MagickFalse);
    image = (Image*)OfficeToBitmap(NULL, argv[1], argv[2]);
    if (image == NULL) {
        printf("OfficeToBitmap NULL\n");
        MagickCoreTerminus();
        return 1;
    }
    printf("image %lu x %lu\n", (unsigned long)image->columns, (unsigned long)image->rows);
    DestroyImage(image);
    MagickCoreTerminus();
    return 0;
}
