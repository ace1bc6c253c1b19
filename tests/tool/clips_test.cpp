// farimg.exe's frame and packet commands as a user meets them: where ani and
// avi2bmp write (--out DIR, the library's folder, or one named after the input),
// the registry left as it was, what a failure names, avi2bmp's ranges, the
// count of a damaged cursor file, and the --json lines of xmp, ani and avi2bmp.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/ani_builder.h"
#include "support/files.h"
#include "support/library.h"
#include "support/process.h"
#include "support/registry.h"
#include "support/temp_folder.h"
#include "tool/clip_inputs.h"

namespace {

using farimg_test::Bytes;
using farimg_test::ProcessResult;
using farimg_test::TempFolder;

ProcessResult Farimg(const std::vector<std::string>& arguments, const std::string& folder = "") {
    farimg_test::ProcessOptions options;
    options.timeoutMs = 30000;
    options.workingFolder = folder;
    return farimg_test::Farimg(arguments, options);
}

using PathTemp = farimg_test::PathTempSetting;
const PathTemp kNoKey{};
const PathTemp kKeyOnly{true, false, ""};

std::vector<std::string> FrameNames(const std::string& base, int count, const char* format) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, format, base.c_str(), i);
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class FarimgClips : public ::testing::Test {
protected:
    farimg_test::FarandoleRegistry registry_;
    TempFolder inputs_;
    TempFolder outputs_;
};

// ---- where the frame files go ----------------------------------------------------

// With --out DIR both commands write into DIR (made when missing), whatever
// the registry holds, and leave the registry exactly as it was.
TEST_F(FarimgClips, OutWritesIntoTheFolderAndPutsTheRegistryBack) {
    const std::string clip = inputs_.File("clip.avi");
    const std::string cursor = inputs_.File("cursor.ani");
    ASSERT_TRUE(farimg_test::WriteFileBytes(clip, clip_inputs::Clip(4)));
    ASSERT_TRUE(farimg_test::WriteFileBytes(cursor, clip_inputs::Cursor(3)));
    const std::string elsewhere = outputs_.File("elsewhere");
    const PathTemp kSettings[] = {kNoKey, kKeyOnly, {true, true, elsewhere}, {true, true, ""}};
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> files;
        std::string out;  // the first line of the standard output
    } kCommands[] = {
        {{"avi2bmp", clip}, {"0.bmp", "1.bmp", "2.bmp", "3.bmp"}, "folder: "},
        {{"ani", cursor}, FrameNames("cursor", 3, "%s%04d.cur"), cursor + ": 3 frame file(s) in "},
    };
    int n = 0;
    for (const PathTemp& before : kSettings)
        for (const auto& command : kCommands) {
            SCOPED_TRACE(command.arguments[0] + ", registry before: " + ::testing::PrintToString(before));
            registry_.RemoveAll();
            ASSERT_TRUE(registry_.SetPathTemp(before));
            const std::string out = outputs_.File("out" + std::to_string(n++));
            std::vector<std::string> arguments = command.arguments;
            arguments.insert(arguments.end(), {"--out", out});
            ProcessResult r = Farimg(arguments);
            EXPECT_EQ(0u, r.exitCode) << r.err;
            EXPECT_EQ(0u, r.out.find(command.out + out + (command.arguments[0] == "ani" ? ": " : "\n"))) << r.out;
            EXPECT_EQ(command.files, farimg_test::ListFolder(out));
            EXPECT_EQ(before, farimg_test::ReadPathTempSetting());
            EXPECT_FALSE(farimg_test::FileExists(elsewhere));
        }
}

// Without the library's key and without --out, the frame files go into a
// folder named after the input in the current folder, made when missing; both
// commands say so in the same words, and no key is left behind.
TEST_F(FarimgClips, WithoutTheKeyAFolderNamedAfterTheInput) {
    const std::string clip = inputs_.File("my clip.avi");
    const std::string cursor = inputs_.File("pointer.ani");
    ASSERT_TRUE(farimg_test::WriteFileBytes(clip, clip_inputs::Clip(3)));
    ASSERT_TRUE(farimg_test::WriteFileBytes(cursor, clip_inputs::Cursor(2)));
    const struct {
        std::vector<std::string> arguments;
        std::string input;
        std::string folder;
        std::vector<std::string> files;
    } kCases[] = {
        {{"avi2bmp", clip}, clip, "my clip", {"0.bmp", "1.bmp", "2.bmp"}},
        {{"ani", cursor}, cursor, "pointer", FrameNames("pointer", 2, "%s%04d.cur")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arguments[0]);
        const std::string folder = outputs_.File(c.folder);
        for (const char* made : {"new ", ""}) {
            ProcessResult r = Farimg(c.arguments, outputs_.Path());
            EXPECT_EQ(0u, r.exitCode) << r.err;
            EXPECT_EQ(0u, r.err.find("farimg: HKCU\\Software\\Farandole is missing: the frame files of " + c.input +
                                     " go into the " + made + "folder " + folder +
                                     " (--out DIR names another)\n"))
                << r.err;
            EXPECT_EQ(c.files, farimg_test::ListFolder(folder));
            EXPECT_EQ(kNoKey, farimg_test::ReadPathTempSetting());
        }
    }
    // A folder made for frame files that none went into goes again.
    const std::string undecodable = inputs_.File("zzzz.avi");
    ASSERT_TRUE(farimg_test::WriteFileBytes(undecodable, clip_inputs::Clip(2, mmioFOURCC('Z', 'Z', 'Z', 'Z'))));
    ProcessResult r = Farimg({"avi2bmp", undecodable}, outputs_.Path());
    EXPECT_EQ(1u, r.exitCode);
    EXPECT_EQ((std::vector<std::string>{"my clip", "pointer"}), outputs_.List());
    EXPECT_EQ(kNoKey, farimg_test::ReadPathTempSetting());
}

// ---- what a failure names --------------------------------------------------------

TEST_F(FarimgClips, Avi2bmpNamesTheClipAndTheCause) {
    ASSERT_TRUE(registry_.SetString("", "pathTemp", outputs_.Path()));
    ASSERT_TRUE(farimg_test::WriteFileBytes(inputs_.File("empty.avi"), {}));
    Bytes noise(5000);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 131 + 7);
    ASSERT_TRUE(farimg_test::WriteFileBytes(inputs_.File("noise.avi"), noise));
    Bytes head = clip_inputs::Clip(2);
    head.resize(12);
    ASSERT_TRUE(farimg_test::WriteFileBytes(inputs_.File("head.avi"), head));
    ASSERT_TRUE(farimg_test::WriteFileBytes(inputs_.File("zzzz.avi"), clip_inputs::Clip(2, mmioFOURCC('Z', 'Z', 'Z', 'Z'))));
    ASSERT_TRUE(CreateDirectoryA(inputs_.File("folder.avi").c_str(), nullptr));
    // The box's text is in code page 1252, as the library writes it; farimg
    // prints it in UTF-8.
    const std::string kNoDecompressor = "farimg: Farandole: Impossible de trouver le d\xC3\xA9" "compresseur ad\xC3\xA9" "quat!\n";
    const struct {
        const char* file;
        std::string err;  // after the box's line, if any
        std::string out;
    } kCases[] = {
        {"missing.avi", ": no such file", ""},
        {"empty.avi", ": not an AVI file (it is empty)", ""},
        {"folder.avi", ": is a folder", ""},
        {"noise.avi", ": not an AVI file", ""},
        {"head.avi", ": refused: no header list (LIST hdrl) comes before the movie data", ""},
        {"zzzz.avi", ": no decoder for its video (compression 'ZZZZ')", "folder: " + outputs_.Path() + "\nframes: 0\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        const std::string clip = inputs_.File(c.file);
        ProcessResult r = Farimg({"avi2bmp", clip});
        EXPECT_EQ(1u, r.exitCode);
        EXPECT_EQ((c.out.empty() ? "" : kNoDecompressor) + "farimg: " + clip + c.err + "\n", r.err);
        EXPECT_EQ(c.out, r.out);
    }
    EXPECT_TRUE(outputs_.List().empty());
}

TEST_F(FarimgClips, XmpHasOfAFileThatCannotBeRead) {
    ASSERT_TRUE(CreateDirectoryA(inputs_.File("folder.jpg").c_str(), nullptr));
    const struct {
        std::string file;
        std::string why;
    } kCases[] = {
        {inputs_.File("missing.jpg"), "no such file"},
        {inputs_.File("folder.jpg"), "is a folder"},
    };
    for (const auto& c : kCases) {
        ProcessResult r = Farimg({"xmp", "--has", c.file});
        EXPECT_EQ(1u, r.exitCode) << c.file;
        EXPECT_EQ("", r.out) << c.file;
        EXPECT_EQ("farimg: " + c.file + ": cannot be read: " + c.why + "\n", r.err);
    }
}

// A folder the system takes no file in (sysfs, / of Wine's drive Z:) is named
// as what cannot be written, before the archive is read.
TEST_F(FarimgClips, MhtIntoAFolderThatCannotBeWritten) {
    const std::string archive = farimg_test::CorpusFile("mht/testim_hn.mhtml");
    const struct {
        const char* folder;
        std::string why;
    } kCases[] = {
        {"Z:\\sys", farimg_test::SystemErrorText(ERROR_ACCESS_DENIED)},
        {"Z:\\proc", "it takes no new file"},
    };
    for (const auto& c : kCases) {
        ProcessResult r = Farimg({"mht", archive, c.folder, outputs_.File("index.ini")});
        EXPECT_EQ(1u, r.exitCode) << c.folder;
        EXPECT_EQ("", r.out) << c.folder;
        EXPECT_EQ(std::string("farimg: ") + c.folder + ": the folder cannot be written: " + c.why + "\n", r.err);
    }
    EXPECT_TRUE(outputs_.List().empty());
}

// ---- ranges ----------------------------------------------------------------------

TEST_F(FarimgClips, Avi2bmpRanges) {
    ASSERT_TRUE(registry_.SetString("", "pathTemp", outputs_.Path()));
    const std::string clip = inputs_.File("clip.avi");
    ASSERT_TRUE(farimg_test::WriteFileBytes(clip, clip_inputs::Clip(10)));
    const struct {
        const char* first;
        const char* end;
        unsigned long exitCode;
        std::string err;    // the one farimg: line
        std::vector<std::string> files;
    } kCases[] = {
        {"-2", "4", 2, "farimg: avi2bmp: FIRST must be 0 or more, not -2", {}},
        {"3", "-1", 2, "farimg: avi2bmp: END must be 0 or more, not -1", {}},
        {"4", "4", 1, "farimg: " + clip + ": nothing in the range 4 to 4 (END must be above FIRST)", {}},
        {"6", "2", 1, "farimg: " + clip + ": nothing in the range 6 to 2 (END must be above FIRST)", {}},
        {"5", "11", 1, "farimg: " + clip + ": the range 5 to 11 goes beyond the clip's 10 frames (0 to 9)", {}},
        {"10", "12", 1, "farimg: " + clip + ": the range 10 to 12 goes beyond the clip's 10 frames (0 to 9)", {}},
        {"8", "10", 0, "", {"0.bmp", "1.bmp"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.end);
        ProcessResult r = Farimg({"avi2bmp", clip, c.first, c.end});
        EXPECT_EQ(c.exitCode, r.exitCode);
        if (c.exitCode) {
            EXPECT_EQ(c.err + "\n", r.err);
            EXPECT_EQ("", r.out);
        } else {
            EXPECT_EQ("folder: " + outputs_.Path() + "\nframes: 2\n", r.out);
        }
        EXPECT_EQ(c.files, outputs_.List());
        for (const std::string& name : outputs_.List()) DeleteFileA(outputs_.File(name).c_str());
    }
}

// ---- the count of a damaged cursor file ------------------------------------------

// Bytes after the RIFF that read as a chunk cut short make the library's read
// fail after it has written every frame: farimg counts the frame files the
// read wrote, says where the read stopped and fails; bytes too few for a
// chunk end the read as the file's end does.
TEST_F(FarimgClips, AniCountsTheFrameFilesOfAReadThatStopped) {
    ASSERT_TRUE(registry_.SetString("", "pathTemp", outputs_.Path()));
    const Bytes cursor = clip_inputs::Cursor(4);
    const struct {
        const char* name;
        Bytes trailing;
        unsigned long exitCode;
        const char* reason;  // the library's, when it refused the file
    } kCases[] = {
        {"cut_list", ani_test::Text(std::string("LIST\x10\0\0\0fr", 10)), 1, "a LIST chunk is cut short"},
        {"cut_anih", ani_test::Cat({ani_test::Text("anih"), ani_test::U32s({36}), Bytes(10, 0)}), 1,
         "the animation header (anih) cannot be read"},
        {"short", ani_test::Text("1234567"), 0, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = inputs_.File(std::string(c.name) + ".ani");
        ASSERT_TRUE(farimg_test::WriteFileBytes(file, ani_test::Cat({cursor, c.trailing})));
        // Twice: the second read writes the same names again, and counts them too.
        for (int round = 0; round < 2; ++round) {
            ProcessResult r = Farimg({"ani", file});
            EXPECT_EQ(c.exitCode, r.exitCode) << r.err;
            EXPECT_EQ(file + ": 4 frame file(s) in " + outputs_.Path() + ": " + c.name + "0000.cur to " + c.name +
                          "0003.cur\n",
                      r.out);
            EXPECT_EQ(c.exitCode ? "farimg: " + file + ": refused after its first 4 frame(s): " + c.reason +
                                       "; the read stopped there (their frame files stay in " + outputs_.Path() + ")\n"
                                 : "",
                      r.err);
        }
    }
}

// ---- --json ----------------------------------------------------------------------

// `text` as it stands inside a JSON string: backslashes and quotes escaped.
std::string Escaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\' || c == '"') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

TEST_F(FarimgClips, JsonOneObjectPerInput) {
    ASSERT_TRUE(registry_.SetString("", "pathTemp", outputs_.Path()));
    const std::string out = Escaped(outputs_.Path());
    const std::string clip = inputs_.File("clip.avi"), cursor = inputs_.File("c.ani"), bad = inputs_.File("bad.ani");
    const std::string missing = inputs_.File("missing.jpg");
    ASSERT_TRUE(farimg_test::WriteFileBytes(clip, clip_inputs::Clip(3)));
    ASSERT_TRUE(farimg_test::WriteFileBytes(cursor, clip_inputs::Cursor(2)));
    ASSERT_TRUE(farimg_test::WriteFileBytes(bad, ani_test::Text(std::string("RIFF\x04\0\0\0WAVE", 12))));
    // A JPEG file whose APP1 segment holds a packet.
    const std::string packet =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta>\"a\"</x:xmpmeta><?xpacket end=\"w\"?>";
    const std::string ns = "http://ns.adobe.com/xap/1.0/";
    Bytes app1 = ani_test::Text(ns);
    app1.push_back(0);
    app1.insert(app1.end(), packet.begin(), packet.end());
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE1, static_cast<std::uint8_t>((app1.size() + 2) >> 8),
                  static_cast<std::uint8_t>(app1.size() + 2)};
    // Room first: GCC 12 warns of a copy out of bounds when the insert grows the
    // six-byte vector, though the copy is of app1's own bytes.
    jpeg.reserve(jpeg.size() + app1.size() + 6);
    jpeg.insert(jpeg.end(), app1.begin(), app1.end());
    jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9});
    const std::string image = inputs_.File("xmp.jpg");
    ASSERT_TRUE(farimg_test::WriteFileBytes(image, jpeg));

    const struct {
        std::vector<std::string> arguments;
        unsigned long exitCode;
        std::string out;
    } kCases[] = {
        {{"avi2bmp", clip, "--json"}, 0,
         "{\"file\": \"" + Escaped(clip) + "\", \"folder\": \"" + out + "\", \"frames\": 3}\n"},
        {{"avi2bmp", clip, "1", "9", "--json"}, 1,
         "{\"file\": \"" + Escaped(clip) + "\", \"folder\": \"" + out + "\", \"error\": \"" + Escaped(clip) +
             ": the range 1 to 9 goes beyond the clip's 3 frames (0 to 2)\"}\n"},
        {{"ani", "--json", cursor, bad}, 1,
         "{\"file\": \"" + Escaped(cursor) + "\", \"folder\": \"" + out +
             "\", \"frames\": 2, \"from\": \"c0000.cur\", \"to\": \"c0001.cur\"}\n"
             "{\"file\": \"" + Escaped(bad) + "\", \"folder\": \"" + out + "\", \"frames\": 0, \"error\": \"" +
             Escaped(bad) + ": no frame file written into " + out +
             ": refused: the file does not begin with a RIFF ACON header\"}\n"},
        {{"xmp", "--json", image, missing}, 1,
         "{\"file\": \"" + Escaped(image) + "\", \"bytes\": " + std::to_string(packet.size()) +
             ", \"packet\": \"" + Escaped(packet) + "\"}\n{\"file\": \"" + Escaped(missing) + "\", \"error\": \"" +
             Escaped(missing) + ": no such file\"}\n"},
        {{"xmp", "--has", "--json", image, missing}, 1,
         "{\"file\": \"" + Escaped(image) + "\", \"has\": true}\n{\"file\": \"" + Escaped(missing) +
             "\", \"error\": \"" + Escaped(missing) + ": cannot be read: no such file\"}\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        ProcessResult r = Farimg(c.arguments);
        EXPECT_EQ(c.exitCode, r.exitCode) << r.err;
        EXPECT_EQ(c.out, r.out);
    }
}

}  // namespace
