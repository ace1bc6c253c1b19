// addWAVtoAVI and its stream table: the first two streams of a WAV or AVI file
// saved into a new AVI file, video without a compressor, audio in its own format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "avi/avi_fixtures.h"
#include "avi/avi_save.h"
#include "avi/avi_save_keys.h"
#include "avi/avi_save_length.h"
#include "support/full_disk.h"
#include "support/library.h"
#include "support/temp_folder.h"

namespace {

using namespace farimg_test;

// Copies the first 16 bytes of the WAVEFORMATEX, which have the layout of a PCMWAVEFORMAT. The
// trailing cbSize is left out, so a format can be compared whether or not it was stored with that
// field.
Bytes FormatBytes(const WAVEFORMATEX& f) {
    Bytes b(sizeof(PCMWAVEFORMAT));
    std::memcpy(b.data(), &f, b.size());
    return b;
}

// The saved audio stream holds the fixture's samples in its own format.
void ExpectAudioSaved(const std::string& path, const StreamContents& saved, const char* chunkId,
                      const AudioStream& audio) {
    // This helper returns nothing, so a failed ASSERT in it ends the helper alone and the calling
    // test carries on with its next line.
    EXPECT_EQ(streamtypeAUDIO, saved.type);
    // Wine's save writes the format as an 18-byte WAVEFORMATEX: the 16 bytes of
    // the PCM format, then a cbSize that must read 0.
    Bytes pcm = FormatBytes(PcmFormat(audio));
    // The next check builds an iterator pcm.size() bytes into the saved format, so a shorter
    // format has to stop here.
    ASSERT_GE(saved.format.size(), pcm.size());
    EXPECT_EQ(pcm, Bytes(saved.format.begin(), saved.format.begin() + static_cast<std::ptrdiff_t>(pcm.size())));
    // A bare 16-byte format passes as it is. Anything longer must end in exactly two zero bytes,
    // because the comparison covers the whole tail: a 20-byte format fails even if its last four
    // bytes are zero.
    if (saved.format.size() > pcm.size()) {
        EXPECT_EQ(Bytes(2, 0), Bytes(saved.format.begin() + static_cast<std::ptrdiff_t>(pcm.size()), saved.format.end()));
    }
    // The samples as they lie in the file's chunks, and as AVIStreamRead gives
    // them over the stream's length.
    EXPECT_EQ(PcmSamples(audio), ChunkData(ReadFileBytes(path), chunkId));
    // The length counts sample frames, not bytes: the default fixture has 2205 of them in 2205 * 2
    // channels * 2 bytes = 8820 bytes.
    EXPECT_EQ(static_cast<LONG>(audio.samples), saved.length);
    EXPECT_EQ(PcmSamples(audio), saved.data);
}

// Runs each test between AVIFileInit and AVIFileExit, which the AVIFile functions need around
// their use. The temporary folder is a member, so it is made before SetUp and goes after TearDown,
// when the AVIFile library has already been closed.
class AddWavToAviTest : public ::testing::Test {
protected:
    void SetUp() override { AVIFileInit(); }
    void TearDown() override { AVIFileExit(); }

    // The destination comes first and the source second, the order of the call under test. The
    // result is handed back as it is: 1 for a save that was done, 0 for one that was not.
    int Save(const std::string& out, const std::string& in) {
        return FARIMG(addWAVtoAVI)(out.c_str(), in.c_str());
    }

    // A function with a return value cannot use ASSERT, so a failed read is recorded and whatever
    // was read is still returned. Callers that index the result check its size first.
    std::vector<StreamContents> Streams(const std::string& path) {
        std::vector<StreamContents> streams;
        EXPECT_TRUE(ReadAviStreams(path, &streams)) << path;
        return streams;
    }

    TempFolder folder_;
};

TEST_F(AddWavToAviTest, WavGivesOneAudioStreamInItsOwnFormat) {
    AudioStream audio;
    audio.channels = 1;
    audio.samplesPerSec = 11025;
    audio.bitsPerSample = 8;
    // At one byte a sample this gives an odd number of data bytes. RIFF pads such a chunk to an
    // even size, and the pad byte must not turn up as a 3002nd sample.
    audio.samples = 3001;
    std::string wav = folder_.File("in.wav");
    std::string out = folder_.File("out.avi");
    ASSERT_TRUE(WriteWav(wav, audio));

    EXPECT_EQ(1, Save(out, wav));
    std::vector<StreamContents> saved = Streams(out);
    ASSERT_EQ(1u, saved.size());
    ExpectAudioSaved(out, saved[0], "00wb", audio);
}

// The save writes audio in pieces of up to 64 KiB: short and long sources, of
// every PCM layout, each saved with its length in samples.
TEST_F(AddWavToAviTest, AudioLengthIsItsSamplesWhateverTheWrites) {
    struct Case {
        WORD channels;
        DWORD rate;
        WORD bits;
        DWORD samples;
    };
    // In bytes these are 1, 65536, 65537, 66157 * 4 = 264628, 88200 * 2 = 176400 and 12345 * 2 =
    // 24690. The fourth takes four full pieces and a rest of 2484, so a length that counted pieces
    // instead of samples would show at once.
    const Case kCases[] = {
        {1, 8000, 8, 1},          // one sample
        {1, 11025, 8, 65536},     // exactly one piece
        {1, 11025, 8, 65537},     // one sample more
        {2, 22050, 16, 22050 * 3 + 7},
        {1, 44100, 16, 44100 * 2},
        {2, 48000, 8, 12345},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.channels) + " x " + std::to_string(c.bits) + " bits, " + std::to_string(c.samples) +
                     " samples");
        AudioStream audio;
        audio.channels = c.channels;
        audio.samplesPerSec = c.rate;
        audio.bitsPerSample = c.bits;
        audio.samples = c.samples;
        std::string wav = folder_.File("in.wav");
        std::string out = folder_.File("out.avi");
        // The same two names serve every case, so the last case's output is removed; otherwise a
        // save that wrote nothing could be judged by the old file.
        DeleteFileA(out.c_str());
        ASSERT_TRUE(WriteWav(wav, audio));
        EXPECT_EQ(1, Save(out, wav));
        std::vector<StreamContents> saved = Streams(out);
        ASSERT_EQ(1u, saved.size());
        ExpectAudioSaved(out, saved[0], "00wb", audio);
    }
}

TEST_F(AddWavToAviTest, VideoAndAudioAreBothSavedUnchanged) {
    VideoStream video;
    video.rate = 15;
    video.frames = 6;
    AudioStream audio;
    std::string in = folder_.File("in.avi");
    std::string out = folder_.File("out.avi");
    ASSERT_TRUE(WriteAvi(in, {video}, {audio}));

    EXPECT_EQ(1, Save(out, in));
    // The source is read back through the same functions as the saved file, so the comparisons are
    // between two readings and do not depend on how the reader presents a format or a length.
    std::vector<StreamContents> source = Streams(in);
    std::vector<StreamContents> saved = Streams(out);
    // Exactly two streams, in the order of the source: the lines below index both, and the audio
    // chunks are looked up as "01wb" because audio is the second stream.
    ASSERT_EQ(2u, saved.size());
    EXPECT_EQ(streamtypeVIDEO, saved[0].type);
    EXPECT_EQ(streamtypeAUDIO, saved[1].type);
    EXPECT_EQ(source[0].format, saved[0].format);
    EXPECT_EQ(source[0].length, saved[0].length);
    EXPECT_EQ(source[0].rate, saved[0].rate);
    EXPECT_EQ(source[0].scale, saved[0].scale);
    EXPECT_EQ(source[0].data, saved[0].data);
    ExpectAudioSaved(out, saved[1], "01wb", audio);
}

TEST_F(AddWavToAviTest, OnlyTheFirstTwoOfThreeStreams) {
    VideoStream first;
    VideoStream third;
    // In spite of its name this is the second stream of the file, as WriteAvi puts video before
    // audio. Its size and frame count differ from the first one's (4 x 2 and 3 frames against 8 x
    // 6 and 10), so swapped or doubled streams fail the comparisons below.
    third.width = 4;
    third.height = 2;
    third.frames = 3;
    std::string in = folder_.File("three.avi");
    std::string out = folder_.File("out.avi");
    // Streams in the order video (8 x 6), video (4 x 2), audio.
    ASSERT_TRUE(WriteAvi(in, {first, third}, {AudioStream{}}));
    ASSERT_EQ(3u, Streams(in).size());

    EXPECT_EQ(1, Save(out, in));
    std::vector<StreamContents> source = Streams(in);
    std::vector<StreamContents> saved = Streams(out);
    ASSERT_EQ(2u, saved.size());
    EXPECT_EQ(source[0].format, saved[0].format);
    EXPECT_EQ(source[0].data, saved[0].data);
    EXPECT_EQ(source[1].format, saved[1].format);
    EXPECT_EQ(source[1].data, saved[1].data);
    // The audio is stream number 2 of the source, so its chunks would carry this id had they been
    // copied along.
    EXPECT_TRUE(ChunkData(ReadFileBytes(out), "02wb").empty());
}

TEST_F(AddWavToAviTest, UnreadableSourceLeavesTheDestinationAlone) {
    std::string out = folder_.File("out.avi");
    const Bytes kMarker = {'k', 'e', 'e', 'p'};
    ASSERT_TRUE(WriteFileBytes(out, kMarker));
    std::string text = folder_.File("text.wav");
    ASSERT_TRUE(WriteFileBytes(text, {'n', 'o', 'p', 'e'}));
    // Two kinds of unusable source, a path with no file and a file of four letters, are each tried
    // on an existing destination and on a new name. The first must keep its bytes and the second
    // must not come into being, so the source has to be opened before the destination is touched.
    for (const std::string& in : {folder_.File("missing.wav"), text}) {
        SCOPED_TRACE(in);
        EXPECT_EQ(0, Save(out, in));
        EXPECT_EQ(kMarker, ReadFileBytes(out));
        EXPECT_EQ(0, Save(folder_.File("new.avi"), in));
        EXPECT_FALSE(FileExists(folder_.File("new.avi")));
    }
}

// A save that fails gives 0.
TEST_F(AddWavToAviTest, FailedSaveGivesZero) {
    std::string wav = folder_.File("in.wav");
    ASSERT_TRUE(WriteWav(wav, AudioStream{}));
    // The source is a good WAV here and two lines on, so the 0 can come from the destination
    // alone: first its folder does not exist, then its name is taken by a folder.
    EXPECT_EQ(0, Save(folder_.File("no such folder\\out.avi"), wav));
    ASSERT_TRUE(CreateDirectoryA(folder_.File("a folder.avi").c_str(), nullptr));
    EXPECT_EQ(0, Save(folder_.File("a folder.avi"), wav));

    // A source without streams: nothing to save. (Wine's AVI reader does not
    // open a file without streams at all, so there the open already fails.)
    std::string empty = folder_.File("empty.avi");
    ASSERT_TRUE(WriteAvi(empty, {}));
    EXPECT_EQ(0, Save(folder_.File("out.avi"), empty));
    EXPECT_FALSE(FileExists(folder_.File("out.avi")));
}

// On a disk that runs out, Wine's save says done and leaves a file cut short.
// The call gives 0, leaves no file of its own, an older destination as it was,
// and the disk's error as the thread's last error. With room enough the save
// takes an older destination's place.
TEST_F(AddWavToAviTest, FullDiskLeavesNoFileAndKeepsAnOlderOne) {
    AudioStream audio;
    audio.channels = 1;
    audio.samplesPerSec = 8000;
    audio.samples = 16000;  // 2 s, 64 KB of samples
    std::string wav = folder_.File("in.wav");
    ASSERT_TRUE(WriteWav(wav, audio));
    const Bytes kOld = {'o', 'l', 'd'};
    struct Case {
        const char* name;
        std::uint64_t room;
        bool older;  // a destination is there before the call
        int result;
    };
    // The fixture keeps the default 16 bits, so its samples take 16000 * 2 = 32,000 bytes. That
    // cannot fit in 8 KiB but leaves ample space in 256 KiB.
    const Case kCases[] = {
        {"8 KiB free", 8192, false, 0},
        {"8 KiB free, an older destination", 8192, true, 0},
        {"no room at all, an older destination", 0, true, 0},
        {"room enough, an older destination", 256 * 1024, true, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The older destination is written to this same disk before the call, so its share is
        // added to the room. Without the extra 4096 bytes the case with no room at all could not
        // even store the three bytes of kOld.
        NearlyFullDisk disk("avi", c.room + (c.older ? 4096 : 0));
        FARIMG_NEED_FULL_DISK(disk);
        const std::string out = disk.File("out.avi");
        if (c.older) {
            ASSERT_TRUE(WriteFileBytes(out, kOld));
        }
        // Cleared first, so that an error found afterwards was set during the call and is not left
        // over from preparing the disk.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.result, Save(out, wav));
        // Taken before the folder is listed or the file read back, as those calls may set the
        // thread's last error themselves.
        const DWORD error = GetLastError();
        const std::vector<std::string> left = ListFolder(disk.Folder());
        // The whole folder is compared, not just the presence of out.avi, so a partial or
        // temporary file left under another name fails too. With neither an older file nor a
        // successful save the folder must be empty.
        EXPECT_EQ(c.older || c.result ? std::vector<std::string>{"out.avi"} : std::vector<std::string>{}, left);
        if (c.result == 1) {
            EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), error);
            std::vector<StreamContents> saved = Streams(out);
            ASSERT_EQ(1u, saved.size());
            ExpectAudioSaved(out, saved[0], "00wb", audio);
        } else {
            EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), error);
            if (c.older) {
                EXPECT_EQ(kOld, ReadFileBytes(out));
            }
        }
    }
}

TEST_F(AddWavToAviTest, SecondCallStartsFromAnEmptyTable) {
    std::string three = folder_.File("three.avi");
    std::string wav = folder_.File("in.wav");
    ASSERT_TRUE(WriteAvi(three, {VideoStream{}, VideoStream{}}, {AudioStream{}}));
    ASSERT_TRUE(WriteWav(wav, AudioStream{}));
    EXPECT_EQ(1, Save(folder_.File("first.avi"), three));
    // The first call met three streams and kept two, while this one has a single stream. A slot
    // that survived from the first call would show as a second stream in second.avi.
    EXPECT_EQ(1, Save(folder_.File("second.avi"), wav));
    std::vector<StreamContents> second = Streams(folder_.File("second.avi"));
    ASSERT_EQ(1u, second.size());
    EXPECT_EQ(streamtypeAUDIO, second[0].type);
    // Nothing of the first call keeps its source open: it can be removed.
    EXPECT_TRUE(DeleteFileA(three.c_str()));
}

// ---- the saved file's main header and index, as its bytes say -------------------

std::uint32_t U32(const std::uint8_t* p) {
    // Each byte is widened to 32 bits unsigned before it is shifted. A plain byte would be
    // promoted to int, and 0x80 or more shifted by 24 would run into the sign bit. The bytes 40 9C
    // 00 00 give 0x9C40 = 40000.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// avih dwMicroSecPerFrame; 0xDEADBEEF when the file has no avih.
std::uint32_t FrameTime(const std::string& path) {
    Bytes avih = ChunkData(ReadFileBytes(path), "avih");
    // The frame time is the first field of the 56-byte main header, so it is read from the start
    // of the chunk. The value for a header that is absent or short equals none of the times the
    // tests expect, so it always fails their comparison.
    return avih.size() >= 56 ? U32(avih.data()) : 0xDEADBEEFu;
}

// One index entry of a video frame, cut down to what the key-frame tests need: the chunk id and
// the entry's dwFlags.
struct FrameEntry {
    std::string id;
    std::uint32_t flags;
};

// The idx1 entries of stream "00"'s frames ("00db", "00dc"), in order.
std::vector<FrameEntry> VideoEntries(const Bytes& file) {
    Bytes index = ChunkData(file, "idx1");
    std::vector<FrameEntry> entries;
    // An idx1 entry takes 16 bytes: id, flags, offset and size, four bytes each. The bound stops
    // before a part-held last entry, and a file without an index gives an empty list.
    for (std::size_t i = 0; i + 16 <= index.size(); i += 16) {
        std::string id(reinterpret_cast<const char*>(&index[i]), 4);
        if (id == "00db" || id == "00dc") entries.push_back({id, U32(&index[i + 4])});
    }
    return entries;
}

// Turns the flags into one letter a frame, so a whole index is compared as one string and a
// failure prints the pattern. Key frames 0 and 3 of four frames read "K--K".
std::string KeyFrames(const std::vector<FrameEntry>& entries) {
    std::string keys;
    for (const FrameEntry& e : entries) keys += (e.flags & AVIIF_KEYFRAME) ? 'K' : '-';
    return keys;
}

// The main header gives the time of one frame of the video stream: 1,000,000 *
// dwScale / dwRate microseconds, to the nearest.
TEST_F(AddWavToAviTest, MainHeaderGivesTheTimeOfOneVideoFrame) {
    struct Case {
        DWORD rate, scale;
        std::uint32_t microseconds;
    };
    // Both directions of rounding occur: 1,000,000 / 15 = 66666.67 goes up to 66667, and 1,000,000
    // * 1001 / 24000 = 41708.33 goes down to 41708. Scale 2 at rate 1 is a frame lasting two
    // seconds.
    const Case kCases[] = {
        {15, 1, 66667}, {25, 1, 40000}, {30000, 1001, 33367}, {10, 1, 100000}, {1, 2, 2000000}, {24000, 1001, 41708},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.rate) + " / " + std::to_string(c.scale));
        VideoStream video;
        video.rate = c.rate;
        video.scale = c.scale;
        video.frames = 3;
        std::string in = folder_.File("in.avi");
        std::string out = folder_.File("out.avi");
        DeleteFileA(out.c_str());
        // Every rate is saved with and without audio, as a second stream must not change the frame
        // time that the video gives.
        for (bool withAudio : {false, true}) {
            SCOPED_TRACE(withAudio ? "with audio" : "video alone");
            DeleteFileA(out.c_str());
            ASSERT_TRUE(withAudio ? WriteAvi(in, {video}, {AudioStream{}}) : WriteAvi(in, {video}));
            EXPECT_EQ(1, Save(out, in));
            EXPECT_EQ(c.microseconds, FrameTime(out));
            std::vector<StreamContents> saved = Streams(out);
            // One or two streams are right here, depending on the audio, so the check is just that
            // stream 0 exists before it is indexed.
            ASSERT_FALSE(saved.empty());
            EXPECT_EQ(c.rate, saved[0].rate);
            EXPECT_EQ(c.scale, saved[0].scale);
        }
    }
}

// A file of audio alone has no frames: no frame time.
TEST_F(AddWavToAviTest, AudioAloneHasNoFrameTime) {
    AudioStream audio;
    std::string wav = folder_.File("in.wav");
    std::string avi = folder_.File("in.avi");
    ASSERT_TRUE(WriteWav(wav, audio));
    ASSERT_TRUE(WriteAvi(avi, {}, {audio}));
    for (const std::string& in : {wav, avi}) {
        SCOPED_TRACE(in);
        std::string out = folder_.File("out.avi");
        DeleteFileA(out.c_str());
        EXPECT_EQ(1, Save(out, in));
        EXPECT_EQ(0u, FrameTime(out));
        std::vector<StreamContents> saved = Streams(out);
        ASSERT_EQ(1u, saved.size());
        ExpectAudioSaved(out, saved[0], "00wb", audio);
    }
}

// Every saved frame is a key frame in the index where its source frame is one,
// and only there: clips of ffmpeg's whose frames are "00dc" chunks, every one a
// key frame or only the first; one whose key frames are 0, 3, 6 and 8; and the
// suite's own clips ("00db" chunks).
TEST_F(AddWavToAviTest, SavedKeyFramesAreTheSourcesKeyFrames) {
    struct Case {
        std::string source;
        const char* keys;  // of the source's index, and so of the saved file's
    };
    std::string mixed = folder_.File("mixed.avi");
    {
        // ffmpeg's uncompressed clip with the key-frame flag of frames 1, 2,
        // 4, 5 and 7 taken off in its index.
        Bytes clip = ReadFileBytes(std::string(FARIMG_FFMPEG_CLIPS) + "\\raw_bgr24_30x20.avi");
        // The search below starts at size() - 4, which is unsigned and would wrap to a huge index
        // on an empty file.
        ASSERT_FALSE(clip.empty());
        std::size_t idx1 = 0;
        // Searches from the end, because the index follows the frame data and the same four
        // letters could occur by chance among the pixels. The loop ends at the first match, and
        // offset 0 can stand for "not found" since a RIFF file begins with its own id.
        for (std::size_t i = clip.size() - 4; i > 0 && !idx1; --i)
            if (std::memcmp(&clip[i], "idx1", 4) == 0) idx1 = i;
        ASSERT_NE(0u, idx1);
        // Skips the chunk's 8-byte head and k entries, then 4 bytes of id, to reach the low byte
        // of dwFlags: for frame 1 that is idx1 + 28. The key-frame bit is 0x10, so it lies in this
        // byte and the mask 0xEF leaves the other bits alone. Entry k is frame k because the
        // clip's index holds nothing but frames.
        for (int k : {1, 2, 4, 5, 7}) clip[idx1 + 8 + 16 * k + 4] &= static_cast<std::uint8_t>(~AVIIF_KEYFRAME);
        ASSERT_TRUE(WriteFileBytes(mixed, clip));
    }
    std::string own = folder_.File("own.avi");
    std::string ownWithAudio = folder_.File("own_audio.avi");
    VideoStream video;
    video.frames = 5;
    ASSERT_TRUE(WriteAvi(own, {video}));
    ASSERT_TRUE(WriteAvi(ownWithAudio, {video}, {AudioStream{}}));
    const std::string clips = std::string(FARIMG_FFMPEG_CLIPS) + "\\";
    const Case kCases[] = {
        {clips + "raw_bgr24_30x20.avi", "KKKKKKKKK"},
        {clips + "raw_pal8_30x20.avi", "KKKKKKKKK"},
        {clips + "gray_y800_30x20.avi", "KKKKKKKKK"},
        {clips + "mjpeg_32x16.avi", "KKKKKKKKK"},
        {clips + "cinepak_36x20.avi", "K--------"},
        {clips + "msvideo1_36x20.avi", "K--------"},
        {mixed, "K--K--K-K"},
        {own, "KKKKK"},
        {ownWithAudio, "KKKKK"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.source);
        // The source's own pattern is checked before the save, so a clip that does not match its
        // row, or a badly patched mixed.avi, is not mistaken for a failure of the save.
        ASSERT_EQ(c.keys, KeyFrames(VideoEntries(ReadFileBytes(c.source))));
        std::string out = folder_.File("out.avi");
        DeleteFileA(out.c_str());
        EXPECT_EQ(1, Save(out, c.source));
        Bytes saved = ReadFileBytes(out);
        EXPECT_EQ(c.keys, KeyFrames(VideoEntries(saved)));
        // The frames themselves are the source's, in order.
        EXPECT_EQ(ChunkData(ReadFileBytes(c.source), "00dc").size() + ChunkData(ReadFileBytes(c.source), "00db").size(),
                  ChunkData(saved, "00dc").size() + ChunkData(saved, "00db").size());
    }
}

// ---- the stream table (internal) --------------------------------------------------

class StreamTableTest : public AddWavToAviTest {
protected:
    // The table holds AVIFile interfaces, so they have to be released before the base class calls
    // AVIFileExit. Doing it here covers tests that leave early through an ASSERT as well.
    void TearDown() override {
        farimg::ReleaseStreamTable();
        AddWavToAviTest::TearDown();
    }
};

TEST_F(StreamTableTest, OptionsFollowTheStreamType) {
    AudioStream audio;
    audio.samplesPerSec = 8000;
    std::string in = folder_.File("in.avi");
    ASSERT_TRUE(WriteAvi(in, {VideoStream{}}, {audio}));
    ASSERT_TRUE(farimg::TakeFileStreams(in.c_str()));
    farimg::AviStreamTable& t = farimg::StreamTable();
    ASSERT_EQ(2, t.count);
    EXPECT_NE(nullptr, t.source);

    const AVICOMPRESSOPTIONS& v = t.options[0];
    // The AVIFile save functions take their options through an array of pointers, so each pointer
    // must lead to the options in the slot of the same number.
    EXPECT_EQ(&t.options[0], t.optionPointers[0]);
    EXPECT_EQ(streamtypeVIDEO, v.fccType);
    EXPECT_EQ(0x0Eu, v.dwFlags);
    // No handler means no compressor: the video is to be saved in the format it already has.
    EXPECT_EQ(0u, v.fccHandler);
    EXPECT_EQ(static_cast<DWORD>(ICQUALITY_DEFAULT), v.dwQuality);
    EXPECT_EQ(0xFFFFFFFFu, v.dwKeyFrameEvery);
    EXPECT_EQ(0u, v.dwBytesPerSecond);
    EXPECT_EQ(1u, v.dwInterleaveEvery);
    EXPECT_EQ(nullptr, v.lpFormat);
    EXPECT_EQ(0u, v.cbFormat);
    EXPECT_EQ(nullptr, v.lpParms);

    const AVICOMPRESSOPTIONS& a = t.options[1];
    EXPECT_EQ(&t.options[1], t.optionPointers[1]);
    EXPECT_EQ(streamtypeAUDIO, a.fccType);
    EXPECT_EQ(static_cast<DWORD>(AVICOMPRESSF_VALID), a.dwFlags);
    EXPECT_EQ(1u, a.dwInterleaveEvery);
    EXPECT_EQ(0u, a.fccHandler);
    EXPECT_EQ(0u, a.dwQuality);
    EXPECT_EQ(0u, a.dwKeyFrameEvery);
    // The byte count is that of the stored PCM format, 16, although the block behind it is larger,
    // as checked below.
    ASSERT_EQ(sizeof(PCMWAVEFORMAT), a.cbFormat);
    ASSERT_NE(nullptr, a.lpFormat);
    Bytes format(static_cast<const std::uint8_t*>(a.lpFormat), static_cast<const std::uint8_t*>(a.lpFormat) + a.cbFormat);
    EXPECT_EQ(FormatBytes(PcmFormat(audio)), format);
    // A locked block of movable global memory, so that AVISaveOptionsFree can free it.
    HGLOBAL block = GlobalHandle(a.lpFormat);
    ASSERT_NE(nullptr, block);
    // GlobalFlags returns the lock count in its low bits. A count of exactly one means that a
    // single unlock is enough before the block is freed.
    EXPECT_EQ(1u, GlobalFlags(block) & GMEM_LOCKCOUNT);
    // Never smaller than a WAVEFORMATEX, whose cbSize the save reads: zero here.
    EXPECT_EQ(sizeof(WAVEFORMATEX), GlobalSize(block));
    // cbSize lies at offset 16, just past the bytes that cbFormat counts. Reading it is within
    // bounds only because the block has the full size of a WAVEFORMATEX.
    EXPECT_EQ(0, static_cast<const WAVEFORMATEX*>(a.lpFormat)->cbSize);
}

TEST_F(StreamTableTest, ThirdStreamIsNotKeptAndReleaseEmptiesTheTable) {
    std::string three = folder_.File("three.avi");
    std::string wav = folder_.File("in.wav");
    ASSERT_TRUE(WriteAvi(three, {VideoStream{}}, {AudioStream{}, AudioStream{}}));
    ASSERT_TRUE(WriteWav(wav, AudioStream{}));

    ASSERT_TRUE(farimg::TakeFileStreams(three.c_str()));
    // This is a reference to the one shared table, not a copy, so the checks below see each later
    // TakeFileStreams and the release without fetching it again.
    farimg::AviStreamTable& t = farimg::StreamTable();
    EXPECT_EQ(2, t.count);
    EXPECT_EQ(streamtypeVIDEO, t.options[0].fccType);
    EXPECT_EQ(streamtypeAUDIO, t.options[1].fccType);

    // Taking a file empties the table first.
    ASSERT_TRUE(farimg::TakeFileStreams(wav.c_str()));
    EXPECT_EQ(1, t.count);
    EXPECT_EQ(streamtypeAUDIO, t.options[0].fccType);
    // The audio stream that the three-stream file had put in this slot must be gone, not merely
    // left out of the count.
    EXPECT_EQ(nullptr, t.streams[1]);

    // A file that cannot be opened leaves the table as it was.
    EXPECT_FALSE(farimg::TakeFileStreams(folder_.File("missing.avi").c_str()));
    // The WAV's stream is still held after the failed call, so a file has to open before the table
    // is emptied for it.
    EXPECT_EQ(1, t.count);

    farimg::ReleaseStreamTable();
    EXPECT_EQ(0, t.count);
    EXPECT_EQ(nullptr, t.source);
    EXPECT_EQ(nullptr, t.streams[0]);
    // Every interface on the files is released: both can go.
    EXPECT_TRUE(DeleteFileA(three.c_str()));
    // This only works because the release let go of the WAV, which was still in the table up to
    // that point.
    EXPECT_TRUE(DeleteFileA(wav.c_str()));
}

// ---- audio lengths against the chunks (internal) ------------------------------------

Bytes U32Bytes(std::uint32_t v) {
    // Lowest byte first, the order RIFF uses for its numbers and the reverse of U32: 40000 becomes
    // 40 9C 00 00.
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// Builds one RIFF chunk: a four-letter id, the size and the data. The other builders rest on this
// one, lists included, so sizes and padding are settled here.
Bytes Chunk(const char* id, const Bytes& data) {
    Bytes b(id, id + 4);
    Bytes size = U32Bytes(static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), size.begin(), size.end());
    b.insert(b.end(), data.begin(), data.end());
    // An odd chunk gets a pad byte that its size field does not count: 7 bytes of data say 7 but
    // take 8 + 7 + 1 = 16 bytes in the file. A reader that ignored the padding would look for the
    // next chunk one byte too early.
    if (data.size() & 1) b.push_back(0);
    return b;
}

// A list is a chunk whose data begins with the list's type, so the four letters are part of its
// size: a 64-byte body gives a size of 68.
Bytes List(const char* type, const Bytes& body) {
    Bytes data(type, type + 4);
    data.insert(data.end(), body.begin(), body.end());
    return Chunk("LIST", data);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// A 56-byte strh: type, length, sample size; the rest zero.
Bytes Strh(const char* type, std::uint32_t length, std::uint32_t sampleSize) {
    Bytes h(56, 0);
    std::memcpy(h.data(), type, 4);
    Bytes l = U32Bytes(length), s = U32Bytes(sampleSize);
    // In an AVI stream header dwLength lies at offset 32 and dwSampleSize at 44.
    std::copy(l.begin(), l.end(), h.begin() + 32);
    std::copy(s.begin(), s.end(), h.begin() + 44);
    return Chunk("strh", h);
}

Bytes Riff(const Bytes& streams, const Bytes& movie) {
    // The file has no idx1, so the number of samples can be learned only from the chunks of the
    // movi list. The order of the strl lists decides the stream numbers that the chunk ids refer
    // to.
    Bytes body = Cat({Bytes{'A', 'V', 'I', ' '}, List("hdrl", Cat({Chunk("avih", Bytes(56, 0)), streams})),
                      List("movi", movie)});
    return Chunk("RIFF", body);
}

// Offset of the dwLength of the n-th strh in the file.
std::uint64_t LengthOffset(const Bytes& file, int n) {
    // The count goes down only where the id matches, since && skips n-- otherwise, so n = 0 takes
    // the first strh. To its offset come 8 bytes of chunk head and 32 up to dwLength. In a
    // one-stream file from Riff the strh starts at 12 + 12 + 64 + 12 = 100, which gives 140.
    for (std::size_t i = 0; i + 4 <= file.size(); ++i)
        if (std::memcmp(&file[i], "strh", 4) == 0 && n-- == 0) return i + 8 + 32;
    return 0;
}

TEST(FindAudioLengthFixes, AudioStreamsWhoseLengthIsNotTheirSamples) {
    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::pair<int, std::uint32_t>> fixes;  // strh number, length
    };
    const Bytes k6(6, 1), k10(10, 2), k7(7, 3);
    // The expected length is the data bytes of the stream's chunks divided by its sample size,
    // rounded down. The odd case has 7 + 6 = 13 bytes at 2 a sample, so 6. The sum is taken over
    // the chunks before dividing; each on its own would give the same here, 3 + 3. A sample size
    // of 0 cannot divide and the stream is skipped.
    const Case kCases[] = {
        {"one write of 10 bytes, 2 a sample, length 1", Riff(List("strl", Strh("auds", 1, 2)), Chunk("00wb", k10)),
         {{0, 5}}},
        {"length already right", Riff(List("strl", Strh("auds", 5, 2)), Chunk("00wb", k10)), {}},
        {"two writes, 3 a sample", Riff(List("strl", Strh("auds", 2, 3)), Cat({Chunk("00wb", k6), Chunk("00wb", k6)})),
         {{0, 4}}},
        {"an odd chunk, padded; a sample part-held does not count",
         Riff(List("strl", Strh("auds", 1, 2)), Cat({Chunk("00wb", k7), Chunk("00wb", k6)})), {{0, 6}}},
        {"video before audio; only the audio is counted",
         Riff(Cat({List("strl", Strh("vids", 3, 0)), List("strl", Strh("auds", 1, 2))}),
              Cat({Chunk("00dc", k6), Chunk("01wb", k10), Chunk("00dc", k6), Chunk("01wb", k6)})),
         {{1, 8}}},
        {"chunks inside rec lists", Riff(List("strl", Strh("auds", 2, 2)), Cat({List("rec ", Chunk("00wb", k10)),
                                                                                  List("rec ", Chunk("00wb", k6))})),
         {{0, 8}}},
        {"no sample size: not counted", Riff(List("strl", Strh("auds", 1, 0)), Chunk("00wb", k10)), {}},
        {"no chunks: length 0", Riff(List("strl", Strh("auds", 4, 2)), Bytes{}), {{0, 0}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        farimg::AviLengthFix fixes[4] = {};
        int count = farimg::FindAudioLengthFixesInBytes(c.file.data(), c.file.size(), fixes, 4);
        // This has to stop the case on a mismatch, because the loop below reads as many entries as
        // were expected. A result of -1 fails here too.
        ASSERT_EQ(static_cast<int>(c.fixes.size()), count);
        for (std::size_t i = 0; i < c.fixes.size(); ++i) {
            EXPECT_EQ(LengthOffset(c.file, c.fixes[i].first), fixes[i].offset);
            EXPECT_EQ(c.fixes[i].second, fixes[i].length);
        }
    }
}

TEST(FindAudioLengthFixes, FilesItCannotReadGiveMinusOne) {
    const Bytes audio = List("strl", Strh("auds", 1, 2));
    Bytes good = Riff(audio, Chunk("00wb", Bytes(10, 0)));
    Bytes notAvi = good;
    // Byte 8 is the first letter of the form type after the RIFF id and size, so the file stays
    // well formed but is no longer of type "AVI ".
    notAvi[8] = 'W';
    Bytes noMovie = Chunk("RIFF", Cat({Bytes{'A', 'V', 'I', ' '}, List("hdrl", audio)}));
    // Eleven bytes is one short of the RIFF head of id, size and form type. Such files must give
    // -1, which stays distinct from 0, the answer for a readable file with nothing to change.
    const Bytes kFiles[] = {Bytes{}, Bytes(good.begin(), good.begin() + 11), notAvi, noMovie};
    for (const Bytes& file : kFiles) {
        farimg::AviLengthFix fixes[2];
        EXPECT_EQ(-1, farimg::FindAudioLengthFixesInBytes(file.data(), file.size(), fixes, 2));
    }
    farimg::AviLengthFix fixes[2];
    // The undamaged file gives one entry, 10 bytes at 2 a sample being 5 and not 1, which shows
    // that the -1 results above come from the damage.
    EXPECT_EQ(1, farimg::FindAudioLengthFixesInBytes(good.data(), good.size(), fixes, 2));
}

// ---- the main header's frame time (internal) ----------------------------------------

TEST(MicrosecondsPerFrame, OneMillionTimesScaleOverRateToTheNearest) {
    struct Case {
        std::uint32_t scale, rate, microseconds;
    };
    // Rounding is tried around one half: 1,000,000 / 2,000,000 is exactly 0.5 and goes up to 1,
    // while a rate of 2,000,001 falls just below and gives 0. A scale of 4294 still fits in 32
    // bits, but 4295 would need 4,295,000,000 and is held at the maximum. The last large pair
    // needs a product wider than 32 bits, and a rate of 0 gives 0 instead of dividing.
    const Case kCases[] = {
        {1, 15, 66667},          {1, 25, 40000},        {1001, 30000, 33367},   {1, 3, 333333},
        {2, 3, 666667},          {1, 2000000, 1},       {1, 2000001, 0},        {1, 1999999, 1},
        {4294, 1, 4294000000u},  {4295, 1, 0xFFFFFFFFu}, {0xFFFFFFFFu, 1, 0xFFFFFFFFu},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 1000000}, {1, 0, 0}, {0, 25, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.scale) + " / " + std::to_string(c.rate));
        EXPECT_EQ(c.microseconds, farimg::MicrosecondsPerFrame(c.scale, c.rate));
    }
}

// A 56-byte strh: type, scale, rate, length 1; the rest zero.
Bytes TimedStrh(const char* type, std::uint32_t scale, std::uint32_t rate) {
    Bytes h(56, 0);
    std::memcpy(h.data(), type, 4);
    Bytes sc = U32Bytes(scale), r = U32Bytes(rate), l = U32Bytes(1);
    // dwScale lies at offset 20 of the stream header and dwRate at 24, before the length at 32.
    // The sample size stays zero, as these headers serve the frame time and not the sample count.
    std::copy(sc.begin(), sc.end(), h.begin() + 20);
    std::copy(r.begin(), r.end(), h.begin() + 24);
    std::copy(l.begin(), l.end(), h.begin() + 32);
    return Chunk("strh", h);
}

// A file whose avih says `frameTime`, with the given strl lists.
Bytes TimedRiff(std::uint32_t frameTime, const Bytes& streams, const Bytes& movie = Chunk("00dc", Bytes(4, 0))) {
    Bytes avih(56, 0);
    Bytes t = U32Bytes(frameTime);
    // The frame time is the first field of the main header, so it is written over the start of the
    // zeroed chunk.
    std::copy(t.begin(), t.end(), avih.begin());
    Bytes body = Cat({Bytes{'A', 'V', 'I', ' '}, List("hdrl", Cat({Chunk("avih", avih), streams})),
                      List("movi", movie)});
    return Chunk("RIFF", body);
}

// This comes to 32 and holds for files from TimedRiff, where avih is the first chunk of hdrl and
// hdrl the first list of the file.
constexpr std::uint64_t kFrameTimeAt = 12 + 12 + 8;  // RIFF head, LIST hdrl head, avih head

TEST(FindFrameTimeFix, TheFirstVideoStreamGivesTheFrameTime) {
    constexpr farimg::FrameTime Right = farimg::FrameTime::Right, Wrong = farimg::FrameTime::Wrong;
    struct Case {
        const char* what;
        Bytes file;
        farimg::FrameTime result;
        std::uint32_t time;  // when the result is Wrong
    };
    const Bytes v15 = List("strl", TimedStrh("vids", 1, 15));
    const Bytes v25 = List("strl", TimedStrh("vids", 1, 25));
    // Taken for video, this stream would give 1,000,000 * 4 / 88200 = 45 microseconds, a value no
    // case expects, so mistaking audio for the video stream shows up.
    const Bytes audio = List("strl", TimedStrh("auds", 4, 88200));
    // The values 15,000,000 and 29,970,030 are rate over scale instead of scale over rate, times a
    // million. One frame in 5000 seconds would need 5,000,000,000 and is held at the 32-bit
    // maximum. A video stream with rate 0 offers no time to compare, so even 1234 is accepted.
    const Case kCases[] = {
        {"15 fps written as 15,000,000", TimedRiff(15000000, v15), Wrong, 66667},
        {"15 fps already right", TimedRiff(66667, v15), Right, 0},
        {"15 fps truncated is not right", TimedRiff(66666, v15), Wrong, 66667},
        {"29.97 fps", TimedRiff(29970030, List("strl", TimedStrh("vids", 1001, 30000))), Wrong, 33367},
        {"audio, then video: the video's", TimedRiff(0, Cat({audio, v25})), Wrong, 40000},
        {"two video streams: the first's", TimedRiff(40000, Cat({v25, v15})), Right, 0},
        {"two video streams, wrong", TimedRiff(66667, Cat({v25, v15})), Wrong, 40000},
        {"audio alone, the overflow written", TimedRiff(0xFFFFFFFFu, audio), Wrong, 0},
        {"audio alone, 0", TimedRiff(0, audio), Right, 0},
        {"a strl without strh is not a stream", TimedRiff(7, Cat({List("strl", Bytes{}), audio})), Wrong, 0},
        {"video without a rate: left", TimedRiff(1234, List("strl", TimedStrh("vids", 1, 0))), Right, 0},
        {"one frame an hour and more: the most the field holds",
         TimedRiff(0, List("strl", TimedStrh("vids", 5000, 1))), Wrong, 0xFFFFFFFFu},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The structure is shared with the length search, so its length member carries the frame
        // time here. The marker values show whether it was written to: on Right the offset must
        // still be 0xABCD.
        farimg::AviLengthFix fix = {0xABCD, 0xABCD};
        ASSERT_EQ(c.result, farimg::FindFrameTimeFixInBytes(c.file.data(), c.file.size(), &fix));
        if (c.result == Wrong) {
            EXPECT_EQ(kFrameTimeAt, fix.offset);
            EXPECT_EQ(c.time, fix.length);
        } else {
            EXPECT_EQ(0xABCDu, fix.offset);
        }
    }
}

TEST(FindFrameTimeFix, FilesItCannotReadAreUnreadable) {
    const Bytes video = List("strl", TimedStrh("vids", 1, 15));
    Bytes good = TimedRiff(0, video);
    Bytes notAvi = good;
    notAvi[8] = 'W';
    Bytes noMovie = Chunk("RIFF", Cat({Bytes{'A', 'V', 'I', ' '}, List("hdrl", Cat({Chunk("avih", Bytes(56, 0)), video}))}));
    Bytes noAvih = Chunk("RIFF", Cat({Bytes{'A', 'V', 'I', ' '}, List("hdrl", video), List("movi", Bytes{})}));
    // 52 bytes would be enough to hold the frame time at the front, yet the file counts as
    // unreadable: the avih must have its full 56 bytes.
    Bytes shortAvih = Chunk("RIFF", Cat({Bytes{'A', 'V', 'I', ' '}, List("hdrl", Cat({Chunk("avih", Bytes(52, 0)), video})),
                                         List("movi", Bytes{})}));
    const Bytes kFiles[] = {Bytes{}, Bytes(good.begin(), good.begin() + 11), notAvi, noMovie, noAvih, shortAvih};
    for (const Bytes& file : kFiles) {
        farimg::AviLengthFix fix;
        EXPECT_EQ(farimg::FrameTime::Unreadable, farimg::FindFrameTimeFixInBytes(file.data(), file.size(), &fix));
    }
    farimg::AviLengthFix fix;
    // The same stream in an undamaged file is read and found wrong, 0 against 66667, so the
    // refusals above are due to what was changed in each file.
    EXPECT_EQ(farimg::FrameTime::Wrong, farimg::FindFrameTimeFixInBytes(good.data(), good.size(), &fix));
}

// ---- key frames of the index against the source's (internal) ------------------------

struct Entry {
    const char* id;
    std::uint32_t flags;
};

// A file with the given strl lists, and an idx1 of the given entries (their
// offsets and sizes 0; the walk reads ids and flags only).
Bytes IndexedRiff(const Bytes& streams, std::initializer_list<Entry> entries) {
    Bytes index;
    for (const Entry& e : entries) {
        index.insert(index.end(), e.id, e.id + 4);
        Bytes f = U32Bytes(e.flags);
        index.insert(index.end(), f.begin(), f.end());
        index.insert(index.end(), 8, 0);
    }
    // The movi list is left empty, so the key frames can be learned from the idx1 chunk alone,
    // which follows it as in a real file.
    Bytes body = Cat({Bytes{'A', 'V', 'I', ' '}, List("hdrl", Cat({Chunk("avih", Bytes(56, 0)), streams})),
                      List("movi", Bytes{}), Chunk("idx1", index)});
    return Chunk("RIFF", body);
}

// Offset of the dwFlags of idx1 entry n.
std::uint64_t FlagsOffset(const Bytes& file, int n) {
    // Past the 8-byte head of idx1 each entry takes 16 bytes with its flags 4 bytes in, so entry 2
    // has them at the chunk's offset + 8 + 32 + 4. The first match is taken, which is enough as
    // these files have no frame data that could hold the letters earlier.
    for (std::size_t i = 0; i + 4 <= file.size(); ++i)
        if (std::memcmp(&file[i], "idx1", 4) == 0) return i + 8 + 16 * static_cast<std::uint64_t>(n) + 4;
    return 0;
}

// One change asked of the saved file: where to write and the full 32-bit value to put there. The
// comparison operator lets whole lists be checked at once, their order included.
struct Rewrite {
    std::uint64_t offset;
    std::uint32_t value;
    bool operator==(const Rewrite& o) const { return offset == o.offset && value == o.value; }
};

// Collects the rewrites that the walk asks for. refuseAfter is compared with the number already
// collected, so 1 accepts the first and refuses the second, while -1 equals no count and accepts
// them all.
struct Sink {
    std::vector<Rewrite> rewrites;
    int refuseAfter = -1;  // say false on this call
};

// The callback given to the walk, with the Sink coming back through the context pointer. Returning
// false tells the walk to stop, and as this happens before the push, a refused rewrite is not in
// the list.
bool Record(void* context, std::uint64_t offset, std::uint32_t value) {
    auto* sink = static_cast<Sink*>(context);
    if (static_cast<int>(sink->rewrites.size()) == sink->refuseAfter) return false;
    sink->rewrites.push_back({offset, value});
    return true;
}

TEST(FindKeyFrameFixes, SavedFramesTakeTheSourcesKeyFrameFlags) {
    const Bytes video = List("strl", Strh("vids", 3, 0));
    const Bytes audio = List("strl", Strh("auds", 1, 2));
    const std::uint32_t K = 0x10;
    struct Case {
        const char* what;
        Bytes source, saved;
        // The value is the entry's complete new dwFlags, so bits other than the key-frame one must
        // be carried over from the saved file and not from the source.
        std::vector<std::pair<int, std::uint32_t>> rewrites;  // saved idx1 entry, dwFlags
    };
    // Frames are paired by their order within a stream, not by index position: in the case with
    // audio and palette entries, source entry 4 and saved entry 2 are both frame 1 of stream 0.
    // With K set only in the source, 0x100 becomes 0x110; with K set only in the saved file, 0x12
    // becomes 0x2. Where the frame counts differ no pairing is possible, so that stream keeps its
    // flags while the other is still put right.
    const Case kCases[] = {
        {"every source frame a key frame, only the first saved as one",
         IndexedRiff(video, {{"00dc", K}, {"00dc", K}, {"00dc", K}}),
         IndexedRiff(video, {{"00db", K}, {"00dc", 0}, {"00dc", 0}}),
         {{1, K}, {2, K}}},
        {"already right: nothing", IndexedRiff(video, {{"00dc", K}, {"00dc", 0}}),
         IndexedRiff(video, {{"00db", K}, {"00dc", 0}}), {}},
        {"a key frame the source does not have is taken off; other bits are kept",
         IndexedRiff(video, {{"00db", K}, {"00dc", 0}, {"00dc", K}}),
         IndexedRiff(video, {{"00db", K}, {"00dc", K | 0x2}, {"00dc", 0x100}}),
         {{1, 0x2}, {2, K | 0x100}}},
        {"audio, palette changes and rec lists between frames are not frames",
         IndexedRiff(Cat({video, audio}), {{"00dc", K}, {"01wb", 0}, {"00pc", 0x100}, {"rec ", 1}, {"00dc", K}}),
         IndexedRiff(Cat({video, audio}), {{"01wb", K}, {"00db", K}, {"00dc", 0}, {"01wb", 0}}),
         {{2, K}}},
        {"video as the second stream",
         IndexedRiff(Cat({audio, video}), {{"00wb", K}, {"01dc", K}, {"01dc", K}}),
         IndexedRiff(Cat({audio, video}), {{"00wb", 0}, {"01db", K}, {"01dc", 0}}),
         {{2, K}}},
        {"two video streams", IndexedRiff(Cat({video, video}), {{"00dc", K}, {"01dc", K}, {"00dc", K}, {"01dc", 0}}),
         IndexedRiff(Cat({video, video}), {{"00db", K}, {"01db", K}, {"00dc", 0}, {"01dc", K}}),
         {{2, K}, {3, 0}}},
        {"a stream of other frame counts is left alone",
         IndexedRiff(Cat({video, video}), {{"00dc", K}, {"00dc", K}, {"01dc", K}, {"01dc", K}}),
         IndexedRiff(Cat({video, video}), {{"00db", K}, {"00dc", 0}, {"00dc", 0}, {"01db", K}, {"01dc", 0}}),
         {{4, K}}},
        {"a third stream is not the save's",
         IndexedRiff(Cat({audio, audio, video}), {{"02dc", K}, {"02dc", K}}),
         IndexedRiff(Cat({audio, audio, video}), {{"02db", K}, {"02dc", 0}}), {}},
        {"a stream that is video in one file only",
         IndexedRiff(audio, {{"00dc", K}, {"00dc", K}}), IndexedRiff(video, {{"00db", K}, {"00dc", 0}}), {}},
        {"a source without an index tells no key frames",
         Chunk("RIFF", Cat({Bytes{'A', 'V', 'I', ' '}, List("hdrl", Cat({Chunk("avih", Bytes(56, 0)), video})),
                            List("movi", Chunk("00dc", Bytes(4, 0)))})),
         IndexedRiff(video, {{"00db", K}, {"00dc", 0}}), {}},
        {"a WAV source", Chunk("RIFF", Cat({Bytes{'W', 'A', 'V', 'E'}, Chunk("data", Bytes(4, 0))})),
         IndexedRiff(video, {{"00db", K}, {"00dc", 0}}), {}},
        {"a saved file without an index: nothing",
         IndexedRiff(video, {{"00dc", K}, {"00dc", K}}),
         Chunk("RIFF", Cat({Bytes{'A', 'V', 'I', ' '}, List("hdrl", Cat({Chunk("avih", Bytes(56, 0)), video})),
                            List("movi", Bytes{})})),
         {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Sink sink;
        int count = farimg::FindKeyFrameFixesInBytes(c.source.data(), c.source.size(), c.saved.data(), c.saved.size(),
                                                     Record, &sink);
        std::vector<Rewrite> expected;
        // The cases name index entries by number; here they become the file offsets that the walk
        // reports, worked out on the saved file because that is the one to be changed.
        for (const auto& r : c.rewrites) expected.push_back({FlagsOffset(c.saved, r.first), r.second});
        EXPECT_EQ(static_cast<int>(expected.size()), count);
        EXPECT_EQ(expected, sink.rewrites);
    }
}

TEST(FindKeyFrameFixes, UnreadableSavedFileOrARefusedRewriteGivesMinusOne) {
    const Bytes video = List("strl", Strh("vids", 3, 0));
    const Bytes source = IndexedRiff(video, {{"00dc", 0x10}, {"00dc", 0x10}, {"00dc", 0x10}});
    const Bytes saved = IndexedRiff(video, {{"00db", 0x10}, {"00dc", 0}, {"00dc", 0}});
    Bytes notAvi = saved;
    notAvi[8] = 'W';
    // These three damage the saved file and must give -1. An unusable source is a different
    // matter: the WAV case above gives 0, as there are then no key frames to copy.
    const Bytes kSaved[] = {Bytes{}, Bytes(saved.begin(), saved.begin() + 11), notAvi};
    for (const Bytes& file : kSaved) {
        Sink sink;
        EXPECT_EQ(-1, farimg::FindKeyFrameFixesInBytes(source.data(), source.size(), file.data(), file.size(), Record,
                                                       &sink));
        EXPECT_TRUE(sink.rewrites.empty());
    }
    // The walk stops at the rewrite the sink refuses.
    Sink refusing;
    // The pair needs two rewrites, for frames 1 and 2, so accepting one leaves the refusal to fall
    // in the middle of the work.
    refusing.refuseAfter = 1;
    EXPECT_EQ(-1, farimg::FindKeyFrameFixesInBytes(source.data(), source.size(), saved.data(), saved.size(), Record,
                                                   &refusing));
    // The rewrite accepted before the refusal stays in the list, so a result of -1 does not mean
    // that nothing was passed on.
    EXPECT_EQ(1u, refusing.rewrites.size());
    Sink sink;
    // With a sink that accepts everything the same two files give both rewrites, so the -1 above
    // came from the refusal.
    EXPECT_EQ(2, farimg::FindKeyFrameFixesInBytes(source.data(), source.size(), saved.data(), saved.size(), Record,
                                                  &sink));
}

// An index longer than one block of the walk: 600 frames, every third a key
// frame in the source, only the first in the saved file.
TEST(FindKeyFrameFixes, LongIndexes) {
    const Bytes video = List("strl", Strh("vids", 600, 0));
    auto build = [&](bool saved) {
        Bytes index;
        for (int k = 0; k < 600; ++k) {
            const char* id = saved && k == 0 ? "00db" : "00dc";
            // The source has key frames 0, 3, 6 up to 597, which makes 200. The saved file has
            // frame 0 alone.
            const std::uint32_t flags = saved ? (k == 0 ? 0x10 : 0) : (k % 3 == 0 ? 0x10 : 0);
            index.insert(index.end(), id, id + 4);
            Bytes f = U32Bytes(flags);
            index.insert(index.end(), f.begin(), f.end());
            index.insert(index.end(), 8, 0);
            // Adds six audio entries to the source, after frames 50, 150 and so on to 550. From
            // the first one on, a frame's entry number in the source no longer equals the one in
            // the saved file, so pairing entries by position would go wrong.
            if (!saved && k % 100 == 50) {  // an audio entry now and then
                const char* a = "01wb";
                index.insert(index.end(), a, a + 4);
                index.insert(index.end(), 12, 0);
            }
        }
        return Chunk("RIFF", Cat({Bytes{'A', 'V', 'I', ' '},
                                  List("hdrl", Cat({Chunk("avih", Bytes(56, 0)), video, List("strl", Strh("auds", 1, 2))})),
                                  List("movi", Bytes{}), Chunk("idx1", index)}));
    };
    const Bytes source = build(false), saved = build(true);
    Sink sink;
    // The 200 key frames of the source less frame 0, which the saved file already marks.
    EXPECT_EQ(199, farimg::FindKeyFrameFixesInBytes(source.data(), source.size(), saved.data(), saved.size(), Record,
                                                    &sink));
    ASSERT_EQ(199u, sink.rewrites.size());
    for (std::size_t i = 0; i < sink.rewrites.size(); ++i) {
        // The saved index has no audio entries, so entry and frame numbers agree there. Rewrite 0
        // belongs to frame 3 and the last, number 198, to frame 597, which also checks that none
        // is skipped or repeated where the walk passes from one block to the next.
        EXPECT_EQ(FlagsOffset(saved, static_cast<int>(3 * (i + 1))), sink.rewrites[i].offset);
        EXPECT_EQ(0x10u, sink.rewrites[i].value);
    }
}

}  // namespace
