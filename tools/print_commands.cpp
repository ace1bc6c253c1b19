// Printing command: print.
#include <cstdio>
#include <cstring>

#include "host.h"

namespace host {
namespace {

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
    int result = printDib(nullptr, bitmap, static_cast<int>(mode), orientation, centre);
    DeleteObject(bitmap);
    if (result != 1) {
        Fail("%s: nothing printed (the dialog was cancelled or failed)", in);
        return kExitFailed;
    }
    host::Print("printed %s on one page (mode %ld%s%s)\n", in, mode, orientation ? "" : ", landscape",
                centre ? ", centred" : "");
    return kExitDone;
}

}  // namespace

const Option kPrintOptions[] = {
    {"--mode", "N", "0 page width (default), 1 whole page, 2 half, 3 three quarters, other: screen size", false},
    {"--landscape", nullptr, "sizes the picture as if turned", false},
    {"--centre", nullptr, "centres it on the page", false},
    {nullptr, nullptr, nullptr, false},
};

const Command kPrintCommands[] = {
    {"print", "IN.bmp", 1, 1, Print, "prints IN on one page (the print dialog with --interactive)", kPrintOptions},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

}  // namespace host
