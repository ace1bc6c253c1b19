// The DIB exports on the pictures of BMP files as writers make them (the BMP
// suite: every depth, RLE with deltas and skips, bit fields, V4 and V5 headers,
// core headers, top-down rows, short tables, gaps before the pixels), each held
// as the DIB a reader makes of its file: header, masks and table, then the
// pixels from bfOffBits. Every picture the exports draw or write is compared
// with ImageMagick's reading of the file.
#include <gtest/gtest.h>

#include <string>

#include "dib/dib_math.h"
#include "support/bmp_suite.h"
#include "support/dib_builder.h"
#include "support/gdi.h"
#include "support/library.h"
#include "support/platform.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::BmpSuiteCase;
using farimg_test::Bytes;
using farimg_test::Picture;
using farimg_test::ReadFileBytes;
using farimg_test::SuiteFile;

// The DIB of a suite file, as the one layout reads the file; empty when it
// refuses the file.
Bytes ReadersDib(const BmpSuiteCase& c, farimg::BmpFileLayout* layout) {
    const Bytes file = ReadFileBytes(SuiteFile(std::string(c.name) + ".bmp"));
    if (farimg::DescribeBmpFile(file.data(), file.size(), layout) != farimg::DibRefusal::kNone) return {};
    Bytes dib(file.begin() + 14, file.begin() + 14 + layout->dib.bitsOffset);
    dib.insert(dib.end(), file.begin() + layout->offBits, file.begin() + layout->offBits + layout->dib.imageSize);
    return dib;
}

TEST(DibExportsOnWritersFiles, ShowImageMagicksPicture) {
    farimg_test::TempFolder temp;
    int pictures = 0;
    for (const BmpSuiteCase& c : farimg_test::kBmpSuite) {
        if (c.convert != farimg_test::Outcome::Written) continue;
        SCOPED_TRACE(c.name);
        farimg::BmpFileLayout layout{};
        const Bytes bytes = ReadersDib(c, &layout);
        ASSERT_FALSE(bytes.empty()) << "refused by the layout";
        farimg_test::Reference ref;
        ASSERT_TRUE(farimg_test::ReadReference(c, &ref));
        ++pictures;
        farimg_test::DibHandle dib(bytes);

        // The arithmetic, on the DIB's bytes as a host holds them locked.
        Bytes held = bytes;
        auto* locked = reinterpret_cast<LPSTR>(held.data());
        EXPECT_EQ(layout.dib.colours, FARIMG(DIBNumColors)(locked));
        EXPECT_EQ(layout.dib.tableBytes, FARIMG(PaletteSize)(locked));
        EXPECT_EQ(static_cast<std::ptrdiff_t>(layout.dib.bitsOffset), FARIMG(FindDIBBits)(locked) - locked);

        HBITMAP bitmap = FARIMG(DIBtoBitmap)(dib.Get(), nullptr);
        ASSERT_NE(nullptr, bitmap);
        EXPECT_EQ("", farimg_test::Compare(ref, farimg_test::ReadBitmap(bitmap), c.precision)) << "DIBtoBitmap";
        DeleteObject(bitmap);

        farimg_test::CanvasDc canvas(ref.width, ref.height, farimg_test::Rgb(1, 2, 3));
        RECT whole = {0, 0, ref.width, ref.height};
        RECT source = whole;
        EXPECT_NE(0, FARIMG(PaintDIB)(canvas.Get(), &whole, dib.Get(), &source, nullptr));
        EXPECT_EQ("", farimg_test::Compare(ref, canvas.Read(), c.precision)) << "PaintDIB";

        // The writers save information headers only, and carry no colour
        // profile: a core header, or a V5 header naming a profile, gives 4.
        const std::string saved = temp.File(std::string(c.name) + ".bmp");
        const WORD status = FARIMG(SaveDIB)(dib.Get(), saved.c_str());
        if (layout.dib.core || layout.dib.profile) {
            EXPECT_EQ(4, status);
        } else {
            ASSERT_EQ(0, status);
            EXPECT_EQ("", farimg_test::Compare(ref, farimg_test::SystemReading(saved), c.precision)) << "SaveDIB";
            // The system's own file loader reads a saved file of uncompressed
            // rows so too. Wine's loader gets the rows of a top-down file wrong.
            const bool plain = layout.dib.compression == BI_RGB &&
                               (layout.dib.headerSize == 40 || layout.dib.headerSize == 108 ||
                                layout.dib.headerSize == 124);
            const bool topDown = layout.dib.height < 0;
            if (plain) {
                farimg_test::KnownPlatformFault fault(topDown ? farimg_test::AnyWine() : farimg_test::NoPlatform(),
                                                      "the system's file loader on a top-down BMP file");
                EXPECT_EQ("", farimg_test::Compare(ref, farimg_test::LoaderReading(saved), c.precision))
                    << "SaveDIB, read by LoadImage";
            }
        }

        const std::string palette = temp.File(std::string(c.name) + ".pal");
        FARIMG(WriteDIBPalette)(dib.Get(), palette.c_str());
        EXPECT_EQ(28u + 4 * layout.dib.colours, ReadFileBytes(palette).size()) << "WriteDIBPalette";
    }
    EXPECT_GT(pictures, 40);
}

}  // namespace
