// Bitmaps to DIBs and back, checked on the pixels the system reads back, and the
// RLE encoder the conversion falls back on where the system does not compress.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dib/dib.h"
#include "dib/dib_nearest.h"
#include "dib/dib_rle.h"
#include "support/dib_builder.h"
#include "support/gdi.h"
#include "support/library.h"

namespace {

using farimg_test::GdiObjectsInUse;
using farimg_test::GlobalBytesInUse;
using farimg_test::MakePalette;
using farimg_test::MakePicture;
using farimg_test::Picture;
using farimg_test::ReadBitmap;
using farimg_test::ReadDib;
using farimg_test::Rgb;

// Rows padded to 32 bits, as the BMP format stores them.
std::uint32_t RowBytes(std::uint32_t bits, std::uint32_t width) { return (bits * width + 31) / 32 * 4; }
// For example, 37 pixels at 4 bits are 148 bits, which round up to five 32-bit words, so a row is
// 20 bytes and 11 rows are 220.
std::uint32_t ImageBytes(std::uint32_t bits, std::uint32_t width, std::uint32_t height) {
    return RowBytes(bits, width) * height;
}

// ---- the RLE encoder, on bytes ----------------------------------------------

struct RleCase {
    // Shown by SCOPED_TRACE, so that a failing check inside the loop names its case.
    const char* what;
    std::uint32_t bitCount;
    std::uint32_t width;
    // The number of rows is not stored. The test divides this size by the padded row size, so the
    // vector must hold whole rows.
    std::vector<std::uint8_t> rows;  // stored rows, each padded to 4 bytes
    std::vector<std::uint8_t> encoded;
};

// In the first case four 5s become the pair 4, 5. The pixels 1, 2, 3 become 0, 3, 1, 2, 3 and a
// zero that makes the absolute data even, and 0, 1 closes the bitmap: ten bytes in all. The last
// row gets no end-of-line escape before the end of bitmap. NeverWritesBeyondTheCapacity relies on
// this case staying first and longer than five bytes.
const RleCase kRleCases[] = {
    {"RLE8: a run, then an absolute run padded to 16 bits", 8, 7,
     {5, 5, 5, 5, 1, 2, 3, 0},
     {4, 5, /* absolute */ 0, 3, 1, 2, 3, 0, /* end of bitmap */ 0, 1}},
    {"RLE8: two rows, end of line between them", 8, 3,
     {9, 9, 9, 0, 7, 7, 8, 0},
     {3, 9, /* end of line */ 0, 0, /* short runs go absolute */ 0, 3, 7, 7, 8, 0, 0, 1}},
    {"RLE8: fewer than 3 pixels cannot go absolute", 8, 2,
     {7, 8, 0, 0},
     {1, 7, 1, 8, 0, 1}},
    {"RLE8: a run longer than 255 is split", 8, 300,
     std::vector<std::uint8_t>(300, 4),
     {255, 4, 45, 4, 0, 1}},
    {"RLE4: alternating pair as one run, then a pair", 4, 8,
     {0x12, 0x12, 0x12, 0x33},
     {6, 0x12, 2, 0x33, 0, 1}},
    {"RLE4: odd absolute run, its last nibble 0, padded", 4, 5,
     {0x12, 0x34, 0x50, 0x00},
     {0, 5, 0x12, 0x34, 0x50, 0, 0, 1}},
};

// The encoder is called twice, as a caller would do it: once with a null buffer to learn the size,
// then with a buffer of exactly that capacity. Both calls must return the same number.
TEST(EncodeRle, GivesTheFormatsRuns) {
    for (const RleCase& c : kRleCases) {
        SCOPED_TRACE(c.what);
        // The two-row case has 8 bytes at width 3. RowBytes(8, 3) is 4, so this gives 2 rows.
        std::uint32_t rows = static_cast<std::uint32_t>(c.rows.size()) / RowBytes(c.bitCount, c.width);
        std::uint32_t size = farimg::EncodeRle(c.rows.data(), c.bitCount, c.width, rows, nullptr, 0);
        EXPECT_EQ(c.encoded.size(), size);
        // Four guard bytes follow the encoded data. The encoder is told only about `size` bytes,
        // so the guards must still be 0xEE afterwards.
        std::vector<std::uint8_t> out(size + 4, 0xEE);
        EXPECT_EQ(size, farimg::EncodeRle(c.rows.data(), c.bitCount, c.width, rows, out.data(), size));
        EXPECT_EQ(c.encoded, std::vector<std::uint8_t>(out.begin(), out.begin() + size));
        EXPECT_EQ(std::vector<std::uint8_t>(4, 0xEE), std::vector<std::uint8_t>(out.begin() + size, out.end()))
            << "written beyond the encoded size";
    }
}

// The first case needs ten bytes and gets five. The result must be 0, and the 11 bytes after the
// fifth must be unchanged. What the first five hold is left open, so a partial write inside the
// capacity is allowed.
TEST(EncodeRle, NeverWritesBeyondTheCapacity) {
    const RleCase& c = kRleCases[0];
    std::vector<std::uint8_t> out(16, 0xEE);
    EXPECT_EQ(0u, farimg::EncodeRle(c.rows.data(), 8, c.width, 1, out.data(), 5));
    EXPECT_EQ(std::vector<std::uint8_t>(11, 0xEE), std::vector<std::uint8_t>(out.begin() + 5, out.end()));
}

// Only 4 and 8 bits have an RLE form. The row is one pixel wide and 4 bytes long, enough for each
// of the bit counts tried here.
TEST(EncodeRle, OtherBitCountsGiveNothing) {
    std::uint8_t row[4] = {};
    for (std::uint32_t bits : {1u, 2u, 16u, 24u}) EXPECT_EQ(0u, farimg::EncodeRle(row, bits, 1, 1, nullptr, 0)) << bits;
}

// ---- nearest colour-table entries, on bytes -----------------------------------

// The library's choice is the system's: GetNearestPaletteIndex over the same
// entries, for colours spread over the cube and for colours exactly between
// two entries (the lower index wins).
TEST(NearestEntry, ChoosesAsTheSystemDoes) {
    // A stock object belongs to the system, so it is not deleted at the end. Its 20 entries serve
    // both sides of the comparison.
    HPALETTE stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    PALETTEENTRY entries[20];
    ASSERT_EQ(20u, GetPaletteEntries(stock, 0, 20, entries));
    std::uint8_t table[4 * 21];
    // PALETTEENTRY starts with red, while a DIB colour table stores blue, green, red and a zero
    // byte. The entries are reordered here but keep their index, so the two results can be
    // compared as numbers.
    for (int i = 0; i < 20; ++i) {
        table[4 * i] = entries[i].peBlue;
        table[4 * i + 1] = entries[i].peGreen;
        table[4 * i + 2] = entries[i].peRed;
        table[4 * i + 3] = 0;
    }
    // A fixed seed gives the same colours on every run, so a failure can be repeated. The unsigned
    // multiplication wraps at 32 bits, which the generator relies on.
    std::uint32_t state = 99;
    for (int n = 0; n < 3000; ++n) {
        state = state * 1103515245u + 12345u;
        // The three channels come from bits 8 to 31. The lowest byte is left out because the low
        // bits of such a generator repeat after a short period.
        std::uint8_t r = static_cast<std::uint8_t>(state >> 8), g = static_cast<std::uint8_t>(state >> 16),
                     b = static_cast<std::uint8_t>(state >> 24);
        // Here n runs through 1000 multiples of 3. Since 3 and 256 share no factor, n % 256 takes
        // every grey from 0 to 255.
        if (n % 3 == 0) r = g = b = static_cast<std::uint8_t>(n % 256);  // greys sit between entries
        // The assertion ends the test at the first colour that differs, so a wrong rule does not
        // print thousands of failures.
        ASSERT_EQ(GetNearestPaletteIndex(stock, RGB(r, g, b)), farimg::NearestEntry(table, 20, r, g, b))
            << "colour " << int(r) << ", " << int(g) << ", " << int(b);
    }
}

TEST(MapRowsToTable, PacksIndicesAtEachBitCount) {
    // Table: black, white, red; three pixels a row, two rows (each row padded).
    const std::uint8_t table[] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0};
    // Each row is 9 bytes of pixels and 3 of padding. The first row is near white, red and black,
    // so its indices are 1, 2, 0. The second is dark red, black and white: 2, 0, 1.
    const std::uint8_t pixels[] = {
        /* bgr */ 0xF0, 0xF0, 0xF0, 0x10, 0x00, 0xE0, 0x05, 0x05, 0x05, 0, 0, 0,
        /* bgr */ 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0, 0,
    };
    // The expected bytes hold the leftmost pixel in the highest bits. At 4 bits, indices 1, 2, 0
    // become 0x12, 0x00. At 1 bit the red pixel falls to black, so the first row is 1, 0, 0, or
    // 0x80, and the second is 0, 0, 1, or 0x20.
    struct {
        std::uint32_t bits;
        std::vector<std::uint8_t> rows;
    } const kCases[] = {
        {8, {1, 2, 0, 0, 2, 0, 1, 0}},
        {4, {0x12, 0x00, 0, 0, 0x20, 0x10, 0, 0}},
        {1, {0x80, 0, 0, 0, 0x20, 0, 0, 0}},  // red is out of reach of one bit: white and black only
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bits);
        // The buffer starts as 0xAA and is compared whole, so the function must also write the
        // padding bytes as zeros.
        std::vector<std::uint8_t> out(c.rows.size(), 0xAA);
        ASSERT_TRUE(farimg::MapRowsToTable(pixels, 3, 2, table, 3, c.bits, out.data()));
        EXPECT_EQ(c.rows, out);
    }
    // A 24-bit target and an empty table are both refused with false, and the output byte must
    // keep its value.
    std::uint8_t untouched = 0xAA;
    EXPECT_FALSE(farimg::MapRowsToTable(pixels, 1, 1, table, 3, 24, &untouched));
    EXPECT_FALSE(farimg::MapRowsToTable(pixels, 1, 1, table, 0, 8, &untouched));
    EXPECT_EQ(0xAA, untouched);
}

// ---- pictures -----------------------------------------------------------------

// The sixteen colours every 4- and 8-bit colour table the system makes holds.
const std::uint32_t kVgaColours[16] = {
    Rgb(0, 0, 0),       Rgb(0x80, 0, 0),    Rgb(0, 0x80, 0),    Rgb(0x80, 0x80, 0),
    Rgb(0, 0, 0x80),    Rgb(0x80, 0, 0x80), Rgb(0, 0x80, 0x80), Rgb(0xC0, 0xC0, 0xC0),
    Rgb(0x80, 0x80, 0x80), Rgb(0xFF, 0, 0), Rgb(0, 0xFF, 0),    Rgb(0xFF, 0xFF, 0),
    Rgb(0, 0, 0xFF),    Rgb(0xFF, 0, 0xFF), Rgb(0, 0xFF, 0xFF), Rgb(0xFF, 0xFF, 0xFF),
};

// Stripes of runs (for the encoded runs of RLE) beside rows of single pixels (for
// the absolute runs), in `count` of the colours above (2: black and white).
Picture Stripes(int width, int height, int count) {
    // The picture is a pure function of its arguments, so a test can paint it, convert it and
    // compare the result with the same object.
    Picture p = MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // On every third row the index moves by 7 from pixel to pixel, so neighbours differ
            // for 2 and for 16 colours. The other rows hold runs of nine: on row 1, columns 0 to 8
            // take index 1 and columns 9 to 17 take index 2.
            int i = y % 3 == 0 ? (x * 7 + y) % count : ((x / 9) + y) % count;
            p.Set(x, y, count == 2 ? (i ? Rgb(0xFF, 0xFF, 0xFF) : 0) : kVgaColours[i]);
        }
    return p;
}

// Colours drawn at random (a fixed sequence): short runs, long absolute runs.
Picture Noise(int width, int height, int count) {
    Picture p = MakePicture(width, height);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The sequence is seeded afresh on each call, so two calls with the same arguments
            // give the same picture.
            state = state * 1103515245u + 12345u;
            int i = static_cast<int>((state >> 16) % static_cast<std::uint32_t>(count));
            // Bit 8 of the state makes the choice, apart from the bits used for the colour. Column
            // 0 keeps its drawn colour, so a row need not start with black.
            if ((state >> 8) & 1) i = x > 0 ? 0 : i;  // now and then a run of black
            p.Set(x, y, count == 2 ? (i ? Rgb(0xFF, 0xFF, 0xFF) : 0) : kVgaColours[i]);
        }
    return p;
}

// Red grows by 5 a column and green by 3 a row, so each pixel has its own colour as long as
// neither wraps: up to 52 columns and 86 rows. At 30 x 20 that is 600 colours, more than a
// 256-entry table could hold, so only a conversion without a table can keep them.
Picture Gradient(int width, int height) {
    Picture p = MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.Set(x, y, Rgb(static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 3), 0x42));
    return p;
}

// A copy of a DIB's block, which stays valid after the handle is unlocked or freed.
struct DibView {
    BITMAPINFOHEADER header;
    // The size GlobalSize reports, which may be larger than the size asked for. Checks on
    // uncompressed DIBs therefore use "at least".
    SIZE_T blockSize;
    std::vector<std::uint8_t> bytes;
};

// The handle must be a real block of at least 40 bytes, so the tests assert that it is not null
// before they call this.
DibView View(HANDLE dib) {
    DibView v{};
    v.blockSize = GlobalSize(dib);
    auto* p = static_cast<const std::uint8_t*>(GlobalLock(dib));
    std::memcpy(&v.header, p, sizeof v.header);
    v.bytes.assign(p, p + v.blockSize);
    GlobalUnlock(dib);
    // The lock taken above is already released here, so a count above zero comes from the library
    // call that made or used the DIB.
    EXPECT_EQ(0u, GlobalFlags(dib) & GMEM_LOCKCOUNT) << "the DIB was left locked";
    return v;
}

using farimg_test::DescribeDifference;

// Compares two pictures by the text that describes their difference, so a failure prints that
// text. The expected picture comes first, as in the other checks, and the arguments are swapped
// for DescribeDifference.
#define EXPECT_PICTURE(want, got) EXPECT_EQ("", DescribeDifference(got, want))

// ---- ChangeBitmapFormat ---------------------------------------------------

struct FormatCase {
    // 0 leaves the depth to the compression: BI_RLE4 then gives 4 bits and BI_RLE8 gives 8. With
    // BI_RGB a 0 is refused.
    WORD requestedBits;
    DWORD requestedCompression;
    WORD bits;
    DWORD compression;
    // Two for a 1-bit target and 16 for the others. Tests that paint their own picture set this to
    // 0 and do not read it.
    int colours;  // of the picture painted: all exact in the DIB's table
};

// The leak test at the end of the file goes through this list too, so a format added here is also
// checked for objects and memory left behind.
const FormatCase kFormatCases[] = {
    {1, BI_RGB, 1, BI_RGB, 2},    {4, BI_RGB, 4, BI_RGB, 16},   {4, BI_RLE4, 4, BI_RLE4, 16},
    {0, BI_RLE4, 4, BI_RLE4, 16}, {8, BI_RGB, 8, BI_RGB, 16},   {8, BI_RLE8, 8, BI_RLE8, 16},
    {0, BI_RLE8, 8, BI_RLE8, 16}, {24, BI_RGB, 24, BI_RGB, 16},
};

TEST(ChangeBitmapFormat, EachFormatHoldsTheColoursAndGoesBack) {
    // A width of 37 leaves padding at every depth: rows of 8, 20, 40 and 112 bytes at 1, 4, 8 and
    // 24 bits. An error in the row size therefore shifts the pixels and shows in the comparison.
    const int kWidth = 37, kHeight = 11;
    for (const FormatCase& c : kFormatCases)
    for (bool noisy : {false, true}) {
        SCOPED_TRACE(testing::Message() << "requested (" << c.requestedBits << ", " << c.requestedCompression << ")"
                                        << (noisy ? ", noise" : ", stripes"));
        Picture picture = noisy ? Noise(kWidth, kHeight, c.colours) : Stripes(kWidth, kHeight, c.colours);
        HBITMAP bitmap = farimg_test::MakeScreenBitmap(picture);
        HANDLE dib = FARIMG(ChangeBitmapFormat)(bitmap, c.requestedBits, c.requestedCompression, nullptr);
        ASSERT_NE(nullptr, dib);

        DibView v = View(dib);
        EXPECT_EQ(40u, v.header.biSize);
        EXPECT_EQ(kWidth, v.header.biWidth);
        EXPECT_EQ(kHeight, v.header.biHeight);
        EXPECT_EQ(1, v.header.biPlanes);
        EXPECT_EQ(c.bits, v.header.biBitCount);
        EXPECT_EQ(c.compression, v.header.biCompression);
        // Four bytes for each of 2^bits entries: 8 bytes at 1 bit, 64 at 4 and 1024 at 8. A 24-bit
        // DIB has no table.
        std::uint32_t table = c.bits <= 8 ? 4u << c.bits : 0;
        if (c.compression == BI_RGB) {
            EXPECT_EQ(ImageBytes(c.bits, kWidth, kHeight), v.header.biSizeImage);
            EXPECT_GE(v.blockSize, 40 + table + v.header.biSizeImage);
        } else {
            // The compressed size, and a block of exactly header + table + that.
            if (!noisy) {
                // Stripes must shrink. Noise has few long runs and may encode to more bytes than
                // the plain rows, so no bound is set for it.
                EXPECT_LT(v.header.biSizeImage, ImageBytes(c.bits, kWidth, kHeight));
            }
            // The size must match exactly, because the checks below take the last two bytes of the
            // block to be the last two of the encoded rows.
            EXPECT_EQ(40 + table + v.header.biSizeImage, v.blockSize);
            ASSERT_GE(v.blockSize, 2u);
            EXPECT_EQ(0, v.bytes[v.blockSize - 2]);
            EXPECT_EQ(1, v.bytes[v.blockSize - 1]) << "the rows end with the end-of-bitmap escape";
        }
        // The system reads the DIB first, without the library's way back. If this holds and the
        // check on the returned bitmap fails, the fault lies in DIBtoBitmap.
        EXPECT_PICTURE(picture, ReadDib(dib));

        HBITMAP back = FARIMG(DIBtoBitmap)(dib, nullptr);
        EXPECT_PICTURE(picture, ReadBitmap(back));
        DeleteObject(back);
        GlobalFree(dib);
        DeleteObject(bitmap);
    }
}

TEST(ChangeBitmapFormat, TwentyFourBitsKeepEveryColour) {
    // 600 different colours, so a detour through any 8-bit table would lose some of them.
    Picture picture = Gradient(30, 20);
    HBITMAP bitmap = farimg_test::MakeScreenBitmap(picture);
    HANDLE dib = FARIMG(ChangeBitmapFormat)(bitmap, 24, BI_RGB, nullptr);
    ASSERT_NE(nullptr, dib);
    EXPECT_PICTURE(picture, ReadDib(dib));
    GlobalFree(dib);
    DeleteObject(bitmap);
}

TEST(ChangeBitmapFormat, WithAPaletteStillCopiesThePixels) {
    Picture picture = Stripes(20, 6, 16);
    HBITMAP bitmap = farimg_test::MakeScreenBitmap(picture);
    HPALETTE palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    HDC screen = GetDC(nullptr);
    // The palette handle selected into this screen DC is read before the call and compared after
    // it, so a palette left selected here would show.
    HGDIOBJ before = GetCurrentObject(screen, OBJ_PAL);
    HANDLE dib = FARIMG(ChangeBitmapFormat)(bitmap, 8, BI_RLE8, palette);
    ASSERT_NE(nullptr, dib);
    EXPECT_PICTURE(picture, ReadDib(dib));
    EXPECT_EQ(before, GetCurrentObject(screen, OBJ_PAL));
    ReleaseDC(nullptr, screen);
    GlobalFree(dib);
    DeleteObject(bitmap);
}

TEST(ChangeBitmapFormat, UnsupportedPairsGiveNullAndAllocateNothing) {
    // A depth of 0 is refused only with BI_RGB in this list. The RLE pairs here join a compression
    // with a depth that is not its own, such as RLE8 with 4 bits.
    const std::pair<WORD, DWORD> kRefused[] = {
        {16, BI_RGB}, {32, BI_RGB}, {0, BI_RGB}, {4, BI_RLE8}, {8, BI_RLE4}, {24, BI_RLE8},
        {1, BI_RLE4}, {24, BI_BITFIELDS}, {2, BI_RGB},
    };
    HBITMAP bitmap = farimg_test::MakeScreenBitmap(Stripes(8, 8, 2));
    // Both counts are taken after the bitmap is made, so it is part of both sides and only what
    // the refused calls leave behind can change them.
    std::size_t gdi = GdiObjectsInUse();
    std::size_t bytes = GlobalBytesInUse();
    for (const auto& pair : kRefused)
        EXPECT_EQ(nullptr, FARIMG(ChangeBitmapFormat)(bitmap, pair.first, pair.second, nullptr))
            << "(" << pair.first << ", " << pair.second << ")";
    EXPECT_EQ(gdi, GdiObjectsInUse());
    EXPECT_EQ(bytes, GlobalBytesInUse());
    EXPECT_EQ(nullptr, FARIMG(ChangeBitmapFormat)(nullptr, 8, BI_RGB, nullptr));
    DeleteObject(bitmap);
}

// ---- a palette of the caller's own ------------------------------------------------

// Grey i of `greys` distinct greys, from black to white.
std::uint8_t Grey(int i, int greys) { return static_cast<std::uint8_t>(i * 255 / (greys - 1)); }

// Pixel (x, y), top-down, of the grey pictures below: which grey it takes.
int GreyIndex(int x, int y, int width, int greys) { return (x * 7 + y * width) % greys; }

// A packed DIB at `bits` (4 or 8), width x height, whose colour table is
// `greys` greys (biClrUsed = greys) and whose pixels take them all in turn.
farimg_test::Bytes GreyDib(int bits, int width, int height, int greys) {
    const std::uint32_t row = RowBytes(bits, width);
    // Header, table and rows follow each other without gaps. At 4 bits, 23 x 20 with 16 greys this
    // is 40 + 64 + 12 * 20 = 344 bytes. The zero fill also supplies the padding and lets the
    // nibbles be set with OR.
    farimg_test::Bytes dib(40 + 4 * greys + row * height, 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biCompression = BI_RGB;
    // The table is cut to this many entries, so the pixels start right after them: with 200 greys
    // at byte 840, not at 1064 as with a full table. A reader that ignores biClrUsed would take
    // pixels from the wrong place.
    h.biClrUsed = static_cast<DWORD>(greys);
    std::memcpy(dib.data(), &h, sizeof h);
    for (int i = 0; i < greys; ++i) {
        // Grey divides by greys - 1, so at least two greys are needed. Sixteen greys are 17 apart:
        // 0, 17, 34 and so on up to 255.
        std::uint8_t g = Grey(i, greys);
        std::uint8_t entry[4] = {g, g, g, 0};
        std::memcpy(&dib[40 + 4 * i], entry, 4);
    }
    std::uint8_t* pixels = &dib[40 + 4 * greys];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int i = GreyIndex(x, y, width, greys);
            std::uint8_t* at = pixels + row * (height - 1 - y);  // bottom-up
            if (bits == 8) {
                at[x] = static_cast<std::uint8_t>(i);
            } else {
                // The even column goes into the high nibble and the odd one into the low. Index 3
                // at x = 0 and index 10 at x = 1 give the byte 0x3A.
                at[x / 2] = static_cast<std::uint8_t>(at[x / 2] | (x % 2 ? i : i << 4));
            }
        }
    return dib;
}

// What GreyDib should look like when drawn. Both use GreyIndex and Grey, so a change to either
// function changes the DIB and the expected picture together.
Picture GreyPicture(int width, int height, int greys) {
    Picture p = MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t g = Grey(GreyIndex(x, y, width, greys), greys);
            p.Set(x, y, Rgb(g, g, g));
        }
    return p;
}

// The same greys in the same order as the table of GreyDib, so palette entry i and table entry i
// are the same colour.
std::vector<std::uint32_t> GreyColours(int greys) {
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < greys; ++i) colours.push_back(Rgb(Grey(i, greys), Grey(i, greys), Grey(i, greys)));
    return colours;
}

// The colour table of a DIB handle as 0x00RRGGBB.
std::vector<std::uint32_t> TableOf(HANDLE dib) {
    DibView v = View(dib);
    // A biClrUsed of 0 means a full table: 16 entries at 4 bits, 256 at 8. Above 8 bits it means
    // no table at all.
    std::uint32_t entries = v.header.biClrUsed ? v.header.biClrUsed : (v.header.biBitCount <= 8 ? 1u << v.header.biBitCount : 0);
    std::vector<std::uint32_t> table;
    // The second condition stops at the end of the block, so a header that claims more entries
    // than the block holds gives a shorter result and no read outside it.
    for (std::uint32_t i = 0; i < entries && 40 + 4 * i + 3 < v.bytes.size(); ++i)
        table.push_back(Rgb(v.bytes[40 + 4 * i + 2], v.bytes[40 + 4 * i + 1], v.bytes[40 + 4 * i]));
    return table;
}

// The first two fields describe the source DIB, the next two the request, and the last two the
// format that must come out.
struct PaletteCase {
    int pictureBits, greys;
    WORD requestedBits;
    DWORD requestedCompression;
    WORD bits;
    DWORD compression;
};
// The cases also change depth both ways. Sixteen greys at 4 bits go into an 8-bit table with room
// to spare, and sixteen greys at 8 bits go down to 4 bits, where they just fit.
const PaletteCase kOwnPaletteCases[] = {
    {8, 200, 8, BI_RGB, 8, BI_RGB},  {8, 200, 8, BI_RLE8, 8, BI_RLE8}, {8, 200, 0, BI_RLE8, 8, BI_RLE8},
    {4, 16, 4, BI_RGB, 4, BI_RGB},   {4, 16, 4, BI_RLE4, 4, BI_RLE4},  {4, 16, 0, BI_RLE4, 4, BI_RLE4},
    {4, 16, 8, BI_RGB, 8, BI_RGB},   {4, 16, 8, BI_RLE8, 8, BI_RLE8},  {8, 16, 4, BI_RLE4, 4, BI_RLE4},
};

// A picture made a bitmap with its own palette and converted with it keeps
// every pixel: the palette is the DIB's colour table, and each pixel its entry.
TEST(ChangeBitmapFormat, APicturesOwnPaletteKeepsEveryPixel) {
    const int kWidth = 23, kHeight = 20;
    for (const PaletteCase& c : kOwnPaletteCases) {
        SCOPED_TRACE(testing::Message() << c.greys << " greys at " << c.pictureBits << " bits to (" << c.requestedBits
                                        << ", " << c.requestedCompression << ")");
        farimg_test::DibHandle source(GreyDib(c.pictureBits, kWidth, kHeight, c.greys));
        HPALETTE palette = MakePalette(GreyColours(c.greys));
        ASSERT_NE(nullptr, palette);
        Picture picture = GreyPicture(kWidth, kHeight, c.greys);
        HBITMAP bitmap = FARIMG(DIBtoBitmap)(source.Get(), palette);
        ASSERT_NE(nullptr, bitmap);
        // The bitmap is checked before it is converted, so a later mismatch belongs to
        // ChangeBitmapFormat and not to the way the bitmap was made.
        EXPECT_PICTURE(picture, ReadBitmap(bitmap));

        HANDLE dib = FARIMG(ChangeBitmapFormat)(bitmap, c.requestedBits, c.requestedCompression, palette);
        ASSERT_NE(nullptr, dib);
        DibView v = View(dib);
        EXPECT_EQ(c.bits, v.header.biBitCount);
        EXPECT_EQ(c.compression, v.header.biCompression);
        std::vector<std::uint32_t> table = TableOf(dib);
        ASSERT_GE(table.size(), static_cast<std::size_t>(c.greys));
        // Only the leading entries are compared, since the table may be longer than the palette,
        // as with 16 greys in an 8-bit DIB.
        EXPECT_EQ(GreyColours(c.greys), std::vector<std::uint32_t>(table.begin(), table.begin() + c.greys))
            << "the colour table is not the palette";
        if (c.compression != BI_RGB) {
            // Uses the table length found in the header, so the check holds whether the DIB has a
            // full table or one cut by biClrUsed.
            EXPECT_EQ(40 + 4 * table.size() + v.header.biSizeImage, v.blockSize);
        }
        EXPECT_PICTURE(picture, ReadDib(dib));
        GlobalFree(dib);
        DeleteObject(bitmap);
        DeleteObject(palette);
    }
}

// With a palette of fewer colours than the picture, each pixel takes the
// palette entry nearest to its colour, as the system's GetNearestPaletteIndex
// chooses it.
TEST(ChangeBitmapFormat, APaletteOfFewerColoursMapsEachPixelToItsNearestEntry) {
    const int kWidth = 25, kHeight = 16;
    // Six colours fit a 4-bit table as well as an 8-bit one, so the same expected picture serves
    // all the targets below.
    const std::vector<std::uint32_t> colours = {Rgb(0, 0, 0),          Rgb(0xFF, 0xFF, 0xFF), Rgb(0x40, 0x40, 0x40),
                                                Rgb(0xFF, 0, 0),       Rgb(0xA0, 0xA0, 0xA0), Rgb(0x70, 0x80, 0x70)};
    farimg_test::DibHandle source(GreyDib(8, kWidth, kHeight, 200));
    Picture grey = GreyPicture(kWidth, kHeight, 200);
    HPALETTE palette = MakePalette(colours);
    ASSERT_NE(nullptr, palette);
    Picture nearest = grey;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint32_t c = grey.At(x, y);
            // Picture colours are 0x00RRGGBB, while RGB() builds a COLORREF with red in the lowest
            // byte, so the channels are taken apart and passed one by one.
            UINT i = GetNearestPaletteIndex(palette, RGB(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF));
            // The index is used on `colours` in the next step, so it must be inside the six
            // entries.
            ASSERT_LT(i, colours.size());
            nearest.Set(x, y, colours[i]);
        }
    // Made without a palette, so the bitmap still has the greys and the mapping onto the six
    // colours happens in ChangeBitmapFormat alone.
    HBITMAP bitmap = FARIMG(DIBtoBitmap)(source.Get(), nullptr);
    ASSERT_NE(nullptr, bitmap);
    const std::pair<WORD, DWORD> kTargets[] = {{8, BI_RGB}, {8, BI_RLE8}, {4, BI_RGB}, {4, BI_RLE4}};
    for (const auto& target : kTargets) {
        SCOPED_TRACE(testing::Message() << "(" << target.first << ", " << target.second << ")");
        HANDLE dib = FARIMG(ChangeBitmapFormat)(bitmap, target.first, target.second, palette);
        ASSERT_NE(nullptr, dib);
        std::vector<std::uint32_t> table = TableOf(dib);
        ASSERT_GE(table.size(), colours.size());
        EXPECT_EQ(colours, std::vector<std::uint32_t>(table.begin(), table.begin() + colours.size()));
        EXPECT_PICTURE(nearest, ReadDib(dib));
        GlobalFree(dib);
    }
    // Without a palette the system's own mapping stands: the greys are not
    // pushed onto the six colours above.
    HANDLE plain = FARIMG(ChangeBitmapFormat)(bitmap, 8, BI_RGB, nullptr);
    ASSERT_NE(nullptr, plain);
    // A difference is wanted here. It also shows that the picture can tell the two mappings apart,
    // so the matches above mean something.
    EXPECT_NE("", farimg_test::DescribeDifference(ReadDib(plain), nearest));
    GlobalFree(plain);
    DeleteObject(bitmap);
    DeleteObject(palette);
}

// The colour-table index of every pixel of a 4- or 8-bit DIB handle, top-down,
// RLE rows included: the system draws a copy of the DIB whose table entries
// are all different (entry i: red i, green 255 - i, blue 0x5A), and each colour
// drawn names its entry.
std::vector<unsigned> IndicesOf(HANDLE dib) {
    // Only the copied bytes are changed below. The DIB under test keeps its own table.
    DibView v = View(dib);
    std::vector<std::uint8_t> copy = v.bytes;
    // The shift is meant for 4 and 8 bits, where a biClrUsed of 0 stands for 16 or 256 entries.
    const std::uint32_t entries = v.header.biClrUsed ? v.header.biClrUsed : 1u << v.header.biBitCount;
    for (std::uint32_t i = 0; i < entries && 40 + 4 * i + 3 < copy.size(); ++i) {
        const std::uint8_t entry[4] = {0x5A, static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i), 0};
        std::memcpy(&copy[40 + 4 * i], entry, 4);
    }
    // The pixel data is taken over unchanged, so the system decodes the RLE rows itself and the
    // test needs no decoder of its own.
    farimg_test::DibHandle marked(copy);
    Picture drawn = ReadDib(marked.Get());
    std::vector<unsigned> indices;
    for (std::uint32_t c : drawn.pixels) {
        // For example, entry 3 is drawn as red 3, green 252, blue 0x5A. Red and green add up to
        // 255 and red is below the entry count, so the pixel has index 3.
        const unsigned red = c >> 16 & 0xFF, green = c >> 8 & 0xFF, blue = c & 0xFF;
        // A colour that names no entry (the canvas showing through) as 0xFFFF.
        indices.push_back(blue == 0x5A && red + green == 255 && red < entries ? red : 0xFFFF);
    }
    return indices;
}

// A palette of fewer entries than the DIB's table whose entries are the first
// of the system's own default tables (black, then dark red) still governs the
// result: the table is the palette and zeros after it, and each pixel is the
// index of its nearest palette entry, never an entry past the palette's.
TEST(ChangeBitmapFormat, AShortPaletteThatStartsTheSystemsTableGovernsEveryPixel) {
    const int kWidth = 21, kHeight = 9;
    const std::uint32_t kColours[] = {
        Rgb(0xFF, 0xFF, 0xFF), Rgb(0, 0xFF, 0), Rgb(0, 0, 0xFF), Rgb(0x80, 0x80, 0x80), Rgb(0xFF, 0, 0), Rgb(0x80, 0, 0),
        Rgb(0, 0, 0), Rgb(0xC0, 0xC0, 0xC0), Rgb(0, 0x80, 0x80), Rgb(0x30, 0, 0), Rgb(0xFF, 0xFF, 0)};
    // x / 2 runs from 0 to 10 over the 21 columns, so every row shows all eleven colours, mostly
    // in pairs, and each row starts three colours further on.
    Picture picture = MakePicture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) picture.Set(x, y, kColours[(x / 2 + y * 3) % 11]);
    HBITMAP bitmap = farimg_test::MakeScreenBitmap(picture);
    ASSERT_NE(nullptr, bitmap);
    // The expected indices are worked out from `picture`, so the bitmap must hold exactly those
    // colours before any conversion is judged.
    ASSERT_EQ("", DescribeDifference(ReadBitmap(bitmap), picture));
    struct {
        const char* what;
        std::vector<std::uint32_t> colours;
    } const kPalettes[] = {
        {"black and dark red", {Rgb(0, 0, 0), Rgb(0x80, 0, 0)}},
        {"black, dark red, dark green", {Rgb(0, 0, 0), Rgb(0x80, 0, 0), Rgb(0, 0x80, 0)}},
        {"black alone", {Rgb(0, 0, 0)}},
    };
    // The last field, the number of colours, is not used here because the picture is painted
    // above.
    const FormatCase kTargets[] = {
        {4, BI_RGB, 4, BI_RGB, 0},   {4, BI_RLE4, 4, BI_RLE4, 0}, {0, BI_RLE4, 4, BI_RLE4, 0},
        {8, BI_RGB, 8, BI_RGB, 0},   {8, BI_RLE8, 8, BI_RLE8, 0}, {0, BI_RLE8, 8, BI_RLE8, 0},
    };
    for (const auto& p : kPalettes) {
        HPALETTE palette = MakePalette(p.colours);
        ASSERT_NE(nullptr, palette);
        // In the order of picture.pixels, the same order in which IndicesOf returns its values, so
        // the two lists are compared position by position.
        std::vector<unsigned> nearest;
        for (std::uint32_t c : picture.pixels)
            nearest.push_back(GetNearestPaletteIndex(palette, RGB(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF)));
        for (const FormatCase& t : kTargets) {
            SCOPED_TRACE(testing::Message() << p.what << " to (" << t.requestedBits << ", " << t.requestedCompression
                                            << ")");
            HANDLE dib = FARIMG(ChangeBitmapFormat)(bitmap, t.requestedBits, t.requestedCompression, palette);
            ASSERT_NE(nullptr, dib);
            DibView v = View(dib);
            EXPECT_EQ(t.bits, v.header.biBitCount);
            EXPECT_EQ(t.compression, v.header.biCompression);
            std::vector<std::uint32_t> table = TableOf(dib);
            // The table must have its full 16 or 256 entries although the palette has three at
            // most.
            ASSERT_EQ(static_cast<std::size_t>(1u << t.bits), table.size());
            std::vector<std::uint32_t> want = p.colours;
            want.resize(table.size(), 0);
            EXPECT_EQ(want, table) << "the table is not the palette and zeros";
            // Pixels are compared by index and not by colour. The zeros after the palette are
            // black like its entry 0, so a pixel that pointed at one of them would look right when
            // drawn.
            std::vector<unsigned> indices = IndicesOf(dib);
            ASSERT_EQ(nearest.size(), indices.size());
            // Counts every mismatch, but only the first five are printed. The check after the loop
            // reports the total.
            int wrong = 0;
            for (std::size_t i = 0; i < indices.size(); ++i)
                if (indices[i] != nearest[i] && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << i % kWidth << ", " << i / kWidth << ") holds index " << indices[i]
                                  << ", its nearest entry is " << nearest[i];
            EXPECT_EQ(0, wrong);
            GlobalFree(dib);
        }
        DeleteObject(palette);
    }
    DeleteObject(bitmap);
}

// ---- BitmapToDIB ------------------------------------------------------------------

TEST(BitmapToDIB, AScreenBitmapGivesTwentyFourBitsWithoutTable) {
    Picture picture = Gradient(10, 10);
    HBITMAP bitmap = farimg_test::MakeScreenBitmap(picture);
    // The result must be the same with and without a palette, since a 24-bit DIB stores the
    // colours themselves.
    for (HPALETTE palette : {static_cast<HPALETTE>(nullptr), static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE))}) {
        HANDLE dib = FARIMG(BitmapToDIB)(bitmap, palette);
        ASSERT_NE(nullptr, dib);
        DibView v = View(dib);
        EXPECT_EQ(24, v.header.biBitCount);
        EXPECT_EQ(static_cast<DWORD>(BI_RGB), v.header.biCompression);
        EXPECT_EQ(320u, v.header.biSizeImage);  // 32 bytes a row
        EXPECT_GE(v.blockSize, 40u + 320u);
        EXPECT_PICTURE(picture, ReadDib(dib));
        GlobalFree(dib);
    }
    DeleteObject(bitmap);
}

TEST(BitmapToDIB, BitCountFollowsTheBitmapsDepth) {
    // Depths of 1, 4 and 8 are kept, and 16, 24 and 32 all become 24. Only the header is checked,
    // not the pixels.
    struct {
        WORD planes, bitsPixel, dibBits;
    } const kDepths[] = {{1, 1, 1}, {1, 4, 4}, {1, 8, 8}, {1, 16, 24}, {1, 24, 24}, {1, 32, 24}};
    for (const auto& d : kDepths) {
        SCOPED_TRACE(testing::Message() << d.bitsPixel << " bits per pixel");
        // Room for 16 x 4 pixels at 4 bytes each, the deepest case. Shallower bitmaps read only
        // part of it.
        std::vector<std::uint8_t> zeros(4 * 16 * 4, 0xFF);
        HBITMAP bitmap = CreateBitmap(16, 4, d.planes, d.bitsPixel, zeros.data());
        ASSERT_NE(nullptr, bitmap);
        HANDLE dib = FARIMG(BitmapToDIB)(bitmap, nullptr);
        ASSERT_NE(nullptr, dib);
        DibView v = View(dib);
        EXPECT_EQ(d.dibBits, v.header.biBitCount);
        EXPECT_EQ(16, v.header.biWidth);
        EXPECT_EQ(4, v.header.biHeight);
        GlobalFree(dib);
        DeleteObject(bitmap);
    }
}

TEST(BitmapToDIB, AMonochromeBitmapGivesOneBitWithTwoColours) {
    // 8 x 2: top row 0xF0 (four white, four black), bottom row 0x0F.
    const std::uint8_t rows[] = {0xF0, 0, 0x0F, 0};
    // CreateBitmap takes rows from the top down, padded to 16 bits, so each row is 2 bytes here.
    // The DIB pads to 32 bits, which gives the 8 bytes of pixels expected below after 8 bytes of
    // table.
    HBITMAP bitmap = CreateBitmap(8, 2, 1, 1, rows);
    HANDLE dib = FARIMG(BitmapToDIB)(bitmap, nullptr);
    ASSERT_NE(nullptr, dib);
    DibView v = View(dib);
    EXPECT_EQ(1, v.header.biBitCount);
    ASSERT_GE(v.blockSize, 40u + 8u + 8u);
    // Black then white in the table, filled by the system.
    EXPECT_EQ(0u, v.bytes[40] | v.bytes[41] | v.bytes[42]);
    // ANDing the three bytes gives 0xFF only if each of them is 0xFF, so one check covers the
    // whole entry.
    EXPECT_EQ(0xFFu, v.bytes[44] & v.bytes[45] & v.bytes[46]);
    Picture want = MakePicture(8, 2);
    for (int x = 0; x < 8; ++x) {
        want.Set(x, 0, x < 4 ? Rgb(0xFF, 0xFF, 0xFF) : 0);
        want.Set(x, 1, x < 4 ? 0 : Rgb(0xFF, 0xFF, 0xFF));
    }
    EXPECT_PICTURE(want, ReadDib(dib));
    GlobalFree(dib);
    DeleteObject(bitmap);
}

TEST(BitmapToDIB, NullOrInvalidBitmapGivesNull) {
    EXPECT_EQ(nullptr, FARIMG(BitmapToDIB)(nullptr, nullptr));
    // A handle that is not null but no longer names a bitmap, so a plain null check in the library
    // would not be enough.
    HBITMAP gone = CreateBitmap(2, 2, 1, 1, nullptr);
    DeleteObject(gone);
    EXPECT_EQ(nullptr, FARIMG(BitmapToDIB)(gone, nullptr));
}

// ---- DIBtoBitmap ------------------------------------------------------------------

TEST(DIBtoBitmap, GivesBackABitmapOfTheSameSizeAndPixels) {
    Picture picture = Gradient(13, 7);
    HBITMAP bitmap = farimg_test::MakeScreenBitmap(picture);
    HANDLE dib = FARIMG(BitmapToDIB)(bitmap, nullptr);
    ASSERT_NE(nullptr, dib);
    // The same DIB is converted twice, so the first call must leave it unlocked and unchanged for
    // the second.
    for (HPALETTE palette : {static_cast<HPALETTE>(nullptr), static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE))}) {
        HBITMAP back = FARIMG(DIBtoBitmap)(dib, palette);
        ASSERT_NE(nullptr, back);
        EXPECT_PICTURE(picture, ReadBitmap(back));
        EXPECT_EQ(0u, GlobalFlags(dib) & GMEM_LOCKCOUNT);
        DeleteObject(back);
    }
    EXPECT_EQ(nullptr, FARIMG(DIBtoBitmap)(nullptr, nullptr));
    GlobalFree(dib);
    DeleteObject(bitmap);
}

// DIBs whose layout the library and the system must agree on: each drawn by
// DIBtoBitmap and by PaintDIB (same size) gives the pixels the system reads from
// where the library says they are; a DIB the system would refuse, or one its
// block does not hold, gives null and 0 and hands the system nothing.
struct LayoutDrawCase {
    const char* what;
    farimg_test::Bytes dib;
    // A smaller size cuts the DIB off, to test a block that ends before its table or its rows do.
    std::size_t blockSize;          // 0: the DIB's own size
    std::vector<std::uint32_t> row;  // the 1-high picture's pixels; empty when refused
};

// Built with a 40-byte header and a full table, so the pixels start at 40 + 1024. The edits below
// use those offsets and must come before WithHeaderSize, which is given the header size the case
// asks for.
farimg_test::Bytes TwoColourTable(farimg_test::InfoHeader h, std::uint32_t headerSize) {
    // Entry 0 red, entry 1 green, the rest as built; pixel indices 0 and 1.
    farimg_test::Bytes dib = farimg_test::MakeInfoDib(h, 256, 4);
    // In the table's order of blue, green, red, zero, these bytes are pure red and then pure
    // green.
    const std::uint8_t kEntries[8] = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0};
    std::memcpy(&dib[40], kEntries, 8);
    dib[40 + 1024] = 0;
    dib[40 + 1024 + 1] = 1;
    return farimg_test::WithHeaderSize(dib, headerSize);
}

// One row high, so the bottom-up order of a DIB plays no part in the expected pixels.
farimg_test::InfoHeader Row(std::int32_t width, std::uint16_t bits, std::uint32_t compression = BI_RGB,
                            std::uint32_t clrUsed = 0) {
    return farimg_test::MakeInfoHeader(width, 1, bits, compression, 0, clrUsed);
}

std::vector<LayoutDrawCase> LayoutDrawCases() {
    const std::uint32_t red = Rgb(0xFF, 0, 0), green = Rgb(0, 0xFF, 0);
    // 16 bits 5-6-5 after a 40-byte header: the masks, then one green pixel.
    farimg_test::Bytes bitfields = farimg_test::MakeInfoDib(Row(1, 16, BI_BITFIELDS), 0, 16);
    // The first three values are the red, green and blue masks. The fourth is the pixel row: its
    // low 16 bits equal the green mask, so the pixel is pure green, and the upper 16 bits are the
    // row's padding.
    const std::uint32_t kMasks[4] = {0xF800, 0x07E0, 0x001F, 0x07E0};
    std::memcpy(&bitfields[40], kMasks, 16);
    // An 8-bit pixel reaches only 256 entries, so the two large clrUsed values must still find the
    // pixels after entry 255. The two cut blocks end inside the table, at 1000 of its 1024 bytes,
    // and after both pixels but before the 2 padding bytes of the row.
    return {
        {"8 bits, clrUsed 0x4000", TwoColourTable(Row(2, 8, BI_RGB, 0x4000), 40), 0, {red, green}},
        {"8 bits, clrUsed 65536 + 2", TwoColourTable(Row(2, 8, BI_RGB, 65536 + 2), 40), 0, {red, green}},
        {"V4 header, 8 bits", TwoColourTable(Row(2, 8), 108), 0, {red, green}},
        {"V5 header, 8 bits", TwoColourTable(Row(2, 8), 124), 0, {red, green}},
        {"16 bits bitfields", bitfields, 0, {green}},
        {"0 wide", TwoColourTable(Row(0, 8), 40), 0, {}},
        {"2 bits", TwoColourTable(Row(2, 2), 40), 0, {}},
        {"table past the block", TwoColourTable(Row(2, 8), 40), 40 + 1000, {}},
        {"rows past the block", TwoColourTable(Row(2, 8), 40), 40 + 1024 + 2, {}},
        {"64-byte header", TwoColourTable(Row(2, 8), 64), 0, {}},
    };
}

TEST(DIBLayout, DrawnWhereTheLibrarySaysOrRefused) {
    for (const LayoutDrawCase& c : LayoutDrawCases()) {
        const std::size_t size = c.blockSize ? c.blockSize : c.dib.size();
        HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        std::memcpy(GlobalLock(dib), c.dib.data(), size);
        GlobalUnlock(dib);
        HBITMAP bitmap = FARIMG(DIBtoBitmap)(dib, nullptr);
        const int width = static_cast<int>(c.row.size());
        // A refused case still gets a rectangle two pixels wide, so that the 0 from PaintDIB comes
        // from the DIB and not from an empty rectangle.
        RECT rect{0, 0, width ? width : 2, 1};
        // The background is neither red nor green, so a pixel that was not painted cannot pass for
        // a drawn one.
        farimg_test::CanvasDc canvas(2, 1, Rgb(0x12, 0x34, 0x56));
        // Source and target are the same rectangle, so nothing is stretched and each pixel must
        // come out exactly.
        BOOL painted = FARIMG(PaintDIB)(canvas.Get(), &rect, dib, &rect, nullptr);
        // Checked for refused DIBs too, since an early return must also release the lock.
        EXPECT_EQ(0u, GlobalFlags(dib) & GMEM_LOCKCOUNT) << c.what;
        if (c.row.empty()) {
            EXPECT_EQ(nullptr, bitmap) << c.what;
            EXPECT_EQ(0, painted) << c.what;
        } else {
            ASSERT_NE(nullptr, bitmap) << c.what;
            Picture drawn = ReadBitmap(bitmap);
            Picture shown = canvas.Read();
            EXPECT_NE(0, painted) << c.what;
            for (int x = 0; x < width; ++x) {
                EXPECT_EQ(c.row[x], drawn.At(x, 0)) << c.what << ": DIBtoBitmap, pixel " << x;
                EXPECT_EQ(c.row[x], shown.At(x, 0)) << c.what << ": PaintDIB, pixel " << x;
            }
        }
        if (bitmap) DeleteObject(bitmap);
        GlobalFree(dib);
    }
}

// ---- the internal steps -----------------------------------------------------------

TEST(AllocateDIBForHeader, SizesTheBlockForHeaderTableAndImage) {
    HBITMAP bitmap = farimg_test::MakeScreenBitmap(Stripes(10, 10, 16));
    // biSizeImage is left at 0, so the 120 checked below must come from the function itself: 12
    // bytes a row times 10 rows.
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = 10;
    header.biHeight = 10;
    header.biPlanes = 1;
    header.biBitCount = 8;
    HGLOBAL dib = farimg::AllocateDIBForHeader(header, bitmap);
    ASSERT_NE(nullptr, dib);
    DibView v = View(dib);
    EXPECT_EQ(120u, v.header.biSizeImage);
    // Checked with equality: 1184 bytes, with nothing between the full 256-entry table and the
    // image.
    EXPECT_EQ(40u + 1024u + 120u, v.blockSize);
    GlobalFree(dib);
    DeleteObject(bitmap);
}

// ---- nothing left behind ------------------------------------------------------

TEST(Conversion, LeavesNoObjectOrMemoryBehind) {
    Picture picture = Stripes(40, 12, 16);
    HBITMAP bitmap = farimg_test::MakeScreenBitmap(picture);
    // One round converts through every format and back, makes a plain DIB, and fetches the system
    // palette. The caller owns each result and frees it here, so anything left over was kept by
    // the library.
    auto round = [&] {
        for (const FormatCase& c : kFormatCases) {
            HANDLE dib = FARIMG(ChangeBitmapFormat)(bitmap, c.requestedBits, c.requestedCompression, nullptr);
            HBITMAP back = FARIMG(DIBtoBitmap)(dib, nullptr);
            DeleteObject(back);
            GlobalFree(dib);
        }
        HANDLE dib = FARIMG(BitmapToDIB)(bitmap, nullptr);
        GlobalFree(dib);
        DeleteObject(FARIMG(GetSystemPalette)());
    };
    round();  // the first calls make the system's own lasting objects
    // The counts are taken only after the first round, so that lasting objects made once do not
    // look like a leak.
    std::size_t gdi = GdiObjectsInUse();
    std::size_t bytes = GlobalBytesInUse();
    // Fifty rounds make 400 conversions each way. An object lost once a round would raise the
    // count by 50, which small one-time changes would not hide.
    for (int i = 0; i < 50; ++i) round();
    EXPECT_EQ(gdi, GdiObjectsInUse());
    EXPECT_EQ(bytes, GlobalBytesInUse());
    DeleteObject(bitmap);
}

}  // namespace
