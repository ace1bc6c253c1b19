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

// The walk's hold on its reader: the block of the source's buffer that it is
// reading from directly, or none. Every byte is taken in order, from the block
// while it lasts, else from the source; Settle tells the source how much of the
// block was taken, before the walk hands the reader back.
struct Cursor {
    const JpegReader& in;
    const std::uint8_t* start = nullptr;
    const std::uint8_t* next = nullptr;
    const std::uint8_t* end = nullptr;
};

void Settle(Cursor& c) {
    if (c.next != c.start) c.in.consume(c.in.source, static_cast<std::size_t>(c.next - c.start));
    c.start = c.next = c.end = nullptr;
}

int ReadFromSource(Cursor& c) {
    Settle(c);
    if (c.in.buffered) {
        std::size_t available = 0;
        const std::uint8_t* block = c.in.buffered(c.in.source, &available);
        if (block && available > 0) {
            c.start = c.next = block;
            c.end = block + available;
            return *c.next++;
        }
    }
    return c.in.read(c.in.source);
}

// The next byte, or -1 at the end of the input.
inline int Read(Cursor& c) { return c.next < c.end ? *c.next++ : ReadFromSource(c); }

inline JpegStatus ReadByte(Cursor& c, std::uint8_t* byte) {
    int value = Read(c);
    if (value < 0) return JpegStatus::PrematureEof;
    *byte = static_cast<std::uint8_t>(value);
    return JpegStatus::Ok;
}

JpegStatus ReadLength(Cursor& c, std::uint32_t* length) {
    std::uint8_t high, low;
    JpegStatus status = ReadByte(c, &high);
    if (status == JpegStatus::Ok) status = ReadByte(c, &low);
    if (status == JpegStatus::Ok) *length = high * 256u + low;
    return status;
}

JpegStatus DropBytes(Cursor& c, std::uint32_t count) {
    while (count > 0) {
        if (c.next < c.end) {
            const auto held = static_cast<std::size_t>(c.end - c.next);
            const auto run = static_cast<std::uint32_t>(held < count ? held : count);
            c.next += run;
            count -= run;
            continue;
        }
        std::uint8_t byte;
        JpegStatus status = ReadByte(c, &byte);
        if (status != JpegStatus::Ok) return status;
        --count;
    }
    return JpegStatus::Ok;
}

JpegStatus NextMarker(Cursor& c, std::uint8_t* marker) {
    std::uint8_t byte = 0;
    do {
        JpegStatus status = ReadByte(c, &byte);
        if (status != JpegStatus::Ok) return status;
    } while (byte != kMarkerStart);
    do {
        JpegStatus status = ReadByte(c, &byte);
        if (status != JpegStatus::Ok) return status;
    } while (byte == kMarkerStart);
    *marker = byte;
    return JpegStatus::Ok;
}

JpegStatus SkipSegment(Cursor& c) {
    std::uint32_t length = 0;
    JpegStatus status = ReadLength(c, &length);
    if (status != JpegStatus::Ok) return status;
    if (length < 2) return JpegStatus::BadMarkerLength;
    return DropBytes(c, length - 2);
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

// How many of the first `count` bytes come before the first `value` (`count`
// when none is `value`). Four bytes at a time: the id and closing searches skip
// most of a segment this way, and the run-time's memchr goes byte by byte.
std::size_t BytesBefore(const std::uint8_t* bytes, std::size_t count, std::uint8_t value) {
    const std::uint32_t pattern = value * 0x01010101u;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, bytes + i, 4);
        word ^= pattern;
        if ((word - 0x01010101u) & ~word & 0x80808080u) break;
    }
    while (i < count && bytes[i] != value) ++i;
    return i;
}

// The run of bytes the walk may take from its block without looking at them one
// by one: those before the next `value`, within the `left` bytes of the segment.
std::size_t RunBefore(const Cursor& c, std::uint32_t left, std::uint8_t value) {
    const auto held = static_cast<std::size_t>(c.end - c.next);
    return BytesBefore(c.next, held < left ? held : left, value);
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
// pattern are taken from the block as a run and go to `takeRun` at once.
template <typename TakeRun, typename Take>
JpegStatus MatchInSegment(Cursor& in, const char* pattern, int length, std::uint32_t* left, bool* found,
                          TakeRun takeRun, Take take) {
    int matched = 0;
    while (matched < length && *left > 0) {
        if (matched == 0) {
            const std::size_t run = RunBefore(in, *left, static_cast<std::uint8_t>(pattern[0]));
            if (run > 0) {
                takeRun(in.next, run);
                in.next += run;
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

JpegStatus CopyFromApp1(Cursor& in, XmpSink& out) {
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

JpegStatus ScanSegments(Cursor& in, XmpSink& out) {
    // End of file here matches nothing: an empty or one-byte file is simply no JPEG.
    int first = Read(in);
    int second = first < 0 ? -1 : Read(in);
    if (first != kMarkerStart || second != kStartOfImage) return JpegStatus::Ok;

    for (;;) {
        std::uint8_t marker = 0;
        JpegStatus status = NextMarker(in, &marker);
        if (status != JpegStatus::Ok) return status;
        if (marker == kEndOfImage || marker == kStartOfScan) return JpegStatus::Ok;
        // Every other code, the stand-alone RST0 to RST7 included, is taken to
        // have a length field.
        status = marker == kApp1 ? CopyFromApp1(in, out) : SkipSegment(in);
        if (status != JpegStatus::Ok) return status;
    }
}

// Runs one step of the walk on `in`, handing the reader back settled.
template <typename Step, typename... Args>
JpegStatus WithCursor(const JpegReader& in, Step step, Args&&... args) {
    Cursor cursor{in};
    JpegStatus status = step(cursor, args...);
    Settle(cursor);
    return status;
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

JpegStatus ReadJpegByte(const JpegReader& in, std::uint8_t* byte) { return WithCursor(in, ReadByte, byte); }

JpegStatus ReadJpegLength(const JpegReader& in, std::uint32_t* length) { return WithCursor(in, ReadLength, length); }

JpegStatus NextJpegMarker(const JpegReader& in, std::uint8_t* marker) { return WithCursor(in, NextMarker, marker); }

JpegStatus SkipJpegSegment(const JpegReader& in) { return WithCursor(in, SkipSegment); }

JpegStatus CopyXmpFromApp1(const JpegReader& in, XmpSink& out) { return WithCursor(in, CopyFromApp1, out); }

JpegStatus ScanJpegForXmp(const JpegReader& in, XmpSink& out) { return WithCursor(in, ScanSegments, out); }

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

const std::uint8_t* BufferedMemorySource(void* source, std::size_t* available) {
    auto* memory = static_cast<MemorySource*>(source);
    *available = memory->position < memory->size ? memory->size - memory->position : 0;
    return memory->bytes + memory->position;
}

void ConsumeMemorySource(void* source, std::size_t count) { static_cast<MemorySource*>(source)->position += count; }

JpegReader MemoryBlockReader(MemorySource* source) {
    return JpegReader{ReadMemorySource, source, BufferedMemorySource, ConsumeMemorySource};
}

}  // namespace farimg
