// farimg.exe, the command-line host, as a user runs it: output, exit status and
// the files it leaves, on the bundled samples.
#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::Bytes;
using farimg_test::ProcessResult;
using farimg_test::ReadFileBytes;
using farimg_test::RunProgram;
using farimg_test::SourceFile;
using farimg_test::TempFolder;

ProcessResult Farimg(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    ProcessResult r = RunProgram("farimg.exe", arguments, environment);
    EXPECT_TRUE(r.started) << "farimg.exe did not start";
    return r;
}

std::string Sample(const char* name) { return SourceFile(std::string("samples/") + name); }

struct InfoCase {
    const char* sample;
    const char* lines[8];
};

const InfoCase kInfoCases[] = {
    {"mono_1bit.bmp",
     {"width:          48", "height:         32", "bit count:      1", "compression:    0 (BI_RGB)",
      "colours:        2", "palette size:   8", "pixel offset:   48 (in the file: 62)", nullptr}},
    {"grey_4bit.bmp",
     {"bit count:      4", "colours:        16", "palette size:   64", "pixel offset:   104 (in the file: 118)",
      "image size:     768", nullptr}},
    {"grey_8bit.bmp",
     {"bit count:      8", "colours:        256", "palette size:   1024", "pixel offset:   1064 (in the file: 1078)",
      nullptr}},
    {"grey_rle8.bmp",
     {"compression:    1 (BI_RLE8)", "image size:     348", "colours:        256",
      "pixel offset:   1064 (in the file: 1078)", nullptr}},
    {"colour_24bit.bmp",
     {"header size:    40", "bit count:      24", "colours:        0", "palette size:   0",
      "pixel offset:   40 (in the file: 54)", "image size:     4608", nullptr}},
};

TEST(FarimgInfo, PrintsWhatTheLibraryComputes) {
    for (const InfoCase& c : kInfoCases) {
        ProcessResult r = Farimg({"info", Sample(c.sample)});
        EXPECT_EQ(0u, r.exitCode) << c.sample << ": " << r.err;
        for (const char* const* line = c.lines; *line; ++line)
            EXPECT_NE(std::string::npos, r.out.find(std::string(*line) + "\n")) << c.sample << " lacks '" << *line
                                                                                  << "' in:\n" << r.out;
    }
}

TEST(FarimgResave, SamplesComeBackByteForByte) {
    TempFolder temp;
    for (const InfoCase& c : kInfoCases) {
        std::string out = temp.File(std::string("again_") + c.sample);
        ProcessResult r = Farimg({"resave", Sample(c.sample), out});
        EXPECT_EQ(0u, r.exitCode) << c.sample << ": " << r.err;
        Bytes original = ReadFileBytes(Sample(c.sample));
        ASSERT_FALSE(original.empty());
        EXPECT_EQ(original, ReadFileBytes(out)) << c.sample;
        EXPECT_NE(std::string::npos, r.out.find(std::to_string(original.size()) + " bytes")) << r.out;
    }
}

TEST(FarimgPalette, WritesTheSamplesColourTable) {
    TempFolder temp;
    std::string out = temp.File("grey.pal");
    ProcessResult r = Farimg({"palette", Sample("grey_4bit.bmp"), out});
    EXPECT_EQ(0u, r.exitCode) << r.err;
    Bytes pal = ReadFileBytes(out);
    ASSERT_EQ(4u * 16 + 28, pal.size());
    for (int i = 0; i < 16; ++i) {
        std::uint8_t v = static_cast<std::uint8_t>(i * 255 / 15);
        EXPECT_EQ((Bytes{v, v, v, 0}), Bytes(pal.begin() + 24 + 4 * i, pal.begin() + 28 + 4 * i)) << "entry " << i;
    }
    ProcessResult none = Farimg({"palette", Sample("colour_24bit.bmp"), temp.File("none.pal")});
    EXPECT_EQ(0u, none.exitCode) << none.err;
    EXPECT_EQ(28u, ReadFileBytes(temp.File("none.pal")).size());
}

struct ErrorCase {
    const char* what;
    std::vector<std::string> arguments;
    unsigned long exitCode;
    const char* message;  // expected in the standard error stream
};

TEST(FarimgErrors, OneClearLineAndAnExitStatus) {
    TempFolder temp;
    Bytes eight = ReadFileBytes(Sample("grey_8bit.bmp"));
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("truncated.bmp"), Bytes(eight.begin(), eight.begin() + 1200)));
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("shorttable.bmp"), Bytes(eight.begin(), eight.begin() + 500)));
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("tiny.bmp"), Bytes{'B', 'M', 0, 0}));
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("empty.bmp"), Bytes{}));
    Bytes core = {'B', 'M', 38, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 24, 0};
    core.resize(38, 0x55);
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("core.bmp"), core));
    Bytes badHeader = eight;
    badHeader[14] = 0xFF;  // header size larger than the file
    badHeader[15] = 0xFF;
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("badheader.bmp"), badHeader));

    const ErrorCase kCases[] = {
        {"no command", {}, 2, "usage:"},
        {"unknown command", {"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {"missing operand", {"info"}, 2, "'info' takes 1 operand(s)"},
        {"extra operand", {"resave", "a", "b", "c"}, 2, "'resave' takes 2 operand(s)"},
        {"missing file", {"info", temp.File("nothing.bmp")}, 1, "cannot open"},
        {"not a BMP", {"info", farimg_test::CorpusFile("SOURCES.md")}, 1, "not a BMP file"},
        {"empty file", {"info", temp.File("empty.bmp")}, 1, "not a BMP file"},
        {"tiny BMP", {"info", temp.File("tiny.bmp")}, 1, "truncated BMP file"},
        {"header beyond the file", {"info", temp.File("badheader.bmp")}, 1, "bad or truncated DIB header"},
        {"truncated pixels", {"resave", temp.File("truncated.bmp"), temp.File("t.bmp")}, 1, "truncated: the picture needs"},
        {"truncated table", {"palette", temp.File("shorttable.bmp"), temp.File("t.pal")}, 1, "truncated: 256 colours"},
        {"core header resave", {"resave", temp.File("core.bmp"), temp.File("c.bmp")}, 1, "40-byte header"},
        {"unwritable output", {"resave", Sample("grey_8bit.bmp"), temp.File("no\\such\\dir.bmp")}, 1, "not written (status 4)"},
        {"unwritable palette", {"palette", Sample("grey_8bit.bmp"), temp.File("no\\such\\dir.pal")}, 1, "not written"},
    };
    for (const ErrorCase& c : kCases) {
        ProcessResult r = Farimg(c.arguments);
        EXPECT_EQ(c.exitCode, r.exitCode) << c.what;
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << c.what << ": stderr was\n" << r.err;
        if (c.exitCode == 1) {
            EXPECT_EQ(0u, r.err.rfind("farimg: ", 0)) << c.what << ": " << r.err;
            EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << c.what << ": one line expected:\n" << r.err;
        }
    }
    EXPECT_FALSE(farimg_test::FileExists(temp.File("t.bmp")));
    EXPECT_FALSE(farimg_test::FileExists(temp.File("c.bmp")));
}

TEST(FarimgErrors, LibraryThatCannotBeLoaded) {
    ProcessResult r = Farimg({"info", Sample("grey_8bit.bmp")}, {"FARIMG_DLL=C:\\no\\such\\farimg.dll"});
    EXPECT_EQ(1u, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("cannot load C:\\no\\such\\farimg.dll")) << r.err;
}

}  // namespace
