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
