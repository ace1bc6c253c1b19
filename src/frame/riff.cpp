#include "frame/riff.h"

#include <cstring>

namespace farimg {
namespace {

bool ReadMemory(void* context, std::uint64_t offset, void* destination, std::uint32_t size) {
    const auto* m = static_cast<const RiffMemory*>(context);
    if (offset > m->size || size > m->size - offset) return false;
    if (size) std::memcpy(destination, m->data + offset, size);
    return true;
}

}  // namespace

bool RiffRead(const RiffSource& source, std::uint64_t offset, void* destination, std::uint32_t size) {
    if (offset > source.size || size > source.size - offset) return false;
    return source.read(source.context, offset, destination, size);
}

bool RiffReadAvailable(const RiffSource& source, std::uint64_t offset, void* destination, std::uint32_t size) {
    const std::uint64_t left = offset < source.size ? source.size - offset : 0;
    const std::uint32_t n = size < left ? size : static_cast<std::uint32_t>(left);
    if (n && !source.read(source.context, offset, destination, n)) return false;
    return n == size;
}

RiffSource RiffMemorySource(const RiffMemory* memory) {
    return RiffSource{const_cast<RiffMemory*>(memory), memory->size, ReadMemory};
}

RiffWalk StartRiffWalk(const RiffSource& source, std::uint64_t begin, std::uint64_t end) {
    return RiffWalk{&source, begin, end < source.size ? end : source.size};
}

RiffWalk ListWalk(const RiffSource& source, const RiffChunk& list) {
    return StartRiffWalk(source, list.at + 12, list.dataEnd);
}

int NextRiffChunk(RiffWalk* walk, RiffChunk* chunk) {
    const std::uint64_t at = walk->next;
    if (at + 8 > walk->end) return 0;
    std::uint8_t head[8];
    if (!RiffRead(*walk->source, at, head, sizeof head)) return -1;
    chunk->at = at;
    chunk->id = ReadU32(head);
    chunk->size = ReadU32(head + 4);
    const std::uint64_t dataEnd = at + 8 + chunk->size;
    chunk->whole = dataEnd <= walk->end;
    chunk->dataEnd = chunk->whole ? dataEnd : walk->end;
    chunk->type = 0;
    if (chunk->id == kListId && at + 12 <= walk->end) {
        if (!RiffRead(*walk->source, at + 8, head, 4)) return -1;
        chunk->type = ReadU32(head);
    }
    walk->next = at + 8 + RiffPadded(chunk->size);
    return 1;
}

bool RiffForm(const RiffSource& source, std::uint32_t form, std::uint64_t* end) {
    std::uint8_t head[12];
    if (!RiffRead(source, 0, head, sizeof head) || ReadU32(head) != kRiffId || ReadU32(head + 8) != form) return false;
    const std::uint64_t riffEnd = 8ull + ReadU32(head + 4);
    *end = riffEnd < source.size ? riffEnd : source.size;
    return true;
}

}  // namespace farimg
