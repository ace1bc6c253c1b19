// DecodeBase64, the MHT walk and the index merge: the input is an archive,
// walked as extract_from_mht walks it (the part files' paths formed and
// collected as index entries, nothing written; no path ends in a character the
// file system drops, nor names, in any case, the file of an earlier part), and also decoded whole as one
// base64 body into a buffer of exactly the size the decoder's contract names,
// against a plain decoder that takes one character at a time;
// then taken as an INI file's bytes, scanned for hidden lines, and as the
// existing section that the walk's entries are merged into.
#include <cstring>
#include <set>
#include <string>

#include "extract/base64.h"
#include "extract/find_bytes.h"
#include "extract/mht_index.h"
#include "extract/mht_parts.h"
#include "../fuzz_target.h"

namespace {

// The decoder's rules one character at a time: the alphabet's values collected
// in fours; '=' ends the body, as does a line that begins with "--" (a last
// group of two or three values gives its bytes) and the text's end (an
// incomplete group is dropped); anything else is skipped.
std::size_t PlainDecode(const char* text, std::uint8_t* out) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t n = 0;
    std::uint32_t group = 0;
    int collected = 0;
    bool lineStart = true;
    for (const char* p = text;; ++p) {
        const char c = *p;
        const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
        if (at) {
            group = (group << 6) | static_cast<std::uint32_t>(at - kAlphabet);
            if (++collected == 4) {
                out[n++] = static_cast<std::uint8_t>(group >> 16);
                out[n++] = static_cast<std::uint8_t>(group >> 8);
                out[n++] = static_cast<std::uint8_t>(group);
                collected = 0;
                group = 0;
            }
            lineStart = false;
            continue;
        }
        if (c == '\r' || c == '\n') {
            lineStart = true;
            continue;
        }
        const bool ends = c == '=' || c == 0 || (c == '-' && lineStart && p[1] == '-');
        if (!ends) {
            lineStart = false;
            continue;
        }
        if (c == 0) collected = 0;
        if (collected == 2) {
            out[n++] = static_cast<std::uint8_t>(group >> 4);
        } else if (collected == 3) {
            out[n++] = static_cast<std::uint8_t>(group >> 10);
            out[n++] = static_cast<std::uint8_t>(group >> 2);
        }
        return n;
    }
}

struct Walked {
    std::int32_t size;
    std::int32_t parts;
    farimg::MhtIndex index;
    farimg::MhtNames names;
    std::set<std::string> files;  // the paths in upper case
};

bool TakePart(void* context, const farimg::MhtPartBody& part) {
    auto* walked = static_cast<Walked*>(context);
    FUZZ_CHECK(part.number == walked->parts);
    FUZZ_CHECK(part.count >= 0 && part.count <= walked->size);
    FUZZ_CHECK(part.bytes[part.count] == 0);
    FUZZ_CHECK(std::strlen(part.extension) <= 4);
    char path[farimg::kMhtPathSize];
    if (farimg::NameMhtPart(&walked->names, "C:\\Users\\host\\Temp\\", "archive", part.number, part.extension,
                            path) != farimg::MhtNaming::Named)
        return false;
    const std::size_t length = std::strlen(path);
    FUZZ_CHECK(length < farimg::kMhtPathSize);
    FUZZ_CHECK(path[length - 1] != '.' && path[length - 1] != ' ');
    std::string upper(path);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    FUZZ_CHECK(walked->files.insert(upper).second);
    FUZZ_CHECK(farimg::AddMhtIndexEntry(&walked->index, part.number, path));
    ++walked->parts;
    return true;
}

}  // namespace

extern "C" int Fuzz_mht(const std::uint8_t* data, std::size_t size) {
    if (size >= 0x7FFFFFFF) return 0;
    // The archive as the export holds it: its bytes and a zero byte.
    auto* text = static_cast<char*>(std::malloc(size + 1));
    if (size) std::memcpy(text, data, size);
    text[size] = '\0';

    Walked walked{static_cast<std::int32_t>(size), 0, farimg::MhtIndex{}, farimg::MhtNames{}, {}};
    std::int32_t parts = farimg::WalkMht(text, walked.size, farimg::MhtPartSink{&walked, TakePart});
    FUZZ_CHECK(parts == walked.parts);
    FUZZ_CHECK(walked.names.count == parts);
    farimg::FreeMhtNames(&walked.names);

    // 3 bytes for every 4 characters, and the terminator.
    std::size_t characters = std::strlen(text);
    std::size_t capacity = characters / 4 * 3 + (characters % 4) * 3 / 4 + 1;
    auto* decoded = static_cast<std::uint8_t*>(std::malloc(capacity));
    std::int32_t count = -1;
    std::uint8_t* end = farimg::DecodeBase64(text, decoded, &count);
    FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) < capacity);
    FUZZ_CHECK(end == decoded + count && *end == 0);
    auto* plain = static_cast<std::uint8_t*>(std::malloc(capacity));
    FUZZ_CHECK(PlainDecode(text, plain) == static_cast<std::size_t>(count));
    FUZZ_CHECK(std::memcmp(plain, decoded, static_cast<std::size_t>(count)) == 0);
    std::free(plain);
    std::free(decoded);
    FUZZ_CHECK(static_cast<std::size_t>(farimg::TextLength(text, static_cast<std::int32_t>(size))) == characters);

    // The input as the section a profile read gives: strings ending with an
    // empty one (the zero bytes in it split it, two more end it).
    farimg::IniMayHideFilesLines(reinterpret_cast<const char*>(data), size);
    auto* section = static_cast<char*>(std::malloc(size + 2));
    if (size) std::memcpy(section, data, size);
    section[size] = section[size + 1] = '\0';
    // Its length as the read reports it: up to the last string's terminator.
    std::size_t sectionLength = 0;
    while (section[sectionLength]) sectionLength += std::strlen(section + sectionLength) + 1;
    char* merged = nullptr;
    farimg::MhtIndexWrite how = farimg::MergeMhtIndex(section, sectionLength, walked.index, &merged);
    FUZZ_CHECK((how == farimg::MhtIndexWrite::Section) == (merged != nullptr));
    // A length that cuts the last string short is held to as well.
    if (sectionLength > 0) {
        char* cut = nullptr;
        farimg::MergeMhtIndex(section, sectionLength - 1, walked.index, &cut);
        std::free(cut);
    }
    if (merged) {
        // Strings ending with an empty one, no longer than both inputs together.
        std::size_t at = 0;
        while (merged[at]) at += std::strlen(merged + at) + 1;
        FUZZ_CHECK(at <= sectionLength + walked.index.length);
    }
    std::free(merged);
    std::free(section);
    farimg::FreeMhtIndex(&walked.index);
    std::free(text);
    return 0;
}
