// BMP files written by SaveDIB and SaveDIB_fromLPBI, and RIFF palette files
// written by WriteDIBPalette, checked byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/dib_builder.h"
#include "support/files.h"
#include "support/full_disk.h"
#include "support/library.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::Bytes;
using farimg_test::DibHandle;
using farimg_test::FileExists;
using farimg_test::InfoHeader;
using farimg_test::MakeCoreDib;
using farimg_test::MakeInfoDib;
using farimg_test::ReadFileBytes;
using farimg_test::TempFolder;
using farimg_test::U16At;
using farimg_test::U32At;
using farimg_test::WriteFileBytes;

// The two BMP writers share one contract for DIBs with a 40-byte header; each
// case runs through both. `dib` is updated to what the caller's memory holds after.
enum class Writer { FromHandle, FromPointer };

// `error`, when given, receives the thread's last error as the writer left it.
WORD Save(Writer writer, Bytes* dib, const std::string& path, DWORD* error = nullptr) {
    // The pointer writer works on the caller's bytes in place, so whatever it changes is already
    // in `*dib` and nothing has to be copied back.
    if (writer == Writer::FromPointer) {
        WORD status = FARIMG(SaveDIB_fromLPBI)(reinterpret_cast<LPBITMAPINFOHEADER>(dib->data()), path.c_str());
        if (error) *error = GetLastError();
        return status;
    }
    // The handle writer gets its own global block filled from `*dib`; its changes reach the caller
    // only through the copy back at the end of this function.
    DibHandle handle(*dib);
    WORD status = FARIMG(SaveDIB)(handle.Get(), path.c_str());
    // The last error has to be taken before the lock check and the copy back, because those calls
    // into the system may overwrite it.
    if (error) *error = GetLastError();
    EXPECT_EQ(0u, GlobalFlags(handle.Get()) & GMEM_LOCKCOUNT) << "SaveDIB left the DIB locked";
    Bytes after = handle.Contents();
    // A global block may be larger than the size asked for. Cutting the copy to the original
    // length lets the tests compare whole DIBs with `==`.
    after.resize(dib->size());
    *dib = after;
    return status;
}

const char* Name(Writer w) { return w == Writer::FromHandle ? "SaveDIB" : "SaveDIB_fromLPBI"; }

// One DIB and the file expected from it. `n` is header, masks or table, and pixels together,
// without the 14-byte file header; `offBits` counts that file header but not the pixels. For 4
// bits at 10 x 10, a row is ((4 * 10 + 31) / 32) * 4 = 8 bytes, so the image is 80; the table is
// 16 * 4 = 64; `n` is 40 + 64 + 80 = 184 and `offBits` is 14 + 40 + 64 = 118.
struct BmpCase {
    const char* what;
    InfoHeader header;
    std::uint32_t colours;     // entries stored after the header
    // After a 40-byte header with BI_BITFIELDS this also counts the 12 bytes of masks, which is
    // why it is then 12 more than `sizeImageAfter`.
    std::uint32_t pixelBytes;  // bytes stored after the table
    std::uint32_t n;           // DIB bytes written
    std::uint32_t offBits;
    // The biSizeImage expected in the file and in the caller's memory: the computed row bytes for
    // uncompressed images, the value already there for RLE, PNG and JPEG.
    std::uint32_t sizeImageAfter;
    // Kept last with a default so that the rows for plain 40-byte headers can leave it out.
    std::uint32_t headerSize = 40;  // a larger information header: zeros after offset 40
};

using farimg_test::WithHeaderSize;

// The defaults describe an uncompressed DIB whose biSizeImage is 0 and whose biClrUsed of 0 stands
// for the full table of its bit count.
InfoHeader Header(std::int32_t w, std::int32_t h, std::uint16_t bits, std::uint32_t compression = BI_RGB,
                  std::uint32_t sizeImage = 0, std::uint32_t clrUsed = 0) {
    return farimg_test::MakeInfoHeader(w, h, bits, compression, sizeImage, clrUsed);
}

// The widths are chosen so that row padding matters. At 1 bit, 33 pixels are one more than a
// 32-bit unit holds, so a row takes 8 bytes and two rows 16; at 8 bits, 13 pixels are padded to
// 16. The RLE4 row would come to 80 bytes if sized from its dimensions, so an expected 500 shows
// that the header's own value was used.
const BmpCase kBmpCases[] = {
    {"4 bits 10 x 10", Header(10, 10, 4), 16, 80, 184, 118, 80},
    {"24 bits 3 x 2", Header(3, 2, 24), 0, 24, 64, 54, 24},
    {"RLE4, biSizeImage 500 used unchanged", Header(10, 10, 4, BI_RLE4, 500), 16, 500, 604, 118, 500},
    {"RLE8, biSizeImage 37", Header(7, 3, 8, BI_RLE8, 37), 256, 37, 40 + 1024 + 37, 1078, 37},
    {"stale biSizeImage replaced", Header(3, 2, 24, BI_RGB, 9999), 0, 24, 64, 54, 24},
    {"1 bit 33 x 2", Header(33, 2, 1), 2, 16, 64, 62, 16},
    {"8 bits, clrUsed 17", Header(13, 2, 8, BI_RGB, 0, 17), 17, 32, 40 + 68 + 32, 14 + 40 + 68, 32},
    // The three masks after a 40-byte header are written, the pixels after them.
    {"32 bits bitfields", Header(2, 2, 32, BI_BITFIELDS), 0, 12 + 16, 40 + 12 + 16, 66, 16},
    {"16 bits bitfields 3 x 1", Header(3, 1, 16, BI_BITFIELDS), 0, 12 + 8, 40 + 12 + 8, 66, 8},
    // The system reads 256 entries of a table whose biClrUsed says 0x4000; the
    // rows follow them.
    {"8 bits 16 x 16, clrUsed 0x4000", Header(16, 16, 8, BI_RGB, 0, 0x4000), 256, 256, 40 + 1024 + 256, 1078, 256},
    {"4 bits 2 x 2, clrUsed 300", Header(2, 2, 4, BI_RGB, 0, 300), 16, 8, 40 + 64 + 8, 118, 8},
    // V4 and V5 headers: the whole header, masks inside it.
    {"V4 32 bits bitfields", Header(2, 2, 32, BI_BITFIELDS), 0, 16, 108 + 16, 14 + 108, 16, 108},
    {"V5 24 bits", Header(3, 2, 24), 0, 24, 124 + 24, 14 + 124, 24, 124},
    {"V5 8 bits, clrUsed 17", Header(13, 2, 8, BI_RGB, 0, 17), 17, 32, 124 + 68 + 32, 14 + 124 + 68, 32, 124},
    // Embedded pictures: biSizeImage bytes, never sized as rows.
    {"PNG, biSizeImage 37", Header(5, 5, 0, BI_PNG, 37), 0, 37, 40 + 37, 54, 37},
    {"JPEG at 24 bits, biSizeImage 9", Header(500, 500, 24, BI_JPEG, 9), 0, 9, 40 + 9, 54, 9},
    // Top-down rows: sized by |height|, the negative height kept.
    {"24 bits 3 x -2 (top-down)", Header(3, -2, 24), 0, 24, 64, 54, 24},
    {"8 bits 5 x -3 (top-down)", Header(5, -3, 8), 256, 24, 40 + 1024 + 24, 1078, 24},
};

// Cases of a table, each run through both writers, in a temporary folder.
template <typename Case>
class ThroughBothWriters : public ::testing::TestWithParam<std::tuple<Case, Writer>> {
protected:
    // GoogleTest builds a new fixture object for each test, so cases can reuse the same file name
    // without seeing each other's output.
    TempFolder temp_;
};

using BmpWriters = ThroughBothWriters<BmpCase>;

// Builds the DIB, works out separately what the file and the caller's memory must hold, saves once
// and compares both. The two expectations differ when biClrUsed exceeds the stored table: the file
// gets the reduced count while the caller's header keeps its own.
TEST_P(BmpWriters, FileIsHeaderThenFirstNBytesOfTheDib) {
    const BmpCase& c = std::get<0>(GetParam());
    Writer writer = std::get<1>(GetParam());
    Bytes dib = WithHeaderSize(MakeInfoDib(c.header, c.colours, c.pixelBytes), c.headerSize);
    Bytes expectedDib = dib;
    // Offset 20 is biSizeImage, the one field a successful save may change in the caller's DIB.
    std::memcpy(&expectedDib[20], &c.sizeImageAfter, 4);
    std::string path = temp_.File("out.bmp");

    // The file names the entries it holds: a larger biClrUsed is not copied.
    Bytes expectedFileDib = expectedDib;
    // Offset 32 is biClrUsed. A value of 0x4000 at 8 bits becomes 256 in the file and 300 at 4
    // bits becomes 16, while 17 with 17 stored entries stays, as does 0.
    if (U32At(expectedFileDib, 32) > c.colours) std::memcpy(&expectedFileDib[32], &c.colours, 4);
    ASSERT_EQ(0u, Save(writer, &dib, path)) << c.what << " via " << Name(writer);

    Bytes file = ReadFileBytes(path);
    // This must stop the test on a mismatch, since the checks below index into the file and slice
    // it by `n`.
    ASSERT_EQ(14 + c.n, file.size()) << c.what;
    EXPECT_EQ('B', file[0]);
    EXPECT_EQ('M', file[1]);
    EXPECT_EQ(14 + c.n, U32At(file, 2)) << "file size field";
    EXPECT_EQ(0u, U16At(file, 6)) << "reserved";
    EXPECT_EQ(0u, U16At(file, 8)) << "reserved";
    EXPECT_EQ(c.offBits, U32At(file, 10)) << "pixel offset";
    // File offset 14 is where the DIB begins, so this covers header, masks or table, and pixels in
    // one comparison.
    EXPECT_EQ(Bytes(expectedFileDib.begin(), expectedFileDib.begin() + c.n), Bytes(file.begin() + 14, file.end()))
        << c.what << ": DIB bytes";
    EXPECT_EQ(c.sizeImageAfter, U32At(dib, 20)) << "biSizeImage in the caller's DIB";
    EXPECT_EQ(expectedDib, dib) << "only biSizeImage may change in the caller's DIB";
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpWriters,
                         ::testing::Combine(::testing::ValuesIn(kBmpCases),
                                            ::testing::Values(Writer::FromHandle, Writer::FromPointer)));

// A DIB placed so that its last byte is the last byte of a committed page and the
// next page is inaccessible: any read beyond the DIB faults.
class GuardedDib {
public:
    // Rounds the DIB up to whole pages and adds one for the guard. With 4096-byte pages, a 64-byte
    // DIB takes one page plus the guard and starts at offset 4032, ending exactly where the guard
    // begins. Because the start depends on the length, only a length that is a multiple of 4
    // leaves the header aligned to 4 bytes.
    explicit GuardedDib(const Bytes& bytes) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        std::size_t pages = (bytes.size() + info.dwPageSize - 1) / info.dwPageSize;
        base_ = static_cast<std::uint8_t*>(
            VirtualAlloc(nullptr, (pages + 1) * info.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        // Only the extra last page loses access; the pages before it must stay writable for the
        // copy below.
        VirtualProtect(base_ + pages * info.dwPageSize, info.dwPageSize, PAGE_NOACCESS, &old);
        dib_ = base_ + pages * info.dwPageSize - bytes.size();
        std::memcpy(dib_, bytes.data(), bytes.size());
    }
    // MEM_RELEASE accepts only the address VirtualAlloc returned, with size 0, which is why
    // `base_` is kept beside `dib_`.
    ~GuardedDib() { VirtualFree(base_, 0, MEM_RELEASE); }
    LPBITMAPINFOHEADER Get() const { return reinterpret_cast<LPBITMAPINFOHEADER>(dib_); }

private:
    std::uint8_t* base_;
    std::uint8_t* dib_;
};

// Uses only the pointer writer, which is given no block size and has to rely on the header. A
// negative height taken as unsigned would ask for a huge image and run into the guard page.
TEST(BmpWritersTopDown, NeverReadBeyondTheDib) {
    TempFolder temp;
    const InfoHeader kHeaders[] = {Header(3, -2, 24), Header(7, -5, 8), Header(1, -1, 1)};
    for (const InfoHeader& h : kHeaders) {
        // Gives 256 entries at 8 bits, 2 at 1 bit and none at 24 bits, matching a biClrUsed of 0.
        std::uint32_t colours = h.bitCount <= 8 ? 1u << h.bitCount : 0;
        std::uint32_t rows = static_cast<std::uint32_t>(-h.height);
        // Rows are padded to 4 bytes: 7 pixels at 8 bits give ((56 + 31) / 32) * 4 = 8, and five
        // rows make 40.
        std::uint32_t image = ((h.bitCount * h.width + 31) / 32) * 4 * rows;
        GuardedDib dib(MakeInfoDib(h, colours, image));
        std::string path = temp.File("top-down.bmp");
        ASSERT_EQ(0u, FARIMG(SaveDIB_fromLPBI)(dib.Get(), path.c_str()));
        Bytes file = ReadFileBytes(path);
        EXPECT_EQ(14 + 40 + 4 * colours + image, file.size()) << h.width << " x " << h.height;
        // Offset 22 is the 14-byte file header plus biHeight at offset 8 of the DIB header.
        EXPECT_EQ(static_cast<std::uint32_t>(h.height), U32At(file, 22)) << "negative height kept";
    }
    // 2^31 rows: more than 4 GiB, which the system refuses too; nothing is read.
    GuardedDib tall(MakeInfoDib(Header(4, INT32_MIN, 24), 0, 0));
    std::string path = temp.File("tall.bmp");
    // The block is a bare 40-byte header ending at the guard page, so reading a single pixel byte
    // would fault. Rows of 12 bytes times 2^31 make 24 GiB, and the positive counterpart of
    // INT32_MIN does not fit in a signed 32-bit integer.
    EXPECT_EQ(4u, FARIMG(SaveDIB_fromLPBI)(tall.Get(), path.c_str()));
    EXPECT_FALSE(FileExists(path));
}

// The tests here tell apart four results of SaveDIB: 0 for saved, 20 for a null handle, 3 for a
// block that cannot be locked, and 4 for a refused DIB or a failed write.
TEST(SaveDIB, NullHandleGives20AndTouchesNoFile) {
    TempFolder temp;
    std::string path = temp.File("null.bmp");
    EXPECT_EQ(20u, FARIMG(SaveDIB)(nullptr, path.c_str()));
    EXPECT_FALSE(FileExists(path));
}

TEST(SaveDIB, HandleThatCannotBeLockedGives3AndLeavesExistingFile) {
    TempFolder temp;
    std::string path = temp.File("kept.bmp");
    const Bytes kOld = {'o', 'l', 'd'};
    ASSERT_TRUE(WriteFileBytes(path, kOld));
    // The block must be moveable: its handle then stays valid without memory behind it, whereas a
    // fixed block's handle is the memory's own address.
    HGLOBAL discarded = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 64);
    ASSERT_NE(nullptr, discarded);
    discarded = GlobalDiscard(discarded);
    ASSERT_NE(nullptr, discarded);
    // Checks the precondition first; if the block could be locked, the result 3 below would not be
    // about locking.
    ASSERT_EQ(nullptr, GlobalLock(discarded)) << "a discarded block should not lock";

    EXPECT_EQ(3u, FARIMG(SaveDIB)(discarded, path.c_str()));
    EXPECT_EQ(kOld, ReadFileBytes(path));
    std::string fresh = temp.File("fresh.bmp");
    EXPECT_EQ(3u, FARIMG(SaveDIB)(discarded, fresh.c_str()));
    EXPECT_FALSE(FileExists(fresh));
    // Discarding frees the memory but not the handle, which still has to be released.
    GlobalFree(discarded);
}

class BmpWriterFailures : public ::testing::TestWithParam<Writer> {
protected:
    TempFolder temp_;
};

TEST_P(BmpWriterFailures, CoreHeaderOrEmptyV5Gives4AndLeavesExistingFile) {
    Writer writer = GetParam();
    const Bytes kOld = {'k', 'e', 'e', 'p'};
    std::string existing = temp_.File("existing.bmp");
    std::string absent = temp_.File("absent.bmp");
    ASSERT_TRUE(WriteFileBytes(existing, kOld));
    // One DIB has the 12-byte core header; the other states a size of 124 and is zero elsewhere,
    // so its width, height and bit count are all 0.
    Bytes headers[] = {MakeCoreDib(10, 10, 24, 0, 320), [] {
                           Bytes v5(124 + 16, 0);
                           v5[0] = 124;
                           return v5;
                       }()};
    for (Bytes& dib : headers) {
        Bytes before = dib;
        EXPECT_EQ(4u, Save(writer, &dib, existing)) << Name(writer) << ", header " << U32At(dib, 0);
        EXPECT_EQ(kOld, ReadFileBytes(existing));
        EXPECT_EQ(4u, Save(writer, &dib, absent));
        EXPECT_FALSE(FileExists(absent));
        EXPECT_EQ(before, dib) << "the DIB was changed";
    }
}

TEST_P(BmpWriterFailures, UncreatableFileGives4) {
    Writer writer = GetParam();
    // A successful save would replace the stale 9999 with 24. Finding 9999 still there shows that
    // the field is not updated when the save fails.
    Bytes dib = MakeInfoDib(Header(3, 2, 24, BI_RGB, 9999), 0, 24);
    Bytes before = dib;
    std::string path = temp_.File("no such folder\\out.bmp");
    EXPECT_EQ(4u, Save(writer, &dib, path)) << Name(writer);
    EXPECT_EQ(before, dib) << "a DIB that was not saved is left as it was";
}

// Every write to /dev/full fails (the disk is full): the file is created, its
// bytes are refused, and the writers must not call that a success.
TEST_P(BmpWriterFailures, RefusedWritesGive4) {
    // Under Wine, drive Z: is by default the Unix root, which makes this path the device
    // /dev/full.
    const char kFull[] = "Z:\\dev\\full";
    // The probe confirms both halves of the setup, that opening succeeds and writing fails;
    // otherwise a result of 4 could come from a failed open, which another test covers.
    HANDLE probe = CreateFileA(kFull, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, probe) << "the platform should open /dev/full for writing";
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(probe, "x", 1, &written, nullptr)) << "writes to /dev/full should fail";
    CloseHandle(probe);

    Writer writer = GetParam();
    Bytes dib = MakeInfoDib(Header(3, 2, 24), 0, 24);
    EXPECT_EQ(4u, Save(writer, &dib, kFull)) << Name(writer);
}

TEST_P(BmpWriterFailures, ExistingFileIsReplacedWhole) {
    Writer writer = GetParam();
    std::string path = temp_.File("replaced.bmp");
    // The old file is longer than the new one, so a writer that did not cut it would leave 5000
    // bytes instead of 14 + 40 + 24 = 78.
    ASSERT_TRUE(WriteFileBytes(path, Bytes(5000, 0xAB)));
    Bytes dib = MakeInfoDib(Header(3, 2, 24), 0, 24);
    EXPECT_EQ(0u, Save(writer, &dib, path));
    EXPECT_EQ(78u, ReadFileBytes(path).size());
}

INSTANTIATE_TEST_SUITE_P(Both, BmpWriterFailures, ::testing::Values(Writer::FromHandle, Writer::FromPointer));

// ---- WriteDIBPalette ---------------------------------------------------------

struct PaletteCase {
    const char* what;
    Bytes dib;
    // The entries expected in the palette file, which may be fewer than biClrUsed.
    std::uint32_t entries;
};

// The bit count limits the table only up to 8 bits: 300 at 4 bits is cut to 16, while 300 at 24
// bits is kept whole. With no table at all the expected file still exists, holding 0 entries.
std::vector<PaletteCase> PaletteCases() {
    return {
        {"16 colours", MakeInfoDib(Header(4, 4, 4), 16, 8), 16},
        {"256 colours", MakeInfoDib(Header(4, 4, 8), 256, 16), 256},
        {"2 colours", MakeInfoDib(Header(4, 4, 1), 2, 16), 2},
        {"24 bits, no table", MakeInfoDib(Header(4, 4, 24), 0, 48), 0},
        {"clrUsed 17", MakeInfoDib(Header(4, 4, 8, BI_RGB, 0, 17), 17, 16), 17},
        {"clrUsed 300 on 24 bits", MakeInfoDib(Header(1, 1, 24, BI_RGB, 0, 300), 300, 4), 300},
        // The entries the system reads: no more than the bit count indexes.
        {"8 bits, clrUsed 0x4000", MakeInfoDib(Header(4, 4, 8, BI_RGB, 0, 0x4000), 256, 16), 256},
        {"4 bits, clrUsed 300", MakeInfoDib(Header(2, 2, 4, BI_RGB, 0, 300), 16, 8), 16},
        // After a V4 header, and after the masks of a 40-byte bit-field header.
        {"V4 header, 8 bits", WithHeaderSize(MakeInfoDib(Header(4, 4, 8), 256, 16), 108), 256},
        {"16 bits bitfields, clrUsed 2", [] {
             // The builder puts the table straight after the header, so inserting 12 bytes at
             // offset 40 moves it to 52. The 0xEE filler would show up as colours if the masks
             // were read as entries.
             Bytes dib = MakeInfoDib(Header(1, 1, 16, BI_BITFIELDS, 0, 2), 2, 4);
             dib.insert(dib.begin() + 40, 12, 0xEE);  // the masks
             return dib;
         }(), 2},
    };
}

class PaletteFiles : public ::testing::TestWithParam<PaletteCase> {
protected:
    TempFolder temp_;
};

// Entries start at offset 24 and 4 closing bytes follow them. For 16 entries the file has 92
// bytes, the RIFF size is 84 (all after its first 8 bytes) and the chunk size is 72 (all after
// offset 20). WriteDIBPalette's outcome is judged by the file alone.
TEST_P(PaletteFiles, RiffLayoutAndEntriesInRgbOrder) {
    const PaletteCase& c = GetParam();
    DibHandle dib(c.dib);
    std::string path = temp_.File("out.pal");
    FARIMG(WriteDIBPalette)(dib.Get(), path.c_str());
    EXPECT_EQ(0u, GlobalFlags(dib.Get()) & GMEM_LOCKCOUNT) << "left the DIB locked";

    Bytes file = ReadFileBytes(path);
    std::uint32_t k = c.entries;
    ASSERT_EQ(4 * k + 28, file.size()) << c.what;
    EXPECT_EQ("RIFF", farimg_test::TextAt(file, 0, 4));
    EXPECT_EQ(4 * k + 20, U32At(file, 4)) << "RIFF size";
    EXPECT_EQ("PAL ", farimg_test::TextAt(file, 8, 4));
    EXPECT_EQ("data", farimg_test::TextAt(file, 12, 4));
    EXPECT_EQ(4 * k + 8, U32At(file, 16)) << "chunk size";
    EXPECT_EQ(0x0300u, U16At(file, 20)) << "version";
    EXPECT_EQ(k, U16At(file, 22)) << "entries";
    // The pattern wraps at a byte: entry 100 is stored with blue 100, green 200 and red 300 - 256
    // = 44, and the file must hold 44, 200, 100, 0.
    for (std::uint32_t i = 0; i < k; ++i) {
        // Stored in the DIB as blue i, green 2i, red 3i, reserved 0xFF.
        const std::uint8_t expected[4] = {static_cast<std::uint8_t>(3 * i), static_cast<std::uint8_t>(2 * i),
                                          static_cast<std::uint8_t>(i), 0};
        ASSERT_EQ(0, std::memcmp(expected, &file[24 + 4 * i], 4)) << c.what << ", entry " << i;
    }
    EXPECT_EQ(0u, U32At(file, 24 + 4 * k)) << "closing bytes";
    EXPECT_EQ(c.dib, dib.Contents()) << "the DIB was changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, PaletteFiles, ::testing::ValuesIn(PaletteCases()));

TEST(WriteDIBPalette, EntryBytesAreReorderedAndReservedDropped) {
    TempFolder temp;
    Bytes dib = MakeInfoDib(Header(1, 1, 1), 2, 4);
    const std::uint8_t kEntry[4] = {0x10, 0x20, 0x30, 0xFF};  // blue, green, red, reserved
    // Offset 40 is the first table entry. Four different values reveal any swap of channels, and a
    // reserved byte of 0xFF shows whether it is copied instead of written as 0.
    std::memcpy(&dib[40], kEntry, 4);
    DibHandle handle(dib);
    std::string path = temp.File("entry.pal");
    FARIMG(WriteDIBPalette)(handle.Get(), path.c_str());
    Bytes file = ReadFileBytes(path);
    ASSERT_EQ(36u, file.size());
    EXPECT_EQ((Bytes{0x30, 0x20, 0x10, 0x00}), Bytes(file.begin() + 24, file.begin() + 28));
}

// A core header is 12 bytes long and its entries are 3 bytes without a reserved one. Reading them
// in steps of 4 would go wrong from entry 1, whose blue would be taken from its green byte.
TEST(WriteDIBPalette, CoreHeaderEntriesAreReadAsTriples) {
    TempFolder temp;
    Bytes dib = MakeCoreDib(2, 2, 4, 16, 8);
    DibHandle handle(dib);
    std::string path = temp.File("core.pal");
    FARIMG(WriteDIBPalette)(handle.Get(), path.c_str());
    Bytes file = ReadFileBytes(path);
    ASSERT_EQ(4u * 16 + 28, file.size());
    for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint8_t expected[4] = {static_cast<std::uint8_t>(3 * i), static_cast<std::uint8_t>(2 * i),
                                          static_cast<std::uint8_t>(i), 0};
        ASSERT_EQ(0, std::memcmp(expected, &file[24 + 4 * i], 4)) << "entry " << i;
    }
}

TEST(WriteDIBPalette, NullHandleOrUnopenableFileWritesNothing) {
    TempFolder temp;
    std::string path = temp.File("null.pal");
    FARIMG(WriteDIBPalette)(nullptr, path.c_str());
    EXPECT_FALSE(FileExists(path));

    DibHandle dib(MakeInfoDib(Header(4, 4, 4), 16, 8));
    FARIMG(WriteDIBPalette)(dib.Get(), temp.File("missing\\x.pal").c_str());
    // The block must be unlocked on the failure path too, when the palette file could not be
    // opened.
    EXPECT_EQ(0u, GlobalFlags(dib.Get()) & GMEM_LOCKCOUNT) << "left the DIB locked";
    EXPECT_TRUE(temp.List().empty());
}

// ---- DIBs the writers refuse -------------------------------------------------

// A V5 header naming an embedded colour profile: the writers do not carry it.
Bytes WithProfile(Bytes dib) {
    // The header has to grow first: in a 40-byte header, offset 56 already lies in the table or
    // pixels, while in the 124-byte one it is the colour space field.
    dib = WithHeaderSize(dib, 124);
    const std::uint8_t kEmbedded[4] = {'D', 'E', 'B', 'M'};  // 'MBED' as stored
    std::memcpy(&dib[56], kEmbedded, 4);
    return dib;
}

struct RefusedCase {
    const char* what;
    Bytes dib;
};

// Each DIB breaks one rule. RLE and PNG data cannot be sized from width and height, so a
// biSizeImage of 0 leaves the length unknown. At 24 bits the bit count does not cap the table, so
// 16384 is refused, although the same count at 8 bits is cut to 256 and saved.
std::vector<RefusedCase> RefusedCases() {
    return {
        {"0 wide", MakeInfoDib(Header(0, 4, 24), 0, 16)},
        {"0 high", MakeInfoDib(Header(4, 0, 24), 0, 16)},
        {"2 bits", MakeInfoDib(Header(4, 4, 2), 4, 16)},
        {"RLE8 without biSizeImage", MakeInfoDib(Header(4, 4, 8, BI_RLE8, 0), 256, 16)},
        {"PNG without biSizeImage", MakeInfoDib(Header(4, 4, 0, BI_PNG, 0), 0, 16)},
        {"24 bits, clrUsed 16384", MakeInfoDib(Header(1, 1, 24, BI_RGB, 0, 16384), 0, 4)},
        {"V5 with an embedded profile", WithProfile(MakeInfoDib(Header(3, 2, 24), 0, 24))},
        {"64-byte header", WithHeaderSize(MakeInfoDib(Header(3, 2, 24), 0, 24), 64)},
    };
}

using RefusedDibs = ThroughBothWriters<RefusedCase>;

// ERROR_INVALID_DATA separates a refused DIB from a file that could not be written, since both
// return 4.
TEST_P(RefusedDibs, Give4AndLeaveFilesAsTheyWere) {
    const RefusedCase& c = std::get<0>(GetParam());
    Writer writer = std::get<1>(GetParam());
    const Bytes kOld = {'k', 'e', 'e', 'p'};
    std::string existing = temp_.File("existing.bmp");
    ASSERT_TRUE(WriteFileBytes(existing, kOld));
    // The parameter is shared and const, while Save writes into the bytes it is given, so each run
    // works on its own copy.
    Bytes dib = c.dib;
    DWORD error = 0;
    EXPECT_EQ(4u, Save(writer, &dib, existing, &error)) << c.what << " via " << Name(writer);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA), error) << c.what;
    EXPECT_EQ(kOld, ReadFileBytes(existing)) << c.what;
    EXPECT_EQ(4u, Save(writer, &dib, temp_.File("absent.bmp"))) << c.what;
    // Comparing the whole folder listing also catches a leftover file under some other name, not
    // just absent.bmp.
    EXPECT_EQ(std::vector<std::string>{"existing.bmp"}, temp_.List()) << c.what;
    EXPECT_EQ(c.dib, dib) << c.what << ": the DIB was changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedDibs,
                         ::testing::Combine(::testing::ValuesIn(RefusedCases()),
                                            ::testing::Values(Writer::FromHandle, Writer::FromPointer)));

// A block smaller than its header says: SaveDIB knows the block's size and
// writes nothing of what lies beyond it; WriteDIBPalette reads no table past it.
TEST(SaveDIB, BlockShorterThanItsDibGives4) {
    TempFolder temp;
    Bytes whole = MakeInfoDib(Header(16, 16, 8), 256, 256);
    // The whole DIB is 1320 bytes. The cuts lack one pixel byte (1319), end inside the table
    // (1040) and end inside the header (39).
    const std::size_t kCuts[] = {40 + 1024 + 255, 40 + 1000, 39};
    for (std::size_t cut : kCuts) {
        DibHandle dib(Bytes(whole.begin(), whole.begin() + cut));
        std::string path = temp.File("short.bmp");
        EXPECT_EQ(4u, FARIMG(SaveDIB)(dib.Get(), path.c_str())) << cut << " bytes";
        EXPECT_FALSE(FileExists(path)) << cut;
        std::string pal = temp.File("short.pal");
        FARIMG(WriteDIBPalette)(dib.Get(), pal.c_str());
        // A palette needs only the header and the table, so the 1319-byte block still yields one;
        // 1040 and 39 bytes do not.
        EXPECT_EQ(cut > 40 + 1024, FileExists(pal)) << cut << " bytes: the table is 1064 bytes from the start";
        // Without this, the palette from the first cut would still exist when the next cuts check
        // that none was written.
        DeleteFileA(pal.c_str());
    }
}

// ---- A full disk ---------------------------------------------------------------

// Every write is checked: on a disk without room the writers report the
// failure, the system's error stays the last error, no partial file is left and
// a file that was there is kept as it was.
class FullDisk : public ::testing::TestWithParam<Writer> {};

TEST_P(FullDisk, BmpWritersLeaveNoPartialFileAndKeepTheOldOne) {
    farimg_test::NearlyFullDisk disk("dib", 16 * 1024);
    FARIMG_NEED_FULL_DISK(disk);
    Writer writer = GetParam();
    const Bytes kOld(100, 0x4F);
    std::string existing = disk.File("existing.bmp");
    ASSERT_TRUE(WriteFileBytes(existing, kOld));
    for (const std::string& path : {existing, disk.File("new.bmp")}) {
        Bytes dib = MakeInfoDib(Header(200, 100, 24), 0, 60000);  // 60,054 bytes: more than the room
        // The header starts with biSizeImage 0, so a writer that stored 60000 before failing would
        // be caught by the comparison.
        Bytes before = dib;
        DWORD error = 0;
        EXPECT_EQ(4u, Save(writer, &dib, path, &error)) << Name(writer) << " " << path;
        // Removing the partial file happens after the failed write, and its own system calls must
        // not replace the error the caller sees.
        EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), error) << path;
        EXPECT_EQ(before, dib) << "a DIB that was not saved is left as it was";
    }
    EXPECT_EQ(kOld, ReadFileBytes(existing));
    EXPECT_EQ(std::vector<std::string>{"existing.bmp"}, farimg_test::ListFolder(disk.Folder()));
}

INSTANTIATE_TEST_SUITE_P(Both, FullDisk, ::testing::Values(Writer::FromHandle, Writer::FromPointer));

TEST(FullDiskPalette, LeavesNoPartialFileAndKeepsTheOldOne) {
    farimg_test::NearlyFullDisk disk("dib", 16 * 1024);
    FARIMG_NEED_FULL_DISK(disk);
    const Bytes kOld(100, 0x50);
    std::string existing = disk.File("existing.pal");
    ASSERT_TRUE(WriteFileBytes(existing, kOld));
    // 16383 entries: a palette file of 65,560 bytes.
    DibHandle dib(MakeInfoDib(Header(1, 1, 24, BI_RGB, 0, 16383), 16383, 4));
    for (const std::string& path : {existing, disk.File("new.pal")}) {
        // The tests take no status from WriteDIBPalette, so the last error is what reports the
        // failure. Clearing it keeps ERROR_DISK_FULL from the first path from passing for the
        // second.
        SetLastError(ERROR_SUCCESS);
        FARIMG(WriteDIBPalette)(dib.Get(), path.c_str());
        EXPECT_EQ(ERROR_DISK_FULL, GetLastError()) << path;
    }
    // The old palette must survive with its content, and the listing below must show neither
    // new.pal nor a temporary file.
    EXPECT_EQ(kOld, ReadFileBytes(existing));
    EXPECT_EQ(std::vector<std::string>{"existing.pal"}, farimg_test::ListFolder(disk.Folder()));
}

}  // namespace
