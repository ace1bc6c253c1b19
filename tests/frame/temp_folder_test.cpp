// FindTempFolder: "pathTemp" under HKCU\Software\Farandole, else the system's
// temporary path; failure only when the key is absent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/frame.h"
#include "support/registry.h"

namespace {

using farimg_test::Bytes;
using farimg_test::FarandoleRegistry;

std::string SystemTempPath() {
    char path[MAX_PATH];
    GetTempPathA(sizeof path, path);
    return path;
}

// Runs FindTempFolder on a buffer filled with a marker, so that a result that
// does not end inside the 260 bytes shows.
struct TempFolderResult {
    bool found;
    std::string folder;
};

TempFolderResult Find() {
    char buffer[farimg::kPathSize + 1];
    std::memset(buffer, '#', sizeof buffer);
    bool found = farimg::FindTempFolder(buffer);
    EXPECT_EQ('#', buffer[farimg::kPathSize]) << "wrote past the 260-byte buffer";
    const void* end = std::memchr(buffer, 0, farimg::kPathSize);
    if (found) {
        EXPECT_NE(nullptr, end) << "no terminator within the buffer";
    }
    return {found, end ? std::string(buffer) : std::string()};
}

class FindTempFolderTest : public ::testing::Test {
protected:
    FarandoleRegistry registry_;
};

TEST_F(FindTempFolderTest, AbsentKeyFails) {
    ASSERT_FALSE(registry_.KeyExists());
    EXPECT_FALSE(Find().found);
}

TEST_F(FindTempFolderTest, PathTempIsTakenAsItStands) {
    const char* const kValues[] = {"D:\\Work", "D:\\Work\\", "C:\\dossier avec espaces", "\\\\server\\share"};
    for (const char* value : kValues) {
        ASSERT_TRUE(registry_.SetString("", "pathTemp", value));
        TempFolderResult r = Find();
        EXPECT_TRUE(r.found);
        EXPECT_EQ(value, r.folder);
    }
}

TEST_F(FindTempFolderTest, MissingOrEmptyValueGivesSystemTempPath) {
    ASSERT_TRUE(registry_.CreateKey());
    TempFolderResult missing = Find();
    EXPECT_TRUE(missing.found);
    EXPECT_EQ(SystemTempPath(), missing.folder);
    EXPECT_EQ('\\', missing.folder.back());

    ASSERT_TRUE(registry_.SetString("", "pathTemp", ""));
    TempFolderResult empty = Find();
    EXPECT_TRUE(empty.found);
    EXPECT_EQ(SystemTempPath(), empty.folder);
}

TEST_F(FindTempFolderTest, ValueTooLongForTheBufferGivesSystemTempPath) {
    ASSERT_TRUE(registry_.SetString("", "pathTemp", "C:\\" + std::string(300, 'x')));
    TempFolderResult r = Find();
    EXPECT_TRUE(r.found);
    EXPECT_EQ(SystemTempPath(), r.folder);
}

TEST_F(FindTempFolderTest, LongestValueThatFitsIsKept) {
    std::string value = "C:\\" + std::string(256, 'y');  // 259 characters + terminator = 260 bytes
    ASSERT_TRUE(registry_.SetString("", "pathTemp", value));
    TempFolderResult r = Find();
    EXPECT_TRUE(r.found);
    EXPECT_EQ(value, r.folder);
}

TEST_F(FindTempFolderTest, TypeIsNotExaminedAndTextEndsAtFirstZero) {
    // Binary data without a terminator, and with an embedded zero.
    ASSERT_TRUE(registry_.SetRaw("", "pathTemp", REG_BINARY, Bytes{'E', ':', '\\', 'b', 'i', 'n'}));
    EXPECT_EQ("E:\\bin", Find().folder);
    ASSERT_TRUE(registry_.SetRaw("", "pathTemp", REG_BINARY, Bytes{'F', ':', 0, 'x', 'y'}));
    EXPECT_EQ("F:", Find().folder);
    // 260 bytes of data with no zero: the terminator is kept within the buffer.
    ASSERT_TRUE(registry_.SetRaw("", "pathTemp", REG_BINARY, Bytes(260, 'q')));
    EXPECT_EQ(std::string(259, 'q'), Find().folder);
}

}  // namespace
