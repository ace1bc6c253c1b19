// The metafile walk: one bounded pass over the records, by the rules the
// system's player reads them with.
#include "filters/metafile_walk.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "frame/bytes.h"

namespace farimg {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableHeaderSize = 22;
constexpr std::size_t kMetaHeaderSize = 18;  // 9 words
constexpr std::size_t kRecordHeadSize = 6;   // size in words (32 bits), function (16 bits)

// What a record's parameters are, as the system's player reads them.
enum class Shape {
    Fixed,            // `words` parameters
    Points,           // count, then count points (2 words each)
    PolyPolygon,      // polygon count, the polygons' point counts, then the points
    Text,             // byte count, the string (padded to words), y, x
    ExtText,          // y, x, byte count, options, [rectangle], string
    Escape,           // escape function, byte count, data
    PaletteEntries,   // start (or version), count, count entries (2 words each)
    Region,           // a region: 11 words of header, then its bands
    Font,             // a logical font: 9 words, then its face name
    SelectObject,     // an object index in the first parameter
    DeleteObject,     // the same, and the slot is free again
    SelectClipRegion, // an index in the first parameter, 0 standing for none
    TwoObjects,       // FILLREGION: region and brush indexes in the first two
    FrameRegion,      // FRAMEREGION: brush and region indexes in parameters 2 and 3
    DibBitBlt,        // a DIB at parameter 8, or 9 parameters of a pattern blit
    DibAt,            // a packed DIB at parameter `words`
    DibPatternBrush,  // style, colour use, then a packed DIB (or a bitmap, style 3)
    BitmapAt,         // a device bitmap's width, height, planes, bits at parameter `words` - 5
    PatternBrush,     // a 16-bit bitmap header, 18 reserved bytes, its bits
};

struct Rule {
    std::uint16_t function;
    Shape shape;
    std::uint16_t words;  // Fixed: parameters; DibAt: where the DIB starts; BitmapAt: where the bits start
    bool creates;         // the record makes an object that takes a slot of the table
    std::int8_t usage;    // DibAt: the parameter that holds the colour use, -1 for RGB colours
};

// The records the system's player acts on. A record of another function is
// passed over by its size alone. The counts are those the player reads, which
// for some records (pattern blits of DIBBITBLT, the palette of SELECTPALETTE)
// are fewer than the file format defines.
constexpr Rule kRules[] = {
    {0x001E, Shape::Fixed, 0, false, -1},             // SAVEDC
    {0x0035, Shape::Fixed, 0, false, -1},             // REALIZEPALETTE
    {0x0037, Shape::PaletteEntries, 0, false, -1},    // SETPALENTRIES
    {0x00F7, Shape::PaletteEntries, 0, true, -1},     // CREATEPALETTE
    {0x0102, Shape::Fixed, 1, false, -1},             // SETBKMODE
    {0x0103, Shape::Fixed, 1, false, -1},             // SETMAPMODE
    {0x0104, Shape::Fixed, 1, false, -1},             // SETROP2
    {0x0105, Shape::Fixed, 1, false, -1},             // SETRELABS
    {0x0106, Shape::Fixed, 1, false, -1},             // SETPOLYFILLMODE
    {0x0107, Shape::Fixed, 1, false, -1},             // SETSTRETCHBLTMODE
    {0x0108, Shape::Fixed, 1, false, -1},             // SETTEXTCHAREXTRA
    {0x0127, Shape::Fixed, 1, false, -1},             // RESTOREDC
    {0x012A, Shape::SelectObject, 1, false, -1},      // INVERTREGION
    {0x012B, Shape::SelectObject, 1, false, -1},      // PAINTREGION
    {0x012C, Shape::SelectClipRegion, 1, false, -1},  // SELECTCLIPREGION
    {0x012D, Shape::SelectObject, 1, false, -1},      // SELECTOBJECT
    {0x012E, Shape::Fixed, 1, false, -1},             // SETTEXTALIGN
    {0x0139, Shape::Fixed, 1, false, -1},             // RESIZEPALETTE
    {0x0142, Shape::DibPatternBrush, 2, true, 1},     // DIBCREATEPATTERNBRUSH
    {0x0149, Shape::Fixed, 1, false, -1},             // SETLAYOUT
    {0x01F0, Shape::DeleteObject, 1, false, -1},      // DELETEOBJECT
    {0x01F9, Shape::PatternBrush, 0, true, -1},       // CREATEPATTERNBRUSH
    {0x0201, Shape::Fixed, 2, false, -1},             // SETBKCOLOR
    {0x0209, Shape::Fixed, 2, false, -1},             // SETTEXTCOLOR
    {0x020A, Shape::Fixed, 2, false, -1},             // SETTEXTJUSTIFICATION
    {0x020B, Shape::Fixed, 2, false, -1},             // SETWINDOWORG
    {0x020C, Shape::Fixed, 2, false, -1},             // SETWINDOWEXT
    {0x020D, Shape::Fixed, 2, false, -1},             // SETVIEWPORTORG
    {0x020E, Shape::Fixed, 2, false, -1},             // SETVIEWPORTEXT
    {0x020F, Shape::Fixed, 2, false, -1},             // OFFSETWINDOWORG
    {0x0211, Shape::Fixed, 2, false, -1},             // OFFSETVIEWPORTORG
    {0x0213, Shape::Fixed, 2, false, -1},             // LINETO
    {0x0214, Shape::Fixed, 2, false, -1},             // MOVETO
    {0x0220, Shape::Fixed, 2, false, -1},             // OFFSETCLIPRGN
    {0x0228, Shape::TwoObjects, 2, false, -1},        // FILLREGION
    {0x0231, Shape::Fixed, 2, false, -1},             // SETMAPPERFLAGS
    {0x0234, Shape::SelectObject, 1, false, -1},      // SELECTPALETTE
    {0x02FA, Shape::Fixed, 5, true, -1},              // CREATEPENINDIRECT
    {0x02FB, Shape::Font, 9, true, -1},               // CREATEFONTINDIRECT
    {0x02FC, Shape::Fixed, 4, true, -1},              // CREATEBRUSHINDIRECT
    {0x0324, Shape::Points, 1, false, -1},            // POLYGON
    {0x0325, Shape::Points, 1, false, -1},            // POLYLINE
    {0x0410, Shape::Fixed, 4, false, -1},             // SCALEWINDOWEXT
    {0x0412, Shape::Fixed, 4, false, -1},             // SCALEVIEWPORTEXT
    {0x0415, Shape::Fixed, 4, false, -1},             // EXCLUDECLIPRECT
    {0x0416, Shape::Fixed, 4, false, -1},             // INTERSECTCLIPRECT
    {0x0418, Shape::Fixed, 4, false, -1},             // ELLIPSE
    {0x0419, Shape::Fixed, 4, false, -1},             // FLOODFILL
    {0x041B, Shape::Fixed, 4, false, -1},             // RECTANGLE
    {0x041F, Shape::Fixed, 4, false, -1},             // SETPIXEL
    {0x0429, Shape::FrameRegion, 4, false, -1},       // FRAMEREGION
    {0x0436, Shape::PaletteEntries, 0, false, -1},    // ANIMATEPALETTE
    {0x0521, Shape::Text, 0, false, -1},              // TEXTOUT
    {0x0538, Shape::PolyPolygon, 0, false, -1},       // POLYPOLYGON
    {0x0548, Shape::Fixed, 5, false, -1},             // EXTFLOODFILL
    {0x061C, Shape::Fixed, 6, false, -1},             // ROUNDRECT
    {0x061D, Shape::Fixed, 6, false, -1},             // PATBLT
    {0x0626, Shape::Escape, 0, false, -1},            // ESCAPE
    {0x06FF, Shape::Region, 0, true, -1},             // CREATEREGION
    {0x081A, Shape::Fixed, 8, false, -1},             // ARC
    {0x081D, Shape::Fixed, 8, false, -1},             // PIE
    {0x0830, Shape::Fixed, 8, false, -1},             // CHORD
    {0x0922, Shape::BitmapAt, 12, false, -1},         // BITBLT
    {0x0940, Shape::DibBitBlt, 8, false, -1},         // DIBBITBLT
    {0x0A32, Shape::ExtText, 0, false, -1},           // EXTTEXTOUT
    {0x0B23, Shape::BitmapAt, 15, false, -1},         // STRETCHBLT
    {0x0B41, Shape::DibAt, 10, false, -1},            // DIBSTRETCHBLT
    {0x0D33, Shape::DibAt, 9, false, 0},              // SETDIBTODEV
    {0x0F43, Shape::DibAt, 11, false, 2},             // STRETCHDIB
};

// The table is sorted by function, so that every record's rule is found by a
// binary search: the walk runs over every record of every drawing.
constexpr bool SortedByFunction() {
    for (std::size_t i = 1; i < sizeof kRules / sizeof kRules[0]; ++i)
        if (kRules[i - 1].function >= kRules[i].function) return false;
    return true;
}
static_assert(SortedByFunction(), "kRules must stay sorted by function");

const Rule* FindRule(std::uint16_t function) {
    const Rule* end = kRules + sizeof kRules / sizeof kRules[0];
    const Rule* rule =
        std::lower_bound(kRules, end, function, [](const Rule& r, std::uint16_t f) { return r.function < f; });
    return rule != end && rule->function == function ? rule : nullptr;
}

// One record's parameters: `count` 16-bit words from `at`.
struct Params {
    const std::uint8_t* at;
    std::uint64_t count;
    bool Has(std::uint64_t n) const { return n <= count; }
    std::uint32_t Word(std::uint64_t i) const { return ReadU16(at + 2 * i); }
    std::uint32_t Dword(std::uint64_t i) const { return Word(i) | (Word(i + 1) << 16); }
};

// The object table as the player fills it: a new object takes the lowest free
// slot; a deleted one frees its slot.
struct ObjectTable {
    std::vector<std::uint8_t> taken;
    std::uint32_t used = 0;
    std::uint32_t lowestFree = 0;

    explicit ObjectTable(std::uint32_t size) : taken(size, 0) {}
    std::uint32_t Size() const { return static_cast<std::uint32_t>(taken.size()); }
    bool Add() {
        if (used == Size()) return false;
        taken[lowestFree] = 1;
        ++used;
        while (lowestFree < Size() && taken[lowestFree]) ++lowestFree;
        return true;
    }
    void Remove(std::uint32_t index) {
        if (!taken[index]) return;
        taken[index] = 0;
        --used;
        if (index < lowestFree) lowestFree = index;
    }
};

std::uint64_t Magnitude(std::int32_t v) {
    return v < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(v)) : static_cast<std::uint64_t>(v);
}

// The bytes a packed DIB at `dib` (`available` bytes to the record's end)
// takes as the player reads it: its header, its colour table (4 bytes an entry
// for RGB colours, 2 for palette indexes), and its bits. Uncompressed bits are
// whole rows of the header's width and height; compressed ones the header's
// image size. 0 when the header itself does not fit.
std::uint64_t PackedDibBytes(const std::uint8_t* dib, std::uint64_t available, bool rgbColours) {
    if (available < 4) return 0;
    const std::uint32_t headerSize = ReadU32(dib);
    if (headerSize == 12) {
        if (available < 12) return 0;
        const std::uint32_t width = ReadU16(dib + 4);
        const std::uint32_t height = ReadU16(dib + 6);
        const std::uint32_t planes = ReadU16(dib + 8);
        const std::uint32_t bits = ReadU16(dib + 10);
        const std::uint64_t colours = bits <= 8 ? (1u << bits) : 0;
        return 12 + colours * (rgbColours ? 3 : 2) + PaddedRowsBytes(std::uint64_t{width} * bits * (planes ? planes : 1), 4, height);
    }
    // Any other size is read as an information header of at least 40 bytes.
    if (available < 40) return 0;
    const std::uint64_t width = Magnitude(ReadI32(dib + 4));
    const std::uint64_t height = Magnitude(ReadI32(dib + 8));
    const std::uint32_t bits = ReadU16(dib + 14);
    const std::uint32_t compression = ReadU32(dib + 16);
    const std::uint32_t imageSize = ReadU32(dib + 20);
    const std::uint32_t used = ReadU32(dib + 32);
    constexpr std::uint32_t kBitfields = 3;
    const std::uint64_t masks = compression == kBitfields ? 12 : 0;
    const std::uint64_t header = headerSize > 40 + masks ? headerSize : 40 + masks;
    std::uint64_t colours = used ? (used < 256 ? used : 256) : (bits > 8 ? 0 : (1u << bits));
    // Uncompressed (BI_RGB) and bit-field bits are whole rows; RLE, JPEG and
    // PNG bits are as many as the header says.
    const bool rows = compression == 0 || compression == kBitfields;
    const std::uint64_t image = rows ? PaddedRowsBytes(width * bits, 4, height) : imageSize;
    return header + colours * (rgbColours ? 4 : 2) + image;
}

struct Walker {
    const std::uint8_t* bytes;
    std::size_t size;
    MetafileWalk walk;
    ObjectTable table;

    bool Refuse(MetafileFault fault, std::uint64_t offset, std::uint16_t function, std::uint32_t recordBytes,
                std::uint64_t needed) {
        walk.fault = fault;
        walk.offset = offset;
        walk.function = function;
        walk.recordBytes = recordBytes;
        walk.needed = needed;
        return false;
    }

    bool IndexInTable(std::uint32_t index, std::uint64_t offset, std::uint16_t function, std::uint32_t recordBytes) {
        if (index < table.Size()) return true;
        Refuse(MetafileFault::ObjectPastTable, offset, function, recordBytes, 0);
        walk.index = index;
        return false;
    }

    // Whether the player can act on the record by its rule: its parameters,
    // counts, object indexes and bitmaps within it. False with the refusal's
    // reason in `walk`; a record that makes an object takes its slot.
    bool Check(const Rule& rule, const Params& p, std::uint64_t offset, std::uint16_t function) {
        const auto recordBytes = static_cast<std::uint32_t>(kRecordHeadSize + 2 * p.count);
        auto past = [&](std::uint64_t words) {
            return Refuse(MetafileFault::ParametersPastRecord, offset, function, recordBytes,
                          kRecordHeadSize + 2 * words);
        };
        // True when the record holds `words` parameters; else the refusal.
        auto holds = [&](std::uint64_t words) { return p.Has(words) || past(words); };
        // True when parameter `i` is an index within the object table; else the refusal.
        auto inTable = [&](std::uint64_t i) { return IndexInTable(p.Word(i), offset, function, recordBytes); };
        auto bitmapPast = [&](std::uint64_t bytesFromParams) {
            return Refuse(MetafileFault::BitmapPastRecord, offset, function, recordBytes,
                          kRecordHeadSize + bytesFromParams);
        };
        const std::uint64_t paramBytes = 2 * p.count;
        switch (rule.shape) {
        case Shape::Fixed:
            if (!holds(rule.words)) return false;
            break;
        case Shape::Points:
            if (!holds(1) || !holds(1 + 2 * std::uint64_t{p.Word(0)})) return false;
            break;
        case Shape::PolyPolygon: {
            if (!holds(1) || !holds(1 + std::uint64_t{p.Word(0)})) return false;
            const std::uint64_t polygons = p.Word(0);
            std::uint64_t points = 0;
            for (std::uint64_t i = 0; i < polygons; ++i) points += p.Word(1 + i);
            if (!holds(1 + polygons + 2 * points)) return false;
            break;
        }
        case Shape::Text:
            if (!holds(1) || !holds(1 + (std::uint64_t{p.Word(0)} + 1) / 2 + 2)) return false;
            break;
        case Shape::ExtText: {
            if (!holds(4)) return false;
            constexpr std::uint32_t kOpaque = 2, kClipped = 4;
            const std::uint64_t rectangle = (p.Word(3) & (kOpaque | kClipped)) ? 4 : 0;
            if (!holds(4 + rectangle + (std::uint64_t{p.Word(2)} + 1) / 2)) return false;
            break;
        }
        case Shape::Escape:
            if (!holds(2) || !holds(2 + (std::uint64_t{p.Word(1)} + 1) / 2)) return false;
            break;
        case Shape::PaletteEntries:
            if (!holds(2) || !holds(2 + 2 * std::uint64_t{p.Word(1)})) return false;
            break;
        case Shape::Region: {
            // 11 words of header (the scan count in word 5), then bands: a
            // count of x values, top, bottom, the values, the count again.
            if (!holds(11)) return false;
            std::uint64_t at = 11;
            for (std::uint32_t band = 0, bands = p.Word(5); band < bands; ++band) {
                if (!holds(at + 1)) return false;
                const std::uint64_t end = at + p.Word(at) + 3;
                if (!holds(end + 1)) return false;
                at = end + 1;
            }
            break;
        }
        case Shape::Font: {
            // The face name is read up to its terminator, at most 32 bytes:
            // either fits in the record.
            if (!holds(rule.words)) return false;
            const std::uint64_t nameBytes = paramBytes - 18;
            std::uint64_t i = 0;
            while (i < nameBytes && i < 32 && p.at[18 + i] != 0) ++i;
            if (i == nameBytes && i < 32) return past(9 + (i + 2) / 2);
            break;
        }
        case Shape::SelectObject:
            if (!holds(1)) return false;
            if (!inTable(0)) return false;
            break;
        case Shape::DeleteObject:
            if (!holds(1)) return false;
            if (!inTable(0)) return false;
            table.Remove(p.Word(0));
            break;
        case Shape::SelectClipRegion:
            if (!holds(1)) return false;
            if (p.Word(0) != 0 && !inTable(0)) return false;
            break;
        case Shape::TwoObjects:
            if (!holds(2)) return false;
            if (!inTable(0) || !inTable(1)) return false;
            break;
        case Shape::FrameRegion:
            if (!holds(4)) return false;
            if (!inTable(2) || !inTable(3)) return false;
            break;
        case Shape::DibBitBlt:
            // Up to 9 parameters the player blits the pattern and reads no DIB.
            if (!holds(9)) return false;
            if (p.count == 9) break;
            [[fallthrough]];
        case Shape::DibAt: {
            // The colour use is one of the parameters before the DIB.
            if (!holds(rule.words)) return false;
            const bool rgb = rule.usage < 0 || p.Word(static_cast<std::uint64_t>(rule.usage)) == 0;
            const std::uint64_t start = 2 * std::uint64_t{rule.words};
            const std::uint64_t dib = PackedDibBytes(p.at + start, paramBytes - start, rgb);
            if (dib == 0) return bitmapPast(start + 40);
            if (start + dib > paramBytes) return bitmapPast(start + dib);
            break;
        }
        case Shape::DibPatternBrush: {
            if (!holds(2)) return false;
            const std::uint64_t available = paramBytes - 4;
            constexpr std::uint32_t kPatternStyle = 3;
            if (p.Word(0) == kPatternStyle) {
                // A device bitmap of the header's size, its bits 4 bytes past
                // the 40-byte header.
                if (available < 40) return bitmapPast(4 + 40);
                const std::uint8_t* h = p.at + 4;
                const std::uint64_t planes = ReadU16(h + 12);
                const std::uint64_t bits = PaddedRowsBytes(Magnitude(ReadI32(h + 4)) * ReadU16(h + 14), 2,
                                                    Magnitude(ReadI32(h + 8)) * (planes ? planes : 1));
                if (4 + 44 + bits > paramBytes) return bitmapPast(4 + 44 + bits);
                break;
            }
            const std::uint64_t dib = PackedDibBytes(p.at + 4, available, p.Word(1) == 0);
            if (dib == 0) return bitmapPast(4 + 40);
            if (4 + dib > paramBytes) return bitmapPast(4 + dib);
            break;
        }
        case Shape::BitmapAt: {
            // Width, height, (row bytes), planes, bits per pixel just before the bits.
            const std::uint64_t bitsAt = rule.words;
            if (!holds(bitsAt)) return false;
            const std::uint64_t planes = p.Word(bitsAt - 2);
            const std::uint64_t bits = PaddedRowsBytes(std::uint64_t{p.Word(bitsAt - 5)} * p.Word(bitsAt - 1), 2,
                                                std::uint64_t{p.Word(bitsAt - 4)} * (planes ? planes : 1));
            if (2 * bitsAt + bits > paramBytes) return bitmapPast(2 * bitsAt + bits);
            break;
        }
        case Shape::PatternBrush: {
            // A 16-bit bitmap header (type, width, height, row bytes, planes
            // and bits per pixel as bytes, a pointer), 18 reserved bytes, bits.
            constexpr std::uint64_t kHead = 14 + 18;
            if (paramBytes < kHead) return bitmapPast(kHead);
            const std::uint64_t bits = std::uint64_t{p.Word(3)} * p.Word(2) * (p.at[8] ? p.at[8] : 1);
            if (kHead + bits > paramBytes) return bitmapPast(kHead + bits);
            break;
        }
        }
        if (rule.creates && !table.Add()) {
            Refuse(MetafileFault::TableFull, offset, function, recordBytes, 0);
            walk.index = table.Size();
            return false;
        }
        return true;
    }

    void Run(std::uint64_t start) {
        walk.held = size;
        if (size < start + kMetaHeaderSize) {
            walk.fault = start ? MetafileFault::CutShort : MetafileFault::NotMetafile;
            walk.needed = start + kMetaHeaderSize;
            return;
        }
        const std::uint8_t* header = bytes + start;
        const std::uint32_t type = ReadU16(header);
        const std::uint32_t headerWords = ReadU16(header + 2);
        const std::uint32_t version = ReadU16(header + 4);
        if (!((type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300))) {
            walk.fault = MetafileFault::NotMetafile;
            return;
        }
        walk.objects = ReadU16(header + 10);
        table = ObjectTable(walk.objects);
        std::uint64_t at = start + kMetaHeaderSize;
        while (at < size) {
            walk.offset = at;
            if (at + kRecordHeadSize > size) {
                // The player reads a record's head wherever a byte is left.
                Refuse(MetafileFault::CutShort, at, 0, 0, at + kRecordHeadSize);
                return;
            }
            const std::uint64_t words = ReadU32(bytes + at);
            const std::uint16_t function = ReadU16(bytes + at + 4);
            if (words < 3) {
                // The player stops at a record too short to be one.
                walk.shortRecord = true;
                return;
            }
            const std::uint64_t end = at + 2 * words;
            if (end > size) {
                Refuse(MetafileFault::CutShort, at, function, 0, end);
                return;
            }
            if (function == 0) {
                walk.endRecord = true;
                walk.offset = end;
                return;
            }
            if (const Rule* rule = FindRule(function)) {
                if (!Check(*rule, Params{bytes + at + kRecordHeadSize, words - 3}, at, function)) return;
            }
            at = end;
        }
        // The records end where another would start, with no end record.
        walk.offset = at;
        walk.needed = at + kRecordHeadSize;
    }
};

MetafileWalk Walk(const std::uint8_t* bytes, std::size_t size, std::uint64_t start) {
    Walker walker{bytes, size, MetafileWalk{}, ObjectTable(0)};
    walker.Run(start);
    return walker.walk;
}

}  // namespace

MetafileWalk WalkMetafile(const std::uint8_t* bytes, std::size_t size) { return Walk(bytes, size, 0); }

MetafileWalk WalkMetafileFile(const std::uint8_t* bytes, std::size_t size) {
    const bool placeable = size >= 4 && ReadU32(bytes) == kPlaceableKey;
    MetafileWalk walk = Walk(bytes, size, placeable ? kPlaceableHeaderSize : 0);
    walk.placeable = placeable;
    return walk;
}

bool MetafileFileCut(const MetafileWalk& walk) {
    if (walk.fault == MetafileFault::CutShort) return true;
    // A file that ends where a record would start, before its end record.
    return walk.fault == MetafileFault::None && !walk.endRecord && !walk.shortRecord;
}

void DescribeMetafileFault(const MetafileWalk& walk, char* text, std::size_t size) {
    if (size == 0) return;
    text[0] = '\0';
    const auto offset = static_cast<unsigned long long>(walk.offset);
    const auto needed = static_cast<unsigned long long>(walk.needed);
    const unsigned function = walk.function;
    switch (walk.fault) {
    case MetafileFault::None:
        break;
    case MetafileFault::NotMetafile:
        std::snprintf(text, size, "not a Windows metafile");
        break;
    case MetafileFault::CutShort:
        std::snprintf(text, size, "truncated: its metafile records need at least %llu bytes, the file holds %llu",
                      needed, static_cast<unsigned long long>(walk.held));
        break;
    case MetafileFault::ParametersPastRecord:
        std::snprintf(text, size,
                      "record 0x%04X at byte %llu: its counts need %llu bytes, the record holds %u", function,
                      offset, needed, walk.recordBytes);
        break;
    case MetafileFault::BitmapPastRecord:
        std::snprintf(text, size,
                      "record 0x%04X at byte %llu: its bitmap needs %llu bytes, the record holds %u", function,
                      offset, needed, walk.recordBytes);
        break;
    case MetafileFault::ObjectPastTable:
        std::snprintf(text, size, "record 0x%04X at byte %llu: object %u of a table of %u", function, offset,
                      walk.index, walk.objects);
        break;
    case MetafileFault::TableFull:
        std::snprintf(text, size, "record 0x%04X at byte %llu: a new object, and all %u of the table are taken",
                      function, offset, walk.objects);
        break;
    }
}

}  // namespace farimg
