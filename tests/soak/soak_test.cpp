// Long sessions: the conversion, capture, painting and save exports called many
// times in one process, and many distinct ANI files read, with the process's GDI
// objects, kernel handles and heap bytes taken after the first 100 rounds and
// after the run. Whatever a call leaves behind shows as growth between the two.
//
// The run's length comes from FARIMG_SOAK_CALLS (rounds of each group, 500 when
// unset) and FARIMG_SOAK_ANI_FILES (distinct ANI files, twice the frame cache's
// bound and 200 more when unset); the full soak (10,000 and 40,000) is
// tests/soak/run.sh.
#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/ani_builder.h"
#include "ani/frame_cache.h"
#include "support/dib_builder.h"
#include "support/files.h"
#include "support/gdi.h"
#include "support/library.h"
#include "support/message_boxes.h"
#include "support/registry.h"
#include "support/resources.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::ResourceFigures;
using farimg_test::TakeResourceFigures;

constexpr int kWarmUpRounds = 100;

int FromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

int SoakRounds() { return FromEnvironment("FARIMG_SOAK_CALLS", 500); }
int SoakAniFiles() {
    return FromEnvironment("FARIMG_SOAK_ANI_FILES", 2 * static_cast<int>(farimg::kFrameCacheBound) + 200);
}

void Print(const char* group, const char* when, int rounds, const ResourceFigures& f) {
    std::printf("[soak] %-10s %-7s %5d calls each: %s\n", group, when, rounds, farimg_test::FormatFigures(f).c_str());
    std::fflush(stdout);
}

// Heap bytes may move a little with the system's own bookkeeping (Wine's GDI
// and X11 driver keep small caches of their own), so the heaps get a margin of
// half a byte per round after the warm-up: any block left behind per call, 8
// bytes or more, exceeds it. Objects and handles get none.
void ExpectNoGrowth(const ResourceFigures& first, const ResourceFigures& last, int rounds) {
    const std::size_t margin = static_cast<std::size_t>(rounds - kWarmUpRounds) / 2;
    EXPECT_LE(last.gdiObjects, first.gdiObjects) << "GDI objects after the run against after the warm-up";
    EXPECT_LE(last.kernelHandles, first.kernelHandles) << "kernel handles after the run against after the warm-up";
    EXPECT_LE(last.globalBytes, first.globalBytes + margin) << "process heap bytes";
    EXPECT_LE(last.heapBytes, first.heapBytes + margin) << "bytes in all heaps";
}

// The warm-up runs until the system's own bookkeeping has settled. Wine 10's
// heap takes on blocks of its own in steps of some KiB over the first few
// hundred calls of a kind (130 to 450 calls of the save group: 13 KiB, and
// nothing more over 2000 calls, with quiet stretches of up to 150 calls between
// the steps), where Wine 8's has settled after 100. So after `least` rounds the
// warm-up goes on, a block of kSettleRounds at a time, until a whole block
// leaves the heaps as it found them, and at most to `most` rounds: growth that
// goes on block after block (a block left behind per call) never settles, and
// the run after the warm-up shows it all the same.
constexpr int kSettleRounds = 200;

// Runs `round(i)` from `*i` on as the warm-up above; returns the figures taken
// at its end. `*failed` adds up what the rounds return.
ResourceFigures WarmUp(const std::function<int(int)>& round, int least, int most, int* i, int* failed) {
    for (; *i < least; ++*i) *failed += round(*i);
    ResourceFigures figures = TakeResourceFigures();
    while (*i + kSettleRounds <= most) {
        for (int n = 0; n < kSettleRounds; ++n, ++*i) *failed += round(*i);
        const ResourceFigures after = TakeResourceFigures();
        const bool settled = after.globalBytes <= figures.globalBytes && after.heapBytes <= figures.heapBytes;
        figures = after;
        if (settled) break;
    }
    return figures;
}

// Warms `round` up (at least kWarmUpRounds, at most 5 blocks more), takes the
// figures, runs it `rounds` times more, takes them again. `round` returns the
// number of calls in it that failed.
void Soak(const char* group, int rounds, const std::function<int(int)>& round) {
    int failed = 0;
    int i = 0;
    ResourceFigures first = WarmUp(round, kWarmUpRounds, kWarmUpRounds + 5 * kSettleRounds, &i, &failed);
    Print(group, "warm-up", i, first);
    const int warmUp = i;
    for (; i < warmUp + rounds - kWarmUpRounds; ++i) failed += round(i);
    ResourceFigures last = TakeResourceFigures();
    Print(group, "run", i, last);
    EXPECT_EQ(0, failed) << "calls that returned a failure in " << group;
    ExpectNoGrowth(first, last, rounds);
}

// A 24-bit DIB handle of a 48 x 32 gradient, and an 8-bit one with a palette.
HGLOBAL MakeDib(std::uint16_t bitCount) {
    farimg_test::InfoHeader h;
    h.width = 48;
    h.height = 32;
    h.bitCount = bitCount;
    std::uint32_t colours = bitCount <= 8 ? 1u << bitCount : 0;
    std::uint32_t stride = (48u * bitCount / 8 + 3) & ~3u;
    farimg_test::Bytes bytes = farimg_test::MakeInfoDib(h, colours, stride * 32);
    HGLOBAL dib = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(dib), bytes.data(), bytes.size());
    GlobalUnlock(dib);
    return dib;
}

HBITMAP MakeBitmap() {
    farimg_test::Picture p = farimg_test::MakePicture(48, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) p.Set(x, y, farimg_test::Rgb(x * 5, y * 7, (x + y) * 3));
    return farimg_test::MakeScreenBitmap(p);
}

TEST(Soak, ConversionExports) {
    HGLOBAL dib = MakeDib(24);
    HBITMAP bitmap = MakeBitmap();
    HPALETTE palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    struct Format {
        WORD bits;
        DWORD compression;
    };
    constexpr Format kFormats[] = {{1, BI_RGB}, {4, BI_RGB}, {8, BI_RGB}, {24, BI_RGB}, {4, BI_RLE4}, {8, BI_RLE8}};
    Soak("conversion", SoakRounds(), [&](int i) {
        int failed = 0;
        HANDLE fromBitmap = FARIMG(BitmapToDIB)(bitmap, i % 2 ? palette : nullptr);
        failed += fromBitmap == nullptr;
        GlobalFree(fromBitmap);
        HBITMAP fromDib = FARIMG(DIBtoBitmap)(dib, i % 2 ? palette : nullptr);
        failed += fromDib == nullptr;
        DeleteObject(fromDib);
        const Format& f = kFormats[i % 6];
        HANDLE changed = FARIMG(ChangeBitmapFormat)(bitmap, f.bits, f.compression, i % 2 ? palette : nullptr);
        failed += changed == nullptr;
        GlobalFree(changed);
        // Under Xvfb at 24 bits there is no system palette: null is the result
        // there, and a palette when there is one.
        HPALETTE system = FARIMG(GetSystemPalette)();
        if (system) DeleteObject(system);
        return failed;
    });
    DeleteObject(bitmap);
    GlobalFree(dib);
}

TEST(Soak, CaptureExports) {
    farimg_test::PaintedWindow window(RECT{60, 50, 360, 290}, WS_POPUP | WS_VISIBLE, "farimg soak window");
    ASSERT_TRUE(window.Shown());
    HWND hwnd = window.Get();
    // The cursor painted into the captures is the thread's: without one, each
    // capture with the cursor would report that it cannot draw it.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    farimg_test::MessageBoxRecorder boxes;
    Soak("capture", SoakRounds(), [&](int i) {
        int failed = 0;
        const int cursor = i % 2;
        RECT rect{100 + i % 7, 80, 260, 200};
        auto bitmap = [&](HBITMAP b) {
            failed += b == nullptr;
            DeleteObject(b);
        };
        bitmap(FARIMG(CopyScreenToBitmap)(&rect, cursor));
        bitmap(FARIMG(CopyWholeScreenToBitmap)(cursor));
        bitmap(FARIMG(CopyWindowToBitmap)(hwnd, 1 + i % 2, cursor));
        bitmap(FARIMG(CopyClientWindowToBitmap)(hwnd, 10, 120, 90));
        bitmap(FARIMG(CopyScreenToBitmapDisplay)(&rect));
        bitmap(FARIMG(CopyRectWindow)(hwnd, 5, 5, 150, 100));
        HANDLE dib = FARIMG(CopyWindowToDIB)(hwnd);
        failed += dib == nullptr;
        GlobalFree(dib);
        return failed;
    });
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().size() << " message boxes, the first: "
                                       << (boxes.Boxes().empty() ? "" : boxes.Boxes()[0].text);
}

TEST(Soak, PaintingExports) {
    HGLOBAL dib = MakeDib(24);
    HGLOBAL dib8 = MakeDib(8);
    HBITMAP bitmap = MakeBitmap();
    HPALETTE palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    farimg_test::CanvasDc canvas(120, 90, 0);
    Soak("painting", SoakRounds(), [&](int i) {
        int failed = 0;
        RECT same{0, 0, 48, 32}, larger{0, 0, 110, 80}, source{0, 0, 48, 32};
        failed += !FARIMG(PaintDIB)(canvas.Get(), i % 2 ? &larger : &same, i % 3 ? dib : dib8, &source,
                                     i % 2 ? palette : nullptr);
        RECT centred = larger;
        failed += !FARIMG(PaintBitmap)(canvas.Get(), i % 2 ? &centred : &same, bitmap, &source,
                                        i % 2 ? palette : nullptr, i % 2);
        return failed;
    });
    EXPECT_EQ(0u, GlobalFlags(dib) & GMEM_LOCKCOUNT);
    DeleteObject(bitmap);
    GlobalFree(dib8);
    GlobalFree(dib);
}

TEST(Soak, SaveExports) {
    farimg_test::TempFolder temp;
    HGLOBAL dib = MakeDib(24);
    HGLOBAL dib8 = MakeDib(8);
    std::string bmp = temp.File("soak.bmp");
    std::string lpbi = temp.File("soak_lpbi.bmp");
    std::string pal = temp.File("soak.pal");
    Soak("save", SoakRounds(), [&](int i) {
        int failed = 0;
        failed += FARIMG(SaveDIB)(i % 2 ? dib : dib8, &bmp[0]) != 0;
        auto* header = static_cast<LPBITMAPINFOHEADER>(GlobalLock(dib8));
        failed += FARIMG(SaveDIB_fromLPBI)(header, &lpbi[0]) != 0;
        GlobalUnlock(dib8);
        FARIMG(WriteDIBPalette)(dib8, &pal[0]);
        return failed;
    });
    // Each writer replaced its own file, and wrote nothing else.
    EXPECT_EQ((std::vector<std::string>{"soak.bmp", "soak.pal", "soak_lpbi.bmp"}), temp.List());
    EXPECT_EQ(0u, GlobalFlags(dib8) & GMEM_LOCKCOUNT);
    GlobalFree(dib8);
    GlobalFree(dib);
}

// One-frame ANI files that differ in their frame: a 32 x 32 cursor whose hot
// spot is (i mod 32, i / 32), so no two files share a frame.
farimg_test::Bytes DistinctAni(int i) {
    using namespace ani_test;
    return Riff({Anih(1, 1), Fram({Cursor32(static_cast<std::uint16_t>(i % 32),
                                            static_cast<std::uint16_t>(i / 32), static_cast<std::uint8_t>(i))})});
}

// User objects the process holds where the system reports them (Wine's
// GetGuiResources reports 0; there the GDI objects, one bitmap per cursor, and
// the windows, menus and cursors still made at the end tell instead).
std::size_t UserObjects() { return GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS); }

// The host goes on: a window, a menu, a bitmap and a cursor can still be made.
void ExpectHostCanStillCreate() {
    HWND window = CreateWindowExA(0, "STATIC", "soak", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(nullptr, window) << "CreateWindowExA, error " << GetLastError();
    HMENU menu = CreateMenu();
    EXPECT_NE(nullptr, menu);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
    EXPECT_NE(nullptr, bitmap);
    ReleaseDC(nullptr, screen);
    std::uint8_t andMask[32 * 4], xorMask[32 * 4];
    std::memset(andMask, 0xFF, sizeof andMask);
    std::memset(xorMask, 0, sizeof xorMask);
    HCURSOR cursor = CreateCursor(nullptr, 1, 1, 32, 32, andMask, xorMask);
    EXPECT_NE(nullptr, cursor);
    if (cursor) DestroyCursor(cursor);
    if (bitmap) DeleteObject(bitmap);
    if (menu) DestroyMenu(menu);
    if (window) DestroyWindow(window);
}

// The frame cache holds at most kFrameCacheBound distinct frames with their
// cursor handles: once it is full, every new frame pushes out the frame met
// least recently and destroys its handle, so reading many more distinct frames
// than that leaves the GDI and user objects, kernel handles and heap bytes where
// they stood when the cache filled, and the host can still make windows, menus,
// bitmaps and cursors. Reading the most recent files again finds their frames
// cached and grows nothing.
TEST(Soak, AniReadsOfDistinctFiles) {
    farimg_test::FarandoleRegistry registry;
    farimg_test::TempFolder temp;
    const std::string in = temp.File("in");
    const std::string out = temp.File("out");
    CreateDirectoryA(in.c_str(), nullptr);
    CreateDirectoryA(out.c_str(), nullptr);
    ASSERT_TRUE(registry.SetString("", "pathTemp", out));

    // The cache is full after the least warm-up; the warm-up then goes on until
    // the system's bookkeeping has settled (see WarmUp), with files to spare
    // for it, and the run reads as many new files after it.
    const int leastWarmUp = static_cast<int>(farimg::kFrameCacheBound) + 100;
    const int mostWarmUp = leastWarmUp + 5 * kSettleRounds;
    const int runFiles = SoakAniFiles() - leastWarmUp;
    const int files = mostWarmUp + runFiles;
    ASSERT_GT(runFiles, 0) << "the soak must go past the cache's bound";
    ASSERT_LE(files, 32 * 2048) << "hot spots run out";
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "\\s%05d.ani", i);
        paths.push_back(in + name);
        ASSERT_TRUE(farimg_test::WriteFileBytes(paths.back(), DistinctAni(i)));
    }

    int failed = 0;
    auto readFails = [&](int i) { return FARIMG(ReadANI)(0, &paths[i][0]) != 1 ? 1 : 0; };
    auto read = [&](int i) { failed += readFails(i); };
    int next = 0;
    ResourceFigures first = WarmUp(readFails, leastWarmUp, mostWarmUp, &next, &failed);
    const std::size_t firstUser = UserObjects();
    Print("ani", "warm-up", next, first);
    const int middle = next + runFiles / 2;
    const int end = next + runFiles;
    for (int i = next; i < middle; ++i) read(i);
    ResourceFigures half = TakeResourceFigures();
    for (int i = middle; i < end; ++i) read(i);
    ResourceFigures last = TakeResourceFigures();
    Print("ani", "half", middle, half);
    Print("ani", "run", end, last);
    EXPECT_EQ(0, failed) << "ReadANI calls that did not write their one frame file";
    EXPECT_LE(last.gdiObjects, first.gdiObjects) << "GDI objects after the run against after the warm-up";
    EXPECT_LE(UserObjects(), firstUser) << "user objects";
    EXPECT_LE(last.kernelHandles, first.kernelHandles) << "kernel handles";
    // Each new frame's record replaces one of the same size: half a byte per
    // file of margin for the system's own bookkeeping, as for the other groups,
    // in at least one half of the run. A block left behind per file grows both
    // halves alike; the system's one-off steps fall in one (Wine 10 takes on
    // 5472 bytes once, between the 2000th and the 2100th cursor the process has
    // made, and nothing more over thousands after), and all of them together
    // stay within kSystemSteps.
    constexpr std::size_t kSystemSteps = 16 * 1024;
    const std::size_t margin = static_cast<std::size_t>(runFiles / 2) / 2;
    auto grown = [](std::size_t from, std::size_t to) { return to > from ? to - from : 0; };
    EXPECT_LE(std::min(grown(first.globalBytes, half.globalBytes), grown(half.globalBytes, last.globalBytes)),
              margin)
        << "process heap bytes grew in both halves of the run";
    EXPECT_LE(std::min(grown(first.heapBytes, half.heapBytes), grown(half.heapBytes, last.heapBytes)), margin)
        << "bytes in all heaps grew in both halves of the run";
    EXPECT_LE(last.globalBytes, first.globalBytes + 2 * margin + kSystemSteps) << "process heap bytes";
    EXPECT_LE(last.heapBytes, first.heapBytes + 2 * margin + kSystemSteps) << "bytes in all heaps";
    ExpectHostCanStillCreate();

    // The most recent files' frames are cached: reading them again adds nothing
    // but their frame files.
    ResourceFigures before = TakeResourceFigures();
    for (int i = end - kWarmUpRounds; i < end; ++i) read(i);
    ResourceFigures again = TakeResourceFigures();
    Print("ani", "re-read", kWarmUpRounds, again);
    EXPECT_EQ(0, failed);
    EXPECT_LE(again.gdiObjects, before.gdiObjects);
    EXPECT_LE(again.kernelHandles, before.kernelHandles);
    EXPECT_LE(again.heapBytes, before.heapBytes + 1024);
    EXPECT_EQ(static_cast<std::size_t>(end), farimg_test::ListFolder(out).size());
}

}  // namespace
