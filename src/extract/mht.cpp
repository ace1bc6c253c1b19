// extract_from_mht: the archive and the output files at the edge, the walk over
// the parts in mht_parts.cpp, the decoding in base64.cpp.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "extract/mht_parts.h"
#include "frame/path.h"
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

namespace {

// The output side of one extraction: the part files and the index.
struct PartFiles {
    const char* iniFile;
    const char* folder;
    const char* baseName;
};

bool TakePart(void* context, const farimg::MhtPartBody& part) {
    const auto* files = static_cast<const PartFiles*>(context);
    // A path that does not fit its buffer cannot be formed for any later part
    // either (only the number grows), so it ends the extraction like a file
    // that cannot be created.
    char path[farimg::kMhtPathSize];
    if (!farimg::IsSafeExtension(part.extension) ||
        !farimg::FormatMhtPartPath(path, files->folder, files->baseName, part.number, part.extension))
        return false;
    // The index lists a file only once it exists whole.
    if (!WritePartFile(path, part.bytes, part.count)) return false;
    char key[16];
    std::snprintf(key, sizeof key, "%d", static_cast<int>(part.number));
    WritePrivateProfileStringA("FILES", key, path, files->iniFile);
    return true;
}

}  // namespace

extern "C" int WINAPI extract_from_mht(LPCSTR lpIniFile, LPCSTR lpArchive, LPCSTR lpFolder) {
    char baseName[256];
    farimg::PathBaseName(lpArchive, baseName, sizeof baseName);

    std::int32_t size = 0;
    char* text = ReadArchive(lpArchive, &size);
    if (!text) return 0;
    PartFiles files{lpIniFile, lpFolder, baseName};
    std::int32_t number = farimg::WalkMht(text, size, farimg::MhtPartSink{&files, TakePart});
    std::free(text);
    return number;
}
