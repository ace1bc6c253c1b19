// The frame layer: frame files in the temporary folder, the frame cache, and
// the cursor handles made from the frames, through the library's core.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/ani_builder.h"
#include "ani/ani_fixture.h"
#include "ani/ani_frames.h"
#include "ani/ani_walk.h"
#include "ani/frame_cache.h"
#include "ani/icon_frame.h"
#include "farimg.h"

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

#ifdef ANI_FULL_DISK_DIR
TEST(FrameFiles, AFileNotWrittenWholeIsNotCounted) {
    // The folder's "short0000.cur" is a link to /dev/full: it opens, and every
    // write to it fails for want of space.
    const char kLink[] = ANI_FULL_DISK_DIR "\\short0000.cur";
    HANDLE probe = CreateFileA(kLink, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, probe) << "the link must open, error " << GetLastError();
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(probe, "x", 1, &written, nullptr) && written == 1) << "the link must refuse bytes";
    CloseHandle(probe);

    AniSetting setting;
    setting.Registry().SetString("", "pathTemp", ANI_FULL_DISK_DIR);
    std::string path = setting.WriteAni("short.ani", Riff({Anih(2, 2), Fram({Cursor32(1, 1, 50), Cursor32(1, 1, 51)})}));
    EXPECT_EQ(0u, ReadPath(path)) << "both frames went to short0000.cur and neither was written";
    EXPECT_EQ(1u, CachedCopies(Cursor32(1, 1, 50)));
    EXPECT_EQ(1u, CachedCopies(Cursor32(1, 1, 51)));
    // Wine 8: GetFileAttributesA fails on a link to a device, so the file is
    // looked for by opening it.
    probe = CreateFileA(kLink, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, probe) << "the file is not removed";
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
}
#endif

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
