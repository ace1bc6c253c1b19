// farimg.exe's xmp and mht commands, run as a user runs them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extract/extract_fixtures.h"
#include "support/files.h"
#include "support/full_disk.h"
#include "support/library.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

struct ToolRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;
    std::string err;
};

// The packet goes out byte for byte, so the bytes are kept as written.
ToolRun RunFarimg(const std::string& arguments) {
    farimg_test::ProcessOptions options;
    options.rawOutput = true;
    farimg_test::ProcessResult r = farimg_test::RunCommandLine("farimg.exe", arguments, options);
    return {r.started ? r.exitCode : 0xFFFFFFFF, r.out, r.err};
}

// Messages and listings are text: the run-time's text mode ends their lines
// with CR LF. Only the packet goes out in binary mode.
using farimg_test::Quoted;

TEST(FarimgTool, XmpPrintsThePacketBytesUnchanged) {
    farimg_test::TempFolder temp;
    std::string packet = extract_test::Packet("\n<x:xmpmeta>\n</x:xmpmeta>\n");  // LF stays LF
    std::string jpeg = temp.File("a.jpg");
    ASSERT_TRUE(farimg_test::WriteFileBytes(
        jpeg, extract_test::Cat({extract_test::Soi(), extract_test::Segment(0xE1, extract_test::XmpPayload(packet)),
                                 extract_test::ScanAndEnd()})));
    ToolRun r = RunFarimg("xmp " + Quoted(jpeg));
    EXPECT_EQ(0u, r.exitCode);
    EXPECT_EQ(packet, r.out);

    r = RunFarimg("xmp --has " + Quoted(jpeg));
    EXPECT_EQ(0u, r.exitCode);
    EXPECT_EQ(jpeg + ": holds an XMP packet\r\n", r.out);
}

// Several files: each result after its file name, exit status 1 when any has
// no packet, the others still given.
TEST(FarimgTool, XmpTakesSeveralFiles) {
    farimg_test::TempFolder temp;
    std::string packets[2] = {extract_test::Packet("<x:xmpmeta>one</x:xmpmeta>"),
                              extract_test::Packet("<x:xmpmeta>two</x:xmpmeta>")};
    std::string jpegs[2] = {temp.File("one.jpg"), temp.File("two.jpg")};
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(farimg_test::WriteFileBytes(
            jpegs[i], extract_test::Cat({extract_test::Soi(), extract_test::Segment(0xE1, extract_test::XmpPayload(packets[i])),
                                         extract_test::ScanAndEnd()})));
    std::string none = farimg_test::CorpusFile("xmp-jpeg/hachoir_gps_noxmp.jpg");
    std::string missing = temp.File("missing.jpg");

    ToolRun r = RunFarimg("xmp " + Quoted(jpegs[0]) + " " + Quoted(jpegs[1]));
    EXPECT_EQ(0u, r.exitCode) << r.err;
    EXPECT_EQ(jpegs[0] + ":\n" + packets[0] + "\n" + jpegs[1] + ":\n" + packets[1] + "\n", r.out);
    EXPECT_EQ("", r.err);

    r = RunFarimg("xmp " + Quoted(jpegs[0]) + " " + Quoted(missing) + " " + Quoted(none));
    EXPECT_EQ(1u, r.exitCode);
    EXPECT_EQ(jpegs[0] + ":\n" + packets[0] + "\n", r.out);
    EXPECT_EQ("farimg: " + missing + ": no such file\r\nfarimg: " + none + ": no XMP packet\r\n", r.err);

    r = RunFarimg("xmp " + Quoted(none) + " --has " + Quoted(jpegs[1]));
    EXPECT_EQ(1u, r.exitCode);
    EXPECT_EQ(none + ": no XMP packet\r\n" + jpegs[1] + ": holds an XMP packet\r\n", r.out);
    r = RunFarimg("xmp --has=1 " + Quoted(jpegs[1]));
    EXPECT_EQ(2u, r.exitCode);
    EXPECT_EQ("farimg: xmp: --has takes no value, not '1'\r\n", r.err);
}

TEST(FarimgTool, XmpSaysWhenThereIsNoPacket) {
    std::string file = farimg_test::CorpusFile("xmp-jpeg/hachoir_gps_noxmp.jpg");
    ToolRun r = RunFarimg("xmp " + Quoted(file));
    EXPECT_EQ(1u, r.exitCode);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("farimg: " + file + ": no XMP packet\r\n", r.err);

    r = RunFarimg("xmp --has " + Quoted(file));
    EXPECT_EQ(1u, r.exitCode);
    EXPECT_EQ(file + ": no XMP packet\r\n", r.out);
}

TEST(FarimgTool, XmpOnADamagedJpegShowsTheLibrarysMessage) {
    farimg_test::TempFolder temp;
    std::string jpeg = temp.File("cut.jpg");
    ASSERT_TRUE(farimg_test::WriteFileBytes(jpeg, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 1}));
    ToolRun r = RunFarimg("xmp " + Quoted(jpeg));
    EXPECT_EQ(1u, r.exitCode);
    EXPECT_EQ("Premature EOF in JPEG file\r\nfarimg: " + jpeg + ": no XMP packet\r\n", r.err);
}

// The Chrome archive as saved, and its copy with LF line ends: the same files.
TEST(FarimgTool, MhtPrintsEachFileAndTheCount) {
    farimg_test::TempFolder copies;
    const std::string saved = farimg_test::CorpusFile("mht/testim_hn.mhtml");
    farimg_test::Bytes lf;
    for (std::uint8_t c : farimg_test::ReadFileBytes(saved))
        if (c != '\r') lf.push_back(c);
    const std::string lfCopy = copies.File("testim_hn.mhtml");
    ASSERT_TRUE(farimg_test::WriteFileBytes(lfCopy, lf));
    for (const std::string& archive : {saved, lfCopy}) {
        SCOPED_TRACE(archive);
        farimg_test::TempFolder out;
        ToolRun r = RunFarimg("mht " + Quoted(archive) + " " + Quoted(out.Path()));
        EXPECT_EQ(0u, r.exitCode) << r.err;
        std::string ini = out.File("index.ini");
        EXPECT_EQ(out.File("testim_hn_0.gif") + "\r\n" + out.File("testim_hn_1.gif") + "\r\n" +
                      out.File("testim_hn_2.gif") + "\r\n3 files written, listed in " + ini + "\r\n",
                  r.out);
        EXPECT_EQ((std::vector<std::string>{"index.ini", "testim_hn_0.gif", "testim_hn_1.gif", "testim_hn_2.gif"}),
                  out.List());
    }
}

// An archive of base64 parts, each after the header lines "Content-Type: x/y",
// the transfer encoding and "Content-Location: <location>".
std::string MhtArchive(const std::vector<std::pair<std::string, std::string>>& parts) {
    std::string text = "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n";
    for (const auto& part : parts)
        text += "--b\r\nContent-Type: x/y\r\nContent-Transfer-Encoding: base64\r\nContent-Location: " + part.first +
                "\r\n\r\n" + part.second + "\r\n";
    return text + "--b--\r\n";
}

std::string WriteMht(const farimg_test::TempFolder& temp, const std::string& text) {
    std::string path = temp.File("page.mht");
    EXPECT_TRUE(farimg_test::WriteFileBytes(path, farimg_test::Bytes(text.begin(), text.end())));
    return path;
}

// On a full disk: the file that could not be written is named with the
// system's reason, the files written are listed, and the index is named only
// when it could be written (here beside the archive, or on the full disk too).
TEST(FarimgTool, MhtSaysWhichFileTheDiskHadNoRoomFor) {
    farimg_test::TempFolder temp;
    // MHT part 1 decodes to 3000 bytes: no room once part 0 takes the last page.
    std::string archive = WriteMht(temp, MhtArchive({{"a.gif", "QUJD"}, {"b.png", std::string(4000, 'Q')},
                                                      {"c.gif", "QUJD"}}));
    for (bool indexOnTheDisk : {false, true}) {
        SCOPED_TRACE(indexOnTheDisk ? "index on the full disk" : "index beside the archive");
        farimg_test::NearlyFullDisk disk("extract", 4096);
        FARIMG_NEED_FULL_DISK(disk);
        std::string ini = indexOnTheDisk ? disk.File("index.ini") : temp.File("index.ini");
        ToolRun r = RunFarimg("mht " + Quoted(archive) + " " + Quoted(disk.Folder()) + " " + Quoted(ini));
        EXPECT_EQ(1u, r.exitCode);
        const std::string failed = "farimg: " + disk.File("page_1.png") + ": not written: ";
        EXPECT_EQ(0u, r.err.find(failed)) << r.err;
        if (indexOnTheDisk) {
            EXPECT_EQ(disk.File("page_0.gif") + "\r\n1 file written\r\n", r.out);
            EXPECT_NE(std::string::npos,
                      r.err.find("\r\nfarimg: " + ini + ": the index could not be written: it lists 0 of the 1 files\r\n"))
                << r.err;
            EXPECT_EQ(2, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        } else {
            EXPECT_EQ(disk.File("page_0.gif") + "\r\n1 file written, listed in " + ini + "\r\n", r.out);
            EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        }
        std::vector<std::string> files = farimg_test::ListFolder(disk.Folder());
        files.erase(std::remove(files.begin(), files.end(), "index.ini"), files.end());
        EXPECT_EQ(std::vector<std::string>{"page_0.gif"}, files);
    }
}

// Where the library's rules end an extraction, farimg says at which part and
// why; the files before it are listed as usual.
TEST(FarimgTool, MhtSaysWhereTheExtractionEnded) {
    farimg_test::TempFolder temp;
    std::vector<std::pair<std::string, std::string>> parts(11, {"p.gif", "QUJD"});
    parts[1].first = "x.0abc";
    parts[10].first = "abc ";  // stored as page_10abc, part 1's file
    std::string collision = WriteMht(temp, MhtArchive(parts));
    farimg_test::TempFolder out;
    ToolRun r = RunFarimg("mht " + Quoted(collision) + " " + Quoted(out.Path()));
    EXPECT_EQ(0u, r.exitCode) << r.err;
    std::string listing;
    for (int i = 0; i < 10; ++i) listing += out.File(i == 1 ? "page_10abc" : "page_" + std::to_string(i) + ".gif") + "\r\n";
    EXPECT_EQ(listing + "10 files written, listed in " + out.File("index.ini") + "\r\n", r.out);
    EXPECT_EQ("farimg: " + out.File("page_10abc") +
                  ": not written: as the file system stores it, part 10's name is that of an earlier part, which is "
                  "not written over; the extraction ends there\r\n",
              r.err);

    // An extension no file name can hold does not end it: the part's name has
    // '_' in place of each such character.
    farimg_test::TempFolder other;
    std::string unsafe = WriteMht(other, MhtArchive({{"a.gif", "QUJD"}, {"x?a=1", "QUJD"}, {"c.gif", "QUJD"}}));
    r = RunFarimg("mht " + Quoted(unsafe) + " " + Quoted(other.Path()));
    EXPECT_EQ(0u, r.exitCode) << r.err;
    EXPECT_EQ(other.File("page_0.gif") + "\r\n" + other.File("page_1_a=1") + "\r\n" + other.File("page_2.gif") +
                  "\r\n3 files written, listed in " + other.File("index.ini") + "\r\n",
              r.out);
    EXPECT_EQ("", r.err);
}

// Nothing extracted is no success: an archive with nothing to decode, a
// folder that does not exist.
TEST(FarimgTool, MhtFailsWhenNothingIsExtracted) {
    farimg_test::TempFolder other;
    const std::string archive = farimg_test::CorpusFile("mht/testim_example.com.mhtml");
    const struct {
        std::string arguments;
        std::string message;
    } kCases[] = {
        {"mht " + Quoted(archive) + " " + Quoted(other.Path()) + " " + Quoted(other.File("list.ini")),
         "farimg: " + archive + ": nothing extracted"},
        {"mht " + Quoted(farimg_test::CorpusFile("mht/testim_hn.mhtml")) + " " + Quoted(other.File("missing")),
         "farimg: " + other.File("missing") + ": no such folder"},
        {"mht " + Quoted(other.File("none.mht")) + " " + Quoted(other.Path()),
         "farimg: " + other.File("none.mht") + ": no such file"},
        {"mht " + Quoted(other.Path()) + " " + Quoted(other.Path()), "farimg: " + other.Path() + ": is a folder"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arguments);
        ToolRun r = RunFarimg(c.arguments);
        EXPECT_EQ(1u, r.exitCode);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(0u, r.err.find(c.message)) << r.err;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    }
    EXPECT_EQ(std::vector<std::string>{}, other.List());
}

}  // namespace
