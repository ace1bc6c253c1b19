// farimg convert at 4 and 8 bits of pictures that have no colour table the depth
// holds: their own colours when the depth holds them all (nothing lost), else
// colours chosen from them, mapped to the nearest or, with --dither, diffused;
// --system-palette as the conversion was before. The pictures written are read
// back through the system and compared with the 24-bit input, pixel for pixel
// (PSNR, peak signal-to-noise ratio over red, green and blue).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "farimg.h"
#include "support/files.h"
#include "support/gdi.h"
#include "support/library.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::BmpFile;
using farimg_test::Bytes;
using farimg_test::Picture;
using farimg_test::Farimg;
using farimg_test::ProcessResult;
using farimg_test::ReadFileBytes;
using farimg_test::Rgb;
using farimg_test::TempFolder;
using farimg_test::U16At;
using farimg_test::U32At;

// Photographs from the corpus as 24-bit BMP files, written at build time by
// ImageMagick (tests/tool/CMakeLists.txt).
std::string Photo(const char* name) { return std::string(FARIMG_QUANTIZE_PHOTOS) + "\\" + name + ".bmp"; }

void Put32(Bytes* b, std::size_t at, std::uint32_t v) { std::memcpy(&(*b)[at], &v, 4); }
void Put16(Bytes* b, std::size_t at, std::uint16_t v) { std::memcpy(&(*b)[at], &v, 2); }

// A BMP file of `picture` at `bits` (24, or 8 with `table`, each pixel the
// index of its colour there): 40-byte header, rows bottom-up.
Bytes BmpOf(const Picture& picture, std::uint16_t bits = 24, const std::vector<std::uint32_t>& table = {}) {
    const std::uint32_t stride = (bits * static_cast<std::uint32_t>(picture.width) + 31) / 32 * 4;
    const std::uint32_t tableBytes = 4 * static_cast<std::uint32_t>(table.size());
    const std::uint32_t offBits = 14 + 40 + tableBytes;
    Bytes b(offBits + stride * static_cast<std::uint32_t>(picture.height), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(&b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(&b, 10, offBits);
    Put32(&b, 14, 40);
    Put32(&b, 18, static_cast<std::uint32_t>(picture.width));
    Put32(&b, 22, static_cast<std::uint32_t>(picture.height));
    Put16(&b, 26, 1);
    Put16(&b, 28, bits);
    Put32(&b, 46, static_cast<std::uint32_t>(table.size()));
    for (std::size_t i = 0; i < table.size(); ++i) Put32(&b, 54 + 4 * i, table[i]);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t c = picture.At(x, y);
            std::uint8_t* p = &b[offBits + stride * static_cast<std::uint32_t>(picture.height - 1 - y)];
            if (bits == 24) {
                p[3 * x] = static_cast<std::uint8_t>(c);
                p[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
                p[3 * x + 2] = static_cast<std::uint8_t>(c >> 16);
            } else {
                p[x] = static_cast<std::uint8_t>(std::find(table.begin(), table.end(), c) - table.begin());
            }
        }
    return b;
}

std::string WriteBmp(const TempFolder& temp, const std::string& name, const Bytes& file) {
    const std::string path = temp.File(name);
    EXPECT_TRUE(farimg_test::WriteFileBytes(path, file)) << path;
    return path;
}

// A picture of `count` colours spread over the colour cube, each at least once.
Picture ManyColours(int width, int height, int count) {
    Picture p = farimg_test::MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int k = (x * 7 + y * 13) % count;
            p.Set(x, y, Rgb(static_cast<std::uint8_t>(k * 37 + 5), static_cast<std::uint8_t>(k * 11 + 90),
                            static_cast<std::uint8_t>(255 - k)));
        }
    return p;
}

// Smooth gradients with more colours than 8 bits index: what a picture of sky
// or a shaded surface holds.
Picture Gradient(int width, int height) {
    Picture p = farimg_test::MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.Set(x, y, Rgb(static_cast<std::uint8_t>(x * 255 / (width - 1)),
                            static_cast<std::uint8_t>(60 + y * 150 / (height - 1)),
                            static_cast<std::uint8_t>(200 - (x + y) * 150 / (width + height - 2))));
    return p;
}

double Psnr(const Picture& a, const Picture& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const double d = double((a.pixels[i] >> shift) & 0xFF) - double((b.pixels[i] >> shift) & 0xFF);
            sum += d * d;
        }
    const double mse = sum / (3.0 * static_cast<double>(a.pixels.size()));
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Each channel the mean of the `side` x `side` square from the pixel on (what
// the eye sees of fine detail from a little way off); the picture's width and
// height less side - 1.
Picture Blurred(const Picture& p, int side) {
    Picture out = farimg_test::MakePicture(p.width - side + 1, p.height - side + 1);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            std::uint32_t sum[3] = {0, 0, 0};
            for (int dy = 0; dy < side; ++dy)
                for (int dx = 0; dx < side; ++dx)
                    for (int c = 0; c < 3; ++c) sum[c] += (p.At(x + dx, y + dy) >> (8 * c)) & 0xFF;
            const std::uint32_t n = static_cast<std::uint32_t>(side * side);
            out.Set(x, y, (sum[0] + n / 2) / n | ((sum[1] + n / 2) / n) << 8 | ((sum[2] + n / 2) / n) << 16);
        }
    return out;
}

// The pixels of a BMP file as the system draws them; an empty picture for a
// file that is not one.
Picture Drawn(const std::string& path) {
    BmpFile bmp(path);
    if (!bmp.dib) return Picture{};
    return farimg_test::ReadDib(bmp.dib);
}

// The colour table of a 4- or 8-bit BMP file written by farimg (40-byte
// header), as 0x00RRGGBB, all 2^bits entries.
std::vector<std::uint32_t> TableOf(const Bytes& file) {
    std::vector<std::uint32_t> table;
    const std::uint32_t entries = 1u << U16At(file, 28);
    for (std::uint32_t i = 0; i < entries && 54 + 4 * i + 4 <= file.size(); ++i)
        table.push_back(U32At(file, 54 + 4 * i) & 0xFFFFFF);
    return table;
}

// The index of pixel (x, y), from the top, of an uncompressed 4- or 8-bit BMP
// file.
std::uint32_t IndexAt(const Bytes& file, int x, int y) {
    const std::uint16_t bits = U16At(file, 28);
    const std::uint32_t width = U32At(file, 18), height = U32At(file, 22);
    const std::uint32_t stride = (bits * width + 31) / 32 * 4;
    const std::uint8_t byte = file[U32At(file, 10) + stride * (height - 1 - static_cast<std::uint32_t>(y)) +
                                   static_cast<std::uint32_t>(x) * bits / 8];
    return bits == 8 ? byte : (x % 2 ? byte & 0x0F : byte >> 4);
}

// A picture that has no more colours than the depth holds comes out with them
// all as its table, in increasing order of 0xRRGGBB (the rest of the table 0),
// and every pixel the index of its own colour: nothing is lost.
TEST(ConvertOwnColours, APictureWithFewColoursKeepsThemExactly) {
    TempFolder temp;
    const struct {
        int colours;
        std::vector<std::string> options;
        std::uint16_t bits;
        std::uint32_t compression;
    } kCases[] = {
        {2, {"--bits", "4"}, 4, BI_RGB},
        {16, {"--bits", "4"}, 4, BI_RGB},
        {16, {"--bits", "4", "--rle"}, 4, BI_RLE4},
        {16, {"--bits", "4", "--dither"}, 4, BI_RGB},
        {16, {"--bits", "8"}, 8, BI_RGB},
        {17, {"--bits", "8"}, 8, BI_RGB},
        {200, {"--bits", "8", "--dither"}, 8, BI_RGB},
        {256, {"--bits", "8"}, 8, BI_RGB},
        {256, {"--bits", "8", "--rle"}, 8, BI_RLE8},
    };
    for (const auto& c : kCases) {
        std::string options;
        for (const std::string& o : c.options) options += " " + o;
        SCOPED_TRACE(testing::Message() << c.colours << " colours," << options);
        const Picture picture = ManyColours(37, 23, c.colours);
        std::set<std::uint32_t> distinct(picture.pixels.begin(), picture.pixels.end());
        ASSERT_EQ(static_cast<std::size_t>(c.colours), distinct.size()) << "the fixture";
        const std::string in = WriteBmp(temp, "few.bmp", BmpOf(picture));
        const std::string out = temp.File("out.bmp");
        DeleteFileA(out.c_str());
        std::vector<std::string> arguments = {"convert", in, out};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ProcessResult r = Farimg(arguments);
        ASSERT_EQ(0u, r.exitCode) << r.err;
        EXPECT_EQ("", r.err);
        EXPECT_EQ(in + ": 37 x 23 pixels, " + std::to_string(c.bits) + " bits, saved as " + out +
                      "\npalette: the picture's own " + std::to_string(c.colours) + " colours\n",
                  r.out);
        const Bytes file = ReadFileBytes(out);
        ASSERT_GE(file.size(), 54u);
        EXPECT_EQ(c.bits, U16At(file, 28));
        EXPECT_EQ(c.compression, U32At(file, 30));
        std::vector<std::uint32_t> want(distinct.begin(), distinct.end());
        want.resize(std::size_t{1} << c.bits, 0);
        EXPECT_EQ(want, TableOf(file));
        if (c.compression == BI_RGB) {
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    ASSERT_EQ(picture.At(x, y), want[IndexAt(file, x, y)]) << x << "," << y;
        }
        EXPECT_EQ("", farimg_test::DescribeDifference(Drawn(out), picture));
    }
}

// An 8-bit picture whose table the depth does not hold, but whose pixels use
// no more colours than it does, keeps the colours its pixels use.
TEST(ConvertOwnColours, ATableTheDepthDoesNotHoldGivesWayToTheColoursUsed) {
    TempFolder temp;
    const Picture picture = ManyColours(19, 11, 12);
    std::vector<std::uint32_t> table;
    for (std::uint32_t i = 0; i < 256; ++i) table.push_back(Rgb(static_cast<std::uint8_t>(i), 0, 0));
    std::set<std::uint32_t> distinct(picture.pixels.begin(), picture.pixels.end());
    for (std::uint32_t c : distinct) table[(c * 7) % 200 + 20] = c;
    const std::string in = WriteBmp(temp, "indexed.bmp", BmpOf(picture, 8, table));
    const std::string out = temp.File("out.bmp");
    ProcessResult r = Farimg({"convert", in, out, "--bits", "4"});
    ASSERT_EQ(0u, r.exitCode) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("\npalette: the picture's own 12 colours\n")) << r.out;
    std::vector<std::uint32_t> want(distinct.begin(), distinct.end());
    want.resize(16, 0);
    EXPECT_EQ(want, TableOf(ReadFileBytes(out)));
    EXPECT_EQ("", farimg_test::DescribeDifference(Drawn(out), picture));
}

// Photographs: colours chosen from their own come within the figure of each
// case of the 24-bit picture (the system's fixed palette gives about 25 dB at 8
// bits and 17 dB at 4; ImageMagick's -colors 256 and -colors 16, which dither,
// about 32 to 34.5 dB and 23 to 24.5 dB on these).
TEST(ConvertChosenColours, PhotographsComeCloseToTheirColours) {
    TempFolder temp;
    const struct {
        const char* photo;
        const char* bits;
        bool dither;
        double atLeast;  // dB
    } kCases[] = {
        {"pillow_jpeg_ff00_header", "8", false, 34.5}, {"pillow_jpeg_ff00_header", "8", true, 32.0},
        {"pillow_jpeg_ff00_header", "4", false, 26.5}, {"pillow_jpeg_ff00_header", "4", true, 23.5},
        {"pillow_hopper_noxmp", "8", false, 36.5},     {"pillow_hopper_noxmp", "8", true, 34.5},
        {"pillow_hopper_noxmp", "4", false, 27.0},     {"pillow_hopper_noxmp", "4", true, 24.7},
        {"hachoir_gps_noxmp", "8", false, 37.0},       {"hachoir_gps_noxmp", "8", true, 34.5},
        {"hachoir_gps_noxmp", "4", false, 28.0},       {"hachoir_gps_noxmp", "4", true, 24.8},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.photo << " --bits " << c.bits << (c.dither ? " --dither" : ""));
        const std::string in = Photo(c.photo);
        const std::string out = temp.File("photo.bmp");
        DeleteFileA(out.c_str());
        std::vector<std::string> arguments = {"convert", in, out, "--bits", c.bits};
        if (c.dither) arguments.push_back("--dither");
        ProcessResult r = Farimg(arguments);
        ASSERT_EQ(0u, r.exitCode) << r.err;
        const std::string entries = std::string(c.bits) == "8" ? "256" : "16";
        EXPECT_NE(std::string::npos, r.out.find("\npalette: " + entries + " colours chosen from the picture's own" +
                                                (c.dither ? ", dithered\n" : "\n")))
            << r.out;
        const Picture original = Drawn(in), converted = Drawn(out);
        ASSERT_GT(original.width, 0);
        ASSERT_EQ(original.width, converted.width);
        ASSERT_EQ(original.height, converted.height);
        EXPECT_GE(Psnr(original, converted), c.atLeast);
    }
}

// Many colours in a narrow range (a dark or misty scene): 4,096 colours, each
// channel over 16 values. The chosen colours are spread over that range, not
// merged by the steps of a coarser histogram (4 values a channel, 64 boxes).
TEST(ConvertChosenColours, ColoursInANarrowRangeAreChosenAmongThemselves) {
    TempFolder temp;
    Picture picture = farimg_test::MakePicture(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.Set(x, y, Rgb(static_cast<std::uint8_t>(100 + x % 16), static_cast<std::uint8_t>(40 + y % 16),
                                  static_cast<std::uint8_t>(200 + (x / 16) * 4 + y / 16)));
    const std::string in = WriteBmp(temp, "narrow.bmp", BmpOf(picture));
    const std::string out = temp.File("out.bmp");
    ProcessResult r = Farimg({"convert", in, out, "--bits", "8"});
    ASSERT_EQ(0u, r.exitCode) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("\npalette: 256 colours chosen from the picture's own\n")) << r.out;
    const Picture converted = Drawn(out);
    ASSERT_EQ(picture.pixels.size(), converted.pixels.size());
    const std::set<std::uint32_t> used(converted.pixels.begin(), converted.pixels.end());
    EXPECT_GT(used.size(), 200u);
    EXPECT_GE(Psnr(picture, converted), 48.0);
}

// On smooth gradients the diffused picture is another picture, of the same
// table, each pixel one of its entries, and seen from a little way off (each
// pixel the mean of a 4 x 4 square) much nearer to the gradient than the
// mapping to the nearest entries, whose bands stay. Pixel for pixel its noise
// costs some decibels: between two entries a step apart, the nearest one is at
// most half a step off, while diffusion mixes both, and the mean squared
// difference doubles at most (3 dB).
TEST(ConvertChosenColours, DitheringGradientsDiffusesTheBands) {
    TempFolder temp;
    const struct {
        int width, height;
        const char* bits;
        double atLeast;  // dB, the diffused picture pixel for pixel
    } kCases[] = {{160, 120, "8", 34.5}, {160, 120, "4", 22.5}, {301, 57, "4", 22.5}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " --bits " << c.bits);
        const Picture gradient = Gradient(c.width, c.height);
        const std::string in = WriteBmp(temp, "gradient.bmp", BmpOf(gradient));
        const std::string nearest = temp.File("nearest.bmp"), diffused = temp.File("diffused.bmp");
        ProcessResult plain = Farimg({"convert", in, nearest, "--bits", c.bits});
        ProcessResult dithered = Farimg({"convert", in, diffused, "--bits", c.bits, "--dither"});
        ASSERT_EQ(0u, plain.exitCode) << plain.err;
        ASSERT_EQ(0u, dithered.exitCode) << dithered.err;
        const Bytes nearestFile = ReadFileBytes(nearest), diffusedFile = ReadFileBytes(diffused);
        ASSERT_EQ(nearestFile.size(), diffusedFile.size());
        EXPECT_EQ(Bytes(nearestFile.begin(), nearestFile.begin() + U32At(nearestFile, 10)),
                  Bytes(diffusedFile.begin(), diffusedFile.begin() + U32At(diffusedFile, 10)))
            << "the same headers and table";
        EXPECT_NE(nearestFile, diffusedFile);
        const std::vector<std::uint32_t> table = TableOf(diffusedFile);
        const std::uint32_t entries = std::string(c.bits) == "8" ? 256 : 16;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) ASSERT_LT(IndexAt(diffusedFile, x, y), entries) << x << "," << y;
        const Picture a = Drawn(nearest), b = Drawn(diffused);
        for (std::uint32_t colour : b.pixels)
            ASSERT_NE(table.end(), std::find(table.begin(), table.end(), colour)) << std::hex << colour;
        const double nearestSeen = Psnr(Blurred(gradient, 4), Blurred(a, 4));
        const double diffusedSeen = Psnr(Blurred(gradient, 4), Blurred(b, 4));
        EXPECT_GT(diffusedSeen, nearestSeen + 4.0);
        EXPECT_GE(Psnr(gradient, b), c.atLeast);
        EXPECT_GE(Psnr(gradient, b), Psnr(gradient, a) - 3.0);
    }
}

// --system-palette is the conversion as it was: the library's, with the
// picture's own table only when the depth holds it, else no palette (the
// system's). The file is what SaveDIB writes of ChangeBitmapFormat's DIB.
TEST(ConvertSystemPalette, GivesWhatTheLibraryGivesWithoutAPalette) {
    TempFolder temp;
    auto dibToBitmap = FARIMG(DIBtoBitmap);
    auto changeFormat = FARIMG(ChangeBitmapFormat);
    auto saveDib = FARIMG(SaveDIB);
    ASSERT_TRUE(dibToBitmap && changeFormat && saveDib);
    const std::string gradient = WriteBmp(temp, "gradient.bmp", BmpOf(Gradient(90, 40)));
    const struct {
        std::string in;
        const char* bits;
        bool rle;
    } kCases[] = {
        {Photo("pillow_hopper_noxmp"), "8", false}, {Photo("pillow_hopper_noxmp"), "4", false},
        {Photo("pillow_hopper_noxmp"), "8", true},  {gradient, "4", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in + " --bits " + c.bits + (c.rle ? " --rle" : ""));
        const WORD bits = static_cast<WORD>(std::stoi(c.bits));
        const DWORD compression = !c.rle ? BI_RGB : bits == 4 ? BI_RLE4 : BI_RLE8;
        BmpFile source(c.in);
        ASSERT_NE(nullptr, source.dib);
        HBITMAP bitmap = dibToBitmap(source.dib, nullptr);
        ASSERT_NE(nullptr, bitmap);
        HANDLE dib = changeFormat(bitmap, bits, compression, nullptr);
        DeleteObject(bitmap);
        ASSERT_NE(nullptr, dib);
        const std::string expected = temp.File("library.bmp");
        EXPECT_EQ(0, saveDib(dib, expected.c_str()));
        GlobalFree(dib);

        const std::string out = temp.File("system.bmp");
        std::vector<std::string> arguments = {"convert", c.in, out, "--bits", c.bits, "--system-palette"};
        if (c.rle) arguments.push_back("--rle");
        ProcessResult r = Farimg(arguments);
        ASSERT_EQ(0u, r.exitCode) << r.err;
        EXPECT_EQ(std::string::npos, r.out.find("palette:")) << r.out;
        EXPECT_EQ(ReadFileBytes(expected), ReadFileBytes(out));
    }
}

// The options that go with 4 and 8 bits only, and not together, are refused
// with one line and exit status 2, and nothing is written.
TEST(ConvertOptions, DitherAndSystemPaletteGoWithFourOrEightBits) {
    TempFolder temp;
    const std::string in = WriteBmp(temp, "in.bmp", BmpOf(Gradient(20, 10)));
    const std::string out = temp.File("out.bmp");
    const struct {
        std::vector<std::string> options;
        std::string line;
    } kCases[] = {
        {{"--bits", "24", "--dither"}, "farimg: convert: --dither goes with --bits 4 or 8, not 24"},
        {{"--bits", "1", "--dither"}, "farimg: convert: --dither goes with --bits 4 or 8, not 1"},
        {{"--system-palette", "--bits", "24"}, "farimg: convert: --system-palette goes with --bits 4 or 8, not 24"},
        {{"--bits", "8", "--dither", "--system-palette"},
         "farimg: convert: --dither goes with the picture's own colours, not --system-palette"},
        {{"--bits", "8", "--dither=yes"}, "farimg: convert: --dither takes no value, not 'yes'"},
        {{"--bits", "4", "--system-palette=1"}, "farimg: convert: --system-palette takes no value, not '1'"},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> arguments = {"convert", in, out};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ProcessResult r = Farimg(arguments);
        EXPECT_EQ(2u, r.exitCode) << c.line;
        EXPECT_EQ(c.line + "\n", r.err);
        EXPECT_EQ("", r.out);
        EXPECT_FALSE(farimg_test::FileExists(out)) << c.line;
    }
    // The help names them.
    ProcessResult help = Farimg({"convert", "--help"});
    EXPECT_EQ(0u, help.exitCode);
    for (const char* option : {"--dither ", "--system-palette "})
        EXPECT_NE(std::string::npos, help.out.find(std::string("  ") + option)) << option << " in:\n" << help.out;
}

}  // namespace
