// XMP packets out of JPEG marker segments and TIFF head windows. Byte-level only:
// the JPEG walk reads through a small reader (a buffered file at the library's
// edge, a memory buffer for tests and fuzzing), so nothing here needs windows.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace farimg {

// Bytes the library assumes the caller's XMP buffer holds (FARIMG_XMP_CAPACITY of
// farimg.h, the host's side of the same contract).
constexpr std::int32_t kXmpCapacity = 65536;
// How much of the file the TIFF route and hasXMP look at.
constexpr std::int32_t kXmpHeadWindow = 15000;
static_assert(kXmpCapacity >= kXmpHeadWindow + 1, "the TIFF route needs the window and its terminator");

constexpr char kXmpPacketId[] = "W5M0MpCehiHzreSzNTczkc9d";
constexpr char kXmpOpeningText[] = "<?xpacket begin=";
constexpr char kXmpClosingText[] = "<?xpacket";
// The closing instruction of a packet in a TIFF file, from its start to its end.
constexpr char kXmpEndText[] = "<?xpacket end=";
constexpr char kXmpInstructionEnd[] = "?>";

// The source of the JPEG walk: `read` returns the next byte (0 to 255), or -1 at
// the end of the input. A source that reads ahead into a buffer may also hand
// the walk its block: `buffered` gives the bytes it holds from the next one on
// (refilling first when it holds none; their number in *available, 0 at the end
// of the input), and `consume` takes that many of them as read. The walk then
// reads from the block directly and calls the source only at the block's end;
// it takes exactly the bytes, in the order, that it would take through `read`.
// Both null for a source read one byte at a time.
struct JpegReader {
    int (*read)(void* source);
    void* source;
    const std::uint8_t* (*buffered)(void* source, std::size_t* available) = nullptr;
    void (*consume)(void* source, std::size_t count) = nullptr;
};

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

// The JPEG route: checks the start-of-image marker, then walks the segments up to
// the end of image or the start of scan and copies the packet of every APP1
// segment that holds the packet id. A file that does not start with FF D8 is no
// error: nothing is copied.
JpegStatus ScanJpegForXmp(const JpegReader& in, XmpSink& out);

// One APP1 segment, its marker already read: finds the packet id (keeping the
// last 100 bytes in a ring), copies the packet from its "<?" through the '>' of
// its closing instruction, and drops the rest of the segment.
JpegStatus CopyXmpFromApp1(const JpegReader& in, XmpSink& out);

JpegStatus ReadJpegByte(const JpegReader& in, std::uint8_t* byte);
// The big-endian 16-bit length field of a segment.
JpegStatus ReadJpegLength(const JpegReader& in, std::uint32_t* length);
// Skips to the next 0xFF, then past any fill 0xFF bytes; yields the marker code.
JpegStatus NextJpegMarker(const JpegReader& in, std::uint8_t* marker);
JpegStatus SkipJpegSegment(const JpegReader& in);

// The rest of a file for the TIFF route: `read` puts up to `count` bytes into
// `bytes` and returns how many it put there, 0 at the end of the file.
struct BlockReader {
    std::int32_t (*read)(void* source, std::uint8_t* bytes, std::int32_t count);
    void* source;
};

// The TIFF route on the `n` bytes of the head window at the start of `buffer`,
// which holds `capacity` bytes (n < capacity). The packet begins at the opening
// text, which must lie wholly in the window; 0 when it does not. The packet ends
// with the '>' of its closing instruction ("<?xpacket end=" ... "?>") when that
// comes before any zero byte; a packet that reaches the window's end with neither
// is read on from `more` until its end is found, as long as it fits in the buffer
// with a terminator. A packet whose end is not found that way is the bytes from
// the opening text to the first zero byte of the window, or to the window's end.
// The packet is moved to the start of the buffer with a zero byte after it, and
// its length is returned. Bytes after the terminator are left as read.
std::int32_t TakeTiffPacket(std::uint8_t* buffer, std::int32_t n, std::int32_t capacity, const BlockReader& more);

// A reader over bytes in memory.
struct MemorySource {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t position;
};
int ReadMemorySource(void* source);
const std::uint8_t* BufferedMemorySource(void* source, std::size_t* available);
void ConsumeMemorySource(void* source, std::size_t count);
// A reader over `source` that hands the walk its bytes as one block.
JpegReader MemoryBlockReader(MemorySource* source);

}  // namespace farimg
