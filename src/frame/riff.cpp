/*
 * Walks chunks by 64-bit offsets over a span that StartRiffWalk cuts to the source's size; a LIST
 * is entered by starting a second walk over its contents.
 */
#include "frame/riff.h"

namespace farimg {

RiffWalk StartRiffWalk(ByteSource& source, std::uint64_t begin, std::uint64_t end) {
    return RiffWalk{&source, begin, end < source.size ? end : source.size};
}

RiffWalk ListWalk(ByteSource& source, const RiffChunk& list) {
    // For a LIST cut before its type this start lies past the end, and NextRiffChunk then answers
    // 0.
    return StartRiffWalk(source, list.at + 12, list.dataEnd);
}

int NextRiffChunk(RiffWalk* walk, RiffChunk* chunk) {
    const std::uint64_t at = walk->next;
    // The first test keeps the unsigned subtraction from wrapping when the last step went past the
    // end.
    if (at > walk->end || walk->end - at < 8) return 0;
    std::uint8_t head[12];
    // The header and a LIST's type in one read where the span holds both.
    const bool typeHeld = walk->end - at >= 12;
    if (!ReadAt(*walk->source, at, head, typeHeld ? 12 : 8)) return -1;
    chunk->at = at;
    chunk->id = ReadU32(head);
    chunk->size = ReadU32(head + 4);
    const std::uint64_t dataEnd = at + 8 + chunk->size;
    chunk->whole = dataEnd <= walk->end;
    chunk->dataEnd = chunk->whole ? dataEnd : walk->end;
    chunk->type = chunk->id == kListId && typeHeld ? ReadU32(head + 8) : 0;
    // A size of 5 moves on 14 bytes: 8 of header and 6 of padded data.
    walk->next = at + 8 + RiffPadded(chunk->size);
    return 1;
}

bool RiffForm(ByteSource& source, std::uint32_t form, std::uint64_t* end) {
    std::uint8_t head[12];
    if (!ReadAt(source, 0, head, sizeof head) || ReadU32(head) != kRiffId || ReadU32(head + 8) != form) return false;
    const std::uint64_t riffEnd = 8ull + ReadU32(head + 4);
    *end = riffEnd < source.size ? riffEnd : source.size;
    return true;
}

}  // namespace farimg
