#include "extract/read_file.h"

#include <io.h>

#include <cstdlib>

#include "frame/checked_size.h"
#include "frame/file_source.h"

namespace farimg {

bool SystemHandleOf(std::FILE* file, HANDLE* handle, std::uint64_t* size) {
    const intptr_t system = _get_osfhandle(_fileno(file));
    if (system == -1) return false;
    *handle = reinterpret_cast<HANDLE>(system);
    LARGE_INTEGER bytes;
    if (!GetFileSizeEx(*handle, &bytes) || bytes.QuadPart < 0) return false;
    *size = static_cast<std::uint64_t>(bytes.QuadPart);
    return true;
}

char* ReadWholeFile(const char* path, std::uint64_t cap, std::uint64_t* size, bool* opened) {
    std::FILE* file = std::fopen(path, "rb");
    *opened = file != nullptr;
    if (!file) return nullptr;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::size_t bytes = 0;
    char* text = nullptr;
    if (SystemHandleOf(file, &handle, size) && FitsSize(*size, 1, 1, cap, &bytes)) {
        text = static_cast<char*>(std::malloc(bytes));
        if (text) {
            FileByteSource source(&handle, *size);
            if (GetN(source.source, text, bytes - 1)) {
                text[bytes - 1] = '\0';
            } else {
                std::free(text);
                text = nullptr;
            }
        }
    }
    std::fclose(file);
    return text;
}

}  // namespace farimg
