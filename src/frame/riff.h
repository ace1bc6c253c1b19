// One bounded walk of the chunks of a span of a RIFF file, read through a
// ByteSource. No windows.h here: this builds natively too, for fuzzing.
//
// The walk reads each chunk's 8-byte header (and a LIST's 4-byte type) and
// steps past its padded data; every position is computed in 64 bits, so no
// 32-bit size can wrap a walk back onto a chunk it has met, and each step moves
// on by at least 8 bytes. What a chunk holds is for the caller to read.
#pragma once

#include <cstdint>

#include "frame/byte_source.h"
#include "frame/riff_ids.h"

namespace farimg {

// A chunk's data padded to an even size, in 64 bits (a size of 0xFFFFFFFF does
// not wrap).
constexpr std::uint64_t RiffPadded(std::uint64_t size) { return (size + 1) & ~1ull; }
// The same in 32 bits, as a reader whose own arithmetic is 32-bit counts it: a
// size of 0xFFFFFFFF wraps to 0.
constexpr std::uint32_t RiffPadded32(std::uint32_t size) { return (size + 1u) & ~1u; }

// One chunk met by a walk.
struct RiffChunk {
    std::uint64_t at;       // its header
    std::uint32_t id;
    std::uint32_t size;     // as its header says
    std::uint64_t dataEnd;  // at + 8 + size, cut to the walk's end
    bool whole;             // the walk's span holds all its data
    std::uint32_t type;     // a LIST's type; 0 for another chunk, or a LIST cut before its type
};

// The chunks whose headers lie in [next, end).
struct RiffWalk {
    ByteSource* source;
    std::uint64_t next;
    std::uint64_t end;
};

RiffWalk StartRiffWalk(ByteSource& source, std::uint64_t begin, std::uint64_t end);
// The chunks of a LIST met by a walk: those after its type, up to its data's end.
RiffWalk ListWalk(ByteSource& source, const RiffChunk& list);

// 1 with `*chunk` the next chunk; 0 when no chunk header is left in the span;
// -1 when a read fails.
int NextRiffChunk(RiffWalk* walk, RiffChunk* chunk);

// The span of a RIFF file of form `form` after its 12-byte head: [12, the
// RIFF's end cut to the file's). False when the file is no such RIFF.
bool RiffForm(ByteSource& source, std::uint32_t form, std::uint64_t* end);

}  // namespace farimg
