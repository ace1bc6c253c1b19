// What a read leaves inside the library: the animation header, title and
// author, and the step records, through the library's core.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/ani_builder.h"
#include "ani/ani_fixture.h"
#include "ani/ani_walk.h"
#include "ani/frame_cache.h"
#include "farimg.h"

namespace {

using namespace ani_test;

// Writes the bytes as an .ani file and hands back what ReadANI returns for its path. The tests
// expect that to be the number of frames read from the file, repeats included, not the header's
// frame count.
DWORD Read(AniSetting& setting, const Bytes& file, const char* name = "state.ani") {
    std::string path = setting.WriteAni(name, file);
    return ReadANI(0, path.c_str());
}

// Takes the whole fixed-size field and does not stop at a zero byte, because a text that fills it
// has no terminator and leftovers from earlier reads must stay visible.
std::string Title() { return std::string(farimg::AniTitle, farimg::kAniTextSize); }
std::string Author() { return std::string(farimg::AniAuthor, farimg::kAniTextSize); }

TEST(AniText, TitleTakesTheFirst80BytesAndTheWalkGoesOn) {
    AniSetting setting;
    std::string inam;
    // 200 letters overrun the 80-byte field, so 120 bytes must be stepped over before IART can be
    // found.
    for (int i = 0; i < 200; ++i) inam += static_cast<char>('A' + i % 26);
    Bytes file = Riff({List("INFO", {Chunk("INAM", Text(inam)), Chunk("IART", Text("Someone"))}), Anih(1, 1),
                       Fram({Cursor32(0, 0, 10)})});
    ASSERT_EQ(1u, Read(setting, file));
    EXPECT_EQ(inam.substr(0, 80), Title());
    // Only the seven letters of "Someone" are compared, since a short text leaves the rest of the
    // field as it was.
    EXPECT_EQ("Someone", Author().substr(0, 7));
}

TEST(AniText, ShortTextsOverwriteOnlyTheirLengthAndAbsentOnesStay) {
    AniSetting setting;
    // Fills both fields to the last byte, so that whatever the second read leaves alone shows as x
    // or y.
    ASSERT_EQ(1u, Read(setting, Riff({List("INFO", {Chunk("INAM", Text(std::string(80, 'x'))),
                                                    Chunk("IART", Text(std::string(80, 'y')))}),
                                      Anih(1, 1), Fram({Cursor32(0, 0, 11)})})));
    // An odd-sized IART of 5 bytes, then its pad byte, then the frame list.
    ASSERT_EQ(1u, Read(setting, Riff({List("INFO", {Chunk("IART", Text("abcde"))}), Anih(1, 1),
                                      Fram({Cursor32(0, 0, 11)})})));
    EXPECT_EQ(std::string(80, 'x'), Title()) << "a file without INAM keeps the title";
    EXPECT_EQ("abcde" + std::string(75, 'y'), Author()) << "no terminator is added";
}

TEST(AniHeaderRecord, HoldsTheLastHeaderReadAndShortHeadersFillTheirFirstFields) {
    AniSetting setting;
    const Bytes frame = Cursor32(0, 0, 12);
    // The header claims 3 frames but the file holds one: the read gives 1, while the record keeps
    // the header's own 3.
    ASSERT_EQ(1u, Read(setting, Riff({Anih(3, 2, 7, 3), Fram({frame})})));
    EXPECT_EQ(3u, farimg::AniHeader.frameCount);
    EXPECT_EQ(2, farimg::AniHeader.stepCount);
    EXPECT_EQ(7u, farimg::AniHeader.defaultRate);
    EXPECT_EQ(3u, farimg::AniHeader.flags);

    // 12 bytes: header size, frame count, step count.
    ASSERT_EQ(1u, Read(setting, Riff({Chunk("anih", U32s({12, 4, 1})), Fram({frame})})));
    EXPECT_EQ(12u, farimg::AniHeader.headerSize);
    EXPECT_EQ(4u, farimg::AniHeader.frameCount);
    EXPECT_EQ(1, farimg::AniHeader.stepCount);
    EXPECT_EQ(7u, farimg::AniHeader.defaultRate) << "fields beyond a short header keep their values";
    EXPECT_EQ(3u, farimg::AniHeader.flags);
    ASSERT_EQ(1u, farimg::LastAniSteps.count);
    // The step's time comes from the rate kept in the record: 7, left by the read before.
    EXPECT_EQ(7u, farimg::LastAniSteps.steps[0]->displayTime);

    // 44 bytes: the record takes the first 36, the walk steps over the rest.
    AnihFields f;
    f.frames = 5;
    f.steps = 1;
    f.rate = 9;
    ASSERT_EQ(1u, Read(setting, Riff({Chunk("anih", Cat({AnihData(f), U32s({0, 0})})), Fram({frame})})));
    EXPECT_EQ(5u, farimg::AniHeader.frameCount);
    EXPECT_EQ(9u, farimg::AniHeader.defaultRate);
}

// The frame record shown at each step of the last read, and its display time.
struct StepSeen {
    std::uint32_t time;
    int frame;  // index into the frames of the case, -1 for none
};

struct StepCase {
    const char* what;
    std::vector<Bytes> chunks;  // the chunks after the file head
    std::vector<StepSeen> steps;
};

// The two frames must differ in their bytes, because CachedRecordOf tells records apart by content
// alone. They are defined ahead of kStepCases, which copies them when it is initialised.
const Bytes kA = Cursor32(1, 1, 20);
const Bytes kB = Cursor32(2, 2, 21);

// In the first case the rates 5 and 6 cover two of four steps, and the others take the header's
// 10. The sequence 1, 0, 1, 7 gives kB, kA, kB and then nothing, as there is no frame 7. Without a
// sequence, step j shows frame j. In the second-anih case kB is frame 1, so the only new step,
// which wants frame 0, stays empty.
const StepCase kStepCases[] = {
    {"rate shorter than the table, sequence with a missing frame",
     {Anih(2, 4, 10), Chunk("rate", U32s({5, 6})), Chunk("seq ", U32s({1, 0, 1, 7})), Fram({kA, kB})},
     {{5, 1}, {6, 0}, {10, 1}, {10, -1}}},
    {"seq after the frame list moves no frame",
     {Anih(2, 3, 4), Fram({kA, kB}), Chunk("seq ", U32s({1, 1, 0}))},
     {{4, 0}, {4, 1}, {4, -1}}},
    {"rate and seq larger than their tables are clipped",
     {Anih(2, 2), Chunk("rate", U32s({1, 2, 3, 4})), Chunk("seq ", U32s({1, 0, 0, 0})), Fram({kA, kB})},
     {{1, 1}, {2, 0}}},
    {"a second anih makes new tables; frame indices go on",
     {Anih(2, 2, 3), Chunk("rate", U32s({8, 8})), Fram({kA}), Anih(1, 1, 9), Fram({kB})},
     {{9, -1}}},
    {"the same frame twice: both steps show one record",
     {Anih(2, 2), Fram({kA, kA})},
     {{10, 0}, {10, 0}}},
    {"frames before the header are shown by no step", {Fram({kA}), Anih(1, 1, 6)}, {{6, -1}}},
    {"no anih: no steps", {Fram({kA, kB})}, {}},
    {"step count 0: no steps", {Anih(1, 0), Fram({kA})}, {}},
};

// The size is taken once the chunks are appended; it counts the "ACON" type but not the 8 bytes of
// identifier and size before it.
Bytes RiffOf(const std::vector<Bytes>& chunks) {
    Bytes body = Text("ACON");
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    return ChunkSized("RIFF", static_cast<std::uint32_t>(body.size()), body);
}

// Finds the library's own record by content, or null if none matches. Sizes are compared first, so
// memcmp never reads past the end of the shorter frame.
const farimg::IconFrame* CachedRecordOf(const Bytes& frame) {
    for (const farimg::IconFrame* f = farimg::FrameCache; f; f = f->next)
        if (f->chunkSize == frame.size() && std::memcmp(farimg::FrameBytes(f), frame.data(), frame.size()) == 0)
            return f;
    return nullptr;
}

TEST(AniSteps, EachStepShowsTheFrameItsSequenceNamedWhenTheFrameWasRead) {
    AniSetting setting;
    // A read with steps first, so that a case without steps shows it makes none.
    ASSERT_EQ(1u, Read(setting, Riff({Anih(1, 3), Fram({kA})})));
    ASSERT_EQ(3u, farimg::LastAniSteps.count);
    // Indexed by StepSeen::frame: 0 is kA, 1 is kB.
    const Bytes* frames[] = {&kA, &kB};

    for (const StepCase& c : kStepCases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(0u, Read(setting, RiffOf(c.chunks)));
        // Must stop the test on a mismatch, as the loop below indexes the library's steps by the
        // expected count.
        ASSERT_EQ(c.steps.size(), farimg::LastAniSteps.count);
        for (std::size_t j = 0; j < c.steps.size(); ++j) {
            const farimg::AniStep* step = farimg::LastAniSteps.steps[j];
            EXPECT_EQ(c.steps[j].time, step->displayTime) << "step " << j;
            const farimg::IconFrame* expected = c.steps[j].frame < 0 ? nullptr : CachedRecordOf(*frames[c.steps[j].frame]);
            if (c.steps[j].frame >= 0) {
                // Without this, a frame absent from the cache would make the expected pointer null
                // and match an empty step.
                ASSERT_NE(nullptr, expected);
            }
            // Compares addresses, not bytes, so two steps with equal frames must share one record.
            EXPECT_EQ(expected, step->frame) << "step " << j;
        }
    }
}

TEST(AniSteps, ReferenceCountCountsEveryStepEverLinked) {
    AniSetting setting;
    const Bytes frame = Cursor32(3, 3, 22);
    ASSERT_EQ(3u, Read(setting, Riff({Anih(3, 3), Fram({frame, frame, frame})})));
    const farimg::IconFrame* record = CachedRecordOf(frame);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(3, record->referenceCount);
    // The same bytes find the existing record again, so its count goes from 3 to 3 + 2 = 5 and the
    // pointer taken above is still the one to check.
    ASSERT_EQ(2u, Read(setting, Riff({Anih(2, 2), Fram({frame, frame})})));
    EXPECT_EQ(5, record->referenceCount) << "nothing ever subtracts";
}

}  // namespace
