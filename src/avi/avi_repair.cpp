// The repaired copy of a cut AVI file. Every position is computed in 64 bits and
// every read goes through the file's bounded source, of a chunk the file holds
// whole. The movie chunks are walked three times: counted (the sizes of the
// copy), copied, and indexed.
#include "avi/avi_repair.h"

#include <cstdlib>
#include <cstring>

#include "frame/bytes.h"

namespace farimg {
namespace {

constexpr std::uint32_t kMainHeaderSize = 56, kStreamHeaderSize = 48, kIndexEntrySize = 16;
constexpr std::uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX
constexpr std::uint64_t kMaxStreamSpan = 0x7FFFFFFFu;
constexpr std::uint64_t kMaxRiffSize = 0xFFFFFFFFu;
constexpr std::uint32_t kBlock = 1u << 16;

// Where the top-level walk finds the header list, the movie list and the index.
struct Layout {
    std::uint64_t riffEnd;  // as the RIFF's size says
    RiffChunk header, movie, index;
    bool hasHeader, hasMovie, hasIndex;
};

bool FindLayout(ByteSource& source, Layout* l) {
    *l = Layout{};
    std::uint8_t head[12];
    if (!ReadAt(source, 0, head, sizeof head) || ReadU32(head) != kRiffId || ReadU32(head + 8) != kAviId) return false;
    l->riffEnd = 8ull + ReadU32(head + 4);
    RiffWalk walk = StartRiffWalk(source, 12, l->riffEnd);
    RiffChunk c;
    int r;
    while ((r = NextRiffChunk(&walk, &c)) == 1) {
        if (c.type == kHdrlId && !l->hasHeader && !l->hasMovie) {
            l->header = c;
            l->hasHeader = true;
        } else if (c.type == kMoviId && l->hasHeader && !l->hasMovie) {
            l->movie = c;
            l->hasMovie = true;
        } else if (c.id == kIdx1Id && l->hasMovie && !l->hasIndex) {
            l->index = c;
            l->hasIndex = true;
        }
    }
    return r == 0 && l->hasHeader && l->hasMovie;
}

// What the copy needs of a stream: what its header and format say, and what its
// movie chunks hold.
struct Stream {
    bool video;
    // Whether every chunk of the stream stands alone: audio, and uncompressed
    // video (BI_RGB, BI_BITFIELDS), whose every frame is a key frame.
    bool everyChunkKey;
    std::uint32_t sampleSize;  // strh dwSampleSize
    std::uint32_t pcmBlock;    // nBlockAlign of a PCM format, else 0
    std::uint32_t start;       // strh dwStart
    std::uint32_t lengthAt;    // of strh dwLength in the header list; 0: no strh
    std::uint64_t chunks, bytes;
    bool keyed;                // a chunk of it is in the copy's index already
};

// Bytes of the copy on their way to the sink, in blocks.
struct Out {
    AviByteSink sink;
    void* context;
    std::uint8_t* block;
    std::uint32_t used;
};

bool Flush(Out* o) {
    if (o->used && !o->sink(o->context, o->block, o->used)) return false;
    o->used = 0;
    return true;
}

bool Put(Out* o, const std::uint8_t* bytes, std::uint32_t size) {
    while (size) {
        if (o->used == kBlock && !Flush(o)) return false;
        const std::uint32_t n = size < kBlock - o->used ? size : kBlock - o->used;
        std::memcpy(o->block + o->used, bytes, n);
        o->used += n;
        bytes += n;
        size -= n;
    }
    return true;
}

bool PutTagAndSize(Out* o, std::uint32_t tag, std::uint32_t size) {
    std::uint8_t b[8];
    WriteU32(b, tag);
    WriteU32(b + 4, size);
    return Put(o, b, sizeof b);
}

// `size` bytes of the file at `offset`, read straight into the blocks.
bool PutFileBytes(Out* o, ByteSource& source, std::uint64_t offset, std::uint64_t size) {
    while (size) {
        if (o->used == kBlock && !Flush(o)) return false;
        const std::uint32_t room = kBlock - o->used;
        const std::uint32_t n = size < room ? static_cast<std::uint32_t>(size) : room;
        if (!ReadAt(source, offset, o->block + o->used, n)) return false;
        o->used += n;
        offset += n;
        size -= n;
    }
    return true;
}

// The entries of the file's idx1 that it holds whole, met in order as the
// movie chunks are.
struct IndexCursor {
    std::uint64_t next, end;  // entries held whole lie in [next, end)
    std::uint64_t movieType;  // where offsets from the "movi" identifier count from
    std::uint64_t base;
    bool started, have;
    std::uint32_t id, flags;
    std::uint64_t position;  // of the chunk the entry names
};

bool ReadEntry(ByteSource& source, IndexCursor* x) {
    x->have = x->next + kIndexEntrySize <= x->end;
    if (!x->have) return true;
    std::uint8_t e[kIndexEntrySize];
    if (!ReadAt(source, x->next, e, sizeof e)) return false;
    x->next += kIndexEntrySize;
    const std::uint32_t offset = ReadU32(e + 8);
    // As the structural check reads it: offsets count from the "movi"
    // identifier in most files, from the file's start in some.
    if (!x->started) x->base = offset < x->movieType ? x->movieType : 0;
    x->started = true;
    x->id = ReadU32(e);
    x->flags = ReadU32(e + 4);
    x->position = x->base + offset;
    return true;
}

struct Repair {
    ByteSource* source;
    Layout layout;
    std::uint8_t* header;        // the LIST hdrl whole, its 8-byte head included
    std::uint32_t headerBytes;
    std::uint32_t mainAt;        // of the avih data in `header`; 0: none
    Stream streams[kAviMaxStreams];
    std::uint32_t streamCount;
    std::uint64_t chunks, movieBytes;  // kept chunks, and their bytes with heads and pads
    Out out;
    std::uint64_t written;       // bytes of the chunks indexed so far, heads and pads included
    std::uint64_t copied, indexed;  // chunks put into the movie list and the index so far
    IndexCursor index;
};

// The strh and strf of one strl list of the header list held in memory.
void ReadStreamList(Repair* r, ByteSource& header, const RiffChunk& list) {
    Stream& s = r->streams[r->streamCount++];
    s = Stream{};
    RiffWalk walk = ListWalk(header, list);
    RiffChunk c;
    std::uint32_t type = 0;
    const std::uint8_t* format = nullptr;
    std::uint32_t formatSize = 0;
    while (NextRiffChunk(&walk, &c) == 1) {
        const std::uint8_t* data = r->header + c.at + 8;
        if (c.id == kStrhId && c.whole && c.size >= kStreamHeaderSize && !s.lengthAt) {
            type = ReadU32(data);
            s.start = ReadU32(data + 28);
            s.sampleSize = ReadU32(data + 44);
            s.lengthAt = static_cast<std::uint32_t>(c.at + 8 + 32);
        } else if (c.id == kStrfId && c.whole && !format) {
            format = data;
            formatSize = c.size;
        } else if (c.id == kIndxId) {
            // An OpenDML index names places in the file as it stood, not in the copy.
            WriteU32(r->header + c.at, kJunkId);
        }
    }
    s.video = type == kVidsId;
    if (type == kAudsId) {
        s.everyChunkKey = true;
        if (format && formatSize >= 16 && ReadU16(format) == 1) s.pcmBlock = ReadU16(format + 12);
    } else if (s.video && format && formatSize >= 20) {
        const std::uint32_t compression = ReadU32(format + 16);
        s.everyChunkKey = compression == 0 || compression == 3;  // BI_RGB, BI_BITFIELDS
    }
}

// The header list, whole in memory (it is at most kAviHeaderListCap bytes, as
// the structural check reads it), and what it says of the streams.
bool ReadHeaderList(Repair* r) {
    const RiffChunk& h = r->layout.header;
    if (!h.whole || h.size > kAviHeaderListCap || h.at + 8 + h.size > r->source->size) return false;
    r->headerBytes = 8 + h.size;
    r->header = static_cast<std::uint8_t*>(std::malloc(r->headerBytes));
    if (!r->header || !ReadAt(*r->source, h.at, r->header, r->headerBytes)) return false;
    ByteSource header = MemorySource(r->header, r->headerBytes);
    RiffWalk walk = StartRiffWalk(header, 12, r->headerBytes);
    RiffChunk c;
    std::uint32_t declared = 0;
    while (NextRiffChunk(&walk, &c) == 1) {
        if (c.id == kAvihId && c.whole && c.size >= kMainHeaderSize && !r->mainAt) {
            r->mainAt = static_cast<std::uint32_t>(c.at + 8);
            declared = ReadU32(r->header + r->mainAt + 24);
        } else if (c.type == kStrlId && r->mainAt && r->streamCount < declared && r->streamCount < kAviMaxStreams) {
            ReadStreamList(r, header, c);
        }
    }
    return r->mainAt != 0;
}

// What is done with each chunk the copy keeps.
using ChunkStep = bool (*)(Repair* r, const RiffChunk& chunk, Stream& stream);

// The stream chunks of [begin, end) that the file holds whole, "rec " lists
// entered, in file order, each handed to `step`. The walk ends at the first
// chunk the file (or its list) holds only in part: that one and all after it
// are not kept. `*ended` is set then. False when a read or a step fails.
bool WalkMovie(Repair* r, std::uint64_t begin, std::uint64_t end, int depth, ChunkStep step, bool* ended) {
    RiffWalk walk = StartRiffWalk(*r->source, begin, end);
    RiffChunk c;
    int n = 0;
    while (!*ended && (n = NextRiffChunk(&walk, &c)) == 1) {
        if (c.id == kListId) {
            if (c.type == kRecId && depth < kAviListDepthCap &&
                !WalkMovie(r, c.at + 12, c.dataEnd, depth + 1, step, ended))
                return false;
            if (!c.whole) *ended = true;
            continue;
        }
        if (!c.whole) {
            *ended = true;
            break;
        }
        const int s = AviChunkStream(c.id);
        if (s < 0 || static_cast<std::uint32_t>(s) >= r->streamCount) continue;
        if (!step(r, c, r->streams[s])) return false;
    }
    return n >= 0;
}

bool WalkMovie(Repair* r, ChunkStep step) {
    bool ended = false;
    const RiffChunk& m = r->layout.movie;
    return WalkMovie(r, m.at + 12, m.at + 8 + static_cast<std::uint64_t>(m.size), 1, step, &ended);
}

bool CountChunk(Repair* r, const RiffChunk& c, Stream& s) {
    ++r->chunks;
    r->movieBytes += 8 + RiffPadded(c.size);
    ++s.chunks;
    s.bytes += c.size;
    return true;
}

bool CopyChunk(Repair* r, const RiffChunk& c, Stream&) {
    static const std::uint8_t kPad = 0;
    ++r->copied;
    if (!PutTagAndSize(&r->out, c.id, c.size) || !PutFileBytes(&r->out, *r->source, c.at + 8, c.size)) return false;
    return (c.size & 1) == 0 || Put(&r->out, &kPad, 1);
}

// The index entry of a chunk. Its key-frame flag is the one the file's own
// index gives the chunk, where that index still names it. For a chunk beyond
// it: a chunk of audio or of uncompressed video is a key frame (each stands
// alone), and so is a stream's first chunk when none before it is one (its
// decoding starts there); any other chunk of compressed video is not flagged. Such a chunk may well be a key
// frame, but the copy cannot tell without its codec, and the flag is only safe
// one way: a decoder asked for a frame decodes from the key frame before it, so
// a key frame left unflagged only makes it start earlier and decode the same
// picture, while a flagged delta frame would make it start there and show a
// wrong one.
bool IndexChunk(Repair* r, const RiffChunk& c, Stream& s) {
    IndexCursor& x = r->index;
    while (x.have && x.position < c.at)
        if (!ReadEntry(*r->source, &x)) return false;
    std::uint32_t flags;
    if (x.have && x.position == c.at && x.id == c.id)
        flags = x.flags;
    else
        flags = s.everyChunkKey || !s.keyed ? kAviKeyFrame : 0;
    if (flags & kAviKeyFrame) s.keyed = true;
    ++r->indexed;
    std::uint8_t e[kIndexEntrySize];
    WriteU32(e, c.id);
    WriteU32(e + 4, flags);
    // From the copy's "movi" identifier: its chunks start 4 bytes after it.
    WriteU32(e + 8, static_cast<std::uint32_t>(4 + r->written));
    WriteU32(e + 12, c.size);
    r->written += 8 + RiffPadded(c.size);
    return Put(&r->out, e, sizeof e);
}

// The header list made to say what the copy holds: each stream's length its
// samples, the main header's frame count the first video stream's, and an
// index named exactly when the copy has one (Wine's reader takes the main
// header's word for it).
void FixHeaderList(Repair* r) {
    std::uint32_t frames = 0;
    bool video = false;
    for (std::uint32_t i = 0; i < r->streamCount; ++i) {
        const Stream& s = r->streams[i];
        if (!s.lengthAt) continue;
        std::uint64_t held = AviHeldSamples(s.bytes, s.chunks, s.sampleSize, s.pcmBlock);
        if (s.start + held > kMaxStreamSpan) held = kMaxStreamSpan - (s.start < kMaxStreamSpan ? s.start : kMaxStreamSpan);
        WriteU32(r->header + s.lengthAt, static_cast<std::uint32_t>(held));
        if (s.video && !video) {
            video = true;
            frames = static_cast<std::uint32_t>(held);
        }
    }
    std::uint8_t* main = r->header + r->mainAt;
    const std::uint32_t flags = ReadU32(main + 12);
    WriteU32(main + 12, r->chunks ? flags | kHasIndex : flags & ~kHasIndex);
    WriteU32(main + 16, frames);
}

bool Write(Repair* r) {
    if (!ReadHeaderList(r) || !WalkMovie(r, CountChunk)) return false;
    const std::uint64_t headerList = 8 + RiffPadded(r->layout.header.size);
    const std::uint64_t movieList = 4 + r->movieBytes;
    // A copy that holds no chunk has no index.
    const std::uint64_t index = kIndexEntrySize * r->chunks;
    const std::uint64_t riffSize = 4 + headerList + 8 + movieList + (r->chunks ? 8 + index : 0);
    if (riffSize > kMaxRiffSize - 8) return false;
    FixHeaderList(r);

    static const std::uint8_t kPad = 0;
    std::uint8_t form[4];
    WriteU32(form, kAviId);
    if (!PutTagAndSize(&r->out, kRiffId, static_cast<std::uint32_t>(riffSize)) || !Put(&r->out, form, 4) ||
        !Put(&r->out, r->header, r->headerBytes) || ((r->layout.header.size & 1) && !Put(&r->out, &kPad, 1)))
        return false;
    WriteU32(form, kMoviId);
    // Each walk meets the chunks the count met, or the sizes written would not
    // be the copy's (a file changed meanwhile): then there is no copy.
    if (!PutTagAndSize(&r->out, kListId, static_cast<std::uint32_t>(movieList)) || !Put(&r->out, form, 4) ||
        !WalkMovie(r, CopyChunk) || r->copied != r->chunks)
        return false;
    if (!r->chunks) return Flush(&r->out);
    // The file's own index, where it holds entries whole: their key-frame flags.
    IndexCursor& x = r->index;
    x = IndexCursor{};
    x.movieType = r->layout.movie.at + 8;
    if (r->layout.hasIndex) {
        const RiffChunk& i = r->layout.index;
        x.next = i.at + 8;
        const std::uint64_t end = i.at + 8 + static_cast<std::uint64_t>(i.size);
        x.end = end < r->source->size ? end : r->source->size;
    }
    if (!ReadEntry(*r->source, &x)) return false;
    if (!PutTagAndSize(&r->out, kIdx1Id, static_cast<std::uint32_t>(index)) || !WalkMovie(r, IndexChunk) ||
        r->indexed != r->chunks || r->written != r->movieBytes)
        return false;
    return Flush(&r->out);
}

}  // namespace

bool AviNeedsRepair(ByteSource& source) {
    Layout l;
    if (!FindLayout(source, &l)) return false;
    const std::uint64_t size = source.size;
    if (l.riffEnd > size) return true;
    if (l.movie.at + 8 + static_cast<std::uint64_t>(l.movie.size) > size) return true;
    if (!l.hasIndex || l.index.size < kIndexEntrySize) return true;
    return l.index.at + 8 + static_cast<std::uint64_t>(l.index.size) > size;
}

bool WriteRepairedAvi(ByteSource& source, AviByteSink sink, void* context) {
    auto* r = static_cast<Repair*>(std::calloc(1, sizeof(Repair)));
    if (!r) return false;
    r->source = &source;
    r->out.sink = sink;
    r->out.context = context;
    r->out.block = static_cast<std::uint8_t*>(std::malloc(kBlock));
    const bool written = r->out.block && FindLayout(source, &r->layout) && Write(r);
    std::free(r->out.block);
    std::free(r->header);
    std::free(r);
    return written;
}

}  // namespace farimg
