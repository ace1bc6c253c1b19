#include "extract/read_file.h"

#include <cstdlib>

#include "frame/checked_size.h"
#include "frame/file_source.h"

namespace farimg {

HANDLE OpenFileToRead(const char* path, std::uint64_t* size) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    LARGE_INTEGER bytes;
    if (!GetFileSizeEx(file, &bytes) || bytes.QuadPart < 0) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    *size = static_cast<std::uint64_t>(bytes.QuadPart);
    return file;
}

char* ReadWholeFile(HANDLE* file, std::uint64_t size, std::uint64_t cap) {
    std::size_t bytes = 0;
    if (!FitsSize(size, 1, 1, cap, &bytes)) return nullptr;
    auto* text = static_cast<char*>(std::malloc(bytes));
    if (!text) return nullptr;
    FileByteSource source(file, size);
    if (!GetN(source.source, text, bytes - 1)) {
        std::free(text);
        return nullptr;
    }
    text[bytes - 1] = '\0';
    return text;
}

}  // namespace farimg
