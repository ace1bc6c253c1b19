// The chunk walk of ReadANI and ReadOneANI, as the host sees it: results, and
// the frame files left in the temporary folder, for each shape of file.
#include <gtest/gtest.h>

#include <string>

#include "support/ani_builder.h"
#include "ani/ani_fixture.h"
#include "support/library.h"

namespace {

using namespace ani_test;

const Bytes kF1 = Cursor32(1, 2, 1);
const Bytes kF2 = Cursor32(3, 4, 2);
// Frames of odd length: a cursor file with one trailing byte.
const Bytes kOdd1 = Cat({Cursor32(5, 6, 3), {0xEE}});
const Bytes kOdd2 = Cat({Cursor32(7, 8, 4), {0xDD}});
const std::uint32_t kF1Length = static_cast<std::uint32_t>(kF1.size());

Bytes Repeat(std::uint8_t value, std::size_t n) { return Bytes(n, value); }

struct WalkCase {
    const char* what;
    Bytes file;
    DWORD readAni;      // ReadANI's result
    std::size_t files;  // frame files ReadANI leaves
    DWORD readOne;      // ReadOneANI's result with a place for the bytes
};

const Bytes kWellFormed = Riff({Anih(2, 2), Fram({kF1, kF2})});

const WalkCase kWalkCases[] = {
    {"well formed, ending at a chunk boundary", kWellFormed, 2, 2, kF1Length},
    {"head not RIFF", Riff({Anih(2, 2), Fram({kF1, kF2})}, "ACON", "RIFX"), 0, 0, 0},
    {"form type not ACON", Riff({Anih(2, 2), Fram({kF1, kF2})}, "ACOX"), 0, 0, 0},
    {"file shorter than its head", Cut(kWellFormed, 10), 0, 0, 0},
    {"empty file", Bytes(), 0, 0, 0},
    {"flags bit 0 clear", Riff({Anih(2, 2, 10, 2), Fram({kF1, kF2})}), 0, 0, 0},
    {"frame count 0", Riff({Anih(0, 2), Fram({kF1, kF2})}), 0, 0, 0},
    {"ending inside a skipped chunk",
     Riff({Anih(2, 2), Fram({kF1, kF2}), ChunkSized("junk", 100, Repeat(7, 10))}), 2, 2, kF1Length},
    {"ending inside an icon chunk's data", Cut(kWellFormed, kWellFormed.size() - 10), 0, 1, kF1Length},
    {"ending inside a fram list, between sub-chunks",
     Riff({Anih(2, 2), ChunkSized("LIST", 4 + 8 + kF1Length + 100, Cat({Text("fram"), Icon(kF1)}))}), 0, 1,
     kF1Length},
    {"ending inside an INFO list",
     Riff({Anih(1, 1), Fram({kF1}), ChunkSized("LIST", 100, Cat({Text("INFO"), Chunk("INAM", Text("abcd"))}))}), 0,
     1, kF1Length},
    {"ending inside the anih data", Riff({ChunkSized("anih", 36, Cut(AnihData({}), 20))}), 0, 0, 0},
    {"ending inside a list type", Riff({Anih(1, 1), ChunkSized("LIST", 100, Text("fr"))}), 0, 0, 0},
    {"no anih", Riff({Fram({kF1, kF2})}), 2, 2, kF1Length},
    {"frame list before anih", Riff({Fram({kF1}), Anih(1, 1)}), 1, 1, kF1Length},
    {"seq after the frame list", Riff({Anih(2, 2), Fram({kF1, kF2}), Chunk("seq ", U32s({1, 0}))}), 2, 2,
     kF1Length},
    {"200-byte INAM", Riff({List("INFO", {Chunk("INAM", Repeat('t', 200))}), Anih(1, 1), Fram({kF1})}), 1, 1,
     kF1Length},
    {"INAM larger than what is left of its list",
     Riff({ChunkSized("LIST", 4 + 8 + 10, Cat({Text("INFO"), ChunkSized("INAM", 50, Repeat('t', 10))})),
           Anih(1, 1), Fram({kF1})}),
     0, 0, 0},
    {"IART larger than what is left of its list",
     Riff({ChunkSized("LIST", 4 + 8 + 10, Cat({Text("INFO"), ChunkSized("IART", 12, Repeat('a', 10))})),
           Anih(1, 1), Fram({kF1})}),
     0, 0, 0},
    {"rate before anih", Riff({Chunk("rate", U32s({5})), Anih(1, 1), Fram({kF1})}), 0, 0, 0},
    {"seq before anih", Riff({Chunk("seq ", U32s({0})), Anih(1, 1), Fram({kF1})}), 0, 0, 0},
    {"empty rate before anih", Riff({Chunk("rate", {}), Anih(1, 1), Fram({kF1})}), 1, 1, kF1Length},
    {"empty seq before anih", Riff({Chunk("seq ", {}), Anih(1, 1), Fram({kF1})}), 1, 1, kF1Length},
    {"odd sizes with their pad bytes, at top level and in lists",
     Riff({Chunk("junk", Repeat(1, 3)),
           List("INFO", {Chunk("IART", Text("odd a")), Chunk("ISFT", Repeat(2, 7)), Chunk("INAM", Text("odd"))}),
           Anih(3, 3), List("fram", {Icon(kOdd1), Chunk("xtra", Repeat(3, 1)), Icon(kF1), Icon(kOdd2)})}),
     3, 3, static_cast<DWORD>(kOdd1.size())},
    {"unknown chunks and lists",
     Riff({Chunk("fact", U32s({1, 2})), List("zzzz", {Icon(kF2)}), Anih(1, 1), List("INFO", {}), Fram({kF1})}), 1,
     1, kF1Length},
    {"anih larger than 36 bytes", Riff({Chunk("anih", Cat({AnihData({}), U32s({7, 8})})), Fram({kF1})}), 1, 1,
     kF1Length},
    {"rate and seq larger than their tables",
     Riff({Anih(2, 2), Chunk("rate", U32s({1, 2, 3, 4, 5})), Chunk("seq ", U32s({0, 1, 0, 1})), Fram({kF1, kF2})}),
     2, 2, kF1Length},
    {"rate and seq with a step count of 0",
     Riff({Anih(1, 0), Chunk("rate", U32s({1})), Chunk("seq ", U32s({0})), Fram({kF1})}), 1, 1, kF1Length},
    {"negative step count", Riff({Anih(1, -5), Fram({kF1})}), 1, 1, kF1Length},
    // 12 x S overflows 32 bits for both; 0x15555556 x 12 wraps to 8.
    {"step count 0x7FFFFFFF", Riff({Anih(1, 0x7FFFFFFF), Fram({kF1})}), 0, 0, 0},
    {"step count 0x15555556", Riff({Anih(1, 0x15555556), Fram({kF1})}), 0, 0, 0},
    // Tables that could be allocated (12 MB), but for more steps than the file
    // has bytes: refused like tables that cannot be, so a short file cannot
    // make the reader allocate without bound.
    {"step count above the file's size", Riff({Anih(1, 1000000), Fram({kF1})}), 0, 0, 0},
    {"icon chunk larger than the address space", Riff({Anih(1, 1), List("fram", {ChunkSized("icon", 0xFFFFFFF0u, kF1)})}),
     0, 0, 0},
    {"icon chunk larger than the rest of the file",
     Riff({Anih(1, 1), List("fram", {ChunkSized("icon", 0x01000000u, kF1)})}), 0, 0, 0},
    {"lists without an icon chunk", Riff({Anih(1, 1), List("fram", {Chunk("junk", Repeat(0, 4))})}), 0, 0, 1},
    // A chunk that is stepped over moves on by its padded size in 32 bits: for a
    // size of 0xFFFFFFFF that is 0, and its data is read as the chunks after it.
    {"skipped chunk of size 0xFFFFFFFF", Riff({Anih(1, 1), ChunkSized("junk", 0xFFFFFFFFu, Fram({kF1}))}), 1, 1,
     kF1Length},
    {"skipped sub-chunk of size 0xFFFFFFFF",
     Riff({Anih(1, 1), List("fram", {ChunkSized("junk", 0xFFFFFFFFu, {}), Icon(kF1)})}), 1, 1, kF1Length},
    // A chunk whose data is read moves on past all of it: nothing follows.
    {"anih of size 0xFFFFFFFF", Riff({ChunkSized("anih", 0xFFFFFFFFu, Cat({AnihData({}), Fram({kF1})}))}), 0, 0, 1},
};

TEST(AniWalk, ResultsAndFrameFilesByShapeOfFile) {
    for (const WalkCase& c : kWalkCases) {
        SCOPED_TRACE(c.what);
        AniSetting setting;
        std::string path = setting.WriteAni("case.ani", c.file);
        EXPECT_EQ(c.readAni, FARIMG(ReadANI)(0, path.c_str())) << "ReadANI";
        EXPECT_EQ(c.files, setting.OutFiles().size()) << "frame files";

        LPBYTE bytes = nullptr;
        DWORD length = FARIMG(ReadOneANI)(0, path.c_str(), &bytes);
        EXPECT_EQ(c.readOne, length) << "ReadOneANI";
        if (bytes) {
            EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, bytes));
        }
        EXPECT_EQ(c.files, setting.OutFiles().size()) << "ReadOneANI with a place wrote a frame file";
    }
}

TEST(AniWalk, MissingFileYieldsZero) {
    AniSetting setting;
    std::string path = setting.Temp().File("absent.ani");
    EXPECT_EQ(0u, FARIMG(ReadANI)(0, path.c_str()));
    LPBYTE bytes = nullptr;
    EXPECT_EQ(0u, FARIMG(ReadOneANI)(0, path.c_str(), &bytes));
    EXPECT_EQ(nullptr, bytes);
}

TEST(AniWalk, FileIsNotSharedWhileRead) {
    // The reader opens with no sharing: a file another program holds open for
    // writing cannot be read, and yields 0.
    AniSetting setting;
    std::string path = setting.WriteAni("held.ani", kWellFormed);
    HANDLE held = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(0u, FARIMG(ReadANI)(0, path.c_str()));
    CloseHandle(held);
    EXPECT_EQ(2u, FARIMG(ReadANI)(0, path.c_str()));
}

TEST(ReadOneAni, CopyIsTheFirstIconChunkFromTheProcessHeap) {
    AniSetting setting;
    // The first frame of the first fram list, after an unknown list holding an icon.
    std::string path = setting.WriteAni("copy.ani", Riff({List("zzzz", {Icon(kF2)}), Anih(2, 2), Fram({kOdd1, kF1})}));
    LPBYTE bytes = nullptr;
    DWORD length = FARIMG(ReadOneANI)(0, path.c_str(), &bytes);
    ASSERT_EQ(kOdd1.size(), length);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(kOdd1, Bytes(bytes, bytes + length));
    EXPECT_EQ(static_cast<SIZE_T>(length), HeapSize(GetProcessHeap(), 0, bytes)) << "not a process-heap block";
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, bytes));
    EXPECT_TRUE(setting.OutFiles().empty()) << "copy-out mode writes no frame file";
}

TEST(ReadOneAni, WithoutAPlaceWritesTheFirstFrameFile) {
    AniSetting setting;
    std::string path = setting.WriteAni("first.ani", Riff({Anih(2, 2), Fram({kF2, kF1})}));
    EXPECT_EQ(0u, FARIMG(ReadOneANI)(0, path.c_str(), nullptr));
    ASSERT_EQ(std::vector<std::string>{"first0000.cur"}, setting.OutFiles());
    EXPECT_EQ(kF2, setting.OutFile("first0000.cur"));
}

TEST(ReadOneAni, NoIconChunkYieldsOne) {
    AniSetting setting;
    std::string path = setting.WriteAni("none.ani", Riff({Anih(1, 1), List("fram", {}), List("INFO", {})}));
    LPBYTE bytes = nullptr;
    EXPECT_EQ(1u, FARIMG(ReadOneANI)(0, path.c_str(), &bytes));
    EXPECT_EQ(nullptr, bytes);
    EXPECT_EQ(1u, FARIMG(ReadOneANI)(0, path.c_str(), nullptr));
}

}  // namespace
