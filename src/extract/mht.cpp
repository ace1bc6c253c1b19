// extract_from_mht: the archive and the output files at the edge, the part
// finding and decoding in mht_parts.cpp and base64.cpp.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "extract/base64.h"
#include "extract/mht_parts.h"
#include "extract/path_parts.h"
#include "farimg.h"

namespace {

// Writes the whole body or nothing: a file that could not be written whole is
// removed again, so that no truncated file is left beside the listed ones.
bool WritePartFile(const char* path, const std::uint8_t* bytes, std::int32_t count) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool written = std::fwrite(bytes, 1, static_cast<std::size_t>(count), file) == static_cast<std::size_t>(count);
    written = std::fclose(file) == 0 && written;
    if (!written) std::remove(path);
    return written;
}

// The archive followed by a zero byte; its size in *size. Null when it cannot be
// opened or read into memory.
char* ReadArchive(const char* path, std::int32_t* size) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    long end = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    // Positions in the text are signed 32-bit, and the decoded buffer as large
    // again must be had too.
    char* text = nullptr;
    if (end >= 0 && end < 0x7FFFFFFF && std::fseek(file, 0, SEEK_SET) == 0) {
        text = static_cast<char*>(std::malloc(static_cast<std::size_t>(end) + 1));
        if (text) {
            std::size_t got = std::fread(text, 1, static_cast<std::size_t>(end), file);
            text[got] = '\0';
            *size = static_cast<std::int32_t>(end);
        }
    }
    std::fclose(file);
    return text;
}

}  // namespace

extern "C" int WINAPI extract_from_mht(LPSTR lpIniFile, LPSTR lpArchive, LPSTR lpFolder) {
    char baseName[256];
    farimg::PathBaseName(lpArchive, baseName, sizeof baseName);

    std::int32_t size = 0;
    char* text = ReadArchive(lpArchive, &size);
    if (!text) return 0;
    auto* decoded = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size) + 1));
    if (!decoded) {
        std::free(text);
        return 0;
    }
    const auto length = static_cast<std::int32_t>(std::strlen(text));

    std::int32_t position = 0;
    std::int32_t number = 0;
    for (;;) {
        farimg::MhtPart part;
        if (!farimg::FindMhtPart(text, length, position, &part)) break;
        position = part.bodyStart;
        if (position > size) break;
        std::int32_t n = 0;
        farimg::DecodeBase64(text + position, decoded, &n);

        // A path that does not fit its buffer cannot be formed for any later part
        // either (only the number grows), so it ends the extraction like a file
        // that cannot be created.
        char path[farimg::kMhtPathSize];
        if (!farimg::IsSafeExtension(part.extension) ||
            !farimg::FormatMhtPartPath(path, lpFolder, baseName, number, part.extension))
            break;
        // The index lists a file only once it exists whole.
        if (!WritePartFile(path, decoded, n)) break;
        char key[16];
        std::snprintf(key, sizeof key, "%d", static_cast<int>(number));
        WritePrivateProfileStringA("FILES", key, path, lpIniFile);

        // The next search resumes the decoded length (not the characters read)
        // after the body's start.
        position += n;
        ++number;
        if (position > size) break;
    }

    std::free(decoded);
    std::free(text);
    return number;
}
