// The ANI walk: RIFF "ACON" files chunk by chunk, through a ByteSource. It keeps
// the animation header, title and author, builds the step tables of a read and,
// at its end, the read's step records; frames go to the frame layer through
// `AniFrameSource`. No windows.h here.
#pragma once

#include <cstdint>

#include "ani/icon_frame.h"
#include "frame/riff.h"

namespace farimg {

// The "anih" record, nine 32-bit fields in file order.
struct AniHeaderFields {
    std::uint32_t headerSize;
    std::uint32_t frameCount;
    std::int32_t stepCount;  // zero or negative: no steps
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bitCount;
    std::uint32_t planes;
    std::uint32_t defaultRate;  // sixtieths of a second
    std::uint32_t flags;        // bit 0: the frames are icon or cursor images
};
constexpr std::uint32_t kAniHeaderSize = 36;
constexpr std::uint32_t kAniTextSize = 80;
constexpr std::uint32_t kAniFlagIcon = 1;

// Module state, kept from read to read: the last header read, and the first 80
// bytes of the last "INAM" and "IART" (not terminated by the walk).
extern AniHeaderFields AniHeader;
extern char AniTitle[kAniTextSize];
extern char AniAuthor[kAniTextSize];

// The step records made at the end of the last read that reached its walk, in
// step order. Our choice: they live until the next read opens its
// file (then they are released, without touching the frames' reference
// counts), so a read's steps stay inspectable and repeated reads leak nothing.
// No export hands them out.
struct AniStepList {
    AniStep** steps;
    std::uint32_t count;
};
extern AniStepList LastAniSteps;

enum class AniWalkMode {
    AllFrames,   // every frame, then the step records
    FirstFrame,  // stops after the first "icon" chunk
};

// How a read ends: read through, or refused, and why (AniWalkEndText in
// ani_walk_text.h gives each in words).
enum class AniWalkEnd {
    Ended,           // the file ended where a chunk could start
    FirstFrameRead,  // FirstFrame mode: the first frame was handed to the source
    Unopened,        // the file cannot be opened or its size read (before the walk)
    NotAcon,         // no "RIFF" .... "ACON" head
    HeaderCut,       // an "anih" whose record cannot be read
    HeaderNotIcons,  // an "anih" without the flag of icon or cursor frames
    HeaderNoFrames,  // an "anih" counting no frames
    StepTables,      // the step tables of an "anih" cannot be made (more steps than the file has bytes)
    TableBeforeHeader,  // a non-empty "rate" or "seq " before any "anih"
    ChunkUnreadable,    // a "rate", "seq ", "INAM" or "IART" chunk that cannot be read
    ListCut,            // a LIST without its type, or a sub-chunk header the file does not hold
    TextOutsideList,    // an "INAM" or "IART" that runs past its LIST
    FrameUnread,        // an "icon" chunk the frame layer could not take
    StepRecords,        // the step records cannot be allocated
};

// The frame layer as the walk sees it.
struct AniFrameSource {
    void* context;
    // Called for an "icon" chunk whose `size` data bytes start at `offset`;
    // reads exactly those (not the pad byte). The frame, or null on failure.
    IconFrame* (*readFrame)(void* context, ByteSource& source, std::uint64_t offset, std::uint32_t size);
};

// The walk from the file head on. Releases its step tables before it returns.
AniWalkEnd WalkAni(ByteSource& source, AniWalkMode mode, const AniFrameSource& frames);

// Releases LastAniSteps.
void ReleaseAniSteps();

}  // namespace farimg
