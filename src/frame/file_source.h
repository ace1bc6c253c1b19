// A file open for reading, read as a ByteSource: the system's side of the byte
// source, for every reader of files.
#pragma once

#include <windows.h>

#include <cstdint>

#include "frame/byte_source.h"

namespace farimg {

// The file `*file` (which must outlive the source) of `size` bytes, read
// through a window of up to kFileWindow bytes (the file's size when smaller) on
// the heap, or through a small one of its own where that cannot be had. Each
// read moves the file pointer to its offset first, so the handle may be used
// between reads.
struct FileByteSource {
    FileByteSource(HANDLE* file, std::uint64_t size);
    ~FileByteSource();
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    ByteSource source;

private:
    std::uint8_t* window_;
    std::uint8_t fallback_[512];
};

constexpr std::size_t kFileWindow = std::size_t{1} << 16;

}  // namespace farimg
