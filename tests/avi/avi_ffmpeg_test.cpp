// AVItoBMP on clips written by ffmpeg, whole and cut: every exported BMP shows
// the frame that ffmpeg itself decodes from the same file (exactly for the
// lossless codecs, within a small tolerance for Cinepak, whose decoders may
// round differently), each frame as many times as the clip's rate repeats it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
    int frames;      // the frames of the clip
    int multiplier;  // the times its rate shows each one
    const char* folder = FARIMG_FFMPEG_CLIPS;
};

// Made at build time by make_ffmpeg_clips.sh; corpus_* are the corpus's files.
const Clip kClips[] = {
    {"raw_bgr24_30x20", 30, 20, Compare::Exact, 9, 1},
    {"raw_pal8_30x20", 30, 20, Compare::Exact, 9, 1},
    {"msvideo1_36x20", 36, 20, Compare::Rgb555, 9, 1},  // 5 bits a channel
    {"cinepak_36x20", 36, 20, Compare::Tolerance, 9, 1},
    {"corpus_ffmpeg_raw_bgr24_64x48", 64, 48, Compare::Exact, 10, 3},  // 10 fps
    {"corpus_ffmpeg_raw_pal8_64x48", 64, 48, Compare::Exact, 10, 3},
    {"corpus_ffmpeg_msvideo1_64x48", 64, 48, Compare::Rgb555, 10, 3},
    {"corpus_ffmpeg_cinepak_64x48", 64, 48, Compare::Tolerance, 10, 3},
};

// Lengths and rates: at 25 fps each frame once, at 10 fps three times, at 12.5
// and 15 fps twice.
const Clip kRateClips[] = {
    {"rate_25fps_16_raw", 30, 20, Compare::Exact, 16, 1},
    {"rate_25fps_15_msvideo1", 36, 20, Compare::Rgb555, 15, 1},
    {"rate_25fps_50_cinepak", 36, 20, Compare::Tolerance, 50, 1},
    {"rate_10fps_10_raw", 30, 20, Compare::Exact, 10, 3},
    {"rate_10fps_10_msvideo1", 36, 20, Compare::Rgb555, 10, 3},
    {"rate_15fps_12_pal8", 30, 20, Compare::Exact, 12, 2},
    {"rate_15fps_12_cinepak", 36, 20, Compare::Tolerance, 12, 2},
    {"rate_12_5fps_8_msvideo1", 36, 20, Compare::Rgb555, 8, 2},
};

// Largest per-channel difference allowed between two Cinepak decoders (Wine's
// and ffmpeg's differ by at most 1 in their rounding on these clips).
constexpr int kCinepakTolerance = 2;

std::string ClipFile(const Clip& clip, const char* extension) {
    return std::string(clip.folder) + "\\" + clip.name + extension;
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

// The frame that each index of [first, end) shows, up to the clip's count
// (frames x multiplier): index i shows frame i / multiplier.
std::vector<int> Shown(const Clip& clip, int first, int end) {
    std::vector<int> frames;
    for (int i = first; i < end && i < clip.frames * clip.multiplier; ++i) frames.push_back(i / clip.multiplier);
    return frames;
}

std::vector<int> EveryIndex(const Clip& clip) { return Shown(clip, 0, clip.frames * clip.multiplier); }

// The repaired copies of cut clips in the system's temporary folder.
std::vector<std::string> RepairedCopies() { return SystemTempFiles("~farimg-"); }

class FfmpegClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        AVIFileInit();
        ASSERT_TRUE(registry_.SetString("", "pathTemp", frames_.Path()));
    }
    void TearDown() override { AVIFileExit(); }

    // Exports [first, end) (or everything: both -1) and checks file k against
    // ffmpeg's frame expected[k], and the dialog: the count announced is the
    // clip's frames x multiplier, the last text that of the last file.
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
        const int count = clip.frames * clip.multiplier;
        ASSERT_FALSE(dialog.Messages().empty());
        EXPECT_EQ(MAKELPARAM(0, static_cast<WORD>(count)), dialog.Messages()[0].lParam) << "the range announced";
        const int last = (first == -1 && end == -1 ? 0 : first) + static_cast<int>(expected.size()) - 1;
        EXPECT_EQ(expected.empty() ? "" : "Lecture frame #" + std::to_string(last) + " / " + std::to_string(count),
                  dialog.StatusText());
    }

    FarandoleRegistry registry_;
    TempFolder frames_;
    MessageBoxRecorder boxes_;
};

// Every index of an export of every frame, 0 to frames x multiplier - 1: the
// last frame too, and each frame as many times as the rate repeats it.
TEST_F(FfmpegClipTest, EveryFrameEqualsFfmpegsDecoding) {
    for (const auto* table : {&kClips, &kRateClips}) {
        for (const Clip& clip : *table) {
            SCOPED_TRACE(clip.name);
            std::vector<StreamContents> streams;
            ASSERT_TRUE(ReadAviStreams(ClipFile(clip, ".avi"), &streams));
            ASSERT_EQ(1u, streams.size());
            ASSERT_EQ(clip.frames, streams[0].length);
            ASSERT_EQ(static_cast<std::size_t>(clip.frames), ReferenceFrames(clip).size());
            ExportAndCompare(clip, -1, -1, EveryIndex(clip));
        }
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// ffmpeg marks every uncompressed frame a key frame in its index but names its
// chunks "##dc": whatever index a range starts at, its first file is the frame
// that index shows, as in the export of every frame.
TEST_F(FfmpegClipTest, RangeFromTheMiddle) {
    struct Range {
        int first, end;
    };
    const Range kRanges[] = {{3, 6}, {1, 2}, {7, 9}, {8, 9}, {0, 4}, {26, 31}};
    for (const auto* table : {&kClips, &kRateClips}) {
        for (const Clip& clip : *table) {
            for (const Range& r : kRanges) {
                SCOPED_TRACE(std::string(clip.name) + " from " + std::to_string(r.first) + " to " +
                             std::to_string(r.end));
                ExportAndCompare(clip, r.first, r.end, Shown(clip, r.first, r.end));
            }
        }
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// The corpus clips that make_cut_clips.sh cuts, and its cuts.
struct CutSource {
    const char* name;
    Compare compare;
};
const CutSource kCutSources[] = {
    {"ffmpeg_raw_bgr24_64x48", Compare::Exact},
    {"ffmpeg_raw_pal8_64x48", Compare::Exact},
    {"ffmpeg_msvideo1_64x48", Compare::Rgb555},
    {"ffmpeg_cinepak_64x48", Compare::Tolerance},
};
struct Cut {
    const char* name;
    int frames;  // the frames held whole; 0: as many as ffmpeg decodes
};
const Cut kCuts[] = {
    {"movi_1", 1},   {"movi_4", 4},     {"movi_half", 0},  {"movi_last", 9},
    {"no_idx1", 10}, {"idx1_junk", 10}, {"idx1_half", 10}, {"riff_beyond", 10},
};

std::string CutClip(const CutSource& source, const Cut& cut) {
    return std::string(FARIMG_CUT_CLIPS) + "\\" + source.name + "_" + cut.name + ".avi";
}

// Cut copies of the corpus's clips (make_cut_clips.sh): inside the movie data,
// without an index, with an index cut half-way, with a RIFF claiming more than
// the file. The export gives the frames ffmpeg decodes of each (the frames the
// file holds whole), each three times (10 fps), announces that count, and
// leaves no copy of its own behind.
TEST_F(FfmpegClipTest, CutClipsGiveTheFramesTheyHold) {
    const std::vector<std::string> copiesBefore = RepairedCopies();
    for (const CutSource& source : kCutSources) {
        for (const Cut& cut : kCuts) {
            const std::string name = std::string(source.name) + "_" + cut.name;
            SCOPED_TRACE(name);
            Clip clip{name.c_str(), 64, 48, source.compare, 0, 3, FARIMG_CUT_CLIPS};
            clip.frames = static_cast<int>(ReferenceFrames(clip).size());
            if (cut.frames)
                ASSERT_EQ(cut.frames, clip.frames) << "ffmpeg's frames of the cut clip";
            else
                ASSERT_GE(clip.frames, 1);
            ExportAndCompare(clip, -1, -1, EveryIndex(clip));
            ExportAndCompare(clip, 4, 11, Shown(clip, 4, 11));
            EXPECT_EQ(copiesBefore, RepairedCopies());
        }
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// The save copies every sample a file declares: of a cut clip it saves nothing.
// It gives 0 with ERROR_BAD_FORMAT as the thread's last error (the file is one
// it cannot read), shows no box, makes no destination and leaves an older one
// as it was.
TEST_F(FfmpegClipTest, CutClipsAreNotSaved) {
    TempFolder out;
    const Bytes kOlder = {'o', 'l', 'd'};
    const std::string older = out.File("older.avi");
    ASSERT_TRUE(WriteFileBytes(older, kOlder));
    for (const CutSource& source : kCutSources) {
        for (const Cut& cut : kCuts) {
            const std::string clip = CutClip(source, cut);
            SCOPED_TRACE(clip);
            ASSERT_TRUE(FileExists(clip));
            for (const std::string& destination : {out.File("new.avi"), older}) {
                SetLastError(ERROR_SUCCESS);
                EXPECT_EQ(0, FARIMG(addWAVtoAVI)(destination.c_str(), clip.c_str())) << destination;
                EXPECT_EQ(static_cast<DWORD>(ERROR_BAD_FORMAT), GetLastError()) << destination;
            }
            EXPECT_EQ((std::vector<std::string>{"older.avi"}), out.List());
            EXPECT_EQ(kOlder, ReadFileBytes(older));
        }
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// The copy goes on the way out of a failure too: a cut clip whose codec no
// decompressor reads shows its box and leaves nothing.
TEST_F(FfmpegClipTest, CutClipWithoutDecompressorLeavesNoCopy) {
    Bytes bytes = ReadFileBytes(CutClip(kCutSources[2], kCuts[1]));
    ASSERT_GT(bytes.size(), 5000u);
    auto find = [&](const char* tag) {
        for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
            if (std::memcmp(&bytes[i], tag, 4) == 0) return i;
        return std::string::npos;
    };
    const std::size_t strh = find("strh"), strf = find("strf");
    ASSERT_NE(std::string::npos, strh);
    ASSERT_NE(std::string::npos, strf);
    std::memcpy(&bytes[strh + 8 + 4], "ZZZZ", 4);   // fccHandler
    std::memcpy(&bytes[strf + 8 + 16], "ZZZZ", 4);  // biCompression
    TempFolder inputs;
    const std::string clip = inputs.File("zzzz.avi");
    ASSERT_TRUE(WriteFileBytes(clip, bytes));
    const std::vector<std::string> copiesBefore = RepairedCopies();
    HostDialog dialog;
    EXPECT_EQ(0, FARIMG(AVItoBMP)(clip.c_str(), 0, dialog.Get(), -1, -1));
    ASSERT_EQ(1u, boxes_.Boxes().size());
    EXPECT_EQ("Impossible de trouver le d\xE9" "compresseur ad\xE9" "quat!", boxes_.Boxes()[0].text);
    // The count announced is the held frames' (4 at 10 fps) before the decoder is asked for.
    ASSERT_FALSE(dialog.Messages().empty());
    EXPECT_EQ(MAKELPARAM(0, 12), dialog.Messages()[0].lParam);
    EXPECT_EQ(copiesBefore, RepairedCopies());
    EXPECT_TRUE(frames_.List().empty());
}

}  // namespace
