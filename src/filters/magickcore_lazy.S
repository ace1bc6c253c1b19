// The MagickCore functions the library calls, bound at their first call (see
// magickcore_lazy.inc): farimg.dll loads and every export runs without
// MagickCore; OfficeToBitmap then gives null (magickcore_binding.h).
#include "magickcore_lazy.inc"

LAZY_MAGICKCORE AcquireMagickMemory
LAZY_MAGICKCORE AllocateImage
LAZY_MAGICKCORE DestroyImage
LAZY_MAGICKCORE GetImageInfo
LAZY_MAGICKCORE RelinquishMagickMemory
LAZY_MAGICKCORE ResetMagickMemory
LAZY_MAGICKCORE SetImagePixels
LAZY_MAGICKCORE SyncImagePixels
