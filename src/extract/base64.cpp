#include "extract/base64.h"

#include <array>

namespace farimg {
namespace {

// Values 0 to 63 are the alphabet's; the others are skipped, but for '='.
constexpr std::uint8_t kSkip = 64;
constexpr std::uint8_t kPad = 65;

constexpr std::array<std::uint8_t, 256> MakeTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table) entry = kSkip;
    for (int i = 0; i < 26; ++i) {
        table['A' + i] = static_cast<std::uint8_t>(i);
        table['a' + i] = static_cast<std::uint8_t>(26 + i);
    }
    for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::uint8_t>(52 + i);
    table['+'] = 62;
    table['/'] = 63;
    table['='] = kPad;
    return table;
}

constexpr std::array<std::uint8_t, 256> kTable = MakeTable();

// The same values moved to their place in a group's 24 bits, one table per
// place, so that a group is four loads and three ors; a character outside the
// alphabet (the '=' too) sets the top bit instead.
constexpr std::uint32_t kNotInGroup = 0x80000000u;

struct GroupTables {
    std::uint32_t place[4][256];
};

constexpr GroupTables MakeGroupTables() {
    GroupTables tables{};
    for (int c = 0; c < 256; ++c) {
        const std::uint32_t value = kTable[static_cast<std::size_t>(c)];
        for (int k = 0; k < 4; ++k)
            tables.place[k][c] = value < 64 ? value << (6 * (3 - k)) : kNotInGroup;
    }
    return tables;
}

constexpr GroupTables kGroup = MakeGroupTables();

inline std::uint32_t Group(const std::uint8_t* p) {
    return kGroup.place[0][p[0]] | kGroup.place[1][p[1]] | kGroup.place[2][p[2]] | kGroup.place[3][p[3]];
}

inline void PutGroup(std::uint8_t* out, std::uint32_t whole) {
    out[0] = static_cast<std::uint8_t>(whole >> 16);
    out[1] = static_cast<std::uint8_t>(whole >> 8);
    out[2] = static_cast<std::uint8_t>(whole);
}

}  // namespace

// The reading that mail readers give a body, Python's email package among them:
// - characters outside the alphabet (line ends, blanks, bytes of 0x80 and
//   above, zero bytes) are skipped;
// - each value after the first of a group gives its byte at once, so that a
//   last group of two or three values gives one or two bytes, padded or not;
// - a '=' after two or three values of a group counts towards its padding, and
//   the padding that completes the group ends the body (what follows it is not
//   read); a '=' elsewhere is skipped;
// - a last group of one value gives nothing. (Python's package hands back the
//   body's text undecoded there: a file of base64 text in place of a cut
//   picture. The bytes before it are what the body holds.)
std::uint8_t* DecodeBase64(const char* text, std::int32_t length, std::uint8_t* output, std::int32_t* count) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text);
    const std::uint8_t* const end = p + (length > 0 ? length : 0);
    std::uint8_t* out = output;
    // The values of the group collected so far (0 to 3 of them), the bits of
    // the last that no byte has taken yet, and the '=' seen since its last value.
    int collected = 0;
    std::uint32_t left = 0;
    int pads = 0;
    while (p < end) {
        // Whole groups of four alphabet characters, the bulk of every body, four
        // at a time.
        if (collected == 0) {
            while (end - p >= 8) {
                const std::uint32_t first = Group(p);
                const std::uint32_t second = Group(p + 4);
                if ((first | second) & kNotInGroup) break;
                PutGroup(out, first);
                PutGroup(out + 3, second);
                out += 6;
                p += 8;
            }
            while (end - p >= 4) {
                const std::uint32_t whole = Group(p);
                if (whole & kNotInGroup) break;
                PutGroup(out, whole);
                out += 3;
                p += 4;
            }
            if (p == end) break;
        }
        const std::uint8_t value = kTable[*p++];
        if (value == kPad) {
            // Padding counts only after two or three values; once it completes
            // the group the body ends.
            if (collected >= 2 && collected + ++pads >= 4) break;
            continue;
        }
        if (value == kSkip) continue;
        pads = 0;
        switch (collected) {
            case 0:
                left = value;
                collected = 1;
                break;
            case 1:
                *out++ = static_cast<std::uint8_t>((left << 2) | (value >> 4));
                left = value & 0x0F;
                collected = 2;
                break;
            case 2:
                *out++ = static_cast<std::uint8_t>((left << 4) | (value >> 2));
                left = value & 0x03;
                collected = 3;
                break;
            default:
                *out++ = static_cast<std::uint8_t>((left << 6) | value);
                collected = 0;
                break;
        }
    }
    *out = 0;
    *count = static_cast<std::int32_t>(out - output);
    return out;
}

}  // namespace farimg
