#include "metafile_check.h"

namespace host {
namespace {

constexpr std::size_t kPlaceableHeaderSize = 22;
constexpr std::size_t kMetaHeaderSize = 18;  // METAHEADER, 9 words
constexpr std::size_t kRecordHeadSize = 6;   // a record's size and function

std::uint32_t Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

MetafileLength ReadMetafileLength(const std::uint8_t* bytes, std::size_t size) {
    MetafileLength length;
    length.held = size;
    std::size_t header = 0;
    if (size >= 4 && Le32(bytes) == 0x9AC6CDD7u) {
        length.metafile = true;
        header = kPlaceableHeaderSize;
    }
    if (size < header + kMetaHeaderSize) {
        // A placeable key with no room for the records' header: cut inside it.
        if (length.metafile) length.needed = header + kMetaHeaderSize;
        return length;
    }
    const std::uint8_t* meta = bytes + header;
    std::uint32_t type = Le16(meta), headerWords = Le16(meta + 2), version = Le16(meta + 4);
    bool plain = (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
    if (!plain) {
        // Not records this check can size: the filter judges them.
        length.metafile = false;
        return length;
    }
    length.metafile = true;
    // Each record: its size in 16-bit words (32 bits, itself included), its
    // function (16 bits); the end-of-file record has function 0.
    std::uint64_t at = header + kMetaHeaderSize;
    for (;;) {
        if (at + kRecordHeadSize > size) {
            // The file ends inside a record's head, or before the end record.
            length.needed = at + kRecordHeadSize;
            return length;
        }
        const std::uint64_t words = Le32(bytes + at);
        const std::uint32_t function = Le16(bytes + at + 4);
        if (words < 3) {
            // No record is that short: not records this check can walk.
            length.metafile = false;
            return length;
        }
        const std::uint64_t end = at + 2 * words;
        if (end > size || function == 0) {
            length.needed = end;
            return length;
        }
        at = end;
    }
}

}  // namespace host
