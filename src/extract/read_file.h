// The extractors' input files: opened for reading and read whole through the
// byte source.
#pragma once

#include <windows.h>

#include <cstdint>

namespace farimg {

// `path` opened for reading, shared for reading and writing as the run-time's
// fopen(path, "rb") opens it, its size in *size; INVALID_HANDLE_VALUE when it
// cannot be opened or sized.
HANDLE OpenFileToRead(const char* path, std::uint64_t* size);

// The `size` bytes of the open `*file` and a zero byte after them, malloc'd
// (the caller frees it); null when size + 1 is above `cap`, the memory cannot
// be had or the read fails.
char* ReadWholeFile(HANDLE* file, std::uint64_t size, std::uint64_t cap);

}  // namespace farimg
