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
#include "filters/magickcore_binding.h"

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

// Plays an enhanced metafile record by record, keeping the order of extents
// that MM_ISOTROPIC needs: the window extent first, then the viewport extent,
// which the system fits to the window's proportions.
//
// Wine 8's SetWinMetaFileBits, for MM_ISOTROPIC, records the viewport extent
// before the window extent. Played in that order, the viewport is fitted to the
// mode's default window (the screen's proportions) and never widened again, so
// a drawing whose proportions differ from the screen's fills only part of its
// frame (a 2:1 picture on a 1280 x 1024 screen covers 5/8 of each side). A
// viewport extent that arrives before any window extent is therefore held back
// and played right after the window extent; a metafile that sets its window
// first is played as it stands.
struct ExtentOrder {
    bool windowSet = false;
    bool holding = false;
    EMRSETVIEWPORTEXTEX viewport = {};
};

// Records that may stand between a held viewport extent and the window extent
// without seeing the viewport: they neither draw nor read nor reset the
// extents (a new mapping mode resets them, so it is played in its place).
bool LeavesExtentsAlone(DWORD type) {
    return type == EMR_HEADER || type == EMR_GDICOMMENT || type == EMR_SETWINDOWORGEX ||
           type == EMR_SETVIEWPORTORGEX;
}

int CALLBACK PlayInExtentOrder(HDC dc, HANDLETABLE* handles, const ENHMETARECORD* record, int count, LPARAM data) {
    auto* order = reinterpret_cast<ExtentOrder*>(data);
    const DWORD type = record->iType;
    if (type == EMR_SETVIEWPORTEXTEX && !order->windowSet && record->nSize >= sizeof order->viewport) {
        // A copy: the record is the system's only for the length of this call.
        std::memcpy(&order->viewport, record, sizeof order->viewport);
        order->viewport.emr.nSize = sizeof order->viewport;
        order->holding = true;
        return 1;
    }
    if (order->holding && type != EMR_SETWINDOWEXTEX && !LeavesExtentsAlone(type)) {
        PlayEnhMetaFileRecord(dc, handles, reinterpret_cast<const ENHMETARECORD*>(&order->viewport), count);
        order->holding = false;
    }
    const int modeBefore = type == EMR_SETMAPMODE ? GetMapMode(dc) : 0;
    PlayEnhMetaFileRecord(dc, handles, record, count);
    if (type == EMR_SETMAPMODE) {
        // Another mapping mode starts from its default extents again.
        if (GetMapMode(dc) != modeBefore) order->windowSet = false;
    } else if (type == EMR_SETWINDOWEXTEX) {
        order->windowSet = true;
        if (order->holding) {
            PlayEnhMetaFileRecord(dc, handles, reinterpret_cast<const ENHMETARECORD*>(&order->viewport), count);
            order->holding = false;
        }
    }
    // Like PlayEnhMetaFile, a record that fails to play does not stop the rest.
    return 1;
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
        RECT frame = {0, 0, static_cast<LONG>(image->columns), static_cast<LONG>(image->rows)};
        ExtentOrder order;
        EnumEnhMetaFile(memory, enhanced, PlayInExtentOrder, &order, &frame);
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
    // No image can be made without MagickCore: null, as for any other failure,
    // rather than the exception its first call would raise.
    if (!farimg::MagickCoreLoaded()) return nullptr;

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
