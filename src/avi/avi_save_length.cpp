// Audio stream lengths against the samples of their chunks, and the main
// header's frame time against the first video stream. Every position and end is
// computed in 64 bits and bounded by the RIFF and the file.
#include "avi/avi_save_length.h"

#include <cstring>

#include "frame/bytes.h"

namespace farimg {
namespace {

constexpr std::uint32_t kStreamHeaderSize = 48, kMainHeaderSize = 56;
constexpr std::size_t kScaleAt = 20, kRateAt = 24, kLengthAt = 32, kSampleSizeAt = 44;  // in strh

struct Stream {
    bool audio, video;
    std::uint32_t scale, rate, sampleSize, length;
    std::uint64_t lengthOffset;  // 0: no strh seen
    std::uint64_t bytes;
};

struct Walk {
    ByteSource* source;
    Stream streams[kAviMaxStreams];
    std::uint32_t count;
    bool header, movie;
    std::uint64_t frameTimeOffset;  // of avih dwMicroSecPerFrame; 0: no avih seen
    std::uint32_t frameTime;
};

// The strh of one strl list: stream w.count.
bool ReadStreamList(Walk& w, const RiffChunk& list) {
    if (w.count == kAviMaxStreams) return true;
    Stream& s = w.streams[w.count++];
    std::memset(&s, 0, sizeof s);
    RiffWalk chunks = ListWalk(*w.source, list);
    RiffChunk c;
    int r = 0;
    while ((r = NextRiffChunk(&chunks, &c)) == 1) {
        // Only a strh the list holds whole: the fields a fix rewrites must lie in
        // the stream header itself. One that runs past its list lies over what
        // follows (the next stream's header, the movie data's chunk sizes), and
        // rewriting its dwLength would change what the walk counts.
        if (c.id != kStrhId || c.size < kStreamHeaderSize || !c.whole || s.lengthOffset) continue;
        std::uint8_t strh[kStreamHeaderSize];
        if (!ReadAt(*w.source, c.at + 8, strh, sizeof strh)) return false;
        s.audio = ReadU32(strh) == kAudsId;
        s.video = ReadU32(strh) == kVidsId;
        s.scale = ReadU32(strh + kScaleAt);
        s.rate = ReadU32(strh + kRateAt);
        s.length = ReadU32(strh + kLengthAt);
        s.sampleSize = ReadU32(strh + kSampleSizeAt);
        s.lengthOffset = c.at + 8 + kLengthAt;
    }
    return r == 0;
}

bool ReadHeaderList(Walk& w, const RiffChunk& list) {
    w.header = true;
    RiffWalk chunks = ListWalk(*w.source, list);
    RiffChunk c;
    int r = 0;
    while ((r = NextRiffChunk(&chunks, &c)) == 1) {
        // The first avih whole in the list: its first field is the frame time.
        if (c.id == kAvihId && c.size >= kMainHeaderSize && c.whole && !w.frameTimeOffset) {
            std::uint8_t field[4];
            if (!ReadAt(*w.source, c.at + 8, field, sizeof field)) return false;
            w.frameTimeOffset = c.at + 8;
            w.frameTime = ReadU32(field);
        } else if (c.type == kStrlId && !ReadStreamList(w, c)) {
            return false;
        }
    }
    return r == 0;
}

// The chunks of the movie list, and of the "rec " lists in it.
bool ReadMovie(Walk& w, const RiffChunk& list, bool inRecord) {
    w.movie = true;
    RiffWalk chunks = ListWalk(*w.source, list);
    RiffChunk c;
    int r = 0;
    while ((r = NextRiffChunk(&chunks, &c)) == 1) {
        if (c.id == kListId) {
            if (!inRecord && c.type == kRecId && !ReadMovie(w, c, true)) return false;
            continue;
        }
        const int n = AviChunkStream(c.id);
        // A chunk the file holds only in part counts for the part it holds.
        if (n >= 0 && static_cast<std::uint32_t>(n) < w.count) w.streams[n].bytes += c.dataEnd - (c.at + 8);
    }
    return r == 0;
}

// The header list and the movie list of the file into `w`; false when the file
// cannot be read as a RIFF AVI with both.
bool WalkFile(ByteSource& source, Walk& w) {
    w.source = &source;
    w.count = 0;
    w.header = w.movie = false;
    w.frameTimeOffset = 0;
    w.frameTime = 0;
    std::uint64_t riffEnd = 0;
    if (!RiffForm(source, kAviId, &riffEnd)) return false;
    RiffWalk top = StartRiffWalk(source, 12, riffEnd);
    RiffChunk c;
    int r = 0;
    while ((r = NextRiffChunk(&top, &c)) == 1) {
        if (c.type == kHdrlId && !w.header && !ReadHeaderList(w, c)) return false;
        if (c.type == kMoviId && w.header && !w.movie && !ReadMovie(w, c, false)) return false;
    }
    return r == 0 && w.header && w.movie;
}

}  // namespace

namespace {

// The audio length fixes of a walked file, at most `capacity`.
int AudioLengthFixes(const Walk& w, AviLengthFix* fixes, int capacity) {
    int found = 0;
    for (std::uint32_t i = 0; i < w.count; ++i) {
        const Stream& s = w.streams[i];
        if (!s.audio || s.sampleSize == 0 || !s.lengthOffset) continue;
        const std::uint64_t samples = s.bytes / s.sampleSize;
        if (samples == s.length || samples > 0x7FFFFFFFu || found == capacity) continue;
        fixes[found++] = AviLengthFix{s.lengthOffset, static_cast<std::uint32_t>(samples)};
    }
    return found;
}

// The frame time fix of a walked file, as FindFrameTimeFix gives it.
FrameTime FrameTimeFix(const Walk& w, AviLengthFix* fix) {
    if (!w.frameTimeOffset) return FrameTime::Unreadable;
    // The first video stream gives the frame time; a file without one has no
    // frames, and its frame time is 0.
    std::uint32_t time = 0;
    for (std::uint32_t i = 0; i < w.count; ++i) {
        const Stream& s = w.streams[i];
        if (!s.video || !s.lengthOffset) continue;
        // A video stream without a rate gives no time: the field is left as it is.
        if (s.rate == 0) return FrameTime::Right;
        time = MicrosecondsPerFrame(s.scale, s.rate);
        break;
    }
    if (time == w.frameTime) return FrameTime::Right;
    *fix = AviLengthFix{w.frameTimeOffset, time};
    return FrameTime::Wrong;
}

}  // namespace

int FindAudioLengthFixes(ByteSource& source, AviLengthFix* fixes, int capacity) {
    Walk w;
    if (!WalkFile(source, w)) return -1;
    return AudioLengthFixes(w, fixes, capacity);
}

std::uint32_t MicrosecondsPerFrame(std::uint32_t scale, std::uint32_t rate) {
    if (rate == 0) return 0;
    const std::uint64_t t = (1000000ull * scale + rate / 2) / rate;
    return t > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(t);
}

FrameTime FindFrameTimeFix(ByteSource& source, AviLengthFix* fix) {
    Walk w;
    if (!WalkFile(source, w)) return FrameTime::Unreadable;
    return FrameTimeFix(w, fix);
}

int FindHeaderFixes(ByteSource& source, AviLengthFix* fixes, int capacity) {
    Walk w;
    if (!WalkFile(source, w) || capacity < 1) return -1;
    int count = AudioLengthFixes(w, fixes, capacity - 1);
    if (FrameTimeFix(w, &fixes[count]) == FrameTime::Wrong) ++count;
    return count;
}

int FindAudioLengthFixesInBytes(const std::uint8_t* data, std::size_t size, AviLengthFix* fixes, int capacity) {
    ByteSource source = MemorySource(data, size);
    return FindAudioLengthFixes(source, fixes, capacity);
}

FrameTime FindFrameTimeFixInBytes(const std::uint8_t* data, std::size_t size, AviLengthFix* fix) {
    ByteSource source = MemorySource(data, size);
    return FindFrameTimeFix(source, fix);
}

}  // namespace farimg
