// The chunk operations over a reader of bytes in memory: what each reads, and
// where it leaves the position.
#include <gtest/gtest.h>

#include <cstring>

#include "support/ani_builder.h"
#include "ani/chunk.h"

namespace {

using ani_test::Bytes;

// Bytes in memory; a move may go past the end, and reads there find nothing.
struct MemoryFile {
    Bytes bytes;
    // Counted in 64 bits, so adding a 32-bit distance to a position in these small files cannot
    // wrap.
    std::uint64_t at = 0;
    bool refuseMoves = false;
};

// Succeeds even when it delivers fewer bytes than asked, so a caller can tell a short read only by
// comparing *got with size.
bool MemoryRead(void* context, void* destination, std::uint32_t size, std::uint32_t* got) {
    auto* file = static_cast<MemoryFile*>(context);
    // The comparison comes first because the subtraction is unsigned: with the position past the
    // end it would wrap to a huge count.
    std::uint64_t available = file->at < file->bytes.size() ? file->bytes.size() - file->at : 0;
    auto n = static_cast<std::uint32_t>(size < available ? size : available);
    if (n) std::memcpy(destination, file->bytes.data() + file->at, n);
    // Moves by the bytes delivered, not those asked for: 20 asked with 10 left after the header
    // stops at 8 + 10 = 18.
    file->at += n;
    *got = n;
    return true;
}

// Never compares the position with the file's size, so a skip over missing data still succeeds; a
// refused move leaves the position alone.
bool MemorySkip(void* context, std::uint32_t distance) {
    auto* file = static_cast<MemoryFile*>(context);
    if (file->refuseMoves) return false;
    file->at += distance;
    return true;
}

struct ChunkOpCase {
    const char* what;
    std::uint32_t size;        // the chunk's size field
    std::size_t dataInFile;    // bytes of data present after the header
    std::uint32_t capacity;    // for the clipped read
    bool dataRead, clippedRead, skipped;
    std::uint64_t afterData, afterClipped, afterSkip;  // positions, from the header's start
};

// Positions count the 8-byte header. In "cut short beyond the capacity" the clipped read finds its
// 80 bytes, then moves over the other 120 to 208, past the 108 bytes present, and still succeeds.
const ChunkOpCase kChunkOps[] = {
    {"even, whole", 6, 6, 80, true, true, true, 14, 14, 14},
    {"odd, pad byte stepped over", 5, 6, 80, true, true, true, 14, 14, 14},
    {"larger than the capacity", 200, 200, 80, true, true, true, 208, 208, 208},
    {"odd and larger than the capacity", 201, 202, 80, true, true, true, 210, 210, 210},
    {"cut short", 20, 10, 80, false, false, true, 18, 18, 28},
    {"cut short beyond the capacity", 200, 100, 80, false, true, true, 108, 208, 208},
    {"empty", 0, 0, 80, true, true, true, 8, 8, 8},
    // (size + 1) with bit 0 cleared wraps to 0 in 32 bits.
    {"size 0xFFFFFFFF", 0xFFFFFFFFu, 4, 80, false, false, true, 12, 12, 8},
};

TEST(ChunkOperations, ReadClipAndSkip) {
    for (const ChunkOpCase& c : kChunkOps) {
        SCOPED_TRACE(c.what);
        Bytes file = ani_test::ChunkSized("test", c.size, Bytes(c.dataInFile, 0x5A));
        Bytes sink(c.dataInFile + 16);
        farimg::ChunkHeader header;

        MemoryFile data{file};
        farimg::ChunkReader reader{&data, MemoryRead, MemorySkip, nullptr};
        ASSERT_TRUE(farimg::ReadChunkHeader(&reader, &header));
        EXPECT_EQ(farimg::FourCC("test"), header.id);
        EXPECT_EQ(c.size, header.size);
        // ReadChunkData takes no capacity, so it runs only where the sink holds the declared size.
        // Size 20 with 10 bytes present fits the sink of 26; size 200 with 100 present does not
        // fit 116, so that row's data columns are not compared.
        if (c.size <= sink.size()) {
            EXPECT_EQ(c.dataRead, farimg::ReadChunkData(&reader, header, sink.data()));
            EXPECT_EQ(c.afterData, data.at) << "after ReadChunkData";
        }

        MemoryFile clipped{file};
        reader.context = &clipped;
        ASSERT_TRUE(farimg::ReadChunkHeader(&reader, &header));
        // One byte beyond the capacity serves as a guard; its 0xEE differs from the 0x5A of the
        // data, so an overrun shows.
        Bytes record(c.capacity + 1, 0xEE);
        EXPECT_EQ(c.clippedRead, farimg::ReadChunkClipped(&reader, header, record.data(), c.capacity));
        EXPECT_EQ(c.afterClipped, clipped.at) << "after ReadChunkClipped";
        EXPECT_EQ(0xEE, record[c.capacity]) << "wrote past the record";

        MemoryFile skipped{file};
        reader.context = &skipped;
        ASSERT_TRUE(farimg::ReadChunkHeader(&reader, &header));
        EXPECT_EQ(c.skipped, farimg::SkipChunk(&reader, header));
        EXPECT_EQ(c.afterSkip, skipped.at) << "after SkipChunk";
    }
}

TEST(ChunkOperations, HeaderCutShortIsClearedAndFails) {
    MemoryFile file{Bytes{'a', 'b', 'c', 'd', 1, 2}};
    farimg::ChunkReader reader{&file, MemoryRead, MemorySkip, nullptr};
    // Starts nonzero so that the clearing can be seen; the file has 6 of the header's 8 bytes.
    farimg::ChunkHeader header{1, 2};
    EXPECT_FALSE(farimg::ReadChunkHeader(&reader, &header));
    EXPECT_EQ(0u, header.id);
    EXPECT_EQ(0u, header.size);
}

TEST(ChunkOperations, RefusedMovesFailClippedReadsAndSkipsOnly) {
    // The odd size matters: 5 bytes of data leave a pad byte to move over, and that move is what
    // gets refused.
    Bytes bytes = ani_test::Chunk("test", Bytes(5, 1));
    MemoryFile file{bytes, 0, true};
    farimg::ChunkReader reader{&file, MemoryRead, MemorySkip, nullptr};
    farimg::ChunkHeader header;
    std::uint8_t sink[8];
    ASSERT_TRUE(farimg::ReadChunkHeader(&reader, &header));
    EXPECT_TRUE(farimg::ReadChunkData(&reader, header, sink)) << "the pad move is not looked at";
    // Back to the start of the data, just after the header, so the header already read can be used
    // again.
    file.at = 8;
    EXPECT_FALSE(farimg::ReadChunkClipped(&reader, header, sink, 8)) << "the pad move must succeed";
    file.at = 8;
    EXPECT_FALSE(farimg::SkipChunk(&reader, header));
}

}  // namespace
