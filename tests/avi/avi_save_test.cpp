// addWAVtoAVI and its stream table: the first two streams of a WAV or AVI file
// saved into a new AVI file, video without a compressor, audio in its own format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "avi/avi_fixtures.h"
#include "avi/avi_save.h"
#include "avi/avi_save_length.h"
#include "support/library.h"
#include "support/temp_folder.h"

namespace {

using namespace farimg_test;

Bytes FormatBytes(const WAVEFORMATEX& f) {
    Bytes b(sizeof(PCMWAVEFORMAT));
    std::memcpy(b.data(), &f, b.size());
    return b;
}

// The saved audio stream holds the fixture's samples in its own format.
void ExpectAudioSaved(const std::string& path, const StreamContents& saved, const char* chunkId,
                      const AudioStream& audio) {
    EXPECT_EQ(streamtypeAUDIO, saved.type);
    // Wine's save writes the format as an 18-byte WAVEFORMATEX: the 16 bytes of
    // the PCM format, then a cbSize that must read 0.
    Bytes pcm = FormatBytes(PcmFormat(audio));
    ASSERT_GE(saved.format.size(), pcm.size());
    EXPECT_EQ(pcm, Bytes(saved.format.begin(), saved.format.begin() + static_cast<std::ptrdiff_t>(pcm.size())));
    if (saved.format.size() > pcm.size()) {
        EXPECT_EQ(Bytes(2, 0), Bytes(saved.format.begin() + static_cast<std::ptrdiff_t>(pcm.size()), saved.format.end()));
    }
    // The samples as they lie in the file's chunks, and as AVIStreamRead gives
    // them over the stream's length.
    EXPECT_EQ(PcmSamples(audio), ChunkData(ReadFileBytes(path), chunkId));
    EXPECT_EQ(static_cast<LONG>(audio.samples), saved.length);
    EXPECT_EQ(PcmSamples(audio), saved.data);
}

class AddWavToAviTest : public ::testing::Test {
protected:
    void SetUp() override { AVIFileInit(); }
    void TearDown() override { AVIFileExit(); }

    int Save(const std::string& out, const std::string& in) {
        return FARIMG(addWAVtoAVI)(out.c_str(), in.c_str());
    }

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
    std::vector<StreamContents> source = Streams(in);
    std::vector<StreamContents> saved = Streams(out);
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
    EXPECT_TRUE(ChunkData(ReadFileBytes(out), "02wb").empty());
}

TEST_F(AddWavToAviTest, UnreadableSourceLeavesTheDestinationAlone) {
    std::string out = folder_.File("out.avi");
    const Bytes kMarker = {'k', 'e', 'e', 'p'};
    ASSERT_TRUE(WriteFileBytes(out, kMarker));
    std::string text = folder_.File("text.wav");
    ASSERT_TRUE(WriteFileBytes(text, {'n', 'o', 'p', 'e'}));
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

TEST_F(AddWavToAviTest, SecondCallStartsFromAnEmptyTable) {
    std::string three = folder_.File("three.avi");
    std::string wav = folder_.File("in.wav");
    ASSERT_TRUE(WriteAvi(three, {VideoStream{}, VideoStream{}}, {AudioStream{}}));
    ASSERT_TRUE(WriteWav(wav, AudioStream{}));
    EXPECT_EQ(1, Save(folder_.File("first.avi"), three));
    EXPECT_EQ(1, Save(folder_.File("second.avi"), wav));
    std::vector<StreamContents> second = Streams(folder_.File("second.avi"));
    ASSERT_EQ(1u, second.size());
    EXPECT_EQ(streamtypeAUDIO, second[0].type);
    // Nothing of the first call keeps its source open: it can be removed.
    EXPECT_TRUE(DeleteFileA(three.c_str()));
}

// ---- the stream table (internal) --------------------------------------------------

class StreamTableTest : public AddWavToAviTest {
protected:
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
    EXPECT_EQ(&t.options[0], t.optionPointers[0]);
    EXPECT_EQ(streamtypeVIDEO, v.fccType);
    EXPECT_EQ(0x0Eu, v.dwFlags);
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
    ASSERT_EQ(sizeof(PCMWAVEFORMAT), a.cbFormat);
    ASSERT_NE(nullptr, a.lpFormat);
    Bytes format(static_cast<const std::uint8_t*>(a.lpFormat), static_cast<const std::uint8_t*>(a.lpFormat) + a.cbFormat);
    EXPECT_EQ(FormatBytes(PcmFormat(audio)), format);
    // A locked block of movable global memory, so that AVISaveOptionsFree can free it.
    HGLOBAL block = GlobalHandle(a.lpFormat);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(1u, GlobalFlags(block) & GMEM_LOCKCOUNT);
    // Never smaller than a WAVEFORMATEX, whose cbSize the save reads: zero here.
    EXPECT_EQ(sizeof(WAVEFORMATEX), GlobalSize(block));
    EXPECT_EQ(0, static_cast<const WAVEFORMATEX*>(a.lpFormat)->cbSize);
}

TEST_F(StreamTableTest, ThirdStreamIsNotKeptAndReleaseEmptiesTheTable) {
    std::string three = folder_.File("three.avi");
    std::string wav = folder_.File("in.wav");
    ASSERT_TRUE(WriteAvi(three, {VideoStream{}}, {AudioStream{}, AudioStream{}}));
    ASSERT_TRUE(WriteWav(wav, AudioStream{}));

    ASSERT_TRUE(farimg::TakeFileStreams(three.c_str()));
    farimg::AviStreamTable& t = farimg::StreamTable();
    EXPECT_EQ(2, t.count);
    EXPECT_EQ(streamtypeVIDEO, t.options[0].fccType);
    EXPECT_EQ(streamtypeAUDIO, t.options[1].fccType);

    // Taking a file empties the table first.
    ASSERT_TRUE(farimg::TakeFileStreams(wav.c_str()));
    EXPECT_EQ(1, t.count);
    EXPECT_EQ(streamtypeAUDIO, t.options[0].fccType);
    EXPECT_EQ(nullptr, t.streams[1]);

    // A file that cannot be opened leaves the table as it was.
    EXPECT_FALSE(farimg::TakeFileStreams(folder_.File("missing.avi").c_str()));
    EXPECT_EQ(1, t.count);

    farimg::ReleaseStreamTable();
    EXPECT_EQ(0, t.count);
    EXPECT_EQ(nullptr, t.source);
    EXPECT_EQ(nullptr, t.streams[0]);
    // Every interface on the files is released: both can go.
    EXPECT_TRUE(DeleteFileA(three.c_str()));
    EXPECT_TRUE(DeleteFileA(wav.c_str()));
}

// ---- audio lengths against the chunks (internal) ------------------------------------

Bytes U32Bytes(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

Bytes Chunk(const char* id, const Bytes& data) {
    Bytes b(id, id + 4);
    Bytes size = U32Bytes(static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), size.begin(), size.end());
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1) b.push_back(0);
    return b;
}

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
    std::copy(l.begin(), l.end(), h.begin() + 32);
    std::copy(s.begin(), s.end(), h.begin() + 44);
    return Chunk("strh", h);
}

Bytes Riff(const Bytes& streams, const Bytes& movie) {
    Bytes body = Cat({Bytes{'A', 'V', 'I', ' '}, List("hdrl", Cat({Chunk("avih", Bytes(56, 0)), streams})),
                      List("movi", movie)});
    return Chunk("RIFF", body);
}

// Offset of the dwLength of the n-th strh in the file.
std::uint64_t LengthOffset(const Bytes& file, int n) {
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
    notAvi[8] = 'W';
    Bytes noMovie = Chunk("RIFF", Cat({Bytes{'A', 'V', 'I', ' '}, List("hdrl", audio)}));
    const Bytes kFiles[] = {Bytes{}, Bytes(good.begin(), good.begin() + 11), notAvi, noMovie};
    for (const Bytes& file : kFiles) {
        farimg::AviLengthFix fixes[2];
        EXPECT_EQ(-1, farimg::FindAudioLengthFixesInBytes(file.data(), file.size(), fixes, 2));
    }
    farimg::AviLengthFix fixes[2];
    EXPECT_EQ(1, farimg::FindAudioLengthFixesInBytes(good.data(), good.size(), fixes, 2));
}

}  // namespace
