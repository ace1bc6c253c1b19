// Fixtures of the extract suite: JPEG files built from marker segments, the
// standard error stream as the library leaves it, and the peers' outputs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "support/files.h"

namespace extract_test {

using farimg_test::Bytes;

Bytes Text(const std::string& text);
Bytes Cat(std::initializer_list<Bytes> pieces);

// FF D8.
Bytes Soi();
// FF marker, the big-endian length (payload + 2), the payload.
Bytes Segment(std::uint8_t marker, const Bytes& payload);
// A bare marker: FF code (the start of scan, the end of image, a restart marker).
Bytes Marker(std::uint8_t code);
// FF marker and a raw two-byte length field, nothing after it.
Bytes MarkerWithLength(std::uint8_t marker, std::uint16_t length);

// A standard XMP packet wrapper around `body`, ending with the closing
// instruction's '>': <?xpacket begin='BOM' id='W5M0...'?>body<?xpacket end='w'?>
std::string Packet(const std::string& body);
// An XMP APP1 payload: the namespace signature, its zero byte, then `packet`.
Bytes XmpPayload(const std::string& packet);
// The APP0 segment of a JFIF file and an Exif APP1 segment (no packet id).
Bytes App0Jfif();
Bytes App1Exif();
// Start of scan with a little entropy-coded data and the end of image.
Bytes ScanAndEnd();

// The standard error stream (descriptor 2 of the run-time the library shares with
// the test) sent to a file while it lives; Text() gives what was written.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    std::string Text();

private:
    std::string path_;
    int saved_ = -1;
};

// A file written by the peers (tests/extract/peers.py), by its relative path.
std::string PeerFile(const std::string& relative);

}  // namespace extract_test
