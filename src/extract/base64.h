// The base64 decoder of the MHT extractor. No system call: builds natively.
#pragma once

#include <cstdint>

namespace farimg {

// Decodes the `length` bytes of `text` (one part's body, its line ends
// included) into `output`, sets *count to the number of bytes written, puts a
// zero byte after them (not counted) and returns the position just after the
// last byte written.
//
// The reading that mail readers give a body, Python's email package among them:
// - characters outside the alphabet (line ends, blanks, bytes of 0x80 and
//   above, zero bytes) are skipped;
// - each value after the first of a group gives its byte at once, so that a
//   last group of two or three values gives one or two bytes, padded or not;
// - a '=' after two or three values of a group counts towards its padding, and
//   the padding that completes the group ends the body (what follows it is not
//   read); a '=' elsewhere is skipped;
// - a last group of one value gives nothing. (Python's package hands back the
//   body's text undecoded there: a file of base64 text in place of a cut
//   picture. The bytes before it are what the body holds.)
//
// `output` must hold 3 bytes for every 4 bytes of the text, plus one for the
// terminator: the decoder never writes more.
std::uint8_t* DecodeBase64(const char* text, std::int32_t length, std::uint8_t* output, std::int32_t* count);

}  // namespace farimg
