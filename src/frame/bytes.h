// Little-endian field access on raw bytes. The byte-level code of the library
// (header arithmetic, file layouts, chunk walks) reads and writes through these so
// that it does not depend on windows.h and can be built natively for fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace farimg {

inline std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::int32_t ReadI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(ReadU32(p));
}

inline void WriteU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// A four-character identifier as the 32-bit little-endian value of its bytes.
constexpr std::uint32_t FourCC(const char (&id)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(id[0])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(id[1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(id[2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(id[3])) << 24);
}

inline void WriteU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// More bytes than any 32-bit size: what a bitmap's size is held at when it
// would be larger, so that no sum of such sizes can wrap.
constexpr std::uint64_t kBeyondAny32BitSize = std::uint64_t{1} << 40;

// Bytes of a bitmap's rows: `rowBits` bits (at most 2^48) padded to
// `alignBytes`, `rows` times; kBeyondAny32BitSize when that is more.
inline std::uint64_t PaddedRowsBytes(std::uint64_t rowBits, std::uint64_t alignBytes, std::uint64_t rows) {
    const std::uint64_t alignBits = 8 * alignBytes;
    const std::uint64_t row = (rowBits + alignBits - 1) / alignBits * alignBytes;
    if (rows && row > kBeyondAny32BitSize / rows) return kBeyondAny32BitSize;
    return row * rows;
}

}  // namespace farimg
