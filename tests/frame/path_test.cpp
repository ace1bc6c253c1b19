// NormalizePath: every path the library forms from a folder and a name passes here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/path.h"

namespace {

struct PathCase {
    const char* input;
    const char* expected;
};

const PathCase kPathCases[] = {
    {"D:\\Temp\\\\walk0003.cur", "D:\\Temp\\walk0003.cur"},        // folder ending in \ + "\%s"
    {"D:\\Temp\\walk0003.cur", "D:\\Temp\\walk0003.cur"},          // already single
    {"D:\\Temp\\\\\\\\x.bmp", "D:\\Temp\\x.bmp"},                  // four in a row
    {"C:\\\\\\a\\\\b\\\\\\c", "C:\\a\\b\\c"},                      // several runs
    {"", ""},
    {"a//b/c", "a//b/c"},                                          // forward slashes untouched
    {"C:\\dir\\", "C:\\dir\\"},                                    // final backslash kept
    {"C:\\dir\\\\", "C:\\dir\\"},
    {"\\", "\\"},
    // Network paths keep their leading pair; what follows collapses as anywhere.
    {"\\\\server\\share\\\\x.bmp", "\\\\server\\share\\x.bmp"},
    {"\\\\server\\share\\x.bmp", "\\\\server\\share\\x.bmp"},
    {"\\\\\\\\server\\share", "\\\\server\\share"},                // a longer leading run gives a pair
    {"\\\\", "\\\\"},
    {"\\\\\\", "\\\\"},
    // A single leading backslash is an ordinary one.
    {"\\dir\\\\x", "\\dir\\x"},
};

class NormalizePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(NormalizePathTest, RewritesInPlace) {
    const PathCase& c = GetParam();
    char buffer[260];
    std::memset(buffer, 'Z', sizeof buffer);
    std::strcpy(buffer, c.input);
    std::size_t inputLength = std::strlen(c.input);

    farimg::NormalizePath(buffer);

    EXPECT_STREQ(c.expected, buffer) << "input: " << c.input;
    // Never longer than the input, and nothing written past the input's terminator.
    EXPECT_LE(std::strlen(buffer), inputLength);
    for (std::size_t i = inputLength + 1; i < sizeof buffer; ++i) ASSERT_EQ('Z', buffer[i]) << "offset " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalizePathTest, ::testing::ValuesIn(kPathCases));

TEST(NormalizePath, LongestPathStaysInsideItsBuffer) {
    // 259 characters and the terminator: the longest path a caller may pass.
    std::string path = "C:\\" + std::string(254, 'a') + "\\\\";
    ASSERT_EQ(259u, path.size());
    char buffer[260];
    std::memcpy(buffer, path.c_str(), 260);
    farimg::NormalizePath(buffer);
    EXPECT_EQ("C:\\" + std::string(254, 'a') + "\\", std::string(buffer));
}

}  // namespace
