// farimg.exe's xmp and mht commands, run as a user runs them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "extract/extract_fixtures.h"
#include "support/library.h"
#include "support/temp_folder.h"

namespace {

struct ToolRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;
    std::string err;
};

HANDLE InheritableFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

ToolRun RunFarimg(const std::string& arguments) {
    farimg_test::TempFolder temp;
    ToolRun run;
    std::string outPath = temp.File("out"), errPath = temp.File("err");
    HANDLE out = InheritableFile(outPath), err = InheritableFile(errPath);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::string exe = farimg_test::ExeFolder() + "\\farimg.exe";
    std::string line = "\"" + exe + "\" " + arguments;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, 30000);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    farimg_test::Bytes o = farimg_test::ReadFileBytes(outPath), e = farimg_test::ReadFileBytes(errPath);
    run.out.assign(o.begin(), o.end());
    run.err.assign(e.begin(), e.end());
    return run;
}

// Messages and listings are text: the run-time's text mode ends their lines
// with CR LF. Only the packet goes out in binary mode.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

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

TEST(FarimgTool, MhtPrintsEachFileAndTheCount) {
    farimg_test::TempFolder out;
    std::string archive = farimg_test::CorpusFile("mht/testim_hn.mhtml");
    ToolRun r = RunFarimg("mht " + Quoted(archive) + " " + Quoted(out.Path()));
    EXPECT_EQ(0u, r.exitCode) << r.err;
    std::string ini = out.File("index.ini");
    EXPECT_EQ(out.File("testim_hn_0.gif") + "\r\n" + out.File("testim_hn_1.gif") + "\r\n" +
                  out.File("testim_hn_2.gif") + "\r\n3 files written, listed in " + ini + "\r\n",
              r.out);
    EXPECT_EQ((std::vector<std::string>{"index.ini", "testim_hn_0.gif", "testim_hn_1.gif", "testim_hn_2.gif"}),
              out.List());

    farimg_test::TempFolder other;
    r = RunFarimg("mht " + Quoted(farimg_test::CorpusFile("mht/testim_example.com.mhtml")) + " " +
                  Quoted(other.Path()) + " " + Quoted(other.File("list.ini")));
    EXPECT_EQ(0u, r.exitCode);
    EXPECT_EQ("0 files written\r\n", r.out);
}

}  // namespace
