/*
 * Adapts a Windows file handle to a byte source's read callback, with the handle's address as
 * context.
 */
#include "frame/riff_file.h"

namespace farimg {
namespace {

bool ReadFromFile(void* context, std::uint64_t offset, void* destination, std::uint32_t size) {
    HANDLE file = *static_cast<HANDLE*>(context);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
    DWORD got = 0;
    // ReadFile also succeeds with fewer bytes at the end of the file, so the count decides.
    return ReadFile(file, destination, size, &got, nullptr) && got == size;
}

}  // namespace

RiffSource RiffFileSource(HANDLE* file, std::uint64_t size) { return RiffSource{file, size, ReadFromFile}; }

}  // namespace farimg
