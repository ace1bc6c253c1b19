#include "extract/read_file.h"

#include <io.h>
#include <windows.h>

#include <cstdlib>

#include "frame/checked_size.h"

namespace farimg {

StreamSource::StreamSource(std::FILE* file, std::uint8_t* buffer, std::size_t capacity) : source{}, file_(file) {
    // The size from the system handle beneath: one call, and the stream stays
    // where fopen left it, at the start.
    const intptr_t handle = _get_osfhandle(_fileno(file));
    LARGE_INTEGER size;
    opened_ = handle != -1 && GetFileSizeEx(reinterpret_cast<HANDLE>(handle), &size) && size.QuadPart >= 0 &&
              std::setvbuf(file, nullptr, _IONBF, 0) == 0;
    source = FileSource(Read, this, opened_ ? static_cast<std::uint64_t>(size.QuadPart) : 0, buffer, capacity);
}

// Reads on where the stream stands, seeking only where the source asks for
// other bytes.
bool StreamSource::Read(void* context, std::uint64_t offset, void* destination, std::size_t size) {
    auto* self = static_cast<StreamSource*>(context);
    if (offset != self->at_) {
        if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
            _fseeki64(self->file_, static_cast<long long>(offset), SEEK_SET) != 0)
            return false;
        self->at_ = offset;
    }
    const std::size_t got = std::fread(destination, 1, size, self->file_);
    self->at_ += got;
    return got == size;
}

char* ReadWholeFile(const char* path, std::uint64_t cap, std::uint64_t* size, bool* opened) {
    std::FILE* file = std::fopen(path, "rb");
    *opened = file != nullptr;
    if (!file) return nullptr;
    // The file is read in one call straight into the text: a byte of buffer
    // is all the source needs.
    std::uint8_t buffer[1];
    StreamSource stream(file, buffer, sizeof buffer);
    std::size_t bytes = 0;
    char* text = nullptr;
    if (stream.Opened() && FitsSize(stream.source.size, 1, 1, cap, &bytes)) {
        text = static_cast<char*>(std::malloc(bytes));
        if (text && GetN(stream.source, text, bytes - 1)) {
            text[bytes - 1] = '\0';
            *size = bytes - 1;
        } else {
            std::free(text);
            text = nullptr;
        }
    }
    std::fclose(file);
    return text;
}

}  // namespace farimg
