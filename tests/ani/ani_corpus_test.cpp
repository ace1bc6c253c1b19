// Real ANI, CUR and ICO files read as their structure says (tests/corpus/
// SOURCES.md lists their chunks and directory entries).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/ani_builder.h"
#include "ani/ani_fixture.h"
#include "ani/ani_walk.h"
#include "farimg.h"
#include "support/files.h"

namespace {

using namespace ani_test;
using farimg_test::CorpusFile;

struct CorpusAni {
    const char* file;
    const char* base;
    DWORD readAni;       // frame files counted, 0 for a failed read
    std::size_t files;   // frame files left
    DWORD firstLength;   // ReadOneANI with a place: the first icon chunk's size
    std::uint32_t steps; // step records of the read
    const char* title;   // the INAM bytes with their terminator, or null
    const char* author;
};

const CorpusAni kCorpusAnis[] = {
    {"ani/anifileextractor_test.ani", "anifileextractor_test", 4, 4, 4286, 20, nullptr, nullptr},
    {"ani/imhex_ani.compatibility.ani", "imhex_ani.compatibility", 4, 4, 2238, 6, "Alien97 move cursor",
     "(P)1997 by Tony Varnas"},
    {"ani/hachoir_angle-bear-48x48.ani", "hachoir_angle-bear-48x48", 4, 4, 7358, 4, "Angel Bear", nullptr},
    {"ani/gdkpixbuf_test-animation.ani", "gdkpixbuf_test-animation", 18, 18, 13942, 18, nullptr, nullptr},
    // The fram list's size is 32 bytes short: the last icon runs past the list,
    // `remaining` wraps, and the walk then looks for a sub-chunk at the end of
    // the file, which fails the read after all four frame files are written.
    {"ani/imhex_ani.ani", "imhex_ani", 0, 4, 13942, 0, nullptr, nullptr},
    // Likewise 16 bytes short; the second "anih" after it is skipped as a
    // sub-chunk, then the file ends inside the list.
    {"ani/gdkpixbuf_CVE-2022-48622.ani", "gdkpixbuf_CVE-2022-48622", 0, 2, 13942, 0, nullptr, nullptr},
    {"ani/bibata_oil_progress_src.ani", "bibata_oil_progress_src", 45, 45, 4286, 46, nullptr, nullptr},
    // 60 five-image cursors of PNG images, 31 of them odd-sized with a pad byte;
    // the first icon chunk is 13,766 bytes.
    {"ani/bibata_classic_left_ptr_watch_out.ani", "bibata_classic_left_ptr_watch_out", 60, 60, 13766, 60, nullptr,
     nullptr},
};

TEST(CorpusAni, ReadAsTheirChunksSay) {
    for (const CorpusAni& c : kCorpusAnis) {
        SCOPED_TRACE(c.file);
        AniSetting setting;
        std::string path = CorpusFile(c.file);
        Bytes original = farimg_test::ReadFileBytes(path);
        ASSERT_FALSE(original.empty());
        std::memset(farimg::AniTitle, 0, sizeof farimg::AniTitle);
        std::memset(farimg::AniAuthor, 0, sizeof farimg::AniAuthor);

        EXPECT_EQ(c.readAni, ReadANI(0, path.c_str()));
        std::vector<std::string> files = setting.OutFiles();
        ASSERT_EQ(c.files, files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            char name[300];
            std::snprintf(name, sizeof name, "%s%04u.cur", c.base, static_cast<unsigned>(i));
            EXPECT_EQ(name, files[i]);
        }
        EXPECT_EQ(c.steps, farimg::LastAniSteps.count);
        if (c.title) { EXPECT_STREQ(c.title, farimg::AniTitle); }
        if (c.author) { EXPECT_STREQ(c.author, farimg::AniAuthor); }

        LPBYTE bytes = nullptr;
        DWORD length = ReadOneANI(0, path.c_str(), &bytes);
        EXPECT_EQ(c.firstLength, length);
        ASSERT_NE(nullptr, bytes);
        // The copy is the first frame file's bytes, and the file's own bytes.
        EXPECT_EQ(Bytes(bytes, bytes + length), setting.OutFile(files[0]));
        HeapFree(GetProcessHeap(), 0, bytes);
        EXPECT_EQ(original, farimg_test::ReadFileBytes(path)) << "the ANI file is only read";
    }
}

TEST(CorpusAni, AngelBearAuthorAndItsIconFrames) {
    AniSetting setting;
    std::string path = CorpusFile("ani/hachoir_angle-bear-48x48.ani");
    ASSERT_EQ(4u, ReadANI(0, path.c_str()));
    // The 61-byte IART: its first 61 bytes.
    EXPECT_EQ(0, std::memcmp(farimg::AniAuthor, "Copyright ", 10));
    // ICO frames (type 1): the hot spot is (16, 16).
    ASSERT_EQ(4u, farimg::LastAniSteps.count);
    for (std::uint32_t j = 0; j < 4; ++j) {
        const farimg::IconFrame* frame = farimg::LastAniSteps.steps[j]->frame;
        ASSERT_NE(nullptr, frame);
        EXPECT_EQ(16u, frame->hotSpotX);
        EXPECT_EQ(16u, frame->hotSpotY);
        EXPECT_NE(nullptr, frame->cursor);
    }
}

TEST(CorpusAni, SequenceAfterTheFrameListLeavesTheLastStepEmpty) {
    // 46 steps, 45 frames, the seq chunk after the fram list: each step shows
    // frame j as first assigned, and step 45 none.
    AniSetting setting;
    std::string path = CorpusFile("ani/bibata_oil_progress_src.ani");
    ASSERT_EQ(45u, ReadANI(0, path.c_str()));
    ASSERT_EQ(46u, farimg::LastAniSteps.count);
    for (std::uint32_t j = 0; j < 45; ++j) {
        const farimg::IconFrame* frame = farimg::LastAniSteps.steps[j]->frame;
        ASSERT_NE(nullptr, frame) << "step " << j;
        char name[64];
        std::snprintf(name, sizeof name, "bibata_oil_progress_src%04u.cur", j);
        Bytes file = setting.OutFile(name);
        ASSERT_EQ(file.size(), frame->chunkSize) << "step " << j;
        EXPECT_EQ(0, std::memcmp(farimg::FrameBytes(frame), file.data(), file.size())) << "step " << j;
    }
    EXPECT_EQ(nullptr, farimg::LastAniSteps.steps[45]->frame);
}

struct CorpusCursor {
    const char* file;
    std::uint16_t hotX, hotY;  // on the record
    BOOL isIcon;
    // On a cursor handle when it differs: the handle is made at the system's
    // cursor size (32), scaling the chosen image and its hot spot.
    int handleHotX = -1, handleHotY = -1;
};

const CorpusCursor kCorpusCursors[] = {
    {"cur/pillow_deerstalker.cur", 0, 0, FALSE},
    {"cur/bibata_amber_default_src.cur", 8, 5, FALSE},
    // Five sizes, 96 to 24 pixels; the 32- and 24-pixel images lie beyond 65,536,
    // so the system chooses among 96, 64 and 48 for the display's 32: 48.
    {"cur/bibata_classic_X_cursor_out.cur", 20, 18, FALSE, 13, 12},
    {"cur/pillow_python.ico", 16, 16, TRUE},
    {"cur/pillow_hopper_256x256.ico", 16, 16, TRUE},
    {"cur/pillow_black_and_white.ico", 16, 16, TRUE},
    {"cur/gdkpixbuf_bug785447.ico", 16, 16, TRUE},
    {"cur/gdkpixbuf_squares.ico", 16, 16, TRUE},
    {"cur/hachoir_wormux_32x32_16c.ico", 16, 16, TRUE},
    {"cur/small_ico.ico", 16, 16, TRUE},
};

TEST(CorpusCursor, EachFileAsAFrameGivesAHandleWithItsHotSpot) {
    AniSetting setting;
    for (const CorpusCursor& c : kCorpusCursors) {
        SCOPED_TRACE(c.file);
        Bytes frame = farimg_test::ReadFileBytes(CorpusFile(c.file));
        ASSERT_FALSE(frame.empty());
        std::string path = setting.WriteAni("corpus.ani", Riff({Anih(1, 1), Fram({frame})}));
        ASSERT_EQ(1u, ReadANI(0, path.c_str()));
        EXPECT_EQ(frame, setting.OutFile("corpus0000.cur"));
        ASSERT_EQ(1u, farimg::LastAniSteps.count);
        const farimg::IconFrame* record = farimg::LastAniSteps.steps[0]->frame;
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(c.hotX, record->hotSpotX);
        EXPECT_EQ(c.hotY, record->hotSpotY);
        ASSERT_NE(nullptr, record->cursor);
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(static_cast<HICON>(record->cursor), &info));
        EXPECT_EQ(c.isIcon, info.fIcon);
        if (!c.isIcon) {
            EXPECT_EQ(c.handleHotX < 0 ? c.hotX : c.handleHotX, static_cast<int>(info.xHotspot));
            EXPECT_EQ(c.handleHotY < 0 ? c.hotY : c.handleHotY, static_cast<int>(info.yHotspot));
        }
        if (info.hbmMask) DeleteObject(info.hbmMask);
        if (info.hbmColor) DeleteObject(info.hbmColor);
    }
}

}  // namespace
