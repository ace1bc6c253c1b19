#include "extract/base64.h"

#include <array>

namespace farimg {
namespace {

// Classes of the characters that are not in the alphabet (values 0 to 63 are).
constexpr std::uint8_t kSkip = 64;
constexpr std::uint8_t kLineEnd = 65;  // skipped, and the next character starts a line
constexpr std::uint8_t kDash = 66;     // skipped, unless it starts "--" at a line start
constexpr std::uint8_t kPad = 67;
constexpr std::uint8_t kEnd = 68;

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
    table['\n'] = kLineEnd;
    table['\r'] = kLineEnd;
    table['-'] = kDash;
    table['='] = kPad;
    table[0] = kEnd;
    return table;
}

constexpr std::array<std::uint8_t, 256> kTable = MakeTable();

}  // namespace

std::uint8_t* DecodeBase64(const char* text, std::uint8_t* output, std::int32_t* count) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text);
    std::uint8_t* out = output;
    std::uint32_t group = 0;
    int collected = 0;
    bool lineStart = true;
    for (;;) {
        // Whole groups of four alphabet characters, the bulk of every body, four
        // at a time. Each character is looked at only once the one before it is
        // known to be in the alphabet, so the walk never reads past the text's
        // terminating zero.
        if (collected == 0) {
            for (;;) {
                const std::uint32_t a = kTable[p[0]];
                if (a >= 64) break;
                const std::uint32_t b = kTable[p[1]];
                if (b >= 64) break;
                const std::uint32_t c = kTable[p[2]];
                if (c >= 64) break;
                const std::uint32_t d = kTable[p[3]];
                if (d >= 64) break;
                const std::uint32_t whole = (a << 18) | (b << 12) | (c << 6) | d;
                out[0] = static_cast<std::uint8_t>(whole >> 16);
                out[1] = static_cast<std::uint8_t>(whole >> 8);
                out[2] = static_cast<std::uint8_t>(whole);
                out += 3;
                p += 4;
                lineStart = false;
            }
        }
        const std::uint8_t value = kTable[*p++];
        if (value < 64) {
            group = (group << 6) | value;
            if (++collected == 4) {
                out[0] = static_cast<std::uint8_t>(group >> 16);
                out[1] = static_cast<std::uint8_t>(group >> 8);
                out[2] = static_cast<std::uint8_t>(group);
                out += 3;
                collected = 0;
                group = 0;
            }
            lineStart = false;
            continue;
        }
        if (value == kSkip) {
            lineStart = false;
            continue;
        }
        if (value == kLineEnd) {
            lineStart = true;
            continue;
        }
        if (value == kDash) {
            // A boundary line ("--" and the boundary) ends the body: the alphabet
            // has no '-', so no base64 body holds one, and without this the next
            // part's headers would be decoded into the file whenever the boundary
            // has no '=' to stop at.
            if (!(lineStart && *p == '-')) {
                lineStart = false;
                continue;
            }
        } else if (value == kEnd) {
            collected = 0;  // an incomplete group at the end of the text is dropped
        }
        // '=', a boundary line, or the end of the text: the last group's bytes.
        if (collected == 2) {
            *out++ = static_cast<std::uint8_t>(group >> 4);
        } else if (collected == 3) {
            *out++ = static_cast<std::uint8_t>(group >> 10);
            *out++ = static_cast<std::uint8_t>(group >> 2);
        }
        break;
    }
    *out = 0;
    *count = static_cast<std::int32_t>(out - output);
    return out;
}

}  // namespace farimg
