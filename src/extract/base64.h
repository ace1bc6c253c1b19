// The base64 decoder of the MHT extractor. No system call: builds natively.
#pragma once

#include <cstdint>

namespace farimg {

// Decodes the zero-terminated `text` into `output`, sets *count to the number of
// bytes written, puts a zero byte after them (not counted) and returns the
// position just after the last byte written.
//
// Characters outside the alphabet are skipped. Decoding ends at the first '='
// (a last group of two or three values gives its one or two bytes), at a line
// that begins with "--" (a MIME boundary line; a last group is treated as at a
// '='), or at the terminating zero (values of an incomplete group are dropped).
//
// `output` must hold 3 bytes for every 4 characters of the text, plus one for
// the terminator: the decoder never writes more.
std::uint8_t* DecodeBase64(const char* text, std::uint8_t* output, std::int32_t* count);

}  // namespace farimg
