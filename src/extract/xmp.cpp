// The XMP exports: the file at the edge, the byte work in jpeg_xmp.cpp.
//
// The host passes a buffer without its size; the library assumes the capacity
// that farimg.h names (FARIMG_XMP_CAPACITY) and never writes past it.
#include <cstdio>
#include <cstdlib>

#include "extract/find_bytes.h"
#include "extract/jpeg_xmp.h"
#include "frame/path.h"
#include "farimg.h"

static_assert(farimg::kXmpCapacity == FARIMG_XMP_CAPACITY, "one capacity for the library and the host");

namespace {

// The reader's module state: the file both exports read, and the number of bytes
// written into the caller's buffer by the last XMP call. One call at a time.
std::FILE* XmpSourceFile = nullptr;
std::int32_t XmpOutputCount = 0;

// The JPEG walk takes its bytes one at a time; it reads the current source file
// through a buffer of the call's own, and walks that buffer directly, since a
// run-time call per byte costs more than the whole walk (a camera's Exif
// segment alone holds tens of kilobytes).
struct BufferedSource {
    std::FILE* file;
    std::size_t position;
    std::size_t length;
    std::uint8_t bytes[16384];
};

bool FillBufferedSource(BufferedSource* s) {
    if (s->position == s->length) {
        s->length = std::fread(s->bytes, 1, sizeof s->bytes, s->file);
        s->position = 0;
    }
    return s->position < s->length;
}

// The TIFF route reads on from where the head window ended.
std::int32_t ReadSourceBlock(void* file, std::uint8_t* bytes, std::int32_t count) {
    return static_cast<std::int32_t>(std::fread(bytes, 1, static_cast<std::size_t>(count), static_cast<std::FILE*>(file)));
}

int ReadBufferedSource(void* source) {
    auto* s = static_cast<BufferedSource*>(source);
    return FillBufferedSource(s) ? s->bytes[s->position++] : -1;
}

const std::uint8_t* BufferedBlock(void* source, std::size_t* available) {
    auto* s = static_cast<BufferedSource*>(source);
    *available = FillBufferedSource(s) ? s->length - s->position : 0;
    return s->bytes + s->position;
}

void ConsumeBufferedBlock(void* source, std::size_t count) { static_cast<BufferedSource*>(source)->position += count; }

void CloseSourceFile() {
    std::fclose(XmpSourceFile);
    XmpSourceFile = nullptr;
}

bool IsTiffExtension(const char* extension) {
    return farimg::EqualsIgnoringCase(extension, ".tif") || farimg::EqualsIgnoringCase(extension, ".tiff");
}

}  // namespace

extern "C" int WINAPI XMP(LPCSTR lpFileName, LPBYTE lpBuffer) {
    const char* extension = farimg::PathExtension(lpFileName);
    XmpOutputCount = 0;
    XmpSourceFile = std::fopen(lpFileName, "rb");
    if (!XmpSourceFile) return 0;

    if (IsTiffExtension(extension)) {
        auto n = static_cast<std::int32_t>(std::fread(lpBuffer, 1, farimg::kXmpHeadWindow, XmpSourceFile));
        farimg::BlockReader rest{ReadSourceBlock, XmpSourceFile};
        XmpOutputCount = farimg::TakeTiffPacket(lpBuffer, n, farimg::kXmpCapacity, rest);
        CloseSourceFile();
        return XmpOutputCount;
    }

    // The block is filled before it is read: it needs no zeroing.
    BufferedSource source;
    source.file = XmpSourceFile;
    source.position = source.length = 0;
    farimg::JpegReader reader{ReadBufferedSource, &source, BufferedBlock, ConsumeBufferedBlock};
    farimg::XmpSink sink{lpBuffer, farimg::kXmpCapacity, &XmpOutputCount};
    farimg::JpegStatus status = farimg::ScanJpegForXmp(reader, sink);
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
    constexpr std::size_t kWorkingBufferSize = 16000;
    XmpSourceFile = std::fopen(lpFileName, "rb");
    if (!XmpSourceFile) return 0;
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(kWorkingBufferSize));
    if (!buffer) {
        CloseSourceFile();
        return 0;
    }
    auto n = static_cast<std::int32_t>(std::fread(buffer, 1, farimg::kXmpHeadWindow, XmpSourceFile));
    CloseSourceFile();
    int found = farimg::FindBytes(buffer, farimg::kXmpOpeningText, n) >= 0 ? 1 : 0;
    std::free(buffer);
    return found;
}
