// The frame layer: frame files in the temporary folder, the frame cache, and
// the cursor handles made from the frames, through the library's core.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/ani_builder.h"
#include "support/files.h"
#include "support/full_disk.h"
#include "ani/ani_fixture.h"
#include "ani/ani_frames.h"
#include "ani/ani_walk.h"
#include "ani/frame_cache.h"
#include "ani/icon_frame.h"
#include "farimg.h"
#include "frame/bytes.h"

namespace {

using namespace ani_test;

DWORD ReadPath(const std::string& path) { return ReadANI(0, path.c_str()); }

std::vector<std::string> Names(const std::string& base, int count) {
    std::vector<std::string> names;
    char name[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "%s%04d.cur", base.c_str(), i);
        names.push_back(name);
    }
    return names;
}

TEST(FrameFiles, OneFilePerIconChunkNamedByCounterHoldingTheChunkData) {
    const Bytes a = Cursor32(1, 1, 40), b = Cat({Cursor32(2, 2, 41), {0x99}});
    // The folder as given with and without its final backslash names the same files.
    for (const char* tail : {"", "\\", "\\\\"}) {
        SCOPED_TRACE(std::string("pathTemp ending with '") + tail + "'");
        AniSetting setting;
        setting.Registry().SetString("", "pathTemp", setting.Out() + tail);
        std::string path = setting.WriteAni("walk.cursor.ani", Riff({Anih(3, 3), Fram({a, b, a})}));
        ASSERT_EQ(3u, ReadPath(path));
        EXPECT_EQ(Names("walk.cursor", 3), setting.OutFiles());
        EXPECT_EQ(a, setting.OutFile("walk.cursor0000.cur"));
        EXPECT_EQ(b, setting.OutFile("walk.cursor0001.cur")) << "the pad byte is not part of the frame";
        EXPECT_EQ(a, setting.OutFile("walk.cursor0002.cur")) << "a duplicate gets its own file";
        EXPECT_EQ(1u, CachedCopies(a)) << "the duplicate adds no record";
        EXPECT_EQ(1u, CachedCopies(b));
    }
}

TEST(FrameFiles, ReadingAgainRewritesTheSameNamesAndAddsNoRecord) {
    AniSetting setting;
    const Bytes a = Cursor32(1, 1, 42), b = Cursor32(2, 2, 43);
    std::string path = setting.WriteAni("again.ani", Riff({Anih(2, 2), Fram({a, b, a})}));
    ASSERT_EQ(3u, ReadPath(path));
    EXPECT_EQ(1u, CachedCopies(a)) << "two distinct frames, one duplicate";
    EXPECT_EQ(1u, CachedCopies(b));
    const farimg::IconFrame* newest = farimg::FrameCache;
    DeleteFileA((setting.Out() + "\\again0001.cur").c_str());
    ASSERT_EQ(3u, ReadPath(path));
    EXPECT_EQ(Names("again", 3), setting.OutFiles());
    EXPECT_EQ(b, setting.OutFile("again0001.cur"));
    EXPECT_EQ(1u, CachedCopies(a));
    EXPECT_EQ(1u, CachedCopies(b));
    EXPECT_EQ(newest, farimg::FrameCache);
}

TEST(FrameCacheLookup, EqualChecksumAndSizeWithDifferentBytesAreTwoRecords) {
    AniSetting setting;
    Bytes a = Cursor32(1, 1, 44);
    Bytes b = a;
    // Two bytes of the image traded for two others of the same sum.
    std::size_t at = a.size() - 200;
    b[at] = static_cast<std::uint8_t>(a[at] + 1);
    b[at + 1] = static_cast<std::uint8_t>(a[at + 1] - 1);
    ASSERT_NE(a, b);
    ASSERT_EQ(farimg::FrameChecksum(a.data(), static_cast<std::uint32_t>(a.size())),
              farimg::FrameChecksum(b.data(), static_cast<std::uint32_t>(b.size())));
    std::string path = setting.WriteAni("twins.ani", Riff({Anih(4, 4), Fram({a, b, a, b})}));
    ASSERT_EQ(4u, ReadPath(path));
    EXPECT_EQ(1u, CachedCopies(a));
    EXPECT_EQ(1u, CachedCopies(b));
    ASSERT_EQ(4u, farimg::LastAniSteps.count);
    EXPECT_NE(farimg::LastAniSteps.steps[0]->frame, farimg::LastAniSteps.steps[1]->frame);
    EXPECT_EQ(farimg::LastAniSteps.steps[0]->frame, farimg::LastAniSteps.steps[2]->frame);
    EXPECT_EQ(farimg::LastAniSteps.steps[1]->frame, farimg::LastAniSteps.steps[3]->frame);
    // Newest first: b was added after a.
    EXPECT_EQ(farimg::LastAniSteps.steps[1]->frame, farimg::FrameCache);
    EXPECT_EQ(farimg::LastAniSteps.steps[0]->frame, farimg::FrameCache->next);
}

TEST(FrameCacheLookup, ManyRecordsStillFindTheirEqual) {
    // Past the index's first growths, every frame read again finds its record.
    AniSetting setting;
    std::vector<Bytes> frames;
    for (int i = 0; i < 700; ++i) frames.push_back(Cat({U32s({0x00020000, static_cast<std::uint32_t>(i)}), {0}}));
    std::string path = setting.WriteAni("many.ani", Riff({Fram(frames)}));
    ASSERT_EQ(700u, ReadPath(path));
    const farimg::IconFrame* newest = farimg::FrameCache;
    for (const Bytes& f : frames) ASSERT_EQ(1u, CachedCopies(f));
    ASSERT_EQ(700u, ReadPath(path));
    EXPECT_EQ(newest, farimg::FrameCache) << "no record added";
    for (const Bytes& f : frames) ASSERT_EQ(1u, CachedCopies(f));
}

TEST(FrameFiles, UnwritableFolderWritesNothingButFramesAreCached) {
    AniSetting setting;
    setting.Registry().SetString("", "pathTemp", setting.Out() + "\\no such folder");
    std::string path = setting.WriteAni("nowhere.ani", Riff({Anih(2, 2), Fram({Cursor32(1, 1, 45), Cursor32(1, 1, 46)})}));
    EXPECT_EQ(0u, ReadPath(path));
    EXPECT_TRUE(setting.OutFiles().empty());
    EXPECT_EQ(1u, CachedCopies(Cursor32(1, 1, 45)));
    EXPECT_EQ(1u, CachedCopies(Cursor32(1, 1, 46)));
    EXPECT_EQ(2u, farimg::LastAniSteps.count) << "the read went to its end";
}

TEST(FrameFiles, MissingRegistryKeyFailsEveryCachingModeFrame) {
    AniSetting setting;
    const Bytes frame = Cursor32(1, 1, 47);
    std::string path = setting.WriteAni("nokey.ani", Riff({Anih(1, 1), Fram({frame})}));
    setting.Registry().RemoveAll();
    const farimg::IconFrame* newest = farimg::FrameCache;
    EXPECT_EQ(0u, ReadPath(path));
    EXPECT_EQ(0u, ReadOneANI(0, path.c_str(), nullptr));
    EXPECT_TRUE(setting.OutFiles().empty());
    EXPECT_EQ(newest, farimg::FrameCache);
    EXPECT_EQ(0u, CachedCopies(frame));
    // Copy-out mode needs no temporary folder.
    LPBYTE bytes = nullptr;
    EXPECT_EQ(frame.size(), ReadOneANI(0, path.c_str(), &bytes));
    if (bytes) HeapFree(GetProcessHeap(), 0, bytes);
    // A file without frames still reads to its end.
    std::string empty = setting.WriteAni("noframes.ani", Riff({Anih(1, 1)}));
    EXPECT_EQ(0u, ReadPath(empty));
    EXPECT_EQ(1u, farimg::LastAniSteps.count);
}

TEST(FrameFiles, CopyOutLeavesCacheAndCounterAlone) {
    AniSetting setting;
    const Bytes frame = Cursor32(1, 1, 48);
    std::string path = setting.WriteAni("copy.ani", Riff({Anih(1, 1), Fram({frame})}));
    const farimg::IconFrame* newest = farimg::FrameCache;
    LPBYTE bytes = nullptr;
    ASSERT_EQ(frame.size(), ReadOneANI(0, path.c_str(), &bytes));
    EXPECT_EQ(frame, Bytes(bytes, bytes + frame.size()));
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, bytes));
    EXPECT_EQ(newest, farimg::FrameCache);
    EXPECT_EQ(0u, CachedCopies(frame));
    EXPECT_EQ(0u, farimg::FrameFileCounter);
    EXPECT_TRUE(setting.OutFiles().empty());
}

TEST(FrameFiles, PathsLongerThan255CharactersAreSkipped) {
    // The ANI file sits in the output folder; its base name makes the frame
    // file's path exactly 255 characters, then one more.
    AniSetting setting;
    std::size_t folder = setting.Out().size();
    std::size_t fits = 255 - folder - 1 - 8;  // "\", base, "0000.cur"
    for (std::size_t base : {fits, fits + 1}) {
        SCOPED_TRACE(base);
        std::string name(base, 'n');
        std::string path = setting.Out() + "\\" + name + ".ani";
        farimg_test::WriteFileBytes(path, Riff({Anih(1, 1), Fram({Cursor32(1, 1, 49)})}));
        std::size_t files = setting.OutFiles().size();
        DWORD written = ReadPath(path);
        EXPECT_EQ(base == fits ? 1u : 0u, written);
        EXPECT_EQ(files + written, setting.OutFiles().size());
        DeleteFileA(path.c_str());
    }
    char formatted[farimg::kFramePathSize];
    EXPECT_FALSE(farimg::FormatFramePath(std::string(250, 'd').c_str(), "walk.ani", 0, formatted));
    EXPECT_STREQ("", formatted);
}

// On a nearly full disk: a frame file that cannot be written whole is not
// counted, leaves no file (not even a part of itself) and leaves the file of its
// name from an earlier read as it was; its name goes to the next frame, and the
// reader's last error says why.
TEST(FrameFiles, AFileNotWrittenWholeIsNotCounted) {
    // Frames of two pages and of one, for a disk with one page left.
    const Bytes big1 = IconFile(kCursor, {{0, 64, 1, 1, MaskedBitmap(256, 64, 50)}});
    const Bytes big2 = IconFile(kCursor, {{0, 64, 1, 1, MaskedBitmap(256, 64, 51)}});
    const Bytes small = Cursor32(1, 1, 52);
    const Bytes earlier(100, 0xE1);
    ASSERT_GT(big1.size(), 4096u);
    struct Case {
        const char* what;
        std::vector<Bytes> frames;
        bool firstOnly;  // ReadOneANI without a place for the bytes
        DWORD result;
        const Bytes* short0000;  // what short0000.cur holds afterwards
    };
    const Case cases[] = {
        {"no frame fits", {big1, big2}, false, 0, &earlier},
        {"the first does not fit, the second takes its name", {big1, small}, false, 1, &small},
        {"the first frame alone", {big1, small}, true, 0, &earlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        farimg_test::NearlyFullDisk disk("ani", 8192);
        FARIMG_NEED_FULL_DISK(disk);
        ASSERT_TRUE(farimg_test::WriteFileBytes(disk.File("short0000.cur"), earlier));
        ASSERT_LE(disk.FreeBytes(), 4096u);
        AniSetting setting;
        setting.Registry().SetString("", "pathTemp", disk.Folder());
        std::string path = setting.WriteAni("short.ani", Riff({Anih(2, 2), Fram(c.frames)}));
        SetLastError(0);
        DWORD result = c.firstOnly ? ReadOneANI(0, path.c_str(), nullptr) : ReadPath(path);
        DWORD error = GetLastError();
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), error) << "the reader says why";
        EXPECT_EQ(std::vector<std::string>{"short0000.cur"}, farimg_test::ListFolder(disk.Folder()))
            << "no part of a frame is left";
        EXPECT_EQ(*c.short0000, farimg_test::ReadFileBytes(disk.File("short0000.cur")));
        EXPECT_EQ(1u, CachedCopies(c.frames[0])) << "the frame is still cached";
        if (!c.firstOnly) { EXPECT_EQ(1u, CachedCopies(c.frames[1])); }
    }
}

TEST(FrameFiles, LastErrorIsZeroWhenEveryFrameFileIsWritten) {
    AniSetting setting;
    std::string path = setting.WriteAni("fine.ani", Riff({Anih(1, 1), Fram({Cursor32(1, 1, 53)})}));
    SetLastError(ERROR_DISK_FULL);
    EXPECT_EQ(1u, ReadPath(path));
    EXPECT_EQ(0u, GetLastError());
    SetLastError(ERROR_DISK_FULL);
    EXPECT_EQ(0u, ReadOneANI(0, path.c_str(), nullptr));
    EXPECT_EQ(0u, GetLastError());
    // A name too long for the frame file is not written either, and says so.
    std::string name(255 - setting.Out().size() - 1 - 8 + 1, 'n');  // one more than the frame file's name allows
    std::string longPath = setting.Out() + "\\" + name + ".ani";
    ASSERT_TRUE(farimg_test::WriteFileBytes(longPath, Riff({Anih(1, 1), Fram({Cursor32(1, 1, 53)})})));
    EXPECT_EQ(0u, ReadPath(longPath));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE), GetLastError());
    DeleteFileA(longPath.c_str());
}

// The cursor made for a frame read on its own.
struct CursorCase {
    const char* what;
    Bytes frame;
    bool handle;  // a cursor or icon handle is made
    std::uint16_t hotX, hotY;  // on the record
    BOOL isIcon;
    // On the handle, when it differs: CreateIconFromResource makes the cursor at
    // the system's cursor size (32 x 32 here), scaling an image of another size
    // and its hot spot with it.
    int handleHotX = -1, handleHotY = -1;
};

Bytes Padded(Bytes b, std::size_t size) {
    b.resize(size, 0);
    return b;
}

// A cursor whose single image lies at `offset`, the frame being `size` bytes.
Bytes CursorImageAt(std::uint32_t offset, std::size_t size, std::uint8_t seed) {
    Bytes image = MaskedBitmap(32, 32, seed);
    Bytes frame = IconFile(kCursor, {{32, 32, 4, 5, image, offset}});
    frame.resize(offset > frame.size() ? offset : frame.size(), 0);
    frame.resize(frame.size() > size ? frame.size() : size, 0);
    if (offset + image.size() <= frame.size()) std::copy(image.begin(), image.end(), frame.begin() + offset);
    return Padded(frame, size);
}

// The image the system would prefer lies beyond what the identifier can name.
Bytes CursorBeyondAndBelow() {
    Bytes small = MaskedBitmap(32, 32, 71);
    Bytes frame = IconFile(kCursor, {{32, 32, 4, 5, small, 65600}, {48, 48, 20, 18, MaskedBitmap(48, 48, 71)}});
    frame.resize(65600, 0);
    frame.insert(frame.end(), small.begin(), small.end());
    return frame;
}

const CursorCase kCursorCases[] = {
    {"single-image cursor", Cursor32(5, 7, 60), true, 5, 7, FALSE},
    {"cursor of 48 and 32 pixels: the 32-pixel image is chosen",
     IconFile(kCursor, {{48, 48, 20, 18, MaskedBitmap(48, 48, 61)}, {32, 32, 13, 12, MaskedBitmap(32, 32, 61)}}), true,
     13, 12, FALSE},
    {"cursor of 32 and 48 pixels",
     IconFile(kCursor, {{32, 32, 9, 10, MaskedBitmap(32, 32, 62)}, {48, 48, 20, 18, MaskedBitmap(48, 48, 62)}}), true,
     9, 10, FALSE},
    {"icon of 32 pixels", IconFile(kIcon, {{32, 32, 1, 1, MaskedBitmap(32, 32, 63)}}), true, 16, 16, TRUE},
    {"icon of 16 and 32 pixels",
     IconFile(kIcon, {{16, 16, 1, 1, MaskedBitmap(16, 16, 64)}, {32, 32, 1, 1, MaskedBitmap(32, 32, 64)}}), true, 16,
     16, TRUE},
    // The identifier cannot name 65,558; its low 16 bits (22) would be the image
    // of another offset.
    {"image at offset 65,558", CursorImageAt(65558, 66000, 65), false, 0, 0, FALSE},
    {"32-pixel image at 65,600 and a 48-pixel one below: the one below is used", CursorBeyondAndBelow(), true, 20,
     18, FALSE, 13, 12},
    {"image offset beyond the frame", CursorImageAt(5000, 400, 66), false, 0, 0, FALSE},
    {"image offset 0", IconFile(kCursor, {{32, 32, 4, 5, MaskedBitmap(32, 32, 67), 0}}), false, 0, 0, FALSE},
    {"image offset 2 leaves no room for the hot spot",
     IconFile(kCursor, {{32, 32, 4, 5, MaskedBitmap(32, 32, 68), 2}}), false, 0, 0, FALSE},
    {"frame shorter than its directory", Cut(IconFile(kCursor, {{32, 32, 4, 5, MaskedBitmap(32, 32, 69)},
                                                                {32, 32, 4, 5, MaskedBitmap(32, 32, 69)},
                                                                {32, 32, 4, 5, MaskedBitmap(32, 32, 69)}}),
                                             30),
     false, 0, 0, FALSE},
    {"no entries", U32s({0x00020000, 0x0000AAAA}), false, 0, 0, FALSE},
    {"five bytes", Bytes{0, 0, 2, 0, 1}, false, 0, 0, FALSE},
};

TEST(FrameCursors, HotSpotOfTheChosenImageOnRecordAndHandle) {
    AniSetting setting;
    for (const CursorCase& c : kCursorCases) {
        SCOPED_TRACE(c.what);
        std::string path = setting.WriteAni("cursor.ani", Riff({Fram({c.frame})}));
        ASSERT_EQ(1u, ReadPath(path));
        const farimg::IconFrame* record = farimg::FrameCache;
        ASSERT_NE(nullptr, record);
        ASSERT_EQ(c.frame.size(), record->chunkSize) << "the frame read is the newest record";
        EXPECT_EQ(0, std::memcmp(farimg::FrameBytes(record), c.frame.data(), c.frame.size()))
            << "the stored bytes are unchanged";
        EXPECT_EQ(c.handle, record->cursor != nullptr);
        EXPECT_EQ(c.hotX, record->hotSpotX);
        EXPECT_EQ(c.hotY, record->hotSpotY);
        if (!record->cursor) continue;
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(static_cast<HICON>(record->cursor), &info));
        EXPECT_EQ(c.isIcon, info.fIcon);
        EXPECT_EQ(c.handleHotX < 0 ? c.hotX : c.handleHotX, static_cast<int>(info.xHotspot));
        EXPECT_EQ(c.handleHotY < 0 ? c.hotY : c.handleHotY, static_cast<int>(info.yHotspot));
        if (info.hbmMask) DeleteObject(info.hbmMask);
        if (info.hbmColor) DeleteObject(info.hbmColor);
    }
}

TEST(FrameCursors, OneHandlePerDistinctFrame) {
    AniSetting setting;
    const Bytes frame = Cursor32(6, 6, 70);
    std::string first = setting.WriteAni("one.ani", Riff({Fram({frame, frame})}));
    std::string second = setting.WriteAni("two.ani", Riff({Fram({frame})}));
    ASSERT_EQ(2u, ReadPath(first));
    const farimg::IconFrame* record = farimg::FrameCache;
    void* cursor = record->cursor;
    ASSERT_NE(nullptr, cursor);
    ASSERT_EQ(1u, ReadPath(second));
    EXPECT_EQ(record, farimg::FrameCache);
    EXPECT_EQ(cursor, farimg::FrameCache->cursor);
}

// ---- what the system reads of a frame's image ------------------------------------

Bytes WithU32(Bytes b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
}

Bytes WithU16(Bytes b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    return b;
}

// A 32 x 32 two-colour image with a 12-byte header (3-byte colours).
Bytes CoreBitmap() {
    Bytes b = Cat({U32s({12}), {32, 0, 64, 0, 1, 0, 1, 0}, {0, 0, 0, 0xFF, 0xFF, 0xFF}});
    for (int i = 0; i < 128; ++i) b.push_back(static_cast<std::uint8_t>(i * 37));
    b.insert(b.end(), 128, 0);
    return b;
}

// An animated cursor as a frame's image, its chunks running past the frame's end.
Bytes NestedAnimationCut() {
    Bytes directory = IconFile(kCursor, {{32, 32, 1, 1, Bytes{}, 22, 308}});
    return ChunkSized("RIFF", 0x10000,
                      Cat({Text("ACON"), Anih(1, 1),
                           ChunkSized("LIST", 0x10000, Cat({Text("fram"), ChunkSized("icon", 0x10000, directory)}))}));
}

int ChooseByDisplay(void*, std::uint8_t* directory, bool icon) { return LookupIconIdFromDirectory(directory, icon); }

// The block handed to the system as the library hands it, but ending where a
// page that cannot be read begins: a read past its end faults.
HICON CursorFromBlockAtPageEnd(const std::uint8_t* block, std::uint32_t length, bool icon) {
    const std::size_t page = 4096, pages = (length + page - 1) / page + 1;
    auto* base = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, pages * page, MEM_COMMIT, PAGE_READWRITE));
    if (!base) return nullptr;
    DWORD old = 0;
    VirtualProtect(base + (pages - 1) * page, page, PAGE_NOACCESS, &old);
    std::uint8_t* at = base + (pages - 1) * page - length;
    std::memcpy(at, block, length);
    HICON handle = CreateIconFromResourceEx(at, length, icon, 0x30000, 0, 0, LR_DEFAULTSIZE);
    VirtualFree(base, 0, MEM_RELEASE);
    return handle;
}

struct ImageCase {
    std::string what;
    Bytes frame;
    farimg::ImageCheck check;
};

// A frame's image goes to the system only when it holds all the system reads
// of it: the case's check, and a cursor handle exactly for the usable ones.
// Wine, given the refused ones: a height of 0, 1 or -1 or a width of 0 ends the
// process (division by zero); an image of 1 to 3 bytes, or a nested animated
// cursor cut short, is read past its end; a negative width or height gives a
// cursor with a negated hot spot; bit counts 0 and 2 give a cursor of nothing.
TEST(FrameImages, OnlyImagesHoldingAllTheSystemReadsAreHandedOver) {
    AniSetting setting;
    const Bytes real = farimg_test::ReadFileBytes(farimg_test::CorpusFile("cur/pillow_deerstalker.cur"));
    ASSERT_EQ(4286u, real.size());
    // Its one 32 x 32 image of 32 bits lies at 22: header fields at 22 + n.
    const std::size_t image = 22, size = real.size();
    Bytes bitFields = WithU32(real, image + 16, 3);
    const Bytes masks = U32s({0x00FF0000, 0x0000FF00, 0x000000FF});
    bitFields.insert(bitFields.begin() + image + 40, masks.begin(), masks.end());
    // A cursor frame of PNG images: the first frame of a corpus file.
    LPBYTE first = nullptr;
    DWORD firstLength =
        ReadOneANI(0, farimg_test::CorpusFile("ani/bibata_classic_left_ptr_watch_out.ani").c_str(), &first);
    ASSERT_NE(nullptr, first);
    const Bytes pngFrame(first, first + firstLength);
    HeapFree(GetProcessHeap(), 0, first);
    const std::uint32_t pngAt = farimg::ReadU32(pngFrame.data() + 18);
    const Bytes png(pngFrame.begin() + pngAt, pngFrame.end());

    using farimg::ImageCheck;
    const std::vector<ImageCase> cases = {
        {"the corpus cursor", real, ImageCheck::Usable},
        {"height 0", WithU32(real, image + 8, 0), ImageCheck::NoColourRow},
        {"height 1", WithU32(real, image + 8, 1), ImageCheck::NoColourRow},
        {"height -1", WithU32(real, image + 8, 0xFFFFFFFFu), ImageCheck::NoColourRow},
        {"height -64", WithU32(real, image + 8, static_cast<std::uint32_t>(-64)), ImageCheck::NoColourRow},
        {"width 0", WithU32(real, image + 4, 0), ImageCheck::NoColourRow},
        {"width -32", WithU32(real, image + 4, static_cast<std::uint32_t>(-32)), ImageCheck::NoColourRow},
        {"height 2: one colour row", IconFile(kCursor, {{32, 1, 4, 5, MaskedBitmap(32, 1, 80)}}), ImageCheck::Usable},
        {"image 1 byte before the frame's end", WithU32(real, 18, static_cast<std::uint32_t>(size - 1)),
         ImageCheck::TooShort},
        {"image 2 bytes before the frame's end", WithU32(real, 18, static_cast<std::uint32_t>(size - 2)),
         ImageCheck::TooShort},
        {"image 3 bytes before the frame's end", WithU32(real, 18, static_cast<std::uint32_t>(size - 3)),
         ImageCheck::TooShort},
        {"1-byte image", IconFile(kCursor, {{32, 32, 4, 5, Bytes{40}}}), ImageCheck::TooShort},
        {"header cut", Cut(real, image + 39), ImageCheck::HeaderCut},
        {"mask one byte short", Cut(real, size - 1), ImageCheck::BitmapsCut},
        {"colour table cut", Cut(IconFile(kCursor, {{32, 32, 4, 5, MaskedBitmap(32, 32, 81)}}), image + 44),
         ImageCheck::BitmapsCut},
        {"nested animated cursor cut by the frame's end", IconFile(kIcon, {{32, 32, 1, 1, NestedAnimationCut()}}),
         ImageCheck::NestedAnimation},
        {"hot spot whose bytes spell RIFF", Cursor32(0x4952, 0x4646, 82), ImageCheck::NestedAnimation},
        {"bit count 0", WithU16(real, image + 14, 0), ImageCheck::BitCount},
        {"bit count 2", WithU16(real, image + 14, 2), ImageCheck::BitCount},
        {"RLE8 rows", WithU32(WithU16(real, image + 14, 8), image + 16, 1), ImageCheck::Compression},
        {"header size 20", WithU32(real, image, 20), ImageCheck::HeaderSize},
        {"12-byte header", IconFile(kCursor, {{32, 32, 4, 5, CoreBitmap()}}), ImageCheck::Usable},
        {"bit fields after the header", bitFields, ImageCheck::Usable},
        {"bit fields cut", Cut(bitFields, size), ImageCheck::BitmapsCut},
        {"PNG images", pngFrame, ImageCheck::Usable},
        {"PNG without its whole IHDR", IconFile(kCursor, {{24, 24, 1, 1, Cut(png, 32)}}), ImageCheck::PngHeadCut},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const bool usable = c.check == ImageCheck::Usable;
        farimg::CursorPlan plan{};
        std::uint8_t* block = farimg::MakeCursorBlock(c.frame.data(), static_cast<std::uint32_t>(c.frame.size()),
                                                      farimg::ImageChooser{nullptr, ChooseByDisplay}, &plan);
        EXPECT_EQ(usable, block != nullptr);
        EXPECT_STREQ(farimg::ImageCheckText(c.check), farimg::ImageCheckText(plan.image));
        if (block) {
            HICON handle = CursorFromBlockAtPageEnd(block, plan.length, plan.icon);
            EXPECT_NE(nullptr, handle) << "the system makes a cursor of the block alone";
            if (handle) DestroyCursor(handle);
            std::free(block);
        }
        std::string path = setting.WriteAni("image.ani", Riff({Anih(1, 1), Fram({c.frame})}));
        ASSERT_EQ(1u, ReadPath(path));
        ASSERT_EQ(1u, farimg::LastAniSteps.count);
        const farimg::IconFrame* record = farimg::LastAniSteps.steps[0]->frame;
        ASSERT_NE(nullptr, record);
        ASSERT_EQ(c.frame.size(), record->chunkSize);
        EXPECT_EQ(usable, record->cursor != nullptr);
    }
}

// The directory handed to the system, entry by entry.
TEST(ResourceDirectory, EntriesOfIconsAndCursors) {
    Bytes cursor = IconFile(kCursor, {{48, 40, 20, 18, Bytes(10, 1), 0x12345}, {0, 32, 3, 4, Bytes(6, 2), 0x100}});
    Bytes dir(farimg::ResourceDirectorySize(2), 0xCC);
    std::uint16_t named = 0;
    farimg::BuildResourceDirectory(cursor.data(), dir.data(), &named);
    EXPECT_EQ(1u, named) << "the image at 0x12345 cannot be named";
    const Bytes expectedCursor = {
        0, 0, 2, 0, 1, 0,         // head, counting the entries the system may choose
        0, 0, 32, 0, 0, 0, 0, 0,  // width, height (16-bit), planes 0, bit count 0
        6, 0, 0, 0, 0x00, 0x01,   // bytes in resource, identifier 0x100
    };
    EXPECT_EQ(expectedCursor, Cut(dir, expectedCursor.size()));

    Bytes icon = IconFile(kIcon, {{16, 24, 1, 32, Bytes(9, 1)}});
    icon[6 + 2] = 16;  // colour count
    Bytes iconDir(farimg::ResourceDirectorySize(1));
    farimg::BuildResourceDirectory(icon.data(), iconDir.data(), &named);
    EXPECT_EQ(1u, named);
    const Bytes expectedIcon = {0, 0, 1, 0, 1, 0, 16, 24, 16, 0, 0, 0, 0, 0, 9, 0, 0, 0, 22, 0};
    EXPECT_EQ(expectedIcon, iconDir);
}

TEST(FrameChecksumSum, IsTheByteSumModulo2To32) {
    EXPECT_EQ(0u, farimg::FrameChecksum(nullptr, 0));
    const std::uint8_t bytes[] = {0xFF, 0x01, 0x80};
    EXPECT_EQ(0x180u, farimg::FrameChecksum(bytes, 3));
}

}  // namespace
