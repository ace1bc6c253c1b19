// The XMP exports: the file at the edge, the byte work in jpeg_xmp.cpp.
//
// The host passes a buffer without its size; the library assumes the capacity
// that farimg.h names (FARIMG_XMP_CAPACITY) and never writes past it.
#include <cstdio>
#include <cstdlib>

#include "extract/jpeg_xmp.h"
#include "extract/read_file.h"
#include "frame/path.h"
#include "farimg.h"

static_assert(farimg::kXmpCapacity == FARIMG_XMP_CAPACITY, "one capacity for the library and the host");

namespace {

// The reader's module state: the file both exports read, and the number of bytes
// written into the caller's buffer by the last XMP call. One call at a time.
std::FILE* XmpSourceFile = nullptr;
std::int32_t XmpOutputCount = 0;

void CloseSourceFile() {
    std::fclose(XmpSourceFile);
    XmpSourceFile = nullptr;
}

bool IsTiffExtension(const char* extension) {
    return farimg::EqualsIgnoringCase(extension, ".tif") || farimg::EqualsIgnoringCase(extension, ".tiff");
}

}  // namespace

// The walk reads through a buffer of 16 KB: a photo's head (its Exif and XMP
// segments, up to the start of scan) mostly lies in the first block or two.
constexpr std::size_t kSourceBuffer = 16384;

extern "C" int WINAPI XMP(LPCSTR lpFileName, LPBYTE lpBuffer) {
    const char* extension = farimg::PathExtension(lpFileName);
    XmpOutputCount = 0;
    XmpSourceFile = std::fopen(lpFileName, "rb");
    if (!XmpSourceFile) return 0;
    farimg::JpegStatus status = farimg::JpegStatus::Ok;
    {
        // Filled before it is read: it needs no zeroing.
        std::uint8_t buffer[kSourceBuffer];
        // (A file that cannot be sized reads as an empty one.)
        farimg::StreamSource file(XmpSourceFile, buffer, sizeof buffer);
        if (IsTiffExtension(extension)) {
            XmpOutputCount = farimg::TakeTiffPacket(file.source, farimg::kXmpHeadWindow, lpBuffer, farimg::kXmpCapacity);
        } else {
            farimg::XmpSink sink{lpBuffer, farimg::kXmpCapacity, &XmpOutputCount};
            status = farimg::ScanJpegForXmp(file.source, sink);
        }
    }
    CloseSourceFile();
    if (status != farimg::JpegStatus::Ok) {
        // A damaged file is the file's fault, not the host's: the message goes to
        // the standard error stream and the call reports no packet, instead of
        // ending the host's process.
        std::fprintf(stderr, "%s\n", farimg::JpegStatusMessage(status));
        std::fflush(stderr);
        XmpOutputCount = 0;
    }
    return XmpOutputCount;
}

extern "C" int WINAPI hasXMP(LPCSTR lpFileName) {
    XmpSourceFile = std::fopen(lpFileName, "rb");
    if (!XmpSourceFile) return 0;
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(farimg::kXmpHeadWindow));
    bool found = false;
    if (buffer) {
        // The head window is read straight into the buffer.
        std::uint8_t block[1];
        farimg::StreamSource file(XmpSourceFile, block, sizeof block);
        found = farimg::HeadHoldsXmp(file.source, buffer);
    }
    CloseSourceFile();
    std::free(buffer);
    return found ? 1 : 0;
}
