/*
 * Builds animated cursor files in memory as byte vectors, from the inside out. Small writers
 * append little-endian fields, the chunk helpers put an id and a size before finished data, and
 * the RIFF wrapper goes around the lot. Sizes are taken from complete bodies, so inner pieces have
 * to exist before outer ones. Nothing checks that counts, sizes or offsets agree with the data,
 * which lets a caller state wrong ones.
 */
#include "support/ani_builder.h"

#include <cstring>

namespace ani_test {

namespace {
void PutU16(Bytes* b, std::uint16_t v) {
    b->push_back(static_cast<std::uint8_t>(v));
    b->push_back(static_cast<std::uint8_t>(v >> 8));
}
// Shifting gives the low byte first whatever the host's byte order: 0x128 becomes 28 01 00 00.
void PutU32(Bytes* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Copies four characters and no terminator, so `id` needs at least four.
void PutId(Bytes* b, const char* id) { b->insert(b->end(), id, id + 4); }
void Append(Bytes* b, const Bytes& more) { b->insert(b->end(), more.begin(), more.end()); }
}  // namespace

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) Append(&all, p);
    return all;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes U32s(std::initializer_list<std::uint32_t> values) {
    Bytes b;
    for (std::uint32_t v : values) PutU32(&b, v);
    return b;
}

// `keep` must not exceed the size, or the end iterator is out of range.
Bytes Cut(const Bytes& bytes, std::size_t keep) { return Bytes(bytes.begin(), bytes.begin() + keep); }

Bytes ChunkSized(const char* id, std::uint32_t size, const Bytes& data) {
    Bytes b;
    PutId(&b, id);
    PutU32(&b, size);
    Append(&b, data);
    return b;
}

// The size field leaves the pad out: 5 data bytes give a size of 5 and 14 bytes in all.
Bytes Chunk(const char* id, const Bytes& data) {
    Bytes b = ChunkSized(id, static_cast<std::uint32_t>(data.size()), data);
    if (data.size() & 1) b.push_back(0);
    return b;
}

Bytes List(const char* type, std::initializer_list<Bytes> subChunks) {
    Bytes body;
    PutId(&body, type);
    for (const Bytes& s : subChunks) Append(&body, s);
    return Chunk("LIST", body);
}

// The size counts the form type but not the 8 bytes before it; an odd body gets no pad here.
Bytes Riff(std::initializer_list<Bytes> chunks, const char* form, const char* head) {
    Bytes body;
    PutId(&body, form);
    for (const Bytes& c : chunks) Append(&body, c);
    return ChunkSized(head, static_cast<std::uint32_t>(body.size()), body);
}

Bytes AnihData(const AnihFields& f) {
    return U32s({36,                               // header size
                 f.frames,                         // frame count
                 static_cast<std::uint32_t>(f.steps),  // step count
                 0, 0,                             // width, height
                 0, 0,                             // bits per pixel, planes
                 f.rate,                           // default rate, 1/60 s
                 f.flags});                        // bit 0: icon or cursor frames
}

Bytes Anih(std::uint32_t frames, std::int32_t steps, std::uint32_t rate, std::uint32_t flags) {
    AnihFields f;
    f.frames = frames;
    f.steps = steps;
    f.rate = rate;
    f.flags = flags;
    return Chunk("anih", AnihData(f));
}

Bytes MaskedBitmap(int width, int height, std::uint8_t seed) {
    Bytes b;
    PutU32(&b, 40);
    PutU32(&b, static_cast<std::uint32_t>(width));
    PutU32(&b, static_cast<std::uint32_t>(2 * height));  // XOR image and AND mask
    PutU16(&b, 1);                                       // planes
    PutU16(&b, 1);                                       // bit count
    PutU32(&b, 0);                                       // BI_RGB
    // Rows fill whole 32-bit units: width 32 takes 4 bytes, width 33 takes 8.
    std::uint32_t row = ((width + 31) / 32) * 4;
    PutU32(&b, row * 2 * height);
    for (int i = 0; i < 4; ++i) PutU32(&b, 0);
    PutU32(&b, 0x00000000);  // colour 0: black
    PutU32(&b, 0x00FFFFFF);  // colour 1: white
    // The sum wraps at 256, so two different seeds differ in every XOR byte.
    for (std::uint32_t i = 0; i < row * height; ++i) b.push_back(static_cast<std::uint8_t>(seed + i * 37));
    b.insert(b.end(), row * height, 0);
    return b;
}

Bytes IconFile(std::uint16_t type, const std::vector<IconImage>& images) {
    Bytes b;
    PutU16(&b, 0);  // reserved
    PutU16(&b, type);
    PutU16(&b, static_cast<std::uint16_t>(images.size()));
    // Images start after the 6-byte head and 16 bytes per entry: at 38 for two images.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const IconImage& im : images) {
        b.push_back(im.width);
        b.push_back(im.height);
        b.push_back(0);  // colour count
        b.push_back(0);  // reserved
        PutU16(&b, im.planesOrHotX);
        PutU16(&b, im.bitCountOrHotY);
        PutU32(&b, im.bytesInRes >= 0 ? static_cast<std::uint32_t>(im.bytesInRes)
                                      : static_cast<std::uint32_t>(im.image.size()));
        PutU32(&b, im.offset >= 0 ? static_cast<std::uint32_t>(im.offset) : offset);
        // Advances by the real image size even when the entry states another, so later computed
        // offsets still match where the images land.
        offset += static_cast<std::uint32_t>(im.image.size());
    }
    for (const IconImage& im : images) Append(&b, im.image);
    return b;
}

Bytes Cursor32(std::uint16_t hotX, std::uint16_t hotY, std::uint8_t seed) {
    return IconFile(kCursor, {{32, 32, hotX, hotY, MaskedBitmap(32, 32, seed)}});
}

Bytes Icon(const Bytes& frame) { return Chunk("icon", frame); }

// Takes a vector, whose length may be set at run time, so the body is put together here and not
// through List.
Bytes Fram(const std::vector<Bytes>& frames) {
    Bytes body = Text("fram");
    for (const Bytes& f : frames) Append(&body, Icon(f));
    return Chunk("LIST", body);
}

}  // namespace ani_test
