// The JPEG marker scan and CopyXmpFromApp1: the input is a JPEG file, scanned as
// XMP scans it, and also taken as one APP1 segment after its marker. Each runs
// into a buffer of the library's capacity and into a small one, both of exactly
// their size, so that a byte stored past the capacity is caught. Each also runs
// three times, on a memory source, on a file source whose buffer holds one
// byte, and on one whose buffer holds a few bytes: the three must take the same
// bytes and give the same result, and no read may reach past the input's end.
#include <cstring>

#include "extract/jpeg_xmp.h"
#include "../fuzz_target.h"

namespace {

constexpr std::int32_t kSmallCapacity = 64;
// Buffers short enough that segments, ids and lengths straddle their refills.
constexpr std::size_t kShortBlock = 7;

using Route = farimg::JpegStatus (*)(farimg::ByteSource&, farimg::XmpSink&);


struct Outcome {
    farimg::JpegStatus status;
    std::size_t position;
    std::int32_t count;
};

Outcome Run(const std::uint8_t* data, std::size_t size, Route route, std::int32_t capacity, int readerKind,
            std::uint8_t* buffer) {
    FuzzInput input{data, size};
    std::uint8_t block[kShortBlock];
    farimg::ByteSource source = farimg::MemorySource(data, size);
    if (readerKind == 1) source = farimg::FileSource(ReadFuzzInput, &input, size, block, 1);
    if (readerKind == 2) source = farimg::FileSource(ReadFuzzInput, &input, size, block, kShortBlock);
    std::int32_t count = 0;
    farimg::XmpSink sink{buffer, capacity, &count};
    farimg::JpegStatus status = route(source, sink);
    const std::uint64_t position = farimg::Position(source);

    FUZZ_CHECK(count >= 0 && count <= capacity);
    FUZZ_CHECK(position <= size);
    FUZZ_CHECK((status == farimg::JpegStatus::Ok) == (farimg::JpegStatusMessage(status) == nullptr));
    // The end of the input is the only way to run short.
    if (status == farimg::JpegStatus::PrematureEof) FUZZ_CHECK(position == size);
    return {status, static_cast<std::size_t>(position), count};
}

void RunEveryReader(const std::uint8_t* data, std::size_t size, Route route, std::int32_t capacity) {
    auto* first = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(capacity)));
    auto* other = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(capacity)));
    Outcome byByte = Run(data, size, route, capacity, 0, first);
    for (int kind = 1; kind <= 2; ++kind) {
        Outcome byBlock = Run(data, size, route, capacity, kind, other);
        FUZZ_CHECK(byBlock.status == byByte.status);
        FUZZ_CHECK(byBlock.position == byByte.position);
        FUZZ_CHECK(byBlock.count == byByte.count);
        FUZZ_CHECK(std::memcmp(first, other, static_cast<std::size_t>(byByte.count)) == 0);
    }
    std::free(other);
    std::free(first);
}

}  // namespace

extern "C" int Fuzz_jpeg(const std::uint8_t* data, std::size_t size) {
    // The library's capacity is reached only by inputs longer than the fuzzer
    // makes; the small one is, and a packet that overruns it is cut as the
    // library's would be.
    std::int32_t capacity = size > static_cast<std::size_t>(farimg::kXmpCapacity) ? farimg::kXmpCapacity : kSmallCapacity;
    RunEveryReader(data, size, farimg::ScanJpegForXmp, capacity);
    RunEveryReader(data, size, farimg::CopyXmpFromApp1, capacity);
    return 0;
}
