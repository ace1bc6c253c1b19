// The shared RIFF reader over bytes in memory: what a read at an offset gives,
// what a walk makes of each chunk header, and where it goes on.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/riff.h"
#include "support/ani_builder.h"

namespace {

using ani_test::Bytes;

struct ChunkReadCase {
    const char* what;
    std::uint32_t size;      // the chunk's size field
    std::size_t dataInFile;  // bytes of data present after the header
    std::uint32_t capacity;  // for the clipped read
    // dataRead is the result of reading the full declared size, clippedRead that of reading the
    // smaller of size and capacity, and whole says whether all the declared data is in the file.
    bool dataRead, clippedRead, whole;
    std::uint64_t next;  // where the walk goes on, from the header's start
};

// The walk goes on after the 8 header bytes plus the size rounded up to even, whatever the file
// holds: size 5 gives 8 + 6 = 14, and size 20 gives 28 though that file ends at 18.
const ChunkReadCase kChunkReads[] = {
    {"even, whole", 6, 6, 80, true, true, true, 14},
    {"odd, pad byte stepped over", 5, 6, 80, true, true, true, 14},
    {"larger than the capacity", 200, 200, 80, true, true, true, 208},
    {"odd and larger than the capacity", 201, 202, 80, true, true, true, 210},
    {"cut short", 20, 10, 80, false, false, false, 28},
    {"cut short beyond the capacity", 200, 100, 80, false, true, false, 208},
    {"empty", 0, 0, 80, true, true, true, 8},
    // The padded size is taken in 64 bits: it does not wrap to 0.
    {"size 0xFFFFFFFF", 0xFFFFFFFFu, 4, 80, false, false, false, 8 + 0x100000000ull},
};

TEST(RiffReader, ChunkHeadersAndReadsOfTheirData) {
    for (const ChunkReadCase& c : kChunkReads) {
        SCOPED_TRACE(c.what);
        const Bytes file = ani_test::ChunkSized("test", c.size, Bytes(c.dataInFile, 0x5A));
        farimg::ByteSource source = farimg::MemorySource(file.data(), file.size());

        farimg::RiffWalk walk = farimg::StartRiffWalk(source, 0, source.size);
        farimg::RiffChunk chunk;
        ASSERT_EQ(1, farimg::NextRiffChunk(&walk, &chunk));
        EXPECT_EQ(0u, chunk.at);
        EXPECT_EQ(farimg::FourCC("test"), chunk.id);
        EXPECT_EQ(c.size, chunk.size);
        EXPECT_EQ(c.whole, chunk.whole);
        // dataEnd leaves the pad byte out (size 5 ends at 13, not 14) and stops at the file's end
        // when the data is cut short.
        EXPECT_EQ(c.whole ? 8 + c.size : file.size(), chunk.dataEnd);
        EXPECT_EQ(c.next, walk.next);
        // walk.next may now lie past the end of the file; the following call must still give 0,
        // the plain end, not an error.
        EXPECT_EQ(0, farimg::NextRiffChunk(&walk, &chunk)) << "nothing after the chunk";

        Bytes sink(c.dataInFile + 16, 0xEE);
        // Rows that declare more than the sink holds skip the full read, which would need a buffer
        // of that size: 200 declared with 100 present gives a sink of 116.
        if (c.size <= sink.size()) {
            EXPECT_EQ(c.dataRead, farimg::ReadAvailable(source, 8, sink.data(), c.size));
            EXPECT_EQ(c.dataRead, farimg::ReadAt(source, 8, sink.data(), c.size));
        }
        Bytes record(c.capacity + 1, 0xEE);
        std::uint32_t clipped = c.size < c.capacity ? c.size : c.capacity;
        // With size 200, 100 bytes present and capacity 80, the 80 bytes asked for are there, so
        // the clipped read succeeds on a chunk that is not whole.
        EXPECT_EQ(c.clippedRead, farimg::ReadAvailable(source, 8, record.data(), clipped));
        EXPECT_EQ(0xEE, record[c.capacity]) << "wrote past the record";
        // What the file holds of the data is read all the same.
        const std::size_t held = c.dataInFile < clipped ? c.dataInFile : clipped;
        for (std::size_t i = 0; i < held; ++i) ASSERT_EQ(0x5A, record[i]) << i;
        // A failed read leaves the rest of the buffer alone: size 20 with 10 present changes bytes
        // 0 to 9 only.
        for (std::size_t i = held; i < c.capacity; ++i) ASSERT_EQ(0xEE, record[i]) << i;
    }
}

// Six bytes cannot hold the 8-byte header, which counts as the end of the walk (0) and not as a
// failed read (-1).
TEST(RiffReader, HeaderCutShortEndsTheWalk) {
    const Bytes file{'a', 'b', 'c', 'd', 1, 2};
    farimg::ByteSource source = farimg::MemorySource(file.data(), file.size());
    farimg::RiffWalk walk = farimg::StartRiffWalk(source, 0, 1000);
    EXPECT_EQ(file.size(), walk.end) << "the span is cut to the file";
    farimg::RiffChunk chunk;
    EXPECT_EQ(0, farimg::NextRiffChunk(&walk, &chunk));
    std::uint8_t sink[8] = {};
    EXPECT_FALSE(farimg::ReadAt(source, 0, sink, 8));
    EXPECT_EQ(0, sink[0]) << "an exact read past the end reads nothing";
}

TEST(RiffReader, ReadsAtOrPastTheEnd) {
    const Bytes file{1, 2, 3, 4};
    farimg::ByteSource source = farimg::MemorySource(file.data(), file.size());
    std::uint8_t sink[4] = {9, 9, 9, 9};
    EXPECT_TRUE(farimg::ReadAvailable(source, 4, sink, 0));
    EXPECT_TRUE(farimg::ReadAvailable(source, 1u << 31, sink, 0));
    EXPECT_FALSE(farimg::ReadAvailable(source, 4, sink, 1));
    // Cut to 32 bits this offset would be 0 and the read would succeed, so the false result and
    // the untouched 9 show that all 64 bits count.
    EXPECT_FALSE(farimg::ReadAvailable(source, 0x100000000ull, sink, 4));
    EXPECT_EQ(9, sink[0]);
    // Two of the four bytes exist: they are copied, the rest of the sink keeps its 9, and the
    // result is still false.
    EXPECT_FALSE(farimg::ReadAvailable(source, 2, sink, 4));
    EXPECT_EQ(3, sink[0]);
    EXPECT_EQ(4, sink[1]);
    EXPECT_EQ(9, sink[2]);
    EXPECT_TRUE(farimg::ReadAvailable(source, 0, sink, 4));
    EXPECT_EQ(0, std::memcmp(sink, file.data(), 4));
}

// A source whose reads fail: the walk tells a failed read from the end.
bool Refuse(void*, std::uint64_t, void*, std::size_t) { return false; }

TEST(RiffReader, FailedReadsFail) {
    std::uint8_t window[16];
    // The source claims 100 bytes, so the first header lies within its bounds and only the refused
    // read can stop the walk.
    farimg::ByteSource source = farimg::FileSource(Refuse, nullptr, 100, window, sizeof window);
    farimg::RiffWalk walk = farimg::StartRiffWalk(source, 0, source.size);
    farimg::RiffChunk chunk;
    EXPECT_EQ(-1, farimg::NextRiffChunk(&walk, &chunk));
    std::uint8_t sink[8];
    EXPECT_FALSE(farimg::ReadAt(source, 0, sink, 8));
    EXPECT_FALSE(farimg::ReadAvailable(source, 96, sink, 8));
    EXPECT_TRUE(farimg::ReadAvailable(source, 100, sink, 0));
    std::uint64_t end = 0;
    EXPECT_FALSE(farimg::RiffForm(source, farimg::FourCC("ACON"), &end));
}

// A LIST's type is read with its header; one cut before its type has none, and
// its walk holds nothing.
TEST(RiffReader, ListTypesAndTheirWalks) {
    const Bytes file = ani_test::Riff({ani_test::List("fram", {ani_test::Chunk("icon", Bytes(3, 1))}),
                                       ani_test::ChunkSized("LIST", 100, ani_test::Text("IN"))});
    farimg::ByteSource source = farimg::MemorySource(file.data(), file.size());
    std::uint64_t end = 0;
    ASSERT_TRUE(farimg::RiffForm(source, farimg::FourCC("ACON"), &end));
    EXPECT_EQ(file.size(), end);
    // The walk starts after the 12 bytes of RIFF id, size and form type.
    farimg::RiffWalk top = farimg::StartRiffWalk(source, 12, end);
    farimg::RiffChunk list, sub;
    ASSERT_EQ(1, farimg::NextRiffChunk(&top, &list));
    EXPECT_EQ(farimg::FourCC("fram"), list.type);
    farimg::RiffWalk inside = farimg::ListWalk(source, list);
    ASSERT_EQ(1, farimg::NextRiffChunk(&inside, &sub));
    EXPECT_EQ(farimg::FourCC("icon"), sub.id);
    EXPECT_EQ(3u, sub.size);
    EXPECT_EQ(0, farimg::NextRiffChunk(&inside, &sub));
    ASSERT_EQ(1, farimg::NextRiffChunk(&top, &list));
    EXPECT_EQ(0u, list.type);
    EXPECT_FALSE(list.whole);
    inside = farimg::ListWalk(source, list);
    EXPECT_EQ(0, farimg::NextRiffChunk(&inside, &sub));
    // The second LIST's declared 100 bytes carry the walk past the end of the file, so nothing
    // follows.
    EXPECT_EQ(0, farimg::NextRiffChunk(&top, &list));
}

}  // namespace
