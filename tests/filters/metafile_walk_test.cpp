// The metafile walk over metafiles made record by record: the damaged ones of
// the fixture table are refused for the reason each has, and the same records
// made whole are not. Pure byte work: also runs natively under the sanitizers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "filters/metafile_walk.h"
#include "wmf_fixtures.h"

namespace {

using farimg::MetafileFault;
using test_filter::Bytes;
using test_filter::Placeable;
using test_filter::Record;
using test_filter::RecordBytes;

TEST(MetafileWalk, RefusesEachDamagedMetafileForItsReason) {
    for (const test_filter::DamagedMetafile& row : test_filter::DamagedMetafiles()) {
        SCOPED_TRACE(row.what);
        farimg::MetafileWalk walk = farimg::WalkMetafileFile(row.file.data(), row.file.size());
        EXPECT_TRUE(walk.placeable);
        EXPECT_EQ(static_cast<int>(row.fault), static_cast<int>(walk.fault));
        char text[256];
        farimg::DescribeMetafileFault(walk, text, sizeof text);
        // Any text will do for these rows; the exact wording is held by
        // SaysWhichRecordAndWhatItNeeds.
        EXPECT_NE('\0', text[0]);
        // The metafile alone, as the system holds it, is refused the same way.
        farimg::MetafileWalk records = farimg::WalkMetafile(row.file.data() + 22, row.file.size() - 22);
        EXPECT_EQ(static_cast<int>(row.fault), static_cast<int>(records.fault));
        // Offsets count from the first byte the walk is given, so without the 22-byte placeable
        // header the same fault lies 22 lower.
        EXPECT_EQ(walk.offset - 22, records.offset);
    }
}

// Appends filler in place of pixels or colours; the rows below depend on how many bytes there are,
// not on their value.
Bytes WithBits(Bytes head, std::size_t bits) {
    head.insert(head.end(), bits, 0x5A);
    return head;
}

TEST(MetafileWalk, PlaysRecordsThatHoldWhatTheyCount) {
    // STRETCHDIB's fixed parameters come before its DIB: a 4-byte raster operation and nine 16-bit
    // words, 22 bytes.
    Bytes stretchDib(22, 0);
    // A row of 2 pixels at 24 bits is 6 bytes, padded to 8; two rows make the 16 bytes added
    // below.
    Bytes dib = test_filter::InfoHeader(2, 2, 24);
    stretchDib.insert(stretchDib.end(), dib.begin(), dib.end());
    Bytes pattern = {5, 0, 0, 0};
    // Two colours of 4 bytes make 8; each 1-byte row is padded to 4, so 8 rows make 32.
    Bytes mono = test_filter::InfoHeader(8, 8, 1);
    pattern.insert(pattern.end(), mono.begin(), mono.end());
    // The rows sit at the edge of what is allowed. POLYPOLYGON's 9 words are the number of
    // polygons, two counts and 2 + 1 points of two words each. Object 3 is the last in a table of
    // 4. The second pen fits a table of 1 only because the delete between them frees the entry.
    struct Row {
        const char* what;
        Bytes file;
    } const rows[] = {
        {"POLYGON of 2 points", Placeable({Record(0x0324, {2, 0, 0, 5, 5})})},
        {"POLYPOLYGON of 2 + 1 points", Placeable({Record(0x0538, {2, 2, 1, 0, 0, 5, 5, 9, 9})})},
        {"SELECTOBJECT 3 of 4", Placeable({Record(0x012D, {3})})},
        {"SELECTCLIPREGION 0 of none", Placeable({Record(0x012C, {0})}, 0)},
        {"STRETCHDIB 2 x 2 x 24 with its 16 bytes", Placeable({RecordBytes(0x0F43, WithBits(stretchDib, 16))})},
        {"DIBBITBLT of a pattern (no DIB)", Placeable({Record(0x0940, {0x21, 0xF0, 0, 0, 5, 5, 0, 0, 0})})},
        {"DIBCREATEPATTERNBRUSH 8 x 8 x 1 with 2 colours and its bits",
         Placeable({RecordBytes(0x0142, WithBits(pattern, 8 + 32))})},
        {"a pen made, deleted, made again in a table of 1",
         Placeable({Record(0x02FA, {0, 1, 0, 0, 0}), Record(0x01F0, {0}), Record(0x02FA, {0, 1, 0, 0, 0})}, 1)},
        {"a record of a function the player does not know, of any size", Placeable({Record(0x0777, {})})},
        {"TEXTOUT of 3 characters", Placeable({RecordBytes(0x0521, Bytes{3, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0})})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        farimg::MetafileWalk walk = farimg::WalkMetafileFile(row.file.data(), row.file.size());
        EXPECT_EQ(static_cast<int>(MetafileFault::None), static_cast<int>(walk.fault));
        EXPECT_TRUE(walk.endRecord);
        EXPECT_FALSE(farimg::MetafileFileCut(walk));
    }
}

// 2^31 columns of 32 bits, 2^31 rows: 2^64 bytes, which 64-bit arithmetic
// would wrap to none.
TEST(MetafileWalk, ABitmapTooLargeToCountIsPastItsRecord) {
    Bytes stretchDib(22, 0);
    // INT32_MIN has the magnitude 2^31, which no positive 32-bit value reaches. A row is then 2^33
    // bytes, and 2^31 rows make 2^64.
    Bytes dib = test_filter::InfoHeader(INT32_MIN, INT32_MIN, 32);
    stretchDib.insert(stretchDib.end(), dib.begin(), dib.end());
    // The record holds no bits at all, so a size wrapped to 0 would fit it and the fault would be
    // missed.
    const Bytes file = Placeable({RecordBytes(0x0F43, stretchDib)});
    EXPECT_EQ(static_cast<int>(MetafileFault::BitmapPastRecord),
              static_cast<int>(farimg::WalkMetafileFile(file.data(), file.size()).fault));
}

TEST(MetafileWalk, TellsACutFileFromAWholeOne) {
    const Bytes whole = Placeable({Record(0x0201, {0, 0})});
    struct Row {
        std::size_t length;
        bool cut;
        // The file length that would complete the piece the walk stopped in, not always the whole
        // file. The whole is 22 + 18 + 10 + 6 = 56 bytes: cut at 47, the walk has the first
        // record's size and asks for 50; cut at 30, it asks for the 40 that end the header.
        std::uint64_t needed;
    } const rows[] = {
        {whole.size(), false, 0},
        {whole.size() - 6, true, whole.size()},       // ends where the end record would start
        {whole.size() - 3, true, whole.size()},       // inside the end record's head
        {22 + 18 + 7, true, 22 + 18 + 10},            // inside the first record
        {30, true, 22 + 18},                          // inside the header
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        farimg::MetafileWalk walk = farimg::WalkMetafileFile(whole.data(), row.length);
        EXPECT_EQ(row.cut, farimg::MetafileFileCut(walk));
        if (row.cut) {
            EXPECT_EQ(row.needed, walk.needed);
        }
        EXPECT_EQ(row.length, walk.held);
    }
    // Bytes after the end record are no part of the metafile.
    Bytes longer = whole;
    // Read as another record, these bytes would claim a huge size and fail, so the walk must stop
    // at the end record.
    longer.insert(longer.end(), 7, 0xEE);
    farimg::MetafileWalk walk = farimg::WalkMetafileFile(longer.data(), longer.size());
    EXPECT_EQ(static_cast<int>(MetafileFault::None), static_cast<int>(walk.fault));
    // Not a metafile: the filter's to judge.
    const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', ' ', 'o', 'f', ' ', 't', 'e', 'x', 't', '!'};
    EXPECT_EQ(static_cast<int>(MetafileFault::NotMetafile),
              static_cast<int>(farimg::WalkMetafileFile(text.data(), text.size()).fault));
}

TEST(MetafileWalk, SaysWhichRecordAndWhatItNeeds) {
    // 32767 points of 4 bytes, the 2-byte count and the 6-byte record head make 131076; the record
    // has its head and two words, 10 bytes. It starts at 40, after the headers of 22 and 18.
    const Bytes file = Placeable({Record(0x0324, {32767, 0})});
    farimg::MetafileWalk walk = farimg::WalkMetafileFile(file.data(), file.size());
    char text[256];
    farimg::DescribeMetafileFault(walk, text, sizeof text);
    EXPECT_EQ(std::string("record 0x0324 at byte 40: its counts need 131076 bytes, the record holds 10"), text);
    // 60000 must be read as unsigned: as a signed word it would be -5536, and the text would name
    // the wrong object.
    const Bytes select = Placeable({Record(0x012D, {60000})});
    walk = farimg::WalkMetafileFile(select.data(), select.size());
    farimg::DescribeMetafileFault(walk, text, sizeof text);
    EXPECT_EQ(std::string("record 0x012D at byte 40: object 60000 of a table of 4"), text);
}

}  // namespace
