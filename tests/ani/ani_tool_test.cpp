// farimg.exe ani FILE.ani [--first OUT.cur], run as a user runs it.
#include <gtest/gtest.h>

#include <string>

#include "ani/ani_fixture.h"
#include "support/files.h"
#include "support/full_disk.h"
#include "support/library.h"
#include "support/process.h"

namespace {

using namespace ani_test;

struct ToolRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;  // standard output and error together
};

ToolRun Farimg(const std::string& arguments) {
    farimg_test::ProcessResult r = farimg_test::RunCommandLine("farimg.exe", arguments);
    return {r.started ? r.exitCode : 0xFFFFFFFF, r.out + r.err};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(AniCommand, WritesEveryFrameAndTellsWhereWithTitleAndAuthor) {
    AniSetting setting;
    std::string file = farimg_test::CorpusFile("ani/imhex_ani.compatibility.ani");
    ToolRun run = Farimg("ani \"" + file + "\"");
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run.output, "4 frame file(s) in " + setting.Out())) << run.output;
    EXPECT_TRUE(Has(run.output, "imhex_ani.compatibility0000.cur to imhex_ani.compatibility0003.cur")) << run.output;
    EXPECT_TRUE(Has(run.output, "title:  Alien97 move cursor\r\n") || Has(run.output, "title:  Alien97 move cursor\n"))
        << run.output;
    EXPECT_TRUE(Has(run.output, "author: (P)1997 by Tony Varnas")) << run.output;
    EXPECT_EQ(4u, setting.OutFiles().size());
}

TEST(AniCommand, FirstWritesTheFirstFrameOnly) {
    AniSetting setting;
    std::string file = farimg_test::CorpusFile("ani/anifileextractor_test.ani");
    std::string out = setting.Temp().File("first.cur");
    ToolRun run = Farimg("ani \"" + file + "\" --first \"" + out + "\"");
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run.output, "4286 bytes")) << run.output;
    EXPECT_FALSE(Has(run.output, "title:")) << "the file has no INFO list";
    Bytes written = farimg_test::ReadFileBytes(out);
    Bytes ani = farimg_test::ReadFileBytes(file);
    // The first icon chunk's data follows the first "icon" identifier and size.
    std::string text(ani.begin(), ani.end());
    std::size_t icon = text.find("icon");
    ASSERT_NE(std::string::npos, icon);
    ASSERT_EQ(4286u, written.size());
    EXPECT_EQ(Bytes(ani.begin() + icon + 8, ani.begin() + icon + 8 + 4286), written);
    EXPECT_TRUE(setting.OutFiles().empty()) << "no frame file for --first";
}

// Several files, read one after the other: each result names its file, and one
// that fails makes the exit status 1 without stopping the others.
TEST(AniCommand, SeveralFiles) {
    AniSetting setting;
    std::string first = farimg_test::CorpusFile("ani/imhex_ani.compatibility.ani");
    std::string second = farimg_test::CorpusFile("ani/anifileextractor_test.ani");
    std::string missing = setting.Temp().File("missing.ani");
    farimg_test::ProcessResult r =
        farimg_test::RunProgram("farimg.exe", {"ani", first, missing, second});
    EXPECT_EQ(1u, r.exitCode);
    EXPECT_EQ("farimg: " + missing + ": no such file\n", r.err);
    std::size_t one = r.out.find(first + ": 4 frame file(s) in " + setting.Out());
    std::size_t two = r.out.find(second + ": ");
    EXPECT_EQ(0u, one) << r.out;
    EXPECT_NE(std::string::npos, two) << r.out;
    EXPECT_LT(one, two);
    EXPECT_NE(std::string::npos, r.out.find("anifileextractor_test0000.cur")) << r.out;
    EXPECT_LT(4u, setting.OutFiles().size());
}

TEST(AniCommand, FailuresAndBadOperands) {
    AniSetting setting;
    struct Case {
        std::string arguments;
        DWORD exitCode;
        std::string says;
    };
    std::string missing = setting.Temp().File("missing.ani");
    std::string notAni = setting.WriteAni("not.ani", Text("RIFF\x04\0\0\0WAVE"));
    const Case cases[] = {
        {"ani \"" + missing + "\"", 1, "farimg: " + missing + ": no such file"},
        {"ani \"" + notAni + "\"", 1,
         "no frame file written into " + setting.Out() + ": refused: the file does not begin with a RIFF ACON header"},
        {"ani \"" + notAni + "\" --first x.cur", 1, "not read"},
        {"ani \"" + notAni + "\" --last x.cur", 2, "farimg: ani: unknown option '--last' (it takes --first, --out, --json)"},
        {"ani a b --first x.cur", 2, "farimg: ani: --first OUT.cur takes one FILE.ani, not 2"},
        {"ani --first", 2, "farimg: ani: --first needs a value (--first OUT.cur)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ToolRun run = Farimg(c.arguments);
        EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
        EXPECT_TRUE(Has(run.output, c.says)) << run.output;
    }
    // Without the library's key the frames go into a folder named after the
    // file, in the current folder, and farimg says so.
    setting.Registry().RemoveAll();
    farimg_test::ProcessOptions options;
    options.workingFolder = setting.Temp().Path();
    const std::string file = farimg_test::CorpusFile("ani/imhex_ani.compatibility.ani");
    farimg_test::ProcessResult r = farimg_test::RunProgram("farimg.exe", {"ani", file}, options);
    EXPECT_EQ(0u, r.exitCode) << r.err;
    EXPECT_TRUE(Has(r.err, "HKCU\\Software\\Farandole is missing: the frame files of " + file +
                               " go into the new folder " + setting.Temp().File("imhex_ani.compatibility")))
        << r.err;
    EXPECT_EQ(4u, farimg_test::ListFolder(setting.Temp().File("imhex_ani.compatibility")).size());
}

// On a nearly full disk the tool says which file was not written and why, exits
// 1, and leaves no part of a file: a frame file counted by the library, or
// OUT.cur, which stays as it was when it existed.
TEST(AniCommand, FullDiskNamesTheFileNotWrittenAndWhy) {
    const Bytes big = IconFile(kCursor, {{0, 64, 1, 1, MaskedBitmap(256, 64, 90)}});
    const Bytes earlier(100, 0xE2);
    struct Case {
        const char* what;
        bool first;        // --first OUT.cur
        bool outExisted;   // OUT.cur was there before
        std::string says;  // after the folder's path
    };
    const Case cases[] = {
        {"frame files", false, false, "\\full0000.cur not written: "},
        {"--first, new file", true, false, "\\first.cur: not written: "},
        {"--first over an existing file", true, true, "\\first.cur: not written: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        farimg_test::NearlyFullDisk disk("ani", 4096);
        FARIMG_NEED_FULL_DISK(disk);
        AniSetting setting;
        setting.Registry().SetString("", "pathTemp", disk.Folder());
        std::string file = setting.WriteAni("full.ani", Riff({Anih(1, 1), Fram({big})}));
        std::string out = disk.File("first.cur");
        if (c.outExisted) { ASSERT_TRUE(farimg_test::WriteFileBytes(out, earlier)); }
        ToolRun run = Farimg("ani \"" + file + "\"" + (c.first ? " --first \"" + out + "\"" : ""));
        EXPECT_EQ(1u, run.exitCode) << run.output;
        EXPECT_TRUE(Has(run.output, "farimg: ")) << run.output;
        EXPECT_TRUE(Has(run.output, disk.Folder() + c.says + farimg_test::SystemErrorText(ERROR_DISK_FULL)))
            << run.output;
        std::vector<std::string> left = farimg_test::ListFolder(disk.Folder());
        if (c.outExisted) {
            EXPECT_EQ(std::vector<std::string>{"first.cur"}, left);
            EXPECT_EQ(earlier, farimg_test::ReadFileBytes(out));
        } else {
            EXPECT_TRUE(left.empty()) << left.size() << " files left, the first " << left[0];
        }
    }
}

// The tool names the folder the library wrote into: a "pathTemp" of 259
// characters fills the library's 260-byte read exactly, and the tool reads it
// whole too (one byte less would make it fall back to the system's path).
TEST(AniCommand, ReportsTheLongestTemporaryFolderTheLibraryReads) {
    AniSetting setting;
    std::string folder = "C:\\" + std::string(256, 'f');
    ASSERT_EQ(259u, folder.size());
    ASSERT_TRUE(setting.Registry().SetString("", "pathTemp", folder));
    // A file that is there but is no animated cursor: the library counts 0.
    std::string notAni = setting.Temp().File("not_a_cursor.ani");
    ASSERT_TRUE(farimg_test::WriteFileBytes(notAni, farimg_test::Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}));
    ToolRun run = Farimg("ani \"" + notAni + "\"");
    EXPECT_EQ(1u, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run.output, "no frame file written into " + folder + ": ")) << run.output;
}

}  // namespace
