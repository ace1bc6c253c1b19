/*
 * Finds single bytes and byte strings in raw memory, keeping no state between calls. The two
 * counting functions test a whole word at once for a wanted byte, then settle the exact place byte
 * by byte. The two string searches let memchr jump to the next possible first byte and memcmp
 * check the rest.
 */
#include "extract/find_bytes.h"

#include <cstring>

namespace farimg {
namespace {

using Word = std::size_t;
constexpr Word kOnes = ~Word{0} / 0xFF;  // 0x0101...
constexpr Word kHighs = kOnes * 0x80;    // 0x8080...

// Whether a byte of `word` is zero. (Bytes above a zero one may be flagged too;
// only whether one is, is asked.)
inline bool HoldsZero(Word word) { return ((word - kOnes) & ~word & kHighs) != 0; }

}  // namespace

std::size_t BytesBefore(const std::uint8_t* bytes, std::size_t count, std::uint8_t value) {
    // The value repeated in every byte (0x3C gives 0x3C3C...), so that the xor below turns just
    // the equal bytes into zero.
    const Word pattern = value * kOnes;
    std::size_t i = 0;
    for (; i + sizeof(Word) <= count; i += sizeof(Word)) {
        Word word;
        std::memcpy(&word, bytes + i, sizeof word);
        // Leaves i at the start of the word with the match; the byte loop then finds which byte it
        // is, and also covers a tail shorter than a word.
        if (HoldsZero(word ^ pattern)) break;
    }
    while (i < count && bytes[i] != value) ++i;
    return i;
}

std::size_t BytesBeforeEither(const std::uint8_t* bytes, std::size_t count, std::uint8_t value, std::uint8_t other) {
    const Word first = value * kOnes;
    const Word second = other * kOnes;
    std::size_t i = 0;
    for (; i + sizeof(Word) <= count; i += sizeof(Word)) {
        Word word;
        std::memcpy(&word, bytes + i, sizeof word);
        if (HoldsZero(word ^ first) || HoldsZero(word ^ second)) break;
    }
    while (i < count && bytes[i] != value && bytes[i] != other) ++i;
    return i;
}

std::int32_t FindBytes(const std::uint8_t* bytes, const char* pattern, std::int32_t count) {
    if (count <= 0) return -1;
    const std::size_t length = std::strlen(pattern);
    if (length == 0) return 0;
    // Without this the unsigned subtraction below would wrap.
    if (length > static_cast<std::size_t>(count)) return -1;
    const auto* first = reinterpret_cast<const std::uint8_t*>(pattern);
    // The last offset at which the whole pattern still fits within `count`.
    const std::size_t lastStart = static_cast<std::size_t>(count) - length;
    std::size_t i = 0;
    while (i <= lastStart) {
        // Only possible starts are searched, so the memcmp stays within `count`: count 10 and
        // length 4 give lastStart 6, and a hit there compares bytes 7 to 9.
        const void* hit = std::memchr(bytes + i, first[0], lastStart - i + 1);
        if (!hit) return -1;
        i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes);
        if (std::memcmp(bytes + i + 1, first + 1, length - 1) == 0) return static_cast<std::int32_t>(i);
        ++i;
    }
    return -1;
}

std::int32_t FindFourBytes(std::int32_t length, const std::uint8_t* bytes, std::uint8_t a, std::uint8_t b,
                           std::uint8_t c, std::uint8_t d) {
    // Compared by length, so any of the four may be zero, which the strlen in FindBytes would take
    // for the end.
    const std::uint8_t pattern[4] = {a, b, c, d};
    if (length < 4) return -1;
    const std::size_t lastStart = static_cast<std::size_t>(length) - 4;
    std::size_t i = 0;
    while (i <= lastStart) {
        const void* hit = std::memchr(bytes + i, a, lastStart - i + 1);
        if (!hit) return -1;
        i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes);
        if (std::memcmp(bytes + i + 1, pattern + 1, 3) == 0) return static_cast<std::int32_t>(i);
        ++i;
    }
    return -1;
}

}  // namespace farimg
