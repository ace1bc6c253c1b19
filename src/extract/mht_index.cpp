#include "extract/mht_index.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/checked_size.h"

namespace farimg {
namespace {

// What the profile layer skips before a value it is given and at the start of a
// line it reads.
bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1A; }

// Blanks before a line's first character, with more than the profile layer
// may skip (the no-break space of the single-byte code pages too): the scan for
// hidden lines must not miss one.
bool IsLineStartBlank(unsigned char c) { return (c <= ' ' && c != '\r' && c != '\n') || c == 0x1A || c == 0xA0; }

const char* SkipBlanks(const char* text) {
    while (IsBlank(static_cast<unsigned char>(*text))) ++text;
    return text;
}

// The part number that `key` (`length` characters) names when it is written as
// "%d" writes a number below `count`; -1 otherwise ("00", "+1" and " 1" are other
// keys to the profile layer).
std::int32_t PartNumberOfKey(const char* key, std::size_t length, std::int32_t count) {
    if (length == 0 || length > 10 || (key[0] == '0' && length > 1)) return -1;
    std::int64_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (key[i] < '0' || key[i] > '9') return -1;
        value = value * 10 + (key[i] - '0');
    }
    return value < count ? static_cast<std::int32_t>(value) : -1;
}

char* Append(char* out, const char* text, std::size_t length) {
    std::memcpy(out, text, length);
    return out + length;
}

}  // namespace

bool AddMhtIndexEntry(MhtIndex* index, std::int32_t number, const char* path) {
    char key[16];
    int keyLength = std::snprintf(key, sizeof key, "%d", static_cast<int>(number));
    std::size_t pathLength = std::strlen(path);
    // key, '=', path, zero byte
    std::size_t need = 0;
    if (!FitsSize(pathLength, 1, static_cast<std::uint64_t>(keyLength) + 2, SIZE_MAX, &need)) return false;
    if (index->capacity - index->length < need) {
        std::size_t capacity = index->capacity ? index->capacity : 4096;
        while (capacity - index->length < need) {
            if (!FitsSize(capacity, 2, 0, SIZE_MAX, &capacity)) return false;
        }
        auto* text = static_cast<char*>(std::realloc(index->text, capacity));
        if (!text) return false;
        index->text = text;
        index->capacity = capacity;
    }
    char* out = Append(index->text + index->length, key, static_cast<std::size_t>(keyLength));
    *out++ = '=';
    out = Append(out, path, pathLength);
    *out++ = '\0';
    index->length = static_cast<std::size_t>(out - index->text);
    ++index->count;
    return true;
}

void FreeMhtIndex(MhtIndex* index) {
    std::free(index->text);
    *index = MhtIndex{};
}

// As one string write per part would leave it: an entry of this extraction
// replaces the value of the first entry of the same key in place, every other
// entry keeps its place and value, and the keys not there yet follow in part
// order.
MhtIndexWrite MergeMhtIndex(const char* existing, std::size_t existingLength, const MhtIndex& index,
                            char** merged) {
    *merged = nullptr;
    const auto count = static_cast<std::size_t>(index.count);
    // Where each entry of this extraction starts, and whether an existing entry
    // has taken it already (only the first entry of a key is replaced).
    std::size_t entriesBytes = 0;
    std::size_t outBytes = 0;
    // Every existing line is kept or replaced by one of ours, each of ours is
    // written once: the merge is no longer than both together, a terminator for
    // a last existing line that `existingLength` cuts, and its end mark.
    const bool fits = FitsSize(count ? count : 1, sizeof(const char*), 0, SIZE_MAX, &entriesBytes) &&
                      index.length <= SIZE_MAX - 2 &&
                      FitsSize(existingLength, 1, index.length + 2, SIZE_MAX, &outBytes);
    auto* entries = fits ? static_cast<const char**>(std::malloc(entriesBytes)) : nullptr;
    auto* placed = fits ? static_cast<bool*>(std::calloc(count ? count : 1, sizeof(bool))) : nullptr;
    auto* out = fits ? static_cast<char*>(std::malloc(outBytes)) : nullptr;
    if (!entries || !placed || !out) {
        std::free(out);
        std::free(placed);
        std::free(entries);
        return MhtIndexWrite::PerEntry;
    }
    for (std::size_t i = 0, at = 0; i < count; ++i) {
        entries[i] = index.text + at;
        at += std::strlen(index.text + at) + 1;
    }

    bool changed = false;
    bool keepable = true;
    char* end = out;
    const char* const stop = existing ? existing + existingLength : nullptr;
    for (const char* line = existing; line && line < stop && *line;) {
        const char* lineEnd = static_cast<const char*>(std::memchr(line, '\0', static_cast<std::size_t>(stop - line)));
        const std::size_t length = static_cast<std::size_t>((lineEnd ? lineEnd : stop) - line);
        const char* next = line + length + 1;
        const char* equals = static_cast<const char*>(std::memchr(line, '=', length));
        if (!equals) {
            keepable = false;
            break;
        }
        std::int32_t number = PartNumberOfKey(line, static_cast<std::size_t>(equals - line), index.count);
        if (number >= 0 && !placed[number]) {
            placed[number] = true;
            const char* ours = entries[number];
            const char* ourValue = std::strchr(ours, '=') + 1;
            // The profile layer skips the blanks before a value it is given and
            // leaves the file alone when the value is the one it holds.
            const char* given = SkipBlanks(ourValue);
            const auto held = static_cast<std::size_t>(line + length - (equals + 1));
            if (std::strlen(given) != held || std::memcmp(given, equals + 1, held) != 0) changed = true;
            end = Append(end, ours, std::strlen(ours) + 1);
        } else {
            end = Append(end, line, length);
            *end++ = '\0';
        }
        line = next;
    }
    if (keepable) {
        for (std::size_t i = 0; i < count; ++i) {
            if (placed[i]) continue;
            changed = true;
            end = Append(end, entries[i], std::strlen(entries[i]) + 1);
        }
        *end = '\0';
    }
    std::free(placed);
    std::free(entries);
    if (!keepable || !changed) {
        std::free(out);
        return keepable ? MhtIndexWrite::Unchanged : MhtIndexWrite::PerEntry;
    }
    *merged = out;
    return MhtIndexWrite::Section;
}

// The lines a section write would lose: ';' comment lines in any section whose
// header mentions "files" (in any case); a second such section (a section write
// empties every section of the name, the string writes only the first); a text
// the scan cannot read as single-byte lines (zero bytes, as in UTF-16, or a
// UTF-8 mark, whose characters the single-byte section read does not give
// back).
bool IniMayHideFilesLines(const char* bytes, std::size_t size) {
    if (size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) return true;
    if (std::memchr(bytes, 0, size)) return true;
    bool inFiles = false;
    bool seenFiles = false;
    std::size_t i = 0;
    while (i < size) {
        // One line: its first character after blanks, then on to the next line
        // (a CR alone ends a line here too, which can only find more comments).
        while (i < size && IsLineStartBlank(static_cast<unsigned char>(bytes[i]))) ++i;
        const std::size_t start = i;
        while (i < size && bytes[i] != '\r' && bytes[i] != '\n') ++i;
        if (start < i && bytes[start] == '[') {
            inFiles = false;
            for (std::size_t j = start; j + 5 <= i && !inFiles; ++j) {
                static const char kName[] = "files";
                std::size_t k = 0;
                while (k < 5 && (bytes[j + k] | 0x20) == kName[k]) ++k;
                inFiles = k == 5;
            }
            if (inFiles && seenFiles) return true;
            seenFiles = seenFiles || inFiles;
        } else if (start < i && bytes[start] == ';' && inFiles) {
            return true;
        }
        while (i < size && (bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    }
    return false;
}

}  // namespace farimg
