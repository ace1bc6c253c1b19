// Byte-string searches over raw bytes, shared by the XMP reader and the MHT
// extractor. No system call: these build natively for fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace farimg {

// Offset of the first occurrence of the zero-terminated `pattern` that lies wholly
// within the first `count` bytes, or -1 (always -1 when count is 0 or less). The
// bytes are raw: a zero byte among them is an ordinary byte. An empty pattern is
// found at offset 0.
std::int32_t FindBytes(const std::uint8_t* bytes, const char* pattern, std::int32_t count);

// Offset of the first occurrence of the four bytes a b c d that lies wholly within
// the first `length` bytes, or -1 (always -1 when length is 0 or less).
std::int32_t FindFourBytes(std::int32_t length, const std::uint8_t* bytes, std::uint8_t a, std::uint8_t b,
                           std::uint8_t c, std::uint8_t d);

// How many of the first `count` bytes come before the first `value`, or
// before the first that is `value` or `other` (`count` when there is none).
// A word at a time: the run-time's memchr goes byte by byte.
std::size_t BytesBefore(const std::uint8_t* bytes, std::size_t count, std::uint8_t value);
std::size_t BytesBeforeEither(const std::uint8_t* bytes, std::size_t count, std::uint8_t value, std::uint8_t other);

}  // namespace farimg
