// Whether a Windows metafile is whole, for telling a truncated drawing from a
// whole one before a graphics filter reads it: its records are walked by their
// own sizes to the end-of-file record. Works on bytes only (no windows.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

struct MetafileLength {
    bool metafile = false;     // a placeable or plain Windows metafile whose records can be walked
    std::uint64_t needed = 0;  // bytes the file must hold: up to the end of its end-of-file record
    std::uint64_t held = 0;    // bytes the file holds
};

// A file that is no metafile gives metafile = false (the filter judges it). A
// metafile cut inside its header or a record, or that ends before its
// end-of-file record, gives needed > held. The header's own size field is not
// relied on: writers differ on whether it counts the placeable header.
MetafileLength ReadMetafileLength(const std::uint8_t* bytes, std::size_t size);

}  // namespace host
