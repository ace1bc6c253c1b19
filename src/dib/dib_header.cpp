// The exported DIB header arithmetic. The host calls these on a DIB it has locked,
// so that it computes exactly what the library computes.
#include "dib/dib.h"
#include "dib/dib_math.h"
#include "farimg.h"

namespace {
const std::uint8_t* Bytes(LPSTR dib) { return reinterpret_cast<const std::uint8_t*>(dib); }
}

extern "C" WORD WINAPI DIBNumColors(LPSTR lpbi) { return farimg::DibNumColors(Bytes(lpbi)); }

extern "C" WORD WINAPI PaletteSize(LPSTR lpbi) { return farimg::DibPaletteSize(Bytes(lpbi)); }

extern "C" LPSTR WINAPI FindDIBBits(LPSTR lpbi) { return lpbi + farimg::DibBitsOffset(Bytes(lpbi)); }

namespace farimg {
LONG GetDIBHeight(LPSTR dib) { return DibHeight(Bytes(dib)); }
}
