// The MagickCore functions the render command calls, bound at their first
// call (see magickcore_lazy.inc): farimg.exe starts without MagickCore.
#include "magickcore_lazy.inc"

LAZY_MAGICKCORE AcquireExceptionInfo
LAZY_MAGICKCORE AcquireImageInfo
LAZY_MAGICKCORE DestroyExceptionInfo
LAZY_MAGICKCORE DestroyImage
LAZY_MAGICKCORE DestroyImageInfo
LAZY_MAGICKCORE ImageToBlob
LAZY_MAGICKCORE MagickCoreGenesis
LAZY_MAGICKCORE MagickCoreTerminus
LAZY_MAGICKCORE RelinquishMagickMemory
