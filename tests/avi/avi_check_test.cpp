// The structural check made before the AVI services see a file: each rule on a
// small clip built here byte by byte, the valid clips of the suites and the
// corpus accepted, and what the host sees of a refused file through the exports.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "avi/avi_check.h"
#include "avi/avi_repair.h"
#include "avi/avi_fixtures.h"
#include "support/files.h"
#include "support/library.h"
#include "support/message_boxes.h"
#include "support/platform.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

using namespace farimg_test;
using farimg::AviFault;
using farimg::AviUse;

// ---- a clip in bytes --------------------------------------------------------------

// A RIFF AVI of one uncompressed video stream (4 x 2, 24 bits, 3 frames at
// 25 fps) and one PCM stream (mono, 16 bits, 8000 Hz, 3 chunks of 100 samples),
// interleaved, with an idx1. `at` records where each field of interest lies.
struct Clip {
    Bytes bytes;
    struct {
        std::size_t riffSize, hdrlSize, avihStreams, avihTotalFrames;
        std::size_t videoStrh, videoStrf, audioStrh, audioStrf, audioStrfSize;
        std::size_t moviSize, firstChunk, idx1Size, firstEntry;
    } at;
};

void U16(Bytes* b, std::uint16_t v) {
    b->push_back(static_cast<std::uint8_t>(v));
    b->push_back(static_cast<std::uint8_t>(v >> 8));
}
void U32(Bytes* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Tag(Bytes* b, const char* t) { b->insert(b->end(), t, t + 4); }
void Put32(Bytes* b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(Bytes* b, std::size_t at, std::uint16_t v) {
    (*b)[at] = static_cast<std::uint8_t>(v);
    (*b)[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint32_t Get32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// Opens a chunk: its id and a size filled in by Close.
std::size_t Open(Bytes* b, const char* id) {
    Tag(b, id);
    std::size_t size = b->size();
    U32(b, 0);
    return size;
}
void Close(Bytes* b, std::size_t size) {
    Put32(b, size, static_cast<std::uint32_t>(b->size() - size - 4));
    if (b->size() & 1) b->push_back(0);
}

constexpr std::uint32_t kFrameBytes = 4 * 3 * 2;  // rows of 12 bytes, already a multiple of 4
constexpr std::uint32_t kAudioChunkBytes = 200;

Clip MakeClip() {
    Clip c;
    Bytes& b = c.bytes;
    Tag(&b, "RIFF");
    c.at.riffSize = b.size();
    U32(&b, 0);
    Tag(&b, "AVI ");
    c.at.hdrlSize = Open(&b, "LIST");
    Tag(&b, "hdrl");
    std::size_t avih = Open(&b, "avih");
    U32(&b, 40000);  // dwMicroSecPerFrame
    U32(&b, 0);
    U32(&b, 0);
    U32(&b, 0x10);  // AVIF_HASINDEX
    c.at.avihTotalFrames = b.size();
    U32(&b, 3);
    U32(&b, 0);
    c.at.avihStreams = b.size();
    U32(&b, 2);
    U32(&b, 0);
    U32(&b, 4);
    U32(&b, 2);
    for (int i = 0; i < 4; ++i) U32(&b, 0);
    Close(&b, avih);

    std::size_t strl = Open(&b, "LIST");
    Tag(&b, "strl");
    std::size_t strh = Open(&b, "strh");
    c.at.videoStrh = b.size();
    Tag(&b, "vids");
    Tag(&b, "DIB ");
    U32(&b, 0);
    U32(&b, 0);
    U32(&b, 0);
    U32(&b, 1);   // dwScale
    U32(&b, 25);  // dwRate
    U32(&b, 0);   // dwStart
    U32(&b, 3);   // dwLength
    U32(&b, kFrameBytes);
    U32(&b, 0xFFFFFFFF);
    U32(&b, 0);  // dwSampleSize
    for (int i = 0; i < 4; ++i) U16(&b, 0);
    Close(&b, strh);
    std::size_t strf = Open(&b, "strf");
    c.at.videoStrf = b.size();
    U32(&b, 40);
    U32(&b, 4);
    U32(&b, 2);
    U16(&b, 1);
    U16(&b, 24);
    U32(&b, 0);
    U32(&b, kFrameBytes);
    for (int i = 0; i < 4; ++i) U32(&b, 0);
    Close(&b, strf);
    Close(&b, strl);

    strl = Open(&b, "LIST");
    Tag(&b, "strl");
    strh = Open(&b, "strh");
    c.at.audioStrh = b.size();
    Tag(&b, "auds");
    U32(&b, 0);
    U32(&b, 0);
    U32(&b, 0);
    U32(&b, 0);
    U32(&b, 2);     // dwScale: nBlockAlign
    U32(&b, 16000);  // dwRate: bytes a second
    U32(&b, 0);
    U32(&b, 300);  // samples
    U32(&b, kAudioChunkBytes);
    U32(&b, 0xFFFFFFFF);
    U32(&b, 2);  // dwSampleSize
    for (int i = 0; i < 4; ++i) U16(&b, 0);
    Close(&b, strh);
    strf = Open(&b, "strf");
    c.at.audioStrfSize = strf;
    c.at.audioStrf = b.size();
    U16(&b, 1);
    U16(&b, 1);
    U32(&b, 8000);
    U32(&b, 16000);
    U16(&b, 2);
    U16(&b, 16);
    Close(&b, strf);
    Close(&b, strl);
    Close(&b, c.at.hdrlSize);

    c.at.moviSize = Open(&b, "LIST");
    const std::size_t moviType = b.size();
    Tag(&b, "movi");
    struct Entry {
        const char* id;
        std::uint32_t offset, size;
    };
    std::vector<Entry> entries;
    for (int f = 0; f < 3; ++f) {
        if (f == 0) c.at.firstChunk = b.size();
        entries.push_back({"00db", static_cast<std::uint32_t>(b.size() - moviType), kFrameBytes});
        std::size_t chunk = Open(&b, "00db");
        for (std::uint32_t i = 0; i < kFrameBytes; ++i) b.push_back(static_cast<std::uint8_t>(f * 40 + i));
        Close(&b, chunk);
        entries.push_back({"01wb", static_cast<std::uint32_t>(b.size() - moviType), kAudioChunkBytes});
        chunk = Open(&b, "01wb");
        for (std::uint32_t i = 0; i < kAudioChunkBytes; ++i) b.push_back(static_cast<std::uint8_t>(i));
        Close(&b, chunk);
    }
    Close(&b, c.at.moviSize);
    c.at.idx1Size = Open(&b, "idx1");
    c.at.firstEntry = b.size();
    for (const Entry& e : entries) {
        Tag(&b, e.id);
        U32(&b, 0x10);
        U32(&b, e.offset);
        U32(&b, e.size);
    }
    Close(&b, c.at.idx1Size);
    Put32(&b, c.at.riffSize, static_cast<std::uint32_t>(b.size() - 8));
    return c;
}

AviFault Check(const Bytes& bytes, AviUse use) { return farimg::CheckAviBytes(bytes.data(), bytes.size(), use); }

std::string Name(AviFault f) { return farimg::AviFaultName(f); }

// ---- the shared chunk walk -----------------------------------------------------------

// The walk gives each chunk whose header lies in its span, steps over padded
// data, enters nothing by itself, and cuts a chunk that runs past its span.
TEST(RiffWalk, ChunksOfASpan) {
    Clip c = MakeClip();
    farimg::ByteSource source = farimg::MemorySource(c.bytes.data(), c.bytes.size());
    std::uint64_t end = 0;
    ASSERT_TRUE(farimg::RiffForm(source, mmioFOURCC('A', 'V', 'I', ' '), &end));
    EXPECT_EQ(c.bytes.size(), end);
    EXPECT_FALSE(farimg::RiffForm(source, mmioFOURCC('W', 'A', 'V', 'E'), &end));

    auto walk = [&](farimg::RiffWalk w) {
        std::vector<std::string> seen;
        farimg::RiffChunk k;
        int r;
        while ((r = farimg::NextRiffChunk(&w, &k)) == 1) {
            std::string id(reinterpret_cast<const char*>(&k.id), 4);
            if (k.type) id += ":" + std::string(reinterpret_cast<const char*>(&k.type), 4);
            if (!k.whole) id += " cut";
            seen.push_back(id);
        }
        EXPECT_EQ(0, r);
        return seen;
    };
    EXPECT_EQ((std::vector<std::string>{"LIST:hdrl", "LIST:movi", "idx1"}),
              walk(farimg::StartRiffWalk(source, 12, end)));
    farimg::RiffWalk top = farimg::StartRiffWalk(source, 12, end);
    farimg::RiffChunk hdrl;
    ASSERT_EQ(1, farimg::NextRiffChunk(&top, &hdrl));
    EXPECT_EQ((std::vector<std::string>{"avih", "LIST:strl", "LIST:strl"}), walk(farimg::ListWalk(source, hdrl)));
    // A span that ends inside the first strl: the list is cut, and so is its walk.
    EXPECT_EQ((std::vector<std::string>{"avih", "LIST:strl cut"}),
              walk(farimg::StartRiffWalk(source, 24, c.at.videoStrf)));
    // An odd size is padded: "00db" chunks of 5 bytes, then the next one.
    Bytes odd;
    for (int i = 0; i < 2; ++i) {
        std::size_t size = Open(&odd, "00db");
        for (int k = 0; k < 5; ++k) odd.push_back(static_cast<std::uint8_t>(k));
        Close(&odd, size);
    }
    ASSERT_EQ(28u, odd.size());
    farimg::ByteSource oddSource = farimg::MemorySource(odd.data(), odd.size());
    EXPECT_EQ((std::vector<std::string>{"00db", "00db"}), walk(farimg::StartRiffWalk(oddSource, 0, 1000)));
    // A size that would wrap 32 bits ends the walk at the span's end.
    Put32(&odd, 4, 0xFFFFFFFF);
    EXPECT_EQ((std::vector<std::string>{"00db cut"}), walk(farimg::StartRiffWalk(oddSource, 0, odd.size())));
}

// ---- the rules ----------------------------------------------------------------------

TEST(AviCheck, TheClipOfTheseTestsIsAccepted) {
    Clip c = MakeClip();
    EXPECT_EQ(Name(AviFault::Accepted), Name(Check(c.bytes, AviUse::Export)));
    EXPECT_EQ(Name(AviFault::Accepted), Name(Check(c.bytes, AviUse::Save)));
    // The largest frame the check lets through: 2^28 bytes at 32 bits.
    Put32(&c.bytes, c.at.videoStrf + 4, 8192);
    Put32(&c.bytes, c.at.videoStrf + 8, static_cast<std::uint32_t>(-8192));
    Put16(&c.bytes, c.at.videoStrf + 14, 32);
    EXPECT_EQ(Name(AviFault::Accepted), Name(Check(c.bytes, AviUse::Export)));
}

// Each case damages the clip one way; the fault the check gives for the export
// and for the save.
TEST(AviCheck, EachRuleRefusesItsDamage) {
    struct Case {
        const char* name;
        void (*damage)(Clip*);
        AviFault exportFault, saveFault;
    };
    const Case kCases[] = {
        {"not RIFF", [](Clip* c) { c->bytes[0] = 'X'; }, AviFault::NotRiffAvi, AviFault::NotRiffAvi},
        {"form WAVE without a format",
         [](Clip* c) { std::memcpy(&c->bytes[8], "WAVE", 4); }, AviFault::NotRiffAvi, AviFault::AudioFormat},
        {"RIFF size 0", [](Clip* c) { Put32(&c->bytes, c->at.riffSize, 0); }, AviFault::ChunkOutsideRiff,
         AviFault::ChunkOutsideRiff},
        {"hdrl size 0xFFFFFFF8: past the RIFF",
         [](Clip* c) { Put32(&c->bytes, c->at.hdrlSize, 0xFFFFFFF8); }, AviFault::ChunkOutsideRiff,
         AviFault::ChunkOutsideRiff},
        {"hdrl ending past 4 GiB in a RIFF of 4 GiB",
         [](Clip* c) {
             Put32(&c->bytes, c->at.riffSize, 0xFFFFFFFF);
             Put32(&c->bytes, c->at.hdrlSize, 0xFFFFFFF0);
         },
         AviFault::ChunkBeyond4GiB, AviFault::ChunkBeyond4GiB},
        {"hdrl past the file in a larger RIFF",
         [](Clip* c) {
             Put32(&c->bytes, c->at.riffSize, 0x7FFFFFFF);
             Put32(&c->bytes, c->at.hdrlSize, 0x1000000);
         },
         AviFault::ChunkOutsideFile, AviFault::ChunkOutsideFile},
        {"hdrl LIST of 2 bytes", [](Clip* c) { Put32(&c->bytes, c->at.hdrlSize, 2); }, AviFault::ListTooShort,
         AviFault::ListTooShort},
        {"hdrl renamed", [](Clip* c) { std::memcpy(&c->bytes[c->at.hdrlSize + 4], "hdrX", 4); },
         AviFault::NoHeaderList, AviFault::NoHeaderList},
        {"movi renamed, no idx1",
         [](Clip* c) {
             std::memcpy(&c->bytes[c->at.moviSize + 4], "movX", 4);
             std::memcpy(&c->bytes[c->at.idx1Size - 4], "JUNK", 4);
         },
         AviFault::NoMovieList, AviFault::NoMovieList},
        {"movi renamed", [](Clip* c) { std::memcpy(&c->bytes[c->at.moviSize + 4], "movX", 4); },
         AviFault::IndexBeforeMovie, AviFault::IndexBeforeMovie},
        {"avih runs past its list",
         [](Clip* c) { Put32(&c->bytes, c->at.avihStreams - 28, 57 + 0x10000); }, AviFault::ChunkOutsideList,
         AviFault::ChunkOutsideList},
        {"avih renamed", [](Clip* c) { std::memcpy(&c->bytes[c->at.avihStreams - 32], "avoh", 4); },
         AviFault::MainHeader, AviFault::MainHeader},
        {"dwStreams 0", [](Clip* c) { Put32(&c->bytes, c->at.avihStreams, 0); }, AviFault::MainHeader,
         AviFault::MainHeader},
        {"dwStreams 3 for two strl", [](Clip* c) { Put32(&c->bytes, c->at.avihStreams, 3); },
         AviFault::StreamListsMissing, AviFault::StreamListsMissing},
        {"strh of 40 bytes", [](Clip* c) { Put32(&c->bytes, c->at.videoStrh - 4, 40); }, AviFault::StreamHeader,
         AviFault::StreamHeader},
        {"strf renamed", [](Clip* c) { std::memcpy(&c->bytes[c->at.videoStrf - 8], "strX", 4); },
         AviFault::StreamFormat, AviFault::StreamFormat},
        {"dwStart 0x7FFFFFFF + dwLength 3", [](Clip* c) { Put32(&c->bytes, c->at.videoStrh + 28, 0x7FFFFFFF); },
         AviFault::StreamSpan, AviFault::StreamSpan},
        {"dwLength 0xFFFFFFFF", [](Clip* c) { Put32(&c->bytes, c->at.audioStrh + 32, 0xFFFFFFFF); },
         AviFault::StreamSpan, AviFault::StreamSpan},
        {"video dwScale 0", [](Clip* c) { Put32(&c->bytes, c->at.videoStrh + 20, 0); }, AviFault::TimeBase,
         AviFault::TimeBase},
        {"video dwRate 0", [](Clip* c) { Put32(&c->bytes, c->at.videoStrh + 24, 0); }, AviFault::TimeBase,
         AviFault::TimeBase},
        {"biSize 0xFFFFFFFF", [](Clip* c) { Put32(&c->bytes, c->at.videoStrf, 0xFFFFFFFF); }, AviFault::VideoFormat,
         AviFault::VideoFormat},
        {"biSize 39", [](Clip* c) { Put32(&c->bytes, c->at.videoStrf, 39); }, AviFault::VideoFormat,
         AviFault::VideoFormat},
        {"width 0", [](Clip* c) { Put32(&c->bytes, c->at.videoStrf + 4, 0); }, AviFault::VideoFormat,
         AviFault::VideoFormat},
        {"height -40000", [](Clip* c) { Put32(&c->bytes, c->at.videoStrf + 8, static_cast<std::uint32_t>(-40000)); },
         AviFault::VideoFormat, AviFault::VideoFormat},
        {"33 bits", [](Clip* c) { Put16(&c->bytes, c->at.videoStrf + 14, 33); }, AviFault::VideoFormat,
         AviFault::VideoFormat},
        {"8 bits without a colour table", [](Clip* c) { Put16(&c->bytes, c->at.videoStrf + 14, 8); },
         AviFault::VideoFormat, AviFault::VideoFormat},
        {"RLE8 without a colour table",
         [](Clip* c) {
             Put16(&c->bytes, c->at.videoStrf + 14, 8);
             Put32(&c->bytes, c->at.videoStrf + 16, 1);
         },
         AviFault::VideoFormat, AviFault::VideoFormat},
        {"frame of 2^31 bytes (32768 x 16384, 32 bits)",
         [](Clip* c) {
             Put32(&c->bytes, c->at.videoStrf + 4, 32768);
             Put32(&c->bytes, c->at.videoStrf + 8, 16384);
             Put16(&c->bytes, c->at.videoStrf + 14, 32);
         },
         AviFault::VideoFormat, AviFault::VideoFormat},
        {"frame of 2^28 bytes and one row (8192 x -8193)",
         [](Clip* c) {
             Put32(&c->bytes, c->at.videoStrf + 4, 8192);
             Put32(&c->bytes, c->at.videoStrf + 8, static_cast<std::uint32_t>(-8193));
         },
         AviFault::VideoFormat, AviFault::VideoFormat},
        {"PCM nBlockAlign 0", [](Clip* c) { Put16(&c->bytes, c->at.audioStrf + 12, 0); }, AviFault::AudioFormat,
         AviFault::AudioFormat},
        {"PCM no channels", [](Clip* c) { Put16(&c->bytes, c->at.audioStrf + 2, 0); }, AviFault::AudioFormat,
         AviFault::AudioFormat},
        {"PCM 12 bits", [](Clip* c) { Put16(&c->bytes, c->at.audioStrf + 14, 12); }, AviFault::AudioFormat,
         AviFault::AudioFormat},
        {"PCM bytes a second off", [](Clip* c) { Put32(&c->bytes, c->at.audioStrf + 8, 16001); },
         AviFault::AudioFormat, AviFault::AudioFormat},
        {"non-PCM without cbSize", [](Clip* c) { Put16(&c->bytes, c->at.audioStrf, 2); }, AviFault::AudioFormat,
         AviFault::AudioFormat},
        {"entry names stream 5", [](Clip* c) { std::memcpy(&c->bytes[c->at.firstEntry], "05db", 4); },
         AviFault::EntryStream, AviFault::EntryStream},
        {"entry named xxdb", [](Clip* c) { std::memcpy(&c->bytes[c->at.firstEntry], "xxdb", 4); },
         AviFault::EntryStream, AviFault::EntryStream},
        {"entry offset past the file",
         [](Clip* c) { Put32(&c->bytes, c->at.firstEntry + 16 * 2 + 8, 0xFFFFFF00); }, AviFault::EntryOutside,
         AviFault::EntryOutside},
        {"entry size past movi", [](Clip* c) { Put32(&c->bytes, c->at.firstEntry + 16 * 4 + 12, 0x100000); },
         AviFault::EntryOutside, AviFault::EntryOutside},
        {"entry before movi",
         [](Clip* c) {
             // The first entry keeps the offsets relative to "movi"; the third
             // then lands before it.
             Put32(&c->bytes, c->at.firstEntry + 16 * 2 + 8, 0);
         },
         AviFault::EntryOutside, AviFault::EntryOutside},
        {"entry overlapping its stream's previous one",
         [](Clip* c) {
             Put32(&c->bytes, c->at.firstEntry + 16 * 2 + 8, Get32(c->bytes, c->at.firstEntry + 8) + 4);
         },
         AviFault::EntryOrder, AviFault::EntryOrder},
        {"idx1 size 0xFFFFFFFF: past the RIFF",
         [](Clip* c) { Put32(&c->bytes, c->at.idx1Size, 0xFFFFFFFF); }, AviFault::ChunkOutsideRiff,
         AviFault::ChunkOutsideRiff},
        {"video declares 4 frames, holds 3", [](Clip* c) { Put32(&c->bytes, c->at.videoStrh + 32, 4); },
         AviFault::Accepted, AviFault::SamplesMissing},
        {"audio declares 301 samples", [](Clip* c) { Put32(&c->bytes, c->at.audioStrh + 32, 301); },
         AviFault::Accepted, AviFault::SamplesMissing},
        {"PCM with dwSampleSize 0: counted by its block alignment",
         [](Clip* c) { Put32(&c->bytes, c->at.audioStrh + 44, 0); }, AviFault::Accepted, AviFault::Accepted},
        {"PCM with dwSampleSize 0 declaring 301 samples",
         [](Clip* c) {
             Put32(&c->bytes, c->at.audioStrh + 44, 0);
             Put32(&c->bytes, c->at.audioStrh + 32, 301);
         },
         AviFault::Accepted, AviFault::SamplesMissing},
        {"video declares 2^20 + 3 frames", [](Clip* c) { Put32(&c->bytes, c->at.videoStrh + 32, (1u << 20) + 3); },
         AviFault::Accepted, AviFault::SamplesMissing},
        {"video declares 2^20 + 4 frames", [](Clip* c) { Put32(&c->bytes, c->at.videoStrh + 32, (1u << 20) + 4); },
         AviFault::LengthBeyondFrames, AviFault::SamplesMissing},
        {"dwTotalFrames 0x7FFFFFFF", [](Clip* c) { Put32(&c->bytes, c->at.avihTotalFrames, 0x7FFFFFFF); },
         AviFault::LengthBeyondFrames, AviFault::Accepted},
        {"no idx1, movi walked",
         [](Clip* c) {
             std::memcpy(&c->bytes[c->at.idx1Size - 4], "JUNK", 4);
             Put32(&c->bytes, c->at.avihTotalFrames - 4, 0);  // no AVIF_HASINDEX
         },
         AviFault::Accepted, AviFault::Accepted},
        {"no idx1 while avih says AVIF_HASINDEX",
         [](Clip* c) { std::memcpy(&c->bytes[c->at.idx1Size - 4], "JUNK", 4); }, AviFault::Accepted,
         AviFault::IndexMissing},
        {"idx1 of 0 bytes while avih says AVIF_HASINDEX",
         [](Clip* c) {
             c->bytes.resize(c->at.idx1Size + 4);
             Put32(&c->bytes, c->at.idx1Size, 0);
             Put32(&c->bytes, c->at.riffSize, static_cast<std::uint32_t>(c->bytes.size() - 8));
         },
         AviFault::Accepted, AviFault::IndexMissing},
        {"video height 0", [](Clip* c) { Put32(&c->bytes, c->at.videoStrf + 8, 0); }, AviFault::FrameHeight,
         AviFault::Accepted},
        {"audio dwStart 1", [](Clip* c) { Put32(&c->bytes, c->at.audioStrh + 28, 1); }, AviFault::Accepted,
         AviFault::AudioStart},
        {"no idx1, a movi chunk names stream 7",
         [](Clip* c) {
             std::memcpy(&c->bytes[c->at.idx1Size - 4], "JUNK", 4);
             std::memcpy(&c->bytes[c->at.firstChunk], "07db", 4);
         },
         AviFault::EntryStream, AviFault::EntryStream},
        {"no idx1, a movi chunk of 0xFFFFFFF8 bytes",
         [](Clip* c) {
             std::memcpy(&c->bytes[c->at.idx1Size - 4], "JUNK", 4);
             Put32(&c->bytes, c->at.firstChunk + 4, 0xFFFFFFF8);
         },
         AviFault::EntryOutside, AviFault::EntryOutside},
        {"idx1 before movi",
         [](Clip* c) {
             // The movi list renamed to a JUNK chunk: the idx1 then comes first.
             std::memcpy(&c->bytes[c->at.moviSize - 4], "JUNK", 4);
         },
         AviFault::IndexBeforeMovie, AviFault::IndexBeforeMovie},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        Clip c = MakeClip();
        k.damage(&c);
        EXPECT_EQ(Name(k.exportFault), Name(Check(c.bytes, AviUse::Export)));
        EXPECT_EQ(Name(k.saveFault), Name(Check(c.bytes, AviUse::Save)));
    }
}

// Cut anywhere after the header list, the file still exports what it holds; it
// is never saved short. Cut inside the headers, it is refused for both.
TEST(AviCheck, CutFiles) {
    const Clip whole = MakeClip();
    const std::size_t moviData = whole.at.moviSize + 8;
    for (std::size_t size = 0; size < whole.bytes.size(); ++size) {
        SCOPED_TRACE("cut at " + std::to_string(size));
        Bytes cut(whole.bytes.begin(), whole.bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_NE(Name(AviFault::Accepted), Name(Check(cut, AviUse::Save)));
        const std::string exported = Name(Check(cut, AviUse::Export));
        if (size >= moviData) {
            EXPECT_EQ(Name(AviFault::Accepted), exported);
        } else {
            EXPECT_NE(Name(AviFault::Accepted), exported);
        }
    }
}

// ---- the repaired copy of a cut file ------------------------------------------------

bool NeedsRepair(const Bytes& bytes) {
    farimg::ByteSource source = farimg::MemorySource(bytes.data(), bytes.size());
    return farimg::AviNeedsRepair(source);
}

bool AppendBytes(void* context, const std::uint8_t* bytes, std::uint32_t size) {
    static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), bytes, bytes + size);
    return true;
}

// The repaired copy of `bytes`; false when none is made.
bool Repaired(const Bytes& bytes, Bytes* copy) {
    copy->clear();
    farimg::ByteSource source = farimg::MemorySource(bytes.data(), bytes.size());
    return farimg::WriteRepairedAvi(source, AppendBytes, copy);
}

// One idx1 entry of a copy.
struct Entry {
    std::string id;
    std::uint32_t flags, offset, size;
};

// The copy's layout: RIFF, LIST hdrl, LIST movi, idx1, each size that of what
// follows. Returns the idx1's entries; fails the test on any other layout.
std::vector<Entry> CopyIndex(const Bytes& copy) {
    std::vector<Entry> entries;
    EXPECT_GE(copy.size(), 12u);
    if (copy.size() < 12) return entries;
    EXPECT_EQ(copy.size() - 8, Get32(copy, 4)) << "the RIFF's size";
    std::size_t at = 12;
    const char* const kOrder[] = {"hdrl", "movi", "idx1"};
    for (const char* what : kOrder) {
        if (at + 8 > copy.size()) {
            ADD_FAILURE() << "no " << what;
            return entries;
        }
        const std::string id(copy.begin() + static_cast<std::ptrdiff_t>(at),
                             copy.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const std::uint32_t size = Get32(copy, at + 4);
        EXPECT_LE(at + 8 + size, copy.size()) << what;
        if (std::string(what) == "idx1") {
            EXPECT_EQ("idx1", id);
            EXPECT_EQ(copy.size(), at + 8 + size) << "the idx1 ends the file";
            for (std::size_t e = at + 8; e + 16 <= at + 8 + size && e + 16 <= copy.size(); e += 16)
                entries.push_back({std::string(copy.begin() + static_cast<std::ptrdiff_t>(e),
                                               copy.begin() + static_cast<std::ptrdiff_t>(e + 4)),
                                   Get32(copy, e + 4), Get32(copy, e + 8), Get32(copy, e + 12)});
        } else {
            EXPECT_EQ("LIST", id);
            EXPECT_EQ(what, std::string(copy.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                        copy.begin() + static_cast<std::ptrdiff_t>(at + 12)));
        }
        at += 8 + size + (size & 1);
    }
    return entries;
}

// A whole clip with its index needs no copy. Cut anywhere in its movie data or
// its index, its copy is a whole file: the check accepts it for the export and
// for the save (every sample it declares is in it), it needs no copy itself
// (unless it holds no chunk, and so has no index), its chunks are the chunks
// the cut file holds whole, in order, its index names each of them, and its
// lengths are the samples held.
TEST(AviRepair, CutClipsGiveWholeCopies) {
    const Clip whole = MakeClip();
    EXPECT_FALSE(NeedsRepair(whole.bytes));
    const std::size_t moviData = whole.at.moviSize + 8;
    constexpr std::size_t kPair = 8 + kFrameBytes + 8 + kAudioChunkBytes;  // a video and an audio chunk
    for (std::size_t size = moviData; size < whole.bytes.size(); ++size) {
        SCOPED_TRACE("cut at " + std::to_string(size));
        const Bytes cut(whole.bytes.begin(), whole.bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_TRUE(NeedsRepair(cut));
        Bytes copy;
        ASSERT_TRUE(Repaired(cut, &copy));
        EXPECT_EQ(Name(AviFault::Accepted), Name(Check(copy, AviUse::Export)));
        EXPECT_EQ(Name(AviFault::Accepted), Name(Check(copy, AviUse::Save)));
        // The chunks the cut file holds whole.
        std::uint32_t frames = 0, sounds = 0;
        for (std::uint32_t f = 0; f < 3; ++f) {
            const std::size_t video = whole.at.firstChunk + f * kPair;
            if (video + 8 + kFrameBytes <= size) ++frames;
            if (video + kPair <= size) ++sounds;
        }
        EXPECT_EQ(frames == 0, NeedsRepair(copy));
        Bytes expectedFrames, expectedSamples;
        for (std::uint32_t f = 0; f < frames; ++f)
            for (std::uint32_t i = 0; i < kFrameBytes; ++i) expectedFrames.push_back(static_cast<std::uint8_t>(f * 40 + i));
        for (std::uint32_t f = 0; f < sounds; ++f)
            for (std::uint32_t i = 0; i < kAudioChunkBytes; ++i) expectedSamples.push_back(static_cast<std::uint8_t>(i));
        EXPECT_EQ(expectedFrames, ChunkData(copy, "00db"));
        EXPECT_EQ(expectedSamples, ChunkData(copy, "01wb"));
        // The header list is the file's, first in the copy as in the file.
        EXPECT_EQ(frames, Get32(copy, whole.at.videoStrh + 32)) << "video dwLength";
        EXPECT_EQ(sounds * kAudioChunkBytes / 2, Get32(copy, whole.at.audioStrh + 32)) << "audio dwLength";
        EXPECT_EQ(frames, Get32(copy, whole.at.avihTotalFrames)) << "dwTotalFrames";
        EXPECT_EQ(frames ? 0x10u : 0u, Get32(copy, whole.at.avihTotalFrames - 4) & 0x10) << "AVIF_HASINDEX";
        if (frames == 0) {
            EXPECT_EQ(whole.at.moviSize + 8, copy.size()) << "the header list and an empty movie list";
            continue;
        }
        const std::vector<Entry> entries = CopyIndex(copy);
        ASSERT_EQ(frames + sounds, entries.size());
        std::uint32_t offset = 4;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            EXPECT_EQ(k % 2 ? "01wb" : "00db", entries[k].id) << "entry " << k;
            EXPECT_EQ(0x10u, entries[k].flags) << "entry " << k;
            EXPECT_EQ(offset, entries[k].offset) << "entry " << k;
            EXPECT_EQ(k % 2 ? kAudioChunkBytes : kFrameBytes, entries[k].size) << "entry " << k;
            offset += 8 + entries[k].size;
        }
    }
}

// Which files need a copy: those whose RIFF or movie list runs past the file,
// or that have no idx1 they hold whole with an entry.
TEST(AviRepair, WhatNeedsACopy) {
    struct Case {
        const char* name;
        void (*damage)(Clip*);
        bool needed;
    };
    const Case kCases[] = {
        {"whole", [](Clip*) {}, false},
        {"RIFF claiming a byte more", [](Clip* c) { Put32(&c->bytes, c->at.riffSize, Get32(c->bytes, c->at.riffSize) + 2); },
         true},
        {"idx1 renamed", [](Clip* c) { std::memcpy(&c->bytes[c->at.idx1Size - 4], "JUNK", 4); }, true},
        {"idx1 of 8 bytes",
         [](Clip* c) {
             c->bytes.resize(c->at.idx1Size + 4 + 8);
             Put32(&c->bytes, c->at.idx1Size, 8);
             Put32(&c->bytes, c->at.riffSize, static_cast<std::uint32_t>(c->bytes.size() - 8));
         },
         true},
        {"idx1 cut by the file's end",
         [](Clip* c) {
             c->bytes.resize(c->bytes.size() - 1);
             Put32(&c->bytes, c->at.riffSize, static_cast<std::uint32_t>(c->bytes.size() - 8));
         },
         true},
        {"a WAV file", [](Clip* c) { std::memcpy(&c->bytes[8], "WAVE", 4); }, false},
        {"no movi", [](Clip* c) { std::memcpy(&c->bytes[c->at.moviSize + 4], "junk", 4); }, false},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        Clip c = MakeClip();
        k.damage(&c);
        EXPECT_EQ(k.needed, NeedsRepair(c.bytes));
    }
}

// The key-frame flag of each chunk of a copy: the file's index gives it where
// it still names the chunk; beyond, every chunk of audio and of uncompressed
// video is a key frame, of compressed video only the stream's first when no
// chunk before it is one.
TEST(AviRepair, KeyFramesOfTheCopy) {
    struct Case {
        const char* name;
        bool compressed;
        std::uint32_t indexFlags[6];  // the file's entries: frame 0, sound 0, frame 1 ...
        int entriesKept;              // entries the file holds whole; -1: no idx1
        std::uint32_t copyFlags[6];
    };
    const Case kCases[] = {
        {"uncompressed, the index whole", false, {0x10, 0x10, 0, 0x10, 0x10, 0x10}, 6, {0x10, 0x10, 0, 0x10, 0x10, 0x10}},
        {"uncompressed, no index", false, {}, -1, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},
        {"uncompressed, half an index", false, {0x10, 0x10, 0, 0x10}, 3, {0x10, 0x10, 0, 0x10, 0x10, 0x10}},
        {"compressed, no index", true, {}, -1, {0x10, 0x10, 0, 0x10, 0, 0x10}},
        {"compressed, half an index", true, {0x10, 0x10, 0x10, 0x10}, 3, {0x10, 0x10, 0x10, 0x10, 0, 0x10}},
        {"compressed, the first frame not key", true, {0, 0x10}, 2, {0, 0x10, 0x10, 0x10, 0, 0x10}},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        Clip c = MakeClip();
        if (k.compressed) std::memcpy(&c.bytes[c.at.videoStrf + 16], "cvid", 4);
        for (int e = 0; e < 6; ++e) Put32(&c.bytes, c.at.firstEntry + 16 * e + 4, k.indexFlags[e]);
        if (k.entriesKept < 0)
            std::memcpy(&c.bytes[c.at.idx1Size - 4], "JUNK", 4);
        else
            c.bytes.resize(c.at.firstEntry + 16 * static_cast<std::size_t>(k.entriesKept) + (k.entriesKept < 6 ? 8 : 0));
        Bytes copy;
        ASSERT_TRUE(Repaired(c.bytes, &copy));
        const std::vector<Entry> entries = CopyIndex(copy);
        ASSERT_EQ(6u, entries.size());
        for (int e = 0; e < 6; ++e) EXPECT_EQ(k.copyFlags[e], entries[e].flags) << "entry " << e;
    }
}

// A chunk cut in the middle is left out, with all after it; so is a chunk that
// runs past its movie list, and whatever follows the movie data.
TEST(AviRepair, OnlyWholeChunksOfTheMovieList) {
    Clip c = MakeClip();
    // The second frame's chunk claims to run past the movie list: the walk
    // stops there (the file is cut inside the index, so it needs a copy).
    const std::size_t second = c.at.firstChunk + 8 + kFrameBytes + 8 + kAudioChunkBytes;
    Put32(&c.bytes, second + 4, 0x00100000);
    c.bytes.resize(c.bytes.size() - 3);
    Bytes copy;
    ASSERT_TRUE(Repaired(c.bytes, &copy));
    const std::vector<Entry> entries = CopyIndex(copy);
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("00db", entries[0].id);
    EXPECT_EQ("01wb", entries[1].id);
    EXPECT_EQ(1u, Get32(copy, c.at.videoStrh + 32));
    // A file that is no AVI with a header list and movie data gives no copy.
    for (const char* form : {"WAVE", "AVIX"}) {
        Bytes other = c.bytes;
        std::memcpy(&other[8], form, 4);
        EXPECT_FALSE(Repaired(other, &copy)) << form;
    }
}

// ---- no false refusal ------------------------------------------------------------

// Every AVI clip the suites export and the corpus holds passes the check; only
// the corpus's truncated file is refused for the save (it holds none of the
// frames it declares).
TEST(AviCheck, ValidClipsPass) {
    std::vector<std::string> clips;
    const std::string ffmpeg = FARIMG_FFMPEG_CLIPS;
    for (const std::string& name : ListFolder(ffmpeg))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".avi") == 0) clips.push_back(ffmpeg + "\\" + name);
    const std::string corpus = CorpusFile("avi");
    for (const std::string& name : ListFolder(corpus)) clips.push_back(corpus + "\\" + name);
    ASSERT_GE(clips.size(), 14u);

    TempFolder folder;
    const std::string fixtures[] = {folder.File("video.avi"), folder.File("both.avi"), folder.File("three.avi"),
                                    folder.File("8bit.avi")};
    VideoStream eight;
    eight.bitCount = 8;
    AVIFileInit();
    ASSERT_TRUE(WriteAvi(fixtures[0], {VideoStream{}}));
    ASSERT_TRUE(WriteAvi(fixtures[1], {VideoStream{}}, {AudioStream{}}));
    ASSERT_TRUE(WriteAvi(fixtures[2], {VideoStream{}, VideoStream{}}, {AudioStream{}}));
    ASSERT_TRUE(WriteAvi(fixtures[3], {eight}));
    AVIFileExit();
    for (const std::string& f : fixtures) clips.push_back(f);

    for (const std::string& clip : clips) {
        SCOPED_TRACE(clip);
        const Bytes bytes = ReadFileBytes(clip);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(Name(AviFault::Accepted), Name(Check(bytes, AviUse::Export)));
        const bool truncated = clip.find("exiftool_RIFF_truncated") != std::string::npos;
        EXPECT_EQ(Name(truncated ? AviFault::CutFile : AviFault::Accepted), Name(Check(bytes, AviUse::Save)));
    }

    const std::string wav = folder.File("sound.wav");
    ASSERT_TRUE(WriteWav(wav, AudioStream{}));
    EXPECT_EQ(Name(AviFault::Accepted), Name(Check(ReadFileBytes(wav), AviUse::Save)));
}

// ---- through the exports -----------------------------------------------------------

class CheckedExportsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(registry_.SetString("", "pathTemp", frames_.Path())); }

    int Export(const std::string& path) {
        HostDialog dialog;
        boxes_.Ignore(dialog.Get());
        return FARIMG(AVItoBMP)(path.c_str(), 0, dialog.Get(), -1, -1);
    }
    int Save(const std::string& out, const std::string& in) {
        return FARIMG(addWAVtoAVI)(out.c_str(), in.c_str());
    }

    FarandoleRegistry registry_;
    TempFolder frames_;
    TempFolder inputs_;
    MessageBoxRecorder boxes_;
};

// A refused file is one that cannot be opened: the export shows its box and
// gives 0; the save gives 0 and leaves the destination as it was. Among them a
// clip whose index points past its end (the AVI services would read it as far
// as they could), one with a video time base of 0 and one with a PCM block
// alignment of 0.
TEST_F(CheckedExportsTest, RefusedFilesAreFilesThatCannotBeOpened) {
    Clip past = MakeClip();
    Put32(&past.bytes, past.at.firstEntry + 16 * 2 + 8, 0xFFFFFF00);
    Clip scale = MakeClip();
    Put32(&scale.bytes, scale.at.videoStrh + 20, 0);
    Clip align = MakeClip();
    Put16(&align.bytes, align.at.audioStrf + 12, 0);
    const Bytes kMarker = {'k', 'e', 'e', 'p'};
    for (const Bytes* bytes : {&past.bytes, &scale.bytes, &align.bytes}) {
        std::string clip = inputs_.File("refused.avi");
        ASSERT_TRUE(WriteFileBytes(clip, *bytes));
        const std::size_t before = boxes_.Boxes().size();
        EXPECT_EQ(0, Export(clip));
        ASSERT_EQ(before + 1, boxes_.Boxes().size());
        EXPECT_EQ("Farandole", boxes_.Boxes().back().title);
        EXPECT_EQ("Impossible d'ouvrir le fichier!", boxes_.Boxes().back().text);
        EXPECT_EQ(static_cast<UINT>(MB_ICONERROR | MB_OK), boxes_.Boxes().back().style);
        EXPECT_TRUE(frames_.List().empty());

        std::string out = inputs_.File("out.avi");
        ASSERT_TRUE(WriteFileBytes(out, kMarker));
        EXPECT_EQ(0, Save(out, clip));
        EXPECT_EQ(kMarker, ReadFileBytes(out));
        EXPECT_EQ(0, Save(inputs_.File("new.avi"), clip));
        EXPECT_FALSE(FileExists(inputs_.File("new.avi")));
    }
}

// The clip of these tests, accepted, exports its three frames and saves both
// streams as the AVI services read them.
TEST_F(CheckedExportsTest, TheByteBuiltClipExportsAndSaves) {
    std::string clip = inputs_.File("clip.avi");
    ASSERT_TRUE(WriteFileBytes(clip, MakeClip().bytes));
    EXPECT_EQ(3, Export(clip)) << "every frame";
    EXPECT_EQ(3u, frames_.List().size());
    EXPECT_TRUE(boxes_.Boxes().empty());
    std::string out = inputs_.File("saved.avi");
    EXPECT_EQ(1, Save(out, clip));
    const Bytes saved = ReadFileBytes(out);
    Bytes frames, samples;
    for (int f = 0; f < 3; ++f) {
        for (std::uint32_t i = 0; i < kFrameBytes; ++i) frames.push_back(static_cast<std::uint8_t>(f * 40 + i));
        for (std::uint32_t i = 0; i < kAudioChunkBytes; ++i) samples.push_back(static_cast<std::uint8_t>(i));
    }
    Bytes savedFrames = ChunkData(saved, "00db");
    const Bytes compressed = ChunkData(saved, "00dc");
    savedFrames.insert(savedFrames.end(), compressed.begin(), compressed.end());
    EXPECT_EQ(frames, savedFrames);
    EXPECT_EQ(samples, ChunkData(saved, "01wb"));
}

// Wine's AVIFileOpenA faults or hangs on file names of 56 characters or more;
// the exports open such a clip through its short name and give what they give
// for the same clip under a short name, and the save makes a destination of
// such a name as one of a short name.
TEST_F(CheckedExportsTest, LongFileNamesExportAndSaveAsShortOnes) {
    const Bytes clip = ReadFileBytes(CorpusFile("avi/ffmpeg_msvideo1_64x48.avi"));
    std::string shortName = inputs_.File("short.avi");
    ASSERT_TRUE(WriteFileBytes(shortName, clip));
    const int frames = Export(shortName);
    ASSERT_GT(frames, 0);
    for (const std::string& name : frames_.List()) DeleteFileA(frames_.File(name).c_str());
    std::string saved = inputs_.File("saved.avi");
    ASSERT_EQ(1, Save(saved, shortName));
    // The frames as saved (the headers name the source, so they differ).
    const Bytes savedShort = ChunkData(ReadFileBytes(saved), "00dc");
    ASSERT_FALSE(savedShort.empty());
    DeleteFileA(saved.c_str());

    for (std::size_t length : {55u, 56u, 57u, 80u, 200u}) {
        SCOPED_TRACE("file name of " + std::to_string(length) + " characters");
        std::string path = inputs_.File(std::string(length - 4, 'n') + ".avi");
        ASSERT_TRUE(WriteFileBytes(path, clip));
        EXPECT_EQ(frames, Export(path));
        EXPECT_EQ(static_cast<std::size_t>(frames), frames_.List().size());
        for (const std::string& name : frames_.List()) DeleteFileA(frames_.File(name).c_str());
        EXPECT_EQ(1, Save(saved, path));
        EXPECT_EQ(savedShort, ChunkData(ReadFileBytes(saved), "00dc"));
        DeleteFileA(saved.c_str());
        const std::string longSaved = inputs_.File(std::string(length - 4, 's') + ".avi");
        EXPECT_EQ(1, Save(longSaved, shortName));
        EXPECT_EQ(savedShort, ChunkData(ReadFileBytes(longSaved), "00dc"));
        DeleteFileA(longSaved.c_str());
        DeleteFileA(path.c_str());
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// A save that fails once it has started leaves no destination: a video stream
// given to the WAV writer (the destination's name picks the handler), and the
// corpus clip of MPEG-4 video and MP3 sound where its save fails.
TEST_F(CheckedExportsTest, FailedSaveLeavesNoPartialDestination) {
    std::string video = inputs_.File("video.avi");
    ASSERT_TRUE(WriteFileBytes(video, ReadFileBytes(CorpusFile("avi/ffmpeg_raw_bgr24_64x48.avi"))));
    std::string out = inputs_.File("out.wav");
    EXPECT_EQ(0, Save(out, video));
    EXPECT_FALSE(FileExists(out));
    // An older file of that name stays as it was: the save is made beside it
    // and takes its place only once it is whole.
    ASSERT_TRUE(WriteFileBytes(out, {'o', 'l', 'd'}));
    EXPECT_EQ(0, Save(out, video));
    EXPECT_EQ(Bytes({'o', 'l', 'd'}), ReadFileBytes(out));
    EXPECT_EQ((std::vector<std::string>{"out.wav", "video.avi"}), inputs_.List());

    // A file the save cannot even open stays as it was.
    const std::string held = inputs_.File("held.avi");
    ASSERT_TRUE(WriteFileBytes(held, {'h', 'e', 'l', 'd'}));
    HANDLE lock = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    EXPECT_EQ(0, Save(held, video));
    CloseHandle(lock);
    EXPECT_EQ(Bytes({'h', 'e', 'l', 'd'}), ReadFileBytes(held));

    std::string mp3 = inputs_.File("mp3.avi");
    ASSERT_TRUE(WriteFileBytes(mp3, ReadFileBytes(CorpusFile("avi/mimetype_avi_96x54_fmp4_mp3.avi"))));
    const int saved = Save(inputs_.File("mp3 saved.avi"), mp3);
    const DWORD error = GetLastError();
    {
        // Wine's save converts the sound to the format the options carry, the
        // stream's own, through the audio compression manager, whose MP3 codec
        // only decodes: the save fails. (Handed no format, the save copies the
        // stream, and Wine's AVI reader ends the process with an assertion on
        // a position past the MP3 stream's length.)
        farimg_test::KnownPlatformFault fault(farimg_test::AnyWine(), "the save of MPEG-4 video with MP3 sound");
        EXPECT_EQ(1, saved) << "error " << error;
    }
    EXPECT_EQ(saved == 1, FileExists(inputs_.File("mp3 saved.avi")));
    if (saved == 1) {
        EXPECT_FALSE(ReadFileBytes(inputs_.File("mp3 saved.avi")).empty());
    }
}

}  // namespace
