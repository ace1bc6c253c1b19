// The structural check of RIFF AVI and WAV files. Every size is taken from the
// file and bounded before it is used; positions and ends are computed in 64 bits,
// so that no 32-bit walk can wrap back onto a chunk it has already met.
#include "avi/avi_check.h"

#include <cstdlib>

#include "frame/bytes.h"
#include "frame/checked_size.h"

namespace farimg {
namespace {

constexpr std::uint64_t k4GiB = 1ull << 32;
constexpr std::uint32_t kMainHeaderSize = 56;
constexpr std::uint32_t kStreamHeaderSize = 48;
constexpr std::uint32_t kBitmapInfoSize = 40;
constexpr std::uint32_t kWaveFormatSize = 16;    // up to wBitsPerSample
constexpr std::uint32_t kWaveFormatExSize = 18;  // with cbSize
constexpr std::uint32_t kIndexEntrySize = 16;
constexpr std::int64_t kMaxFrameSide = 32768;
constexpr std::uint64_t kMaxFrameBytes = 1ull << 28;
constexpr std::uint64_t kMaxStreamSpan = 0x7FFFFFFFu;
constexpr std::uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX

struct Stream {
    bool audio;
    std::uint32_t sampleSize;  // strh dwSampleSize
    std::uint32_t pcmBlock;    // nBlockAlign of a PCM format, else 0
    std::uint64_t start, length;
    std::uint64_t entries, bytes;  // what the index (or the movie data) holds
    std::uint64_t previousEnd;     // end of the stream's last entry so far
};

struct Check {
    ByteSource* source;
    AviUse use;
    std::uint32_t streamCount;
    std::uint32_t totalFrames;  // avih dwTotalFrames
    bool hasIndex;              // avih dwFlags holds AVIF_HASINDEX
    Stream streams[kAviMaxStreams];
};

// ---- the chunk rules ---------------------------------------------------------------

// Where a chunk is met: the RIFF AVI's top level, LIST hdrl, a LIST strl, or the
// top level of a WAV file.
enum class Level : std::uint8_t { Avi, HeaderList, StreamList, Wave };

// How often a chunk is read: the first one (later ones are stepped over), one
// per stream the main header declares (more are stepped over), or exactly one
// (another one is the rule's `repeatFault`).
enum class Repeat : std::uint8_t { First, PerStream, Once };

constexpr int kNoRule = -1;

// One chunk's rule. Its header list, stream list or chunk is read only where
// the rule lets it be: not after the chunk of rule `steppedOverAfter`, not
// beyond its repeats, and only after the chunk of rule `after` (met before it,
// `orderFault`, or stepped over when that is Accepted). Then its size must lie
// in [minSize, maxSize] (else `sizeFault`). A chunk the level never held (or,
// per stream, fewer than declared) is `missingFault` when that is not Accepted.
struct ChunkRule {
    Level level;
    std::uint32_t id;    // kListId for a list
    std::uint32_t type;  // a list's type; 0 for another chunk
    Repeat repeat;
    int after;
    AviFault orderFault;
    int steppedOverAfter;
    std::uint32_t minSize, maxSize;
    AviFault sizeFault;
    AviFault repeatFault;
    AviFault missingFault;
};

enum RuleIndex { kHeaderListRule, kMovieRule, kIndexRule, kMainHeaderRule, kStreamListRule, kStreamHeaderRule,
                 kStreamFormatRule, kWaveFormatRule, kWaveDataRule, kRuleCount };

constexpr AviFault kStepOver = AviFault::Accepted;

constexpr ChunkRule kChunkRules[kRuleCount] = {
    // LIST hdrl: the first, before the movie data, read whole (at most the cap).
    {Level::Avi, kListId, kHdrlId, Repeat::First, kNoRule, kStepOver, kMovieRule, 4, kAviHeaderListCap,
     AviFault::HeaderListTooLarge, kStepOver, AviFault::NoHeaderList},
    // LIST movi: the first, after the header list.
    {Level::Avi, kListId, kMoviId, Repeat::First, kHeaderListRule, AviFault::NoHeaderList, kNoRule, 4, UINT32_MAX,
     AviFault::ListTooShort, kStepOver, AviFault::NoMovieList},
    // idx1: the first, after the movie data; none is needed.
    {Level::Avi, kIdx1Id, 0, Repeat::First, kMovieRule, AviFault::IndexBeforeMovie, kNoRule, 0, UINT32_MAX,
     kStepOver, kStepOver, kStepOver},
    // avih: the first, of at least 56 bytes.
    {Level::HeaderList, kAvihId, 0, Repeat::First, kNoRule, kStepOver, kNoRule, kMainHeaderSize, UINT32_MAX,
     AviFault::MainHeader, kStepOver, AviFault::MainHeader},
    // LIST strl: one per stream, after avih.
    {Level::HeaderList, kListId, kStrlId, Repeat::PerStream, kMainHeaderRule, kStepOver, kNoRule, 4, UINT32_MAX,
     AviFault::ListTooShort, kStepOver, AviFault::StreamListsMissing},
    // strh: exactly one in a stream list, of at least 48 bytes.
    {Level::StreamList, kStrhId, 0, Repeat::Once, kNoRule, kStepOver, kNoRule, kStreamHeaderSize, UINT32_MAX,
     AviFault::StreamHeader, AviFault::StreamHeader, AviFault::StreamHeader},
    // strf: the first; whether a stream needs one is its type's rule.
    {Level::StreamList, kStrfId, 0, Repeat::First, kNoRule, kStepOver, kNoRule, 0, UINT32_MAX, kStepOver, kStepOver,
     kStepOver},
    // fmt : the first, of at least 16 bytes.
    {Level::Wave, kFmtId, 0, Repeat::First, kNoRule, kStepOver, kNoRule, kWaveFormatSize, UINT32_MAX,
     AviFault::AudioFormat, kStepOver, AviFault::AudioFormat},
    // data: after the format.
    {Level::Wave, kDataId, 0, Repeat::First, kWaveFormatRule, AviFault::AudioFormat, kNoRule, 0, UINT32_MAX,
     kStepOver, kStepOver, AviFault::SamplesMissing},
};

// The rules met so far in one list (or file): how many chunks each let through.
struct Met {
    std::uint32_t count[kRuleCount];
};

// The rule of a chunk met at `level`, or kNoRule.
int RuleOf(Level level, std::uint32_t id, std::uint32_t type) {
    for (int i = 0; i < kRuleCount; ++i) {
        const ChunkRule& r = kChunkRules[i];
        if (r.level == level && r.id == id && r.type == (id == kListId ? type : 0)) return i;
    }
    return kNoRule;
}

// The rules applied to one chunk of `size` bytes at `level`: Accepted with
// `*read` telling whether the chunk is read, or the fault it breaks.
// `streams` is the main header's stream count.
AviFault ApplyRule(Level level, std::uint32_t id, std::uint32_t type, std::uint64_t size, std::uint32_t streams,
                   Met* met, int* rule) {
    *rule = RuleOf(level, id, type);
    if (*rule == kNoRule) return AviFault::Accepted;
    const ChunkRule& r = kChunkRules[*rule];
    const std::uint32_t seen = met->count[*rule];
    const int read = *rule;
    *rule = kNoRule;
    if (r.steppedOverAfter != kNoRule && met->count[r.steppedOverAfter]) return AviFault::Accepted;
    if (r.repeat == Repeat::First && seen > 0) return AviFault::Accepted;
    if (r.repeat == Repeat::Once && seen > 0) return r.repeatFault;
    if (r.after != kNoRule && !met->count[r.after]) return r.orderFault;
    if (r.repeat == Repeat::PerStream && seen >= streams) return AviFault::Accepted;
    if (size < r.minSize || size > r.maxSize) return r.sizeFault;
    ++met->count[read];
    *rule = read;
    return AviFault::Accepted;
}

// The rules of `level` whose chunks did not all come.
AviFault MissingChunks(Level level, const Met& met, std::uint32_t streams) {
    for (int i = 0; i < kRuleCount; ++i) {
        const ChunkRule& r = kChunkRules[i];
        if (r.level != level || r.missingFault == AviFault::Accepted) continue;
        if (met.count[i] < (r.repeat == Repeat::PerStream ? streams : 1)) return r.missingFault;
    }
    return AviFault::Accepted;
}

// ---- formats ---------------------------------------------------------------------

AviFault CheckWaveFormat(const std::uint8_t* f, std::uint32_t size) {
    if (size < kWaveFormatSize) return AviFault::AudioFormat;
    const std::uint16_t tag = ReadU16(f), channels = ReadU16(f + 2), blockAlign = ReadU16(f + 12),
                        bits = ReadU16(f + 14);
    const std::uint32_t rate = ReadU32(f + 4), bytesPerSecond = ReadU32(f + 8);
    // A block alignment of 0 is a division by zero in the audio readers.
    if (channels == 0 || rate == 0 || blockAlign == 0) return AviFault::AudioFormat;
    if (tag == 1) {  // PCM: every field follows from channels, rate and bits
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return AviFault::AudioFormat;
        if (blockAlign != channels * bits / 8u) return AviFault::AudioFormat;
        if (bytesPerSecond != static_cast<std::uint64_t>(rate) * blockAlign) return AviFault::AudioFormat;
        return AviFault::Accepted;
    }
    // Other formats carry cbSize extra bytes, which the readers copy.
    if (size < kWaveFormatExSize || kWaveFormatExSize + ReadU16(f + 16) > size) return AviFault::AudioFormat;
    return AviFault::Accepted;
}

AviFault CheckBitmapFormat(const std::uint8_t* f, std::uint32_t size) {
    if (size < kBitmapInfoSize) return AviFault::VideoFormat;
    const std::uint32_t headerSize = ReadU32(f);
    const std::int64_t width = ReadI32(f + 4), height = ReadI32(f + 8);
    const std::uint16_t bits = ReadU16(f + 14);
    const std::uint32_t compression = ReadU32(f + 16), used = ReadU32(f + 32);
    if (headerSize < kBitmapInfoSize || headerSize > size) return AviFault::VideoFormat;
    // Our choice: the width is bounded like the height. Wider rows overflow the
    // 32-bit sizes the decoders compute a frame buffer from.
    if (width < 1 || width > kMaxFrameSide) return AviFault::VideoFormat;
    if (height < -kMaxFrameSide || height > kMaxFrameSide) return AviFault::VideoFormat;
    if (bits > 32) return AviFault::VideoFormat;
    // Our choice: a frame of at most 2^28 bytes at 32 bits a pixel (8192 x
    // 8192; an 8K frame is half that). The frame decoder holds the file's frame
    // and the decoded one in a 32-bit process; frames near 2^31 bytes make it
    // fail part-way, and at 2^32 its sizes wrap round.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height < 0 ? -height : height) * 4 >
        kMaxFrameBytes)
        return AviFault::VideoFormat;
    // A colour table of 2^bits entries is implied only for the uncompressed and
    // RLE formats of 1 to 8 bits; compressed formats (a grey Y800 clip, an MJPEG
    // clip with 0 bits) name theirs in biClrUsed, if any.
    const bool indexed = (compression == 0 || compression == 1 || compression == 2) && bits >= 1 && bits <= 8;
    std::uint64_t entries = used ? used : (indexed ? 1u << bits : 0u);
    if (compression == 3 && headerSize == kBitmapInfoSize) entries += 3;  // BI_BITFIELDS masks
    std::uint64_t formatBytes;
    if (!CheckedMulAdd(entries, 4, headerSize, &formatBytes) || formatBytes > size) return AviFault::VideoFormat;
    return AviFault::Accepted;
}

// ---- the header list ---------------------------------------------------------------

// Every chunk of [begin, end) of the header list lies within its list, every LIST
// holds at least its type, and lists nest at most kAviListDepthCap deep.
AviFault CheckNesting(const std::uint8_t* h, std::uint64_t begin, std::uint64_t end, int depth) {
    if (depth > kAviListDepthCap) return AviFault::NestingTooDeep;
    for (std::uint64_t at = begin; at + 8 <= end;) {
        const std::uint32_t id = ReadU32(h + at);
        const std::uint64_t size = ReadU32(h + at + 4);
        if (at + 8 + size > end) return AviFault::ChunkOutsideList;
        if (id == kListId) {
            if (size < 4) return AviFault::ListTooShort;
            AviFault f = CheckNesting(h, at + 12, at + 8 + size, depth + 1);
            if (f != AviFault::Accepted) return f;
        }
        at += 8 + RiffPadded(size);
    }
    return AviFault::Accepted;
}

AviFault CheckStreamList(const std::uint8_t* h, std::uint64_t begin, std::uint64_t end, AviUse use, Stream* s) {
    const std::uint8_t* header = nullptr;
    const std::uint8_t* format = nullptr;
    std::uint32_t formatSize = 0;
    Met met = {};
    for (std::uint64_t at = begin; at + 8 <= end; at += 8 + RiffPadded(ReadU32(h + at + 4))) {
        const std::uint32_t id = ReadU32(h + at), size = ReadU32(h + at + 4);
        int rule;
        AviFault f = ApplyRule(Level::StreamList, id, 0, size, 0, &met, &rule);
        if (f != AviFault::Accepted) return f;
        if (rule == kStreamHeaderRule) header = h + at + 8;
        if (rule == kStreamFormatRule) {
            format = h + at + 8;
            formatSize = size;
        }
    }
    AviFault missing = MissingChunks(Level::StreamList, met, 0);
    if (missing != AviFault::Accepted) return missing;
    const std::uint32_t type = ReadU32(header), scale = ReadU32(header + 20), rate = ReadU32(header + 24);
    s->audio = type == kAudsId;
    s->start = ReadU32(header + 28);
    s->length = ReadU32(header + 32);
    s->sampleSize = ReadU32(header + 44);
    if (s->start + s->length > kMaxStreamSpan) return AviFault::StreamSpan;
    if (use == AviUse::Written) {
        if (type == kAudsId && format && formatSize >= kWaveFormatSize && ReadU16(format) == 1)
            s->pcmBlock = ReadU16(format + 12);
        return AviFault::Accepted;
    }
    if (type == kVidsId || type == kAudsId) {
        if (!format || formatSize == 0) return AviFault::StreamFormat;
        AviFault f = type == kVidsId ? CheckBitmapFormat(format, formatSize) : CheckWaveFormat(format, formatSize);
        if (f != AviFault::Accepted) return f;
        // A frame of no rows: Wine's frame decoder faults on such a stream. The
        // save copies its chunks as they are, so it keeps such a file.
        if (type == kVidsId && use == AviUse::Export && ReadI32(format + 8) == 0) return AviFault::FrameHeight;
        if (type == kAudsId && ReadU16(format) == 1) s->pcmBlock = ReadU16(format + 12);
    }
    // The readers divide by the time base of every stream but audio, whose
    // time base they take from its format.
    if (type != kAudsId && (scale == 0 || rate == 0)) return AviFault::TimeBase;
    return AviFault::Accepted;
}

AviFault CheckHeaderList(Check* c, std::uint64_t position, std::uint64_t size) {
    // The list is read whole: its chunks are small, and a file cannot make the
    // check allocate more than the cap (the rule of LIST hdrl).
    const auto length = static_cast<std::uint32_t>(size);
    auto* h = static_cast<std::uint8_t*>(std::malloc(length ? length : 1));
    if (!h) return AviFault::Unreadable;
    AviFault fault = AviFault::Accepted;
    if (!ReadAt(*c->source, position + 8, h, length)) fault = AviFault::Unreadable;
    // h[0..4) is "hdrl"; its chunks follow.
    if (fault == AviFault::Accepted) fault = CheckNesting(h, 4, length, 1);
    Met met = {};
    for (std::uint64_t at = 4; fault == AviFault::Accepted && at + 8 <= length; at += 8 + RiffPadded(ReadU32(h + at + 4))) {
        const std::uint32_t id = ReadU32(h + at), chunkSize = ReadU32(h + at + 4);
        int rule;
        // Every LIST here holds its type: CheckNesting has seen to it.
        fault = ApplyRule(Level::HeaderList, id, id == kListId ? ReadU32(h + at + 8) : 0, chunkSize, c->streamCount,
                          &met, &rule);
        if (rule == kMainHeaderRule) {
            c->hasIndex = (ReadU32(h + at + 8 + 12) & kHasIndex) != 0;
            c->totalFrames = ReadU32(h + at + 8 + 16);
            c->streamCount = ReadU32(h + at + 8 + 24);
            if (c->streamCount == 0 || c->streamCount > kAviMaxStreams) fault = AviFault::MainHeader;
        } else if (rule == kStreamListRule) {
            fault = CheckStreamList(h, at + 12, at + 8 + chunkSize, c->use,
                                    &c->streams[met.count[kStreamListRule] - 1]);
        }
    }
    if (fault == AviFault::Accepted) fault = MissingChunks(Level::HeaderList, met, c->streamCount);
    std::free(h);
    return fault;
}

// ---- the index and the movie data -------------------------------------------------

// One stream chunk at `position` of `size` data bytes, inside the movie list
// [moviBegin, moviEnd).
AviFault CountEntry(Check* c, std::uint32_t id, std::uint64_t position, std::uint64_t size, std::uint64_t moviBegin,
                    std::uint64_t moviEnd) {
    const std::uint64_t end = position + 8 + size;
    if (position < moviBegin || end > moviEnd || end > c->source->size) return AviFault::EntryOutside;
    if (id == kRecId) return AviFault::Accepted;
    const int n = AviChunkStream(id);
    if (n < 0 || static_cast<std::uint32_t>(n) >= c->streamCount) return AviFault::EntryStream;
    Stream& s = c->streams[n];
    if (position < s.previousEnd) return AviFault::EntryOrder;
    s.previousEnd = end;
    ++s.entries;
    s.bytes += size;
    return AviFault::Accepted;
}

AviFault CheckIndex(Check* c, std::uint64_t position, std::uint32_t size, std::uint64_t moviPosition,
                    std::uint64_t moviEnd) {
    const std::uint64_t moviType = moviPosition + 8;
    std::uint8_t block[kIndexEntrySize * 256];
    const std::uint32_t count = size / kIndexEntrySize;
    std::uint64_t base = 0;
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = count - done < 256 ? count - done : 256;
        if (!ReadAt(*c->source, position + 8 + static_cast<std::uint64_t>(done) * kIndexEntrySize, block, n * kIndexEntrySize))
            return AviFault::Unreadable;
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint8_t* e = block + k * kIndexEntrySize;
            const std::uint32_t offset = ReadU32(e + 8);
            // Offsets count from the "movi" identifier in most files, from the
            // file's start in some: the first entry tells which.
            if (done == 0 && k == 0) base = offset < moviType ? moviType : 0;
            AviFault f = CountEntry(c, ReadU32(e), base + offset, ReadU32(e + 12), moviType + 4, moviEnd);
            if (f != AviFault::Accepted) return f;
        }
        done += n;
    }
    return AviFault::Accepted;
}

// Without an index the chunks of the movie list are walked, "rec " lists
// entered. A chunk cut by the file's end ends the walk for the export (a file
// cut short still gives what it holds) and refuses the save.
AviFault WalkMovie(Check* c, std::uint64_t begin, std::uint64_t end, int depth) {
    if (depth > kAviListDepthCap) return AviFault::NestingTooDeep;
    const AviFault cut = c->use != AviUse::Export ? AviFault::CutFile : AviFault::Accepted;
    // The walk's span is cut to the file; the list's own end tells a chunk
    // outside the list from one cut by the file's end.
    RiffWalk walk = StartRiffWalk(*c->source, begin, end);
    RiffChunk chunk;
    int r;
    while ((r = NextRiffChunk(&walk, &chunk)) == 1) {
        if (!chunk.whole) return chunk.at + 8 + static_cast<std::uint64_t>(chunk.size) > end ? AviFault::EntryOutside : cut;
        if (chunk.id == kListId) {
            if (chunk.size < 4) return AviFault::ListTooShort;
            if (chunk.type == kRecId) {
                AviFault f = WalkMovie(c, chunk.at + 12, chunk.dataEnd, depth + 1);
                if (f != AviFault::Accepted) return f;
            }
        } else if (AviChunkStream(chunk.id) >= 0) {
            AviFault f = CountEntry(c, chunk.id, chunk.at, chunk.size, begin, end);
            if (f != AviFault::Accepted) return f;
        }
    }
    if (r < 0) return AviFault::Unreadable;
    // A chunk header the list holds and the file does not.
    return walk.next + 8 <= end ? cut : AviFault::Accepted;
}

std::uint64_t HeldSamples(const Stream& s) { return AviHeldSamples(s.bytes, s.entries, s.sampleSize, s.pcmBlock); }

AviFault CheckLengths(const Check& c) {
    if (c.use != AviUse::Export) {
        // Only the first two streams are saved; the save reads every sample
        // they declare. Wine's save ends the process with an assertion on an
        // audio stream whose dwStart is above 0.
        for (std::uint32_t i = 0; i < c.streamCount && i < 2; ++i) {
            if (c.streams[i].audio && c.streams[i].start > 0) return AviFault::AudioStart;
            if (HeldSamples(c.streams[i]) < c.streams[i].length) return AviFault::SamplesMissing;
        }
        return AviFault::Accepted;
    }
    std::uint64_t mostFrames = 0;
    for (std::uint32_t i = 0; i < c.streamCount; ++i) {
        const Stream& s = c.streams[i];
        const std::uint64_t held = HeldSamples(s);
        if (s.start + s.length > held + kAviFrameSlack) return AviFault::LengthBeyondFrames;
        if (!s.audio && held > mostFrames) mostFrames = held;
    }
    if (c.totalFrames > mostFrames + kAviFrameSlack) return AviFault::LengthBeyondFrames;
    return AviFault::Accepted;
}

// ---- the files ---------------------------------------------------------------------

AviFault CheckAvi(Check* c, std::uint64_t riffEnd) {
    const std::uint64_t fileSize = c->source->size;
    Met met = {};
    std::uint64_t moviPosition = 0, moviEnd = 0, indexPosition = 0;
    std::uint32_t indexSize = 0;
    // The walk's span is the RIFF's cut to the file.
    RiffWalk walk = StartRiffWalk(*c->source, 12, riffEnd);
    RiffChunk chunk;
    int r;
    while ((r = NextRiffChunk(&walk, &chunk)) == 1) {
        const std::uint64_t size = chunk.size;
        const std::uint64_t end = chunk.at + 8 + size;
        if (end > riffEnd) return AviFault::ChunkOutsideRiff;
        if (walk.next >= k4GiB) return AviFault::ChunkBeyond4GiB;
        if (chunk.id == kListId && size < 4) return AviFault::ListTooShort;
        // Within the RIFF, a LIST of 4 bytes or more lacks its type only where
        // the file ends.
        const bool list = chunk.id == kListId && chunk.at + 12 <= walk.end;
        const std::uint32_t type = chunk.type;
        // The movie data itself may be cut short (a download cut off): the
        // export then gives what the file holds.
        if (!met.count[kMovieRule] && type != kMoviId && end > fileSize) return AviFault::ChunkOutsideFile;
        // A list cut in its type, after the movie data: the file ends there.
        if (chunk.id == kListId && !list) break;
        int rule;
        AviFault f = ApplyRule(Level::Avi, chunk.id, type, size, 0, &met, &rule);
        if (f != AviFault::Accepted) return f;
        if (rule == kHeaderListRule) {
            f = CheckHeaderList(c, chunk.at, size);
            if (f != AviFault::Accepted) return f;
        } else if (rule == kMovieRule) {
            moviPosition = chunk.at;
            moviEnd = end;
        } else if (rule == kIndexRule) {
            indexPosition = chunk.at;
            indexSize = chunk.size;
        }
    }
    if (r < 0) return AviFault::Unreadable;
    AviFault missing = MissingChunks(Level::Avi, met, 0);
    if (missing != AviFault::Accepted) return missing;
    const bool index = met.count[kIndexRule] != 0;
    if (c->use != AviUse::Export && riffEnd > fileSize) return AviFault::CutFile;
    // An index is usable when the file holds it whole and it has an entry.
    const bool usableIndex = index && indexSize >= kIndexEntrySize && indexPosition + 8 + indexSize <= fileSize;
    AviFault f;
    if (usableIndex)
        f = CheckIndex(c, indexPosition, indexSize, moviPosition, moviEnd);
    else
        f = WalkMovie(c, moviPosition + 12, moviEnd, 1);
    if (f != AviFault::Accepted) return f;
    // Wine's AVI reader takes the main header's word for an index, and its save
    // ends the process with an assertion when there is none to read (no idx1,
    // or one without an entry). The export reads such a file by its movie data.
    if (c->use != AviUse::Export && c->hasIndex && !usableIndex) return AviFault::IndexMissing;
    return CheckLengths(*c);
}

// A WAV file for the save: its format, and data the file holds whole.
AviFault CheckWave(Check* c, std::uint64_t riffEnd) {
    const std::uint64_t fileSize = c->source->size;
    if (riffEnd > fileSize) return AviFault::CutFile;
    Met met = {};
    RiffWalk walk = StartRiffWalk(*c->source, 12, riffEnd);
    RiffChunk chunk;
    int r;
    while ((r = NextRiffChunk(&walk, &chunk)) == 1) {
        const std::uint64_t size = chunk.size;
        if (!chunk.whole) return AviFault::ChunkOutsideRiff;
        int rule;
        AviFault fault = ApplyRule(Level::Wave, chunk.id, 0, size, 0, &met, &rule);
        if (fault != AviFault::Accepted) return fault;
        if (rule == kWaveFormatRule) {
            std::uint8_t f[kWaveFormatExSize] = {};
            const auto n = static_cast<std::uint32_t>(size < kWaveFormatExSize ? size : kWaveFormatExSize);
            if (!ReadAt(*c->source, chunk.at + 8, f, n)) return AviFault::Unreadable;
            // Only the cbSize field is needed past the 16 bytes.
            fault = CheckWaveFormat(f, size > 0xFFFFu ? 0xFFFFu : static_cast<std::uint32_t>(size));
            if (fault != AviFault::Accepted) return fault;
        }
    }
    if (r < 0) return AviFault::Unreadable;
    return MissingChunks(Level::Wave, met, 0);
}

}  // namespace

int AviChunkStream(std::uint32_t id) {
    unsigned tens = (id & 0xFF) - '0', units = ((id >> 8) & 0xFF) - '0';
    if (tens > 9 || units > 9) return -1;
    return static_cast<int>(tens * 10 + units);
}

std::uint64_t AviHeldSamples(std::uint64_t bytes, std::uint64_t chunks, std::uint32_t sampleSize,
                             std::uint32_t pcmBlock) {
    if (sampleSize) return bytes / sampleSize;
    if (pcmBlock) return bytes / pcmBlock;
    return chunks;
}

const char* AviFaultName(AviFault fault) {
    switch (fault) {
        case AviFault::Accepted: return "accepted";
        case AviFault::Unreadable: return "unreadable";
        case AviFault::NotRiffAvi: return "not a RIFF AVI";
        case AviFault::ChunkOutsideRiff: return "chunk outside the RIFF";
        case AviFault::ChunkBeyond4GiB: return "chunk beyond 4 GiB";
        case AviFault::ChunkOutsideFile: return "chunk outside the file";
        case AviFault::ListTooShort: return "LIST shorter than 4 bytes";
        case AviFault::NoHeaderList: return "no LIST hdrl";
        case AviFault::NoMovieList: return "no LIST movi";
        case AviFault::IndexBeforeMovie: return "idx1 before movi";
        case AviFault::HeaderListTooLarge: return "LIST hdrl too large";
        case AviFault::ChunkOutsideList: return "chunk outside its list";
        case AviFault::NestingTooDeep: return "lists nested too deep";
        case AviFault::MainHeader: return "bad avih";
        case AviFault::StreamListsMissing: return "LIST strl missing";
        case AviFault::StreamHeader: return "bad strh";
        case AviFault::StreamFormat: return "strf missing";
        case AviFault::StreamSpan: return "dwStart + dwLength too large";
        case AviFault::VideoFormat: return "bad video format";
        case AviFault::AudioFormat: return "bad audio format";
        case AviFault::TimeBase: return "time base 0";
        case AviFault::EntryStream: return "entry names a missing stream";
        case AviFault::EntryOutside: return "entry outside movi or the file";
        case AviFault::EntryOrder: return "entry overlaps its stream's previous one";
        case AviFault::CutFile: return "file cut short";
        case AviFault::SamplesMissing: return "stream holds fewer samples than it declares";
        case AviFault::LengthBeyondFrames: return "length far beyond the frames held";
        case AviFault::IndexMissing: return "avih names an index the file does not hold";
        case AviFault::AudioStart: return "audio stream starting after its first sample";
        case AviFault::FrameHeight: return "video frames of height 0";
    }
    return "?";
}

AviFault CheckAviFile(ByteSource& source, AviUse use) {
    auto* c = static_cast<Check*>(std::calloc(1, sizeof(Check)));
    if (!c) return AviFault::Unreadable;
    c->source = &source;
    c->use = use;
    std::uint8_t head[12];
    AviFault fault;
    if (!ReadAt(*c->source, 0, head, sizeof head)) {
        fault = source.size < sizeof head ? AviFault::NotRiffAvi : AviFault::Unreadable;
    } else if (ReadU32(head) != kRiffId) {
        fault = AviFault::NotRiffAvi;
    } else {
        const std::uint64_t riffEnd = 8 + static_cast<std::uint64_t>(ReadU32(head + 4));
        const std::uint32_t form = ReadU32(head + 8);
        if (riffEnd < 12) fault = AviFault::ChunkOutsideRiff;
        else if (form == kAviId) fault = CheckAvi(c, riffEnd);
        else if (form == kWaveId && use != AviUse::Export) fault = CheckWave(c, riffEnd);
        else fault = AviFault::NotRiffAvi;
    }
    std::free(c);
    return fault;
}

AviFault CheckAviBytes(const std::uint8_t* data, std::size_t size, AviUse use) {
    ByteSource source = MemorySource(data, size);
    return CheckAviFile(source, use);
}

}  // namespace farimg
