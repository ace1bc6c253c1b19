/*
 * Reads RIFF chunks strictly forward through the reader's callbacks. The reader's position is the
 * shared state: ReadChunkHeader leaves it at the data, and one data or skip call must then consume
 * the data and pad byte before the next chunk's header can be read.
 */
#include "ani/chunk.h"

#include "frame/bytes.h"

namespace farimg {

std::uint64_t RemainingBytes(ChunkReader* reader) {
    return reader->remaining ? reader->remaining(reader->context) : UINT64_MAX;
}

bool ReadExactly(ChunkReader* reader, void* destination, std::uint32_t size) {
    std::uint32_t got = 0;
    // The count is compared too, because a read cut short by the end still returns true.
    return reader->read(reader->context, destination, size, &got) && got == size;
}

bool ReadChunkHeader(ChunkReader* reader, ChunkHeader* header) {
    header->id = 0;
    header->size = 0;
    std::uint8_t bytes[8];
    if (!ReadExactly(reader, bytes, sizeof bytes)) return false;
    header->id = ReadU32(bytes);
    header->size = ReadU32(bytes + 4);
    return true;
}

bool ReadChunkData(ChunkReader* reader, const ChunkHeader& header, void* destination) {
    if (!ReadExactly(reader, destination, header.size)) return false;
    if (header.size & 1u) reader->skip(reader->context, 1);
    return true;
}

bool ReadChunkClipped(ChunkReader* reader, const ChunkHeader& header, void* destination,
                      std::uint32_t capacity) {
    // With size 101 and capacity 80, this reads 80 bytes, then skips 21 and 1.
    std::uint32_t n = header.size < capacity ? header.size : capacity;
    if (!ReadExactly(reader, destination, n)) return false;
    // The rest and the pad byte are two moves, so that their sum never wraps.
    std::uint32_t rest = header.size - n;
    if (rest && !reader->skip(reader->context, rest)) return false;
    if ((header.size & 1u) && !reader->skip(reader->context, 1)) return false;
    return true;
}

bool SkipChunk(ChunkReader* reader, const ChunkHeader& header) {
    // One move covers both: a size of 5 skips 6 bytes.
    return reader->skip(reader->context, PaddedSize(header.size));
}

}  // namespace farimg
