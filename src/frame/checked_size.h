// Size arithmetic checked once, before a size is used: "count x size + header"
// in 64 bits, failing instead of wrapping round. No windows.h here.
//
//     std::uint64_t bytes;
//     if (!CheckedMulAdd(count, kEntrySize, kHeaderSize, &bytes) || bytes > cap) refuse;
//
// Each gives false (and leaves *result alone) when the exact result does not
// fit in 64 bits; FitsSize also when it does not fit a std::size_t (an
// allocation or a copy of this process).
#pragma once

#include <cstddef>
#include <cstdint>

namespace farimg {

inline bool CheckedAdd(std::uint64_t a, std::uint64_t b, std::uint64_t* result) {
    if (b > UINT64_MAX - a) return false;
    *result = a + b;
    return true;
}

inline bool CheckedMul(std::uint64_t a, std::uint64_t b, std::uint64_t* result) {
    if (a && b > UINT64_MAX / a) return false;
    *result = a * b;
    return true;
}

// count x size + header.
inline bool CheckedMulAdd(std::uint64_t count, std::uint64_t size, std::uint64_t header, std::uint64_t* result) {
    std::uint64_t product;
    return CheckedMul(count, size, &product) && CheckedAdd(product, header, result);
}

// count x size + header as a std::size_t, for an allocation: false also when it
// is above `cap`.
inline bool FitsSize(std::uint64_t count, std::uint64_t size, std::uint64_t header, std::uint64_t cap,
                     std::size_t* result) {
    std::uint64_t total;
    if (!CheckedMulAdd(count, size, header, &total) || total > cap || total > SIZE_MAX) return false;
    *result = static_cast<std::size_t>(total);
    return true;
}

}  // namespace farimg
