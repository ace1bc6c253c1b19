// farimg.exe's capture and convert commands, run as a user runs them, their BMP
// files read back through the system.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/files.h"
#include "support/gdi.h"
#include "support/library.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::BmpFile;
using farimg_test::Bytes;
using farimg_test::PaintedWindow;
using farimg_test::PatternAt;
using farimg_test::Picture;
using farimg_test::ReadFileBytes;
using farimg_test::TempFolder;
using farimg_test::U16At;
using farimg_test::U32At;

// Runs farimg.exe with `arguments` and returns its exit status (-1 when it could
// not be started). The runner handles this thread's messages while it waits, so
// the test's own windows stay responsive.
int RunFarimg(const std::string& arguments) {
    farimg_test::ProcessOptions options;
    options.timeoutMs = 30000;
    farimg_test::ProcessResult r = farimg_test::RunCommandLine("farimg.exe", arguments, options);
    return r.started ? static_cast<int>(r.exitCode) : -1;
}

std::string CheckPattern(const Picture& got, int width, int height, int cx, int cy) {
    if (got.width != width || got.height != height)
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (got.At(x, y) != PatternAt(cx + x, cy + y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "";
}

TEST(CaptureCommand, DemoCapturesAWindowOfItsOwn) {
    TempFolder temp;
    std::string out = temp.File("demo.bmp");
    ASSERT_EQ(0, RunFarimg("capture demo \"" + out + "\""));
    BmpFile bmp(out);
    ASSERT_NE(nullptr, bmp.dib);
    EXPECT_EQ(360, bmp.Width());  // the demo window's outer size
    EXPECT_EQ(240, bmp.Height());
    EXPECT_EQ(24, bmp.Bits());
    EXPECT_EQ(14u + 40u + 1080u * 240u, bmp.bytes.size());
    EXPECT_EQ(bmp.bytes.size(), U32At(bmp.bytes, 2));
}

TEST(CaptureCommand, WindowClientAndRectangle) {
    PaintedWindow window(RECT{150, 120, 450, 360}, WS_OVERLAPPED | WS_CAPTION, "farimg tool test window");
    ASSERT_TRUE(window.Shown());
    RECT client, outer;
    GetClientRect(window.Get(), &client);
    GetWindowRect(window.Get(), &outer);
    POINT o = window.ClientOrigin();
    TempFolder temp;

    std::string out = temp.File("client.bmp");
    ASSERT_EQ(0, RunFarimg("capture window \"farimg tool test window\" \"" + out + "\" --client"));
    BmpFile clientBmp(out);
    ASSERT_NE(nullptr, clientBmp.dib);
    EXPECT_EQ("", CheckPattern(farimg_test::ReadDib(clientBmp.dib), client.right, client.bottom, 0, 0));

    out = temp.File("window.bmp");
    ASSERT_EQ(0, RunFarimg("capture window \"farimg tool test window\" \"" + out + "\""));
    BmpFile windowBmp(out);
    EXPECT_EQ(outer.right - outer.left, windowBmp.Width());
    EXPECT_EQ(outer.bottom - outer.top, windowBmp.Height());

    out = temp.File("rect.bmp");
    char rect[64];
    std::snprintf(rect, sizeof rect, "%ld %ld %ld %ld", o.x + 10, o.y + 20, o.x + 110, o.y + 70);
    ASSERT_EQ(0, RunFarimg(std::string("capture rect ") + rect + " \"" + out + "\""));
    BmpFile rectBmp(out);
    ASSERT_NE(nullptr, rectBmp.dib);
    EXPECT_EQ("", CheckPattern(farimg_test::ReadDib(rectBmp.dib), 100, 50, 10, 20));
}

TEST(CaptureCommand, TheWholeScreenWithOrWithoutTheCursor) {
    PaintedWindow window(RECT{400, 300, 600, 450}, WS_POPUP);
    ASSERT_TRUE(window.Shown());
    POINT saved;
    GetCursorPos(&saved);
    SetCursorPos(10, 10);  // away from the window
    TempFolder temp;
    for (const char* option : {"", " --cursor"}) {
        SCOPED_TRACE(option);
        std::string out = temp.File("screen.bmp");
        ASSERT_EQ(0, RunFarimg("capture screen \"" + out + "\"" + option));
        BmpFile bmp(out);
        ASSERT_NE(nullptr, bmp.dib);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), bmp.Width());
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), bmp.Height());
        Picture got = farimg_test::ReadDib(bmp.dib);
        for (int y = 0; y < 150; y += 7)
            for (int x = 0; x < 200; x += 7) ASSERT_EQ(PatternAt(x, y), got.At(400 + x, 300 + y)) << x << "," << y;
    }
    SetCursorPos(saved.x, saved.y);
}

TEST(CaptureCommand, FailuresAndBadArguments) {
    TempFolder temp;
    std::string out = "\"" + temp.File("x.bmp") + "\"";
    struct {
        std::string arguments;
        int status;
    } const kCases[] = {
        {"capture rect -300 -300 -100 -100 " + out, 1},  // wholly off the screen
        {"capture rect 10 10 10 50 " + out, 1},          // empty
        {"capture window \"no window has this title\" " + out, 1},
        {"capture", 2},
        {"capture rect 1 2 3 " + out, 2},
        {"capture rect 1 2 three 4 " + out, 2},
        {"capture screen " + out + " --pointer", 2},
        {"capture everything " + out, 2},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(c.status, RunFarimg(c.arguments)) << c.arguments;
        EXPECT_FALSE(farimg_test::FileExists(temp.File("x.bmp"))) << c.arguments;
    }
}

TEST(ConvertCommand, EachDepthAndCompression) {
    // A 24-bit picture of four colours every colour table holds.
    const std::uint32_t kColours[4] = {farimg_test::Rgb(0, 0, 0), farimg_test::Rgb(0xFF, 0xFF, 0xFF),
                                       farimg_test::Rgb(0xFF, 0, 0), farimg_test::Rgb(0, 0, 0xFF)};
    Picture picture = farimg_test::MakePicture(23, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 23; ++x) picture.Set(x, y, kColours[(x / 5 + y) % 4]);
    HBITMAP bitmap = farimg_test::MakeScreenBitmap(picture);
    HANDLE dib = FARIMG(ChangeBitmapFormat)(bitmap, 24, BI_RGB, nullptr);
    ASSERT_NE(nullptr, dib);
    TempFolder temp;
    std::string in = temp.File("in.bmp");
    ASSERT_EQ(0, FARIMG(SaveDIB)(dib, in.c_str()));
    GlobalFree(dib);
    DeleteObject(bitmap);

    struct {
        const char* options;
        std::uint16_t bits;
        std::uint32_t compression;
        bool blackAndWhiteOnly;
    } const kCases[] = {
        {"--bits 1", 1, BI_RGB, true},        {"--bits 4", 4, BI_RGB, false},  {"--bits 4 --rle", 4, BI_RLE4, false},
        {"--bits 8", 8, BI_RGB, false},       {"--bits 8 --rle", 8, BI_RLE8, false},
        {"--bits 24", 24, BI_RGB, false},
        // Options in any order, their values after "=" too.
        {"--rle --bits 8", 8, BI_RLE8, false}, {"--bits=4 --rle", 4, BI_RLE4, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.options);
        std::string out = temp.File("out.bmp");
        DeleteFileA(out.c_str());
        ASSERT_EQ(0, RunFarimg("convert \"" + in + "\" \"" + out + "\" " + c.options));
        BmpFile bmp(out);
        ASSERT_NE(nullptr, bmp.dib);
        EXPECT_EQ(c.bits, bmp.Bits());
        EXPECT_EQ(c.compression, bmp.Compression());
        EXPECT_EQ(bmp.bytes.size(), U32At(bmp.bytes, 2));
        Picture got = farimg_test::ReadDib(bmp.dib);
        ASSERT_EQ(23, got.width);
        ASSERT_EQ(9, got.height);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 23; ++x) {
                std::uint32_t want = picture.At(x, y);
                if (c.blackAndWhiteOnly && want != kColours[0] && want != kColours[1]) continue;
                ASSERT_EQ(want, got.At(x, y)) << x << "," << y;
            }
    }
    const char* kRefused[] = {"--bits 16", "--bits 24 --rle", "--bits 1 --rle", "--bits", "--bits=", "--rle=1 --bits 8",
                              ""};
    for (const char* options : kRefused)
        EXPECT_EQ(2, RunFarimg("convert \"" + in + "\" \"" + temp.File("no.bmp") + "\" " + options)) << options;
    EXPECT_EQ(1, RunFarimg("convert \"" + temp.File("missing.bmp") + "\" \"" + temp.File("no.bmp") + "\" --bits 8"));
    EXPECT_FALSE(farimg_test::FileExists(temp.File("no.bmp")));
}

// A picture's own colour table goes with it: the demo's grey samples come out
// with every pixel as the system draws the sample itself.
TEST(ConvertCommand, KeepsThePicturesOwnColours) {
    TempFolder temp;
    struct {
        const char* sample;
        const char* options;
        std::uint16_t bits;
        std::uint32_t compression;
    } const kCases[] = {
        {"samples/grey_8bit.bmp", "--bits 8 --rle", 8, BI_RLE8}, {"samples/grey_8bit.bmp", "--bits 8", 8, BI_RGB},
        {"samples/grey_4bit.bmp", "--bits 4 --rle", 4, BI_RLE4}, {"samples/grey_4bit.bmp", "--bits 8", 8, BI_RGB},
        {"samples/grey_rle8.bmp", "--bits 8", 8, BI_RGB},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.sample) + " " + c.options);
        std::string in = farimg_test::SourceFile(c.sample);
        BmpFile sample(in);
        ASSERT_NE(nullptr, sample.dib);
        std::string out = temp.File("out.bmp");
        DeleteFileA(out.c_str());
        ASSERT_EQ(0, RunFarimg("convert \"" + in + "\" \"" + out + "\" " + c.options));
        BmpFile bmp(out);
        ASSERT_NE(nullptr, bmp.dib);
        EXPECT_EQ(c.bits, bmp.Bits());
        EXPECT_EQ(c.compression, bmp.Compression());
        EXPECT_EQ("", farimg_test::DescribeDifference(farimg_test::ReadDib(bmp.dib), farimg_test::ReadDib(sample.dib)));
    }
}

}  // namespace
