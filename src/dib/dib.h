// Internal DIB operations shared with the other subsystems (painting, capture,
// printing, the AVI frame export).
#pragma once

#include <windows.h>

#include <cstdint>

#include "dib/dib_math.h"

namespace farimg {

// Signed height of a packed DIB: the core header's 16-bit height widened without
// sign, biHeight for the information headers.
LONG GetDIBHeight(LPSTR dib);

// A DIB handle locked for the length of a call and described within its block
// (GlobalSize): Lock is false when the handle is null or cannot be locked
// (Bytes() null) or when the DIB is refused (the block stays locked until the
// record goes).
class LockedDib {
public:
    LockedDib() = default;
    LockedDib(const LockedDib&) = delete;
    LockedDib& operator=(const LockedDib&) = delete;
    ~LockedDib();
    bool Lock(HANDLE handle);
    std::uint8_t* Bytes() const { return bytes_; }
    const DibLayout& Layout() const { return layout_; }

private:
    HANDLE handle_ = nullptr;
    std::uint8_t* bytes_ = nullptr;
    DibLayout layout_{};
};

// A DIB handle for a bitmap's pixels in the format of `header` (a 40-byte
// information header): the header and colour table filled by the system, the
// block grown to hold header + colour table + biSizeImage. Null on failure, with
// nothing left allocated.
HGLOBAL AllocateDIBForHeader(BITMAPINFOHEADER header, HBITMAP bitmap);

// Number of palette entries of a device: SIZEPALETTE, or NUMCOLORS when that is 0
// (-1 on a display without a palette).
int DevicePaletteSize(HDC dc);

}  // namespace farimg
