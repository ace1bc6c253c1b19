// The one byte source over memory and over a file's reads, and the checked size
// arithmetic: what each call gives at the input's end, across refills, on a
// failed or short read, and where an offset plus a size would wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/byte_source.h"
#include "frame/checked_size.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Multiplying by 7, which is odd, gives 256 different byte values before the pattern repeats, so
// within the inputs used here (at most 100 bytes) a byte taken from the wrong offset always
// compares unequal. The 0xEE that marks untouched buffers does not occur in those inputs either.
Bytes Counting(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

// A file held in memory, read the way a file source reads one: every read is
// recorded, and reads at or beyond `failFrom` fail (a platform failure).
struct FakeFile {
    Bytes bytes;
    // The default lets every read inside the file succeed. With 8, a read of bytes 4 to 7 still
    // works, while one of bytes 6 to 9 fails as a whole because its end passes the limit.
    std::uint64_t failFrom = UINT64_MAX;
    std::vector<std::pair<std::uint64_t, std::size_t>> reads;
};

bool ReadFake(void* context, std::uint64_t offset, void* destination, std::size_t size) {
    auto* f = static_cast<FakeFile*>(context);
    // Recorded before the checks, so refused reads are counted too and the tests can see a request
    // that should never have been made.
    f->reads.emplace_back(offset, size);
    // Comparing the offset first keeps the subtraction from wrapping, and it bounds the sum on the
    // next line as well.
    if (offset > f->bytes.size() || size > f->bytes.size() - offset) return false;  // the file shrank
    if (offset + size > f->failFrom) return false;
    std::memcpy(destination, f->bytes.data() + offset, size);
    return true;
}

// Both forms over the same input, for the cases that must read alike.
struct Forms {
    // Both sources keep pointers into this object: to the bytes, to the file and to the buffer. A
    // copied or moved Forms would still read through the old one, so tests build it in place. The
    // size is handed over here once, and a later change to the file's bytes does not reach the
    // sources.
    explicit Forms(const Bytes& input, std::size_t capacity) : buffer(capacity) {
        file.bytes = input;
        memory = farimg::MemorySource(file.bytes.data(), file.bytes.size());
        read = farimg::FileSource(ReadFake, &file, file.bytes.size(), buffer.data(), buffer.size());
    }
    FakeFile file;
    Bytes buffer;
    farimg::ByteSource memory, read;
};

TEST(ByteSource, Get8ReadsEveryByteThenEnds) {
    const Bytes input = Counting(11);
    // A capacity of 1 refills for every byte, 3 and 4 leave a partial last block, 11 matches the
    // input exactly and 64 holds it with room to spare.
    for (std::size_t capacity : {1u, 3u, 4u, 11u, 64u}) {
        SCOPED_TRACE(capacity);
        Forms f(input, capacity);
        for (farimg::ByteSource* s : {&f.memory, &f.read}) {
            Bytes got;
            for (int c; (c = farimg::Get8(*s)) >= 0;) got.push_back(static_cast<std::uint8_t>(c));
            EXPECT_EQ(input, got);
            EXPECT_EQ(11u, farimg::Position(*s));
            EXPECT_EQ(0u, farimg::Left(*s));
            EXPECT_EQ(-1, farimg::Get8(*s)) << "the end stays the end";
            EXPECT_FALSE(s->failed);
        }
        // One read per block, none past the end.
        EXPECT_EQ((11 + capacity - 1) / capacity, f.file.reads.size());
        // With a capacity of 3 the blocks start at 0, 3, 6 and 9, and the last asks for 2 bytes
        // instead of 3. The extra Get8 at the end has already run by now, so it must not have
        // caused a read.
        for (const auto& r : f.file.reads) EXPECT_LE(r.first + r.second, 11u);
    }
}

TEST(ByteSource, EmptyInput) {
    Forms f(Bytes{}, 8);
    for (farimg::ByteSource* s : {&f.memory, &f.read}) {
        // A marker that no call below may overwrite, since each one either asks for zero bytes or
        // fails.
        std::uint8_t sink = 0xEE;
        EXPECT_EQ(-1, farimg::Get8(*s));
        EXPECT_TRUE(farimg::GetN(*s, &sink, 0));
        EXPECT_FALSE(farimg::GetN(*s, &sink, 1));
        EXPECT_TRUE(farimg::Skip(*s, 0));
        EXPECT_FALSE(farimg::Skip(*s, 1));
        EXPECT_TRUE(farimg::Seek(*s, 0));
        EXPECT_FALSE(farimg::Seek(*s, 1));
        EXPECT_TRUE(farimg::ReadAt(*s, 0, &sink, 0));
        EXPECT_TRUE(farimg::Ensure(*s, 0));
        EXPECT_FALSE(farimg::Ensure(*s, 1));
        EXPECT_EQ(0xEE, sink);
    }
    EXPECT_TRUE(f.file.reads.empty()) << "nothing to read, nothing read";
}

// ReadAt's cases: where the bytes lie against the input's end, with offsets
// and counts whose sum wraps round in 64 bits (or in 32).
struct ReadAtCase {
    const char* what;
    std::uint64_t offset;
    std::size_t n;
    bool read;
};

// All cases are set against an input of 20 bytes. The wrapping ones are picked so that a careless
// sum looks valid: UINT64_MAX - 1 plus 4 gives 2, and 4 plus SIZE_MAX gives 3. Likewise the offset
// beyond 4 GiB becomes 2 if cut to 32 bits. A count of zero does not excuse an offset past the
// end.
const ReadAtCase kReadAts[] = {
    {"inside", 3, 5, true},
    {"to the end", 10, 10, true},
    {"the whole input", 0, 20, true},
    {"zero bytes at the end", 20, 0, true},
    {"zero bytes past the end", 21, 0, false},
    {"one byte past the end", 19, 2, false},
    {"at the end", 20, 1, false},
    {"offset beyond 4 GiB", 0x100000000ull + 2, 4, false},
    {"offset + n wraps 64 bits", UINT64_MAX - 1, 4, false},
    {"n wraps 32 bits with the offset", 4, SIZE_MAX, false},
    {"offset the largest", UINT64_MAX, 0, false},
};

TEST(ByteSource, ReadAtStaysInTheInput) {
    const Bytes input = Counting(20);
    for (const ReadAtCase& c : kReadAts) {
        SCOPED_TRACE(c.what);
        for (std::size_t capacity : {4u, 8u, 32u}) {
            SCOPED_TRACE(capacity);
            Forms f(input, capacity);
            for (farimg::ByteSource* s : {&f.memory, &f.read}) {
                // A starting position other than 0 shows whether a failed read moved the source or
                // reset it.
                ASSERT_TRUE(farimg::Seek(*s, 7));
                Bytes sink(24, 0xEE);
                const bool fits = c.n <= 20;
                EXPECT_EQ(c.read, farimg::ReadAt(*s, c.offset, sink.data(), c.n));
                if (c.read) {
                    EXPECT_EQ(0, std::memcmp(sink.data(), input.data() + c.offset, c.n));
                    EXPECT_EQ(c.offset + c.n, farimg::Position(*s));
                } else {
                    EXPECT_EQ(7u, farimg::Position(*s)) << "a failed read does not move";
                }
                if (fits) {
                    // After a success the bytes from n on must be untouched; after a failure the
                    // whole sink must be, so a read that fails may not deliver a part first.
                    for (std::size_t i = c.read ? c.n : 0; i < sink.size(); ++i) ASSERT_EQ(0xEE, sink[i]) << i;
                }
            }
            for (const auto& r : f.file.reads) EXPECT_LE(r.first + r.second, 20u) << "read past the end";
        }
    }
}

TEST(ByteSource, ReadAvailableKeepsWhatTheInputHolds) {
    const Bytes input{1, 2, 3, 4};
    Forms f(input, 2);
    for (farimg::ByteSource* s : {&f.memory, &f.read}) {
        std::uint8_t sink[4] = {9, 9, 9, 9};
        EXPECT_TRUE(farimg::ReadAvailable(*s, 4, sink, 0));
        // Unlike ReadAt, a count of zero succeeds even at an offset far past the end.
        EXPECT_TRUE(farimg::ReadAvailable(*s, 1u << 31, sink, 0));
        EXPECT_FALSE(farimg::ReadAvailable(*s, 4, sink, 1));
        // Added up in 64 bits this would wrap to 3, which lies inside the input.
        EXPECT_FALSE(farimg::ReadAvailable(*s, UINT64_MAX, sink, 4));
        EXPECT_EQ(9, sink[0]);
        // Two of the four bytes exist: they are stored, the result is still false, and the rest of
        // the sink keeps its 9s rather than being cleared.
        EXPECT_FALSE(farimg::ReadAvailable(*s, 2, sink, 4));
        EXPECT_EQ(3, sink[0]);
        EXPECT_EQ(4, sink[1]);
        EXPECT_EQ(9, sink[2]);
        EXPECT_TRUE(farimg::ReadAvailable(*s, 0, sink, 4));
        EXPECT_EQ(0, std::memcmp(sink, input.data(), 4));
    }
}

TEST(ByteSource, GetNAndSkipAcrossRefills) {
    const Bytes input = Counting(30);
    // The 12-byte read below is larger than the first three buffers and smaller than the last,
    // which takes the whole input in one block.
    for (std::size_t capacity : {1u, 4u, 7u, 64u}) {
        SCOPED_TRACE(capacity);
        Forms f(input, capacity);
        for (farimg::ByteSource* s : {&f.memory, &f.read}) {
            std::uint8_t part[12];
            ASSERT_EQ(input[0], farimg::Get8(*s));
            ASSERT_TRUE(farimg::GetN(*s, part, 12));  // across blocks, or straight through
            EXPECT_EQ(0, std::memcmp(part, input.data() + 1, 12));
            ASSERT_TRUE(farimg::Skip(*s, 5));
            // One byte, then 12, then 5 skipped make 18.
            EXPECT_EQ(18u, farimg::Position(*s));
            EXPECT_EQ(input[18], farimg::Get8(*s));
            EXPECT_FALSE(farimg::GetN(*s, part, 12)) << "11 left";
            EXPECT_EQ(19u, farimg::Position(*s));
            EXPECT_FALSE(farimg::Skip(*s, 12));
            // From position 19 this count would wrap to 18, a small step back that a plain sum
            // would accept.
            EXPECT_FALSE(farimg::Skip(*s, UINT64_MAX));
            EXPECT_EQ(19u, farimg::Position(*s));
            ASSERT_TRUE(farimg::GetN(*s, part, 11));
            EXPECT_EQ(0, std::memcmp(part, input.data() + 19, 11));
            EXPECT_EQ(-1, farimg::Get8(*s));
        }
    }
}

TEST(ByteSource, EnsureMakesBytesReadableInTheWindow) {
    const Bytes input = Counting(10);
    Forms f(input, 4);
    ASSERT_TRUE(farimg::Seek(f.read, 3));
    // Bytes 3 to 6 must lie together at `next`, although the window is only 4 bytes and the
    // position is no multiple of it.
    ASSERT_TRUE(farimg::Ensure(f.read, 4));
    ASSERT_GE(farimg::Available(f.read), 4u);
    EXPECT_EQ(0, std::memcmp(f.read.next, input.data() + 3, 4));
    // Moves over bytes the Ensure above has already made available, from 3 to 7.
    farimg::Advance(f.read, 4);
    EXPECT_EQ(7u, farimg::Position(f.read));
    EXPECT_FALSE(farimg::Ensure(f.read, 4)) << "3 left";
    EXPECT_TRUE(farimg::Ensure(f.read, 3));
    EXPECT_EQ(7u, farimg::Position(f.read));
    ASSERT_TRUE(farimg::Seek(f.read, 0));
    EXPECT_FALSE(farimg::Ensure(f.read, 5)) << "above the capacity";
    EXPECT_EQ(0u, farimg::Position(f.read));
    // A memory source holds any count the input holds.
    EXPECT_TRUE(farimg::Ensure(f.memory, 10));
    EXPECT_FALSE(farimg::Ensure(f.memory, 11));
}

// A read the platform fails, or that comes back short (the file shrank since
// its size was taken): the call fails, the position stays, `failed` is set -
// and the bytes before it still read.
TEST(ByteSource, FailedAndShortReads) {
    const Bytes input = Counting(16);
    // Neither capacity may exceed 8: the refill after the seek back to 0 asks for a whole block,
    // and a larger one would run past `failFrom` and fail too.
    for (std::size_t capacity : {4u, 8u}) {
        SCOPED_TRACE(capacity);
        Forms f(input, capacity);
        f.file.failFrom = 8;
        std::uint8_t sink[16];
        ASSERT_TRUE(farimg::ReadAt(f.read, 0, sink, 8));
        EXPECT_FALSE(f.read.failed);
        // Bytes 6 to 9 cross the limit. The position must stay at 8, where the read before ended,
        // and not move to 6.
        EXPECT_FALSE(farimg::ReadAt(f.read, 6, sink, 4));
        EXPECT_TRUE(f.read.failed);
        EXPECT_EQ(8u, farimg::Position(f.read));
        // The same -1 as at the end of the input; only `failed` tells the two apart.
        EXPECT_EQ(-1, farimg::Get8(f.read));
        EXPECT_FALSE(farimg::GetN(f.read, sink, 2));
        EXPECT_FALSE(farimg::Ensure(f.read, 2));
        EXPECT_EQ(8u, farimg::Position(f.read));
        ASSERT_TRUE(farimg::Seek(f.read, 0));
        EXPECT_EQ(input[0], farimg::Get8(f.read));
    }
    // The file shrank to 10 bytes after its size (16) was taken.
    Forms shrunk(input, 4);
    // The source still believes in 16 bytes, so requests up to there pass its own bounds and fail
    // only in the read itself.
    shrunk.file.bytes.resize(10);
    std::uint8_t sink[16];
    EXPECT_TRUE(farimg::ReadAt(shrunk.read, 4, sink, 4));
    EXPECT_FALSE(farimg::ReadAt(shrunk.read, 8, sink, 4));
    EXPECT_TRUE(shrunk.read.failed);
    // The position is 8 after the one good read, so this asks for the 8 bytes the source thinks
    // are left, of which 2 exist.
    EXPECT_FALSE(farimg::GetN(shrunk.read, sink, 16 - farimg::Position(shrunk.read)));
}

// A read of a buffer's worth or more goes straight to the destination, in one
// read; a seek does not read.
TEST(ByteSource, LargeReadsAndSeeksReadOnlyWhatIsAsked) {
    const Bytes input = Counting(100);
    Forms f(input, 16);
    Bytes sink(64);
    ASSERT_TRUE(farimg::ReadAt(f.read, 10, sink.data(), 64));
    EXPECT_EQ(0, std::memcmp(sink.data(), input.data() + 10, 64));
    ASSERT_EQ(1u, f.file.reads.size());
    EXPECT_EQ(10u, f.file.reads[0].first);
    EXPECT_EQ(64u, f.file.reads[0].second);
    ASSERT_TRUE(farimg::Seek(f.read, 90));
    ASSERT_TRUE(farimg::Skip(f.read, 5));
    EXPECT_EQ(1u, f.file.reads.size());
    // The refill starts at the position itself, 95, not at a multiple of the capacity such as 80,
    // and takes 100 - 95 = 5 bytes.
    EXPECT_EQ(input[95], farimg::Get8(f.read));
    ASSERT_EQ(2u, f.file.reads.size());
    EXPECT_EQ(95u, f.file.reads[1].first);
    EXPECT_EQ(5u, f.file.reads[1].second) << "the last block is cut to the end";
    // Reads inside the window read nothing more.
    ASSERT_TRUE(farimg::ReadAt(f.read, 96, sink.data(), 4));
    EXPECT_EQ(2u, f.file.reads.size());
    EXPECT_EQ(0, std::memcmp(sink.data(), input.data() + 96, 4));
}

// ---- checked sizes ----------------------------------------------------------------

struct MulAddCase {
    std::uint64_t count, size, header;
    bool fits;
    std::uint64_t total;
};

// The pair with 0xFFFFFFFF twice sits on the edge: the product is 2^64 - 2^33 + 1, so a header of
// 2^33 - 2 reaches exactly UINT64_MAX and one more overflows. In the last row 2^60 times 16 is
// 2^64, which would wrap to 0. The rows with a zero factor must fit however large the other factor
// is.
const MulAddCase kMulAdds[] = {
    {0, 0, 0, true, 0},
    {0, UINT64_MAX, 12, true, 12},
    {UINT64_MAX, 0, 12, true, 12},
    {3, 16, 8, true, 56},
    {1, UINT64_MAX, 0, true, UINT64_MAX},
    {1, UINT64_MAX, 1, false, 0},
    {0x100000000ull, 0x100000000ull, 0, false, 0},
    {0xFFFFFFFFull, 0xFFFFFFFFull, 0x1FFFFFFFEull, true, UINT64_MAX},
    {0xFFFFFFFFull, 0xFFFFFFFFull, 0x1FFFFFFFFull, false, 0},
    {UINT64_MAX / 16 + 1, 16, 0, false, 0},
};

TEST(CheckedSize, CountTimesSizePlusHeader) {
    for (const MulAddCase& c : kMulAdds) {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.size << " + " << c.header);
        // No row totals 77, so finding it afterwards proves that a failed call left the output
        // alone.
        std::uint64_t total = 77;
        EXPECT_EQ(c.fits, farimg::CheckedMulAdd(c.count, c.size, c.header, &total));
        EXPECT_EQ(c.fits ? c.total : 77u, total);
    }
    std::uint64_t r = 5;
    EXPECT_FALSE(farimg::CheckedAdd(UINT64_MAX, 1, &r));
    EXPECT_FALSE(farimg::CheckedMul(UINT64_MAX, 2, &r));
    EXPECT_EQ(5u, r);
    EXPECT_TRUE(farimg::CheckedAdd(UINT64_MAX, 0, &r));
    EXPECT_EQ(UINT64_MAX, r);
}

TEST(CheckedSize, FitsSizeHoldsToTheCapAndTheProcess) {
    std::size_t bytes = 3;
    // 4 x 16 + 8 is 72, so a total equal to the cap still fits.
    EXPECT_TRUE(farimg::FitsSize(4, 16, 8, 72, &bytes));
    EXPECT_EQ(72u, bytes);
    EXPECT_FALSE(farimg::FitsSize(4, 16, 9, 72, &bytes)) << "one above the cap";
    // The cap is the largest possible here, so only the overflow check can refuse this.
    EXPECT_FALSE(farimg::FitsSize(UINT64_MAX, 2, 0, UINT64_MAX, &bytes));
    EXPECT_EQ(72u, bytes);
    // Where size_t has 32 bits the size is 2^32, which no size_t can hold, and the call must fail.
    // Where it has 64 bits the sum wraps to 0 and the call must succeed.
    EXPECT_EQ(sizeof(std::size_t) < 8, !farimg::FitsSize(1, std::uint64_t{SIZE_MAX} + 1, 0, UINT64_MAX, &bytes));
    EXPECT_TRUE(farimg::FitsSize(0, 0, 0, 0, &bytes));
    EXPECT_EQ(0u, bytes);
}

}  // namespace
