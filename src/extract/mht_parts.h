// How the MHT extractor finds its parts and names their files. Byte-level only:
// builds natively.
#pragma once

#include <cstddef>
#include <cstdint>

namespace farimg {

// Size of the buffer in which an output path is formed.
constexpr std::size_t kMhtPathSize = 256;

// A part as the extractor recognises it: the word "base64", then the first blank
// line (CR LF CR LF) after it; the body follows the blank line.
struct MhtPart {
    std::int32_t bodyStart;
    // The (up to) four characters before the blank line, as "%.4s" gives them.
    char extension[5];
};

// The first part whose "base64" lies at or after `position` in the `length`
// bytes of `text` (the archive up to its first zero byte); false when there is
// none.
bool FindMhtPart(const char* text, std::int32_t length, std::int32_t position, MhtPart* part);

// False when the extension text holds a character that a Windows file name cannot
// hold (\ / : * ? " < > | or a control character). Such a text, which comes from
// the archive, must not change what the path refers to (':' would name an
// alternate data stream), so its part is treated as a file that cannot be created.
bool IsSafeExtension(const char* extension);

// "%s\%s_%d%s" from folder, base name, number and extension, normalised, into
// `path` (kMhtPathSize bytes). False when it does not fit.
bool FormatMhtPartPath(char* path, const char* folder, const char* baseName, std::int32_t number,
                       const char* extension);

// The names of one extraction's parts so far: the stored extension text of each
// part, in part order, so that a later part whose stored name equals an earlier
// one's is seen ("page_1" + "0abc" and "page_10" + "abc " both name
// page_10abc). Starts zero-filled; FreeMhtNames releases it.
struct MhtNames {
    char (*stored)[5];
    std::int32_t count;
    std::int32_t capacity;
};
void FreeMhtNames(MhtNames* names);

// Why a part gets no file, or Named.
enum class MhtNaming {
    Named,
    UnsafeExtension,      // the extension text holds a character no file name can hold
    PathTooLong,          // the path does not fit its buffer
    NameOfAnEarlierPart,  // stored, its name is that of an earlier part of the extraction
    NoMemory,             // the list of names cannot grow
};

// The path of part `number` (which must be names->count: parts are named in
// order) into `path` (kMhtPathSize bytes), as the file system stores it, and the
// part added to `names`. Anything but Named leaves `names` as it was; each ends
// the extraction, like a file that cannot be created, so that the parts written
// stay numbered 0, 1, 2 ... and no part's file is written over by another's.
MhtNaming NameMhtPart(MhtNames* names, const char* folder, const char* baseName, std::int32_t number,
                      const char* extension, char* path);

// A decoded part as the walk hands it on.
struct MhtPartBody {
    std::int32_t number;    // from 0, in archive order
    const char* extension;  // the part's MhtPart::extension
    const std::uint8_t* bytes;
    std::int32_t count;
};

// Where the walk hands the parts. `take` returns false to end the walk (a file
// that could not be formed or written); that part is not counted.
struct MhtPartSink {
    void* context;
    bool (*take)(void* context, const MhtPartBody& part);
};

// The walk over the archive: `size` bytes of `text`, followed by a zero byte.
// Finds each part after the previous one, decodes its base64 body and hands it
// to `sink`. The search for the next part resumes the decoded length (not the
// characters read) after the body's start. The number of parts taken; 0 when
// the decoding buffer cannot be allocated.
std::int32_t WalkMht(const char* text, std::int32_t size, const MhtPartSink& sink);

}  // namespace farimg
