#include "extract/jpeg_xmp.h"

#include <cstring>

#include "extract/find_bytes.h"

namespace farimg {
namespace {

constexpr char kXmpPacketId[] = "W5M0MpCehiHzreSzNTczkc9d";
constexpr char kXmpOpeningText[] = "<?xpacket begin=";
constexpr char kXmpClosingText[] = "<?xpacket";
// The closing instruction of a packet in a TIFF file, from its start to its end.
constexpr char kXmpEndText[] = "<?xpacket end=";
constexpr char kXmpInstructionEnd[] = "?>";

constexpr std::uint8_t kMarkerStart = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kApp1 = 0xE1;

constexpr int kRingSize = 100;
constexpr int kIdLength = sizeof kXmpPacketId - 1;
constexpr int kClosingLength = sizeof kXmpClosingText - 1;

inline JpegStatus ReadByte(ByteSource& in, std::uint8_t* byte) {
    int value = Get8(in);
    if (value < 0) return JpegStatus::PrematureEof;
    *byte = static_cast<std::uint8_t>(value);
    return JpegStatus::Ok;
}

JpegStatus ReadLength(ByteSource& in, std::uint32_t* length) {
    std::uint8_t high, low;
    JpegStatus status = ReadByte(in, &high);
    if (status == JpegStatus::Ok) status = ReadByte(in, &low);
    if (status == JpegStatus::Ok) *length = high * 256u + low;
    return status;
}

// Steps over `count` bytes; where fewer are left, to the end of the input, as a
// byte-by-byte read would have gone.
JpegStatus DropBytes(ByteSource& in, std::uint32_t count) {
    if (Skip(in, count)) return JpegStatus::Ok;
    Seek(in, in.size);
    return JpegStatus::PrematureEof;
}

JpegStatus NextMarker(ByteSource& in, std::uint8_t* marker) {
    std::uint8_t byte = 0;
    do {
        JpegStatus status = ReadByte(in, &byte);
        if (status != JpegStatus::Ok) return status;
    } while (byte != kMarkerStart);
    do {
        JpegStatus status = ReadByte(in, &byte);
        if (status != JpegStatus::Ok) return status;
    } while (byte == kMarkerStart);
    *marker = byte;
    return JpegStatus::Ok;
}

JpegStatus SkipSegment(ByteSource& in) {
    std::uint32_t length = 0;
    JpegStatus status = ReadLength(in, &length);
    if (status != JpegStatus::Ok) return status;
    if (length < 2) return JpegStatus::BadMarkerLength;
    return DropBytes(in, length - 2);
}

// Appends one byte, or drops it once the caller's buffer is full: the walk goes
// on reading so that it stays on the segment boundaries.
void Append(XmpSink& out, std::uint8_t byte) {
    if (*out.count >= out.capacity) return;
    out.buffer[*out.count] = byte;
    ++*out.count;
}

void AppendRun(XmpSink& out, const std::uint8_t* bytes, std::size_t count) {
    const auto room = static_cast<std::size_t>(out.capacity - *out.count);
    const std::size_t stored = count < room ? count : room;
    std::memcpy(out.buffer + *out.count, bytes, stored);
    *out.count += static_cast<std::int32_t>(stored);
}

// The run of bytes the walk may take from the source's window without looking
// at them one by one: those before the next `value`, within the `left` bytes of
// the segment.
std::size_t RunBefore(const ByteSource& in, std::uint32_t left, std::uint8_t value) {
    const std::size_t held = Available(in);
    return BytesBefore(in.next, held < left ? held : left, value);
}

// The last bytes read for the id search, kRingSize of them at most.
struct Ring {
    std::uint8_t bytes[kRingSize];
    int write = 0;   // where the next byte goes
    int stored = 0;  // how many of the segment's bytes it holds
};

void Store(Ring& ring, std::uint8_t byte) {
    ring.bytes[ring.write] = byte;
    ring.write = (ring.write + 1) % kRingSize;
    if (ring.stored < kRingSize) ++ring.stored;
}

// `count` bytes stored at once, as one by one: only the last kRingSize stay.
void StoreRun(Ring& ring, const std::uint8_t* bytes, std::size_t count) {
    if (count >= static_cast<std::size_t>(kRingSize)) {
        bytes += count - kRingSize;
        ring.write = 0;
        ring.stored = kRingSize;
        std::memcpy(ring.bytes, bytes, kRingSize);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) Store(ring, bytes[i]);
}

// Reads the segment's bytes (`left` of them) until `pattern` (`length` bytes)
// has been matched or the segment ends, handing each byte read to `take`. A
// byte that breaks a partial match is not tried as the pattern's first byte
// again. Between matches, the bytes before the next possible first byte of the
// pattern are taken from the source's window as a run and go to `takeRun` at
// once.
template <typename TakeRun, typename Take>
JpegStatus MatchInSegment(ByteSource& in, const char* pattern, int length, std::uint32_t* left, bool* found,
                          TakeRun takeRun, Take take) {
    int matched = 0;
    while (matched < length && *left > 0) {
        if (matched == 0) {
            const std::size_t run = RunBefore(in, *left, static_cast<std::uint8_t>(pattern[0]));
            if (run > 0) {
                takeRun(in.next, run);
                Advance(in, run);
                *left -= static_cast<std::uint32_t>(run);
                continue;
            }
        }
        std::uint8_t c = 0;
        JpegStatus status = ReadByte(in, &c);
        if (status != JpegStatus::Ok) return status;
        take(c);
        matched = c == static_cast<std::uint8_t>(pattern[matched]) ? matched + 1 : 0;
        --*left;
    }
    *found = matched == length;
    return JpegStatus::Ok;
}

}  // namespace

JpegStatus CopyXmpFromApp1(ByteSource& in, XmpSink& out) {
    std::uint32_t length = 0;
    JpegStatus status = ReadLength(in, &length);
    if (status != JpegStatus::Ok) return status;
    if (length < 2) return JpegStatus::BadMarkerLength;
    std::uint32_t left = length - 2;

    // The id search keeps the last bytes read, so that the packet's start, which
    // comes before the id, can be found once the id has been seen.
    Ring ring;
    bool found = false;
    status = MatchInSegment(
        in, kXmpPacketId, kIdLength, &left, &found,
        [&](const std::uint8_t* bytes, std::size_t count) { StoreRun(ring, bytes, count); },
        [&](std::uint8_t byte) { Store(ring, byte); });
    if (status != JpegStatus::Ok) return status;
    if (!found) return DropBytes(in, left);

    // The nearest "<?" before the id, among the bytes stored for this segment.
    const int last = (ring.write + kRingSize - 1) % kRingSize;
    int start = -1;
    for (int back = 1; back < ring.stored; ++back) {
        int p = (last - back + kRingSize) % kRingSize;
        if (ring.bytes[p] == '<' && ring.bytes[(p + 1) % kRingSize] == '?') {
            start = back;
            break;
        }
    }
    // No "<?" within the ring: the packet starts more than 100 bytes before the
    // end of its id, so its head is gone. Nothing of this segment is copied
    // rather than a packet without its opening instruction; the segment is
    // dropped and the walk goes on with the next one.
    if (start < 0) return DropBytes(in, left);
    for (int back = start; back >= 0; --back) Append(out, ring.bytes[(last - back + kRingSize) % kRingSize]);

    // The packet up to the first "<?xpacket" after the id, then through its '>'.
    if (left > 0) {
        status = MatchInSegment(
            in, kXmpClosingText, kClosingLength, &left, &found,
            [&](const std::uint8_t* bytes, std::size_t count) { AppendRun(out, bytes, count); },
            [&](std::uint8_t byte) { Append(out, byte); });
        if (status != JpegStatus::Ok) return status;
        if (found) {
            std::uint8_t c = 0;
            while (c != '>' && left > 0) {
                status = ReadByte(in, &c);
                if (status != JpegStatus::Ok) return status;
                Append(out, c);
                --left;
            }
        }
    }
    return DropBytes(in, left);
}

JpegStatus ScanJpegForXmp(ByteSource& in, XmpSink& out) {
    // End of file here matches nothing: an empty or one-byte file is simply no JPEG.
    int first = Get8(in);
    int second = first < 0 ? -1 : Get8(in);
    if (first != kMarkerStart || second != kStartOfImage) return JpegStatus::Ok;

    for (;;) {
        std::uint8_t marker = 0;
        JpegStatus status = NextMarker(in, &marker);
        if (status != JpegStatus::Ok) return status;
        if (marker == kEndOfImage || marker == kStartOfScan) return JpegStatus::Ok;
        // Every other code, the stand-alone RST0 to RST7 included, is taken to
        // have a length field.
        status = marker == kApp1 ? CopyXmpFromApp1(in, out) : SkipSegment(in);
        if (status != JpegStatus::Ok) return status;
    }
}

const char* JpegStatusMessage(JpegStatus status) {
    switch (status) {
        case JpegStatus::PrematureEof: return "Premature EOF in JPEG file";
        case JpegStatus::BadMarkerLength: return "Erroneous JPEG marker length";
        case JpegStatus::Ok: break;
    }
    return nullptr;
}

namespace {

constexpr std::int32_t kOpeningLength = sizeof kXmpOpeningText - 1;
constexpr std::int32_t kEndTextLength = sizeof kXmpEndText - 1;
constexpr std::int32_t kInstructionEndLength = sizeof kXmpInstructionEnd - 1;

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

std::int32_t TakeTiffPacket(ByteSource& file, std::int32_t window, std::uint8_t* buffer, std::int32_t capacity) {
    if (window >= capacity) window = capacity - 1;  // room for the terminator
    const std::uint64_t left = Left(file);
    const auto n = static_cast<std::int32_t>(left < static_cast<std::uint64_t>(window) ? left : window);
    if (!GetN(file, buffer, static_cast<std::size_t>(n))) return 0;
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
    // the buffer with its terminator can be found whole. A file source is read
    // on a buffer's worth at a time (a packet that crosses the head window
    // mostly ends soon after it), a memory source all at once.
    if (length < 0 && inWindow == held) {
        const std::int32_t room = capacity - 1;
        const std::uint64_t step = file.read ? file.capacity : static_cast<std::uint64_t>(room);
        while (held < room) {
            std::uint64_t want = static_cast<std::uint64_t>(room - held);
            if (want > step) want = step;
            if (want > Left(file)) want = Left(file);
            if (want == 0 || !GetN(file, buffer + held, static_cast<std::size_t>(want))) break;
            const auto got = static_cast<std::int32_t>(want);
            held += got;
            length = TiffPacketEnd(buffer, held);
            if (length >= 0 || TextLength(buffer + held - got, got) < got) break;
        }
    }
    if (length < 0) length = inWindow;
    buffer[length] = 0;
    return length;
}

bool HeadHoldsXmp(ByteSource& file, std::uint8_t* buffer) {
    const std::uint64_t left = Left(file);
    const auto n = static_cast<std::int32_t>(left < static_cast<std::uint64_t>(kXmpHeadWindow) ? left : kXmpHeadWindow);
    return GetN(file, buffer, static_cast<std::size_t>(n)) && FindBytes(buffer, kXmpOpeningText, n) >= 0;
}

}  // namespace farimg
