// OfficeToBitmap through the export, as the host calls it, and RenderPicture
// of the static core on images the test makes: the image's size, its pixels
// against the same metafile played by the test itself, and every release.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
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
#include "support/platform.h"
#include "support/temp_folder.h"
#include "test_drawing.h"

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

// The metafile played by the test into a 32-bit top-down DIB section of its
// own, columns x rows, filled with `background`: converted as a picture of
// width x height screen pixels (its extents in 0.01 mm, as the system takes
// them) and played into the whole section. Blue, green, red of each pixel.
std::vector<Bgr> PlayedByTheTest(HMETAFILE metafile, int width, int height, int columns, int rows,
                                 Bgr background) {
    HDC screen = GetDC(nullptr);
    METAFILEPICT format = {MM_ISOTROPIC, MulDiv(width, 2540, GetDeviceCaps(screen, LOGPIXELSX)),
                           MulDiv(height, 2540, GetDeviceCaps(screen, LOGPIXELSY)), nullptr};
    UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    std::vector<BYTE> bytes(size);
    GetMetaFileBitsEx(metafile, size, bytes.data());
    HENHMETAFILE enhanced = SetWinMetaFileBits(size, bytes.data(), screen, &format);
    ReleaseDC(nullptr, screen);
    EXPECT_NE(nullptr, enhanced);

    farimg_test::CanvasDc canvas(columns, rows,
                                 static_cast<std::uint32_t>(background.red << 16 | background.green << 8 | background.blue));
    RECT frame = {0, 0, columns, rows};
    PlayEnhMetaFile(canvas.Get(), enhanced, &frame);
    farimg_test::Picture played = canvas.Read();
    std::vector<Bgr> pixels;
    pixels.reserve(played.pixels.size());
    for (std::uint32_t c : played.pixels)
        pixels.push_back({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16)});
    DeleteEnhMetaFile(enhanced);
    return pixels;
}

using farimg_test::RunningOnWine;

// Compares every pixel with `expected` (index y * columns + x) and checks that
// each is opaque; reports the first few differences.
void ExpectPixels(const Image* image, const std::vector<Bgr>& expected) {
    std::vector<PixelPacket> pixels = PixelsOf(image);
    ASSERT_EQ(expected.size(), pixels.size());
    int reported = 0;
    std::size_t transparent = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        Bgr got = {pixels[i].blue, pixels[i].green, pixels[i].red};
        if (pixels[i].opacity != 0) ++transparent;
        if (!(got == expected[i]) && reported++ < 5)
            ADD_FAILURE() << "pixel (" << i % image->columns << ", " << i / image->columns << "): got " << got
                          << ", expected " << expected[i];
    }
    EXPECT_EQ(0u, transparent) << "pixels with an opacity other than 0";
}

// The test drawing fills the image: its right half, its lower left quarter,
// and `background` in the upper left quarter.
//
// Wine 8: SetWinMetaFileBits, for MM_ISOTROPIC, sets the enhanced metafile's
// viewport extent before its window extent, so the isotropic correction
// measures the viewport against the mode's default window (the screen's size)
// and shrinks one axis of the frame: a 2:1 picture on the 5:4 screen of the
// test bench fills only 5/8 of the image in each direction, the rest keeping
// the background. MM_ISOTROPIC is documented to need the window extent
// set first. The image still equals what the system gives the test for the
// same metafile (PlayedByTheTest).
void ExpectTestDrawingLayout(const Image* image, Bgr background) {
    std::vector<PixelPacket> pixels = PixelsOf(image);
    std::size_t wrong = 0;
    for (std::size_t y = 0; y < image->rows; ++y)
        for (std::size_t x = 0; x < image->columns; ++x) {
            const PixelPacket& p = pixels[y * image->columns + x];
            if (!(Bgr{p.blue, p.green, p.red} == LayoutAt(x, y, image->columns, image->rows, background))) ++wrong;
        }
    if (RunningOnWine()) {
        EXPECT_GT(wrong, 0u) << "Wine now fills the isotropic frame: drop the Wine case";
    } else {
        EXPECT_EQ(0u, wrong) << "pixels outside the drawing's layout";
    }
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
        ExpectPixels(image.get(), PlayedByTheTest(same, columns, rows, columns, rows, Background(image.get())));
        DeleteMetaFile(same);
        ExpectTestDrawingLayout(image.get(), Background(image.get()));

        EXPECT_TRUE(Released(filter.Record().picture, row.kind)) << "the filter's picture was not released";
        EXPECT_TRUE(filter.ReleaseAndCheckUnloaded()) << "the filter module was not freed";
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
    ExpectPixels(image.get(), PlayedByTheTest(same, 192, 96, 100, 50, Background(image.get())));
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
    ExpectPixels(image.get(), PlayedByTheTest(same, 192, 96, 192, 96, {0x11, 0x22, 0x33}));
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
        ExpectPixels(image.get(), PlayedByTheTest(same, columns, rows, columns, rows, background));
        DeleteMetaFile(same);
    }
}

}  // namespace
