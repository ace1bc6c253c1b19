#include "print/print_layout.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace farimg {
namespace {

// Truncation toward zero of a double into a 32-bit integer. A quotient can
// leave the 32-bit range or be no number at all (a zero-wide picture in mode 0
// gives x/0 or 0/0), and converting such a double to int is undefined: NaN gives
// 0 and values past the range give its nearest end, so the rectangle stays what
// the arithmetic points at.
std::int32_t Trunc(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Integer results are worked out in 64 bits and brought back into 32; only
// figures no printer reports (a page near 2^31 pixels wide) reach the clamp,
// where 32-bit arithmetic would overflow.
std::int32_t Clamp(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// trunc(side x ratio), the product in double precision.
std::int32_t ScreenSize(std::int32_t side, float ratio) {
    double product = static_cast<double>(side) * static_cast<double>(ratio);
    return Trunc(product);
}

}  // namespace

float ResolutionRatio(float screen, float printer) {
    float ratio = screen > printer ? screen / printer : printer / screen;
    return ratio;
}

PrintPlacement PlacePicture(const PrintPage& page, std::int32_t dibWidth, std::int32_t dibHeight,
                            std::int32_t mode, std::int32_t orientation, std::int32_t centre) {
    const float rx = ResolutionRatio(page.screenDpiX, page.printerDpiX);
    const float ry = ResolutionRatio(page.screenDpiY, page.printerDpiY);
    const std::int32_t w = orientation ? dibWidth : dibHeight;
    const std::int32_t h = orientation ? dibHeight : dibWidth;
    const std::int32_t screenWidth = ScreenSize(w, rx);
    const std::int32_t screenHeight = ScreenSize(h, ry);

    PrintPlacement p{0, 0, 0, 0};
    if (centre) {
        p.x = Clamp(static_cast<std::int64_t>(page.horzRes / 2) - screenWidth / 2);
        p.y = Clamp(static_cast<std::int64_t>(page.vertRes / 2) - screenHeight / 2);
    }

    switch (mode) {
        case 0: {
            // H x printer LOGPIXELSY x HORZRES / (W x printer LOGPIXELSX), each
            // step rounded to double as it is made.
            double numerator = static_cast<double>(h) * static_cast<double>(page.printerDpiY);
            numerator = numerator * static_cast<double>(page.horzRes);
            double denominator = static_cast<double>(w) * static_cast<double>(page.printerDpiX);
            double quotient = numerator / denominator;
            p = {0, 0, page.horzRes, Trunc(quotient)};
            break;
        }
        case 1:
            p.width = page.horzRes;
            p.height = page.vertRes;
            break;
        case 2:
            p = {0, 0, page.horzRes / 2, page.vertRes / 2};
            break;
        case 3:
            p = {0, 0, Clamp(static_cast<std::int64_t>(page.horzRes) * 3 / 4),
                 Clamp(static_cast<std::int64_t>(page.vertRes) * 3 / 4)};
            break;
        default:
            p.width = screenWidth;
            p.height = screenHeight;
            break;
    }
    return p;
}

namespace {

struct ErrorText {
    std::uint32_t code;
    const char* text;
};

constexpr ErrorText kPrintDialogErrors[] = {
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
};

}  // namespace

const char* PrintDialogErrorText(std::uint32_t code) {
    for (const ErrorText& e : kPrintDialogErrors)
        if (e.code == code) return e.text;
    return nullptr;
}

}  // namespace farimg
