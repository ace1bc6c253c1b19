// farimg.exe render: a drawing imported by its filter, written as a BMP file.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "filter_files.h"
#include "placeable.h"
#include "support/files.h"
#include "support/library.h"
#include "support/temp_folder.h"

namespace {

// Runs farimg.exe with `arguments`; its exit status, or -1 when it cannot run.
int RunFarimg(const std::string& arguments) {
    std::string command = "\"" + farimg_test::ExeFolder() + "\\farimg.exe\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, 60000);
    DWORD status = static_cast<DWORD>(-1);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

TEST(RenderCommand, WritesTheRenderedDrawingAsAWindows3Bmp) {
    farimg_test::TempFolder temp;
    ASSERT_TRUE(farimg_test::InstallFilter("wmf", temp.File("filters\\cgmimp32.flt")));
    farimg_test::Bytes wmf = farimg_test::ReadFileBytes(farimg_test::CorpusFile("wmf/libwmf_2doorvan.wmf"));
    test_filter::PlaceableHeader header;
    ASSERT_TRUE(test_filter::ReadPlaceableHeader(wmf.data(), wmf.size(), &header));
    std::string drawing = temp.File("van.cgm");
    ASSERT_TRUE(farimg_test::WriteFileBytes(drawing, wmf));
    std::string out = temp.File("van.bmp");

    ASSERT_EQ(0, RunFarimg("render " + Quoted(drawing) + " " + Quoted(temp.File("filters")) + " " + Quoted(out)));
    farimg_test::Bytes bmp = farimg_test::ReadFileBytes(out);
    ASSERT_GE(bmp.size(), 54u);
    HDC screen = GetDC(nullptr);
    int dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    int dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    int inch = header.unitsPerInch;
    std::uint32_t width = MulDiv(dpiX, header.right, inch) - MulDiv(dpiX, header.left, inch);
    std::uint32_t height = MulDiv(dpiY, header.bottom, inch) - MulDiv(dpiY, header.top, inch);
    EXPECT_EQ("BM", farimg_test::TextAt(bmp, 0, 2));
    EXPECT_EQ(bmp.size(), farimg_test::U32At(bmp, 2));
    EXPECT_EQ(40u, farimg_test::U32At(bmp, 14)) << "not a Windows 3 BMP header";
    EXPECT_EQ(width, farimg_test::U32At(bmp, 18));
    EXPECT_EQ(height, farimg_test::U32At(bmp, 22));
    EXPECT_EQ(24u, farimg_test::U16At(bmp, 28)) << "an opaque image has no alpha channel";
}

TEST(RenderCommand, FailsWhenTheFilterCannotImportTheDrawing) {
    farimg_test::TempFolder temp;
    ASSERT_TRUE(farimg_test::InstallFilter("wmf", temp.File("cgmimp32.flt")));
    // Not placeable: the sample filter refuses it, silently.
    std::string drawing = temp.File("globe.cgm");
    ASSERT_TRUE(farimg_test::WriteFileBytes(
        drawing, farimg_test::ReadFileBytes(farimg_test::CorpusFile("wmf/hachoir_globe.wmf"))));
    std::string out = temp.File("globe.bmp");
    EXPECT_EQ(1, RunFarimg("render " + Quoted(drawing) + " " + Quoted(temp.Path()) + " " + Quoted(out)));
    EXPECT_FALSE(farimg_test::FileExists(out));
}

}  // namespace
