// The page arithmetic of printing, as a table of the cases a host meets: figures
// of the screen and the printer in, the destination rectangle out.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "print/print_layout.h"

namespace {

using farimg::PlacePicture;
using farimg::PrintPage;
using farimg::PrintPlacement;

struct LayoutCase {
    const char* what;
    PrintPage page;  // HORZRES, VERTRES, screen dpi x/y, printer dpi x/y
    std::int32_t dibWidth, dibHeight;
    std::int32_t mode, orientation, centre;
    PrintPlacement expected;  // x, y, width, height
};

constexpr PrintPage kPage800x900 = {800, 900, 96.0f, 96.0f, 192.0f, 192.0f};
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

const LayoutCase kLayoutCases[] = {
    // 96 dpi screen, 192 x 192 printer, 800 x 900 page, 64 x 48 bitmap, width
    // across the page: rx = ry = 2, the screen size is 128 x 96, centred at
    // (400 - 64, 450 - 48).
    {"mode 0", kPage800x900, 64, 48, 0, 1, 0, {0, 0, 800, 600}},
    {"mode 0 centred", kPage800x900, 64, 48, 0, 1, 1, {0, 0, 800, 600}},
    {"mode 1", kPage800x900, 64, 48, 1, 1, 0, {0, 0, 800, 900}},
    {"mode 1 centred", kPage800x900, 64, 48, 1, 1, 1, {336, 402, 800, 900}},
    {"mode 2", kPage800x900, 64, 48, 2, 1, 0, {0, 0, 400, 450}},
    {"mode 2 centred", kPage800x900, 64, 48, 2, 1, 1, {0, 0, 400, 450}},
    {"mode 3", kPage800x900, 64, 48, 3, 1, 0, {0, 0, 600, 675}},
    {"mode 3 centred", kPage800x900, 64, 48, 3, 1, 1, {0, 0, 600, 675}},
    {"mode 5", kPage800x900, 64, 48, 5, 1, 0, {0, 0, 128, 96}},
    {"mode 5 centred", kPage800x900, 64, 48, 5, 1, 1, {336, 402, 128, 96}},
    {"mode 4 is a screen-size mode", kPage800x900, 64, 48, 4, 1, 1, {336, 402, 128, 96}},
    {"mode -1 is a screen-size mode", kPage800x900, 64, 48, -1, 1, 0, {0, 0, 128, 96}},
    {"mode 256 is compared whole, not as its low byte", kPage800x900, 64, 48, 256, 1, 0, {0, 0, 128, 96}},
    {"any nonzero orientation flag", kPage800x900, 64, 48, 5, -7, 0, {0, 0, 128, 96}},
    {"any nonzero centring flag", kPage800x900, 64, 48, 5, 1, 2, {336, 402, 128, 96}},

    // The same with the orientation flag 0: W = 48, H = 64, the screen size is
    // 96 x 128, centred at (400 - 48, 450 - 64).
    {"turned, mode 0: 64 x 192 x 800 / (48 x 192)", kPage800x900, 64, 48, 0, 0, 0, {0, 0, 800, 1066}},
    {"turned, mode 0 centred", kPage800x900, 64, 48, 0, 0, 1, {0, 0, 800, 1066}},
    {"turned, mode 1", kPage800x900, 64, 48, 1, 0, 0, {0, 0, 800, 900}},
    {"turned, mode 1 centred", kPage800x900, 64, 48, 1, 0, 1, {352, 386, 800, 900}},
    {"turned, mode 2", kPage800x900, 64, 48, 2, 0, 0, {0, 0, 400, 450}},
    {"turned, mode 2 centred", kPage800x900, 64, 48, 2, 0, 1, {0, 0, 400, 450}},
    {"turned, mode 3", kPage800x900, 64, 48, 3, 0, 0, {0, 0, 600, 675}},
    {"turned, mode 3 centred", kPage800x900, 64, 48, 3, 0, 1, {0, 0, 600, 675}},
    {"turned, mode 5", kPage800x900, 64, 48, 5, 0, 0, {0, 0, 96, 128}},
    {"turned, mode 5 centred", kPage800x900, 64, 48, 5, 0, 1, {352, 386, 96, 128}},

    // A 192 x 96 printer: mode 0 keeps the proportions on paper.
    {"192 x 96 printer, mode 0", {800, 900, 96.0f, 96.0f, 192.0f, 96.0f}, 64, 48, 0, 1, 0, {0, 0, 800, 300}},
    {"192 x 96 printer, mode 5", {800, 900, 96.0f, 96.0f, 192.0f, 96.0f}, 64, 48, 5, 1, 1, {336, 426, 128, 48}},
    // Integer division truncates: 801 x 3 / 4 and 801 / 2.
    {"page 801 wide, mode 3", {801, 900, 96.0f, 96.0f, 192.0f, 192.0f}, 64, 48, 3, 1, 0, {0, 0, 600, 675}},
    {"page 801 wide, mode 2", {801, 901, 96.0f, 96.0f, 192.0f, 192.0f}, 64, 48, 2, 1, 0, {0, 0, 400, 450}},
    {"page 801 wide, centred: 801 / 2 - 128 / 2", {801, 901, 96.0f, 96.0f, 192.0f, 192.0f}, 64, 48, 5, 1, 1,
     {336, 402, 128, 96}},
    // The screen finer than the printer: the ratio is 120 / 96 = 1.25.
    {"120 dpi screen, 96 dpi printer", {800, 900, 120.0f, 120.0f, 96.0f, 96.0f}, 100, 40, 5, 1, 0, {0, 0, 125, 50}},
    {"equal resolutions print at screen size", {800, 900, 96.0f, 96.0f, 96.0f, 96.0f}, 100, 40, 5, 1, 0,
     {0, 0, 100, 40}},
    // The ratio is a float: 120 / 72 as a float is 1.66666663, so 3 x it is
    // 4.99999988 and truncates to 4 (a double ratio would give 5).
    {"the ratio is held as a float", {800, 900, 120.0f, 120.0f, 72.0f, 72.0f}, 3, 3, 5, 1, 0, {0, 0, 4, 4}},
    // A page smaller than the picture centres to negative offsets.
    {"picture larger than the page, centred", {100, 100, 96.0f, 96.0f, 192.0f, 192.0f}, 64, 48, 5, 1, 1,
     {-14, 2, 128, 96}},
    // The printer of the test bench: 2479 x 3508 at 300 dpi, a 96 dpi screen.
    {"bench printer, mode 0", {2479, 3508, 96.0f, 96.0f, 300.0f, 300.0f}, 64, 48, 0, 1, 0, {0, 0, 2479, 1859}},
    {"bench printer, mode 5 centred", {2479, 3508, 96.0f, 96.0f, 300.0f, 300.0f}, 64, 48, 5, 1, 1,
     {1139, 1679, 200, 150}},
    // A zero-wide picture in mode 0 divides by zero: infinity gives the largest
    // height, 0 / 0 gives 0.
    {"zero-wide picture, mode 0", kPage800x900, 0, 48, 0, 1, 0, {0, 0, 800, kMax}},
    {"empty picture, mode 0", kPage800x900, 0, 0, 0, 1, 0, {0, 0, 800, 0}},
};

TEST(PlacePicture, GivesTheRectangleOfEachSizingMode) {
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.what);
        PrintPlacement got = PlacePicture(c.page, c.dibWidth, c.dibHeight, c.mode, c.orientation, c.centre);
        EXPECT_EQ(c.expected.x, got.x);
        EXPECT_EQ(c.expected.y, got.y);
        EXPECT_EQ(c.expected.width, got.width);
        EXPECT_EQ(c.expected.height, got.height);
    }
}

TEST(ResolutionRatio, IsTheLargerOverTheSmaller) {
    struct {
        float screen, printer, expected;
    } const cases[] = {
        {96.0f, 192.0f, 2.0f}, {192.0f, 96.0f, 2.0f}, {96.0f, 96.0f, 1.0f},
        {120.0f, 96.0f, 1.25f}, {96.0f, 300.0f, 3.125f}, {120.0f, 72.0f, 120.0f / 72.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen << " dpi screen, " << c.printer << " dpi printer");
        EXPECT_EQ(c.expected, farimg::ResolutionRatio(c.screen, c.printer));
    }
}

TEST(PrintDialogErrorText, NamesEachCodeOfTheTable) {
    struct {
        std::uint32_t code;
        const char* text;  // null: nothing is shown
    } const cases[] = {
        {0x0000, nullptr},  // the user cancelled
        {0x0001, "Erreur: CDERR_STRUCTSIZE"},
        {0x0002, "Erreur: CDERR_INITIALIZATION"},
        {0x0003, "Erreur: CDERR_NOTEMPLATE"},
        {0x0004, "Erreur: CDERR_NOHINSTANCE"},
        {0x0005, "Erreur: CDERR_LOADSTRFAILURE"},
        {0x0006, "Erreur: CDERR_FINDRESFAILURE"},
        {0x0007, "Erreur: CDERR_LOADRESFAILURE"},
        {0x0008, "Erreur: CDERR_LOCKRESFAILURE"},
        {0x0009, "Erreur: CDERR_MEMALLOCFAILURE"},
        {0x000A, "Erreur: CDERR_MEMLOCKFAILURE"},
        {0x000B, "Erreur: CDERR_NOHOOK"},
        {0x000C, nullptr},
        {0x1001, nullptr},  // PDERR_SETUPFAILURE
        {0x1002, "Erreur: PDERR_PARSEFAILURE"},
        {0x1003, "Erreur: PDERR_RETDEFFAILURE"},
        {0x1004, "Erreur: PDERR_LOADDRVFAILURE"},
        {0x1005, "Erreur: PDERR_GETDEVMODEFAIL"},
        {0x1006, "Erreur: PDERR_INITFAILURE"},
        {0x1007, "Erreur: PDERR_NODEVICES"},
        {0x1008, "Erreur: PDERR_NODEFAULTPRN"},
        {0x1009, "Erreur: PDERR_DNDMMISMATCH"},
        {0x100A, "Erreur: PDERR_CREATEICFAILURE"},
        {0x100B, "Erreur: PDERR_PRINTERNOTFOUND"},
        {0x100C, "Erreur: PDERR_DEFAULTDIFFERENT"},
        {0x100D, nullptr},
        {0xFFFF, nullptr},  // CDERR_DIALOGFAILURE
        {0x10001, nullptr},  // not cut to 16 bits
        {0xFFFFFFFF, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code);
        const char* got = farimg::PrintDialogErrorText(c.code);
        if (c.text) {
            ASSERT_NE(nullptr, got);
            EXPECT_STREQ(c.text, got);
        } else {
            EXPECT_EQ(nullptr, got);
        }
    }
}

}  // namespace
