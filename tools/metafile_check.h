// What a Windows metafile's own header says about its length, for telling a
// truncated drawing from a whole one before a graphics filter reads it. Works
// on bytes only (no windows.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

struct MetafileLength {
    bool metafile = false;       // a placeable or plain Windows metafile header
    std::uint64_t declared = 0;  // bytes the header says the file holds
    std::uint64_t held = 0;      // bytes the file holds
};

// A file that is no metafile gives metafile = false; one whose header reaches
// past its end, or that ends inside its header, gives declared > held.
MetafileLength ReadMetafileLength(const std::uint8_t* bytes, std::size_t size);

}  // namespace host
