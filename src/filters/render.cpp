// OfficeToBitmap: a drawing imported by its graphics filter, played at the
// screen's resolution into a 32-bit canvas, and copied into a new ImageMagick
// image.
#include "filters/render.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "farimg.h"
#include "filters/canvas.h"
#include "filters/magickcore_binding.h"
#include "filters/metafile_walk.h"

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
// Deletes `metafile`. False when the metafile's bytes cannot be read, or when
// the metafile walk refuses them: the system's player trusts every size,
// count and object index of the records, and reads (or writes) past its
// buffers where they disagree with the bytes held (Wine 8: page faults in
// gdi32 for polygon counts beyond their record, an object index beyond the
// table, a DIB larger than its record), so such a metafile is not played.
bool ConvertToEnhanced(const MagickCoreFunctions& magick, HMETAFILE metafile, HDC screen, int dpiX, int dpiY,
                       std::int32_t width, std::int32_t height, HENHMETAFILE* enhanced) {
    *enhanced = nullptr;
    UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    void* bytes = size ? magick.AcquireMagickMemory(size) : nullptr;
    if (!bytes || !GetMetaFileBitsEx(metafile, size, bytes) ||
        WalkMetafile(static_cast<const std::uint8_t*>(bytes), size).fault != MetafileFault::None) {
        if (bytes) magick.RelinquishMagickMemory(bytes);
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
    magick.RelinquishMagickMemory(bytes);
    return true;
}

// The canvas's area limit: the "maxCanvasPixels" DWORD of
// HKCU\Software\Farandole, or the default when there is no such value.
std::uint64_t ConfiguredCanvasLimit() {
    DWORD value = 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Farandole", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        DWORD length = sizeof value;
        if (RegQueryValueExA(key, "maxCanvasPixels", nullptr, &type, reinterpret_cast<BYTE*>(&value), &length) !=
                ERROR_SUCCESS ||
            type != REG_DWORD || length != sizeof value)
            value = 0;
        RegCloseKey(key);
    }
    return CanvasPixelLimit(value);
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

// The longest side, in canvas pixels, of a curve's box or of a pen's width
// that is drawn. Wine 8 computes a curve along its whole outline and strokes a
// wide pen over its whole width, whatever the canvas clips away: with a window
// of one unit a 16-bit ellipse becomes millions of pixels wide and one record
// keeps a core busy for minutes (an arc that large faults in gdi32). No drawing
// that fits the canvas limit has a curve or a pen of 65536 pixels; such a
// record is not played (a pen that is not made leaves the one before it).
constexpr std::int64_t kMaxDeviceSpan = 1 << 16;

// The span on the canvas of the logical box (left, top) - (right, bottom).
bool WithinDeviceSpan(HDC dc, LONG left, LONG top, LONG right, LONG bottom) {
    POINT corners[2] = {{left, top}, {right, bottom}};
    if (!LPtoDP(dc, corners, 2)) return false;
    const std::int64_t dx = static_cast<std::int64_t>(corners[1].x) - corners[0].x;
    const std::int64_t dy = static_cast<std::int64_t>(corners[1].y) - corners[0].y;
    return dx < kMaxDeviceSpan && -dx < kMaxDeviceSpan && dy < kMaxDeviceSpan && -dy < kMaxDeviceSpan;
}

// False for a record whose drawing would cost beyond the span above.
bool AffordableToDraw(HDC dc, const ENHMETARECORD* record) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
    auto field = [&](std::size_t offset) {
        LONG value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    };
    switch (record->iType) {
    case EMR_ELLIPSE:
    case EMR_ROUNDRECT:
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE:
        // The box (RECTL) follows the record's type and size.
        return record->nSize >= 24 && WithinDeviceSpan(dc, field(8), field(12), field(16), field(20));
    case EMR_CREATEPEN:
        // The logical pen's width (a POINT) follows the handle index and style.
        return record->nSize >= 28 && WithinDeviceSpan(dc, 0, 0, field(16), field(16));
    case EMR_EXTCREATEPEN: {
        // The width follows the handle index, the bitmap's offsets and sizes
        // and the style; only a geometric pen's width is in logical units.
        if (record->nSize < 36) return false;
        const bool geometric = (static_cast<DWORD>(field(28)) & PS_TYPE_MASK) == PS_GEOMETRIC;
        return !geometric || WithinDeviceSpan(dc, 0, 0, field(32), field(32));
    }
    default:
        return true;
    }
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
    // Judged with the extents the record is drawn with, any held one played.
    if (!AffordableToDraw(dc, record)) return 1;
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

// False when the image library cannot take a row: the image would be handed
// back with rows it never received.
bool CopyCanvasToImage(const MagickCoreFunctions& magick, Image* image, const std::uint8_t* canvas) {
    const std::size_t columns = image->columns;
    for (std::size_t y = 0; y < image->rows; ++y) {
        PixelPacket* row = magick.SetImagePixels(image, 0, static_cast<ssize_t>(y), columns, 1);
        if (!row) return false;
        CopyCanvasRow(canvas + 4 * columns * y, reinterpret_cast<std::uint8_t*>(row), columns);
        if (!magick.SyncImagePixels(image)) return false;
    }
    return true;
}

}  // namespace

bool RenderPicture(Image* image, const FilterPicture& picture) {
    std::uint32_t unitsPerInch;
    HMETAFILE metafile = TakeMetafile(picture, &unitsPerInch);
    if (!metafile) return false;
    // Bound already when the image was made by MagickCore.
    const MagickCoreFunctions* magick = Magick();
    if (!magick) {
        DeleteMetaFile(metafile);
        return false;
    }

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

    // A canvas beyond the area limit is refused before anything is made for
    // it: the size comes from a few bytes of the drawing.
    const bool sized = image->columns != 0 && image->rows != 0;
    const std::uint64_t columns = sized ? image->columns : static_cast<std::uint64_t>(width);
    const std::uint64_t rows = sized ? image->rows : static_cast<std::uint64_t>(height);
    if (!CanvasWithinLimit(columns, rows, ConfiguredCanvasLimit())) {
        ReleaseDC(nullptr, screen);
        DeleteMetaFile(metafile);
        return false;
    }

    HENHMETAFILE enhanced;
    if (!ConvertToEnhanced(*magick, metafile, screen, dpiX, dpiY, width, height, &enhanced)) {
        ReleaseDC(nullptr, screen);
        return false;
    }
    // An enhanced metafile that could not be made is no failure: the image
    // then shows its background only.

    if (!sized) {
        image->columns = static_cast<std::size_t>(width);
        image->rows = static_cast<std::size_t>(height);
    }
    BITMAPINFO format;
    magick->ResetMagickMemory(&format, 0, sizeof format);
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
    const bool copied = CopyCanvasToImage(*magick, image, pixels);

    if (enhanced) DeleteEnhMetaFile(enhanced);
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(canvas);
    return copied;
}

}  // namespace farimg

extern "C" Image* WINAPI OfficeToBitmap(HWND owner, LPCSTR path, LPCSTR filterFolder) {
    ImageInfo info;
    // The path must name the drawing whole: one too long for the image
    // information's file name is refused rather than cut to another name.
    std::size_t length = std::strlen(path);
    if (length >= sizeof info.filename) return nullptr;
    // No image can be made without MagickCore (or with one that lacks a
    // function the library calls): null, as for any other failure.
    const farimg::MagickCoreFunctions* magick = farimg::Magick();
    if (!magick) return nullptr;

    magick->GetImageInfo(&info);
    std::memcpy(info.filename, path, length + 1);
    Image* image = magick->AllocateImage(&info);
    if (!image) return nullptr;

    farimg::FilterPicture picture = {};
    // The image is nobody's on a failure return: it is destroyed there.
    if (farimg::ImportWithFilter(owner, path, filterFolder, &picture, FALSE, nullptr) != 0 || !picture.metafile ||
        !farimg::RenderPicture(image, picture)) {
        magick->DestroyImage(image);
        return nullptr;
    }
    return image;
}
