// A table of BMP files as writers make them, written with ImageMagick's reading
// of each at build time by tests/tool/make_bmp_suite.py into the suite's folder,
// and the comparison of a picture with that reading where the format defines
// the pixels. farimg.exe's commands and the DIB exports are both held to it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/gdi.h"

namespace farimg_test {

// How a file's pixels compare with ImageMagick's. A channel of fewer than 8 bits
// is compared in its own bits: readers widen it to 8 bits differently (Wine's
// conversion shifts a 4-bit channel, ImageMagick scales it), and the format
// does not say how. Wider channels may differ by one in their rounding.
struct Precision {
    int red = 8, green = 8, blue = 8;
};
constexpr Precision k8{};
constexpr Precision k555{5, 5, 5};
constexpr Precision k565{5, 6, 5};
constexpr Precision k444{4, 4, 4};
constexpr Precision k101010{10, 10, 10};

enum class Outcome { Written, Refused };

struct BmpSuiteCase {
    const char* name;           // NAME.bmp (and NAME.rgba, NAME.im, NAME.defined) in the suite's folder
    bool peerReads;             // ImageMagick reads it (NAME.im says "read")
    unsigned infoExit;          // farimg info's exit status
    const char* infoSays;       // a line of its output (or of its one error line), or null
    Outcome resave;             // and the words of a refusal, below
    const char* resaveSays;
    Outcome convert;
    const char* convertSays;
    int paletteEntries;         // -1: refused; 0: no colour table (palette says so and writes nothing)
    Precision precision;
};

// The table, in the generator's terms.
extern const std::vector<BmpSuiteCase> kBmpSuite;

// A file of the suite's folder: SuiteFile("rle8.bmp").
std::string SuiteFile(const std::string& name);

struct Reference {
    int width = 0, height = 0;
    Bytes rgba;     // ImageMagick's pixels, rows from the top
    Bytes defined;  // for RLE: 1 where the codes set the pixel
};

// ImageMagick's reading of the case's file; false when it refused the file.
bool ReadReference(const BmpSuiteCase& c, Reference* ref);

// A BMP file as the system draws it: its header and table from offset 14, its
// pixels from bfOffBits, through StretchDIBits at 1:1 into a 32-bit canvas.
Picture SystemReading(const std::string& path);
// The picture the system's file loader (LoadImage, as a DIB section) makes of
// a BMP file; empty when it makes none.
Picture LoaderReading(const std::string& path);

// "" when `got` shows ImageMagick's pixels wherever the format defines them (RLE
// pixels skipped by the codes are undefined), each channel in the case's bits.
std::string Compare(const Reference& ref, const Picture& got, const Precision& precision);

// Where a file's colour table starts: after the whole header, and after the
// three masks that follow a 40-byte bit-field header.
std::uint32_t TableOffset(const Bytes& file);

// The picture at `path` as the system draws it, against ImageMagick's reading of
// the case's file (a test failure otherwise).
void ExpectImageMagicksPicture(const BmpSuiteCase& c, const std::string& path);

}  // namespace farimg_test
