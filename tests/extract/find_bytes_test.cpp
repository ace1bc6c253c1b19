// FindBytes and FindFourBytes: the searches both extractors stand on.
#include <gtest/gtest.h>

#include <string>

#include "extract/find_bytes.h"

namespace {

using farimg::FindBytes;
using farimg::FindFourBytes;

struct FindCase {
    std::string bytes;  // may hold zero bytes
    const char* pattern;
    int count;
    int expected;
};

const FindCase kFindCases[] = {
    {"abcbase64", "base64", 9, 3},
    {"base64", "base64", 6, 0},                      // the whole text
    {"xxbase64", "base64", 8, 2},                    // occurrence at the very end
    {"xxbase64", "base64", 7, -1},                   // ... but only if it fits within count
    {"xxbase6", "base64", 7, -1},                    // a prefix at the end is no match
    {std::string("a\0base64", 8), "base64", 8, 2},   // a zero byte is an ordinary byte
    {std::string("bas\0e64base64", 13), "base64", 13, 7},
    {std::string("\0\0\0", 3), "base64", 3, -1},
    {"bbase64", "base64", 7, 1},                     // a failed start is tried again one on
    {"basbase64", "base64", 9, 3},
    {"abc", "", 3, 0},                               // empty pattern: found at 0
    {"abc", "", 0, -1},                              // count 0 or less: never found
    {"abc", "a", 0, -1},
    {"abc", "a", -5, -1},
    {"abc", "", -1, -1},
    {"base64", "base64", 5, -1},
    {"<?xpacket begin='", "<?xpacket begin=", 17, 0},
};

TEST(FindBytes, FindsThePatternWithinTheCount) {
    for (const FindCase& c : kFindCases) {
        EXPECT_EQ(c.expected, FindBytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.pattern, c.count))
            << "pattern '" << c.pattern << "' in " << c.bytes.size() << " bytes, count " << c.count;
    }
}

struct FourCase {
    std::string bytes;
    int length;
    int expected;
};

const FourCase kFourCases[] = {
    {"ab\r\n\r\ncd", 8, 2},
    {"\r\n\r\n", 4, 0},
    {"xx\r\n\r\n", 6, 2},                    // at the end
    {"xx\r\n\r\n", 5, -1},                   // not wholly within the length
    {"\r\n\r\r\n\r\n", 7, 3},                // a broken start, found one further on
    {"\r\n\n\r\n", 5, -1},                   // LF LF is no blank line here
    {std::string("\0\r\n\r\n", 5), 5, 1},    // zero bytes are ordinary
    {"\r\n\r\n", 0, -1},
    {"\r\n\r\n", -1, -1},
    {"\r\n\r", 3, -1},
};

TEST(FindFourBytes, FindsTheFourBytesWithinTheLength) {
    for (const FourCase& c : kFourCases) {
        EXPECT_EQ(c.expected, FindFourBytes(c.length, reinterpret_cast<const std::uint8_t*>(c.bytes.data()), '\r',
                                            '\n', '\r', '\n'))
            << c.bytes.size() << " bytes, length " << c.length;
    }
}

}  // namespace
