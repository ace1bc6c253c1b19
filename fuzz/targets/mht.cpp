// DecodeBase64 and the MHT walk: the input is an archive, walked as
// extract_from_mht walks it (the part files' paths formed but nothing written),
// and also decoded whole as one base64 body into a buffer of exactly the size the
// decoder's contract names.
#include <cstring>

#include "extract/base64.h"
#include "extract/mht_parts.h"
#include "../fuzz_target.h"

namespace {

struct Walked {
    std::int32_t size;
    std::int32_t parts;
};

bool TakePart(void* context, const farimg::MhtPartBody& part) {
    auto* walked = static_cast<Walked*>(context);
    FUZZ_CHECK(part.number == walked->parts);
    FUZZ_CHECK(part.count >= 0 && part.count <= walked->size);
    FUZZ_CHECK(part.bytes[part.count] == 0);
    FUZZ_CHECK(std::strlen(part.extension) <= 4);
    char path[farimg::kMhtPathSize];
    if (!farimg::IsSafeExtension(part.extension) ||
        !farimg::FormatMhtPartPath(path, "C:\\Users\\host\\Temp\\", "archive", part.number, part.extension))
        return false;
    FUZZ_CHECK(std::strlen(path) < farimg::kMhtPathSize);
    ++walked->parts;
    return true;
}

}  // namespace

extern "C" int Fuzz_mht(const std::uint8_t* data, std::size_t size) {
    if (size >= 0x7FFFFFFF) return 0;
    // The archive as the export holds it: its bytes and a zero byte.
    auto* text = static_cast<char*>(std::malloc(size + 1));
    if (size) std::memcpy(text, data, size);
    text[size] = '\0';

    Walked walked{static_cast<std::int32_t>(size), 0};
    std::int32_t parts = farimg::WalkMht(text, walked.size, farimg::MhtPartSink{&walked, TakePart});
    FUZZ_CHECK(parts == walked.parts);

    // 3 bytes for every 4 characters, and the terminator.
    std::size_t characters = std::strlen(text);
    std::size_t capacity = characters / 4 * 3 + (characters % 4) * 3 / 4 + 1;
    auto* decoded = static_cast<std::uint8_t*>(std::malloc(capacity));
    std::int32_t count = -1;
    std::uint8_t* end = farimg::DecodeBase64(text, decoded, &count);
    FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) < capacity);
    FUZZ_CHECK(end == decoded + count && *end == 0);
    std::free(decoded);
    std::free(text);
    return 0;
}
