// ANI files built in code: RIFF chunks and lists, the "anih" record, step tables,
// and icon or cursor file images with real 1-bit images, so each case of the
// reader is one short expression.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/files.h"

namespace ani_test {

using farimg_test::Bytes;

Bytes Cat(std::initializer_list<Bytes> parts);
Bytes Text(const std::string& text);
Bytes U32s(std::initializer_list<std::uint32_t> values);
// The first `keep` bytes.
Bytes Cut(const Bytes& bytes, std::size_t keep);

// id, size, data, and a zero pad byte when the size is odd.
Bytes Chunk(const char* id, const Bytes& data);
// A chunk whose size field says `size`, followed by `data` as given (no pad).
Bytes ChunkSized(const char* id, std::uint32_t size, const Bytes& data);
// "LIST", size, type, the sub-chunks.
Bytes List(const char* type, std::initializer_list<Bytes> subChunks);
// "RIFF", size, form type ("ACON" unless given), the chunks.
Bytes Riff(std::initializer_list<Bytes> chunks, const char* form = "ACON", const char* head = "RIFF");

// The 36-byte "anih" data.
struct AnihFields {
    std::uint32_t frames = 1;
    std::int32_t steps = 1;
    std::uint32_t rate = 10;
    std::uint32_t flags = 1;
};
Bytes AnihData(const AnihFields& fields);
Bytes Anih(std::uint32_t frames, std::int32_t steps, std::uint32_t rate = 10, std::uint32_t flags = 1);

// A 1-bit image as stored in icon and cursor files: a 40-byte header of height
// 2 x h, two colours, XOR rows from `seed`, then an AND mask of zeros.
Bytes MaskedBitmap(int width, int height, std::uint8_t seed);

// One directory entry and its image. Offsets and sizes are computed unless given.
struct IconImage {
    std::uint8_t width;
    std::uint8_t height;
    std::uint16_t planesOrHotX;
    std::uint16_t bitCountOrHotY;
    Bytes image;
    std::int64_t offset = -1;       // image offset field, or computed
    std::int64_t bytesInRes = -1;   // bytes-in-resource field, or the image's size
};
constexpr std::uint16_t kIcon = 1;
constexpr std::uint16_t kCursor = 2;
// Head, entries, then the images in order (at the computed offsets).
Bytes IconFile(std::uint16_t type, const std::vector<IconImage>& images);
// A one-image 32 x 32 cursor with the given hot spot; `seed` varies its pixels.
Bytes Cursor32(std::uint16_t hotX, std::uint16_t hotY, std::uint8_t seed);

// "icon" chunk and the "fram" list of such chunks.
Bytes Icon(const Bytes& frame);
Bytes Fram(const std::vector<Bytes>& frames);

}  // namespace ani_test
