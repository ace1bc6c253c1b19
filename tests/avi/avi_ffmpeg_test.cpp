// AVItoBMP on clips written by ffmpeg: every exported BMP shows the frame that
// ffmpeg itself decodes from the same file (exactly for the lossless codecs,
// within a small tolerance for Cinepak, whose decoders may round differently).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "avi/avi_fixtures.h"
#include "support/library.h"
#include "support/message_boxes.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

using namespace farimg_test;

enum class Compare { Exact, Rgb555, Tolerance };

struct Clip {
    const char* name;  // NAME.avi and NAME.rgb in the clip folder
    int width, height;
    Compare compare;
};

// Made at build time by make_ffmpeg_clips.sh; corpus_* are the corpus's files.
const Clip kClips[] = {
    {"raw_bgr24_30x20", 30, 20, Compare::Exact},
    {"raw_pal8_30x20", 30, 20, Compare::Exact},
    {"msvideo1_36x20", 36, 20, Compare::Rgb555},  // 5 bits a channel
    {"cinepak_36x20", 36, 20, Compare::Tolerance},
    {"corpus_ffmpeg_raw_bgr24_64x48", 64, 48, Compare::Exact},
    {"corpus_ffmpeg_raw_pal8_64x48", 64, 48, Compare::Exact},
    {"corpus_ffmpeg_msvideo1_64x48", 64, 48, Compare::Rgb555},
    {"corpus_ffmpeg_cinepak_64x48", 64, 48, Compare::Tolerance},
};

// Largest per-channel difference allowed between two Cinepak decoders (Wine's
// and ffmpeg's differ by at most 1 in their rounding on these clips).
constexpr int kCinepakTolerance = 2;

std::string ClipFile(const Clip& clip, const char* extension) {
    return std::string(FARIMG_FFMPEG_CLIPS) + "\\" + clip.name + extension;
}

// ffmpeg's frames: rgb24, rows from the top.
std::vector<Image> ReferenceFrames(const Clip& clip) {
    Bytes rgb = ReadFileBytes(ClipFile(clip, ".rgb"));
    std::size_t frameBytes = static_cast<std::size_t>(clip.width) * clip.height * 3;
    std::vector<Image> frames;
    for (std::size_t at = 0; at + frameBytes <= rgb.size(); at += frameBytes) {
        Image image;
        image.width = clip.width;
        image.height = clip.height;
        for (std::size_t p = at; p < at + frameBytes; p += 3) image.pixels.push_back({rgb[p], rgb[p + 1], rgb[p + 2]});
        frames.push_back(image);
    }
    return frames;
}

// Pixels that differ beyond what the clip's codec allows, and the largest
// per-channel difference seen.
int Mismatches(const Clip& clip, const Image& want, const Image& got, int* largest) {
    int count = 0;
    for (std::size_t i = 0; i < want.pixels.size(); ++i) {
        Rgb a = want.pixels[i];
        Rgb b = got.pixels[i];
        int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        *largest = std::max(*largest, d);
        bool same = clip.compare == Compare::Exact    ? a == b
                    : clip.compare == Compare::Rgb555 ? Rgb555(a) == Rgb555(b)
                                                      : d <= kCinepakTolerance;
        if (!same) ++count;
    }
    return count;
}

class FfmpegClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        AVIFileInit();
        ASSERT_TRUE(registry_.SetString("", "pathTemp", frames_.Path()));
    }
    void TearDown() override { AVIFileExit(); }

    // Exports [first, end) (or everything) and checks file k against
    // ffmpeg's frame expected[k].
    void ExportAndCompare(const Clip& clip, int first, int end, const std::vector<int>& expected) {
        std::vector<Image> reference = ReferenceFrames(clip);
        ASSERT_FALSE(reference.empty()) << clip.name << ": no reference frames";
        for (const std::string& name : frames_.List()) DeleteFileA(frames_.File(name).c_str());
        HostDialog dialog;
        std::string avi = ClipFile(clip, ".avi");
        int written = FARIMG(AVItoBMP)(avi.c_str(), 0, dialog.Get(), first, end);
        EXPECT_EQ(static_cast<int>(expected.size()), written);
        EXPECT_EQ(expected.size(), frames_.List().size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            std::string name = std::to_string(k) + ".bmp";
            Image image;
            ASSERT_TRUE(DecodeBmp(ReadFileBytes(frames_.File(name)), &image)) << name;
            ASSERT_EQ(clip.width, image.width) << name;
            ASSERT_EQ(clip.height, image.height) << name;
            ASSERT_LT(static_cast<std::size_t>(expected[k]), reference.size());
            int largest = 0;
            EXPECT_EQ(0, Mismatches(clip, reference[expected[k]], image, &largest))
                << name << " against ffmpeg's frame " << expected[k] << " (largest difference " << largest << ")";
        }
    }

    FarandoleRegistry registry_;
    TempFolder frames_;
    MessageBoxRecorder boxes_;
};

TEST_F(FfmpegClipTest, EveryFrameEqualsFfmpegsDecoding) {
    for (const Clip& clip : kClips) {
        SCOPED_TRACE(clip.name);
        std::vector<StreamContents> streams;
        ASSERT_TRUE(ReadAviStreams(ClipFile(clip, ".avi"), &streams));
        ASSERT_EQ(1u, streams.size());
        const int length = streams[0].length;
        ASSERT_EQ(static_cast<std::size_t>(length), ReferenceFrames(clip).size());
        // The generated clips run at 25 fps (count = length - 1), the corpus's
        // at 10 fps (count = 3 * length - 1: every frame, the indices after the
        // last cannot be decoded).
        const int count = streams[0].rate == 10 * streams[0].scale ? 3 * length - 1 : length - 1;
        std::vector<int> expected;
        for (int i = 0; i < std::min(count, length); ++i) expected.push_back(i);
        ExportAndCompare(clip, -1, -1, expected);
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// ffmpeg marks every uncompressed frame a key frame in its index but names its
// chunks "##dc": whatever frame a range starts at, its first file is that frame.
TEST_F(FfmpegClipTest, RangeFromTheMiddle) {
    struct Range {
        int first, end;
    };
    const Range kRanges[] = {{3, 6}, {1, 2}, {7, 9}, {8, 9}};
    for (const Clip& clip : kClips) {
        for (const Range& r : kRanges) {
            SCOPED_TRACE(std::string(clip.name) + " from " + std::to_string(r.first) + " to " + std::to_string(r.end));
            std::vector<int> expected;
            for (int i = r.first; i < r.end; ++i) expected.push_back(i);
            ExportAndCompare(clip, r.first, r.end, expected);
        }
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
}

}  // namespace
