// The bound of the frame cache: at most kFrameCacheBound records, the one met
// least recently leaving first with its cursor handle destroyed, the index still
// finding every record that stays, and no step record left pointing at a record
// that left.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/ani_builder.h"
#include "ani/ani_fixture.h"
#include "ani/ani_walk.h"
#include "ani/frame_cache.h"
#include "ani/icon_frame.h"
#include "farimg.h"

namespace {

using namespace ani_test;
using farimg::IconFrame;
using farimg::kFrameCacheBound;

// A record of its own: 8 bytes whose checksum is `checksum`, told apart from the
// other records of that checksum by `variant` (at most 255 variants).
IconFrame* Record(std::uint32_t checksum, std::uint8_t variant) {
    IconFrame* frame = farimg::NewIconFrame(8);
    std::uint8_t* b = farimg::FrameBytes(frame);
    // The variant and its complement to 255 first, then the rest of the sum.
    std::uint32_t sum = checksum;
    b[0] = variant;
    b[1] = static_cast<std::uint8_t>(255 - variant);
    sum -= 255;
    for (int i = 2; i < 8 && sum; ++i) {
        b[i] = static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
        sum -= b[i];
    }
    frame->chunkSize = 8;
    frame->checksum = farimg::FrameChecksum(b, 8);
    return frame;
}

// A copy of `frame`'s bytes as a new record, as a read would make it.
IconFrame* Probe(const IconFrame* frame) {
    IconFrame* probe = farimg::NewIconFrame(frame->chunkSize);
    std::memcpy(farimg::FrameBytes(probe), farimg::FrameBytes(frame), frame->chunkSize);
    probe->chunkSize = frame->chunkSize;
    probe->checksum = frame->checksum;
    return probe;
}

bool Cached(const IconFrame* frame) {
    IconFrame* probe = Probe(frame);
    bool found = farimg::FindCachedFrame(probe) == frame;
    farimg::FreeIconFrame(probe);
    return found;
}

std::vector<const IconFrame*> CacheList() {
    std::vector<const IconFrame*> list;
    for (const IconFrame* f = farimg::FrameCache; f; f = f->next) list.push_back(f);
    return list;
}

// Fills the cache with records of these tests, each checksum shared by four of
// them (so that the index's probe runs are long), and checks what leaves.
TEST(FrameCacheBound, LeastRecentlyMetLeavesFirstAndTheRestIsFound) {
    farimg::ReleaseAniSteps();
    farimg::BeginFrameRead();
    std::vector<IconFrame*> mine;
    for (std::uint32_t i = 0; i < kFrameCacheBound; ++i) {
        mine.push_back(Record(400 + i / 4, static_cast<std::uint8_t>(i % 4)));
        IconFrame* evicted = farimg::AddCachedFrame(mine.back());
        if (evicted) farimg::RetireFrame(evicted);  // a record of an earlier test
        ASSERT_LE(farimg::CachedFrameCount(), kFrameCacheBound);
    }
    ASSERT_EQ(kFrameCacheBound, farimg::CachedFrameCount());
    ASSERT_EQ(kFrameCacheBound, CacheList().size());
    for (IconFrame* f : mine) ASSERT_TRUE(Cached(f)) << "every record of the full cache is found";

    // Meeting the oldest record again makes it the most recently met: the next
    // records push out the second oldest and those after it, in order.
    ASSERT_TRUE(Cached(mine[0]));
    std::vector<IconFrame*> more;
    for (std::uint32_t i = 0; i < 40; ++i) {
        more.push_back(Record(400 + i / 4, static_cast<std::uint8_t>(4 + i % 4)));
        IconFrame* evicted = farimg::AddCachedFrame(more.back());
        ASSERT_EQ(mine[1 + i], evicted) << i;
        EXPECT_FALSE(farimg::FrameRetired(evicted));
        farimg::RetireFrame(evicted);
        EXPECT_TRUE(farimg::FrameRetired(evicted)) << "met in this read: kept until the read ends";
        EXPECT_EQ(kFrameCacheBound, farimg::CachedFrameCount());
    }
    EXPECT_EQ(kFrameCacheBound, CacheList().size());
    EXPECT_EQ(more.back(), farimg::FrameCache) << "newest first";
    for (IconFrame* f : more) EXPECT_TRUE(Cached(f));
    for (std::uint32_t i = 41; i < kFrameCacheBound; ++i) EXPECT_TRUE(Cached(mine[i])) << i;
    EXPECT_TRUE(Cached(mine[0]));
    // The records that left are found no more (their bytes, in new records).
    for (std::uint32_t i = 1; i <= 40; ++i) {
        IconFrame* again = Record(400 + i / 4, static_cast<std::uint8_t>(i % 4));
        EXPECT_EQ(nullptr, farimg::FindCachedFrame(again)) << i;
        farimg::FreeIconFrame(again);
    }
    farimg::EndFrameRead();
}

// A file of more distinct frames than the cache holds: the steps of the frames
// that left during the read show no frame; the others show their cached record.
// The next reads leave no step pointing at a record that is gone.
TEST(FrameCacheBound, StepsNeverPointAtARecordThatLeft) {
    AniSetting setting;
    const std::uint32_t frames = kFrameCacheBound + 24;
    std::vector<Bytes> bytes;
    for (std::uint32_t i = 0; i < frames; ++i) bytes.push_back(Cat({U32s({0x00020000, 0xCAFE0000 + i}), {7}}));
    std::vector<std::uint32_t> sequence;
    for (std::uint32_t i = 0; i < frames; ++i) sequence.push_back(i);
    Bytes seq = Chunk("seq ", [&] {
        Bytes b;
        for (std::uint32_t s : sequence)
            for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(s >> (8 * k)));
        return b;
    }());
    const Bytes file = Riff({Anih(frames, static_cast<std::int32_t>(frames)), seq, Fram(bytes)});
    std::string big = setting.WriteAni("big.ani", file);
    ASSERT_EQ(frames, ReadANI(0, &big[0]));
    ASSERT_EQ(frames, farimg::LastAniSteps.count);
    EXPECT_EQ(kFrameCacheBound, farimg::CachedFrameCount());
    std::set<const IconFrame*> cached;
    for (const IconFrame* f : CacheList()) cached.insert(f);
    for (std::uint32_t j = 0; j < frames; ++j) {
        const IconFrame* shown = farimg::LastAniSteps.steps[j]->frame;
        if (j < frames - kFrameCacheBound) {
            EXPECT_EQ(nullptr, shown) << "step " << j << ": its frame left the cache during the read";
        } else {
            ASSERT_NE(nullptr, shown) << j;
            EXPECT_EQ(1u, cached.count(shown)) << j;
            EXPECT_EQ(bytes[j].size(), shown->chunkSize);
            EXPECT_EQ(0, std::memcmp(farimg::FrameBytes(shown), bytes[j].data(), bytes[j].size())) << j;
        }
    }

    // A small file read afterwards: its steps show cached records only.
    std::string small = setting.WriteAni("small.ani", Riff({Anih(2, 2), Fram({bytes[frames - 1], bytes[0]})}));
    ASSERT_EQ(2u, ReadANI(0, &small[0]));
    ASSERT_EQ(2u, farimg::LastAniSteps.count);
    cached.clear();
    for (const IconFrame* f : CacheList()) cached.insert(f);
    for (std::uint32_t j = 0; j < 2; ++j) EXPECT_EQ(1u, cached.count(farimg::LastAniSteps.steps[j]->frame)) << j;
    EXPECT_EQ(kFrameCacheBound, farimg::CachedFrameCount());
}

// A record that leaves takes its cursor handle with it: the handle is destroyed.
TEST(FrameCacheBound, HandleOfARecordThatLeftIsDestroyed) {
    AniSetting setting;
    std::string first = setting.WriteAni("first.ani", Riff({Fram({Cursor32(3, 3, 201)})}));
    ASSERT_EQ(1u, ReadANI(0, &first[0]));
    const auto handle = static_cast<HICON>(farimg::FrameCache->cursor);
    ASSERT_NE(nullptr, handle);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(handle, &info));
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);

    // Enough new frames to push it out.
    std::vector<Bytes> bytes;
    for (std::uint32_t i = 0; i < kFrameCacheBound; ++i)
        bytes.push_back(Cat({U32s({0x00020000, 0xBEEF0000 + i}), {9}}));
    std::string flood = setting.WriteAni("flood.ani", Riff({Fram(bytes)}));
    ASSERT_EQ(kFrameCacheBound, ReadANI(0, &flood[0]));
    for (const IconFrame* f : CacheList()) ASSERT_NE(handle, f->cursor);
    info = ICONINFO{};
    EXPECT_FALSE(GetIconInfo(handle, &info)) << "the cursor handle of the record that left";
}

}  // namespace
