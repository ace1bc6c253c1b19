// Printing through the real print dialog and the session's PDF printer: the dialog
// is answered by the message-box recorder (a WH_CBT hook that presses a button of
// every dialog box the thread shows, the print dialog included), and each job's PDF
// is turned back into pixels to see where the picture landed.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "print/print.h"
#include "print/print_layout.h"
#include "print/printed_page.h"
#include "support/files.h"
#include "support/gdi.h"
#include "support/library.h"
#include "support/message_boxes.h"
#include "support/process.h"

namespace {

using farimg_test::MessageBoxRecorder;
using farimg_test::PagePixels;
using farimg_test::Colour;

// ---- a host window that notes what reaches it ------------------------------------

struct HostLog {
    std::vector<UINT> messages;  // WM_APP-based messages, in the order dispatched
    int jobsSeenAtFirstMessage = -1;
    bool quitFromHandler = false;
};
HostLog* g_log = nullptr;

constexpr UINT kQueuedAtClose = WM_APP + 1;
constexpr UINT kQueuedBefore = WM_APP + 2;

// Jobs that Wine's spooler holds for the printer "PDF" in this process.
int PdfPrinterJobs() {
    HANDLE printer = nullptr;
    if (!OpenPrinterA(const_cast<LPSTR>("PDF"), &printer, nullptr)) return -1;
    DWORD needed = 0, count = 0;
    EnumJobsA(printer, 0, 16, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (!EnumJobsA(printer, 0, 16, 1, buffer.data(), needed, &needed, &count)) count = 0;
    ClosePrinter(printer);
    return static_cast<int>(count);
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_log && message >= WM_APP && message < WM_APP + 16) {
        if (g_log->messages.empty() && message == kQueuedAtClose) g_log->jobsSeenAtFirstMessage = PdfPrinterJobs();
        g_log->messages.push_back(message);
        if (message == kQueuedAtClose && g_log->quitFromHandler) PostQuitMessage(7);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A visible top-level window standing for the host's main window.
class HostWindow {
public:
    HostWindow() {
        WNDCLASSA cls = {};
        cls.lpfnWndProc = HostProc;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.lpszClassName = "FarimgPrintHost";
        cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassA(&cls);
        window_ = CreateWindowA("FarimgPrintHost", "Farandole", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                                nullptr, nullptr, cls.hInstance, nullptr);
    }
    ~HostWindow() {
        if (window_) DestroyWindow(window_);
    }
    HWND Get() const { return window_; }

private:
    HWND window_ = nullptr;
};

// Empties the thread's queue before a test, so what a test finds there is its own.
void DrainQueue() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// Posts `message` to `host` as the print dialog is destroyed, that is once its
// modal loop has ended: the message waits in the queue when PrintDlgA returns.
class PostOnDialogClose {
public:
    PostOnDialogClose(HWND host, UINT message) : host_(host), message_(message) {
        current_ = this;
        hook_ = SetWindowsHookExA(WH_CBT, Proc, nullptr, GetCurrentThreadId());
    }
    ~PostOnDialogClose() {
        UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    int Posted() const { return posted_; }

private:
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
        PostOnDialogClose* self = current_;
        if (code == HCBT_DESTROYWND && self) {
            HWND window = reinterpret_cast<HWND>(wParam);
            char cls[16] = {}, title[64] = {};
            GetClassNameA(window, cls, sizeof cls);
            GetWindowTextA(window, title, sizeof title);
            if (std::strcmp(cls, "#32770") == 0 && std::strcmp(title, "Print") == 0) {
                PostMessageA(self->host_, self->message_, 0, 0);
                ++self->posted_;
            }
        }
        return CallNextHookEx(self ? self->hook_ : nullptr, code, wParam, lParam);
    }
    static PostOnDialogClose* current_;
    HHOOK hook_ = nullptr;
    HWND host_;
    UINT message_;
    int posted_ = 0;
};
PostOnDialogClose* PostOnDialogClose::current_ = nullptr;

// ---- a picture whose orientation and colours show on paper -------------------------

constexpr Colour kTopLeft = {0xE0, 0x10, 0x10};     // red
constexpr Colour kTopRight = {0x10, 0xC0, 0x10};    // green
constexpr Colour kBottomLeft = {0x10, 0x10, 0xE0};  // blue
constexpr Colour kBottomRight = {0x20, 0x20, 0x20}; // near black

// A packed 24-bit DIB, bottom-up as the conversion makes it, in four quadrants.
std::vector<std::uint8_t> QuadrantDib(int width, int height, std::uint16_t bitCount = 24) {
    const int row = ((24 * width + 31) / 32) * 4;
    std::vector<std::uint8_t> dib(sizeof(BITMAPINFOHEADER) + static_cast<std::size_t>(row) * height);
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = BI_RGB;
    std::memcpy(dib.data(), &header, sizeof header);
    for (int y = 0; y < height; ++y) {  // y from the top
        std::uint8_t* line = dib.data() + sizeof header + static_cast<std::size_t>(height - 1 - y) * row;
        for (int x = 0; x < width; ++x) {
            bool left = x < width / 2, top = y < height / 2;
            Colour c = top ? (left ? kTopLeft : kTopRight) : (left ? kBottomLeft : kBottomRight);
            line[x * 3 + 0] = c.b;
            line[x * 3 + 1] = c.g;
            line[x * 3 + 2] = c.r;
        }
    }
    return dib;
}

// The print call after the DIB exists; a WM_QUIT its pumps take is expected not to come.
int PrintDib(HWND owner, const std::vector<std::uint8_t>& dib, int mode, int orientation, int centre) {
    auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    farimg::HeldQuit quit;
    int result =
        farimg::PrintPackedDib(owner, info, dib.data() + sizeof(BITMAPINFOHEADER), mode, orientation, centre, &quit);
    EXPECT_FALSE(quit.taken);
    return result;
}

bool Near(Colour got, Colour want) {
    auto close = [](int a, int b) { return a - b < 48 && b - a < 48; };
    return close(got.r, want.r) && close(got.g, want.g) && close(got.b, want.b);
}

std::string Describe(Colour c) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d, %d)", c.r, c.g, c.b);
    return text;
}

// The page pixel at (x, y) is expected to be `want`; points off the page are not
// looked at.
void ExpectColourAt(const PagePixels& page, int x, int y, Colour want, const char* what) {
    if (x < 0 || y < 0 || x >= page.width || y >= page.height) return;
    Colour got = page.At(x, y);
    EXPECT_TRUE(Near(got, want)) << what << " at (" << x << ", " << y << "): got " << Describe(got)
                                 << ", expected " << Describe(want);
}

// Checks that the picture lies in `place` (clipped to the page), the right way up.
void ExpectPictureAt(const PagePixels& page, const farimg::PrintPlacement& place) {
    RECT want = {place.x, place.y, place.x + place.width, place.y + place.height};
    RECT clip = {0, 0, page.width, page.height};
    RECT visible;
    ASSERT_TRUE(IntersectRect(&visible, &want, &clip)) << "the picture lies off the page";
    RECT ink = farimg_test::InkBounds(page);
    // Placement through PostScript and PDF may round each edge by a pixel or two.
    const int slack = 3;
    EXPECT_NEAR(visible.left, ink.left, slack);
    EXPECT_NEAR(visible.top, ink.top, slack);
    EXPECT_NEAR(visible.right, ink.right, slack);
    EXPECT_NEAR(visible.bottom, ink.bottom, slack);
    // The middle of each quadrant.
    int qx[2] = {place.x + place.width / 4, place.x + place.width * 3 / 4};
    int qy[2] = {place.y + place.height / 4, place.y + place.height * 3 / 4};
    ExpectColourAt(page, qx[0], qy[0], kTopLeft, "top-left quadrant");
    ExpectColourAt(page, qx[1], qy[0], kTopRight, "top-right quadrant");
    ExpectColourAt(page, qx[0], qy[1], kBottomLeft, "bottom-left quadrant");
    ExpectColourAt(page, qx[1], qy[1], kBottomRight, "bottom-right quadrant");
}

class PrintJob : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(farimg_test::PrintOutputFolder().empty())
            << "FARIMG_PRINT_OUTPUT is not set: run the tests through scripts/test.sh, which starts the printer";
        farimg_test::ClearPrintOutput();
        DrainQueue();
    }
    void TearDown() override { DrainQueue(); }
};

// ---- the pump ------------------------------------------------------------------------

TEST(PumpMessages, DispatchesEveryQueuedMessage) {
    HostWindow host;
    ASSERT_NE(nullptr, host.Get());
    DrainQueue();
    HostLog log;
    g_log = &log;
    PostMessageA(host.Get(), kQueuedBefore, 0, 0);
    PostMessageA(host.Get(), kQueuedAtClose, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    farimg::HeldQuit quit;
    farimg::PumpMessages(&quit);
    g_log = nullptr;
    EXPECT_EQ((std::vector<UINT>{kQueuedBefore, kQueuedAtClose}), log.messages);
    EXPECT_FALSE(quit.taken);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "left in the queue: message " << msg.message;
}

TEST(PumpMessages, TakesWmQuitAndHoldsItForTheHost) {
    HostWindow host;
    DrainQueue();
    HostLog log;
    g_log = &log;
    PostQuitMessage(5);
    PostMessageA(host.Get(), kQueuedBefore, 0, 0);
    farimg::HeldQuit quit;
    farimg::PumpMessages(&quit);
    g_log = nullptr;
    EXPECT_EQ((std::vector<UINT>{kQueuedBefore}), log.messages);
    EXPECT_TRUE(quit.taken);
    EXPECT_EQ(5u, quit.exitCode);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "left in the queue: message " << msg.message;

    // Handed back, the host's own loop ends with the exit code it asked for.
    farimg::RepostHeldQuit(quit);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
    EXPECT_EQ(5u, msg.wParam);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "WM_QUIT was handed back more than once";
}

TEST(PumpMessages, RepostsNothingWhenNoQuitWasTaken) {
    DrainQueue();
    farimg::HeldQuit quit;
    farimg::RepostHeldQuit(quit);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "message " << msg.message;
}

// ---- the dialog's failure messages ---------------------------------------------------

// Wine's dialog cannot be made to fail with most of these codes, so the step from
// code to message is driven directly.
TEST(ReportPrintDialogError, ShowsTheTableTextTitledErreur) {
    HostWindow host;
    const std::uint32_t shown[] = {0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, 0x0008,
                                   0x0009, 0x000A, 0x000B, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006,
                                   0x1007, 0x1008, 0x1009, 0x100A, 0x100B, 0x100C};
    for (std::uint32_t code : shown) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
        MessageBoxRecorder boxes;
        ASSERT_TRUE(boxes.Installed());
        farimg::ReportPrintDialogError(host.Get(), code);
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ("Erreur!", boxes.Boxes()[0].title);
        EXPECT_EQ(farimg::PrintDialogErrorText(code), boxes.Boxes()[0].text);
        EXPECT_EQ(static_cast<UINT>(MB_OK), boxes.Boxes()[0].style);
    }
    const std::uint32_t silent[] = {0x0000, 0x000C, 0x1001, 0x100D, 0xFFFF, 0x10001};
    for (std::uint32_t code : silent) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
        MessageBoxRecorder boxes;
        farimg::ReportPrintDialogError(host.Get(), code);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

// ---- jobs on the printer --------------------------------------------------------------

TEST_F(PrintJob, CancelledDialogPrintsNothingAndShowsNoMessage) {
    HostWindow host;
    std::vector<std::uint8_t> dib = QuadrantDib(64, 48);
    MessageBoxRecorder boxes(IDCANCEL);
    EXPECT_EQ(-1, PrintDib(host.Get(), dib, 5, 1, 0));
    ASSERT_EQ(1u, boxes.Boxes().size()) << "only the print dialog itself";
    EXPECT_EQ("Print", boxes.Boxes()[0].title);
    EXPECT_EQ(0, PdfPrinterJobs());
    // Nothing reaches the spooler: a job would land within a few seconds.
    Sleep(3000);
    EXPECT_TRUE(farimg_test::PrintedPdfs().empty());
}

struct PlacementCase {
    const char* what;
    int dibWidth, dibHeight;
    int mode, orientation, centre;
    farimg::PrintPlacement expected;  // on the bench printer: 2479 x 3508 at 300 dpi, a 96 dpi screen
};

// rx = ry = 300 / 96 = 3.125: a 64 x 48 picture is 200 x 150 at screen size,
// centred at (2479 / 2 - 100, 3508 / 2 - 75).
const PlacementCase kPlacementCases[] = {
    {"mode 0", 64, 48, 0, 1, 0, {0, 0, 2479, 1859}},
    {"mode 0 centred", 64, 48, 0, 1, 1, {0, 0, 2479, 1859}},
    {"mode 1", 64, 48, 1, 1, 0, {0, 0, 2479, 3508}},
    {"mode 1 centred", 64, 48, 1, 1, 1, {1139, 1679, 2479, 3508}},
    {"mode 2", 64, 48, 2, 1, 0, {0, 0, 1239, 1754}},
    {"mode 2 centred", 64, 48, 2, 1, 1, {0, 0, 1239, 1754}},
    {"mode 5", 64, 48, 5, 1, 0, {0, 0, 200, 150}},
    {"mode 5 centred", 64, 48, 5, 1, 1, {1139, 1679, 200, 150}},
    // W and H trade places: the unturned picture fills a 150 x 200 area.
    {"mode 5 centred, orientation 0", 64, 48, 5, 0, 1, {1164, 1654, 150, 200}},
};

TEST_F(PrintJob, PlacesThePictureOfEachSizingMode) {
    HostWindow host;
    HDC screen = GetDC(host.Get());
    ASSERT_EQ(96, GetDeviceCaps(screen, LOGPIXELSX)) << "the cases are worked out for a 96 dpi screen";
    ASSERT_EQ(96, GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(host.Get(), screen);

    for (const PlacementCase& c : kPlacementCases) {
        SCOPED_TRACE(c.what);
        farimg_test::ClearPrintOutput();
        std::vector<std::uint8_t> dib = QuadrantDib(c.dibWidth, c.dibHeight);
        MessageBoxRecorder boxes(IDOK);
        ASSERT_EQ(1, PrintDib(host.Get(), dib, c.mode, c.orientation, c.centre));
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ("Print", boxes.Boxes()[0].title);

        std::string pdf = farimg_test::WaitForPrintedPdf();
        ASSERT_FALSE(pdf.empty()) << "no PDF landed";
        PagePixels page;
        ASSERT_TRUE(farimg_test::RenderPage(pdf, &page)) << pdf;
        // An A4 page at 300 dpi: pdftoppm rounds 2480.3 pixels up where the
        // printer counts 2479 whole ones.
        ASSERT_NEAR(2479, page.width, 1);
        ASSERT_NEAR(3508, page.height, 1);
        ExpectPictureAt(page, c.expected);
    }
}

TEST_F(PrintJob, DispatchesWhatTheDialogLeftQueuedBeforeTheJobStarts) {
    HostWindow host;
    std::vector<std::uint8_t> dib = QuadrantDib(64, 48);
    HostLog log;
    g_log = &log;
    int result;
    {
        MessageBoxRecorder boxes(IDOK);
        PostOnDialogClose post(host.Get(), kQueuedAtClose);
        result = PrintDib(host.Get(), dib, 5, 1, 0);
        EXPECT_EQ(1, post.Posted());
    }
    g_log = nullptr;
    EXPECT_EQ(1, result);
    EXPECT_EQ((std::vector<UINT>{kQueuedAtClose}), log.messages) << "dispatched within the call";
    EXPECT_EQ(0, log.jobsSeenAtFirstMessage) << "the job had not started when the host saw the message";
    EXPECT_FALSE(farimg_test::WaitForPrintedPdf().empty());
}

TEST_F(PrintJob, AbortsAJobThePrinterRefuses) {
    HostWindow host;
    // Bit count 7 is no DIB format: StretchDIBits refuses it once the job has
    // started, and the job is aborted.
    std::vector<std::uint8_t> dib = QuadrantDib(64, 48, 7);
    MessageBoxRecorder boxes(IDOK);
    EXPECT_EQ(-1, PrintDib(host.Get(), dib, 5, 1, 0));
    EXPECT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(0, PdfPrinterJobs());
    Sleep(3000);
    EXPECT_TRUE(farimg_test::PrintedPdfs().empty()) << "an aborted job reached the printer";
}

// ---- the export, as the host calls it ------------------------------------------------

// The quadrant picture as a bitmap compatible with the screen, the kind the host holds.
farimg_test::Picture QuadrantPicture(int width, int height) {
    farimg_test::Picture picture = farimg_test::MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool left = x < width / 2, top = y < height / 2;
            Colour c = top ? (left ? kTopLeft : kTopRight) : (left ? kBottomLeft : kBottomRight);
            picture.Set(x, y, farimg_test::Rgb(c.r, c.g, c.b));
        }
    return picture;
}

TEST(MYPrintDIB, NullBitmapPrintsNothingAndShowsNoDialog) {
    auto print = FARIMG(MYPrintDIB);
    ASSERT_NE(nullptr, print);
    HostWindow host;
    MessageBoxRecorder boxes(IDOK);
    EXPECT_EQ(-1, print(host.Get(), nullptr, 0, 1, 0));
    EXPECT_TRUE(boxes.Boxes().empty()) << "first box: " << boxes.Boxes()[0].title;
}

TEST_F(PrintJob, MYPrintDIBPrintsTheHostsBitmap) {
    auto print = FARIMG(MYPrintDIB);
    ASSERT_NE(nullptr, print);
    HostWindow host;
    const PlacementCase cases[] = {
        {"mode 0", 64, 48, 0, 1, 0, {0, 0, 2479, 1859}},
        {"mode 5 centred, orientation 0", 64, 48, 5, 0, 1, {1164, 1654, 150, 200}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        farimg_test::ClearPrintOutput();
        farimg_test::Picture picture = QuadrantPicture(c.dibWidth, c.dibHeight);
        HBITMAP bitmap = farimg_test::MakeScreenBitmap(picture);
        ASSERT_NE(nullptr, bitmap);
        {
            MessageBoxRecorder boxes(IDOK);
            EXPECT_EQ(1, print(host.Get(), bitmap, c.mode, c.orientation, c.centre));
            ASSERT_EQ(1u, boxes.Boxes().size());
            EXPECT_EQ("Print", boxes.Boxes()[0].title);
        }
        // The caller's bitmap is neither changed nor deleted.
        farimg_test::Picture after = farimg_test::ReadBitmap(bitmap);
        EXPECT_EQ(picture.pixels, after.pixels);
        EXPECT_TRUE(DeleteObject(bitmap));

        std::string pdf = farimg_test::WaitForPrintedPdf();
        ASSERT_FALSE(pdf.empty()) << "no PDF landed";
        PagePixels page;
        ASSERT_TRUE(farimg_test::RenderPage(pdf, &page)) << pdf;
        ExpectPictureAt(page, c.expected);
    }
}

// What a pair of calls may leave on the heap, and how many pairs are made at
// the most. A block left behind per call grows every pair; the system's own
// bookkeeping takes on blocks of its own now and then (Wine 10's heap, some
// KiB at a call in several, more often on a busy machine), then settles.
constexpr std::size_t kPairMargin = 1024;
constexpr int kMostPairs = 6;

TEST_F(PrintJob, MYPrintDIBReleasesWhatItMade) {
    auto print = FARIMG(MYPrintDIB);
    ASSERT_NE(nullptr, print);
    HostWindow host;
    HBITMAP bitmap = farimg_test::MakeScreenBitmap(QuadrantPicture(64, 48));
    ASSERT_NE(nullptr, bitmap);
    const int answers[] = {IDCANCEL, IDOK};
    std::size_t printed = 0;
    for (int answer : answers) {
        SCOPED_TRACE(answer == IDOK ? "printed" : "cancelled");
        // A first call lets Wine load and cache what printing needs once.
        {
            MessageBoxRecorder boxes(answer);
            print(host.Get(), bitmap, 5, 1, 0);
            if (answer == IDOK) ++printed;
        }
        // Pairs of calls until one leaves the heap within the margin: every
        // pair's GDI objects are back to where they were, and a pair that
        // settles comes within kMostPairs.
        const std::size_t gdiBefore = farimg_test::GdiObjectsInUse();
        std::vector<std::size_t> grown;
        bool settled = false;
        while (!settled && grown.size() < kMostPairs) {
            const std::size_t before = farimg_test::GlobalBytesInUse();
            for (int call = 0; call < 2; ++call) {
                MessageBoxRecorder boxes(answer);
                EXPECT_EQ(answer == IDOK ? 1 : -1, print(host.Get(), bitmap, 5, 1, 0));
                if (answer == IDOK) ++printed;
            }
            const std::size_t after = farimg_test::GlobalBytesInUse();
            grown.push_back(after > before ? after - before : 0);
            settled = grown.back() <= kPairMargin;
            EXPECT_EQ(gdiBefore, farimg_test::GdiObjectsInUse()) << "GDI objects left behind by pair " << grown.size();
        }
        std::string figures;
        for (std::size_t g : grown) figures += " " + std::to_string(g);
        EXPECT_TRUE(settled) << "memory left behind by every pair of calls (bytes):" << figures;
    }
    DeleteObject(bitmap);
    EXPECT_TRUE(farimg_test::WaitForPrintedPdfs(printed)) << "the " << printed << " printed calls each give a page";
}

// The host is closed while it prints: the WM_QUIT that the pumps take reaches the
// host's loop once the call has returned, with its exit code, and the print goes
// on as the user chose in the dialog.
struct QuitCase {
    const char* what;
    bool quitBeforeTheCall;  // else posted by the host's window while the job is built
    int answer;              // to the print dialog
    int expectedResult;
};

const QuitCase kQuitCases[] = {
    {"quit pending before the call, dialog confirmed", true, IDOK, 1},
    {"quit pending before the call, dialog cancelled", true, IDCANCEL, -1},
    {"quit posted while the job is built", false, IDOK, 1},
};

TEST_F(PrintJob, MYPrintDIBHandsAWmQuitBackToTheHostAfterwards) {
    auto print = FARIMG(MYPrintDIB);
    ASSERT_NE(nullptr, print);
    HostWindow host;
    HBITMAP bitmap = farimg_test::MakeScreenBitmap(QuadrantPicture(64, 48));
    ASSERT_NE(nullptr, bitmap);
    for (const QuitCase& c : kQuitCases) {
        SCOPED_TRACE(c.what);
        farimg_test::ClearPrintOutput();
        HostLog log;
        log.quitFromHandler = !c.quitBeforeTheCall;
        g_log = &log;
        if (c.quitBeforeTheCall) PostQuitMessage(3);
        int result;
        std::vector<farimg_test::MessageBoxRecord> boxes;
        {
            MessageBoxRecorder recorder(c.answer);
            // The host's window posts the quit when it gets what the dialog left queued.
            std::unique_ptr<PostOnDialogClose> post;
            if (!c.quitBeforeTheCall) post = std::make_unique<PostOnDialogClose>(host.Get(), kQueuedAtClose);
            result = print(host.Get(), bitmap, 5, 1, 0);
            boxes = recorder.Boxes();
        }
        g_log = nullptr;
        EXPECT_EQ(c.expectedResult, result);
        ASSERT_EQ(1u, boxes.size()) << "the dialog is shown and answered";
        EXPECT_EQ("Print", boxes[0].title);
        MSG msg;
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
        EXPECT_EQ(c.quitBeforeTheCall ? 3u : 7u, msg.wParam);
        // The dialog covered part of the host's window, which the system then
        // asks the host to paint again (Wine 10 does, as Windows does; Wine 8
        // does not): the host's loop would paint it. Nothing else is left.
        ValidateRect(host.Get(), nullptr);
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "message " << msg.message;
        if (result == 1) {
            EXPECT_FALSE(farimg_test::WaitForPrintedPdf().empty());
        } else {
            EXPECT_EQ(0, PdfPrinterJobs());
        }
    }
    DeleteObject(bitmap);
}

// ---- farimg print, as a user runs it ---------------------------------------------------

// Writes the quadrant picture as a BMP file.
bool WriteQuadrantBmp(const std::string& path, int width, int height) {
    std::vector<std::uint8_t> dib = QuadrantDib(width, height);
    std::vector<std::uint8_t> file(14 + dib.size());
    const std::uint32_t size = static_cast<std::uint32_t>(file.size()), offBits = 14 + 40;
    file[0] = 'B';
    file[1] = 'M';
    std::memcpy(&file[2], &size, 4);     // bfSize
    std::memcpy(&file[10], &offBits, 4); // bfOffBits
    std::copy(dib.begin(), dib.end(), file.begin() + 14);
    return farimg_test::WriteFileBytes(path, file);
}

// Runs farimg.exe with `arguments` and answers the print dialog it shows (a
// window of the other process) with `answer`, as a user at the desktop would.
// Runs farimg.exe and presses `answer` on each print dialog it shows, once the
// dialog has been visible for `patienceMs`.
farimg_test::ProcessResult RunAnsweringPrintDialog(const std::vector<std::string>& arguments, int answer,
                                                   int* dialogsAnswered, DWORD patienceMs = 0) {
    farimg_test::ProcessResult result;
    bool done = false;
    std::thread runner([&] {
        result = farimg_test::RunProgram("farimg.exe", arguments);
        done = true;
    });
    *dialogsAnswered = 0;
    HWND answered = nullptr;
    HWND seen = nullptr;
    DWORD seenSince = 0;
    while (!done) {
        HWND dialog = FindWindowA("#32770", "Print");
        DWORD process = 0;
        if (dialog != seen) {
            seen = dialog;
            seenSince = GetTickCount();
        }
        if (dialog && dialog != answered && GetWindowThreadProcessId(dialog, &process) &&
            process != GetCurrentProcessId() && IsWindowVisible(dialog) && GetTickCount() - seenSince >= patienceMs) {
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
            answered = dialog;
            ++*dialogsAnswered;
        }
        Sleep(50);
    }
    runner.join();
    return result;
}

TEST_F(PrintJob, FarimgPrintPrintsABmpFile) {
    // Beside the printed pages, which SetUp has cleared.
    std::string bmp = farimg_test::PrintOutputFolder() + "\\quadrants.bmp";
    ASSERT_TRUE(WriteQuadrantBmp(bmp, 64, 48));

    int dialogs = 0;
    farimg_test::ProcessResult run =
        RunAnsweringPrintDialog({"print", bmp, "--mode", "5", "--landscape", "--centre", "--interactive"}, IDOK,
                                &dialogs);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(1, dialogs);
    EXPECT_EQ(0u, run.exitCode) << run.err;
    EXPECT_EQ("printed " + bmp + " on one page (mode 5, landscape, centred)\n", run.out);

    std::string pdf = farimg_test::WaitForPrintedPdf();
    ASSERT_FALSE(pdf.empty()) << "no PDF landed";
    PagePixels page;
    ASSERT_TRUE(farimg_test::RenderPage(pdf, &page)) << pdf;
    // farimg.exe has no window: the screen's 96 dpi against the printer's 300.
    ExpectPictureAt(page, {1164, 1654, 150, 200});
}

// Without --interactive nobody is asked: the dialog's default button prints on
// the default printer, and one line says so.
TEST_F(PrintJob, FarimgPrintAnswersTheDialogItself) {
    std::string bmp = farimg_test::PrintOutputFolder() + "\\quadrants.bmp";
    ASSERT_TRUE(WriteQuadrantBmp(bmp, 64, 48));
    int dialogs = 0;
    // The test cancels a dialog still there after 10 seconds: the page must
    // come from farimg's own answer.
    farimg_test::ProcessResult run =
        RunAnsweringPrintDialog({"print", bmp, "--mode", "5"}, IDCANCEL, &dialogs, 10000);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(0, dialogs);
    EXPECT_EQ(0u, run.exitCode) << run.err;
    EXPECT_EQ(0u, run.err.find("farimg: Print: pressed ")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(" (--interactive shows the dialog)\n")) << run.err;
    EXPECT_EQ("printed " + bmp + " on one page (mode 5)\n", run.out);
    std::string pdf = farimg_test::WaitForPrintedPdf();
    ASSERT_FALSE(pdf.empty()) << "no PDF landed";
    PagePixels page;
    ASSERT_TRUE(farimg_test::RenderPage(pdf, &page)) << pdf;
    ExpectPictureAt(page, {0, 0, 200, 150});
}

TEST_F(PrintJob, FarimgPrintReportsACancelledDialog) {
    std::string bmp = farimg_test::PrintOutputFolder() + "\\quadrants.bmp";
    ASSERT_TRUE(WriteQuadrantBmp(bmp, 64, 48));
    int dialogs = 0;
    farimg_test::ProcessResult run = RunAnsweringPrintDialog({"print", bmp, "--interactive"}, IDCANCEL, &dialogs);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(1, dialogs);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ("farimg: " + bmp + ": nothing printed (the dialog was cancelled or failed)\n", run.err);
}

TEST_F(PrintJob, FarimgPrintRejectsBadOptionsBeforeAnyDialog) {
    std::string folder = farimg_test::PrintOutputFolder();
    std::string bmp = folder + "\\quadrants.bmp";
    ASSERT_TRUE(WriteQuadrantBmp(bmp, 8, 8));
    const struct {
        std::vector<std::string> arguments;
        unsigned long exitCode;
        const char* firstLine;
    } cases[] = {
        {{"print", bmp, "--mode", "x"}, 2, "farimg: print: --mode takes a whole number, not 'x'"},
        {{"print", bmp, "--mode"}, 2, "farimg: print: --mode needs a value (--mode N)"},
        {{"print", bmp, "--upside-down"}, 2,
         "farimg: print: unknown option '--upside-down' (it takes --mode, --landscape, --centre)"},
        {{"print"}, 2, "farimg: print: IN.bmp missing (usage: farimg print IN.bmp [--mode N] [--landscape] [--centre])"},
        {{"print", folder + "\\missing.bmp"}, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        farimg_test::ProcessResult run = farimg_test::RunProgram("farimg.exe", c.arguments);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(c.exitCode, run.exitCode);
        if (c.firstLine) { EXPECT_EQ(c.firstLine, run.err.substr(0, run.err.find('\n'))); }
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

}  // namespace
