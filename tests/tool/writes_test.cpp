// farimg.exe's commands that write files, and info for scripts, as a user
// meets them: an output that is the command's own input is refused however it
// is spelt, palette wants a colour table, print says what --centre does in each
// mode, and info prints one JSON object or one line a file.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "print/printed_page.h"
#include "support/dib_builder.h"
#include "support/files.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::BitfieldFile;
using farimg_test::BmpFileOf;
using farimg_test::Bytes;
using farimg_test::FileExists;
using farimg_test::ProcessOptions;
using farimg_test::ProcessResult;
using farimg_test::ReadFileBytes;
using farimg_test::TempFolder;
using farimg_test::WriteFileBytes;

using farimg_test::Farimg;

std::string Sample(const char* name) { return farimg_test::SourceFile(std::string("samples/") + name); }

// ---- an output that is the input ----------------------------------------------------

// A command that writes OUT from the input IN: the file the input is a copy of,
// the input's name, and the command line.
struct WritingCommand {
    const char* what;
    std::string source;
    const char* input;
    std::vector<std::string> (*line)(const std::string& in, const std::string& out, const std::string& folder);
};

const WritingCommand kWritingCommands[] = {
    {"resave", Sample("grey_8bit.bmp"), "in.bmp",
     [](const std::string& in, const std::string& out, const std::string&) {
         return std::vector<std::string>{"resave", in, out};
     }},
    {"palette", Sample("grey_8bit.bmp"), "in.bmp",
     [](const std::string& in, const std::string& out, const std::string&) {
         return std::vector<std::string>{"palette", in, out};
     }},
    {"convert", Sample("colour_24bit.bmp"), "in.bmp",
     [](const std::string& in, const std::string& out, const std::string&) {
         return std::vector<std::string>{"convert", in, out, "--bits", "8"};
     }},
    {"render", farimg_test::CorpusFile("wmf/small_WindowsMetafile.wmf"), "in.wmf",
     [](const std::string& in, const std::string& out, const std::string& folder) {
         return std::vector<std::string>{"render", in, folder, out};
     }},
    {"addwav", farimg_test::CorpusFile("avi/ffmpeg_raw_bgr24_64x48.avi"), "in.avi",
     [](const std::string& in, const std::string& out, const std::string&) {
         return std::vector<std::string>{"addwav", out, in};
     }},
    {"ani --first", farimg_test::CorpusFile("ani/gdkpixbuf_test-animation.ani"), "in.ani",
     [](const std::string& in, const std::string& out, const std::string&) {
         return std::vector<std::string>{"ani", in, "--first", out};
     }},
};

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Another spelling of the file `name` of `folder` (the programs run in that
// folder), or empty when it cannot be made; `everywhere` unless only some
// systems have it (Unix paths, under Wine).
struct Spelling {
    const char* what;
    std::string (*of)(const std::string& folder, const std::string& name);
    bool everywhere = true;
};

const Spelling kSpellings[] = {
    {"the same path", [](const std::string& folder, const std::string& name) { return folder + "\\" + name; }},
    {"in capitals", [](const std::string& folder, const std::string& name) { return folder + "\\" + Upper(name); }},
    {"relative, with ./", [](const std::string&, const std::string& name) { return "./" + name; }},
    {"relative, bare", [](const std::string&, const std::string& name) { return name; }},
    {"through a folder and ..",
     [](const std::string& folder, const std::string& name) { return folder + "\\sub\\..\\" + name; }},
    {"with forward slashes",
     [](const std::string& folder, const std::string& name) {
         std::string path = folder + "/" + name;
         for (char& c : path)
             if (c == '\\') c = '/';
         return path;
     }},
    {"as a Unix path",
     [](const std::string& folder, const std::string& name) {
         return farimg_test::UnixPathOf(folder + "\\" + name);
     },
     false},
    {"a hard link",
     [](const std::string& folder, const std::string& name) {
         std::string link = folder + "\\link_" + name;
         return CreateHardLinkA(link.c_str(), (folder + "\\" + name).c_str(), nullptr) ? link : std::string();
     }},
};

// Each command refuses an output that is its input, whatever the spelling,
// before it writes anything: one line naming both, status 1, the input as it
// was and no other file.
TEST(FarimgSameFile, AnOutputThatIsTheInputIsRefused) {
    for (const WritingCommand& command : kWritingCommands) {
        Bytes original = ReadFileBytes(command.source);
        ASSERT_FALSE(original.empty()) << command.source;
        for (const Spelling& spelling : kSpellings) {
            SCOPED_TRACE(std::string(command.what) + ", " + spelling.what);
            TempFolder temp;
            const std::string in = temp.File(command.input);
            ASSERT_TRUE(WriteFileBytes(in, original));
            const std::string out = spelling.of(temp.Path(), command.input);
            if (out.empty()) {
                EXPECT_FALSE(spelling.everywhere) << "no such spelling could be made";
                continue;
            }
            const std::vector<std::string> before = temp.List();
            ProcessOptions options;
            options.workingFolder = temp.Path();
            ProcessResult r = Farimg(command.line(in, out, temp.Path()), options);
            EXPECT_EQ(1u, r.exitCode);
            EXPECT_EQ("farimg: " + out + ": not written: it is the same file as " + in + "\n", r.err);
            EXPECT_EQ("", r.out);
            EXPECT_EQ(original, ReadFileBytes(in));
            EXPECT_EQ(before, temp.List());
        }
    }
}

// The input spelt otherwise than the output: refused all the same.
TEST(FarimgSameFile, EitherOperandMayBeSpeltOtherwise) {
    TempFolder temp;
    const std::string in = temp.File("picture.bmp");
    Bytes original = ReadFileBytes(Sample("grey_4bit.bmp"));
    ASSERT_TRUE(WriteFileBytes(in, original));
    ProcessOptions options;
    options.workingFolder = temp.Path();
    const struct {
        std::string in, out;
    } kPairs[] = {{"picture.bmp", in}, {"./PICTURE.BMP", "picture.bmp"}, {temp.Path() + "\\.\\picture.bmp", "Picture.Bmp"}};
    for (const auto& pair : kPairs) {
        ProcessResult r = Farimg({"palette", pair.in, pair.out}, options);
        EXPECT_EQ(1u, r.exitCode) << pair.in;
        EXPECT_EQ("farimg: " + pair.out + ": not written: it is the same file as " + pair.in + "\n", r.err);
        EXPECT_EQ(original, ReadFileBytes(in)) << pair.in;
    }
}

// Another file is written over, even one that holds the same bytes.
TEST(FarimgSameFile, AnotherFileWithTheSameBytesIsWritten) {
    TempFolder temp;
    Bytes original = ReadFileBytes(Sample("grey_8bit.bmp"));
    const std::string in = temp.File("in.bmp"), copy = temp.File("copy.bmp");
    ASSERT_TRUE(WriteFileBytes(in, original));
    ASSERT_TRUE(WriteFileBytes(copy, original));
    ProcessResult resaved = Farimg({"resave", in, copy});
    EXPECT_EQ(0u, resaved.exitCode) << resaved.err;
    EXPECT_EQ(original, ReadFileBytes(copy));
    ProcessResult palette = Farimg({"palette", in, copy});
    EXPECT_EQ(0u, palette.exitCode) << palette.err;
    EXPECT_EQ(28u + 4 * 256, ReadFileBytes(copy).size());
    EXPECT_EQ(original, ReadFileBytes(in));
}

// The file's volume serial number and index, as GetFileInformationByHandle gives them.
bool FileIdentity(const std::string& path, unsigned long long* index, DWORD* serial) {
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool got = GetFileInformationByHandle(file, &info) != FALSE;
    CloseHandle(file);
    if (!got) return false;
    *index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    *serial = info.dwVolumeSerialNumber;
    return true;
}

// Two files of two file systems with the same volume serial number and file
// index: Wine gives the inode number as the index and 0 as the serial of every
// tmpfs, and the test bench mounts two fresh ones (the "writes" full-disk slot
// and its twin). Files are made on the one whose inode numbers are behind until
// both have a file of the same number. They are two files: the output is written.
TEST(FarimgSameFile, TwoFilesThatTheSystemGivesOneIdentityAreTwo) {
    const char* base = std::getenv("FARIMG_FULL_DISK");
    if (!base || !*base) GTEST_SKIP() << "FARIMG_FULL_DISK is not set: run through scripts/test.sh";
    const std::string folders[2] = {farimg_test::WinePathOf(std::string(base) + "/writes"),
                                    farimg_test::WinePathOf(std::string(base) + "/writes-guarded")};
    for (const std::string& folder : folders)
        if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no slot " << folder;
    const std::string names[2] = {folders[0] + "\\same_identity_in.bmp", folders[1] + "\\same_identity_out.bmp"};
    Bytes original = ReadFileBytes(Sample("mono_1bit.bmp"));
    Bytes other = ReadFileBytes(Sample("grey_4bit.bmp"));
    unsigned long long index[2] = {};
    DWORD serial[2] = {};
    for (int i = 0; i < 2; ++i) {
        DeleteFileA(names[i].c_str());
        ASSERT_TRUE(WriteFileBytes(names[i], i == 0 ? original : other));
        ASSERT_TRUE(FileIdentity(names[i], &index[i], &serial[i]));
    }
    // A new file takes the next inode number of its file system.
    for (int tries = 0; index[0] != index[1] && tries < 20000; ++tries) {
        const int behind = index[0] < index[1] ? 0 : 1;
        DeleteFileA(names[behind].c_str());
        ASSERT_TRUE(WriteFileBytes(names[behind], behind == 0 ? original : other));
        ASSERT_TRUE(FileIdentity(names[behind], &index[behind], &serial[behind]));
    }
    if (index[0] != index[1] || serial[0] != serial[1]) {
        for (const std::string& name : names) DeleteFileA(name.c_str());
        GTEST_SKIP() << "the two file systems give their files different identities";
    }
    ProcessResult r = Farimg({"resave", names[0], names[1]});
    EXPECT_EQ(0u, r.exitCode) << r.err;
    EXPECT_EQ(original, ReadFileBytes(names[1]));
    EXPECT_EQ(original, ReadFileBytes(names[0]));
    for (const std::string& name : names) DeleteFileA(name.c_str());
}

// ---- palette of a picture without a colour table ------------------------------------------

TEST(FarimgPalette, APictureWithoutAColourTableHasNoPalette) {
    TempFolder temp;
    Bytes noTable32 = BmpFileOf(farimg_test::MakeInfoDib(farimg_test::MakeInfoHeader(3, 2, 32), 0, 24), 40);
    const struct {
        const char* name;
        Bytes file;
        const char* bits;
    } kCases[] = {
        {"colour_24bit.bmp", ReadFileBytes(Sample("colour_24bit.bmp")), "24"},
        {"xrgb8888.bmp", noTable32, "32"},
        {"rgb565.bmp", BitfieldFile(40, 16, {0xF800, 0x07E0, 0x001F}), "16"},
        {"v5_argb8888.bmp", BitfieldFile(124, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), "32"},
    };
    for (const auto& c : kCases) {
        const std::string in = temp.File(c.name), out = temp.File("out.pal");
        ASSERT_TRUE(WriteFileBytes(in, c.file));
        ProcessResult r = Farimg({"palette", in, out});
        EXPECT_EQ(1u, r.exitCode) << c.name;
        EXPECT_EQ("farimg: " + in + ": no colour table (a " + c.bits + "-bit picture that holds none): no palette written\n",
                  r.err);
        EXPECT_EQ("", r.out) << c.name;
        EXPECT_FALSE(FileExists(out)) << c.name;
    }
}

// A 24-bit picture may hold a colour table all the same: that one is written.
TEST(FarimgPalette, ATrueColourPictureWithATableHasItsPalette) {
    TempFolder temp;
    Bytes dib = farimg_test::MakeInfoDib(farimg_test::MakeInfoHeader(4, 2, 24, BI_RGB, 0, 2), 2, 24);
    const std::string in = temp.File("table24.bmp"), out = temp.File("table24.pal");
    ASSERT_TRUE(WriteFileBytes(in, BmpFileOf(dib, 40 + 2 * 4)));
    ProcessResult r = Farimg({"palette", in, out});
    EXPECT_EQ(0u, r.exitCode) << r.err;
    EXPECT_EQ("wrote the 2 colours of " + in + " to " + out + ": 36 bytes\n", r.out);
    Bytes pal = ReadFileBytes(out);
    ASSERT_EQ(36u, pal.size());
    // Each entry red, green, blue: entry i of the table is blue i, green 2i, red 3i.
    EXPECT_EQ((Bytes{0, 0, 0}), Bytes(pal.begin() + 24, pal.begin() + 27));
    EXPECT_EQ((Bytes{3, 2, 1}), Bytes(pal.begin() + 28, pal.begin() + 31));
}

// ---- info --json and --brief ------------------------------------------------------------

// `text` as it stands in a JSON string: the paths' backslashes doubled.
std::string InJson(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

// The files of the info cases, made in `temp`: each with what --json and
// --brief print of it (with FILE for its name), and what it says on the
// standard error stream (empty when it is sound).
struct InfoCase {
    std::string name;
    Bytes file;
    const char* json;
    const char* brief;
    const char* error;
};

std::vector<InfoCase> InfoCases() {
    Bytes eight = ReadFileBytes(Sample("grey_8bit.bmp"));
    Bytes topDown = ReadFileBytes(Sample("colour_24bit.bmp"));
    const std::int32_t up = -32;
    std::memcpy(&topDown[22], &up, 4);
    Bytes tooManyColours = eight;
    tooManyColours[46] = 0x2C;  // biClrUsed 300
    tooManyColours[47] = 0x01;
    Bytes cut(eight.begin(), eight.begin() + 1200);
    return {
        {"grey_8bit.bmp", eight,
         R"j({"file": "FILE", "header_size": 40, "header": "BITMAPINFOHEADER", "width": 48, "height": 32, )j"
         R"j("top_down": false, "bit_count": 8, "compression": 0, "compression_name": "BI_RGB", "image_size": 1536, )j"
         R"j("mask_bytes": 0, "colours": 256, "palette_size": 1024, "pixel_offset": 1064, "file_offset": 1078, )j"
         R"j("gap": 0, "problems": [], "layout_bytes": 2600, "refused": null})j",
         "FILE BMP3 48x32 8-bit BI_RGB 256c 2614B", ""},
        {"grey_rle8.bmp", ReadFileBytes(Sample("grey_rle8.bmp")),
         R"j({"file": "FILE", "header_size": 40, "header": "BITMAPINFOHEADER", "width": 48, "height": 32, )j"
         R"j("top_down": false, "bit_count": 8, "compression": 1, "compression_name": "BI_RLE8", "image_size": 348, )j"
         R"j("mask_bytes": 0, "colours": 256, "palette_size": 1024, "pixel_offset": 1064, "file_offset": 1078, )j"
         R"j("gap": 0, "problems": [], "layout_bytes": 1412, "refused": null})j",
         "FILE BMP3 48x32 8-bit BI_RLE8 256c 1426B", ""},
        {"mono_1bit.bmp", ReadFileBytes(Sample("mono_1bit.bmp")),
         R"j({"file": "FILE", "header_size": 40, "header": "BITMAPINFOHEADER", "width": 48, "height": 32, )j"
         R"j("top_down": false, "bit_count": 1, "compression": 0, "compression_name": "BI_RGB", "image_size": 256, )j"
         R"j("mask_bytes": 0, "colours": 2, "palette_size": 8, "pixel_offset": 48, "file_offset": 62, )j"
         R"j("gap": 0, "problems": [], "layout_bytes": 304, "refused": null})j",
         "FILE BMP3 48x32 1-bit BI_RGB 2c 318B", ""},
        {"top_down.bmp", topDown,
         R"j({"file": "FILE", "header_size": 40, "header": "BITMAPINFOHEADER", "width": 48, "height": -32, )j"
         R"j("top_down": true, "bit_count": 24, "compression": 0, "compression_name": "BI_RGB", "image_size": 4608, )j"
         R"j("mask_bytes": 0, "colours": 0, "palette_size": 0, "pixel_offset": 40, "file_offset": 54, )j"
         R"j("gap": 0, "problems": [], "layout_bytes": 4648, "refused": null})j",
         "FILE BMP3 48x32 24-bit BI_RGB 4662B", ""},
        {"rgb565.bmp", BitfieldFile(40, 16, {0xF800, 0x07E0, 0x001F}),
         R"j({"file": "FILE", "header_size": 40, "header": "BITMAPINFOHEADER", "width": 3, "height": 2, )j"
         R"j("top_down": false, "bit_count": 16, "compression": 3, "compression_name": "BI_BITFIELDS", )j"
         R"j("image_size": 16, "mask_bytes": 12, "colours": 0, "palette_size": 0, "pixel_offset": 52, )j"
         R"j("file_offset": 66, "gap": 0, "problems": [], "layout_bytes": 68, "refused": null})j",
         "FILE BMP3 3x2 16-bit BI_BITFIELDS 82B", ""},
        {"v5.bmp", BitfieldFile(124, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
         R"j({"file": "FILE", "header_size": 124, "header": "BITMAPV5HEADER", "width": 3, "height": 2, )j"
         R"j("top_down": false, "bit_count": 32, "compression": 3, "compression_name": "BI_BITFIELDS", )j"
         R"j("image_size": 24, "mask_bytes": 0, "colours": 0, "palette_size": 0, "pixel_offset": 124, )j"
         R"j("file_offset": 138, "gap": 0, "problems": [], "layout_bytes": 148, "refused": null})j",
         "FILE BMP 3x2 32-bit BI_BITFIELDS 162B", ""},
        {"core.bmp", BmpFileOf(farimg_test::MakeCoreDib(4, 2, 24, 0, 24), 12),
         R"j({"file": "FILE", "header_size": 12, "header": "BITMAPCOREHEADER", "width": 4, "height": 2, )j"
         R"j("top_down": false, "bit_count": 24, "compression": null, "compression_name": null, "image_size": null, )j"
         R"j("mask_bytes": 0, "colours": 0, "palette_size": 0, "pixel_offset": 12, "file_offset": 26, )j"
         R"j("gap": 0, "problems": [], "layout_bytes": 36, "refused": null})j",
         "FILE BMP2 4x2 24-bit BI_RGB 50B", ""},
        {"too_many_colours.bmp", tooManyColours,
         R"j({"file": "FILE", "header_size": 40, "header": "BITMAPINFOHEADER", "width": 48, "height": 32, )j"
         R"j("top_down": false, "bit_count": 8, "compression": 0, "compression_name": "BI_RGB", "image_size": 1536, )j"
         R"j("mask_bytes": 0, "colours": 256, "palette_size": 1024, "pixel_offset": 1064, "file_offset": 1078, )j"
         R"j("gap": 0, "problems": ["biClrUsed 300: more colours than 8 bits index (the first 256 are read)"], )j"
         R"j("layout_bytes": 2600, "refused": null})j",
         "FILE BMP3 48x32 8-bit BI_RGB 256c 2614B",
         "biClrUsed 300: more colours than 8 bits index (the first 256 are read)"},
        {"cut.bmp", cut,
         R"j({"file": "FILE", "header_size": 40, "header": "BITMAPINFOHEADER", "width": 48, "height": 32, )j"
         R"j("top_down": false, "bit_count": 8, "compression": 0, "compression_name": "BI_RGB", "image_size": 1536, )j"
         R"j("mask_bytes": 0, "colours": 256, "palette_size": 1024, "pixel_offset": 1064, "file_offset": 1078, )j"
         R"j("gap": 0, "problems": ["sizes beyond the file: bfSize 2614, biSizeImage 1536, the file has 1200 bytes"], )j"
         R"j("layout_bytes": null, "refused": "truncated: the picture needs 2600 bytes after the file header, the file )j"
         R"j(has 1186"})j",
         "FILE BMP3 48x32 8-bit BI_RGB 256c 1200B",
         "truncated: the picture needs 2600 bytes after the file header, the file has 1186"},
    };
}

std::string WithFile(const char* text, const std::string& file) {
    std::string out = text;
    out.replace(out.find("FILE"), 4, file);
    return out;
}

// One run over every case and a missing file: a line each on the standard
// output for the files whose header is read, in their order; the failures as
// "farimg:" lines on the standard error stream; status 1.
TEST(FarimgInfo, JsonAndBriefGiveALineAFile) {
    TempFolder temp;
    std::vector<InfoCase> cases = InfoCases();
    std::vector<std::string> files;
    for (const InfoCase& c : cases) {
        files.push_back(temp.File(c.name));
        ASSERT_TRUE(WriteFileBytes(files.back(), c.file)) << c.name;
    }
    const std::string missing = temp.File("missing.bmp");
    files.insert(files.begin() + 2, missing);
    for (const char* form : {"--json", "--brief"}) {
        SCOPED_TRACE(form);
        std::vector<std::string> arguments = {"info", form};
        arguments.insert(arguments.end(), files.begin(), files.end());
        ProcessResult r = Farimg(arguments);
        EXPECT_EQ(1u, r.exitCode);
        std::string out, err;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const InfoCase& c = cases[i];
            const std::string file = temp.File(c.name);
            out += std::string(form) == "--json" ? WithFile(c.json, InJson(file)) : WithFile(c.brief, file);
            out += "\n";
            if (i == 2) err += "farimg: " + missing + ": no such file\n";
            if (*c.error) err += "farimg: " + file + ": " + c.error + "\n";
        }
        EXPECT_EQ(out, r.out);
        EXPECT_EQ(err, r.err);
    }
}

// The JSON lines are JSON whatever the file's name holds, and carry what the
// text form says.
TEST(FarimgInfo, JsonEscapesTheFileName) {
    ProcessOptions options;
    options.workingFolder = farimg_test::SourceFile("samples");
    ProcessResult r = Farimg({"info", "--json", ".\\grey_4bit.bmp"}, options);
    EXPECT_EQ(0u, r.exitCode) << r.err;
    EXPECT_EQ(0u, r.out.find(R"j({"file": ".\\grey_4bit.bmp", "header_size": 40, )j")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(R"j("colours": 16, "palette_size": 64, "pixel_offset": 104, )j"
                                            R"j("file_offset": 118, "gap": 0, "problems": [], "layout_bytes": 872, )j"
                                            R"j("refused": null})j"
                                            "\n")) << r.out;
    EXPECT_EQ(1, std::count(r.out.begin(), r.out.end(), '\n')) << r.out;
}

TEST(FarimgInfo, JsonAndBriefGoSeparately) {
    ProcessResult r = Farimg({"info", "--json", "--brief", Sample("grey_8bit.bmp")});
    EXPECT_EQ(2u, r.exitCode);
    EXPECT_EQ("farimg: info: --json and --brief go separately\n", r.err);
    EXPECT_EQ("", r.out);
}

// ---- print --centre ---------------------------------------------------------------------

class PrintCentring : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(farimg_test::PrintOutputFolder().empty())
            << "FARIMG_PRINT_OUTPUT is not set: run the tests through scripts/test.sh, which starts the printer";
        farimg_test::ClearPrintOutput();
    }
    void TearDown() override { farimg_test::ClearPrintOutput(); }
};

// farimg.exe has no window: the screen's 96 dots an inch against the bench
// printer's 300 make the 64 x 48 picture 200 x 150 printer pixels at screen
// size. Centring places that size in the middle of the page; modes 0, 2 and 3
// then put the picture at the top-left corner all the same, mode 1 fills the
// page from the centring point.
TEST_F(PrintCentring, SaysWhereCentringDoesNotCentre) {
    const std::string bmp = farimg_test::PrintOutputFolder() + "\\solid.bmp";
    Bytes dib = farimg_test::MakeInfoDib(farimg_test::MakeInfoHeader(64, 48, 24), 0, 64 * 48 * 3);
    std::fill(dib.begin() + 40, dib.end(), 0x40);
    const struct {
        const char* mode;
        const char* note;    // the first line on the standard error stream, or null
        const char* result;  // after "printed FILE on one page "
        bool atCorner;       // else at the centring point
    } kCases[] = {
        {"0", "farimg: print: --centre has no effect in mode 0, which puts the picture at the page's top-left corner",
         "(mode 0)", true},
        {"2", "farimg: print: --centre has no effect in mode 2, which puts the picture at the page's top-left corner",
         "(mode 2)", true},
        {"3", "farimg: print: --centre has no effect in mode 3, which puts the picture at the page's top-left corner",
         "(mode 3)", true},
        {"1",
         "farimg: print: --centre does not centre in mode 1: the picture fills the page from the point that would "
         "centre it at screen size, so part of it may fall off the page",
         "(mode 1, moved by --centre)", false},
        {"5", nullptr, "(mode 5, centred)", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string("mode ") + c.mode);
        ASSERT_TRUE(WriteFileBytes(bmp, BmpFileOf(dib, 40)));
        ProcessResult r = Farimg({"print", bmp, "--mode", c.mode, "--centre"});
        EXPECT_EQ(0u, r.exitCode) << r.err;
        EXPECT_EQ("printed " + bmp + " on one page " + c.result + "\n", r.out);
        const std::string first = r.err.substr(0, r.err.find('\n'));
        if (c.note)
            EXPECT_EQ(c.note, first);
        else
            EXPECT_EQ(0u, first.find("farimg: Print: pressed ")) << r.err;
        DeleteFileA(bmp.c_str());
        const std::string pdf = farimg_test::WaitForPrintedPdf();
        ASSERT_FALSE(pdf.empty()) << "no PDF landed";
        farimg_test::PagePixels page;
        ASSERT_TRUE(farimg_test::RenderPage(pdf, &page)) << pdf;
        const RECT ink = farimg_test::InkBounds(page);
        const int slack = 3;
        const int x = c.atCorner ? 0 : page.width / 2 - 100, y = c.atCorner ? 0 : page.height / 2 - 75;
        EXPECT_NEAR(x, ink.left, slack);
        EXPECT_NEAR(y, ink.top, slack);
        if (std::string(c.mode) == "1") {  // to the page's edges
            EXPECT_NEAR(page.width, ink.right, slack);
            EXPECT_NEAR(page.height, ink.bottom, slack);
        } else if (std::string(c.mode) == "5") {  // at screen size
            EXPECT_NEAR(x + 200, ink.right, slack);
            EXPECT_NEAR(y + 150, ink.bottom, slack);
        }
        farimg_test::ClearPrintOutput();
    }
}

}  // namespace
