// Key-frame flags of a saved file's index against its source's. The indexes are
// read in blocks; every position is computed in 64 bits and bounded by the RIFF
// and the file.
#include "avi/avi_save_keys.h"

#include <cstring>

#include "frame/bytes.h"

namespace farimg {
namespace {

constexpr std::uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME
constexpr std::uint32_t kEntrySize = 16, kBlockEntries = 256;
constexpr std::uint32_t kFlagsAt = 4;  // in an index entry

// What the walk needs of a file: the types of its first streams and where its
// index lies.
struct Layout {
    std::uint32_t types[kKeyFrameStreams];  // strh fccType; 0: no such stream
    bool index;
    std::uint64_t entriesAt;  // the first index entry
    std::uint32_t entries;
};

// The strh fccType of the strl list, or 0.
bool ReadStreamType(ByteSource& s, const RiffChunk& list, std::uint32_t* type) {
    *type = 0;
    RiffWalk chunks = ListWalk(s, list);
    RiffChunk c;
    int r = 0;
    while ((r = NextRiffChunk(&chunks, &c)) == 1) {
        if (c.id != kStrhId || c.size < 4 || c.at + 12 > chunks.end) continue;
        std::uint8_t field[4];
        if (!ReadAt(s, c.at + 8, field, sizeof field)) return false;
        *type = ReadU32(field);
        return true;
    }
    return r == 0;
}

bool ReadHeaderList(ByteSource& s, const RiffChunk& list, Layout* layout) {
    int stream = 0;
    RiffWalk chunks = ListWalk(s, list);
    RiffChunk c;
    int r = 0;
    while (stream < kKeyFrameStreams && (r = NextRiffChunk(&chunks, &c)) == 1) {
        if (c.type == kStrlId && !ReadStreamType(s, c, &layout->types[stream++])) return false;
    }
    return stream == kKeyFrameStreams || r == 0;
}

// False when the file cannot be read as a RIFF AVI with a header list. The
// index is the first idx1 after the movie list, when the file holds it whole.
bool ReadLayout(ByteSource& s, Layout* layout) {
    std::memset(layout, 0, sizeof *layout);
    std::uint64_t riffEnd = 0;
    if (!RiffForm(s, kAviId, &riffEnd)) return false;
    bool header = false, movie = false;
    RiffWalk top = StartRiffWalk(s, 12, riffEnd);
    RiffChunk c;
    int r = 0;
    while ((r = NextRiffChunk(&top, &c)) == 1) {
        if (c.id == kIdx1Id && movie && !layout->index) {
            if (c.size < kEntrySize || !c.whole) continue;
            layout->index = true;
            layout->entriesAt = c.at + 8;
            layout->entries = c.size / kEntrySize;
        } else if (c.type == kHdrlId && !header) {
            header = true;
            if (!ReadHeaderList(s, c, layout)) return false;
        } else if (c.type == kMoviId && header) {
            movie = true;
        }
    }
    return r == 0 && header;
}

// The frame entries of one stream of an index, in order.
struct Cursor {
    ByteSource* source;
    const Layout* layout;
    std::uint32_t keyId, deltaId;  // "NNdb", "NNdc"
    std::uint32_t next;            // the entry read next
    std::uint32_t blockFirst, blockCount;
    std::uint8_t block[kEntrySize * kBlockEntries];
};

std::uint32_t FrameId(int stream, char a, char b) {
    return static_cast<std::uint32_t>('0' + stream / 10) | (static_cast<std::uint32_t>('0' + stream % 10) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 24);
}

void StartCursor(Cursor* c, ByteSource& source, const Layout& layout, int stream) {
    c->source = &source;
    c->layout = &layout;
    c->keyId = FrameId(stream, 'd', 'b');
    c->deltaId = FrameId(stream, 'd', 'c');
    c->next = 0;
    c->blockFirst = c->blockCount = 0;
}

enum class IndexStep {
    Frame,       // the next frame entry: its number and dwFlags are set
    End,         // the index has no more
    Unreadable,  // the index cannot be read
};

IndexStep NextFrame(Cursor* c, std::uint32_t* number, std::uint32_t* flags) {
    for (; c->next < c->layout->entries; ++c->next) {
        if (c->next >= c->blockFirst + c->blockCount) {
            const std::uint32_t left = c->layout->entries - c->next;
            c->blockFirst = c->next;
            c->blockCount = left < kBlockEntries ? left : kBlockEntries;
            if (!ReadAt(*c->source, c->layout->entriesAt + static_cast<std::uint64_t>(c->next) * kEntrySize, c->block,
                        c->blockCount * kEntrySize))
                return IndexStep::Unreadable;
        }
        const std::uint8_t* e = c->block + (c->next - c->blockFirst) * kEntrySize;
        const std::uint32_t id = ReadU32(e);
        if (id != c->keyId && id != c->deltaId) continue;
        *number = c->next++;
        *flags = ReadU32(e + kFlagsAt);
        return IndexStep::Frame;
    }
    return IndexStep::End;
}

// How many frame entries the stream has; -1 when the index cannot be read.
std::int64_t CountFrames(Cursor* c) {
    std::int64_t count = 0;
    std::uint32_t number, flags;
    IndexStep step;
    while ((step = NextFrame(c, &number, &flags)) == IndexStep::Frame) ++count;
    return step == IndexStep::Unreadable ? -1 : count;
}

}  // namespace

int FindKeyFrameFixes(ByteSource& source, ByteSource& saved, AviFieldSink sink, void* context) {
    Layout out, in;
    if (!ReadLayout(saved, &out)) return -1;
    if (!out.index || !ReadLayout(source, &in) || !in.index) return 0;
    Cursor a, b;  // the source's, the saved file's
    int found = 0;
    for (int n = 0; n < kKeyFrameStreams; ++n) {
        if (out.types[n] != kVidsId || in.types[n] != kVidsId) continue;
        StartCursor(&a, source, in, n);
        StartCursor(&b, saved, out, n);
        const std::int64_t sourceFrames = CountFrames(&a), savedFrames = CountFrames(&b);
        if (sourceFrames < 0 || savedFrames < 0) return -1;
        if (sourceFrames != savedFrames) continue;
        StartCursor(&a, source, in, n);
        StartCursor(&b, saved, out, n);
        for (;;) {
            std::uint32_t sourceNumber, sourceFlags, savedNumber, savedFlags;
            const IndexStep ra = NextFrame(&a, &sourceNumber, &sourceFlags);
            const IndexStep rb = NextFrame(&b, &savedNumber, &savedFlags);
            if (ra == IndexStep::Unreadable || rb == IndexStep::Unreadable) return -1;
            if (ra == IndexStep::End || rb == IndexStep::End) break;
            const std::uint32_t flags = (savedFlags & ~kKeyFrame) | (sourceFlags & kKeyFrame);
            if (flags == savedFlags) continue;
            if (!sink(context, out.entriesAt + static_cast<std::uint64_t>(savedNumber) * kEntrySize + kFlagsAt, flags))
                return -1;
            ++found;
        }
    }
    return found;
}

int FindKeyFrameFixesInBytes(const std::uint8_t* source, std::size_t sourceSize, const std::uint8_t* saved,
                             std::size_t savedSize, AviFieldSink sink, void* context) {
    ByteSource in = MemorySource(source, sourceSize), out = MemorySource(saved, savedSize);
    return FindKeyFrameFixes(in, out, sink, context);
}

}  // namespace farimg
