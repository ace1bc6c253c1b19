// farimg.exe, the command-line host, as a user runs it: output, exit status and
// the files it leaves, on the bundled samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/dib_builder.h"
#include "support/files.h"
#include "support/full_disk.h"
#include "support/library.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::BitfieldFile;
using farimg_test::Bytes;
using farimg_test::ProcessResult;
using farimg_test::ReadFileBytes;
using farimg_test::RunProgram;
using farimg_test::SourceFile;
using farimg_test::TempFolder;

using farimg_test::Farimg;

std::string Sample(const char* name) { return SourceFile(std::string("samples/") + name); }

// The printed lines a sample must produce, ended by a null pointer that the checking loop stops
// at. The array has eight places, so a case can hold at most seven lines; an eighth string would
// take the terminator's place and the loop would run on past the array.
struct InfoCase {
    const char* sample;
    const char* lines[8];
};

// The numbers follow from the BMP layout. For the 4-bit sample, 16 colours of 4 bytes make a
// 64-byte table, which after the 40-byte header puts the pixels at 104; the 14-byte file header
// makes that 118 in the file. The 24-bit sample has no table, so its pixels start right after the
// header, at 40 and 54.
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

// Each case lists only the lines worth pinning for its sample, and they are searched for one at a
// time, so their order in the output and any further lines do not matter.
TEST(FarimgInfo, PrintsWhatTheLibraryComputes) {
    for (const InfoCase& c : kInfoCases) {
        ProcessResult r = Farimg({"info", Sample(c.sample)});
        EXPECT_EQ(0u, r.exitCode) << c.sample << ": " << r.err;
        // The line break is part of what is searched for, so a value must match to its end: "bit
        // count:      1" is not satisfied by a line that says 16.
        for (const char* const* line = c.lines; *line; ++line)
            EXPECT_NE(std::string::npos, r.out.find(std::string(*line) + "\n")) << c.sample << " lacks '" << *line
                                                                                  << "' in:\n" << r.out;
    }
}

// Only the sample names of kInfoCases are used here; the expected lines belong to the info test.
// Among them is the RLE8 sample, so compressed pixels too must come back unchanged.
TEST(FarimgResave, SamplesComeBackByteForByte) {
    TempFolder temp;
    for (const InfoCase& c : kInfoCases) {
        std::string out = temp.File(std::string("again_") + c.sample);
        ProcessResult r = Farimg({"resave", Sample(c.sample), out});
        EXPECT_EQ(0u, r.exitCode) << c.sample << ": " << r.err;
        Bytes original = ReadFileBytes(Sample(c.sample));
        // An empty original would equal an empty output, and the comparison below would then prove
        // nothing.
        ASSERT_FALSE(original.empty());
        EXPECT_EQ(original, ReadFileBytes(out)) << c.sample;
        // The command also reports the size of the whole file, headers included: 4662 bytes for
        // the 24-bit sample, which is 54 of headers and 4608 of pixels.
        EXPECT_NE(std::string::npos, r.out.find(std::to_string(original.size()) + " bytes")) << r.out;
    }
}

// 16- and 32-bit bit-field files as writers lay them out: the 40-byte header
// with its three masks after it, and a V5 header holding its four masks, the
// pixels right after the header. Each comes back byte for byte.
TEST(FarimgResave, BitFieldFilesComeBackByteForByte) {
    TempFolder temp;
    // BitfieldFile is given the header size, the bit count and the masks in the order red, green,
    // blue, then alpha for the V5 files. The last case has an alpha mask of 0, so a V5 header
    // without alpha must survive as well.
    const struct {
        const char* name;
        Bytes file;
    } kFiles[] = {
        {"rgb565.bmp", BitfieldFile(40, 16, {0xF800, 0x07E0, 0x001F})},
        {"xrgb8888.bmp", BitfieldFile(40, 32, {0xFF0000, 0xFF00, 0xFF})},
        {"v5_argb8888.bmp", BitfieldFile(124, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000})},
        {"v5_rgb555.bmp", BitfieldFile(124, 16, {0x7C00, 0x03E0, 0x001F, 0})},
    };
    for (const auto& f : kFiles) {
        std::string in = temp.File(f.name), out = temp.File(std::string("again_") + f.name);
        ASSERT_TRUE(farimg_test::WriteFileBytes(in, f.file));
        ProcessResult r = Farimg({"resave", in, out});
        EXPECT_EQ(0u, r.exitCode) << f.name << ": " << r.err;
        // The output is compared with the bytes built in memory, so neither the masks nor the
        // space of the larger header may be normalised on the way.
        EXPECT_EQ(f.file, ReadFileBytes(out)) << f.name;
    }
}

TEST(FarimgPalette, WritesTheSamplesColourTable) {
    TempFolder temp;
    std::string out = temp.File("grey.pal");
    ProcessResult r = Farimg({"palette", Sample("grey_4bit.bmp"), out});
    EXPECT_EQ(0u, r.exitCode) << r.err;
    Bytes pal = ReadFileBytes(out);
    // For 16 colours this is 92 bytes: the entries begin at byte 24 and take 64, up to byte 88,
    // and 4 more bytes follow them.
    ASSERT_EQ(4u * 16 + 28, pal.size());
    for (int i = 0; i < 16; ++i) {
        // The sample's greys are evenly spaced from 0 to 255, which makes each step 17: entry 5 is
        // 85 and entry 15 is 255. The three colour bytes are equal, so this test cannot tell red
        // from blue; the fourth byte of an entry must be 0.
        std::uint8_t v = static_cast<std::uint8_t>(i * 255 / 15);
        EXPECT_EQ((Bytes{v, v, v, 0}), Bytes(pal.begin() + 24 + 4 * i, pal.begin() + 28 + 4 * i)) << "entry " << i;
    }
    // A picture without a colour table has no palette to write.
    ProcessResult none = Farimg({"palette", Sample("colour_24bit.bmp"), temp.File("none.pal")});
    // Refusing is a failure of the file, status 1, not of the command line, status 2, and it must
    // happen before an output file is created.
    EXPECT_EQ(1u, none.exitCode) << none.err;
    EXPECT_FALSE(farimg_test::FileExists(temp.File("none.pal")));
}

// One failing command line. The message is only a part of the expected error text, so a case pins
// the telling words and leaves the rest of the line free.
struct ErrorCase {
    const char* what;
    std::vector<std::string> arguments;
    unsigned long exitCode;
    std::string message;  // expected in the standard error stream
};

// Status 2 stands for a command line that makes no sense, status 1 for a sound one that could not
// be carried out. The damaged inputs are written first, since the table of cases below refers to
// them by path.
TEST(FarimgErrors, OneClearLineAndAnExitStatus) {
    TempFolder temp;
    Bytes eight = ReadFileBytes(Sample("grey_8bit.bmp"));
    // The 8-bit sample's pixels start at 1078, so 1200 bytes keep the headers, the whole colour
    // table and 122 bytes of pixels. The next file, of 500 bytes, ends inside the table: after 54
    // bytes of headers, 446 are left of its 1024. Each cut must be reported for the part that is
    // missing.
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("truncated.bmp"), Bytes(eight.begin(), eight.begin() + 1200)));
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("shorttable.bmp"), Bytes(eight.begin(), eight.begin() + 500)));
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("tiny.bmp"), Bytes{'B', 'M', 0, 0}));
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("empty.bmp"), Bytes{}));
    // A file with the old 12-byte header, whose width and height are 16-bit fields; its pixels are
    // declared at 26, which is 14 + 12. The resave case expects it to be turned down with a
    // message about the 40-byte header.
    Bytes core = {'B', 'M', 38, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 24, 0};
    core.resize(38, 0x55);
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("core.bmp"), core));
    Bytes badHeader = eight;
    // The header size is a little-endian field at byte 14 of the file. Setting its two low bytes
    // turns 40 into 65535.
    badHeader[14] = 0xFF;  // header size larger than the file
    badHeader[15] = 0xFF;
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("badheader.bmp"), badHeader));

    // The two unwritable cases name a folder that does not exist inside the temporary one, so the
    // input is read without trouble and only creating the output can fail.
    const ErrorCase kCases[] = {
        {"no command", {}, 2, "usage:"},
        {"unknown command", {"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {"missing operand", {"info"}, 2, "farimg: info: FILE.bmp missing (usage: farimg info FILE.bmp... [--json] [--brief])"},
        {"extra operand", {"resave", "a", "b", "c"}, 2, "farimg: resave: extra operand 'c' (usage: farimg resave"},
        {"missing file", {"info", temp.File("nothing.bmp")}, 1, ": no such file"},
        {"a folder", {"info", temp.Path()}, 1, temp.Path() + ": is a folder"},
        {"not a BMP", {"info", farimg_test::CorpusFile("SOURCES.md")}, 1, "not a BMP file"},
        {"empty file", {"info", temp.File("empty.bmp")}, 1, "not a BMP file"},
        {"tiny BMP", {"info", temp.File("tiny.bmp")}, 1, "truncated BMP file"},
        {"header beyond the file", {"info", temp.File("badheader.bmp")}, 1, "bad or truncated DIB header"},
        {"truncated pixels", {"resave", temp.File("truncated.bmp"), temp.File("t.bmp")}, 1, "truncated: the picture needs"},
        {"truncated table", {"palette", temp.File("shorttable.bmp"), temp.File("t.pal")}, 1, "truncated: 256 colours"},
        {"core header resave", {"resave", temp.File("core.bmp"), temp.File("c.bmp")}, 1, "40-byte header"},
        {"unwritable output", {"resave", Sample("grey_8bit.bmp"), temp.File("no\\such\\dir.bmp")}, 1, "not written: the file cannot be created or written"},
        {"unwritable palette", {"palette", Sample("grey_8bit.bmp"), temp.File("no\\such\\dir.pal")}, 1, "not written"},
    };
    for (const ErrorCase& c : kCases) {
        ProcessResult r = Farimg(c.arguments);
        EXPECT_EQ(c.exitCode, r.exitCode) << c.what;
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << c.what << ": stderr was\n" << r.err;
        // One line, usage errors included.
        EXPECT_EQ(0u, r.err.rfind("farimg: ", 0)) << c.what << ": " << r.err;
        // Together with the check of the prefix this fixes the shape of the error output: it
        // starts with the program's name and holds exactly one line break, so a usage text of
        // several lines would fail.
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << c.what << ": one line expected:\n" << r.err;
    }
    // The refused resaves must not leave an output behind, not even an empty one.
    EXPECT_FALSE(farimg_test::FileExists(temp.File("t.bmp")));
    EXPECT_FALSE(farimg_test::FileExists(temp.File("c.bmp")));
}

TEST(FarimgErrors, LibraryThatCannotBeLoaded) {
    // The second argument sets an environment variable for the child process, here the path it
    // loads the library from. The path does not exist, and the message has to repeat it so that
    // the user sees which file was tried.
    ProcessResult r = Farimg({"info", Sample("grey_8bit.bmp")}, {"FARIMG_DLL=C:\\no\\such\\farimg.dll"});
    EXPECT_EQ(1u, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("cannot load C:\\no\\such\\farimg.dll")) << r.err;
}

// Help as a shell user asks for it: on the standard output, exit status 0,
// every line within 80 columns.
TEST(FarimgHelp, OnStandardOutputWithinEightyColumns) {
    const std::vector<std::vector<std::string>> kAsks = {{"--help"}, {"-h"}, {"help"}, {"/?"}};
    for (const auto& ask : kAsks) {
        ProcessResult r = Farimg(ask);
        EXPECT_EQ(0u, r.exitCode) << ask[0];
        // Help that was asked for is a result and not an error, so nothing may go to the error
        // stream.
        EXPECT_EQ("", r.err) << ask[0];
        for (const char* command : {"info FILE.bmp...", "avi2bmp CLIP.avi", "ani FILE.ani... [--first OUT.cur]",
                                    "xmp FILE... [--has]", "convert IN.bmp OUT.bmp --bits N [--rle]", "--version",
                                    "--interactive", "shortcuts HELPFILE [--seconds N]"})
            EXPECT_NE(std::string::npos, r.out.find(command)) << ask[0] << " lacks " << command << ":\n" << r.out;
        // Walks the text line by line: end is the next line break and start the character after
        // the previous one, so their difference is the line's width without its break. A line of
        // exactly 80 characters passes.
        std::size_t start = 0;
        for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 80u) << ask[0] << ": " << r.out.substr(start, end - start);
    }
}

TEST(FarimgHelp, OfOneCommand) {
    // The three ways to ask: the option right after the command, the option after an operand, and
    // the help command. In the second, clip.avi need not exist, since help is given before the
    // file is looked at.
    for (const std::vector<std::string>& ask : std::vector<std::vector<std::string>>{
             {"avi2bmp", "--help"}, {"avi2bmp", "clip.avi", "-h"}, {"help", "avi2bmp"}}) {
        ProcessResult r = Farimg(ask);
        EXPECT_EQ(0u, r.exitCode);
        EXPECT_EQ("", r.err);
        // Position 0 means that the output begins with this usage text and nothing is printed
        // before it. The command has two forms, and the next check looks for the one with a range.
        EXPECT_EQ(0u, r.out.find("usage:\n  farimg avi2bmp CLIP.avi [--dialog]")) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("farimg avi2bmp CLIP.avi FIRST END [--dialog]")) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("  --dialog ")) << r.out;
        EXPECT_EQ(std::string::npos, r.out.find("resave")) << "only the command asked for:\n" << r.out;
    }
}

// Each bad operand or option is named in one line, with exit status 2 and
// nothing done.
TEST(FarimgErrors, BadOperandsAndOptionsAreNamed) {
    TempFolder temp;
    const std::string in = Sample("grey_8bit.bmp");
    const std::string out = temp.File("out.bmp");
    // The expected line is the whole error output, unlike in ErrorCase. Names such as clip.avi and
    // cursor.ani stand for no real file: the arguments are judged before any file is opened, or
    // these cases would end with status 1 and another message.
    const struct {
        std::vector<std::string> arguments;
        std::string line;
    } kCases[] = {
        {{}, "farimg: no command (usage: farimg COMMAND OPERAND...; farimg --help lists the commands)"},
        {{"ani", "cursor.ani", "--first"}, "farimg: ani: --first needs a value (--first OUT.cur)"},
        {{"resave", in, out, "in/good24.bmp"},
         "farimg: resave: extra operand 'in/good24.bmp' (usage: farimg resave IN.bmp OUT.bmp)"},
        {{"convert", in, out}, "farimg: convert: --bits N missing (usage: farimg convert IN.bmp OUT.bmp --bits N [--rle] [--dither] "
         "[--system-palette])"},
        {{"convert", in, out, "--bits=3"}, "farimg: convert: --bits must be 1, 4, 8 or 24, not '3'"},
        {{"convert", in, out, "--bits", "8", "--depth", "2"},
         "farimg: convert: unknown option '--depth' (it takes --bits, --rle, --dither, --system-palette)"},
        {{"palette", "--rle", in, out}, "farimg: palette: unknown option '--rle' (it takes none)"},
        {{"avi2bmp", "clip.avi", "3"}, "farimg: avi2bmp: END missing (farimg avi2bmp --help shows its forms)"},
        {{"avi2bmp", "clip.avi", "3", "x"}, "farimg: avi2bmp: END must be a whole number, not 'x'"},
        {{"hotkey", "37"},
         "farimg: hotkey: CODE '37' names no key (0 Print Screen, 1-12 F1-F12, 13-24 Ctrl+F1-F12, 25-36 Shift+F1-F12)"},
        {{"capture", "rect", "1", "2", out}, "farimg: capture: rect takes L T R B OUT.bmp, not 3 operands"},
        {{"capture", "demo", out, "--cursor"}, "farimg: capture: --cursor goes with capture screen only"},
        {{"frobnicate"}, "farimg: unknown command 'frobnicate' (farimg --help lists the commands)"},
    };
    for (const auto& c : kCases) {
        ProcessResult r = Farimg(c.arguments);
        std::string what = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(2u, r.exitCode) << what;
        EXPECT_EQ(c.line + "\n", r.err) << what;
        EXPECT_EQ("", r.out) << what;
    }
    // All the cases that name an output share this one, so a single look at the end covers them: a
    // command line that is refused must not have started any work.
    EXPECT_FALSE(farimg_test::FileExists(out));
}

// Options go anywhere, as --opt VALUE or --opt=VALUE; after -- everything is an operand.
TEST(FarimgOptions, AnywhereAndWithAnEqualsSign) {
    TempFolder temp;
    const std::string in = Sample("colour_24bit.bmp");
    // The plain order, operands first and options last, gives the reference that the other orders
    // must match byte for byte.
    ProcessResult reference = Farimg({"convert", in, temp.File("ref.bmp"), "--bits", "8", "--rle"});
    ASSERT_EQ(0u, reference.exitCode) << reference.err;
    Bytes expected = ReadFileBytes(temp.File("ref.bmp"));
    // 54 bytes are the two headers alone; the reference must hold more than that, or equal but
    // useless files would pass below.
    ASSERT_GT(expected.size(), 54u);
    const std::vector<std::vector<std::string>> kOrders = {
        {"convert", "--bits=8", "--rle", in, temp.File("a.bmp")},
        {"convert", "--rle", in, "--bits", "8", temp.File("a.bmp")},
        {"convert", in, "--bits=8", temp.File("a.bmp"), "--rle"},
        {"convert", "--bits=8", "--rle", "--", in, temp.File("a.bmp")},
    };
    for (const auto& order : kOrders) {
        // Every order writes to the same name. Without this a command that wrote nothing would be
        // compared with the file the previous order left, and pass.
        DeleteFileA(temp.File("a.bmp").c_str());
        ProcessResult r = Farimg(order);
        EXPECT_EQ(0u, r.exitCode) << order[1] << ": " << r.err;
        EXPECT_EQ(expected, ReadFileBytes(temp.File("a.bmp"))) << order[1];
    }
    // Options every command takes may also come before the command.
    ProcessResult first = Farimg({"--interactive", "info", Sample("grey_8bit.bmp")});
    EXPECT_EQ(0u, first.exitCode) << first.err;
    // The output has to start with the file's own line, so the option placed before the command
    // neither adds text in front nor is taken for the command.
    EXPECT_EQ(0u, first.out.find("file:           " + Sample("grey_8bit.bmp") + "\n")) << first.out;
    // After --, "--rle" is a file name.
    ProcessResult operand = Farimg({"convert", "--bits=8", "--", in, "--rle"});
    EXPECT_EQ(0u, operand.exitCode) << operand.err;
    // The name is relative, so the file is made in the current folder and not in the temporary
    // one, and has to be deleted here by name.
    EXPECT_TRUE(farimg_test::FileExists("--rle"));
    DeleteFileA("--rle");
}

// Several files: each result after its name, exit status 1 when any failed.
TEST(FarimgInfo, SeveralFiles) {
    TempFolder temp;
    // The missing file stands between two good ones to show that a failure does not stop the run:
    // the third file is still reported, and only the exit status and the error line tell of the
    // second.
    ProcessResult r = Farimg({"info", Sample("mono_1bit.bmp"), temp.File("missing.bmp"), Sample("grey_4bit.bmp")});
    EXPECT_EQ(1u, r.exitCode);
    EXPECT_EQ("farimg: " + temp.File("missing.bmp") + ": no such file\n", r.err);
    std::size_t first = r.out.find("file:           " + Sample("mono_1bit.bmp") + "\n");
    // The leading line break requires the second result to start on a line of its own.
    std::size_t second = r.out.find("\nfile:           " + Sample("grey_4bit.bmp") + "\n");
    EXPECT_EQ(0u, first) << r.out;
    ASSERT_NE(std::string::npos, second) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("bit count:      1\n")) << r.out;
    // The search starts at the second file's name, so the line must belong to that file and cannot
    // come from the first one's result.
    EXPECT_NE(std::string::npos, r.out.find("bit count:      4\n", second)) << r.out;
}

// V4 and V5 headers are read as what they are: the colour table after the
// whole header. A header size the system does not read is no description of
// the file.
TEST(FarimgInfo, HeaderSizesAsTheSystemReadsThem) {
    TempFolder temp;
    Bytes eight = ReadFileBytes(Sample("grey_8bit.bmp"));
    ProcessResult reference = Farimg({"palette", Sample("grey_8bit.bmp"), temp.File("reference.pal")});
    ASSERT_EQ(0u, reference.exitCode) << reference.err;
    // Rebuilds the 8-bit sample around a header of each size. 124 and 108 are to be read; 64,
    // although larger than the plain 40, and 16, between 12 and 40, are to be refused, so a mere
    // test for "at least 12" or "at least 40" would not do.
    for (std::uint32_t size : {124u, 108u, 64u, 16u}) {
        Bytes file(eight.begin(), eight.begin() + 14);
        Bytes header(size, 0);
        // Copies the part both headers have in common: 40 bytes for the larger sizes, only 16 for
        // the smallest. The rest of a larger header stays zero.
        std::copy(eight.begin() + 14, eight.begin() + 14 + (size < 40 ? size : 40), header.begin());
        // The sizes used here fit in one byte, and the other three bytes of the field, copied from
        // a header size of 40, are already 0.
        header[0] = static_cast<std::uint8_t>(size);
        file.insert(file.end(), header.begin(), header.end());
        // Skips the original 14 + 40 bytes of headers, so the colour table and the pixels follow
        // the new header directly.
        file.insert(file.end(), eight.begin() + 54, eight.end());
        // The file header says where the pixels now are, after the larger header.
        const std::uint32_t offBits = 14 + size + 1024, fileSize = static_cast<std::uint32_t>(file.size());
        // The file's size is at byte 2 of the file header and the pixels' offset at byte 10,
        // neither on a 4-byte boundary, hence the copies. With a header of 124 the pixels start at
        // 14 + 124 + 1024 = 1162.
        std::memcpy(&file[2], &fileSize, 4);
        std::memcpy(&file[10], &offBits, 4);
        std::string name = temp.File("header" + std::to_string(size) + ".bmp");
        ASSERT_TRUE(farimg_test::WriteFileBytes(name, file));
        ProcessResult r = Farimg({"info", name});
        ProcessResult palette = Farimg({"palette", name, temp.File("header.pal")});
        if (size >= 108) {
            EXPECT_EQ(0u, r.exitCode) << size << ": " << r.err;
            for (const std::string& line : {"header size:    " + std::to_string(size),
                                            std::string("colours:        256"), std::string("palette size:   1024"),
                                            "pixel offset:   " + std::to_string(size + 1024)})
                EXPECT_NE(std::string::npos, r.out.find(line)) << size << " lacks '" << line << "':\n" << r.out;
            EXPECT_EQ(0u, palette.exitCode) << size << ": " << palette.err;
            // This shows where the table was read from: looked for 40 bytes into the larger
            // header, it would begin with the zeros that fill that header, and the palette would
            // differ from the reference.
            EXPECT_EQ(ReadFileBytes(temp.File("reference.pal")), ReadFileBytes(temp.File("header.pal"))) << size;
            // The sizes still to come are refused and must leave no header.pal; one left from an
            // accepted size would fail that check.
            DeleteFileA(temp.File("header.pal").c_str());
            continue;
        }
        const std::string said = "farimg: " + name +
                                 ": its header size is not one the system reads (12, 40, 52, 56, 108, 124)\n";
        EXPECT_EQ(1u, r.exitCode) << size;
        EXPECT_EQ("", r.out) << size;
        EXPECT_EQ(said, r.err);
        EXPECT_EQ(1u, palette.exitCode) << size;
        // Both commands must give the same sentence, so the header is judged alike whether it is
        // described or its colours are taken.
        EXPECT_EQ(said, palette.err);
        EXPECT_FALSE(farimg_test::FileExists(temp.File("header.pal")));
    }
}

// convert checks the whole picture before it reads any of it, and refuses an
// empty one; resave and convert say which file failed and why.
TEST(FarimgConvert, RefusesWhatItCannotReadWhole) {
    TempFolder temp;
    Bytes eight = ReadFileBytes(Sample("grey_8bit.bmp"));
    // Writes the first keep bytes of the sample under the given name, with the four bytes at
    // offset at replaced by value, and returns the path. An offset of 0 means that nothing is
    // replaced. Offsets 18 and 22 are the width and the height: the 14-byte file header, then 4
    // and 8 bytes into the picture's header.
    auto variant = [&](const char* name, std::size_t keep, std::size_t at, std::uint32_t value) {
        Bytes b(eight.begin(), eight.begin() + keep);
        if (at) std::memcpy(&b[at], &value, 4);
        EXPECT_TRUE(farimg_test::WriteFileBytes(temp.File(name), b));
        return temp.File(name);
    };
    // 300 bytes end inside the colour table and 1200 inside the rows. Both get the same message,
    // because the size the whole picture needs is checked at once and not part by part.
    const struct {
        const char* what;
        std::string in;
        std::string message;
    } kCases[] = {
        {"0 wide", variant("wide0.bmp", eight.size(), 18, 0), "it is 0 pixels wide"},
        {"0 high", variant("high0.bmp", eight.size(), 22, 0), "it is 0 pixels high"},
        {"table cut short", variant("table.bmp", 300, 0, 0), "truncated: the picture needs"},
        {"rows cut short", variant("rows.bmp", 1200, 0, 0), "truncated: the picture needs"},
    };
    for (const auto& c : kCases) {
        std::string out = temp.File("out.bmp");
        ProcessResult r = Farimg({"convert", c.in, out, "--bits", "8"});
        EXPECT_EQ(1u, r.exitCode) << c.what;
        // The 10 is the 8 characters of "farimg: " and the 2 of ": " around the path. The file
        // named must be the input, which is at fault, and not the output.
        EXPECT_EQ("farimg: " + c.in + ": ", r.err.substr(0, c.in.size() + 10)) << c.what << ": " << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << c.what << ": " << r.err;
        EXPECT_EQ("", r.out) << c.what;
        EXPECT_FALSE(farimg_test::FileExists(out)) << c.what;
    }
}

// On a full disk: the command names the file it could not write and the
// system's reason, exits 1, and leaves no partial file.
TEST(FarimgWrites, AFullDiskIsReportedWithTheFileAndNoPartialFileIsLeft) {
    // Less room than the 4,662 bytes of the sample.
    farimg_test::NearlyFullDisk disk("tool", 1024);
    FARIMG_NEED_FULL_DISK(disk);
    // Each output is larger than the room left. Converting at 24 bits keeps all 4,608 bytes of
    // pixels, and a capture 200 wide and 100 high needs 2,800 bytes even at one bit per pixel.
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string out;
    } kCases[] = {
        {"resave", {"resave", Sample("colour_24bit.bmp"), disk.File("resaved.bmp")}, disk.File("resaved.bmp")},
        {"convert", {"convert", Sample("colour_24bit.bmp"), disk.File("converted.bmp"), "--bits", "24"},
         disk.File("converted.bmp")},
        {"capture", {"capture", "rect", "0", "0", "200", "100", disk.File("capture.bmp")}, disk.File("capture.bmp")},
    };
    for (const auto& c : kCases) {
        ProcessResult r = Farimg(c.arguments);
        EXPECT_EQ(1u, r.exitCode) << c.what << ": " << r.out;
        // The line must begin with this text; the system's reason comes after the last colon, and
        // its wording is not compared.
        EXPECT_EQ(0u, r.err.find("farimg: " + c.out + ": not written: the file cannot be created or written: "))
            << c.what << ": " << r.err;
        // The folder is listed before the clean-up below, so a partial file would be seen under
        // any name, not just the output's. The deletion then keeps one case's leftover from being
        // counted against the next.
        EXPECT_EQ(std::vector<std::string>{}, farimg_test::ListFolder(disk.Folder())) << c.what;
        DeleteFileA(c.out.c_str());
    }
}

// Without MagickCore beside it, farimg.exe still runs every other command and
// says what render needs.
TEST(FarimgAlone, RunsWithoutMagickCore) {
    // A folder beside the test executables, so that the program runs by a
    // path relative to theirs.
    const std::string name = "farimg-alone-" + std::to_string(GetCurrentProcessId());
    const std::string folder = farimg_test::ExeFolder() + "\\" + name;
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    for (const char* file : {"farimg.exe", "farimg.dll"})
        ASSERT_TRUE(CopyFileA((farimg_test::ExeFolder() + "\\" + file).c_str(), (folder + "\\" + file).c_str(), FALSE))
            << file;
    TempFolder temp;
    // Each call starts a new process from the copy, so what one run has loaded, or failed to load,
    // does not carry over to the next.
    auto run = [&](const std::vector<std::string>& arguments) {
        return RunProgram(name + "\\farimg.exe", arguments);
    };
    ProcessResult help = run({"--help"});
    EXPECT_EQ(0u, help.exitCode) << help.err;
    EXPECT_NE(std::string::npos, help.out.find("render DRAWING FILTERDIR OUT.bmp"));
    ProcessResult info = run({"info", Sample("grey_8bit.bmp")});
    EXPECT_EQ(0u, info.exitCode) << info.err;
    EXPECT_NE(std::string::npos, info.out.find("colours:        256\n"));
    ProcessResult render = run({"render", Sample("grey_8bit.bmp"), temp.Path(), temp.File("out.bmp")});
    EXPECT_EQ(1u, render.exitCode);
    // The message must give the full path of the missing DLL in the copy's own folder, which shows
    // that it was looked for there and not found through the test executables' folder.
    EXPECT_EQ(0u, render.err.find("farimg: render needs libMagickCore-6.Q8-6.dll and its runtime DLLs beside "
                                  "farimg.dll: " + folder + "\\libMagickCore-6.Q8-6.dll: ")) << render.err;
    EXPECT_FALSE(farimg_test::FileExists(temp.File("out.bmp")));
    // farimg.exe quite alone still lists what it can do, and says what it lacks.
    ASSERT_TRUE(DeleteFileA((folder + "\\farimg.dll").c_str()));
    ProcessResult alone = run({"--help"});
    EXPECT_EQ(0u, alone.exitCode) << alone.err;
    // The text printed without farimg.dll must equal the earlier one exactly, so help may not
    // depend on the library being loaded.
    EXPECT_EQ(help.out, alone.out);
    ProcessResult without = run({"info", Sample("grey_8bit.bmp")});
    EXPECT_EQ(1u, without.exitCode);
    EXPECT_EQ(0u, without.err.find("farimg: cannot load " + folder + "\\farimg.dll: ")) << without.err;
    // The folder is not a TempFolder, so it is cleared by hand. Its files go first, because
    // RemoveDirectoryA removes only an empty folder; farimg.dll is already gone by now, and
    // deleting it again just fails without effect.
    for (const char* file : {"farimg.exe", "farimg.dll"}) DeleteFileA((folder + "\\" + file).c_str());
    RemoveDirectoryA(folder.c_str());
}

}  // namespace
