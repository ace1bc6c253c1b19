/*
 * Builds placeable Windows metafiles in memory, byte by byte, as input for tests. Records are made
 * first, by Record from 16-bit words or by RecordBytes from raw bytes, and Placeable then wraps
 * them in both headers and adds the end record. On top of these stand the ready-made sets: files
 * with one fault each, files that are well formed but expensive to draw, and one with a huge box.
 * Mutants instead takes a finished file and alters parameter words in copies of it. Apart from
 * Mutants' seeded sequence, nothing varies, and no state is kept between calls.
 */
#include "wmf_fixtures.h"

#include <cstddef>

#include "frame/bytes.h"

namespace test_filter {
namespace {

// Little-endian fields appended, through the library's own field writers.
void Put16(Bytes* out, std::uint32_t v) {
    // The vector grows first and the field is then written into its new tail, so the data pointer
    // has to be taken after the resize, which may move the bytes.
    out->resize(out->size() + 2);
    farimg::WriteU16(out->data() + out->size() - 2, static_cast<std::uint16_t>(v));
}
void Put32(Bytes* out, std::uint32_t v) {
    out->resize(out->size() + 4);
    farimg::WriteU32(out->data() + out->size() - 4, v);
}
// The two arguments must be different vectors, since inserting a vector's own range into itself is
// undefined.
void Append(Bytes* out, const Bytes& more) { out->insert(out->end(), more.begin(), more.end()); }

// A window of `width` x `height` units at the origin.
Bytes Window(std::uint16_t width, std::uint16_t height) {
    Bytes out = Record(0x020B, {0, 0});  // SETWINDOWORG
    Append(&out, Record(0x020C, {height, width}));  // SETWINDOWEXT (y first)
    return out;
}

}  // namespace

// Parameters are given in file order, which for most metafile functions is the reverse of the GDI
// call's. Record(0x0201, {0, 0}) yields 10 bytes: a size of 5 words, the function, two parameters.
Bytes Record(std::uint16_t function, std::initializer_list<std::uint16_t> params) {
    Bytes raw;
    for (std::uint16_t p : params) Put16(&raw, p);
    return RecordBytes(function, raw);
}

Bytes RecordBytes(std::uint16_t function, const Bytes& params) {
    Bytes out;
    // Rounds an odd byte count up to whole words, matching the zero byte added below.
    const std::size_t words = (params.size() + 1) / 2;
    // The size counts the whole record in words: two for the size itself, one for the function,
    // then the parameters. 26 parameter bytes give 3 + 13 = 16.
    Put32(&out, static_cast<std::uint32_t>(3 + words));
    Put16(&out, function);
    Append(&out, params);
    if (params.size() % 2) out.push_back(0);
    return out;
}

// Only the 40-byte header is made, with no pixels after it, so a large width and height claim data
// that the record does not contain.
Bytes InfoHeader(std::int32_t width, std::int32_t height, std::uint16_t bits) {
    Bytes out;
    Put32(&out, 40);
    Put32(&out, static_cast<std::uint32_t>(width));
    Put32(&out, static_cast<std::uint32_t>(height));
    Put16(&out, 1);
    Put16(&out, bits);
    for (int i = 0; i < 6; ++i) Put32(&out, 0);  // BI_RGB, no size, resolution or colours
    return out;
}

// The box runs from 0, 0 to right, bottom. The object count is written as passed and not worked
// out from the records, which lets a caller declare a table too small for them.
Bytes Placeable(std::initializer_list<Bytes> records, std::uint16_t objects, std::int16_t right,
                std::int16_t bottom, std::uint16_t unitsPerInch) {
    Bytes body;
    // Starts at 3 because the end record, appended after the loop, is 3 words long.
    std::uint32_t largest = 3;
    for (const Bytes& r : records) {
        Append(&body, r);
        const std::uint32_t words = static_cast<std::uint32_t>(r.size() / 2);
        if (words > largest) largest = words;
    }
    Append(&body, Record(0, {}));
    Bytes out;
    // Placeable header: key, handle, box, units per inch, reserved, checksum.
    Bytes head;
    Put32(&head, 0x9AC6CDD7u);
    Put16(&head, 0);
    Put16(&head, 0);
    Put16(&head, 0);
    Put16(&head, static_cast<std::uint16_t>(right));
    Put16(&head, static_cast<std::uint16_t>(bottom));
    Put16(&head, unitsPerInch);
    Put32(&head, 0);
    // The checksum is the XOR of the ten 16-bit words before it, so it has to be computed once
    // those 20 bytes are complete; with it the header is 22 bytes long.
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < head.size(); i += 2) sum ^= static_cast<std::uint16_t>(head[i] | (head[i + 1] << 8));
    Put16(&head, sum);
    Append(&out, head);
    // Metafile header: memory metafile, 9 words, version 3, size in words,
    // objects, largest record, no parameters.
    Put16(&out, 1);
    Put16(&out, 9);
    Put16(&out, 0x0300);
    // Counts this 18-byte header and the body, but not the placeable header. One 10-byte record
    // and the 6-byte end record give (18 + 16) / 2 = 17 words.
    Put32(&out, static_cast<std::uint32_t>((18 + body.size()) / 2));
    Put16(&out, objects);
    Put32(&out, largest);
    Put16(&out, 0);
    Append(&out, body);
    return out;
}

// Each entry pairs a file with the fault expected for it. Except in the last one, headers and
// record sizes agree with the bytes, so the fault lies in what a record's parameters claim or in
// the object table.
std::vector<DamagedMetafile> DamagedMetafiles() {
    using F = farimg::MetafileFault;
    const Bytes dib = InfoHeader(10000, 10000, 24);  // 300 MB of pixels, in 40 bytes
    Bytes stretchDib(22, 0);                         // STRETCHDIB's 11 words, RGB colours
    Append(&stretchDib, dib);
    Bytes setDib;                                    // SETDIBTODEV's 9 words: all 10000 scans
    for (std::uint16_t v : {0, 10000, 0, 0, 0, 10000, 10000, 0, 0}) Put16(&setDib, v);
    Append(&setDib, dib);
    Bytes dibStretchBlt(20, 0);                      // DIBSTRETCHBLT's 10 words
    Append(&dibStretchBlt, dib);
    Bytes dibBitBlt(16, 0);                          // DIBBITBLT's 8 words
    Append(&dibBitBlt, dib);
    Bytes patternBrush = {5, 0, 0, 0};               // BS_DIBPATTERNPT, RGB colours
    Append(&patternBrush, dib);
    Bytes font(18, 0);                               // a face name with no end
    font.insert(font.end(), 8, 'A');
    return {
        {"POLYPOLYGON of 32767 points in 16 bytes", Placeable({Record(0x0538, {1, 32767, 0, 0, 0})}),
         F::ParametersPastRecord},
        {"POLYGON of 32767 points in 10 bytes", Placeable({Record(0x0324, {32767, 0})}), F::ParametersPastRecord},
        {"POLYLINE of 32767 points in 10 bytes", Placeable({Record(0x0325, {32767, 0})}), F::ParametersPastRecord},
        {"SELECTOBJECT 60000 of 4", Placeable({Record(0x012D, {60000})}), F::ObjectPastTable},
        {"DELETEOBJECT 60000 of 4", Placeable({Record(0x01F0, {60000})}), F::ObjectPastTable},
        {"SELECTOBJECT 0 of none", Placeable({Record(0x012D, {0})}, 0), F::ObjectPastTable},
        {"STRETCHDIB 10000 x 10000 x 24 in 40 bytes", Placeable({RecordBytes(0x0F43, stretchDib)}),
         F::BitmapPastRecord},
        {"SETDIBTODEV 10000 x 10000 x 24 in 40 bytes", Placeable({RecordBytes(0x0D33, setDib)}),
         F::BitmapPastRecord},
        {"DIBSTRETCHBLT 10000 x 10000 x 24 in 40 bytes", Placeable({RecordBytes(0x0B41, dibStretchBlt)}),
         F::BitmapPastRecord},
        {"DIBBITBLT 10000 x 10000 x 24 in 40 bytes", Placeable({RecordBytes(0x0940, dibBitBlt)}),
         F::BitmapPastRecord},
        {"DIBCREATEPATTERNBRUSH 10000 x 10000 x 24 in 40 bytes", Placeable({RecordBytes(0x0142, patternBrush)}),
         F::BitmapPastRecord},
        {"ESCAPE of 60000 bytes in 4", Placeable({Record(0x0626, {15, 60000})}), F::ParametersPastRecord},
        {"TEXTOUT of 60000 characters in 6 bytes", Placeable({Record(0x0521, {60000, 0, 0})}),
         F::ParametersPastRecord},
        {"EXTTEXTOUT of 60000 characters in 8 bytes", Placeable({Record(0x0A32, {0, 0, 60000, 0})}),
         F::ParametersPastRecord},
        {"CREATEPALETTE of 60000 entries in 4 bytes", Placeable({Record(0x00F7, {0x300, 60000})}),
         F::ParametersPastRecord},
        {"SETPALENTRIES of 60000 entries in 4 bytes", Placeable({Record(0x0037, {0, 60000})}),
         F::ParametersPastRecord},
        {"CREATEREGION of 60000 scans in 22 bytes",
         Placeable({Record(0x06FF, {0, 6, 0, 0, 0, 60000, 0, 0, 0, 0, 0})}), F::ParametersPastRecord},
        {"CREATEFONTINDIRECT with a face name past its record", Placeable({RecordBytes(0x02FB, font)}),
         F::ParametersPastRecord},
        {"SETBKCOLOR of no colour", Placeable({Record(0x0201, {})}), F::ParametersPastRecord},
        {"a pen more than the table holds", Placeable({Record(0x02FA, {0, 1, 0, 0, 0}), Record(0x02FA, {0, 1, 0, 0, 0})}, 1),
         F::TableFull},
        {"a record past the metafile's end", [] {
             // The file is 22 + 18 + 10 + 6 = 56 bytes, and 50 after the cut. Offset 50 - 10 = 40
             // is then the low byte of the remaining record's size, which goes from 5 words to 64.
             // The metafile header still declares the old 17 words.
             Bytes file = Placeable({Record(0x0201, {0, 0})});
             file.resize(file.size() - 6);        // no end record
             file[file.size() - 10] = 0x40;       // and the last record 64 words long
             return file;
         }(),
         F::CutShort},
    };
}

// No count or size is false here; the cost comes from scale. With a window of one unit, one unit
// spans the whole viewport, so on one 100 pixels wide a shape of 64000 units would be 6.4 million
// pixels across.
std::vector<CostlyDrawing> CostlyDrawings() {
    const Bytes unit = Window(1, 1);
    // Has to come before the window records: in the default mapping mode, GDI ignores a window
    // extent.
    const Bytes mode = Record(0x0103, {8});  // MM_ANISOTROPIC
    // Little-endian words: 0x7D00 is 32000 and 0x8300, read as signed, is -32000.
    const Bytes box = {0x00, 0x7D, 0x00, 0x7D, 0x00, 0x83, 0x00, 0x83};  // 32000, 32000, -32000, -32000
    const Bytes widePen = Record(0x02FA, {0, 32767, 0, 0, 0});
    Bytes arc;  // ARC: end and start points, then the box
    for (std::uint16_t v : {0, 1, 0, 1}) Put16(&arc, v);
    Append(&arc, box);
    // The corner ellipse's height and width, 32000 each, stand before the box.
    Bytes roundRect = {0x00, 0x7D, 0x00, 0x7D};
    Append(&roundRect, box);
    return {
        {"ELLIPSE of 64000 units at a unit's window", Placeable({mode, unit, RecordBytes(0x0418, box)})},
        {"ROUNDRECT of 64000 units at a unit's window", Placeable({mode, unit, RecordBytes(0x061C, roundRect)})},
        {"ARC of 64000 units at a unit's window", Placeable({mode, unit, RecordBytes(0x081A, arc)})},
        {"a pen 32767 units wide at a unit's window",
         Placeable({mode, unit, widePen, Record(0x012D, {0}), Record(0x0214, {0, 0}), Record(0x0213, {1, 1})})},
    };
}

// The expense lies in the header's box alone, as the single record only sets a background colour.
// At 4 bytes a pixel, such a canvas would take 576 million bytes.
Bytes HugeCanvasDrawing() {
    // 12000 x 12000 units at 96 per inch: 12000 x 12000 pixels on a 96 dpi screen.
    return Placeable({Record(0x0201, {0, 0})}, 0, 12000, 12000, 96);
}

// Returns count copies of source, each with up to three parameter words overwritten. Headers,
// record sizes and function numbers stay intact, so a reader gets as far as the parameters. The
// same source, count and seed give the same files.
std::vector<Bytes> Mutants(const Bytes& source, int count, std::uint32_t seed) {
    // The records' parameter words, as offsets into the file.
    std::vector<std::size_t> words;
    // The first record follows the 22-byte placeable header and the 18-byte metafile header.
    std::size_t at = 22 + 18;
    while (at + 6 <= source.size()) {
        std::uint32_t size = source[at] | (source[at + 1] << 8) | (source[at + 2] << 16) |
                             (static_cast<std::uint32_t>(source[at + 3]) << 24);
        std::uint16_t function = static_cast<std::uint16_t>(source[at + 4] | (source[at + 5] << 8));
        // Stops at the end record, at a size too small to be a record (a size of 0 would keep the
        // loop in place), and at a record that runs past the file, so every offset collected has
        // both its bytes inside source.
        if (function == 0 || size < 3 || at + 2 * std::size_t{size} > source.size()) break;
        // Words 0 and 1 hold the size and word 2 the function, so parameters begin at word 3.
        for (std::size_t w = 3; w < size; ++w) words.push_back(at + 2 * w);
        at += 2 * std::size_t{size};
    }
    std::vector<Bytes> out;
    // Records without parameters leave nothing to alter, and the modulo below would divide by
    // zero.
    if (words.empty()) return out;
    std::uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;  // a fixed sequence, the same on every run
        // The low bits of such a generator repeat quickly, the lowest simply alternating, so the
        // bottom eight are dropped.
        return state >> 8;
    };
    static const std::uint16_t kValues[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF, 60000};
    for (int i = 0; i < count; ++i) {
        Bytes mutant = source;
        for (int k = 0; k < 3; ++k) {
            // The same word can be drawn twice, in which case the later value stands and fewer
            // than three words change.
            const std::size_t offset = words[next() % words.size()];
            const std::uint32_t pick = next();
            // An odd pick takes a random value, an even one a boundary value: 8 gives index 4,
            // 0xFFFF, and 10 gives index 5, 60000.
            const std::uint16_t value = pick % 2 ? static_cast<std::uint16_t>(next()) : kValues[pick / 2 % 6];
            mutant[offset] = static_cast<std::uint8_t>(value);
            mutant[offset + 1] = static_cast<std::uint8_t>(value >> 8);
        }
        out.push_back(mutant);
    }
    return out;
}

}  // namespace test_filter
