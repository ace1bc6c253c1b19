#include "metafile_check.h"

namespace host {
namespace {

constexpr std::size_t kPlaceableHeaderSize = 22;
constexpr std::size_t kMetaHeaderSize = 18;  // METAHEADER, 9 words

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
        if (length.metafile) length.declared = header + kMetaHeaderSize;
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
    // mtSize counts 16-bit words, header included.
    length.declared = header + 2ull * Le32(meta + 6);
    return length;
}

}  // namespace host
