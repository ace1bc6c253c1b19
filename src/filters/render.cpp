// OfficeToBitmap: a drawing imported by its graphics filter, played at the
// screen's resolution into a 32-bit canvas, and copied into a new ImageMagick
// image.
#include "filters/render.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <magick/MagickCore.h>

// AllocateImage, SetImagePixels and SyncImagePixels are marked deprecated in
// MagickCore 6's headers, but every MagickCore 6 build exports them and the
// host's image is made and filled through exactly these calls.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "farimg.h"
#include "filters/canvas.h"

// The row copy writes packets as four bytes: blue, green, red, opacity. That
// is MagickCore's 8-bit quantum layout on a little-endian machine.
static_assert(sizeof(PixelPacket) == 4, "MagickCore must be built with an 8-bit quantum");
static_assert(offsetof(PixelPacket, blue) == 0 && offsetof(PixelPacket, green) == 1 &&
                  offsetof(PixelPacket, red) == 2 && offsetof(PixelPacket, opacity) == 3,
              "pixel packets are blue, green, red, opacity");

namespace farimg {
namespace {

// The picture as a Windows metafile of our own, and its units per inch.
HMETAFILE TakeMetafile(const FilterPicture& picture, std::uint32_t* unitsPerInch) {
    *unitsPerInch = picture.unitsPerInch;
    if (GetObjectType(picture.metafile) == OBJ_METAFILE) return static_cast<HMETAFILE>(picture.metafile);
    HGLOBAL block = picture.metafile;
    auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    if (!bytes) return nullptr;  // neither a metafile nor a memory block
    HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(GlobalSize(block)), bytes);
    *unitsPerInch = RescaleBlockUnitsPerInch(*unitsPerInch);
    GlobalUnlock(block);
    GlobalFree(block);
    return metafile;
}

// The Windows metafile converted to an enhanced one, scaled isotropically to
// width x height pixels of the screen; null when the system cannot convert it.
// Deletes `metafile`. False when the metafile's bytes cannot be read.
bool ConvertToEnhanced(HMETAFILE metafile, HDC screen, int dpiX, int dpiY, std::int32_t width,
                       std::int32_t height, HENHMETAFILE* enhanced) {
    *enhanced = nullptr;
    UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    void* bytes = size ? AcquireMagickMemory(size) : nullptr;
    if (!bytes || !GetMetaFileBitsEx(metafile, size, bytes)) {
        if (bytes) RelinquishMagickMemory(bytes);
        DeleteMetaFile(metafile);
        return false;
    }
    // The extents of an MM_ISOTROPIC picture are in 0.01 mm. Given in pixels,
    // the system would fit the drawing into a frame of a few millimetres and
    // whole pixels of the screen, and it would come out shrunk and out of
    // proportion (Wine: 133 x 80 pixels of a 192 x 96 image).
    METAFILEPICT format = {MM_ISOTROPIC, MulDiv(width, 2540, dpiX), MulDiv(height, 2540, dpiY), nullptr};
    *enhanced = SetWinMetaFileBits(size, static_cast<const BYTE*>(bytes), screen, &format);
    DeleteMetaFile(metafile);
    RelinquishMagickMemory(bytes);
    return true;
}

void CopyCanvasToImage(Image* image, const std::uint8_t* canvas) {
    const std::size_t columns = image->columns;
    for (std::size_t y = 0; y < image->rows; ++y) {
        PixelPacket* row = SetImagePixels(image, 0, static_cast<ssize_t>(y), columns, 1);
        if (!row) return;
        CopyCanvasRow(canvas + 4 * columns * y, reinterpret_cast<std::uint8_t*>(row), columns);
        if (!SyncImagePixels(image)) return;
    }
}

}  // namespace

bool RenderPicture(Image* image, const FilterPicture& picture) {
    std::uint32_t unitsPerInch;
    HMETAFILE metafile = TakeMetafile(picture, &unitsPerInch);
    if (!metafile) return false;

    HDC screen = GetDC(nullptr);
    int dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    int dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    auto inch = static_cast<int>(unitsPerInch);
    std::int32_t width = 0;
    std::int32_t height = 0;
    // A box that is empty or inside out, or no units per inch, gives no
    // picture to make an image of: refused rather than corrected, since no
    // correction would show what the filter meant. Units per inch beyond a
    // signed 32-bit value would divide as negative and turn an inside-out box
    // the right way round, so they are refused too.
    if (unitsPerInch == 0 || unitsPerInch > static_cast<std::uint32_t>(INT32_MAX) ||
        !PixelExtent(MulDiv(dpiX, picture.left, inch), MulDiv(dpiY, picture.top, inch),
                     MulDiv(dpiX, picture.right, inch), MulDiv(dpiY, picture.bottom, inch), &width, &height)) {
        ReleaseDC(nullptr, screen);
        DeleteMetaFile(metafile);
        return false;
    }

    HENHMETAFILE enhanced;
    if (!ConvertToEnhanced(metafile, screen, dpiX, dpiY, width, height, &enhanced)) {
        ReleaseDC(nullptr, screen);
        return false;
    }
    // An enhanced metafile that could not be made is no failure: the image
    // then shows its background only.

    if (image->columns == 0 || image->rows == 0) {
        image->columns = static_cast<std::size_t>(width);
        image->rows = static_cast<std::size_t>(height);
    }
    BITMAPINFO format;
    ResetMagickMemory(&format, 0, sizeof format);
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = static_cast<LONG>(image->columns);
    format.bmiHeader.biHeight = -static_cast<LONG>(image->rows);  // top-down
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP canvas = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = (canvas && bits && memory) ? SelectObject(memory, canvas) : nullptr;
    if (!previous) {
        if (memory) DeleteDC(memory);
        if (canvas) DeleteObject(canvas);
        if (enhanced) DeleteEnhMetaFile(enhanced);
        return false;
    }

    auto* pixels = static_cast<std::uint8_t*>(bits);
    const PixelPacket& background = image->background_color;
    FillCanvas(pixels, image->columns * image->rows, background.blue, background.green, background.red);
    if (enhanced) {
        // Wine 8 fills only part of this frame when the picture's proportions
        // differ from the screen's: its SetWinMetaFileBits sets the viewport
        // extent before the window extent in MM_ISOTROPIC, so the isotropic
        // correction shrinks one axis (a 2:1 picture on a 5:4 screen covers
        // 5/8 of each side). MM_ISOTROPIC is documented to need the window
        // extent set first.
        RECT frame = {0, 0, static_cast<LONG>(image->columns), static_cast<LONG>(image->rows)};
        PlayEnhMetaFile(memory, enhanced, &frame);
    }
    // GDI may batch drawing: the canvas's bytes are complete only once flushed.
    GdiFlush();
    CopyCanvasToImage(image, pixels);

    if (enhanced) DeleteEnhMetaFile(enhanced);
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(canvas);
    return true;
}

}  // namespace farimg

extern "C" Image* WINAPI OfficeToBitmap(HWND owner, LPCSTR path, LPCSTR filterFolder) {
    ImageInfo info;
    // The path must name the drawing whole: one too long for the image
    // information's file name is refused rather than cut to another name.
    std::size_t length = std::strlen(path);
    if (length >= sizeof info.filename) return nullptr;

    GetImageInfo(&info);
    std::memcpy(info.filename, path, length + 1);
    Image* image = AllocateImage(&info);
    if (!image) return nullptr;

    farimg::FilterPicture picture = {};
    // The image is nobody's on a failure return: it is destroyed there.
    if (farimg::ImportWithFilter(owner, path, filterFolder, &picture, FALSE, nullptr) != 0 || !picture.metafile ||
        !farimg::RenderPicture(image, picture)) {
        DestroyImage(image);
        return nullptr;
    }
    return image;
}
