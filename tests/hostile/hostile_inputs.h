// Hostile variants of a well-formed file: empty, cut short, with a length field
// made huge, with bytes flipped, and pseudo-random bytes. Pure byte work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/files.h"

namespace hostile_test {

using farimg_test::Bytes;

struct Variant {
    std::string name;  // what was done, for the failure messages
    Bytes bytes;
};

// xorshift32, so every run builds the same files.
std::uint32_t NextRandom(std::uint32_t* state);
Bytes RandomBytes(std::size_t size, std::uint32_t seed);

// Offsets of the 32-bit size field of every chunk of a RIFF file, lists entered,
// in file order; at most `limit` of them.
std::vector<std::size_t> RiffSizeFields(const Bytes& file, std::size_t limit);
// Offsets of the 16-bit big-endian length of every JPEG segment before the start
// of scan; at most `limit` of them.
std::vector<std::size_t> JpegLengthFields(const Bytes& file, std::size_t limit);

// The empty file; the seed cut after 1, 2, 4, 8, 12 and 16 bytes, at a quarter,
// half and three quarters, one byte short; and cut right after and inside each
// of the given fields.
std::vector<Variant> Truncations(const Bytes& seed, const std::vector<std::size_t>& fields);
// Each RIFF size field set to 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF and its value + 1.
std::vector<Variant> OversizedRiff(const Bytes& seed, std::size_t limit);
// Each JPEG segment length set to 0xFFFF, 0, 1 and 2.
std::vector<Variant> OversizedJpeg(const Bytes& seed, std::size_t limit);
// `count` copies of the seed, each with 1 to 8 bytes set to random values.
std::vector<Variant> Flips(const Bytes& seed, int count, std::uint32_t state);
// Random files of 1, 3, 16, 512 and 20000 bytes; and the seed's first `keep`
// bytes followed by 4096 random ones.
std::vector<Variant> RandomFiles(const Bytes& seed, std::size_t keep, std::uint32_t state);

// Truncations at the first `fields` RIFF size fields, those fields made huge,
// 12 copies with flipped bytes and random files.
std::vector<Variant> RiffVariants(const Bytes& seed, std::size_t fields, std::uint32_t state);

// Damaged AVI or WAV files of the kinds that end or hang the system's AVI
// services: the seed cut at, inside and after every chunk header; the size of
// every chunk outside the movie data (and of the movie list, the index and the
// first stream chunks) set to 0, 0xFFFFFFFF, 0xFFFFFFF8 and its value + 1; time
// bases 0 and extreme dwStart / dwLength / dwTotalFrames / dwStreams; a huge
// biSize; PCM formats with nBlockAlign or channels 0; index entries outside the
// movie list or the file, of huge size, naming missing streams or overlapping
// their stream's previous entry.
std::vector<Variant> AviVariants(const Bytes& seed);

// True when `needle` lies within the first `limit` bytes of `haystack`.
bool Contains(const Bytes& haystack, const std::string& needle, std::size_t limit = SIZE_MAX);
// True when `part` occurs in `whole`.
bool ContainsBytes(const Bytes& whole, const std::uint8_t* part, std::size_t length);

}  // namespace hostile_test
