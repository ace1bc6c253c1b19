// RIFF chunks read through a small reader: the ANI walk and the frame layer see
// the file only through `ChunkReader`, so this code builds without windows.h
// (natively too, over a memory reader, for fuzzing).
#pragma once

#include <cstdint>

#include "frame/bytes.h"

namespace farimg {

// Where the chunk bytes come from. Both operations work from the current position.
struct ChunkReader {
    void* context;
    // Reads up to `size` bytes into `destination` and tells how many in *got.
    // False on a read error; reaching the end is no error (fewer bytes, true).
    bool (*read)(void* context, void* destination, std::uint32_t size, std::uint32_t* got);
    // Moves forward by `distance` bytes (never backwards). Moving past the end
    // succeeds; the next read then finds the end. False when the move is refused.
    bool (*skip)(void* context, std::uint32_t distance);
    // Bytes left from the current position to the end, or null when the source
    // cannot tell. Lets the walk and the frame layer refuse a length field that
    // the source cannot hold before they allocate for it.
    std::uint64_t (*remaining)(void* context);
};

// Bytes left in the source, or UINT64_MAX when the reader cannot tell.
std::uint64_t RemainingBytes(ChunkReader* reader);

constexpr std::uint32_t kRiffId = FourCC("RIFF");
constexpr std::uint32_t kAconId = FourCC("ACON");
constexpr std::uint32_t kListId = FourCC("LIST");
constexpr std::uint32_t kAnihId = FourCC("anih");
constexpr std::uint32_t kRateId = FourCC("rate");
constexpr std::uint32_t kSeqId = FourCC("seq ");
constexpr std::uint32_t kFramId = FourCC("fram");
constexpr std::uint32_t kIconId = FourCC("icon");
constexpr std::uint32_t kInfoId = FourCC("INFO");
constexpr std::uint32_t kInamId = FourCC("INAM");
constexpr std::uint32_t kIartId = FourCC("IART");

// The first eight bytes of a chunk.
struct ChunkHeader {
    std::uint32_t id;
    std::uint32_t size;
};

// A chunk's size with its pad byte: rounded up to even, in 32 bits as stored
// (a size of 0xFFFFFFFF wraps to 0, as the file's own arithmetic does).
constexpr std::uint32_t PaddedSize(std::uint32_t size) { return (size + 1u) & ~1u; }

// Reads exactly `size` bytes; true only when all of them came.
bool ReadExactly(ChunkReader* reader, void* destination, std::uint32_t size);

// Clears both fields, then reads the eight header bytes; true only if all came.
bool ReadChunkHeader(ChunkReader* reader, ChunkHeader* header);
// Reads the whole data into `destination`, then steps over the pad byte of an odd
// size (whether that move works is not looked at).
bool ReadChunkData(ChunkReader* reader, const ChunkHeader& header, void* destination);
// Reads min(capacity, size) bytes into `destination`, then moves over the rest of
// the data and the pad byte; both must succeed.
bool ReadChunkClipped(ChunkReader* reader, const ChunkHeader& header, void* destination,
                      std::uint32_t capacity);
// Moves over the data and the pad byte.
bool SkipChunk(ChunkReader* reader, const ChunkHeader& header);

}  // namespace farimg
