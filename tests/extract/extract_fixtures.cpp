/*
 * Builds JPEG byte strings from small pieces and captures the standard error stream for the
 * extract tests. The builders return separate byte vectors, which Cat joins in file order. The
 * capture redirects descriptor 2 on construction; the first Text() call restores it, and the
 * destructor removes the temporary file.
 */
#include "extract/extract_fixtures.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace extract_test {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Cat(std::initializer_list<Bytes> pieces) {
    Bytes all;
    for (const Bytes& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

Bytes Soi() { return {0xFF, 0xD8}; }

Bytes Segment(std::uint8_t marker, const Bytes& payload) {
    // The length counts its own two bytes but not the marker: App0Jfif's 14 bytes give 00 10.
    // Payloads above 65533 bytes would overflow the field.
    std::size_t length = payload.size() + 2;
    Bytes segment = {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    segment.insert(segment.end(), payload.begin(), payload.end());
    return segment;
}

Bytes Marker(std::uint8_t code) { return {0xFF, code}; }

Bytes MarkerWithLength(std::uint8_t marker, std::uint16_t length) {
    return {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

std::string Packet(const std::string& body) {
    return "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>" + body + "<?xpacket end='w'?>";
}

Bytes XmpPayload(const std::string& packet) {
    return Cat({Text("http://ns.adobe.com/xap/1.0/"), Bytes{0}, Text(packet)});
}

Bytes App0Jfif() {
    return Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
}

Bytes App1Exif() {
    // "Exif" 00 00, then a little-endian TIFF header with an empty IFD0.
    return Segment(0xE1, {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

Bytes ScanAndEnd() {
    // FF 00 inside the scan data is a stuffed FF byte, not a marker.
    return Cat({Segment(0xDA, {1, 1, 0, 0, 0x3F, 0}), Bytes{0x12, 0x34, 0xFF, 0x00, 0x56}, Marker(0xD9)});
}

StderrCapture::StderrCapture() {
    char folder[MAX_PATH];
    char file[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    GetTempFileNameA(folder, "err", 0, file);
    path_ = file;
    // Text buffered earlier must reach the original stream before descriptor 2 changes.
    std::fflush(stderr);
    saved_ = _dup(2);
    int target = _open(file, _O_WRONLY | _O_TRUNC | _O_BINARY);
    _dup2(target, 2);
    _close(target);
}

StderrCapture::~StderrCapture() {
    // Restores the stream and closes the file, which Windows needs before deleting it.
    Text();
    DeleteFileA(path_.c_str());
}

std::string StderrCapture::Text() {
    std::fflush(stderr);
    // Runs once; later calls just read the file again.
    if (saved_ >= 0) {
        _dup2(saved_, 2);
        _close(saved_);
        saved_ = -1;
    }
    Bytes bytes = farimg_test::ReadFileBytes(path_);
    return std::string(bytes.begin(), bytes.end());
}

std::string PeerFile(const std::string& relative) {
    std::string path = FARIMG_EXTRACT_PEER_DIR;
    path += '\\';
    for (char c : relative) path += c == '/' ? '\\' : c;
    return path;
}

}  // namespace extract_test
