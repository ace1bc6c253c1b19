// Where a picture goes on the printed page, and the texts of the print dialog's
// failures. Plain arithmetic on numbers read from the devices: no windows.h here,
// so this builds natively too.
#pragma once

#include <cstdint>

namespace farimg {

// The figures the layout is worked out from. Page size in printer pixels
// (HORZRES, VERTRES); resolutions in dots per inch (LOGPIXELSX/Y of the host's
// window and of the printer), held as single-precision floats as read.
struct PrintPage {
    std::int32_t horzRes;
    std::int32_t vertRes;
    float screenDpiX;
    float screenDpiY;
    float printerDpiX;
    float printerDpiY;
};

// The destination rectangle of the single stretched copy, in printer pixels.
struct PrintPlacement {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
};

// The larger resolution divided by the smaller (a float): never below 1.
float ResolutionRatio(float screen, float printer);

// Sizing modes: 0 fills the page width keeping the proportions on paper, 1 fills
// the page, 2 and 3 take a half and three quarters of it from the top-left
// corner, every other value prints the picture at its screen size scaled by the
// resolution ratios. `orientation` nonzero: the DIB's width runs across the
// page; 0: its width and height trade places in the arithmetic (the pixels are
// never turned). `centre` nonzero centres the screen-size rectangle first; modes
// 0, 2 and 3 then put the picture back at (0, 0).
PrintPlacement PlacePicture(const PrintPage& page, std::int32_t dibWidth, std::int32_t dibHeight,
                            std::int32_t mode, std::int32_t orientation, std::int32_t centre);

// The document name of the print job.
constexpr const char kPrintJobName[] = "Farandole printing...";
// At most this many characters of the name go into the job's name buffer.
constexpr int kPrintJobNameLimit = 31;

// Title of the print dialog's failure messages.
constexpr const char kPrintErrorTitle[] = "Erreur!";

// The message shown for a CommDlgExtendedError code, or null for codes that show
// nothing (0 when the user cancelled, PDERR_SETUPFAILURE, CDERR_DIALOGFAILURE and
// every code not in the table).
const char* PrintDialogErrorText(std::uint32_t code);

}  // namespace farimg
