#include "ani/frame_cache.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace farimg {

IconFrame* FrameCache = nullptr;

namespace {

// The index over FrameCache: an open-addressing table of record pointers keyed
// by (checksum, size), kept at most half full, so that a lookup costs the same
// however many frames the cache holds. If the table cannot grow, it is dropped
// and lookups walk the list instead.
struct FrameIndex {
    IconFrame** slots = nullptr;
    std::uint32_t capacity = 0;  // a power of two, or 0
    std::uint32_t used = 0;
    bool dropped = false;
};

FrameIndex FrameCacheIndex;
std::uint32_t FrameCacheCount = 0;
// The order in which records were last met: FrameCacheMostRecent ...
// FrameCacheLeastRecent, linked through moreRecent / lessRecent.
IconFrame* FrameCacheMostRecent = nullptr;
IconFrame* FrameCacheLeastRecent = nullptr;
std::uint32_t FrameCacheRead = 0;
IconFrame* FrameCacheRetired = nullptr;  // linked through next

bool SameKey(const IconFrame* a, const IconFrame* b) {
    return a->checksum == b->checksum && a->chunkSize == b->chunkSize;
}

bool SameFrame(const IconFrame* a, const IconFrame* b) {
    return SameKey(a, b) && std::memcmp(FrameBytes(a), FrameBytes(b), a->chunkSize) == 0;
}

std::uint32_t Slot(const IconFrame* frame, std::uint32_t capacity) {
    std::uint32_t h = frame->checksum * 0x9E3779B1u ^ (frame->chunkSize + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    return h & (capacity - 1);
}

void PutInSlots(IconFrame** slots, std::uint32_t capacity, IconFrame* frame) {
    std::uint32_t i = Slot(frame, capacity);
    while (slots[i]) i = (i + 1) & (capacity - 1);
    slots[i] = frame;
}

// Makes room for one more record; false when the table cannot grow.
bool ReserveSlot() {
    if (static_cast<std::uint64_t>(FrameCacheIndex.used + 1) * 2 <= FrameCacheIndex.capacity) return true;
    std::uint64_t capacity = FrameCacheIndex.capacity ? 2ull * FrameCacheIndex.capacity : 1024;
    if (capacity > UINT32_MAX || capacity * sizeof(IconFrame*) > SIZE_MAX) return false;
    auto** slots = static_cast<IconFrame**>(std::calloc(static_cast<std::size_t>(capacity), sizeof(IconFrame*)));
    if (!slots) return false;
    for (std::uint32_t i = 0; i < FrameCacheIndex.capacity; ++i)
        if (FrameCacheIndex.slots[i]) PutInSlots(slots, static_cast<std::uint32_t>(capacity), FrameCacheIndex.slots[i]);
    std::free(FrameCacheIndex.slots);
    FrameCacheIndex.slots = slots;
    FrameCacheIndex.capacity = static_cast<std::uint32_t>(capacity);
    return true;
}

// Takes `frame` out of the table, moving back the records of its probe run that
// would otherwise no longer be found from their own slot.
void RemoveFromSlots(const IconFrame* frame) {
    if (FrameCacheIndex.dropped || !FrameCacheIndex.capacity) return;
    const std::uint32_t mask = FrameCacheIndex.capacity - 1;
    std::uint32_t hole = Slot(frame, FrameCacheIndex.capacity);
    while (FrameCacheIndex.slots[hole] != frame) {
        if (!FrameCacheIndex.slots[hole]) return;
        hole = (hole + 1) & mask;
    }
    for (std::uint32_t j = (hole + 1) & mask; FrameCacheIndex.slots[j]; j = (j + 1) & mask) {
        const std::uint32_t home = Slot(FrameCacheIndex.slots[j], FrameCacheIndex.capacity);
        // The record at j may fill the hole when its home is not within the
        // cyclic range (hole, j].
        const bool between = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!between) {
            FrameCacheIndex.slots[hole] = FrameCacheIndex.slots[j];
            hole = j;
        }
    }
    FrameCacheIndex.slots[hole] = nullptr;
    --FrameCacheIndex.used;
}

void UnlinkMet(IconFrame* frame) {
    (frame->moreRecent ? frame->moreRecent->lessRecent : FrameCacheMostRecent) = frame->lessRecent;
    (frame->lessRecent ? frame->lessRecent->moreRecent : FrameCacheLeastRecent) = frame->moreRecent;
    frame->moreRecent = frame->lessRecent = nullptr;
}

void LinkMet(IconFrame* frame) {
    frame->lessRecent = FrameCacheMostRecent;
    frame->moreRecent = nullptr;
    (FrameCacheMostRecent ? FrameCacheMostRecent->moreRecent : FrameCacheLeastRecent) = frame;
    FrameCacheMostRecent = frame;
    frame->metInRead = FrameCacheRead;
}

IconFrame* Evict(IconFrame* frame) {
    UnlinkMet(frame);
    RemoveFromSlots(frame);
    (frame->newer ? frame->newer->next : FrameCache) = frame->next;
    if (frame->next) frame->next->newer = frame->newer;
    frame->next = frame->newer = nullptr;
    --FrameCacheCount;
    return frame;
}

}  // namespace

std::uint32_t CachedFrameCount() { return FrameCacheCount; }

IconFrame* FindCachedFrame(const IconFrame* frame) {
    // The cache never holds two equal records, so the one match the index finds
    // is the newest equal record, the one the walk from the head would find.
    IconFrame* found = nullptr;
    if (FrameCacheIndex.dropped) {
        for (IconFrame* cached = FrameCache; cached && !found; cached = cached->next)
            if (SameFrame(cached, frame)) found = cached;
    } else if (FrameCacheIndex.capacity) {
        const std::uint32_t mask = FrameCacheIndex.capacity - 1;
        for (std::uint32_t i = Slot(frame, FrameCacheIndex.capacity); FrameCacheIndex.slots[i] && !found; i = (i + 1) & mask)
            if (SameFrame(FrameCacheIndex.slots[i], frame)) found = FrameCacheIndex.slots[i];
    }
    if (found) {
        UnlinkMet(found);
        LinkMet(found);
    }
    return found;
}

IconFrame* AddCachedFrame(IconFrame* frame) {
    IconFrame* evicted = FrameCacheCount >= kFrameCacheBound && FrameCacheLeastRecent ? Evict(FrameCacheLeastRecent) : nullptr;
    frame->newer = nullptr;
    frame->next = FrameCache;
    if (FrameCache) FrameCache->newer = frame;
    FrameCache = frame;
    LinkMet(frame);
    ++FrameCacheCount;
    if (FrameCacheIndex.dropped) return evicted;
    if (!ReserveSlot()) {
        std::free(FrameCacheIndex.slots);
        FrameCacheIndex = FrameIndex{};
        FrameCacheIndex.dropped = true;
        return evicted;
    }
    PutInSlots(FrameCacheIndex.slots, FrameCacheIndex.capacity, frame);
    ++FrameCacheIndex.used;
    return evicted;
}

void BeginFrameRead() { ++FrameCacheRead; }

void EndFrameRead() {
    while (IconFrame* frame = FrameCacheRetired) {
        FrameCacheRetired = frame->next;
        FreeIconFrame(frame);
    }
}

void RetireFrame(IconFrame* frame) {
    if (frame->metInRead != FrameCacheRead) {
        FreeIconFrame(frame);
        return;
    }
    frame->retired = true;
    frame->next = FrameCacheRetired;
    FrameCacheRetired = frame;
}

bool FrameRetired(const IconFrame* frame) { return frame->retired; }

}  // namespace farimg
