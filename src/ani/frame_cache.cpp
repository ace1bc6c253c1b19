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

FrameIndex Index;
std::uint32_t Count = 0;
// The order in which records were last met: MostRecent ... LeastRecent, linked
// through moreRecent / lessRecent.
IconFrame* MostRecent = nullptr;
IconFrame* LeastRecent = nullptr;
std::uint32_t CurrentRead = 0;
IconFrame* Retired = nullptr;  // linked through next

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
    if (static_cast<std::uint64_t>(Index.used + 1) * 2 <= Index.capacity) return true;
    std::uint64_t capacity = Index.capacity ? 2ull * Index.capacity : 1024;
    if (capacity > UINT32_MAX || capacity * sizeof(IconFrame*) > SIZE_MAX) return false;
    auto** slots = static_cast<IconFrame**>(std::calloc(static_cast<std::size_t>(capacity), sizeof(IconFrame*)));
    if (!slots) return false;
    for (std::uint32_t i = 0; i < Index.capacity; ++i)
        if (Index.slots[i]) PutInSlots(slots, static_cast<std::uint32_t>(capacity), Index.slots[i]);
    std::free(Index.slots);
    Index.slots = slots;
    Index.capacity = static_cast<std::uint32_t>(capacity);
    return true;
}

// Takes `frame` out of the table, moving back the records of its probe run that
// would otherwise no longer be found from their own slot.
void RemoveFromSlots(const IconFrame* frame) {
    if (Index.dropped || !Index.capacity) return;
    const std::uint32_t mask = Index.capacity - 1;
    std::uint32_t hole = Slot(frame, Index.capacity);
    while (Index.slots[hole] != frame) {
        if (!Index.slots[hole]) return;
        hole = (hole + 1) & mask;
    }
    for (std::uint32_t j = (hole + 1) & mask; Index.slots[j]; j = (j + 1) & mask) {
        const std::uint32_t home = Slot(Index.slots[j], Index.capacity);
        // The record at j may fill the hole when its home is not within the
        // cyclic range (hole, j].
        const bool between = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!between) {
            Index.slots[hole] = Index.slots[j];
            hole = j;
        }
    }
    Index.slots[hole] = nullptr;
    --Index.used;
}

void UnlinkMet(IconFrame* frame) {
    (frame->moreRecent ? frame->moreRecent->lessRecent : MostRecent) = frame->lessRecent;
    (frame->lessRecent ? frame->lessRecent->moreRecent : LeastRecent) = frame->moreRecent;
    frame->moreRecent = frame->lessRecent = nullptr;
}

void LinkMet(IconFrame* frame) {
    frame->lessRecent = MostRecent;
    frame->moreRecent = nullptr;
    (MostRecent ? MostRecent->moreRecent : LeastRecent) = frame;
    MostRecent = frame;
    frame->metInRead = CurrentRead;
}

IconFrame* Evict(IconFrame* frame) {
    UnlinkMet(frame);
    RemoveFromSlots(frame);
    (frame->newer ? frame->newer->next : FrameCache) = frame->next;
    if (frame->next) frame->next->newer = frame->newer;
    frame->next = frame->newer = nullptr;
    --Count;
    return frame;
}

}  // namespace

std::uint32_t CachedFrameCount() { return Count; }

IconFrame* FindCachedFrame(const IconFrame* frame) {
    // The cache never holds two equal records, so the one match the index finds
    // is the newest equal record, the one the walk from the head would find.
    IconFrame* found = nullptr;
    if (Index.dropped) {
        for (IconFrame* cached = FrameCache; cached && !found; cached = cached->next)
            if (SameFrame(cached, frame)) found = cached;
    } else if (Index.capacity) {
        const std::uint32_t mask = Index.capacity - 1;
        for (std::uint32_t i = Slot(frame, Index.capacity); Index.slots[i] && !found; i = (i + 1) & mask)
            if (SameFrame(Index.slots[i], frame)) found = Index.slots[i];
    }
    if (found) {
        UnlinkMet(found);
        LinkMet(found);
    }
    return found;
}

IconFrame* AddCachedFrame(IconFrame* frame) {
    IconFrame* evicted = Count >= kFrameCacheBound && LeastRecent ? Evict(LeastRecent) : nullptr;
    frame->newer = nullptr;
    frame->next = FrameCache;
    if (FrameCache) FrameCache->newer = frame;
    FrameCache = frame;
    LinkMet(frame);
    ++Count;
    if (Index.dropped) return evicted;
    if (!ReserveSlot()) {
        std::free(Index.slots);
        Index = FrameIndex{};
        Index.dropped = true;
        return evicted;
    }
    PutInSlots(Index.slots, Index.capacity, frame);
    ++Index.used;
    return evicted;
}

void BeginFrameRead() { ++CurrentRead; }

void EndFrameRead() {
    while (IconFrame* frame = Retired) {
        Retired = frame->next;
        FreeIconFrame(frame);
    }
}

void RetireFrame(IconFrame* frame) {
    if (frame->metInRead != CurrentRead) {
        FreeIconFrame(frame);
        return;
    }
    frame->retired = true;
    frame->next = Retired;
    Retired = frame;
}

bool FrameRetired(const IconFrame* frame) { return frame->retired; }

}  // namespace farimg
