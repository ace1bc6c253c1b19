// Printing command: print.
#include <cstdio>
#include <cstring>

#include "host.h"

namespace host {
namespace {

// What --centre does in each mode. The library works the centring offsets out
// for the picture at its screen size, before the mode sizes it: modes 0, 2 and
// 3 then put the picture at the page's top-left corner all the same; mode 1
// keeps the offsets but fills the page from them, so the picture is moved, not
// centred; the other modes print it at its screen size, centred.
enum class Centring { kNotAsked, kNoEffect, kMoved, kCentred };

Centring CentringIn(long mode, bool asked) {
    if (!asked) return Centring::kNotAsked;
    if (mode == 0 || mode == 2 || mode == 3) return Centring::kNoEffect;
    return mode == 1 ? Centring::kMoved : Centring::kCentred;
}

// Says on the standard error stream what --centre does where it does not
// centre, before the page is printed.
void ExplainCentring(Centring centring, long mode) {
    if (centring == Centring::kNoEffect)
        Fail("print: --centre has no effect in mode %ld, which puts the picture at the page's top-left corner", mode);
    else if (centring == Centring::kMoved)
        Fail("print: --centre does not centre in mode 1: the picture fills the page from the point that would centre "
             "it at screen size, so part of it may fall off the page");
}

// farimg print IN.bmp [--mode N] [--landscape] [--centre]
int Print(const Arguments& arguments) {
    const char* in = arguments.operands[0];
    long mode = 0;                                          // fill the page width, keeping the proportions
    int orientation = arguments.Has("--landscape") ? 0 : 1;  // 1: the picture's width runs across the page
    int centre = arguments.Has("--centre") ? 1 : 0;
    const char* modeText = arguments.Value("--mode");
    if (modeText && !ParseNumber(modeText, -2147483647L - 1, 2147483647L, &mode))
        return BadUsage("print", "--mode takes a whole number, not '%s'", modeText);

    auto dibToBitmap = FARIMG(DIBtoBitmap);
    auto printDib = FARIMG(MYPrintDIB);
    LoadedBmp bmp;
    if (!dibToBitmap || !printDib || !LoadBmp(in, &bmp)) return kExitFailed;
    // A picture the library refuses, or one the file holds only in part, is
    // named with the reason before anything reaches the printer.
    farimg::DibLayout layout{};
    if (!DescribeLoadedDib(in, bmp, &layout)) return kExitFailed;

    // The host prints the bitmap it shows: the DIB made into a screen bitmap.
    HBITMAP bitmap = dibToBitmap(bmp.handle, nullptr);
    if (!bitmap) {
        Fail("%s: no bitmap could be made of it", in);
        return kExitFailed;
    }
    // In a script nobody can choose a printer: the dialog's default button
    // prints on the default printer unless --interactive shows it.
    if (!arguments.Has("--interactive")) AnswerPrintDialog();
    const Centring centring = CentringIn(mode, centre != 0);
    ExplainCentring(centring, mode);
    int result = printDib(nullptr, bitmap, static_cast<int>(mode), orientation, centre);
    DeleteObject(bitmap);
    if (result != 1) {
        Fail("%s: nothing printed (the dialog was cancelled or failed)", in);
        return kExitFailed;
    }
    host::Print("printed %s on one page (mode %ld%s%s)\n", in, mode, orientation ? "" : ", landscape",
                centring == Centring::kCentred ? ", centred" : centring == Centring::kMoved ? ", moved by --centre" : "");
    return kExitDone;
}

}  // namespace

const Option kPrintOptions[] = {
    {"--mode", "N", "0 page width (default), 1 whole page, 2 half, 3 three quarters, other: screen size", false},
    {"--landscape", nullptr, "sizes the picture as if turned", false},
    {"--centre", nullptr, "centres it on the page: no effect in modes 0, 2, 3; moves it in mode 1", false},
    {nullptr, nullptr, nullptr, false},
};

const Command kPrintCommands[] = {
    {"print", "IN.bmp", 1, 1, Print, "prints IN on one page (the print dialog with --interactive)", kPrintOptions},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

}  // namespace host
