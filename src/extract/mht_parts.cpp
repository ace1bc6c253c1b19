#include "extract/mht_parts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "extract/base64.h"
#include "extract/find_bytes.h"
#include "frame/path.h"

namespace farimg {

bool FindMhtPart(const char* text, std::int32_t length, std::int32_t position, MhtPart* part) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    std::int32_t found = FindBytes(bytes + position, "base64", length - position);
    if (found < 0) return false;
    position += found + 6;
    found = FindFourBytes(length - position, bytes + position, '\r', '\n', '\r', '\n');
    if (found < 0) return false;
    position += found;
    // The blank line lies at least six bytes ("base64") after the text's start,
    // so the four characters before it exist.
    std::snprintf(part->extension, sizeof part->extension, "%.4s", text + position - 4);
    part->bodyStart = position + 4;
    return true;
}

bool IsSafeExtension(const char* extension) {
    for (const char* c = extension; *c; ++c) {
        if (static_cast<unsigned char>(*c) < 0x20 || std::strchr("\\/:*?\"<>|", *c)) return false;
    }
    return true;
}

bool FormatMhtPartPath(char* path, const char* folder, const char* baseName, std::int32_t number,
                       const char* extension) {
    int n = std::snprintf(path, kMhtPathSize, "%s\\%s_%d%s", folder, baseName, static_cast<int>(number), extension);
    if (n < 0 || static_cast<std::size_t>(n) >= kMhtPathSize) return false;
    NormalizePath(path);
    return true;
}

void FreeMhtNames(MhtNames* names) {
    std::free(names->stored);
    *names = MhtNames{};
}

namespace {

// The extension text as the file system stores it at the end of a file name:
// without its trailing dots and spaces, which Windows (and Wine) drop from every
// name they create ("page_2abc " becomes "page_2abc"). The number before it
// stops the trimming, so only the extension text loses characters.
void StoredMhtExtension(const char* extension, char stored[5]) {
    std::size_t length = std::strlen(extension);
    if (length > 4) length = 4;
    while (length > 0 && (extension[length - 1] == '.' || extension[length - 1] == ' ')) --length;
    std::memcpy(stored, extension, length);
    stored[length] = '\0';
}

// Whether two characters may name the same file: the file system ignores case.
// It folds letters outside ASCII too, by tables of its own (and of the code
// page), so two bytes of 0x80 and above are taken as possibly the same letter:
// a part that might write over another is better not written.
bool SameInAName(char a, char b) {
    auto x = static_cast<unsigned char>(a);
    auto y = static_cast<unsigned char>(b);
    if (x == y || (x >= 0x80 && y >= 0x80)) return true;
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    return x == y;
}

// Whether part `number`, stored with extension `stored`, would name the file of
// an earlier part. Folder and base name are the same for every part, so the
// names differ only in "%d" and extension. An earlier part has no more digits;
// with as many, the digits differ. With fewer, its name can only be this one
// when its number is a first run of this one's digits and its extension the
// rest of the digits followed by this part's extension, which takes a stored
// extension shorter than four characters: a trimmed one.
bool NameOfAnEarlierPart(const MhtNames& names, std::int32_t number, const char* stored) {
    char digits[16];
    int count = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
    const std::size_t storedLength = std::strlen(stored);
    std::int32_t earlier = 0;
    for (int split = 1; split < count; ++split) {
        earlier = earlier * 10 + (digits[split - 1] - '0');
        if (earlier >= names.count) break;
        const char* other = names.stored[earlier];
        const std::size_t rest = static_cast<std::size_t>(count - split);
        if (std::strlen(other) != rest + storedLength) continue;
        bool same = true;
        for (std::size_t i = 0; i < rest + storedLength && same; ++i)
            same = SameInAName(other[i], i < rest ? digits[split + static_cast<int>(i)] : stored[i - rest]);
        if (same) return true;
    }
    return false;
}

}  // namespace

MhtNaming NameMhtPart(MhtNames* names, const char* folder, const char* baseName, std::int32_t number,
                      const char* extension, char* path) {
    if (!IsSafeExtension(extension)) return MhtNaming::UnsafeExtension;
    char stored[5];
    StoredMhtExtension(extension, stored);
    if (!FormatMhtPartPath(path, folder, baseName, number, stored)) return MhtNaming::PathTooLong;
    if (NameOfAnEarlierPart(*names, number, stored)) return MhtNaming::NameOfAnEarlierPart;
    if (names->count == names->capacity) {
        if (names->capacity > 0x3FFFFFFF) return MhtNaming::NoMemory;
        std::int32_t capacity = names->capacity ? names->capacity * 2 : 64;
        void* grown = std::realloc(names->stored, static_cast<std::size_t>(capacity) * sizeof *names->stored);
        if (!grown) return MhtNaming::NoMemory;
        names->stored = static_cast<char (*)[5]>(grown);
        names->capacity = capacity;
    }
    std::memcpy(names->stored[names->count], stored, sizeof stored);
    ++names->count;
    return MhtNaming::Named;
}

std::int32_t WalkMht(const char* text, std::int32_t size, const MhtPartSink& sink) {
    // A body decodes to at most 3 bytes per 4 characters of what follows it, so
    // the archive's size (and the terminator) bounds every part.
    auto* decoded = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size) + 1));
    if (!decoded) return 0;
    const std::int32_t length = TextLength(text, size);

    std::int32_t position = 0;
    std::int32_t number = 0;
    for (;;) {
        MhtPart part;
        if (!FindMhtPart(text, length, position, &part)) break;
        position = part.bodyStart;
        if (position > size) break;
        std::int32_t n = 0;
        DecodeBase64(text + position, decoded, &n);
        if (!sink.take(sink.context, MhtPartBody{number, part.extension, decoded, n})) break;
        position += n;
        ++number;
        if (position > size) break;
    }
    std::free(decoded);
    return number;
}

}  // namespace farimg
