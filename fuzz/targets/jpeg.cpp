// The JPEG marker scan and CopyXmpFromApp1: the input is a JPEG file, scanned as
// XMP scans it, and also taken as one APP1 segment after its marker. Each runs
// into a buffer of the library's capacity and into a small one, both of exactly
// their size, so that a byte stored past the capacity is caught.
#include <cstring>

#include "extract/jpeg_xmp.h"
#include "../fuzz_target.h"

namespace {

constexpr std::int32_t kSmallCapacity = 64;

using Route = farimg::JpegStatus (*)(const farimg::JpegReader&, farimg::XmpSink&);

void Run(const std::uint8_t* data, std::size_t size, Route route, std::int32_t capacity) {
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(capacity)));
    farimg::MemorySource source{data, size, 0};
    farimg::JpegReader reader{farimg::ReadMemorySource, &source};
    std::int32_t count = 0;
    farimg::XmpSink sink{buffer, capacity, &count};
    farimg::JpegStatus status = route(reader, sink);

    FUZZ_CHECK(count >= 0 && count <= capacity);
    FUZZ_CHECK(source.position <= size);
    FUZZ_CHECK((status == farimg::JpegStatus::Ok) == (farimg::JpegStatusMessage(status) == nullptr));
    // The end of the input is the only way to run short.
    if (status == farimg::JpegStatus::PrematureEof) FUZZ_CHECK(source.position == size);
    std::free(buffer);
}

}  // namespace

extern "C" int Fuzz_jpeg(const std::uint8_t* data, std::size_t size) {
    // The library's capacity is reached only by inputs longer than the fuzzer
    // makes; the small one is, and a packet that overruns it is cut as the
    // library's would be.
    std::int32_t capacity = size > static_cast<std::size_t>(farimg::kXmpCapacity) ? farimg::kXmpCapacity : kSmallCapacity;
    Run(data, size, farimg::ScanJpegForXmp, capacity);
    Run(data, size, farimg::CopyXmpFromApp1, capacity);
    return 0;
}
