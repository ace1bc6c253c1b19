// The shared fixtures do what later suites rely on.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "support/files.h"
#include "support/full_disk.h"
#include "support/message_boxes.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

using namespace farimg_test;

// The inner block ends the fixture's life before the last check, so path must be a copy that
// outlives it.
TEST(TempFolderFixture, IsFreshAndRemovedWithItsContents) {
    std::string path;
    {
        TempFolder temp;
        path = temp.Path();
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(temp.List().empty());
        ASSERT_TRUE(WriteFileBytes(temp.File("a.bin"), Bytes{1, 2, 3}));
        ASSERT_TRUE(CreateDirectoryA(temp.File("sub").c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(temp.File("sub\\b.bin"), Bytes{4}));
        // List gives only the top level, sorted: sub appears, but b.bin inside it does not.
        EXPECT_EQ((std::vector<std::string>{"a.bin", "sub"}), temp.List());
        EXPECT_EQ((Bytes{1, 2, 3}), ReadFileBytes(temp.File("a.bin")));

        // Made while the first folder still exists, so the two must get different names.
        TempFolder other;
        EXPECT_NE(path, other.Path());
    }
    // Both files and the subfolder were still there when the block ended, so this also shows that
    // removal goes below the top level.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
}

// Reads through the Windows API rather than the fixture, so the checks don't depend on the code
// they test. A missing key and a missing value give different texts, which lets a test tell a
// deleted value from a removed key.
std::string ReadString(HKEY root, const std::string& key, const char* name) {
    // Zero-filled, so a short value stored without its final null still ends properly. A value
    // larger than 512 bytes makes the query fail and reads as "<no value>".
    char value[512] = {};
    DWORD size = sizeof value;
    HKEY handle;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return "<no key>";
    LONG status = RegQueryValueExA(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS ? value : "<no value>";
}

TEST(RegistryFixture, StartsEmptyFillsAndRemovesEverything) {
    const std::string filterKey = std::string(kImportFiltersKey) + "\\farimg test filter";
    {
        FarandoleRegistry registry;
        EXPECT_FALSE(registry.KeyExists());
        ASSERT_TRUE(registry.SetString("", "pathTemp", "D:\\Work"));
        ASSERT_TRUE(registry.SetDword("Capture", "declenchement", 3));
        EXPECT_TRUE(registry.KeyExists("Capture"));
        EXPECT_EQ("D:\\Work", ReadString(HKEY_CURRENT_USER, kFarandoleKey, "pathTemp"));
        ASSERT_TRUE(registry.AddImportFilter("farimg test filter", "ExtensionsEx", "CDR CMX", "C:\\f\\cdr.flt"));
        EXPECT_EQ("CDR CMX", ReadString(HKEY_LOCAL_MACHINE, filterKey, "ExtensionsEx"));
        EXPECT_EQ("C:\\f\\cdr.flt", ReadString(HKEY_LOCAL_MACHINE, filterKey, "Path"));
        EXPECT_TRUE(registry.DeleteValue("", "pathTemp"));
        // "<no value>" rather than "<no key>": deleting the value must leave its key in place.
        EXPECT_EQ("<no value>", ReadString(HKEY_CURRENT_USER, kFarandoleKey, "pathTemp"));
        // Written again on purpose, so that the fixture's destructor has a value to clear away.
        ASSERT_TRUE(registry.SetString("", "pathTemp", "left over"));
    }
    // The next fixture finds nothing of the last one, and neither does anyone else.
    EXPECT_EQ("<no key>", ReadString(HKEY_CURRENT_USER, kFarandoleKey, "pathTemp"));
    // The filter lives under HKEY_LOCAL_MACHINE, apart from the settings under HKEY_CURRENT_USER,
    // so each root needs its own check.
    EXPECT_EQ("<no key>", ReadString(HKEY_LOCAL_MACHINE, filterKey, "Path"));
    FarandoleRegistry again;
    EXPECT_FALSE(again.KeyExists());
}

// One message box to show: answer is the button ID handed to the recorder, expectedResult what
// MessageBoxA must then return. They differ only when the box lacks that button, as with IDOK on a
// Retry/Cancel box, which returns IDRETRY.
struct BoxCase {
    const char* title;
    const char* text;
    UINT style;
    int answer;
    int expectedResult;
};

TEST(MessageBoxRecorderFixture, RecordsTitleTextStyleAndDismisses) {
    const BoxCase kCases[] = {
        {"Farandole", "Could not draw the cursor!", MB_ICONWARNING, IDOK, IDOK},
        {"Farandole", "Impossible d'ouvrir le fichier!", MB_ICONERROR, IDOK, IDOK},
        {"Erreur!", "deux\nlignes", MB_OK, IDOK, IDOK},
        {"Question", "Yes or no?", MB_ICONQUESTION | MB_YESNO, IDNO, IDNO},
        {"Info", "Ok or cancel", MB_ICONINFORMATION | MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL, IDCANCEL},
        // An answer the box has no button for presses its default button.
        {"Retry", "Retry?", MB_RETRYCANCEL, IDOK, IDRETRY},
    };
    for (const BoxCase& c : kCases) {
        // A new recorder for each case, so its list holds just this case's box and the count below
        // is 1.
        MessageBoxRecorder recorder(c.answer);
        // MessageBoxA blocks until its box is dismissed, so the test stops here rather than wait
        // for a click if the recorder isn't in place.
        ASSERT_TRUE(recorder.Installed());
        int result = MessageBoxA(nullptr, c.text, c.title, c.style);
        EXPECT_EQ(c.expectedResult, result) << c.text;
        // An assertion rather than an expectation, because the lines after it index the first box.
        ASSERT_EQ(1u, recorder.Boxes().size()) << c.text;
        EXPECT_EQ(c.title, recorder.Boxes()[0].title);
        EXPECT_EQ(c.text, recorder.Boxes()[0].text);
        EXPECT_EQ(c.style, recorder.Boxes()[0].style) << std::hex << "got 0x" << recorder.Boxes()[0].style;
    }
    // Nothing is left on the screen.
    EXPECT_EQ(nullptr, FindWindowA("#32770", nullptr));
}

// One recorder has to serve both calls: the second box shows that it goes on working after
// dismissing the first, and the texts show that boxes are appended in the order they opened.
TEST(MessageBoxRecorderFixture, RecordsEveryBoxInOrder) {
    MessageBoxRecorder recorder;
    MessageBoxA(nullptr, "one", "Farandole", MB_ICONWARNING);
    MessageBoxA(nullptr, "two", "Farandole", MB_ICONERROR);
    ASSERT_EQ(2u, recorder.Boxes().size());
    EXPECT_EQ("one", recorder.Boxes()[0].text);
    EXPECT_EQ("two", recorder.Boxes()[1].text);
}

}  // namespace

namespace {

// Expectations rather than assertions, so one run reports every file that is missing, each with
// the full path that was tried.
TEST(SourceTreeFiles, CorpusAndSamplesAreReachable) {
    using namespace farimg_test;
    EXPECT_TRUE(FileExists(CorpusFile("SOURCES.md"))) << CorpusFile("SOURCES.md");
    EXPECT_TRUE(FileExists(CorpusFile("ani/imhex_ani.ani"))) << CorpusFile("ani/imhex_ani.ani");
    EXPECT_TRUE(FileExists(SourceFile("samples/grey_8bit.bmp"))) << SourceFile("samples/grey_8bit.bmp");
}

}  // namespace

// The full disk gives the room asked for (in whole pages) and no more: a write past
// it fails as the system reports a full disk, and everything goes when it ends.
TEST(NearlyFullDiskFixture, LeavesTheRoomAskedForAndRefusesMore) {
    // Declared outside the block because the folder's absence is checked after the disk object is
    // gone.
    std::string folder;
    {
        farimg_test::NearlyFullDisk disk("guarded", 8192);
        FARIMG_NEED_FULL_DISK(disk);
        folder = disk.Folder();
        EXPECT_GE(disk.FreeBytes(), 8192u);
        // The room may exceed the request by rounding, but by less than 64 KiB: 8192 + 65536 gives
        // an upper bound of 73728 bytes.
        EXPECT_LT(disk.FreeBytes(), 8192u + 64 * 1024u);
        HANDLE file = CreateFileA(disk.File("big").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // 262144 bytes, more than three times the 73728-byte bound above, so the write can't fit
        // whatever the rounding.
        std::vector<char> block(256 * 1024, 'x');
        DWORD put = 0;
        BOOL ok = WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &put, nullptr);
        // Closed before the block ends, since an open handle that shares nothing would keep the
        // file from being deleted with the folder.
        CloseHandle(file);
        // A full disk may show as a failed call or as a short write; either passes, as long as the
        // whole block isn't reported written.
        EXPECT_TRUE(!ok || put < block.size()) << "a 256 KiB write on a nearly full disk reported " << put;
        EXPECT_LT(put, block.size());
    }
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << folder << " is left";
}
