// farimg.exe render: a drawing imported by its filter, written as a BMP file.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filter_files.h"
#include "placeable.h"
#include "support/files.h"
#include "support/full_disk.h"
#include "support/library.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "wmf_fixtures.h"

namespace {

// Runs farimg.exe with `arguments`; its exit status, or -1 when it cannot run.
// A box nobody answers would hold it until the timeout ends it.
int RunFarimg(const std::string& arguments, std::string* errors = nullptr) {
    farimg_test::ProcessOptions options;
    options.timeoutMs = 20000;
    farimg_test::ProcessResult r = farimg_test::RunCommandLine("farimg.exe", arguments, options);
    if (errors) *errors = r.err;
    return r.started ? static_cast<int>(r.exitCode) : -1;
}

using farimg_test::Quoted;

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

// The library's warning when no filter fits becomes one "farimg:" line.
TEST(RenderCommand, NoFilterIsOneLineNotABox) {
    farimg_test::TempFolder temp;
    std::string drawing = temp.File("van.xyz");
    ASSERT_TRUE(farimg_test::WriteFileBytes(drawing, farimg_test::ReadFileBytes(farimg_test::CorpusFile("wmf/libwmf_2doorvan.wmf"))));
    std::string errors;
    EXPECT_EQ(1, RunFarimg("render " + Quoted(drawing) + " " + Quoted(temp.Path()) + " " + Quoted(temp.File("o.bmp")), &errors));
    EXPECT_EQ("farimg: Farandole: " + drawing + " Cannot find external components!\n", errors);
    EXPECT_FALSE(farimg_test::FileExists(temp.File("o.bmp")));
}

// A drawing cut short is said to be so, and nothing is written.
TEST(RenderCommand, TruncatedDrawingFails) {
    farimg_test::TempFolder temp;
    ASSERT_TRUE(farimg_test::InstallFilter("wmf", temp.File("filters\\cgmimp32.flt")));
    farimg_test::Bytes wmf = farimg_test::ReadFileBytes(farimg_test::CorpusFile("wmf/libwmf_2doorvan.wmf"));
    ASSERT_GT(wmf.size(), 1000u);
    for (std::size_t length : {wmf.size() / 2, std::size_t{30}, std::size_t{10}}) {
        SCOPED_TRACE(length);
        std::string drawing = temp.File("cut.cgm");
        ASSERT_TRUE(farimg_test::WriteFileBytes(drawing, farimg_test::Bytes(wmf.begin(), wmf.begin() + length)));
        std::string out = temp.File("cut.bmp");
        std::string errors;
        EXPECT_EQ(1, RunFarimg("render " + Quoted(drawing) + " " + Quoted(temp.File("filters")) + " " + Quoted(out),
                               &errors));
        EXPECT_EQ(0u, errors.find("farimg: " + drawing + ": truncated: its metafile records need at least ")) << errors;
        EXPECT_NE(std::string::npos, errors.find("the file holds " + std::to_string(length) + "\n")) << errors;
        EXPECT_FALSE(farimg_test::FileExists(out));
    }
    // Cut inside a record, with a header whose size field was made to fit the
    // cut file: the records' own sizes still tell.
    farimg_test::Bytes cut(wmf.begin(), wmf.begin() + static_cast<std::ptrdiff_t>(wmf.size() / 2 + 1));
    const std::uint32_t words = static_cast<std::uint32_t>((cut.size() - 22) / 2);
    for (int i = 0; i < 4; ++i) cut[22 + 6 + i] = static_cast<std::uint8_t>(words >> (8 * i));
    std::string drawing = temp.File("cut.cgm");
    ASSERT_TRUE(farimg_test::WriteFileBytes(drawing, cut));
    std::string errors;
    EXPECT_EQ(1, RunFarimg("render " + Quoted(drawing) + " " + Quoted(temp.File("filters")) + " " +
                               Quoted(temp.File("cut.bmp")), &errors));
    EXPECT_EQ(0u, errors.find("farimg: " + drawing + ": truncated: its metafile records need at least ")) << errors;
}

// Whole drawings are rendered whatever their header's size field says: some
// writers count the placeable header in it, some do not.
TEST(RenderCommand, WholeDrawingsAreNotTakenForCut) {
    farimg_test::TempFolder temp;
    ASSERT_TRUE(farimg_test::InstallFilter("wmf", temp.File("filters\\cgmimp32.flt")));
    for (const char* name : {"wmf/libwmf_2doorvan.wmf", "wmf/pillow_drawing.wmf", "wmf/small_WindowsMetafile.wmf",
                             "wmf/rtfjs_car-1.wmf"}) {
        SCOPED_TRACE(name);
        std::string drawing = temp.File("whole.cgm");
        ASSERT_TRUE(farimg_test::WriteFileBytes(drawing, farimg_test::ReadFileBytes(farimg_test::CorpusFile(name))));
        std::string out = temp.File("whole.bmp");
        DeleteFileA(out.c_str());
        std::string errors;
        EXPECT_EQ(0, RunFarimg("render " + Quoted(drawing) + " " + Quoted(temp.File("filters")) + " " + Quoted(out),
                               &errors)) << errors;
        EXPECT_TRUE(farimg_test::FileExists(out));
    }
}

// Output names reach MagickCore as it reads them: a name with an accent is
// written under that name, as the other commands write it.
TEST(RenderCommand, WritesNonAsciiNames) {
    farimg_test::TempFolder temp;
    ASSERT_TRUE(farimg_test::InstallFilter("wmf", temp.File("filters\\cgmimp32.flt")));
    std::string drawing = temp.File("van.cgm");
    ASSERT_TRUE(farimg_test::WriteFileBytes(drawing, farimg_test::ReadFileBytes(farimg_test::CorpusFile("wmf/libwmf_2doorvan.wmf"))));
    // Code page 1252: e acute is 0xE9, the ANSI name every other command passes on.
    const std::string name = "r\xE9sum\xE9.bmp";
    std::string out = temp.File(name);
    ASSERT_EQ(0, RunFarimg("render " + Quoted(drawing) + " " + Quoted(temp.File("filters")) + " " + Quoted(out)));
    farimg_test::Bytes bmp = farimg_test::ReadFileBytes(out);
    ASSERT_GE(bmp.size(), 54u) << "nothing under the name " << name;
    EXPECT_EQ("BM", farimg_test::TextAt(bmp, 0, 2));
    std::vector<std::string> files = temp.List();
    EXPECT_NE(files.end(), std::find(files.begin(), files.end(), name));
    EXPECT_EQ(files.end(), std::find_if(files.begin(), files.end(), [](const std::string& f) {
                  return f.find('?') != std::string::npos || f.find("\xEF\xBF\xBD") != std::string::npos;
              })) << "a mangled name was written";
}

// Renders `bytes` as a drawing of `temp` (its sample filter in filters\):
// the exit status, with the standard error stream in `errors`.
int RenderBytes(farimg_test::TempFolder& temp, const farimg_test::Bytes& bytes, const std::string& out,
                std::string* errors) {
    std::string drawing = temp.File("drawing.cgm");
    EXPECT_TRUE(farimg_test::WriteFileBytes(drawing, bytes));
    return RunFarimg("render " + Quoted(drawing) + " " + Quoted(temp.File("filters")) + " " + Quoted(out), errors);
}

// A metafile the system would read past is refused with the record at fault,
// and nothing is written. Before the walk, most of these ended farimg in a
// page fault of gdi32.
TEST(RenderCommand, SaysWhyADamagedMetafileIsRefused) {
    farimg_test::TempFolder temp;
    ASSERT_TRUE(farimg_test::InstallFilter("wmf", temp.File("filters\\cgmimp32.flt")));
    for (const test_filter::DamagedMetafile& row : test_filter::DamagedMetafiles()) {
        SCOPED_TRACE(row.what);
        std::string out = temp.File("damaged.bmp");
        std::string errors;
        EXPECT_EQ(1, RenderBytes(temp, row.file, out, &errors)) << errors;
        const std::string said = "farimg: " + temp.File("drawing.cgm") + ": " +
                                 (row.fault == farimg::MetafileFault::CutShort ? "truncated: " : "refused: record 0x");
        EXPECT_EQ(0u, errors.find(said)) << errors;
        EXPECT_FALSE(farimg_test::FileExists(out));
    }
}

// Whole records whose curves or pens, at their window of one unit, span
// millions of pixels: those records are not drawn, and the drawing is
// rendered. Before, each kept the process busy for minutes (the arc ended in a
// page fault), past the run's time limit.
TEST(RenderCommand, RendersDrawingsWhoseCurvesWouldSpanMillionsOfPixels) {
    farimg_test::TempFolder temp;
    ASSERT_TRUE(farimg_test::InstallFilter("wmf", temp.File("filters\\cgmimp32.flt")));
    for (const test_filter::CostlyDrawing& row : test_filter::CostlyDrawings()) {
        SCOPED_TRACE(row.what);
        std::string out = temp.File("costly.bmp");
        DeleteFileA(out.c_str());
        std::string errors;
        EXPECT_EQ(0, RenderBytes(temp, row.file, out, &errors)) << errors;
        farimg_test::Bytes bmp = farimg_test::ReadFileBytes(out);
        ASSERT_GE(bmp.size(), 54u);
        EXPECT_EQ(96u, farimg_test::U32At(bmp, 18));
        EXPECT_EQ(96u, farimg_test::U32At(bmp, 22));
    }
}

// Forty mutants of a corpus drawing, three record parameters changed in each:
// every one is rendered or refused with a reason, none ends the process
// (before the walk, several ended in a page fault of gdi32).
TEST(RenderCommand, MutantsOfACorpusDrawingAreRenderedOrRefused) {
    farimg_test::TempFolder temp;
    ASSERT_TRUE(farimg_test::InstallFilter("wmf", temp.File("filters\\cgmimp32.flt")));
    farimg_test::Bytes van = farimg_test::ReadFileBytes(farimg_test::CorpusFile("wmf/libwmf_2doorvan.wmf"));
    ASSERT_FALSE(van.empty());
    int n = 0;
    for (const farimg_test::Bytes& mutant : test_filter::Mutants(van, 40, 2026)) {
        SCOPED_TRACE("mutant " + std::to_string(n++));
        std::string out = temp.File("mutant.bmp");
        DeleteFileA(out.c_str());
        std::string errors;
        int status = RenderBytes(temp, mutant, out, &errors);
        EXPECT_TRUE(status == 0 || status == 1) << status << " " << errors;
        if (status == 0) {
            EXPECT_TRUE(farimg_test::FileExists(out));
        }
        if (status == 1) {
            EXPECT_EQ(0u, errors.find("farimg: ")) << errors;
            EXPECT_FALSE(farimg_test::FileExists(out));
        }
    }
}

// On a full disk the BMP is not written: the message names the file and the
// system's reason, no partial file is left, and a file that was there keeps
// its bytes.
TEST(RenderCommand, AFullDiskLeavesNoPartialBmp) {
    farimg_test::NearlyFullDisk disk("filters", 16384);
    if (!disk.Ready()) GTEST_SKIP() << disk.Why();
    farimg_test::TempFolder temp;
    ASSERT_TRUE(farimg_test::InstallFilter("wmf", temp.File("filters\\cgmimp32.flt")));
    farimg_test::Bytes van = farimg_test::ReadFileBytes(farimg_test::CorpusFile("wmf/libwmf_2doorvan.wmf"));
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "over an existing file" : "a new file");
        std::string out = disk.File("van.bmp");
        const farimg_test::Bytes before = {'o', 'l', 'd'};
        if (existed) {
            ASSERT_TRUE(farimg_test::WriteFileBytes(out, before));
        }
        std::string errors;
        // 318 x 115 pixels: about 110 KB of BMP, far more than the disk has.
        EXPECT_EQ(1, RenderBytes(temp, van, out, &errors));
        EXPECT_EQ(0u, errors.find("farimg: " + out + ": not written: ")) << errors;
        std::vector<std::string> left = farimg_test::ListFolder(disk.Folder());
        if (existed) {
            EXPECT_EQ(std::vector<std::string>{"van.bmp"}, left);
            EXPECT_EQ(before, farimg_test::ReadFileBytes(out));
        } else {
            EXPECT_TRUE(left.empty()) << left.front();
        }
    }
}

}  // namespace
