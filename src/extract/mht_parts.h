// How the MHT extractor finds its parts and names their files. Byte-level only:
// builds natively.
#pragma once

#include <cstddef>
#include <cstdint>

namespace farimg {

// Size of the buffer in which an output path is formed.
constexpr std::size_t kMhtPathSize = 256;

// A name's extension text with each character that a Windows file name cannot
// hold (\ / : * ? " < > | or a control character) replaced by '_'. Such a
// text, which comes from the archive, must not change what the path refers to
// (':' would name an alternate data stream, '\' another folder), and one odd
// location must not cost the archive's other parts their files: the part is
// written under the name so made ("x?a=1" gives page_1_a=1).
void SafeMhtExtension(const char* extension, char safe[5]);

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
    PathTooLong,          // the path does not fit its buffer
    NameOfAnEarlierPart,  // stored, its name is that of an earlier part of the extraction
    NoMemory,             // the list of names cannot grow
};

// The path of part `number` (which must be names->count: parts are named in
// order) into `path` (kMhtPathSize bytes), its extension made safe
// (SafeMhtExtension) and as the file system stores it, and the part added to
// `names`. Anything but Named leaves `names` as it was; each ends
// the extraction, like a file that cannot be created, so that the parts written
// stay numbered 0, 1, 2 ... and no part's file is written over by another's.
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

// The walk over the archive, `size` bytes of `text`, read as a MIME message:
// each of its parts whose header block says "Content-Transfer-Encoding: base64"
// has its body decoded and handed to `sink`, in archive order. The number of
// parts taken; 0 when the decoding buffer cannot be allocated.
//
// How the archive is read (the reading of Python's email package, which the
// tests hold the walk to):
// - Lines end in CR LF, LF or a lone CR, mixed as they come.
// - A header block is the run of lines from an entity's start that look like
//   header lines ("Name:", or a continuation starting with a blank); a blank
//   line ends it and is dropped, any other line ends it and starts the body.
//   Fields are named in any case, continued on lines that start with a space
//   or tab; the first field of a name counts.
// - An entity whose Content-Type is multipart/... with a boundary parameter is
//   split at its delimiter lines ("--boundary", blanks allowed after it; the
//   closing one ends in "--"). Text before the first delimiter and after the
//   closing one is no part. A delimiter of an enclosing multipart ends an inner
//   one. Without a closing delimiter the parts run to the end of the file;
//   without any delimiter (or without a boundary) the entity is one plain part.
//   The boundary is the parameter's quoted string or word, or its RFC 2231
//   pieces put together. message/... entities (but delivery reports) hold one
//   entity, read the same way. Entities nested deeper than kMhtDepth are read
//   as plain parts.
// - A part is base64 when the first word of its Content-Transfer-Encoding
//   field, unfolded, after blanks and comments, is "base64" in any case. Its
//   body runs from the line after its header block to the next delimiter line
//   (or the end of the file) and is decoded by DecodeBase64.
// - The word "base64" anywhere else (a data: URI in a style sheet, a page's
//   text) makes no part.
// Zero bytes are ordinary bytes.
constexpr int kMhtDepth = 48;
std::int32_t WalkMht(const char* text, std::int32_t size, const MhtPartSink& sink);

}  // namespace farimg
