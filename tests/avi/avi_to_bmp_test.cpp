// AVItoBMP: frames of the first video stream as numbered BMP files in the
// temporary folder, progress in the host's dialog, the number written as result.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "avi/avi_fixtures.h"
#include "avi/avi_frames.h"
#include "support/full_disk.h"
#include "support/library.h"
#include "support/message_boxes.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

using namespace farimg_test;

// ---- rate, multiplier and count (internal) -------------------------------------

TEST(FrameRateHundredths, RateOverSignedScaleTimes100Truncated) {
    struct Case {
        DWORD rate, scale;
        std::int32_t expected;
    };
    const Case kCases[] = {
        {25, 1, 2500},      {30, 1, 3000},        {10, 1, 1000},
        {25, 2, 1250},      {15, 1, 1500},        {30000, 1001, 2997},  // 2997.002...
        {1, 3, 33},         {2, 3, 66},           // truncated, not rounded
        {7, 0, 0},          {0, 5, 0},            // a scale of 0 gives 0
        {10, 0xFFFFFFFFu, -1000},                 // the scale is signed
        {0xFFFFFFFFu, 1, 2147483647},             // beyond 32 bits: saturated
        {0xFFFFFFFFu, 0xFFFFFFFFu, -2147483647 - 1},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.expected, farimg::FrameRateHundredths(c.rate, c.scale)) << c.rate << "/" << c.scale;
}

TEST(FrameMultiplier, ExclusiveBands) {
    const std::pair<std::int32_t, std::int32_t> kCases[] = {
        {0, 1},    {-1000, 1}, {950, 1},  {951, 3},  {1000, 3}, {1009, 3}, {1010, 1},
        {1150, 1}, {1151, 2},  {1225, 2}, {1250, 2}, {1274, 2}, {1275, 1}, {1300, 1},
        {1450, 1}, {1451, 2},  {1500, 2}, {1549, 2}, {1550, 1}, {2500, 1}, {3000, 1},
    };
    for (const auto& c : kCases) EXPECT_EQ(c.second, farimg::FrameMultiplier(c.first)) << "r = " << c.first;
}

TEST(FrameCount, LengthTimesMultiplier) {
    EXPECT_EQ(100, farimg::FrameCount(100, 1));
    EXPECT_EQ(30, farimg::FrameCount(10, 3));
    EXPECT_EQ(20, farimg::FrameCount(10, 2));
    EXPECT_EQ(0, farimg::FrameCount(0, 1));
    EXPECT_EQ(0, farimg::FrameCount(0, 3));
    EXPECT_EQ(-2147483647, farimg::FrameCount(0x80000001u, 1));  // wraps in 32 bits
    EXPECT_EQ(-2, farimg::FrameCount(0xFFFFFFFFu, 2));
}

// Index i shows frame i / m, rounded down: each frame m times in a row; an
// index below 0 names no frame.
TEST(StreamFrameOf, EachFrameMultiplierTimes) {
    struct Case {
        std::int32_t index, multiplier, frame;
    };
    const Case kCases[] = {
        {0, 1, 0},   {7, 1, 7},   {-1, 1, -1},  {0, 3, 0},  {2, 3, 0},  {3, 3, 1},
        {29, 3, 9},  {30, 3, 10}, {5, 2, 2},    {-1, 3, -1}, {-3, 3, -1}, {-4, 3, -2},
        {2147483647, 3, 715827882}, {-2147483647 - 1, 2, -1073741824},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.frame, farimg::StreamFrameOf(c.index, c.multiplier)) << c.index << " at m = " << c.multiplier;
}

TEST(FormatFrameFileName, FolderBackslashNumberNormalised) {
    char name[farimg::kPathSize];
    const std::pair<const char*, const char*> kCases[] = {
        {"D:\\Temp", "D:\\Temp\\7.bmp"},
        {"D:\\Temp\\", "D:\\Temp\\7.bmp"},
        {"D:\\Temp\\\\", "D:\\Temp\\7.bmp"},
    };
    for (const auto& c : kCases) {
        ASSERT_TRUE(farimg::FormatFrameFileName(c.first, 7, name));
        EXPECT_STREQ(c.second, name);
    }
    // 248 characters of folder, a backslash and "123.bmp": 256 bytes, fits.
    std::string folder = "C:\\" + std::string(245, 'f');
    ASSERT_TRUE(farimg::FormatFrameFileName(folder.c_str(), 123, name));
    EXPECT_EQ(folder + "\\123.bmp", name);
    // Four more characters do not fit in 260 bytes: no name rather than a cut one.
    folder += "gggg";
    EXPECT_FALSE(farimg::FormatFrameFileName(folder.c_str(), 123, name));
    EXPECT_STREQ("", name);
}

TEST(FormatFrameStatus, IndexAndCount) {
    char text[farimg::kStatusTextSize];
    farimg::FormatFrameStatus(99, 100, text);
    EXPECT_STREQ("Lecture frame #99 / 100", text);
    farimg::FormatFrameStatus(5, -1, text);
    EXPECT_STREQ("Lecture frame #5 / -1", text);
}

TEST(UncompressedFrames, FrameBytesAndWhatAChunkHolds) {
    struct Case {
        const char* name;
        std::int32_t width, height;
        std::uint16_t bits;
        std::uint32_t compression;
        std::uint64_t frameBytes;
    };
    const Case kCases[] = {
        {"64 x 48 x 24", 64, 48, 24, BI_RGB, 9216},
        {"rows padded to 4 bytes", 5, 3, 24, BI_RGB, 16 * 3},
        {"top-down rows", 5, -3, 8, BI_RGB, 8 * 3},
        {"1 bit", 33, 2, 1, BI_RGB, 8 * 2},
        {"16-bit BI_BITFIELDS", 64, 48, 16, BI_BITFIELDS, 6144},
        {"no rows", 64, 0, 24, BI_RGB, 0},
        {"RLE8: compressed", 64, 48, 8, BI_RLE8, 0},
        {"a codec", 64, 48, 24, mmioFOURCC('c', 'v', 'i', 'd'), 0},
        {"width 0", 0, 48, 24, BI_RGB, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BITMAPINFOHEADER h = {};
        h.biSize = sizeof h;
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biPlanes = 1;
        h.biBitCount = c.bits;
        h.biCompression = c.compression;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&h);
        EXPECT_EQ(c.frameBytes, farimg::UncompressedFrameBytes(bytes, sizeof h));
        EXPECT_EQ(0u, farimg::UncompressedFrameBytes(bytes, sizeof h - 1)) << "a header cut short";
    }
    using farimg::FrameChunk;
    EXPECT_EQ(FrameChunk::Whole, farimg::ClassifyFrameChunk(9216, 9216));
    EXPECT_EQ(FrameChunk::Whole, farimg::ClassifyFrameChunk(9300, 9216));
    EXPECT_EQ(FrameChunk::Short, farimg::ClassifyFrameChunk(9215, 9216));
    EXPECT_EQ(FrameChunk::Short, farimg::ClassifyFrameChunk(16, 9216));
    EXPECT_EQ(FrameChunk::Dropped, farimg::ClassifyFrameChunk(0, 9216));
}

// ---- the export -----------------------------------------------------------------

// One exported file: its number (n.bmp) and the frame it must show.
struct Exported {
    int number;
    int frame;
};

class AviToBmpTest : public ::testing::Test {
protected:
    void SetUp() override {
        AVIFileInit();  // for the fixtures' own AVIFile calls
        ASSERT_TRUE(registry_.SetString("", "pathTemp", frames_.Path()));
        boxes_.Ignore(dialog_.Get());
    }
    void TearDown() override { AVIFileExit(); }

    std::string Clip(const std::string& name, const std::vector<VideoStream>& video,
                     const std::vector<AudioStream>& audio = {}) {
        std::string path = inputs_.File(name);
        EXPECT_TRUE(WriteAvi(path, video, audio)) << path;
        return path;
    }

    int Export(const std::string& path, int first = -1, int end = -1) {
        return FARIMG(AVItoBMP)(path.c_str(), 0x12345678, dialog_.Get(), first, end);
    }

    // The frames folder holds exactly these files, each the BMP of its frame.
    void ExpectFiles(const std::vector<Exported>& expected, const VideoStream& video) {
        std::vector<std::string> names;
        for (const Exported& e : expected) names.push_back(std::to_string(e.number) + ".bmp");
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, frames_.List());
        for (const Exported& e : expected) {
            std::string name = std::to_string(e.number) + ".bmp";
            Image image;
            ASSERT_TRUE(DecodeBmp(ReadFileBytes(frames_.File(name)), &image)) << name;
            ASSERT_EQ(video.width, image.width) << name;
            ASSERT_EQ(video.height, image.height) << name;
            int mismatches = 0;
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) {
                    Rgb want = video.bitCount == 8 ? FramePixel8(e.frame, x, y) : FramePixel(e.frame, x, y);
                    if (!(want == image.At(x, y))) ++mismatches;
                }
            EXPECT_EQ(0, mismatches) << name << " should show frame " << e.frame;
        }
    }

    // The dialog saw the range and step, then the text and position of each
    // index in `shown`, in that order, and nothing else.
    void ExpectProgress(int count, const std::vector<int>& shown) {
        const std::vector<DialogMessage>& m = dialog_.Messages();
        ASSERT_EQ(2 + 2 * shown.size(), m.size());
        EXPECT_EQ(kProgressItem, m[0].item);
        EXPECT_EQ(static_cast<UINT>(PBM_SETRANGE), m[0].message);
        EXPECT_EQ(0u, m[0].wParam);
        EXPECT_EQ(MAKELPARAM(0, static_cast<WORD>(count)), m[0].lParam);
        EXPECT_EQ(kProgressItem, m[1].item);
        EXPECT_EQ(static_cast<UINT>(PBM_SETSTEP), m[1].message);
        EXPECT_EQ(1u, m[1].wParam);
        for (std::size_t k = 0; k < shown.size(); ++k) {
            const DialogMessage& text = m[2 + 2 * k];
            const DialogMessage& pos = m[3 + 2 * k];
            EXPECT_EQ(kStatusItem, text.item);
            EXPECT_EQ(static_cast<UINT>(WM_SETTEXT), text.message);
            EXPECT_EQ("Lecture frame #" + std::to_string(shown[k]) + " / " + std::to_string(count), text.text);
            EXPECT_EQ(kProgressItem, pos.item);
            EXPECT_EQ(static_cast<UINT>(PBM_SETPOS), pos.message);
            EXPECT_EQ(static_cast<WPARAM>(shown[k]), pos.wParam);
        }
        // What the user sees at the end.
        PBRANGE range = dialog_.Range();
        EXPECT_EQ(0, range.iLow);
        EXPECT_EQ(static_cast<WORD>(count), range.iHigh);
        if (!shown.empty()) {
            EXPECT_EQ("Lecture frame #" + std::to_string(shown.back()) + " / " + std::to_string(count),
                      dialog_.StatusText());
            EXPECT_EQ(shown.back(), dialog_.Position());
        } else {
            EXPECT_EQ("", dialog_.StatusText());
        }
    }

    FarandoleRegistry registry_;
    TempFolder frames_;  // "pathTemp"
    TempFolder inputs_;
    HostDialog dialog_;
    MessageBoxRecorder boxes_;
};

std::vector<int> Indices(int first, int end) {
    std::vector<int> v;
    for (int i = first; i < end; ++i) v.push_back(i);
    return v;
}

std::vector<Exported> SameNumbers(int first, int end) {
    std::vector<Exported> v;
    for (int i = first; i < end; ++i) v.push_back({i, i});
    return v;
}

TEST_F(AviToBmpTest, HundredFramesAt25FpsGiveFiles0To99) {
    VideoStream video;
    video.frames = 100;
    std::string clip = Clip("25fps.avi", {video});
    EXPECT_EQ(100, Export(clip));
    ExpectFiles(SameNumbers(0, 100), video);
    ExpectProgress(100, Indices(0, 100));
    EXPECT_EQ("Lecture frame #99 / 100", dialog_.StatusText());
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// The count is length * m: every frame is written, m times in a row, file n
// showing frame n / m.
TEST_F(AviToBmpTest, RateDecidesTheCount) {
    struct Case {
        DWORD rate, scale;
        int multiplier;
    };
    const Case kCases[] = {
        {25, 1, 1},   // 25 fps
        {30, 1, 1},   // 30 fps
        {10, 1, 3},   // 10 fps
        {25, 2, 2},   // 12.5 fps
        {15, 1, 2},   // 15 fps
        {39, 4, 3},   // 9.75 fps
        {19, 2, 1},   // 9.5 fps: r = 950 is the band's own bound
        {51, 4, 1},   // 12.75 fps: r = 1275
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.scale));
        VideoStream video;
        video.rate = c.rate;
        video.scale = c.scale;
        HostDialog dialog;
        std::string clip = Clip("rate.avi", {video});
        for (const std::string& name : frames_.List()) DeleteFileA(frames_.File(name).c_str());
        const int count = video.frames * c.multiplier;
        EXPECT_EQ(count, FARIMG(AVItoBMP)(clip.c_str(), 0, dialog.Get(), -1, -1));
        std::vector<Exported> files;
        for (int n = 0; n < count; ++n) files.push_back({n, n / c.multiplier});
        ExpectFiles(files, video);
        ASSERT_FALSE(dialog.Messages().empty());
        EXPECT_EQ(MAKELPARAM(0, count), dialog.Messages()[0].lParam);
        EXPECT_EQ("Lecture frame #" + std::to_string(count - 1) + " / " + std::to_string(count), dialog.StatusText());
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// A scale of 0 is not among the clips above: Wine's avifil32 refuses to create
// a file whose stream header has dwScale 0 (and an assertion ends the process
// that opens one). The export refuses such a file before the AVI services see
// it, as a file that cannot be opened, on every platform: the clip is built
// byte by byte in avi_check_test.cpp (RefusedFilesAreFilesThatCannotBeOpened),
// and the rate arithmetic of a scale of 0 is tested at the top of this file.

TEST_F(AviToBmpTest, RangesAreNumberedFromZero) {
    struct Case {
        const char* name;
        DWORD rate;
        int first, end;
        std::vector<Exported> files;
        std::vector<int> shown;
    };
    const Case kCases[] = {
        {"5 to 8", 25, 5, 8, {{0, 5}, {1, 6}, {2, 7}}, {5, 6, 7}},
        {"0 to 1", 25, 0, 1, {{0, 0}}, {0}},
        // Indices without a frame are skipped; their numbers stay unused.
        {"past the end", 25, 8, 12, {{0, 8}, {1, 9}}, {8, 9}},
        {"empty", 25, 5, 5, {}, {}},
        {"reversed", 25, 8, 5, {}, {}},
        {"first -1 only", 25, -1, 2, {{1, 0}, {2, 1}}, {0, 1}},  // index -1 has no frame
        // Where the rate repeats frames a range walks the indices of the export
        // of every frame: at 10 fps index i shows frame i / 3.
        {"5 to 8 at 10 fps", 10, 5, 8, {{0, 1}, {1, 2}, {2, 2}}, {5, 6, 7}},
        {"0 to 4 at 10 fps", 10, 0, 4, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}, {0, 1, 2, 3}},
        {"past the end at 10 fps", 10, 28, 33, {{0, 9}, {1, 9}}, {28, 29}},
        {"first -1 at 10 fps", 10, -1, 2, {{1, 0}, {2, 0}}, {0, 1}},
        {"8 to 11 at 15 fps", 15, 8, 11, {{0, 4}, {1, 4}, {2, 5}}, {8, 9, 10}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        VideoStream video;
        video.rate = c.rate;
        std::string clip = Clip("range.avi", {video});
        for (const std::string& name : frames_.List()) DeleteFileA(frames_.File(name).c_str());
        HostDialog dialog;
        EXPECT_EQ(static_cast<int>(c.files.size()),
                  FARIMG(AVItoBMP)(clip.c_str(), 0, dialog.Get(), c.first, c.end));
        ExpectFiles(c.files, video);
        // The progress is announced over the whole file in every mode.
        ASSERT_EQ(2 + 2 * c.shown.size(), dialog.Messages().size());
        const int multiplier = c.rate == 10 ? 3 : c.rate == 15 ? 2 : 1;
        EXPECT_EQ(MAKELPARAM(0, 10 * multiplier), dialog.Messages()[0].lParam);
        for (std::size_t k = 0; k < c.shown.size(); ++k)
            EXPECT_EQ(static_cast<WPARAM>(c.shown[k]), dialog.Messages()[3 + 2 * k].wParam);
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(AviToBmpTest, EightBitFramesKeepTheirColourTable) {
    VideoStream video;
    video.bitCount = 8;
    video.frames = 4;
    std::string clip = Clip("8bit.avi", {video});
    EXPECT_EQ(4, Export(clip));
    ExpectFiles(SameNumbers(0, 4), video);
    ExpectProgress(4, Indices(0, 4));
}

TEST_F(AviToBmpTest, LengthZeroWritesNothingAndAnnouncesZero) {
    VideoStream video;
    video.frames = 0;
    std::string clip = Clip("empty.avi", {video});
    EXPECT_EQ(0, Export(clip));
    ExpectFiles({}, video);
    ExpectProgress(0, {});
    EXPECT_EQ(0, dialog_.Range().iHigh);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// A frame whose file cannot be written is skipped like one that cannot be
// decoded: no file, no progress, not counted.
TEST_F(AviToBmpTest, FrameWhoseFileCannotBeWrittenIsNotCounted) {
    VideoStream video;
    video.frames = 5;
    std::string clip = Clip("five.avi", {video});
    ASSERT_TRUE(CreateDirectoryA(frames_.File("1.bmp").c_str(), nullptr));
    EXPECT_EQ(4, Export(clip));  // indices 0 to 4, 1 not written
    std::vector<std::string> expected = {"0.bmp", "1.bmp", "2.bmp", "3.bmp", "4.bmp"};  // 1.bmp: the folder
    EXPECT_EQ(expected, frames_.List());
    ExpectProgress(5, {0, 2, 3, 4});
}

// Uncompressed clips whose chunks disagree with their format. A frame file
// holds only bytes of the clip: a chunk holding the whole frame is written as it
// stands; a chunk of 0 bytes is a dropped frame, written as the frame before it;
// a chunk holding part of a frame is no frame. Each file's pixel bytes are
// compared with the chunk they must come from, so a byte of any other memory
// shows.
TEST_F(AviToBmpTest, ChunksShorterThanAFrameGiveNoBytesOfMemory) {
    struct Case {
        const char* name;
        RawClip clip;
        std::vector<Exported> files;  // file number, and the chunk its pixels are
    };
    auto clip = [](LONG width, LONG height, WORD bits, DWORD compression, std::vector<DWORD> masks,
                   DWORD suggested, std::vector<int> chunks) {
        RawClip c;
        c.width = width;
        c.height = height;
        c.bitCount = bits;
        c.compression = compression;
        c.masks = masks;
        c.suggestedBuffer = suggested;
        // -1: a whole frame; any other value: a chunk of that many bytes.
        for (std::size_t f = 0; f < chunks.size(); ++f)
            c.frames.push_back(chunks[f] < 0 ? RawFrame(c, static_cast<int>(f))
                                             : Bytes(static_cast<std::size_t>(chunks[f]), 0xAB));
        return c;
    };
    auto tabled = [](RawClip c, std::size_t entries) {
        for (std::size_t i = 0; i < entries; ++i) c.table.push_back(0x00C00000u | static_cast<DWORD>(i));
        return c;
    };
    const Case kCases[] = {
        // 7 frames: 16 bytes at 1, dropped frames at 2 and 4.
        {"64 x 48 x 24, chunks of 16 and 0 bytes", clip(64, 48, 24, BI_RGB, {}, 0, {-1, 16, 0, -1, 0, -1, -1}),
         {{0, 0}, {2, 0}, {3, 3}, {4, 3}, {5, 5}, {6, 6}}},
        {"a chunk one byte short", clip(64, 48, 24, BI_RGB, {}, 0, {-1, 64 * 48 * 3 - 1, -1}), {{0, 0}, {2, 2}}},
        {"a dropped frame first", clip(64, 48, 24, BI_RGB, {}, 0, {0, -1, -1}), {{1, 1}, {2, 2}}},
        // The decoder's buffer as large as the header says, the chunks not.
        {"1024 x 1024, 16 and 0 bytes, a buffer of 4 MiB", clip(1024, 1024, 24, BI_RGB, {}, 1u << 22, {16, 0, 0}),
         {}},
        // Wine's decoder hands such a stream back as 32-bit frames it has not
        // converted: the frames are the chunks as stored.
        {"16-bit 5-6-5 BI_BITFIELDS", clip(64, 48, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0, {-1, -1, -1}),
         {{0, 0}, {1, 1}, {2, 2}}},
        // Wine hands the frame back behind the whole stored table; the system
        // reads 256 entries of an 8-bit table, so the file has those and then
        // the pixels.
        {"8 bits, a table of 16,384 entries", tabled(clip(16, 16, 8, BI_RGB, {}, 0, {-1, -1, -1}), 16384),
         {{0, 0}, {1, 1}, {2, 2}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : frames_.List()) DeleteFileA(frames_.File(name).c_str());
        std::string path = inputs_.File("raw.avi");
        ASSERT_TRUE(WriteFileBytes(path, RawClipBytes(c.clip)));
        HostDialog dialog;
        EXPECT_EQ(static_cast<int>(c.files.size()), FARIMG(AVItoBMP)(path.c_str(), 0, dialog.Get(), -1, -1));
        std::vector<std::string> names;
        for (const Exported& e : c.files) names.push_back(std::to_string(e.number) + ".bmp");
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, frames_.List());
        for (const Exported& e : c.files) {
            const Bytes file = ReadFileBytes(frames_.File(std::to_string(e.number) + ".bmp"));
            ASSERT_GE(file.size(), 54u);
            const Bytes pixels(file.begin() + U32At(file, 10), file.end());
            EXPECT_EQ(c.clip.frames[static_cast<std::size_t>(e.frame)], pixels) << e.number << ".bmp";
            // The table written is the one a reader reads: at most 2^bits entries
            // of an 8-bit frame, the clip's own.
            const std::uint32_t entries = U32At(file, 14 + 32);
            if (c.clip.bitCount <= 8) {
                EXPECT_LE(entries, 1u << c.clip.bitCount) << e.number << ".bmp";
            }
            for (std::uint32_t i = 0; i < entries && i < c.clip.table.size(); ++i)
                ASSERT_EQ(c.clip.table[i], U32At(file, 54 + 4 * i)) << e.number << ".bmp entry " << i;
        }
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// On a disk that runs out part-way, only whole frame files stay: the frame
// whose file could not be written leaves nothing, is not counted nor shown, and
// the disk's error is the thread's last error when the call returns (it is
// ERROR_SUCCESS when every frame was written).
TEST_F(AviToBmpTest, FullDiskLeavesOnlyWholeFrameFiles) {
    RawClip clip;  // 64 x 48 x 24: 9,270-byte files, three pages of the disk
    for (int f = 0; f < 5; ++f) clip.frames.push_back(RawFrame(clip, f));
    std::string path = inputs_.File("raw.avi");
    ASSERT_TRUE(WriteFileBytes(path, RawClipBytes(clip)));
    struct Case {
        const char* name;
        std::uint64_t room;
        int written;
    };
    const Case kCases[] = {
        {"room for one frame and a half", 20 * 1024, 1},
        {"room for a header only", 4096, 0},
        {"room for every frame", 64 * 1024, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        NearlyFullDisk disk("avi", c.room);
        FARIMG_NEED_FULL_DISK(disk);
        ASSERT_TRUE(registry_.SetString("", "pathTemp", disk.Folder()));
        HostDialog dialog;
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.written, FARIMG(AVItoBMP)(path.c_str(), 0, dialog.Get(), -1, -1));
        const DWORD error = GetLastError();
        EXPECT_EQ(static_cast<DWORD>(c.written == 5 ? ERROR_SUCCESS : ERROR_DISK_FULL), error);
        std::vector<std::string> names;
        for (int n = 0; n < c.written; ++n) names.push_back(std::to_string(n) + ".bmp");
        EXPECT_EQ(names, ListFolder(disk.Folder()));
        for (int n = 0; n < c.written; ++n) {
            const Bytes file = ReadFileBytes(disk.File(std::to_string(n) + ".bmp"));
            ASSERT_GE(file.size(), 54u);
            EXPECT_EQ(clip.frames[static_cast<std::size_t>(n)], Bytes(file.begin() + U32At(file, 10), file.end()));
        }
        // The progress shows the frames written, and those only.
        EXPECT_EQ(2u + 2u * static_cast<unsigned>(c.written), dialog.Messages().size());
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(AviToBmpTest, TempFolderWithOrWithoutFinalBackslash) {
    VideoStream video;
    video.frames = 2;
    std::string clip = Clip("two.avi", {video});
    for (const std::string& folder : {frames_.Path() + "\\", frames_.Path() + "\\\\\\"}) {
        SCOPED_TRACE(folder);
        for (const std::string& name : frames_.List()) DeleteFileA(frames_.File(name).c_str());
        ASSERT_TRUE(registry_.SetString("", "pathTemp", folder));
        HostDialog dialog;
        EXPECT_EQ(2, FARIMG(AVItoBMP)(clip.c_str(), 0, dialog.Get(), -1, -1));
        ExpectFiles({{0, 0}, {1, 1}}, video);
    }
}

TEST_F(AviToBmpTest, EmptyPathTempUsesTheSystemTemporaryFolder) {
    VideoStream video;
    video.frames = 2;
    std::string clip = Clip("two.avi", {video});
    ASSERT_TRUE(registry_.SetString("", "pathTemp", ""));
    char system[MAX_PATH];
    GetTempPathA(sizeof system, system);
    const std::string written[] = {std::string(system) + "0.bmp", std::string(system) + "1.bmp"};
    for (const std::string& file : written) DeleteFileA(file.c_str());
    EXPECT_EQ(2, Export(clip));
    for (int n = 0; n < 2; ++n) {
        Image image;
        EXPECT_TRUE(DecodeBmp(ReadFileBytes(written[n]), &image));
        EXPECT_TRUE(image.width == video.width && image.At(1, 2) == FramePixel(n, 1, 2));
        DeleteFileA(written[n].c_str());
    }
}

// Files that cannot be opened as AVI or hold no video stream: the message, with
// the host dialog as owner, and 0, before any progress.
TEST_F(AviToBmpTest, NoVideoStreamShowsCannotOpen) {
    std::string wav = inputs_.File("sound.wav");
    ASSERT_TRUE(WriteWav(wav, AudioStream{}));
    std::string audioOnly = Clip("audio.avi", {}, {AudioStream{}});
    std::string text = inputs_.File("text.avi");
    ASSERT_TRUE(WriteFileBytes(text, {'n', 'o', 't', ' ', 'a', 'v', 'i'}));
    const std::string kInputs[] = {wav, audioOnly, text, inputs_.File("missing.avi")};
    for (const std::string& input : kInputs) {
        SCOPED_TRACE(input);
        HostDialog dialog;
        boxes_.Ignore(dialog.Get());
        std::size_t before = boxes_.Boxes().size();
        SetLastError(ERROR_INVALID_DATA);
        EXPECT_EQ(0, FARIMG(AVItoBMP)(input.c_str(), 0, dialog.Get(), -1, -1));
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError()) << "no frame file failed";
        ASSERT_EQ(before + 1, boxes_.Boxes().size());
        const MessageBoxRecord& box = boxes_.Boxes().back();
        EXPECT_EQ("Farandole", box.title);
        EXPECT_EQ("Impossible d'ouvrir le fichier!", box.text);
        EXPECT_EQ(static_cast<UINT>(MB_ICONERROR | MB_OK), box.style);
        EXPECT_EQ(dialog.Get(), box.owner) << "the host dialog owns the box";
        EXPECT_TRUE(dialog.Messages().empty());
    }
    EXPECT_TRUE(frames_.List().empty());
}

TEST_F(AviToBmpTest, NoDecompressorShowsItsMessage) {
    VideoStream video;
    video.compression = mmioFOURCC('Z', 'Z', 'Z', 'Z');
    std::string clip = Clip("zzzz.avi", {video});
    EXPECT_EQ(0, Export(clip));
    ASSERT_EQ(1u, boxes_.Boxes().size());
    const MessageBoxRecord& box = boxes_.Boxes()[0];
    EXPECT_EQ("Farandole", box.title);
    // Code page 1252: e acute is the single byte 0xE9.
    EXPECT_EQ("Impossible de trouver le d\xE9" "compresseur ad\xE9" "quat!", box.text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONERROR | MB_OK), box.style);
    EXPECT_EQ(dialog_.Get(), box.owner) << "the host dialog owns the box";
    // The range and step went out before the decoder was asked for.
    ExpectProgress(10, {});
    EXPECT_TRUE(frames_.List().empty());
}

TEST_F(AviToBmpTest, MissingRegistryKeyGivesZeroAndNothingElse) {
    VideoStream video;
    std::string clip = Clip("ten.avi", {video});
    registry_.RemoveAll();
    char system[MAX_PATH];
    GetTempPathA(sizeof system, system);
    std::string fallback = std::string(system) + "0.bmp";
    DeleteFileA(fallback.c_str());
    EXPECT_EQ(0, Export(clip));
    EXPECT_FALSE(FileExists(fallback));
    EXPECT_TRUE(boxes_.Boxes().empty());
    EXPECT_TRUE(dialog_.Messages().empty());
    EXPECT_TRUE(frames_.List().empty());
    // Not even a missing file is reported: the key is looked at first.
    EXPECT_EQ(0, Export(inputs_.File("missing.avi")));
    EXPECT_TRUE(boxes_.Boxes().empty());
}

}  // namespace
