// The base64 decoder of the MHT extractor. No system call: builds natively.
#pragma once

#include <cstdint>

namespace farimg {

// Decodes the `length` bytes of `text` (one part's body, its line ends
// included) as mail readers do (the rules: base64.cpp) into `output`, which
// must hold 3 bytes for every 4 of the text and one more: sets *count to the
// bytes written, puts a zero byte after them (not counted) and returns the
// position of that zero byte.
std::uint8_t* DecodeBase64(const char* text, std::int32_t length, std::uint8_t* output, std::int32_t* count);

}  // namespace farimg
