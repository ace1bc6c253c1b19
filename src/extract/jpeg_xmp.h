// XMP packets out of JPEG marker segments and TIFF head windows, read through a
// ByteSource (a file source at the library's edge, a memory source for tests
// and fuzzing). Byte-level only: nothing here needs windows.h.
#pragma once

#include <cstdint>

#include "frame/byte_source.h"

namespace farimg {

// Bytes the library assumes the caller's XMP buffer holds (FARIMG_XMP_CAPACITY of
// farimg.h, the host's side of the same contract).
constexpr std::int32_t kXmpCapacity = 65536;
// How much of the file the TIFF route and hasXMP look at.
constexpr std::int32_t kXmpHeadWindow = 15000;
static_assert(kXmpCapacity >= kXmpHeadWindow + 1, "the TIFF route needs the window and its terminator");

// Where the packets go. `count` is both the number of bytes written and the
// position of the next one; bytes past `capacity` are read but not stored.
struct XmpSink {
    std::uint8_t* buffer;
    std::int32_t capacity;
    std::int32_t* count;
};

enum class JpegStatus { Ok, PrematureEof, BadMarkerLength };

// "Premature EOF in JPEG file" or "Erroneous JPEG marker length"; null for Ok.
const char* JpegStatusMessage(JpegStatus status);

// The JPEG route: after FF D8, every APP1 segment up to the end of image or the
// start of scan that holds the packet id gives its packet to `out`. A file that
// does not start with FF D8 gives nothing, and no error.
JpegStatus ScanJpegForXmp(ByteSource& in, XmpSink& out);
// One APP1 segment from its length field on, as the walk reads it.
JpegStatus CopyXmpFromApp1(ByteSource& in, XmpSink& out);

// The TIFF route: the packet whose opening text lies wholly in the first
// `window` bytes of `file`, moved to the start of `buffer` (`capacity` bytes,
// more than `window`) with a zero byte after it; its length, 0 without one. It
// ends with the '>' of its closing instruction, read on past the window (in
// steps of a file source's buffer) while the packet has no zero byte and fits
// with its terminator; else at the window's first zero byte or its end.
std::int32_t TakeTiffPacket(ByteSource& file, std::int32_t window, std::uint8_t* buffer, std::int32_t capacity);

// hasXMP: whether the opening text lies wholly in the first kXmpHeadWindow
// bytes of `file`, read into `buffer` (kXmpHeadWindow bytes).
bool HeadHoldsXmp(ByteSource& file, std::uint8_t* buffer);

}  // namespace farimg
