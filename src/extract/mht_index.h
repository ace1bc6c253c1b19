// The [FILES] index of an MHT extraction, made in memory and written in one go.
// Byte-level only: the profile calls that read and write the INI file are made
// by mht.cpp; this works on the texts they take and give.
//
// The index must end up exactly as one profile string write per part would leave
// it: an entry of this extraction replaces the value of the first entry of the
// same key in place, every other entry keeps its place and value, and the keys
// not there yet follow in part order. The profile layer rewrites the whole file
// at every string write, so one write per part costs as much as the square of the
// parts; one section write of the merged entries costs as much as the file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace farimg {

// The entries of one extraction, "key=value" each followed by a zero byte, keys
// 0, 1, 2 ... in order. Starts zero-filled; FreeMhtIndex releases it.
struct MhtIndex {
    char* text;
    std::size_t length;
    std::size_t capacity;
    std::int32_t count;
};

// Appends the entry of part `number` (which must be index->count). False when
// the memory for it cannot be had; the index is unchanged then.
bool AddMhtIndexEntry(MhtIndex* index, std::int32_t number, const char* path);
void FreeMhtIndex(MhtIndex* index);

enum class MhtIndexWrite {
    Section,    // write the merged section once
    Unchanged,  // every entry is there with its value already: write nothing
    PerEntry,   // the section cannot be rewritten as a whole: one write per entry
};

// The merged [FILES] section into *merged (malloc'd, "key=value" strings ending
// with an empty one, as the profile section calls take them; the caller frees
// it), from `existing`, the section as the profile section read gives it (the
// same layout; `existingLength` bytes, null when there is none). PerEntry, and
// nothing allocated, when an existing line has no '=' (a section write would
// drop it) or when memory cannot be had.
MhtIndexWrite MergeMhtIndex(const char* existing, std::size_t existingLength, const MhtIndex& index,
                            char** merged);

// True when the INI file's bytes may hold lines of a [FILES] section that the
// profile section read does not return and a section write would therefore
// drop: ';' comment lines in any section whose header mentions "files" (in any
// case), a second such section (a section write empties every section of the
// name, the string writes only the first), or a text the scan cannot read as single-byte lines (zero bytes, as in
// UTF-16, or a UTF-8 mark, whose characters the single-byte section read does
// not give back). Errs on the side of true.
bool IniMayHideFilesLines(const char* bytes, std::size_t size);

}  // namespace farimg
