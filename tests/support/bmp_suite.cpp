#include "support/bmp_suite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace farimg_test {
namespace {
constexpr Outcome W = Outcome::Written;
constexpr Outcome R = Outcome::Refused;
const char* const kCore = "only pictures with a 40-byte header";
const char* const kFormat = "its bit count and compression are not a format the system draws";
const char* const kInside = "its pixel offset (bfOffBits) points into its header or colour table";
const char* const kBeyond = "its pixel offset (bfOffBits) lies beyond the end of the file";
const char* const kCut = "truncated: the picture needs";
}  // namespace

const std::vector<BmpSuiteCase> kBmpSuite = {
    // Indexed, true colour, bit fields: read by both.
    {"rgb_1bit", true, 0, "colours:        2", W, nullptr, W, nullptr, 2, k8},
    {"rgb_4bit", true, 0, "colours:        16", W, nullptr, W, nullptr, 16, k8},
    {"rgb_8bit", true, 0, "colours:        256", W, nullptr, W, nullptr, 256, k8},
    {"rgb_8bit_20colours", true, 0, "colours:        20", W, nullptr, W, nullptr, 20, k8},
    {"rgb_4bit_5colours", true, 0, "colours:        5", W, nullptr, W, nullptr, 5, k8},
    {"rgb_1bit_1colour", true, 0, "colours:        1", W, nullptr, W, nullptr, 1, k8},
    {"rgb_8bit_topdown", true, 0, "height:         -6 (top-down)", W, nullptr, W, nullptr, 64, k8},
    {"rgb_24bit", true, 0, "layout:         280 bytes, all in the file", W, nullptr, W, nullptr, 0, k8},
    {"rgb_24bit_topdown", true, 0, "height:         -6 (top-down)", W, nullptr, W, nullptr, 0, k8},
    {"rgb_16bit_555", true, 0, "bit count:      16", W, nullptr, W, nullptr, 0, k555},
    {"rgb_32bit", true, 0, "bit count:      32", W, nullptr, W, nullptr, 0, k8},
    {"rgb_32bit_topdown", true, 0, "height:         -6 (top-down)", W, nullptr, W, nullptr, 0, k8},
    {"bitfields_565", true, 0, "masks:          12 bytes after the header", W, nullptr, W, nullptr, 0, k565},
    {"bitfields_555", true, 0, "compression:    3 (BI_BITFIELDS)", W, nullptr, W, nullptr, 0, k555},
    {"bitfields_444", true, 0, "compression:    3 (BI_BITFIELDS)", W, nullptr, W, nullptr, 0, k444},
    {"bitfields_32_8888", true, 0, "compression:    3 (BI_BITFIELDS)", W, nullptr, W, nullptr, 0, k8},
    {"bitfields_32_swapped", true, 0, "compression:    3 (BI_BITFIELDS)", W, nullptr, W, nullptr, 0, k8},
    {"bitfields_32_101010", true, 0, "compression:    3 (BI_BITFIELDS)", W, nullptr, W, nullptr, 0, k101010},
    {"bitfields_565_topdown", true, 0, "height:         -6 (top-down)", W, nullptr, W, nullptr, 0, k565},
    // V4 and V5 headers, and the 52- and 56-byte ones: the masks inside the header.
    {"v4_24bit", true, 0, "header size:    108 (V4 header)", W, nullptr, W, nullptr, 0, k8},
    {"v4_8bit", true, 0, "pixel offset:   236 (in the file: 250)", W, nullptr, W, nullptr, 32, k8},
    {"v4_565", true, 0, "pixel offset:   108 (in the file: 122)", W, nullptr, W, nullptr, 0, k565},
    {"v4_444", true, 0, "header size:    108 (V4 header)", W, nullptr, W, nullptr, 0, k444},
    {"v4_argb8888", true, 0, "header size:    108 (V4 header)", W, nullptr, W, nullptr, 0, k8},
    {"v4_24bit_topdown", true, 0, "height:         -6 (top-down)", W, nullptr, W, nullptr, 0, k8},
    {"v5_24bit", true, 0, "header size:    124 (V5 header)", W, nullptr, W, nullptr, 0, k8},
    {"v5_8bit", true, 0, "pixel offset:   252 (in the file: 266)", W, nullptr, W, nullptr, 32, k8},
    {"v5_565", true, 0, "header size:    124 (V5 header)", W, nullptr, W, nullptr, 0, k565},
    {"v5_444", true, 0, "header size:    124 (V5 header)", W, nullptr, W, nullptr, 0, k444},
    {"v5_argb8888", true, 0, "header size:    124 (V5 header)", W, nullptr, W, nullptr, 0, k8},
    {"v5_24bit_topdown", true, 0, "height:         -6 (top-down)", W, nullptr, W, nullptr, 0, k8},
    {"h52_565", true, 0, "pixel offset:   52 (in the file: 66)", W, nullptr, W, nullptr, 0, k565},
    {"h56_argb8888", true, 0, "header size:    56", W, nullptr, W, nullptr, 0, k8},
    // A V5 header with an embedded colour profile: the writers do not carry it.
    {"v5_profile", true, 0, "header size:    124 (V5 header)", R, "it names a colour profile", W, nullptr, 0, k8},
    // OS/2 core headers: read and converted; the BMP writers write information
    // headers only.
    {"core_1bit", true, 0, "header size:    12 (core header)", R, kCore, W, nullptr, 2, k8},
    {"core_4bit", true, 0, "palette size:   48", R, kCore, W, nullptr, 16, k8},
    {"core_8bit", true, 0, "palette size:   768", R, kCore, W, nullptr, 256, k8},
    {"core_24bit", true, 0, "header size:    12 (core header)", R, kCore, W, nullptr, 0, k8},
    // RLE with deltas, skipped rows and pixels, early ends (ImageMagick reads
    // the early ends' twins with an end of line before the end).
    {"rle8", true, 0, "compression:    1 (BI_RLE8)", W, nullptr, W, nullptr, 16, k8},
    {"rle8_whole", true, 0, "compression:    1 (BI_RLE8)", W, nullptr, W, nullptr, 16, k8},
    {"rle8_early_end", true, 0, "compression:    1 (BI_RLE8)", W, nullptr, W, nullptr, 16, k8},
    {"rle4", true, 0, "compression:    2 (BI_RLE4)", W, nullptr, W, nullptr, 16, k8},
    {"rle4_whole", true, 0, "compression:    2 (BI_RLE4)", W, nullptr, W, nullptr, 16, k8},
    {"rle4_early_end", true, 0, "compression:    2 (BI_RLE4)", W, nullptr, W, nullptr, 16, k8},
    {"rle8_v5", true, 0, "header size:    124 (V5 header)", W, nullptr, W, nullptr, 16, k8},
    {"rle4_v4", true, 0, "header size:    108 (V4 header)", W, nullptr, W, nullptr, 16, k8},
    // Gaps before the pixels: the pixels are where bfOffBits says.
    {"gap_24bit", true, 0, "gap:            100 bytes between the colour table and the pixels, skipped", W, nullptr, W,
     nullptr, 0, k8},
    {"gap_8bit", true, 0, "gap:            6 bytes between the colour table and the pixels, skipped", W, nullptr, W,
     nullptr, 20, k8},
    {"gap_v5_24bit", true, 0, "pixel offset:   124 (in the file: 142)", W, nullptr, W, nullptr, 0, k8},
    {"gap_bitfields_565", true, 0, "pixel offset:   52 (in the file: 68)", W, nullptr, W, nullptr, 0, k565},
    {"gap_core_8bit", true, 0, "gap:            10 bytes between the colour table and the pixels, skipped", R, kCore,
     W, nullptr, 256, k8},
    {"rle8_gap", true, 0, "gap:            36 bytes between the colour table and the pixels, skipped", W, nullptr, W,
     nullptr, 16, k8},
    {"trailing_24bit", true, 0, "layout:         280 bytes, all in the file", W, nullptr, W, nullptr, 0, k8},
    // More entries than the bit count indexes, all before the pixels: the first
    // 2^bits are the table, and info says the header cannot be right.
    // ImageMagick refuses such files; its reading of their twins with the table
    // the bit count indexes is the reference.
    {"rgb_8bit_300colours", true, 1, "biClrUsed 300: more colours than 8 bits index (the first 256 are read)", W,
     nullptr, W, nullptr, 256, k8},
    {"bad_colours_17_4bit", true, 1, "biClrUsed 17: more colours than 4 bits index (the first 16 are read)", W,
     nullptr, W, nullptr, 16, k8},
    // Cut files.
    {"cut_pixels", false, 1, "truncated: the picture needs 280 bytes after the file header, the file has 270", R, kCut,
     R, kCut, 0, k8},
    {"cut_table", false, 1, "truncated: the picture needs 1160 bytes after the file header, the file has 340", R, kCut,
     R, kCut, -1, k8},
    {"cut_rle8", false, 1, kCut, R, kCut, R, kCut, 16, k8},
    {"cut_after_header", false, 1, kBeyond, R, kBeyond, R, kBeyond, 0, k8},
    {"cut_header", false, 1, "bad or truncated DIB header", R, "bad or truncated DIB header", R,
     "bad or truncated DIB header", -1, k8},
    // Headers that cannot be right.
    {"bad_bitcount_3", false, 1, kFormat, R, kFormat, R, kFormat, -1, k8},
    {"bad_bitcount_2", false, 1, kFormat, R, kFormat, R, kFormat, -1, k8},
    {"bad_compression_9", false, 1, kFormat, R, kFormat, R, kFormat, -1, k8},
    {"bad_width_0", false, 1, "it is 0 pixels wide", R, "it is 0 pixels wide", R, "it is 0 pixels wide", 0, k8},
    {"bad_offbits_past_file", false, 1, "lies beyond the end of the file: offset 5000, the file has 294", R, kBeyond,
     R, kBeyond, 0, k8},
    {"bad_offbits_in_header", false, 1, "points into its header or colour table: offset 30, the colour table ends at 54",
     R, kInside, R, kInside, -1, k8},
    // ImageMagick takes part of the colour table for pixels here.
    {"bad_offbits_in_table", true, 1, kInside, R, kInside, R, kInside, -1, k8},
    // biSizeImage past the file: ImageMagick reads the codes up to their end.
    {"bad_sizeimage_rle8", true, 1, kCut, R, kCut, R, kCut, 16, k8},
    // Top-down RLE rows, which the format does not have and the system does not
    // draw; ImageMagick reads them.
    {"bad_rle8_topdown", true, 1, "has top-down RLE rows", R, "has top-down RLE rows", R, "has top-down RLE rows", 16,
     k8},
    // bfSize past the file, the pixels whole: said, and the picture written
    // (ImageMagick reads the twin with bfSize right).
    {"bad_filesize", true, 1, "sizes beyond the file: bfSize 9000, biSizeImage 0, the file has 294 bytes", W, nullptr,
     W, nullptr, 0, k8},
    // A 64-byte (OS/2 2.x) header, which ImageMagick reads as its first 40 bytes;
    // the system reads no such header.
    {"bad_headersize_64", true, 1, "its header size is not one the system reads", R,
     "its header size is not one the system reads", R, "its header size is not one the system reads", -1, k8},
};

std::string SuiteFile(const std::string& name) { return std::string(FARIMG_BMP_SUITE) + "\\" + name; }

namespace {

bool SameChannel(int want, int got, int bits) {
    if (bits < 8) return (want >> (8 - bits)) == (got >> (8 - bits));
    if (bits > 8) return std::abs(want - got) <= 1;
    return want == got;
}

}  // namespace

bool ReadReference(const BmpSuiteCase& c, Reference* ref) {
    Bytes im = ReadFileBytes(SuiteFile(std::string(c.name) + ".im"));
    std::string text(im.begin(), im.end());
    if (text.rfind("read ", 0) != 0) return false;
    ref->width = std::atoi(text.c_str() + 5);
    ref->height = std::atoi(text.c_str() + text.find(' ', 5));
    ref->rgba = ReadFileBytes(SuiteFile(std::string(c.name) + ".rgba"));
    ref->defined = ReadFileBytes(SuiteFile(std::string(c.name) + ".defined"));
    return ref->rgba.size() == static_cast<std::size_t>(ref->width) * ref->height * 4;
}

// The system's file loader (LoadImage) gets the rows of top-down files wrong
// under Wine (dib_suite_test.cpp marks it): the file is drawn from its own
// bytes.
Picture SystemReading(const std::string& path) {
    const Bytes file = ReadFileBytes(path);
    if (file.size() < 14 + 12 || U32At(file, 10) >= file.size()) return {};
    const auto* info = reinterpret_cast<const BITMAPINFO*>(file.data() + 14);
    const bool core = U32At(file, 14) == 12;
    const int width = core ? U16At(file, 18) : static_cast<std::int32_t>(U32At(file, 18));
    const int height = core ? U16At(file, 20) : static_cast<std::int32_t>(U32At(file, 22));
    const int rows = height < 0 ? -height : height;
    CanvasDc canvas(width, rows, Rgb(1, 2, 3));
    if (!StretchDIBits(canvas.Get(), 0, 0, width, rows, 0, 0, width, rows, file.data() + U32At(file, 10), info,
                       DIB_RGB_COLORS, SRCCOPY))
        return {};
    return canvas.Read();
}

Picture LoaderReading(const std::string& path) {
    HANDLE loaded = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!loaded) return {};
    Picture p = ReadBitmap(static_cast<HBITMAP>(loaded));
    DeleteObject(loaded);
    return p;
}

std::string Compare(const Reference& ref, const Picture& got, const Precision& precision) {
    if (got.width != ref.width || got.height != ref.height)
        return "size " + std::to_string(got.width) + " x " + std::to_string(got.height) + ", ImageMagick's " +
               std::to_string(ref.width) + " x " + std::to_string(ref.height);
    int differ = 0;
    std::string first;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * ref.width + x;
            if (!ref.defined.empty() && !ref.defined[i]) continue;  // skipped by the RLE codes: undefined
            const int r = ref.rgba[4 * i], g = ref.rgba[4 * i + 1], b = ref.rgba[4 * i + 2];
            const std::uint32_t c = got.At(x, y);
            const int gr = (c >> 16) & 0xFF, gg = (c >> 8) & 0xFF, gb = c & 0xFF;
            if (SameChannel(r, gr, precision.red) && SameChannel(g, gg, precision.green) &&
                SameChannel(b, gb, precision.blue))
                continue;
            if (differ++ == 0) {
                char text[120];
                std::snprintf(text, sizeof text, "(%d, %d) is %02X%02X%02X, ImageMagick's %02X%02X%02X", x, y, gr, gg,
                              gb, r, g, b);
                first = text;
            }
        }
    return differ ? std::to_string(differ) + " pixels differ, first " + first : "";
}

std::uint32_t TableOffset(const Bytes& file) {
    const std::uint32_t headerSize = U32At(file, 14);
    return 14 + headerSize + (headerSize == 40 && U32At(file, 30) == BI_BITFIELDS ? 12 : 0);
}

void ExpectImageMagicksPicture(const BmpSuiteCase& c, const std::string& out) {
    Reference ref;
    ASSERT_TRUE(ReadReference(c, &ref)) << "no reading of ImageMagick's";
    EXPECT_EQ("", Compare(ref, SystemReading(out), c.precision));
}

}  // namespace farimg_test
