// How the MHT extractor finds its parts and names their files. Byte-level only:
// builds natively.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/byte_source.h"

namespace farimg {

// Size of the buffer in which an output path is formed.
constexpr std::size_t kMhtPathSize = 256;

// The names of one extraction's parts so far (the stored extension of each, in
// part order). Starts zero-filled; FreeMhtNames releases it.
struct MhtNames {
    char (*stored)[5];
    std::int32_t count;
    std::int32_t capacity;
};
void FreeMhtNames(MhtNames* names);

// Why a part gets no file, or Named.
enum class MhtNaming {
    Named,
    PathTooLong,          // the path does not fit its buffer
    NameOfAnEarlierPart,  // stored, its name is that of an earlier part of the extraction
    NoMemory,             // the list of names cannot grow
};

// The path of part `number` ("%s\%s_%d%s" of folder, base name, number and
// extension; number is names->count: parts are named in order) into `path`
// (kMhtPathSize bytes), the extension made safe for a file name and as the file
// system stores it. Named adds the part to `names`; anything else leaves them as
// they were and ends the extraction.
MhtNaming NameMhtPart(MhtNames* names, const char* folder, const char* baseName, std::int32_t number,
                      const char* extension, char* path);

// A decoded part as the walk hands it on.
struct MhtPartBody {
    std::int32_t number;    // from 0, in archive order
    // The last four characters of the part's header block, as "%.4s" gives
    // them, line ends counted as CR LF whatever the archive holds.
    const char* extension;
    const std::uint8_t* bytes;
    std::int32_t count;
};

// Where the walk hands the parts. `take` returns false to end the walk (a file
// that could not be formed or written); that part is not counted.
struct MhtPartSink {
    void* context;
    bool (*take)(void* context, const MhtPartBody& part);
};

// The walk over the archive, the bytes of `archive` from its position on (under
// 2 GiB), read on as a MIME message the way Python's email package reads it
// (the rules: mht_parts.cpp): each base64 part's body is decoded and handed to
// `sink`, in archive order. A read that fails (or a buffer that cannot grow)
// ends the walk before the part it cuts. The number of parts taken; 0 when the
// decoding buffer cannot be had. Entities nested deeper than kMhtDepth are read
// as plain parts.
constexpr int kMhtDepth = 48;
std::int32_t WalkMht(ByteSource& archive, const MhtPartSink& sink);

}  // namespace farimg
