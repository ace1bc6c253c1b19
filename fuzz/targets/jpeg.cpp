// The JPEG marker scan and CopyXmpFromApp1: the input is a JPEG file, scanned as
// XMP scans it, and also taken as one APP1 segment after its marker. Each runs
// into a buffer of the library's capacity and into a small one, both of exactly
// their size, so that a byte stored past the capacity is caught. Each also runs
// three times, on a reader that hands out one byte per call, on one that hands
// out the whole input as a block, and on one that hands out blocks of a few
// bytes: the three must take the same bytes and give the same result.
#include <cstring>

#include "extract/jpeg_xmp.h"
#include "../fuzz_target.h"

namespace {

constexpr std::int32_t kSmallCapacity = 64;
// Blocks short enough that segments, ids and lengths straddle them.
constexpr std::size_t kShortBlock = 7;

using Route = farimg::JpegStatus (*)(const farimg::JpegReader&, farimg::XmpSink&);

struct ShortBlocks {
    farimg::MemorySource memory;
};

const std::uint8_t* BufferedShortBlock(void* source, std::size_t* available) {
    const std::uint8_t* block = farimg::BufferedMemorySource(&static_cast<ShortBlocks*>(source)->memory, available);
    if (*available > kShortBlock) *available = kShortBlock;
    return block;
}

void ConsumeShortBlock(void* source, std::size_t count) {
    farimg::ConsumeMemorySource(&static_cast<ShortBlocks*>(source)->memory, count);
}

int ReadShortBlock(void* source) { return farimg::ReadMemorySource(&static_cast<ShortBlocks*>(source)->memory); }

struct Outcome {
    farimg::JpegStatus status;
    std::size_t position;
    std::int32_t count;
};

Outcome Run(const std::uint8_t* data, std::size_t size, Route route, std::int32_t capacity, int readerKind,
            std::uint8_t* buffer) {
    ShortBlocks source{{data, size, 0}};
    farimg::JpegReader reader{ReadShortBlock, &source, nullptr, nullptr};
    if (readerKind == 1) reader = farimg::JpegReader{ReadShortBlock, &source, BufferedShortBlock, ConsumeShortBlock};
    if (readerKind == 2) reader = farimg::MemoryBlockReader(&source.memory);
    std::int32_t count = 0;
    farimg::XmpSink sink{buffer, capacity, &count};
    farimg::JpegStatus status = route(reader, sink);

    FUZZ_CHECK(count >= 0 && count <= capacity);
    FUZZ_CHECK(source.memory.position <= size);
    FUZZ_CHECK((status == farimg::JpegStatus::Ok) == (farimg::JpegStatusMessage(status) == nullptr));
    // The end of the input is the only way to run short.
    if (status == farimg::JpegStatus::PrematureEof) FUZZ_CHECK(source.memory.position == size);
    return {status, source.memory.position, count};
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
