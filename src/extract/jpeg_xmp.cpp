#include "extract/jpeg_xmp.h"

#include <cstring>

#include "extract/find_bytes.h"

namespace farimg {
namespace {

constexpr std::uint8_t kMarkerStart = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kApp1 = 0xE1;

constexpr int kRingSize = 100;
constexpr int kIdLength = sizeof kXmpPacketId - 1;
constexpr int kClosingLength = sizeof kXmpClosingText - 1;

// Appends one byte, or drops it once the caller's buffer is full: the walk goes
// on reading so that it stays on the segment boundaries.
void Append(XmpSink& out, std::uint8_t byte) {
    if (*out.count >= out.capacity) return;
    out.buffer[*out.count] = byte;
    ++*out.count;
}

JpegStatus DropBytes(const JpegReader& in, std::uint32_t count) {
    std::uint8_t byte;
    for (; count > 0; --count) {
        JpegStatus status = ReadJpegByte(in, &byte);
        if (status != JpegStatus::Ok) return status;
    }
    return JpegStatus::Ok;
}

}  // namespace

const char* JpegStatusMessage(JpegStatus status) {
    switch (status) {
        case JpegStatus::PrematureEof: return "Premature EOF in JPEG file";
        case JpegStatus::BadMarkerLength: return "Erroneous JPEG marker length";
        case JpegStatus::Ok: break;
    }
    return nullptr;
}

JpegStatus ReadJpegByte(const JpegReader& in, std::uint8_t* byte) {
    int c = in.read(in.source);
    if (c < 0) return JpegStatus::PrematureEof;
    *byte = static_cast<std::uint8_t>(c);
    return JpegStatus::Ok;
}

JpegStatus ReadJpegLength(const JpegReader& in, std::uint32_t* length) {
    std::uint8_t high, low;
    JpegStatus status = ReadJpegByte(in, &high);
    if (status == JpegStatus::Ok) status = ReadJpegByte(in, &low);
    if (status == JpegStatus::Ok) *length = high * 256u + low;
    return status;
}

JpegStatus NextJpegMarker(const JpegReader& in, std::uint8_t* marker) {
    std::uint8_t byte = 0;
    do {
        JpegStatus status = ReadJpegByte(in, &byte);
        if (status != JpegStatus::Ok) return status;
    } while (byte != kMarkerStart);
    do {
        JpegStatus status = ReadJpegByte(in, &byte);
        if (status != JpegStatus::Ok) return status;
    } while (byte == kMarkerStart);
    *marker = byte;
    return JpegStatus::Ok;
}

JpegStatus SkipJpegSegment(const JpegReader& in) {
    std::uint32_t length = 0;
    JpegStatus status = ReadJpegLength(in, &length);
    if (status != JpegStatus::Ok) return status;
    if (length < 2) return JpegStatus::BadMarkerLength;
    return DropBytes(in, length - 2);
}

JpegStatus CopyXmpFromApp1(const JpegReader& in, XmpSink& out) {
    std::uint32_t length = 0;
    JpegStatus status = ReadJpegLength(in, &length);
    if (status != JpegStatus::Ok) return status;
    if (length < 2) return JpegStatus::BadMarkerLength;
    std::uint32_t left = length - 2;

    // The id search keeps the last bytes read, so that the packet's start, which
    // comes before the id, can be found once the id has been seen. A byte that
    // breaks a partial match is not tried as the id's first byte again.
    std::uint8_t ring[kRingSize];
    int write = 0;
    int stored = 0;
    int matched = 0;
    std::uint8_t c = 0;
    while (matched < kIdLength && left > 0) {
        status = ReadJpegByte(in, &c);
        if (status != JpegStatus::Ok) return status;
        ring[write] = c;
        matched = c == static_cast<std::uint8_t>(kXmpPacketId[matched]) ? matched + 1 : 0;
        write = (write + 1) % kRingSize;
        if (stored < kRingSize) ++stored;
        --left;
    }
    if (matched < kIdLength) return DropBytes(in, left);

    // The nearest "<?" before the id, among the bytes stored for this segment.
    const int last = (write + kRingSize - 1) % kRingSize;
    int start = -1;
    for (int back = 1; back < stored; ++back) {
        int p = (last - back + kRingSize) % kRingSize;
        if (ring[p] == '<' && ring[(p + 1) % kRingSize] == '?') {
            start = back;
            break;
        }
    }
    // No "<?" within the ring: the packet starts more than 100 bytes before the
    // end of its id, so its head is gone. Nothing of this segment is copied
    // rather than a packet without its opening instruction; the segment is
    // dropped and the walk goes on with the next one.
    if (start < 0) return DropBytes(in, left);
    for (int back = start; back >= 0; --back) Append(out, ring[(last - back + kRingSize) % kRingSize]);

    // The packet up to the first "<?xpacket" after the id, then through its '>'.
    if (left > 0) {
        matched = 0;
        while (matched < kClosingLength && left > 0) {
            status = ReadJpegByte(in, &c);
            if (status != JpegStatus::Ok) return status;
            matched = c == static_cast<std::uint8_t>(kXmpClosingText[matched]) ? matched + 1 : 0;
            Append(out, c);
            --left;
        }
        if (matched == kClosingLength) {
            c = 0;
            while (c != '>' && left > 0) {
                status = ReadJpegByte(in, &c);
                if (status != JpegStatus::Ok) return status;
                Append(out, c);
                --left;
            }
        }
    }
    return DropBytes(in, left);
}

JpegStatus ScanJpegForXmp(const JpegReader& in, XmpSink& out) {
    // End of file here matches nothing: an empty or one-byte file is simply no JPEG.
    int first = in.read(in.source);
    int second = first < 0 ? -1 : in.read(in.source);
    if (first != kMarkerStart || second != kStartOfImage) return JpegStatus::Ok;

    for (;;) {
        std::uint8_t marker = 0;
        JpegStatus status = NextJpegMarker(in, &marker);
        if (status != JpegStatus::Ok) return status;
        if (marker == kEndOfImage || marker == kStartOfScan) return JpegStatus::Ok;
        // Every other code, the stand-alone RST0 to RST7 included, is taken to
        // have a length field.
        status = marker == kApp1 ? CopyXmpFromApp1(in, out) : SkipJpegSegment(in);
        if (status != JpegStatus::Ok) return status;
    }
}

namespace {

constexpr std::int32_t kOpeningLength = sizeof kXmpOpeningText - 1;
constexpr std::int32_t kEndTextLength = sizeof kXmpEndText - 1;
constexpr std::int32_t kInstructionEndLength = sizeof kXmpInstructionEnd - 1;
// How much more of the file the TIFF route asks for at a time while it looks
// for a packet's end: a packet that crosses the head window mostly ends within
// a few kilobytes of it.
constexpr std::int32_t kTiffReadStep = 4096;

// Bytes before the first zero byte among the first `count`, or count.
std::int32_t TextLength(const std::uint8_t* bytes, std::int32_t count) {
    if (count <= 0) return 0;
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(count));
    return zero ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(zero) - bytes) : count;
}

// The length of the packet at the start of `bytes` through the '>' of its
// closing instruction, or -1 when that instruction does not lie wholly within
// the first `count` bytes before any zero byte. A packet is text: a zero byte
// ends it, so an instruction after one belongs to no packet of ours.
std::int32_t TiffPacketEnd(const std::uint8_t* bytes, std::int32_t count) {
    std::int32_t text = TextLength(bytes, count);
    if (text <= kOpeningLength) return -1;
    std::int32_t closing = FindBytes(bytes + kOpeningLength, kXmpEndText, text - kOpeningLength);
    if (closing < 0) return -1;
    std::int32_t after = kOpeningLength + closing + kEndTextLength;
    std::int32_t end = FindBytes(bytes + after, kXmpInstructionEnd, text - after);
    return end < 0 ? -1 : after + end + kInstructionEndLength;
}

}  // namespace

std::int32_t TakeTiffPacket(std::uint8_t* buffer, std::int32_t n, std::int32_t capacity, const BlockReader& more) {
    if (n >= capacity) n = capacity - 1;  // room for the terminator, whatever the caller read
    std::int32_t start = FindBytes(buffer, kXmpOpeningText, n);
    if (start < 0) return 0;
    std::int32_t held = n - start;
    std::memmove(buffer, buffer + start, static_cast<std::size_t>(held));

    // What the window alone gives when the packet's end is not found: the bytes
    // up to its first zero byte, or up to its end.
    const std::int32_t inWindow = TextLength(buffer, held);
    std::int32_t length = TiffPacketEnd(buffer, held);
    // Only a packet that runs to the window's end may go on beyond it; the
    // file is read on behind the packet's head, so any packet that fits in
    // the buffer with its terminator can be found whole.
    if (length < 0 && inWindow == held) {
        const std::int32_t room = capacity - 1;
        while (held < room) {
            std::int32_t want = room - held < kTiffReadStep ? room - held : kTiffReadStep;
            std::int32_t got = more.read(more.source, buffer + held, want);
            if (got <= 0) break;
            held += got;
            length = TiffPacketEnd(buffer, held);
            if (length >= 0 || TextLength(buffer + held - got, got) < got) break;
        }
    }
    if (length < 0) length = inWindow;
    buffer[length] = 0;
    return length;
}

int ReadMemorySource(void* source) {
    auto* memory = static_cast<MemorySource*>(source);
    if (memory->position >= memory->size) return -1;
    return memory->bytes[memory->position++];
}

}  // namespace farimg
