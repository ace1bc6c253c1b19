/* A DLL under MagickCore's file name that is another MagickCore as far as
 * farimg can tell: it lacks functions farimg calls. Built twice: with no
 * MagickCore function at all, and (OTHER_MAGICKCORE_HOST_FUNCTIONS) with the
 * functions farimg.exe's render calls as a host but none of the library's.
 * The functions do nothing and give null: they are cdecl, so the caller
 * removes whatever arguments it passed. */
#include <stddef.h>

#define STUB(name) __declspec(dllexport) void* name(void) { return NULL; }

#ifdef OTHER_MAGICKCORE_HOST_FUNCTIONS
STUB(AcquireExceptionInfo)
STUB(AcquireImageInfo)
STUB(DestroyExceptionInfo)
STUB(DestroyImage)
STUB(DestroyImageInfo)
STUB(ImageToBlob)
STUB(MagickCoreGenesis)
STUB(MagickCoreTerminus)
STUB(RelinquishMagickMemory)
#else
/* Some export, so that the DLL has an export table like any MagickCore. */
STUB(GetMagickVersion)
#endif
