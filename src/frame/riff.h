// RIFF files read through one bounded source, and one bounded walk of the chunks
// of a span of them. No windows.h here: this builds natively too, for fuzzing.
//
// The walk reads each chunk's 8-byte header (and a LIST's 4-byte type) and
// steps past its padded data; every position is computed in 64 bits, so no
// 32-bit size can wrap a walk back onto a chunk it has met, and each step moves
// on by at least 8 bytes. What a chunk holds is for the caller to read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/bytes.h"

namespace farimg {

// Where a file's bytes come from.
struct RiffSource {
    void* context;
    std::uint64_t size;  // the file's size in bytes
    // Reads exactly `size` bytes at `offset` into `destination`; false when they
    // cannot all be read.
    bool (*read)(void* context, std::uint64_t offset, void* destination, std::uint32_t size);
};

// Reads `size` bytes at `offset`; false when they do not all lie in the file or
// the read fails.
bool RiffRead(const RiffSource& source, std::uint64_t offset, void* destination, std::uint32_t size);
// Reads those of the `size` bytes at `offset` that lie in the file into the
// start of `destination` (none when `offset` is at or past the file's end); true
// only when all `size` of them did and were read. A record read this way keeps
// what a chunk cut short by the file's end still holds.
bool RiffReadAvailable(const RiffSource& source, std::uint64_t offset, void* destination, std::uint32_t size);

// Bytes held in memory, read as a RiffSource (RiffMemorySource): the record
// must outlive the source.
struct RiffMemory {
    const std::uint8_t* data;
    std::size_t size;
};
RiffSource RiffMemorySource(const RiffMemory* memory);

// A chunk's data is padded to an even size.
constexpr std::uint64_t RiffPadded(std::uint64_t size) { return (size + 1) & ~1ull; }

constexpr std::uint32_t kRiffId = FourCC("RIFF"), kListId = FourCC("LIST");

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
    const RiffSource* source;
    std::uint64_t next;
    std::uint64_t end;
};

RiffWalk StartRiffWalk(const RiffSource& source, std::uint64_t begin, std::uint64_t end);
// The chunks of a LIST met by a walk: those after its type, up to its data's end.
RiffWalk ListWalk(const RiffSource& source, const RiffChunk& list);

// 1 with `*chunk` the next chunk; 0 when no chunk header is left in the span;
// -1 when a read fails.
int NextRiffChunk(RiffWalk* walk, RiffChunk* chunk);

// The span of a RIFF file of form `form` after its 12-byte head: [12, the
// RIFF's end cut to the file's). False when the file is no such RIFF.
bool RiffForm(const RiffSource& source, std::uint32_t form, std::uint64_t* end);

}  // namespace farimg
