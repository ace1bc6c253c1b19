// The extractors' input files, opened by the run-time's fopen(path, "rb") as
// they always were (under Wine it takes paths longer than CreateFileA does),
// read as a ByteSource through a buffer of the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "frame/byte_source.h"

namespace farimg {

// `file`, open for reading, as a file source of its size read through
// `buffer` (`capacity` bytes); both must outlive it. The stream is made
// unbuffered: the source holds the bytes. Not Opened(), and an empty source,
// when the size cannot be had.
class StreamSource {
public:
    StreamSource(std::FILE* file, std::uint8_t* buffer, std::size_t capacity);
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;
    bool Opened() const { return opened_; }

    ByteSource source;

private:
    static bool Read(void* context, std::uint64_t offset, void* destination, std::size_t size);
    std::FILE* file_;
    std::uint64_t at_ = 0;  // the stream's position
    bool opened_ = false;
};

// The whole file at `path` and a zero byte after it, malloc'd (the caller
// frees it), its size in *size. Null, with *opened false, when the file cannot
// be opened; null when it cannot be read whole or size + 1 is above `cap`.
char* ReadWholeFile(const char* path, std::uint64_t cap, std::uint64_t* size, bool* opened);

}  // namespace farimg
