// Bitmaps to DIBs and back, changes of depth and compression, and the system
// palette, all through the screen's device context.
//
// A DIB is made in two passes: GetDIBits without a pixel buffer fills in the
// header and the colour table (and, where the system compresses, the compressed
// size), the block is grown once, and a second GetDIBits copies the pixels. Every
// failure releases what the call took, in reverse order, and gives null. A 4- or
// 8-bit DIB whose colours a caller's palette governs is the library's own: the
// bitmap's colours at 24 bits, each mapped to its nearest palette entry.
#include <cstring>

#include "dib/dib.h"
#include "dib/dib_math.h"
#include "dib/dib_nearest.h"
#include "dib/dib_rle.h"
#include "farimg.h"
#include "frame/checked_size.h"

namespace {

using farimg::DibImageSize;
using farimg::kInfoHeaderSize;

// Bytes of the colour table after the 40-byte header `header` (one the library
// made, or the system filled in), as the system reads it.
std::uint32_t TableBytes(const void* header) {
    return PaletteSize(reinterpret_cast<LPSTR>(const_cast<void*>(header)));
}

// Header + colour table + image as a block size; false when the sum does not fit
// in 32 bits (GlobalAlloc sizes are 32-bit), so a wrapped sum can never leave a
// block smaller than what the system then writes into it.
bool BlockSize(std::uint32_t table, std::uint32_t image, SIZE_T* size) {
    std::uint64_t total = std::uint64_t{kInfoHeaderSize} + table + image;
    if (total > 0xFFFFFFFFull) return false;
    *size = static_cast<SIZE_T>(total);
    return true;
}

// The DIB bit count that suits a bitmap of planes x bits per pixel (a 16-bit
// product, as the bitmap record holds them).
WORD BitCountFor(const BITMAP& bm) {
    auto depth = static_cast<WORD>(bm.bmPlanes * bm.bmBitsPixel);
    if (depth <= 1) return 1;
    if (depth <= 4) return 4;
    if (depth <= 8) return 8;
    return 24;
}

BITMAPINFOHEADER InfoHeader(const BITMAP& bm, WORD bitCount, DWORD compression) {
    BITMAPINFOHEADER h{};
    h.biSize = kInfoHeaderSize;
    h.biWidth = bm.bmWidth;
    h.biHeight = bm.bmHeight;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biCompression = compression;
    return h;
}

// The (bit count, compression) pairs ChangeBitmapFormat makes, and the format made.
struct FormatRow {
    WORD requestedBits;
    DWORD requestedCompression;
    WORD bits;
    DWORD compression;
};
constexpr FormatRow kFormats[] = {
    {0, BI_RLE4, 4, BI_RLE4}, {0, BI_RLE8, 8, BI_RLE8}, {1, BI_RGB, 1, BI_RGB},
    {4, BI_RGB, 4, BI_RGB},   {4, BI_RLE4, 4, BI_RLE4}, {8, BI_RGB, 8, BI_RGB},
    {8, BI_RLE8, 8, BI_RLE8}, {24, BI_RGB, 24, BI_RGB},
};

const FormatRow* FindFormat(WORD bits, DWORD compression) {
    for (const FormatRow& row : kFormats)
        if (row.requestedBits == bits && row.requestedCompression == compression) return &row;
    return nullptr;
}

LPBITMAPINFO AsInfo(void* block) { return static_cast<LPBITMAPINFO>(block); }

// The rows of `dib` (unlocked, its header asking for BI_RLE8 or BI_RLE4) compressed
// by the library, for a system whose GetDIBits does not compress: the rows are
// fetched uncompressed at the same bit count through `dc` (with whatever palette
// the caller selected), encoded, and the block is resized to header + colour table
// + encoded size. True when the block holds the compressed DIB; `*dib` is the
// block's handle either way (it follows a reallocation), for the caller to free on
// failure.
bool CompressRowsOurselves(HDC dc, HBITMAP bitmap, HGLOBAL* dibHandle) {
    HGLOBAL dib = *dibHandle;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    if (!header) return false;
    const DWORD compression = header->biCompression;
    BITMAPINFOHEADER plain = *header;
    GlobalUnlock(dib);
    plain.biCompression = BI_RGB;
    plain.biSizeImage = 0;
    plain.biClrUsed = 0;
    plain.biClrImportant = 0;
    if (plain.biHeight <= 0 || plain.biWidth <= 0) return false;
    const auto width = static_cast<std::uint32_t>(plain.biWidth);
    const auto rows = static_cast<std::uint32_t>(plain.biHeight);
    const std::uint32_t table = TableBytes(&plain);
    if (std::uint64_t{plain.biBitCount} * width > 0xFFFFFFFFull - 31) return false;
    const std::uint64_t image = std::uint64_t{farimg::DibRowSize(plain.biBitCount, width)} * rows;
    SIZE_T rawSize;
    if (image > 0xFFFFFFFFull || !BlockSize(table, static_cast<std::uint32_t>(image), &rawSize)) return false;

    HGLOBAL raw = GlobalAlloc(GMEM_MOVEABLE, rawSize);
    auto* rawBytes = raw ? static_cast<std::uint8_t*>(GlobalLock(raw)) : nullptr;
    if (!rawBytes) {
        if (raw) GlobalFree(raw);
        return false;
    }
    bool done = false;
    std::memcpy(rawBytes, &plain, sizeof plain);
    if (GetDIBits(dc, bitmap, 0, rows, rawBytes + kInfoHeaderSize + table, AsInfo(rawBytes), DIB_RGB_COLORS)) {
        // The table as the system filled it for the uncompressed rows; it is the
        // same size or smaller than the one allocated for.
        std::uint32_t filledTable = TableBytes(rawBytes);
        bool tableCut = filledTable > table;
        if (tableCut) filledTable = table;
        const std::uint8_t* pixels = rawBytes + kInfoHeaderSize + table;
        std::uint32_t encoded = farimg::EncodeRle(pixels, plain.biBitCount, width, rows, nullptr, 0);
        SIZE_T size;
        if (encoded && BlockSize(filledTable, encoded, &size)) {
            HGLOBAL grown = GlobalReAlloc(dib, size, 0);
            if (grown) *dibHandle = grown;
            auto* out = grown ? static_cast<std::uint8_t*>(GlobalLock(grown)) : nullptr;
            if (out) {
                std::memcpy(out, rawBytes, kInfoHeaderSize + filledTable);
                auto* h = reinterpret_cast<BITMAPINFOHEADER*>(out);
                h->biCompression = compression;
                h->biSizeImage = encoded;
                if (tableCut) h->biClrUsed = 0;  // the whole table of the bit count, as copied
                if (farimg::EncodeRle(pixels, plain.biBitCount, width, rows, out + kInfoHeaderSize + filledTable,
                                      encoded) == encoded)
                    done = true;
                GlobalUnlock(grown);
            }
        }
    }
    GlobalUnlock(raw);
    GlobalFree(raw);
    return done;
}

// The first entries of `palette` as colour-table entries (blue, green, red, 0),
// at most `capacity` of them; how many were written.
std::uint32_t PaletteTable(HPALETTE palette, std::uint32_t capacity, RGBQUAD* table) {
    PALETTEENTRY entries[256];
    if (capacity > 256) capacity = 256;
    UINT count = GetPaletteEntries(palette, 0, capacity, entries);
    for (UINT i = 0; i < count; ++i)
        table[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    return count;
}

// A DIB of the bitmap at `bits` (4 or 8) and `compression` (BI_RGB, or the
// RLE format of that bit count) whose colour table is `palette` and whose
// pixels are the indices of their nearest palette entries; null on failure.
// The table has the bit count's full size; entries past the palette's are 0.
//
// Under Wine a palette selected into the screen context does not reach
// GetDIBits' conversion to 1, 4 or 8 bits: the colour table and the pixel
// mapping come from the default palette whatever the caller gave (200 greys
// come back as 11 colours). The library therefore takes the bitmap's colours at
// 24 bits and maps them through the palette itself.
HGLOBAL MapThroughPalette(HDC dc, HBITMAP bitmap, const BITMAP& bm, HPALETTE palette, WORD bits, DWORD compression) {
    if (bm.bmWidth <= 0 || bm.bmHeight <= 0) return nullptr;
    const auto width = static_cast<std::uint32_t>(bm.bmWidth);
    const auto rows = static_cast<std::uint32_t>(bm.bmHeight);
    RGBQUAD table[256] = {};
    const std::uint32_t entries = 1u << bits;
    const std::uint32_t used = PaletteTable(palette, entries, table);
    if (used == 0 || width > (0xFFFFFFFFu - 31) / 24) return nullptr;
    const std::uint64_t trueSize = std::uint64_t{farimg::DibRowSize(24, width)} * rows;
    const std::uint64_t indexSize = std::uint64_t{farimg::DibRowSize(bits, width)} * rows;
    if (trueSize > 0x7FFFFFFFull) return nullptr;

    HGLOBAL colours = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(trueSize + indexSize));
    auto* trueRows = colours ? static_cast<std::uint8_t*>(GlobalLock(colours)) : nullptr;
    if (!trueRows) {
        if (colours) GlobalFree(colours);
        return nullptr;
    }
    std::uint8_t* indexRows = trueRows + trueSize;
    BITMAPINFO trueInfo = {};
    trueInfo.bmiHeader = InfoHeader(bm, 24, BI_RGB);
    HGLOBAL dib = nullptr;
    if (GetDIBits(dc, bitmap, 0, rows, trueRows, &trueInfo, DIB_RGB_COLORS) &&
        farimg::MapRowsToTable(trueRows, width, rows, reinterpret_cast<const std::uint8_t*>(table), used, bits,
                               indexRows)) {
        const bool rle = compression != BI_RGB;
        std::uint32_t image = rle ? farimg::EncodeRle(indexRows, bits, width, rows, nullptr, 0)
                                  : static_cast<std::uint32_t>(indexSize);
        SIZE_T size;
        if (image && BlockSize(4 * entries, image, &size)) dib = GlobalAlloc(GHND, size);
        auto* out = dib ? static_cast<std::uint8_t*>(GlobalLock(dib)) : nullptr;
        if (out) {
            BITMAPINFOHEADER header = InfoHeader(bm, bits, compression);
            header.biSizeImage = image;
            std::memcpy(out, &header, sizeof header);
            std::memcpy(out + kInfoHeaderSize, table, 4 * entries);
            std::uint8_t* pixels = out + kInfoHeaderSize + 4 * entries;
            bool written = true;
            if (rle) {
                written = farimg::EncodeRle(indexRows, bits, width, rows, pixels, image) == image;
            } else {
                std::memcpy(pixels, indexRows, image);
            }
            GlobalUnlock(dib);
            if (!written) {
                GlobalFree(dib);
                dib = nullptr;
            }
        } else if (dib) {
            GlobalFree(dib);
            dib = nullptr;
        }
    }
    GlobalUnlock(colours);
    GlobalFree(colours);
    return dib;
}

// True when a caller's palette governs the colours of a result at `bits`: it is
// the colour table of a 4- or 8-bit DIB. A 1-bit DIB keeps the system's two
// colours (black and white for a monochrome bitmap), which a palette's first
// two entries would not give; a 24-bit DIB has no table.
bool PaletteGoverns(HPALETTE palette, WORD bits) { return palette && (bits == 4 || bits == 8); }

// MapThroughPalette through the screen's context, with `palette` selected and
// realized as for the system's conversions, and put back after.
//
// Such a DIB is always the library's own mapping, never the system's result
// checked against the palette: where the system ignores the palette (Wine), its
// default table may well start with the palette's entries (black, then dark
// red, for one), while its pixels use entries past the palette's, which must
// be 0, and were chosen among colours the palette does not have.
HGLOBAL MapThroughScreenPalette(HBITMAP bitmap, const BITMAP& bm, HPALETTE palette, WORD bits, DWORD compression) {
    HDC screen = GetDC(nullptr);
    if (!screen) return nullptr;
    HPALETTE previous = SelectPalette(screen, palette, FALSE);
    RealizePalette(screen);
    HGLOBAL dib = MapThroughPalette(screen, bitmap, bm, palette, bits, compression);
    SelectPalette(screen, previous, TRUE);
    RealizePalette(screen);
    ReleaseDC(nullptr, screen);
    return dib;
}

}  // namespace

namespace farimg {

HGLOBAL AllocateDIBForHeader(BITMAPINFOHEADER header, HBITMAP bitmap) {
    const std::uint32_t givenTable = TableBytes(&header);
    HGLOBAL dib = GlobalAlloc(GHND, kInfoHeaderSize + givenTable);
    if (!dib) return nullptr;
    auto* block = static_cast<std::uint8_t*>(GlobalLock(dib));
    if (!block) {
        GlobalFree(dib);
        return nullptr;
    }
    std::memcpy(block, &header, sizeof header);

    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(header.biHeight), nullptr, AsInfo(block), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);

    auto* filled = reinterpret_cast<BITMAPINFOHEADER*>(block);
    if (filled->biSizeImage == 0)
        filled->biSizeImage = DibImageSize(filled->biBitCount, static_cast<std::uint32_t>(filled->biWidth),
                                           static_cast<std::uint32_t>(filled->biHeight));
    // The colour table of the header as given: the system may have set biClrUsed,
    // but the rows go after the table the block was allocated with.
    SIZE_T size;
    bool fits = BlockSize(givenTable, filled->biSizeImage, &size);
    GlobalUnlock(dib);
    HGLOBAL grown = fits ? GlobalReAlloc(dib, size, 0) : nullptr;
    if (!grown) {
        GlobalFree(dib);
        return nullptr;
    }
    return grown;
}

int DevicePaletteSize(HDC dc) {
    int entries = GetDeviceCaps(dc, SIZEPALETTE);
    if (entries == 0) entries = GetDeviceCaps(dc, NUMCOLORS);
    return entries;
}

}  // namespace farimg

// The DIB is described within its block first: a DIB the system would refuse, or
// whose colour table or rows the block does not hold, gives null, and the system
// is handed only what the block holds.
extern "C" HBITMAP WINAPI DIBtoBitmap(HANDLE hDib, HPALETTE hPal) {
    farimg::LockedDib dib;
    if (!dib.Lock(hDib)) return nullptr;
    const void* bits = dib.Bytes() + dib.Layout().bitsOffset;
    HDC screen = GetDC(nullptr);
    if (!screen) return nullptr;
    HPALETTE previous = nullptr;
    if (hPal) previous = SelectPalette(screen, hPal, FALSE);
    RealizePalette(screen);
    auto* info = reinterpret_cast<LPBITMAPINFO>(dib.Bytes());
    HBITMAP bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
    if (hPal) SelectPalette(screen, previous, FALSE);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

extern "C" HANDLE WINAPI BitmapToDIB(HBITMAP hBitmap, HPALETTE hPal) {
    BITMAP bm;
    if (!hBitmap || !GetObjectA(hBitmap, sizeof bm, &bm)) return nullptr;
    const WORD bitCount = BitCountFor(bm);
    // A palette the caller gave governs the colours of a DIB with a colour
    // table; without one the system's default mapping stands.
    if (PaletteGoverns(hPal, bitCount)) return MapThroughScreenPalette(hBitmap, bm, hPal, bitCount, BI_RGB);
    if (!hPal) hPal = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));

    BITMAPINFOHEADER header = InfoHeader(bm, bitCount, BI_RGB);
    HDC screen = GetDC(nullptr);
    if (!screen) return nullptr;
    HPALETTE previous = SelectPalette(screen, hPal, FALSE);
    RealizePalette(screen);

    HGLOBAL result = nullptr;
    HGLOBAL dib = GlobalAlloc(GHND, kInfoHeaderSize + TableBytes(&header));
    auto* block = dib ? static_cast<std::uint8_t*>(GlobalLock(dib)) : nullptr;
    if (block) {
        // First pass: the system fills in the header and the colour table.
        std::memcpy(block, &header, sizeof header);
        GetDIBits(screen, hBitmap, 0, static_cast<UINT>(bm.bmHeight), nullptr, AsInfo(block), DIB_RGB_COLORS);
        std::memcpy(&header, block, sizeof header);
        GlobalUnlock(dib);
        if (header.biSizeImage == 0)
            header.biSizeImage = DibImageSize(header.biBitCount, static_cast<std::uint32_t>(bm.bmWidth),
                                              static_cast<std::uint32_t>(bm.bmHeight));
        SIZE_T size;
        HGLOBAL grown = BlockSize(TableBytes(&header), header.biSizeImage, &size) ? GlobalReAlloc(dib, size, 0) : nullptr;
        if (grown) {
            dib = grown;
            // Second pass: the pixels.
            block = static_cast<std::uint8_t*>(GlobalLock(dib));
            bool copied = block && GetDIBits(screen, hBitmap, 0, static_cast<UINT>(bm.bmHeight),
                                             block + kInfoHeaderSize + TableBytes(block), AsInfo(block),
                                             DIB_RGB_COLORS) != 0;
            if (block) GlobalUnlock(dib);
            if (copied) result = dib;
        }
    }
    if (dib && !result) GlobalFree(dib);

    SelectPalette(screen, previous, TRUE);
    RealizePalette(screen);
    ReleaseDC(nullptr, screen);
    return result;
}

extern "C" HANDLE WINAPI ChangeBitmapFormat(HBITMAP hBitmap, WORD wBitCount, DWORD dwCompression, HPALETTE hPal) {
    if (!hBitmap) return nullptr;
    const FormatRow* format = FindFormat(wBitCount, dwCompression);
    if (!format) return nullptr;
    BITMAP bm;
    if (!GetObjectA(hBitmap, sizeof bm, &bm)) return nullptr;
    if (PaletteGoverns(hPal, format->bits))
        return MapThroughScreenPalette(hBitmap, bm, hPal, format->bits, format->compression);

    HGLOBAL dib = farimg::AllocateDIBForHeader(InfoHeader(bm, format->bits, format->compression), hBitmap);
    if (!dib) return nullptr;
    auto* block = static_cast<std::uint8_t*>(GlobalLock(dib));
    HDC screen = GetDC(nullptr);
    HPALETTE previous = nullptr;
    if (hPal) {
        previous = SelectPalette(screen, hPal, FALSE);
        RealizePalette(screen);
    }

    HGLOBAL result = nullptr;
    if (block && screen) {
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block);
        // For the RLE formats the system compresses the rows itself.
        int copied = GetDIBits(screen, hBitmap, 0, static_cast<UINT>(header->biHeight),
                               block + kInfoHeaderSize + TableBytes(block), AsInfo(block), DIB_RGB_COLORS);
        GlobalUnlock(dib);
        block = nullptr;
        if (copied) {
            result = dib;
        } else if (format->compression == BI_RLE8 || format->compression == BI_RLE4) {
            // Wine's GetDIBits does not compress: its first pass reports the
            // uncompressed size and this pass fails. The library compresses then.
            if (CompressRowsOurselves(screen, hBitmap, &dib)) result = dib;
        }
    }
    if (block) GlobalUnlock(dib);
    if (!result) GlobalFree(dib);

    if (hPal) {
        SelectPalette(screen, previous, TRUE);
        RealizePalette(screen);
    }
    if (screen) ReleaseDC(nullptr, screen);
    return result;
}

extern "C" HPALETTE WINAPI GetSystemPalette(void) {
    HDC screen = GetDC(nullptr);
    if (!screen) return nullptr;
    int count = farimg::DevicePaletteSize(screen);
    if (count <= 0) {
        ReleaseDC(nullptr, screen);
        return nullptr;
    }
    std::size_t recordSize;
    HGLOBAL record = farimg::FitsSize(static_cast<std::uint32_t>(count), 4, 8, UINT32_MAX, &recordSize)
                         ? GlobalAlloc(GHND, recordSize)
                         : nullptr;
    auto* logical = record ? static_cast<LOGPALETTE*>(GlobalLock(record)) : nullptr;
    if (!logical) {
        if (record) GlobalFree(record);
        ReleaseDC(nullptr, screen);
        return nullptr;
    }
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(count);
    GetSystemPaletteEntries(screen, 0, static_cast<UINT>(count), logical->palPalEntry);
    HPALETTE palette = CreatePalette(logical);
    GlobalUnlock(record);
    GlobalFree(record);
    ReleaseDC(nullptr, screen);
    return palette;
}
