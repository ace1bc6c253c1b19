// DecodeBase64, the MHT walk and the index merge: the input is an archive,
// walked as extract_from_mht walks it (the part files' paths formed and
// collected as index entries, nothing written; no path ends in a character the
// file system drops, holds one no file name can hold, nor names, in any case,
// the file of an earlier part; every part is named), and also decoded whole as
// one base64 body into a buffer of exactly the size the decoder's contract
// names, against a plain decoder that takes one character at a time; walked
// again through a file source with a buffer of a few bytes, which must hand on
// the same parts; then taken as an INI file's bytes, scanned for hidden lines, and as the
// existing section that the walk's entries are merged into.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "extract/base64.h"
#include "extract/mht_index.h"
#include "extract/mht_parts.h"
#include "../fuzz_target.h"

namespace {

// The decoder's rules one character at a time: the alphabet's values, each
// after the first of a group giving its byte at once; a '=' after two or three
// values counts towards the group's padding, and padding that completes the
// group ends the body; anything else is skipped.
std::size_t PlainDecode(const char* text, std::size_t length, std::uint8_t* out) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t n = 0;
    std::uint32_t bits = 0;
    int collected = 0;
    int pads = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '=') {
            if (collected >= 2 && collected + ++pads >= 4) break;
            continue;
        }
        const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
        if (!at) continue;
        pads = 0;
        bits = (bits << 6) | static_cast<std::uint32_t>(at - kAlphabet);
        // The bits of this value and the ones before it that no byte has taken.
        if (collected > 0) out[n++] = static_cast<std::uint8_t>(bits >> (2 * (3 - collected)));
        collected = (collected + 1) % 4;
    }
    return n;
}

struct Walked {
    std::int32_t size;
    std::int32_t parts;
    farimg::MhtIndex index;
    farimg::MhtNames names;
    std::set<std::string> files;  // the paths in upper case
    std::vector<std::string> offered;  // each part handed on: extension, zero byte, bytes
};

std::string Offered(const farimg::MhtPartBody& part) {
    return std::string(part.extension) + '\0' +
           std::string(reinterpret_cast<const char*>(part.bytes), static_cast<std::size_t>(part.count));
}

// The same walk read through a file source: takes as many parts as the first.
struct Rewalked {
    std::int32_t parts;
    std::vector<std::string> offered;
};

bool TakePartAgain(void* context, const farimg::MhtPartBody& part) {
    auto* rewalked = static_cast<Rewalked*>(context);
    rewalked->offered.push_back(Offered(part));
    return part.number < rewalked->parts;
}


bool TakePart(void* context, const farimg::MhtPartBody& part) {
    auto* walked = static_cast<Walked*>(context);
    FUZZ_CHECK(part.number == walked->parts);
    FUZZ_CHECK(part.count >= 0 && part.count <= walked->size);
    FUZZ_CHECK(part.bytes[part.count] == 0);
    FUZZ_CHECK(std::strlen(part.extension) <= 4);
    walked->offered.push_back(Offered(part));
    char path[farimg::kMhtPathSize];
    const farimg::MhtNaming naming =
        farimg::NameMhtPart(&walked->names, "C:\\Users\\host\\Temp\\", "archive", part.number, part.extension, path);
    // With this short folder every name fits: only a name that is an earlier
    // part's, as the file system stores it, ends the walk.
    FUZZ_CHECK(naming == farimg::MhtNaming::Named || naming == farimg::MhtNaming::NameOfAnEarlierPart);
    if (naming != farimg::MhtNaming::Named) return false;
    const std::size_t length = std::strlen(path);
    for (const char* c = path + std::strlen("C:\\Users\\host\\Temp\\"); *c; ++c)
        FUZZ_CHECK(static_cast<unsigned char>(*c) >= 0x20 && !std::strchr("\\/:*?\"<>|", *c));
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

    Walked walked{static_cast<std::int32_t>(size), 0, farimg::MhtIndex{}, farimg::MhtNames{}, {}, {}};
    farimg::ByteSource archive = farimg::MemorySource(data, size);
    std::int32_t parts = farimg::WalkMht(archive, farimg::MhtPartSink{&walked, TakePart});
    FUZZ_CHECK(parts == walked.parts);
    FUZZ_CHECK(walked.names.count == parts);
    farimg::FreeMhtNames(&walked.names);

    // Read on through a file source whose buffer holds 1 to 16 bytes (the walk's
    // own buffer starts as large and grows), the walk hands on the same parts.
    FuzzInput input{data, size};
    std::uint8_t block[16];
    const std::size_t blockSize = 1 + (size > 0 ? data[size / 2] & 0x0F : 0);
    farimg::ByteSource file = farimg::FileSource(ReadFuzzInput, &input, size, block, blockSize);
    Rewalked rewalked{parts, {}};
    FUZZ_CHECK(farimg::WalkMht(file, farimg::MhtPartSink{&rewalked, TakePartAgain}) == parts);
    FUZZ_CHECK(rewalked.offered == walked.offered);

    // 3 bytes for every 4 characters, and the terminator.
    std::size_t capacity = size / 4 * 3 + (size % 4) * 3 / 4 + 1;
    auto* decoded = static_cast<std::uint8_t*>(std::malloc(capacity));
    std::int32_t count = -1;
    std::uint8_t* end = farimg::DecodeBase64(text, static_cast<std::int32_t>(size), decoded, &count);
    FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) < capacity);
    FUZZ_CHECK(end == decoded + count && *end == 0);
    auto* plain = static_cast<std::uint8_t*>(std::malloc(capacity));
    FUZZ_CHECK(PlainDecode(text, size, plain) == static_cast<std::size_t>(count));
    FUZZ_CHECK(std::memcmp(plain, decoded, static_cast<std::size_t>(count)) == 0);
    std::free(plain);
    std::free(decoded);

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
