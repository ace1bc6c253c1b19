// NormalizePath: every path the library forms from a folder and a name passes here.
// The path splitter: the extension that chooses a drawing's filter or the XMP
// route, the base name of frame files and MHT parts.
#include <gtest/gtest.h>

#include <cstdio>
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

TEST(PathExtension, TakesTheLastDotOfTheFileNameOnly) {
    struct Case {
        const char* path;
        const char* extension;
    } const cases[] = {
        {"D:\\Drawings\\PLAN.CGM", ".CGM"},
        {"D:\\Drawings\\plan.v2.cgmb", ".cgmb"},
        {"D:\\Drawings\\plan", ""},
        {"D:\\Draw.ings\\plan", ""},  // a dot in a folder name is no extension
        {"D:/Draw.ings/plan", ""},
        {"D:plan.dxf", ".dxf"},
        {"C:.cdr", ".cdr"},
        {"plan.", "."},
        {"", ""},
        // Only a drive's colon ends the folder part; any other is part of the name.
        {"van.cgm:x", ".cgm:x"},
        {"D:\\Drawings\\van.cgm:x", ".cgm:x"},
        {"D:\\Drawings\\van:x.cgm", ".cgm"},
        {"D:\\Drawings\\.:b", ".:b"},
        {"x", ""},
        {"C:", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.extension, farimg::PathExtension(c.path)) << c.path;
}

TEST(PathBaseName, FileNameWithoutFolderAndExtension) {
    struct Case {
        const char* path;
        const char* name;
    } const cases[] = {
        {"D:\\Tmp\\walk.ani", "walk"},
        {"D:/Tmp/walk.v2.ani", "walk.v2"},
        {"walk", "walk"},
        {"D:walk.ani", "walk"},
        {"D:\\Tmp\\", ""},
        {"D:\\Tmp\\.ani", ""},
        {"D:\\Tmp\\van.cgm:x", "van"},
        {"D:\\Tmp\\a:b.ani", "a:b"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char name[32];
        std::memset(name, 'Z', sizeof name);
        farimg::PathBaseName(c.path, name, sizeof name);
        EXPECT_STREQ(c.name, name) << c.path;
    }
}

TEST(PathBaseName, CutToItsBufferAndAlwaysTerminated) {
    std::string path = "C:\\dir\\" + std::string(300, 'n') + ".mht";
    char name[257];
    std::memset(name, 'Z', sizeof name);
    farimg::PathBaseName(path.c_str(), name, 256);
    EXPECT_EQ(std::string(255, 'n'), std::string(name));
    EXPECT_EQ('Z', name[256]) << "written past the size given";

    char one[2] = {'Z', 'Z'};
    farimg::PathBaseName("C:\\walk.ani", one, 1);
    EXPECT_EQ('\0', one[0]);
    EXPECT_EQ('Z', one[1]);
}

TEST(ReplaceFileName, KeepsTheFolderAndFitsItsBuffer) {
    struct {
        const char* path;
        std::size_t size;
        const char* name;
        bool fits;
        const char* expected;
    } const kCases[] = {
        {"C:\\Program Files\\host\\farimg.exe", 64, "farimg.dll", true, "C:\\Program Files\\host\\farimg.dll"},
        {"C:farimg.exe", 64, "farimg.dll", true, "C:farimg.dll"},
        {"farimg.exe", 64, "libMagickCore.dll", true, "libMagickCore.dll"},
        {"Z:/bin/farimg.exe", 64, "a.dll", true, "Z:/bin/a.dll"},
        {"C:\\bin\\", 64, "farimg.dll", true, "C:\\bin\\farimg.dll"},
        // The result and its terminator in exactly `size` bytes, then one byte short.
        {"C:\\bin\\x", 18, "farimg.dll", true, "C:\\bin\\farimg.dll"},
        {"C:\\bin\\x", 17, "farimg.dll", false, "C:\\bin\\x"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        char path[64];
        std::snprintf(path, sizeof path, "%s", c.path);
        EXPECT_EQ(c.fits, farimg::ReplaceFileName(path, c.size, c.name));
        EXPECT_STREQ(c.expected, path);
    }
}

TEST(EqualsIgnoringCase, AsciiLettersOnlyAndWholeTexts) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } const cases[] = {
        {".tif", ".TIF", true}, {".Tiff", ".tIFF", true}, {"", "", true},
        {".tif", ".tiff", false}, {".tiff", ".tif", false}, {".tif", "", false},
        {"@", "`", false},  // the neighbours of 'A' and 'a' are not letters
        {"[", "{", false},  {"\xC9", "\xE9", false},  // only ASCII letters fold
    };
    for (const Case& c : cases) EXPECT_EQ(c.equal, farimg::EqualsIgnoringCase(c.a, c.b)) << c.a << " / " << c.b;
    EXPECT_TRUE(farimg::EqualsIgnoringCase(std::string_view("CDR ccx", 3), "cdr"));
    EXPECT_FALSE(farimg::EqualsIgnoringCase(std::string_view("CDR ccx", 3), "cdr "));
}

}  // namespace
