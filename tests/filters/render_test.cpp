// OfficeToBitmap through the export, as the host calls it, and RenderPicture
// of the static core on images the test makes: the image's size, its pixels
// against the same metafile played by the test itself, and every release.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <magick/MagickCore.h>

#include "filter_files.h"
#include "filters/render.h"
#include "placeable.h"
#include "support/files.h"
#include "support/gdi.h"
#include "support/library.h"
#include "support/message_boxes.h"
#include "support/registry.h"
#include "support/temp_folder.h"
#include "test_drawing.h"
#include "wmf_fixtures.h"

namespace {

using farimg_test::HeldFilter;
using farimg_test::InstallFilter;
using farimg_test::MessageBoxRecorder;
using farimg_test::TempFolder;
using test_filter::PictureKind;

struct Bgr {
    std::uint8_t blue, green, red;
    bool operator==(const Bgr& o) const { return blue == o.blue && green == o.green && red == o.red; }
};

std::ostream& operator<<(std::ostream& out, const Bgr& c) {
    return out << "(r " << int(c.red) << ", g " << int(c.green) << ", b " << int(c.blue) << ")";
}

Bgr FromColorref(COLORREF c) { return {GetBValue(c), GetGValue(c), GetRValue(c)}; }
Bgr Background(const Image* image) {
    return {image->background_color.blue, image->background_color.green, image->background_color.red};
}

struct ImageDeleter {
    void operator()(Image* image) const {
        if (image) DestroyImage(image);
    }
};
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

// The image's pixels, row 0 first; fails the test when they cannot be read.
std::vector<PixelPacket> PixelsOf(const Image* image) {
    std::vector<PixelPacket> pixels;
    ExceptionInfo* exception = AcquireExceptionInfo();
    const PixelPacket* p = GetVirtualPixels(image, 0, 0, image->columns, image->rows, exception);
    DestroyExceptionInfo(exception);
    EXPECT_NE(nullptr, p) << "the image's pixels cannot be read";
    if (p) pixels.assign(p, p + image->columns * image->rows);
    return pixels;
}

// The test drawing's layout in a columns x rows picture: right half, lower
// left quarter, and the unpainted upper left quarter.
Bgr LayoutAt(std::size_t x, std::size_t y, std::size_t columns, std::size_t rows, Bgr background) {
    if (x >= columns / 2) return FromColorref(test_filter::kRightColour);
    if (y >= rows / 2) return FromColorref(test_filter::kLowerLeftColour);
    return background;
}

// The Windows metafile played by the test itself, directly, into a 32-bit
// top-down DIB section of its own, columns x rows, filled with `background`:
// MM_ISOTROPIC with the window extent set first (the picture's box, in its own
// units) and then the viewport extent (the whole section), as the mode needs.
// Blue, green, red of each pixel.
std::vector<Bgr> PlayedByTheTest(HMETAFILE metafile, int boxWidth, int boxHeight, int columns, int rows,
                                 Bgr background) {
    farimg_test::CanvasDc canvas(columns, rows,
                                 static_cast<std::uint32_t>(background.red << 16 | background.green << 8 | background.blue));
    HDC dc = canvas.Get();
    SetMapMode(dc, MM_ISOTROPIC);
    SetWindowExtEx(dc, boxWidth, boxHeight, nullptr);
    SetViewportExtEx(dc, columns, rows, nullptr);
    EXPECT_TRUE(PlayMetaFile(dc, metafile));
    GdiFlush();
    farimg_test::Picture played = canvas.Read();
    std::vector<Bgr> pixels;
    pixels.reserve(played.pixels.size());
    for (std::uint32_t c : played.pixels)
        pixels.push_back({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16)});
    return pixels;
}

// True when `colour` is found in `pixels` (columns wide, `rows` high) at (x, y)
// or one of its eight neighbours.
bool NearPixel(const std::vector<Bgr>& pixels, std::size_t columns, std::size_t rows, std::size_t x, std::size_t y,
               Bgr colour) {
    for (std::size_t j = y ? y - 1 : 0; j <= y + 1 && j < rows; ++j)
        for (std::size_t i = x ? x - 1 : 0; i <= x + 1 && i < columns; ++i)
            if (pixels[j * columns + i] == colour) return true;
    return false;
}

// Compares every pixel with `expected` (index y * columns + x) and checks that
// each is opaque; reports the first few differences. Two playbacks may round
// an edge to the neighbouring pixel: a pixel is only wrong where its colour is
// not beside it in the expected picture, or the expected colour not beside it
// in the image (a seam). The whole picture shrunk or moved is wrong. Up to
// `allowed` wrong pixels are accepted.
void ExpectPixels(const Image* image, const std::vector<Bgr>& expected, const char* what = "the direct playback",
                  std::size_t allowed = 0) {
    std::vector<PixelPacket> pixels = PixelsOf(image);
    ASSERT_EQ(expected.size(), pixels.size());
    const std::size_t columns = image->columns;
    const std::size_t rows = image->rows;
    std::vector<Bgr> got;
    got.reserve(pixels.size());
    for (const PixelPacket& p : pixels) got.push_back({p.blue, p.green, p.red});
    std::size_t wrong = 0;
    std::size_t transparent = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i].opacity != 0) ++transparent;
        if (got[i] == expected[i]) continue;
        std::size_t x = i % columns;
        std::size_t y = i / columns;
        if (NearPixel(expected, columns, rows, x, y, got[i]) && NearPixel(got, columns, rows, x, y, expected[i]))
            continue;
        if (wrong++ < 5 && !allowed)
            ADD_FAILURE() << "pixel (" << x << ", " << y << "): got " << got[i] << ", expected " << expected[i];
    }
    EXPECT_LE(wrong, allowed) << "pixels that differ from " << what << ", of " << pixels.size();
    EXPECT_EQ(0u, transparent) << "pixels with an opacity other than 0";
}

// The test drawing fills the image: its right half, its lower left quarter,
// and `background` in the upper left quarter, to the seams between them.
void ExpectTestDrawingLayout(const Image* image, Bgr background) {
    std::vector<Bgr> layout;
    layout.reserve(image->columns * image->rows);
    for (std::size_t y = 0; y < image->rows; ++y)
        for (std::size_t x = 0; x < image->columns; ++x)
            layout.push_back(LayoutAt(x, y, image->columns, image->rows, background));
    ExpectPixels(image, layout, "the drawing's layout");
}

bool Released(HANDLE picture, PictureKind kind) {
    if (kind == PictureKind::Handle) return GetObjectType(picture) == 0;
    return GlobalFlags(picture) == GMEM_INVALID_HANDLE;
}

int ScreenDpiX() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// A filter folder with the configurable filter as cgmimp32.flt, held by the
// test, and a drawing named for it.
struct FilterSetup {
    TempFolder temp;
    std::string module = temp.File("cgmimp32.flt");
    std::string drawing = temp.File("plan.cgm");
    bool installed = InstallFilter("plain", module);
};

Image* CallOfficeToBitmap(const std::string& drawing, const std::string& folder) {
    return FARIMG(OfficeToBitmap)(nullptr, drawing.c_str(), folder.c_str());
}

TEST(PixelPacket, IsFourBytesBlueGreenRedOpacity) {
    EXPECT_EQ(4u, sizeof(PixelPacket));
    EXPECT_EQ(0u, offsetof(PixelPacket, blue));
    EXPECT_EQ(1u, offsetof(PixelPacket, green));
    EXPECT_EQ(2u, offsetof(PixelPacket, red));
    EXPECT_EQ(3u, offsetof(PixelPacket, opacity));
    EXPECT_EQ(8, MAGICKCORE_QUANTUM_DEPTH);
}

// The sizes follow the box and units per inch at the screen's 96 dpi; a block
// of metafile bytes has its units per inch read as 96/72 of the stated ones.
TEST(OfficeToBitmap, RendersTheFiltersPictureAtScreenResolution) {
    ASSERT_EQ(96, ScreenDpiX()) << "the sizes below assume a 96 dpi screen";
    struct Row {
        const char* what;
        PictureKind kind;
        std::int32_t left, top, right, bottom;
        std::uint32_t unitsPerInch;
        std::size_t columns, rows;
    } const rows[] = {
        {"handle, 600 x 300 at 300", PictureKind::Handle, 0, 0, 600, 300, 300, 192, 96},
        {"block, 300 x 150 at 300 (read as 400)", PictureKind::Block, 0, 0, 300, 150, 300, 72, 36},
        {"block, 600 x 300 at 300 (read as 400)", PictureKind::Block, 0, 0, 600, 300, 300, 144, 72},
        {"handle, box away from the origin", PictureKind::Handle, 1000, 2000, 1600, 2300, 300, 192, 96},
        {"handle, box around the origin", PictureKind::Handle, -300, -150, 300, 150, 300, 192, 96},
        {"handle, 2 x 1 inches at 1440", PictureKind::Handle, 0, 0, 2880, 1440, 1440, 192, 96},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FilterSetup setup;
        ASSERT_TRUE(setup.installed);
        HeldFilter filter(setup.module);
        ASSERT_TRUE(filter.Loaded());
        test_filter::Config& config = filter.Config();
        config.picture = row.kind;
        config.left = row.left;
        config.top = row.top;
        config.right = row.right;
        config.bottom = row.bottom;
        config.unitsPerInch = row.unitsPerInch;

        MessageBoxRecorder boxes;
        ImagePtr image(CallOfficeToBitmap(setup.drawing, setup.temp.Path()));
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(row.columns, image->columns);
        EXPECT_EQ(row.rows, image->rows);
        EXPECT_TRUE(boxes.Boxes().empty());
        HMETAFILE same = test_filter::RecordTestDrawing(row.left, row.top, row.right, row.bottom);
        int columns = static_cast<int>(row.columns);
        int rows = static_cast<int>(row.rows);
        ExpectPixels(image.get(), PlayedByTheTest(same, row.right - row.left, row.bottom - row.top, columns, rows,
                                                  Background(image.get())));
        DeleteMetaFile(same);
        ExpectTestDrawingLayout(image.get(), Background(image.get()));

        EXPECT_TRUE(Released(filter.Record().picture, row.kind)) << "the filter's picture was not released";
        EXPECT_TRUE(filter.ReleaseAndCheckUnloaded()) << "the filter module was not freed";
    }
}

// The screen the suite runs on: its size in pixels. When the test command runs
// the suite on a screen of another size (FARIMG_EXPECT_SCREEN, "WxH"), the
// suite fails rather than pass quietly on the usual one.
SIZE ScreenSize() {
    HDC screen = GetDC(nullptr);
    SIZE size = {GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES)};
    ReleaseDC(nullptr, screen);
    std::string found = std::to_string(size.cx) + "x" + std::to_string(size.cy);
    if (const char* expected = std::getenv("FARIMG_EXPECT_SCREEN")) {
        EXPECT_EQ(std::string(expected), found) << "not on the screen the test command asked for";
    }
    return size;
}

// A drawing fills its whole image whatever its proportions and the screen's:
// pictures wider than high, higher than wide, square, and of the screen's own
// proportions. At 96 units per inch a unit of the box is a screen pixel.
TEST(OfficeToBitmap, TheDrawingFillsItsImageInAnyProportions) {
    ASSERT_EQ(96, ScreenDpiX()) << "the sizes below assume a 96 dpi screen";
    SIZE screen = ScreenSize();
    struct Row {
        const char* what;
        std::int32_t width, height;
    } const rows[] = {
        {"2:1", 192, 96},
        {"1:2", 96, 192},
        {"1:1", 128, 128},
        {"5:1", 250, 50},
        {"the screen's proportions", screen.cx / 8, screen.cy / 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.what) + " on a " + std::to_string(screen.cx) + "x" + std::to_string(screen.cy) +
                     " screen");
        FilterSetup setup;
        ASSERT_TRUE(setup.installed);
        HeldFilter filter(setup.module);
        ASSERT_TRUE(filter.Loaded());
        test_filter::Config& config = filter.Config();
        config.picture = PictureKind::Handle;
        config.right = row.width;
        config.bottom = row.height;
        config.unitsPerInch = 96;

        ImagePtr image(CallOfficeToBitmap(setup.drawing, setup.temp.Path()));
        ASSERT_NE(nullptr, image);
        ASSERT_EQ(static_cast<std::size_t>(row.width), image->columns);
        ASSERT_EQ(static_cast<std::size_t>(row.height), image->rows);
        ExpectTestDrawingLayout(image.get(), Background(image.get()));
        HMETAFILE same = test_filter::RecordTestDrawing(0, 0, row.width, row.height);
        ExpectPixels(image.get(),
                     PlayedByTheTest(same, row.width, row.height, row.width, row.height, Background(image.get())));
        DeleteMetaFile(same);
    }
}

TEST(OfficeToBitmap, GivesNullWhenThereIsNoPictureToRender) {
    struct Row {
        const char* what;
        std::int32_t status;
        PictureKind kind;
        std::int32_t left, top, right, bottom;
        std::uint32_t unitsPerInch;
    } const rows[] = {
        {"the filter fails", 9, PictureKind::None, 0, 0, 600, 300, 300},
        {"no metafile in the picture", 0, PictureKind::None, 0, 0, 600, 300, 300},
        {"0 units per inch (handle)", 0, PictureKind::Handle, 0, 0, 600, 300, 0},
        {"0 units per inch (block)", 0, PictureKind::Block, 0, 0, 600, 300, 0},
        {"right left of left", 0, PictureKind::Handle, 600, 0, 0, 300, 300},
        {"bottom above top", 0, PictureKind::Block, 0, 300, 600, 0, 300},
        {"no width", 0, PictureKind::Handle, 100, 0, 100, 300, 300},
        {"no height", 0, PictureKind::Handle, 0, 50, 600, 50, 300},
        {"less than a pixel wide", 0, PictureKind::Handle, 0, 0, 1, 300, 300},
        // -300 as a signed value: it would turn this inside-out box around.
        {"units per inch beyond 2^31 - 1", 0, PictureKind::Handle, 600, 300, 0, 0, 0xFFFFFED4u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FilterSetup setup;
        ASSERT_TRUE(setup.installed);
        HeldFilter filter(setup.module);
        test_filter::Config& config = filter.Config();
        config.importStatus = row.status;
        config.picture = row.kind;
        config.left = row.left;
        config.top = row.top;
        config.right = row.right;
        config.bottom = row.bottom;
        config.unitsPerInch = row.unitsPerInch;

        MessageBoxRecorder boxes;
        EXPECT_EQ(nullptr, CallOfficeToBitmap(setup.drawing, setup.temp.Path()));
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(1, filter.Record().import.count);
        if (row.kind != PictureKind::None) {
            EXPECT_TRUE(Released(filter.Record().picture, row.kind)) << "the filter's picture was not released";
        }
        EXPECT_TRUE(filter.ReleaseAndCheckUnloaded()) << "the filter module was not freed";
    }
}

TEST(OfficeToBitmap, AnExtensionNoFilterHandlesGivesNullAfterTheWarning) {
    TempFolder temp;
    std::string drawing = temp.File("plan.wmf");
    MessageBoxRecorder boxes;
    EXPECT_EQ(nullptr, CallOfficeToBitmap(drawing, temp.Path()));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Farandole", boxes.Boxes()[0].title);
    EXPECT_EQ(drawing + "\nCannot find external components!", boxes.Boxes()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes.Boxes()[0].style);
}

TEST(OfficeToBitmap, RefusesAPathLongerThanTheImageFileName) {
    FilterSetup setup;
    ASSERT_TRUE(setup.installed);
    HeldFilter filter(setup.module);
    ImageInfo info;
    std::string longest = setup.temp.Path() + "\\" + std::string(sizeof info.filename, 'p') + ".cgm";
    MessageBoxRecorder boxes;
    EXPECT_EQ(nullptr, CallOfficeToBitmap(longest, setup.temp.Path()));
    EXPECT_EQ(0, filter.Record().calls) << "a refused path reached the filter";
    EXPECT_TRUE(boxes.Boxes().empty());
}

// ---------------------------------------------------------------------------
// RenderPicture on images of the test's own

ImagePtr NewImage(std::size_t columns, std::size_t rows) {
    ImageInfo info;
    GetImageInfo(&info);
    Image* image = AcquireImage(&info);
    if (image) {
        image->columns = columns;
        image->rows = rows;
    }
    return ImagePtr(image);
}

farimg::FilterPicture TestPicture(std::int32_t right, std::int32_t bottom, std::uint32_t unitsPerInch) {
    farimg::FilterPicture picture = {};
    picture.metafile = test_filter::RecordTestDrawing(0, 0, right, bottom);
    picture.right = right;
    picture.bottom = bottom;
    picture.unitsPerInch = unitsPerInch;
    return picture;
}

TEST(RenderPicture, StretchesThePictureIntoAnImageThatHasASize) {
    ImagePtr image = NewImage(100, 50);
    ASSERT_NE(nullptr, image);
    farimg::FilterPicture picture = TestPicture(600, 300, 300);
    HMETAFILE same = test_filter::RecordTestDrawing(0, 0, 600, 300);
    ASSERT_TRUE(farimg::RenderPicture(image.get(), picture));
    EXPECT_EQ(100u, image->columns);
    EXPECT_EQ(50u, image->rows);
    ExpectPixels(image.get(), PlayedByTheTest(same, 600, 300, 100, 50, Background(image.get())));
    ExpectTestDrawingLayout(image.get(), Background(image.get()));
    DeleteMetaFile(same);
    EXPECT_EQ(0u, GetObjectType(picture.metafile)) << "the metafile was not deleted";
}

TEST(RenderPicture, AnImageMissingOneDimensionTakesThePicturesSize) {
    ASSERT_EQ(96, ScreenDpiX());
    for (std::size_t preset : {0, 1}) {
        ImagePtr image = NewImage(preset ? 100 : 0, preset ? 0 : 50);
        ASSERT_NE(nullptr, image);
        ASSERT_TRUE(farimg::RenderPicture(image.get(), TestPicture(600, 300, 300)));
        EXPECT_EQ(192u, image->columns);
        EXPECT_EQ(96u, image->rows);
    }
}

TEST(RenderPicture, PaintsTheImagesBackgroundWhereThePictureDrawsNothing) {
    ImagePtr image = NewImage(0, 0);
    ASSERT_NE(nullptr, image);
    image->background_color.blue = 0x11;
    image->background_color.green = 0x22;
    image->background_color.red = 0x33;
    image->background_color.opacity = 0x80;  // opacity of the background is not copied
    ASSERT_TRUE(farimg::RenderPicture(image.get(), TestPicture(600, 300, 300)));
    HMETAFILE same = test_filter::RecordTestDrawing(0, 0, 600, 300);
    ExpectPixels(image.get(), PlayedByTheTest(same, 600, 300, 192, 96, {0x11, 0x22, 0x33}));
    DeleteMetaFile(same);
    // The upper left corner is never drawn on, whatever the platform's frame.
    std::vector<PixelPacket> pixels = PixelsOf(image.get());
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ((Bgr{0x11, 0x22, 0x33}), (Bgr{pixels[0].blue, pixels[0].green, pixels[0].red}));
    EXPECT_EQ(0, pixels[0].opacity);
}

TEST(RenderPicture, ReleasesAMemoryBlockThatHoldsNoMetafile) {
    ImagePtr image = NewImage(0, 0);
    ASSERT_NE(nullptr, image);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    farimg::FilterPicture picture = {block, 0, 0, 600, 300, 300};
    EXPECT_FALSE(farimg::RenderPicture(image.get(), picture));
    EXPECT_EQ(static_cast<UINT>(GMEM_INVALID_HANDLE), GlobalFlags(block));
}

// ---------------------------------------------------------------------------
// Real metafiles through the sample filter

struct CorpusRow {
    const char* file;
    bool placeable;  // the sample filter reads placeable metafiles only
    bool draws;      // has records that paint something
};
const CorpusRow kCorpus[] = {
    {"hachoir_pikachu.wmf", true, true},
    {"libwmf_2doorvan.wmf", true, true},  // bytes after its end record
    {"libwmf_cell.wmf", true, true},
    {"libwmf_formula1.wmf", true, true},
    {"libwmf_fulltest.wmf", true, true},
    {"pillow_drawing.wmf", true, true},   // its size counts the placeable header
    {"rtfjs_bm0.wmf", true, true},        // one STRETCHDIB record
    {"rtfjs_car-1.wmf", true, true},      // box with a negative top
    {"small_WindowsMetafile.wmf", true, false},  // selects pens, draws nothing
    {"hachoir_globe.wmf", false, true},
    {"libwmf_p0000001.wmf", false, true},
    {"libwmf_text.wmf", false, true},
};

// The smallest rectangle that holds every pixel other than `background`
// (right and bottom exclusive); all zero when there is none.
RECT DrawnBox(const std::vector<Bgr>& pixels, std::size_t columns, std::size_t rows, Bgr background) {
    RECT box = {LONG(columns), LONG(rows), 0, 0};
    for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t x = 0; x < columns; ++x)
            if (!(pixels[y * columns + x] == background)) {
                box.left = std::min<LONG>(box.left, LONG(x));
                box.top = std::min<LONG>(box.top, LONG(y));
                box.right = std::max<LONG>(box.right, LONG(x + 1));
                box.bottom = std::max<LONG>(box.bottom, LONG(y + 1));
            }
    return box.right ? box : RECT{0, 0, 0, 0};
}

RECT DrawnBox(const Image* image, Bgr background) {
    std::vector<Bgr> pixels;
    for (const PixelPacket& p : PixelsOf(image)) pixels.push_back({p.blue, p.green, p.red});
    return DrawnBox(pixels, image->columns, image->rows, background);
}

// The sample filter's placeable metafiles fill their image as the same
// metafile played directly does.
TEST(OfficeToBitmap, RendersTheCorpusMetafilesThroughTheSampleFilter) {
    TempFolder temp;
    ASSERT_TRUE(InstallFilter("wmf", temp.File("cgmimp32.flt")));
    HDC screen = GetDC(nullptr);
    int dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    int dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    for (const CorpusRow& row : kCorpus) {
        SCOPED_TRACE(row.file);
        farimg_test::Bytes bytes = farimg_test::ReadFileBytes(farimg_test::CorpusFile(std::string("wmf/") + row.file));
        ASSERT_FALSE(bytes.empty());
        std::string drawing = temp.File(std::string(row.file) + ".cgm");
        ASSERT_TRUE(farimg_test::WriteFileBytes(drawing, bytes));

        MessageBoxRecorder boxes;
        ImagePtr image(CallOfficeToBitmap(drawing, temp.Path()));
        EXPECT_TRUE(boxes.Boxes().empty());
        test_filter::PlaceableHeader header;
        ASSERT_EQ(row.placeable, test_filter::ReadPlaceableHeader(bytes.data(), bytes.size(), &header));
        if (!row.placeable) {
            EXPECT_EQ(nullptr, image) << "the sample filter refuses it: no image";
            continue;
        }
        ASSERT_NE(nullptr, image);
        int inch = header.unitsPerInch;
        EXPECT_EQ(static_cast<std::size_t>(MulDiv(dpiX, header.right, inch) - MulDiv(dpiX, header.left, inch)),
                  image->columns);
        EXPECT_EQ(static_cast<std::size_t>(MulDiv(dpiY, header.bottom, inch) - MulDiv(dpiY, header.top, inch)),
                  image->rows);
        std::vector<PixelPacket> pixels = PixelsOf(image.get());
        Bgr background = Background(image.get());
        std::size_t drawn = 0;
        std::size_t transparent = 0;
        for (const PixelPacket& p : pixels) {
            if (!(Bgr{p.blue, p.green, p.red} == background)) ++drawn;
            if (p.opacity != 0) ++transparent;
        }
        EXPECT_EQ(0u, transparent);
        if (row.draws) {
            EXPECT_GT(drawn, 0u) << "nothing of the drawing reached the image";
        } else {
            EXPECT_EQ(0u, drawn);
        }

        std::uint32_t length = test_filter::FitPlaceableRecords(bytes.data(), bytes.size());
        HMETAFILE same = SetMetaFileBitsEx(length, bytes.data() + test_filter::kPlaceableHeaderSize);
        ASSERT_NE(nullptr, same);
        int columns = static_cast<int>(image->columns);
        int rows = static_cast<int>(image->rows);
        std::vector<Bgr> direct = PlayedByTheTest(same, header.right - header.left, header.bottom - header.top,
                                                  columns, rows, background);
        DeleteMetaFile(same);
        // The drawing reaches as far in the image as in the direct playback,
        // to two pixels on each side (text, whose glyphs are placed apart).
        RECT got = DrawnBox(image.get(), background);
        RECT want = DrawnBox(direct, image->columns, image->rows, background);
        EXPECT_NEAR(want.left, got.left, 2);
        EXPECT_NEAR(want.top, got.top, 2);
        EXPECT_NEAR(want.right, got.right, 2);
        EXPECT_NEAR(want.bottom, got.bottom, 2);
        // Text and hatches come out a little differently through the enhanced
        // metafile (fonts and pattern origins are placed in whole pixels of
        // the converted records; the test chart has the most, about 2%): up
        // to 5% of the pixels may differ beyond the seams. A drawing shrunk
        // into part of its image differs in far more.
        ExpectPixels(image.get(), direct, "the direct playback", pixels.size() / 20);
    }
}

// ---------------------------------------------------------------------------
// Drawings the system cannot play safely, and canvases past the limit

// Through the sample filter, as a drawing of `temp` named `name`.cgm.
ImagePtr RenderThroughSampleFilter(TempFolder& temp, const std::string& name, const farimg_test::Bytes& bytes) {
    std::string drawing = temp.File(name + ".cgm");
    EXPECT_TRUE(farimg_test::WriteFileBytes(drawing, bytes));
    return ImagePtr(CallOfficeToBitmap(drawing, temp.Path()));
}

// Each damaged metafile gives no image, and no box: before the walk the
// system's player read past its buffers (Wine: page faults in gdi32 for most
// rows of the table).
TEST(OfficeToBitmap, RefusesMetafilesTheSystemWouldReadPast) {
    TempFolder temp;
    ASSERT_TRUE(InstallFilter("wmf", temp.File("cgmimp32.flt")));
    int n = 0;
    for (const test_filter::DamagedMetafile& row : test_filter::DamagedMetafiles()) {
        SCOPED_TRACE(row.what);
        MessageBoxRecorder boxes;
        EXPECT_EQ(nullptr, RenderThroughSampleFilter(temp, "damaged" + std::to_string(n++), row.file));
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

// A canvas within the limit is rendered, one beyond it is refused before it is
// made: by default the 60-byte drawing of 12000 x 12000 pixels, and with the
// host's "maxCanvasPixels" a 96 x 96 drawing one pixel over the value.
TEST(OfficeToBitmap, RefusesACanvasBeyondTheAreaLimit) {
    ASSERT_EQ(96, ScreenDpiX());
    TempFolder temp;
    ASSERT_TRUE(InstallFilter("wmf", temp.File("cgmimp32.flt")));
    farimg_test::FarandoleRegistry registry;
    const farimg_test::Bytes small = test_filter::Placeable({test_filter::Record(0x0201, {0, 0})});
    struct Row {
        const char* what;
        DWORD limit;  // 0: no value
        farimg_test::Bytes drawing;
        std::size_t columns;  // 0: refused
    } const rows[] = {
        {"12000 x 12000 at the default limit", 0, test_filter::HugeCanvasDrawing(), 0},
        {"96 x 96 at the default limit", 0, small, 96},
        {"96 x 96 at a limit of 96 x 96", 96 * 96, small, 96},
        {"96 x 96 at a limit one pixel less", 96 * 96 - 1, small, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.limit) {
            ASSERT_TRUE(registry.SetDword("", "maxCanvasPixels", row.limit));
        } else {
            registry.DeleteValue("", "maxCanvasPixels");
        }
        ImagePtr image = RenderThroughSampleFilter(temp, "canvas", row.drawing);
        if (!row.columns) {
            EXPECT_EQ(nullptr, image);
            continue;
        }
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(row.columns, image->columns);
    }
}

// A canvas the image library cannot take is a failure, not an image with
// rows it never received: with no memory, map or disk for pixels, the row
// copy fails.
TEST(RenderPicture, FailsWhenTheImageCannotTakeTheCanvas) {
    ImagePtr image = NewImage(100, 50);
    ASSERT_NE(nullptr, image);
    const ResourceType kinds[] = {AreaResource, MemoryResource, MapResource, DiskResource};
    MagickSizeType before[4];
    for (int i = 0; i < 4; ++i) {
        before[i] = GetMagickResourceLimit(kinds[i]);
        SetMagickResourceLimit(kinds[i], 0);
    }
    farimg::FilterPicture picture = TestPicture(600, 300, 300);
    bool rendered = farimg::RenderPicture(image.get(), picture);
    for (int i = 0; i < 4; ++i) SetMagickResourceLimit(kinds[i], before[i]);
    EXPECT_FALSE(rendered);
    EXPECT_EQ(0u, GetObjectType(picture.metafile)) << "the metafile was not deleted";
}

}  // namespace
