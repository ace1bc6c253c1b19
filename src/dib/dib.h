// Internal DIB operations shared with the other subsystems (painting, capture,
// printing, the AVI frame export).
#pragma once

#include <windows.h>

namespace farimg {

// Signed height of a packed DIB: biHeight after a 40-byte header, the core
// header's 16-bit height otherwise.
LONG GetDIBHeight(LPSTR dib);

// A DIB handle for a bitmap's pixels in the format of `header` (a 40-byte
// information header): the header and colour table filled by the system, the
// block grown to hold header + colour table + biSizeImage. Null on failure, with
// nothing left allocated.
HGLOBAL AllocateDIBForHeader(BITMAPINFOHEADER header, HBITMAP bitmap);

// Number of palette entries of a device: SIZEPALETTE, or NUMCOLORS when that is 0
// (-1 on a display without a palette).
int DevicePaletteSize(HDC dc);

}  // namespace farimg
