// The test bench's printer: the PDF files that the session's CUPS PDF printer
// writes (into the folder named by FARIMG_PRINT_OUTPUT, a Unix path), turned back
// into pixels with pdftoppm at the printer's own 300 dpi, so that one page pixel
// is one printer pixel.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace farimg_test {

// The output folder as Wine sees it, or empty when the session has no printer.
std::string PrintOutputFolder();

// Deletes every file of the output folder, so the next job's PDF is the only one.
void ClearPrintOutput();

// Names of the PDF files in the output folder.
std::vector<std::string> PrintedPdfs();

// Waits (at most `timeoutMs`) for one finished PDF in the output folder (cups-pdf
// writes it in steps: it is finished when it ends with %%EOF) and returns its
// Windows path, or empty.
std::string WaitForPrintedPdf(unsigned long timeoutMs = 60000);
// Waits likewise for `count` finished PDFs; false when they are not all there in time.
bool WaitForPrintedPdfs(std::size_t count, unsigned long timeoutMs = 60000);

struct Colour {
    std::uint8_t r, g, b;
};

// A rendered page, rows from the top.
struct PagePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel
    Colour At(int x, int y) const {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// Renders the first page of `pdf` (a Windows path in the output folder) at 300
// dpi with pdftoppm; false when that fails.
bool RenderPage(const std::string& pdf, PagePixels* page);

// The smallest rectangle (right and bottom exclusive) holding every pixel that
// is not white; empty (all zero) on a blank page.
RECT InkBounds(const PagePixels& page);

}  // namespace farimg_test
