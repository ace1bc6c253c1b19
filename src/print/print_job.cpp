// The one-page print job: page figures, layout, one stretched copy of the DIB.
#include <windows.h>

#include <cstddef>
#include <cstring>

#include "print/print.h"
#include "print/print_layout.h"

namespace farimg {
namespace {

PrintPage ReadPage(HWND owner, HDC printer) {
    PrintPage page;
    page.horzRes = GetDeviceCaps(printer, HORZRES);
    page.vertRes = GetDeviceCaps(printer, VERTRES);
    // The host's window's context (with a null window, the screen's), released
    // as soon as its resolution is read.
    HDC screen = GetDC(owner);
    page.screenDpiX = static_cast<float>(GetDeviceCaps(screen, LOGPIXELSX));
    page.screenDpiY = static_cast<float>(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(owner, screen);
    page.printerDpiX = static_cast<float>(GetDeviceCaps(printer, LOGPIXELSX));
    page.printerDpiY = static_cast<float>(GetDeviceCaps(printer, LOGPIXELSY));
    return page;
}

// Once the job has started, a step the printer refuses ends it with AbortDoc
// and nothing is reported as printed.
int AbortJob(HDC printer) {
    AbortDoc(printer);
    DeleteDC(printer);
    return -1;
}

}  // namespace

int PrintPackedDib(HWND owner, const BITMAPINFO* header, const void* bits, int mode, int orientation,
                   int centre, HeldQuit* quit) {
    HDC printer = ShowPrintDialog(owner);
    if (!printer) return -1;

    // The host's windows repaint what the dialog covered before the job is built.
    PumpMessages(quit);
    SetStretchBltMode(printer, COLORONCOLOR);

    const PrintPage page = ReadPage(owner, printer);
    const LONG width = header->bmiHeader.biWidth;
    const LONG height = header->bmiHeader.biHeight;
    const PrintPlacement place = PlacePicture(page, width, height, mode, orientation, centre);

    char name[kPrintJobNameLimit + 1] = {};
    std::strncpy(name, kPrintJobName, kPrintJobNameLimit);
    DOCINFOA job;
    ZeroMemory(&job, sizeof job);
    job.cbSize = sizeof job;
    job.lpszDocName = name;  // no output file, no data type, no flags: to the printer
#ifdef _WIN64
    // cbSize, 4 bytes of padding, three pointers, fwType, padding to 8.
    static_assert(sizeof(DOCINFOA) == 40 && offsetof(DOCINFOA, lpszDocName) == 8 &&
                      offsetof(DOCINFOA, fwType) == 32,
                  "DOCINFOA is 40 bytes on x86-64");
#else
    static_assert(sizeof(DOCINFOA) == 20, "DOCINFOA is 20 bytes");
#endif

    if (StartDocA(printer, &job) < 0) {
        DeleteDC(printer);
        return -1;
    }
    PumpMessages(quit);

    if (StartPage(printer) <= 0) return AbortJob(printer);
    int lines = StretchDIBits(printer, place.x, place.y, place.width, place.height, 0, 0, width, height, bits,
                              header, DIB_RGB_COLORS, SRCCOPY);
    if (lines == 0 || lines == static_cast<int>(GDI_ERROR)) return AbortJob(printer);
    PumpMessages(quit);

    if (EndPage(printer) <= 0) return AbortJob(printer);
    if (EndDoc(printer) <= 0) return AbortJob(printer);
    DeleteDC(printer);
    return 1;
}

}  // namespace farimg
