/*
 * Backs a ByteSource with a Windows file handle, its window on the heap or inside the object.
 */
#include "frame/file_source.h"

#include <cstdlib>

namespace farimg {
namespace {

bool ReadFromFile(void* context, std::uint64_t offset, void* destination, std::size_t size) {
    HANDLE file = *static_cast<HANDLE*>(context);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
    auto* out = static_cast<std::uint8_t*>(destination);
    while (size) {
        // ReadFile takes a 32-bit count, so 0x50000000 bytes go as 0x40000000, then 0x10000000.
        const DWORD n = size < 0x40000000u ? static_cast<DWORD>(size) : 0x40000000u;
        DWORD got = 0;
        // At end of file ReadFile succeeds with fewer bytes, hence the count check.
        if (!ReadFile(file, out, n, &got, nullptr) || got != n) return false;
        out += n;
        size -= n;
    }
    return true;
}

}  // namespace

FileByteSource::FileByteSource(HANDLE* file, std::uint64_t size) {
    const std::size_t capacity = size < kFileWindow ? static_cast<std::size_t>(size) : kFileWindow;
    // A 300-byte file stays in fallback_, as does any whose malloc fails; 70000 bytes get a
    // 65536-byte heap window.
    window_ = capacity > sizeof fallback_ ? static_cast<std::uint8_t*>(std::malloc(capacity)) : nullptr;
    if (window_) source = FileSource(ReadFromFile, file, size, window_, capacity);
    else source = FileSource(ReadFromFile, file, size, fallback_, sizeof fallback_);
}

FileByteSource::~FileByteSource() { std::free(window_); }

}  // namespace farimg
