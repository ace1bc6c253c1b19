// The exported DIB header arithmetic. The host calls these on a DIB it has locked,
// so that it computes exactly what the library computes: the colour table as the
// system reads it (DescribeDibTable). For a header the library refuses (a size
// the system does not read, or a table larger than the 16-bit results can say)
// there is no table: 0 entries, 0 bytes, and FindDIBBits points past the header.
#include <cstdint>

#include "dib/dib.h"
#include "dib/dib_math.h"
#include "farimg.h"
#include "frame/bytes.h"

namespace {
const std::uint8_t* Bytes(LPSTR dib) { return reinterpret_cast<const std::uint8_t*>(dib); }

farimg::DibLayout Table(LPSTR dib) {
    farimg::DibLayout layout{};
    if (farimg::DescribeDibTable(Bytes(dib), static_cast<std::size_t>(-1), &layout) != farimg::DibRefusal::kNone) {
        layout = {};
        layout.bitsOffset = farimg::ReadU32(Bytes(dib));
    }
    return layout;
}
}  // namespace

extern "C" WORD WINAPI DIBNumColors(LPSTR lpbi) { return static_cast<WORD>(Table(lpbi).colours); }

extern "C" WORD WINAPI PaletteSize(LPSTR lpbi) { return static_cast<WORD>(Table(lpbi).tableBytes); }

extern "C" LPSTR WINAPI FindDIBBits(LPSTR lpbi) {
    // Added as an address: a refused header's size field may be anything.
    return reinterpret_cast<LPSTR>(reinterpret_cast<std::uintptr_t>(lpbi) + Table(lpbi).bitsOffset);
}

namespace farimg {
LONG GetDIBHeight(LPSTR dib) { return DibHeight(Bytes(dib)); }

bool LockedDib::Lock(HANDLE handle) {
    handle_ = handle;
    bytes_ = handle ? static_cast<std::uint8_t*>(GlobalLock(handle)) : nullptr;
    return bytes_ && DescribeDib(bytes_, GlobalSize(handle), &layout_) == DibRefusal::kNone;
}

LockedDib::~LockedDib() {
    if (bytes_) GlobalUnlock(handle_);
}
}  // namespace farimg
