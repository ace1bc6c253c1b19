// The [FILES] index of an MHT extraction, made in memory and written in one go.
// Byte-level only: mht.cpp makes the profile calls. The index ends up exactly as
// one profile string write per part would leave it, at the cost of one section
// write (each string write rewrites the whole file).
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

// True when the INI file's bytes may hold [FILES] lines that the profile section
// read does not return and a section write would drop (comments, a second
// [FILES] section, text it cannot read as single-byte lines). Errs towards true.
bool IniMayHideFilesLines(const char* bytes, std::size_t size);

}  // namespace farimg
