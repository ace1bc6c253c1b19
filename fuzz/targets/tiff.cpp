// The TIFF route of XMP and hasXMP, FindBytes and FindFourBytes. The input is a
// whole file, read through a file source whose buffer has a size the input
// picks: its head window goes into a buffer of exactly the route's capacity, and
// the rest is read on a source's buffer at a time. The route runs with
// the library's window and capacity, and again with a small window and capacity
// taken from the input's last bytes, so that packets crossing the window's edge
// and the capacity's are reached by small inputs. Results are checked against a
// plain search; the searches as well, with a pattern taken from the input's
// first bytes.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "extract/find_bytes.h"
#include "extract/jpeg_xmp.h"
#include "../fuzz_target.h"

namespace {

std::int32_t PlainSearch(const std::uint8_t* bytes, std::int32_t count, const std::uint8_t* pattern,
                         std::size_t length) {
    if (count <= 0) return -1;
    if (length == 0) return 0;
    for (std::int64_t i = 0; i + static_cast<std::int64_t>(length) <= count; ++i)
        if (std::memcmp(bytes + i, pattern, length) == 0) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t PlainSearch(const std::uint8_t* bytes, std::int32_t count, const char* text) {
    return PlainSearch(bytes, count, reinterpret_cast<const std::uint8_t*>(text), std::strlen(text));
}

std::int32_t BeforeZero(const std::uint8_t* bytes, std::int32_t count) {
    std::int32_t i = 0;
    while (i < count && bytes[i] != 0) ++i;
    return i;
}

// Within the text of the first `count` bytes (up to a zero byte), the end of
// the packet: just after the "?>" that follows the first "<?xpacket end=" after
// the opening text; -1 without one.
std::int32_t PlainEnd(const std::uint8_t* packet, std::int32_t count) {
    std::int32_t text = BeforeZero(packet, count);
    std::int32_t closing = PlainSearch(packet + 16, text - 16, "<?xpacket end=");
    if (closing < 0) return -1;
    std::int32_t after = 16 + closing + 14;
    std::int32_t end = PlainSearch(packet + after, text - after, "?>");
    return end < 0 ? -1 : after + end + 2;
}

// The packet the route must give, found the plain way: it starts at the opening
// text within the window and ends as PlainEnd says, within what the buffer holds
// of the file from there with a terminator; without an end, the window's part up
// to its first zero byte. The file is read beyond the window only when that part
// has neither a zero byte nor the end.
struct Expected {
    std::int32_t start;   // in the file, or -1
    std::int32_t length;
    bool readsOn;
};

Expected PlainTiffPacket(const std::uint8_t* data, std::int32_t size, std::int32_t window, std::int32_t capacity) {
    std::int32_t n = size < window ? size : window;
    std::int32_t start = PlainSearch(data, n, "<?xpacket begin=");
    if (start < 0) return {-1, 0, false};
    const std::uint8_t* packet = data + start;
    const std::int32_t inWindow = n - start;
    bool readsOn = BeforeZero(packet, inWindow) == inWindow && PlainEnd(packet, inWindow) < 0;
    std::int32_t available = size - start < capacity - 1 ? size - start : capacity - 1;
    std::int32_t end = PlainEnd(packet, available);
    return {start, end >= 0 ? end : BeforeZero(packet, inWindow), readsOn};
}

void TiffRoute(const std::uint8_t* data, std::int32_t size, std::int32_t window, std::int32_t capacity,
               std::int32_t step) {
    // Exactly the capacity: a write past it is a sanitizer report.
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(capacity)));
    auto* block = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(step)));
    std::int32_t n = size < window ? size : window;
    // The file is read on a buffer of `step` bytes at a time.
    FuzzInput input{data, static_cast<std::size_t>(size)};
    farimg::ByteSource file =
        farimg::FileSource(ReadFuzzInput, &input, static_cast<std::uint64_t>(size), block, static_cast<std::size_t>(step));
    std::int32_t length = farimg::TakeTiffPacket(file, window, buffer, capacity);

    Expected expected = PlainTiffPacket(data, size, window, capacity);
    FUZZ_CHECK(length == expected.length);
    if (expected.start >= 0) {
        FUZZ_CHECK(length > 0 && length < capacity);
        FUZZ_CHECK(std::memcmp(buffer, data + expected.start, static_cast<std::size_t>(length)) == 0);
        FUZZ_CHECK(buffer[length] == 0);
        FUZZ_CHECK(std::memchr(buffer, 0, static_cast<std::size_t>(length)) == nullptr);
    }
    if (!expected.readsOn) FUZZ_CHECK(farimg::Position(file) == static_cast<std::uint64_t>(n));
    std::free(block);
    std::free(buffer);
}

void Searches(const std::uint8_t* data, std::size_t size) {
    // Byte 0: pattern length (0 to 15) and a cut of the searched count; then the
    // pattern; the rest is searched.
    if (size < 1) return;
    std::size_t length = data[0] & 0x0F;
    if (size < 1 + length) return;
    char pattern[16];
    std::memcpy(pattern, data + 1, length);
    pattern[length] = '\0';
    std::size_t patternLength = std::strlen(pattern);  // a zero byte ends it early
    const std::uint8_t* bytes = data + 1 + length;
    auto count = static_cast<std::int32_t>(size - 1 - length);
    // Counts below the bytes there are, zero and negative ones included.
    std::int32_t cut = count - static_cast<std::int32_t>(data[0] >> 4) * 3;

    for (std::int32_t c : {count, cut}) {
        FUZZ_CHECK(farimg::FindBytes(bytes, pattern, c) ==
                   PlainSearch(bytes, c, reinterpret_cast<const std::uint8_t*>(pattern), patternLength));
        if (length >= 4) {
            const auto* four = reinterpret_cast<const std::uint8_t*>(data + 1);
            FUZZ_CHECK(farimg::FindFourBytes(c, bytes, four[0], four[1], four[2], four[3]) ==
                       (c < 4 ? -1 : PlainSearch(bytes, c, four, 4)));
        }
    }
}

}  // namespace

extern "C" int Fuzz_tiff(const std::uint8_t* data, std::size_t size) {
    // Inputs beyond 2 GiB are no files of ours; the route's counts are 32-bit.
    if (size > 0x7FFFFFFF) return 0;
    auto length = static_cast<std::int32_t>(size);
    const std::uint8_t last = size > 0 ? data[size - 1] : 0;
    const std::uint8_t second = size > 1 ? data[size - 2] : 0;
    TiffRoute(data, length, farimg::kXmpHeadWindow, farimg::kXmpCapacity, 1 + second * 64);
    // A window of 1 to 256 bytes, a capacity of 1 to 512 bytes beyond it, steps
    // of 1 to 16 bytes.
    TiffRoute(data, length, 1 + last, 2 + last + second * 2, 1 + (second & 0x0F));
    // hasXMP: the opening text wholly within the head window.
    std::vector<std::uint8_t> head(static_cast<std::size_t>(farimg::kXmpHeadWindow));
    farimg::ByteSource file = farimg::MemorySource(data, size);
    const std::int32_t window = length < farimg::kXmpHeadWindow ? length : farimg::kXmpHeadWindow;
    FUZZ_CHECK(farimg::HeadHoldsXmp(file, head.data()) == (PlainSearch(data, window, "<?xpacket begin=") >= 0));
    Searches(data, size);
    return 0;
}
