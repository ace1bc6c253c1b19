// farimg hotkey: farimg.exe as the host. It writes the trigger code, opens the
// window titled "Farandole" with the hook installed, and saves a screen capture
// for each press of the hot key typed anywhere on the desktop (here: into a
// window of the test's process).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/keyboard.h"
#include "support/library.h"
#include "support/child_process.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

TEST(HotKeyCommand, SavesANumberedScreenCaptureForEachPress) {
    farimg_test::FarandoleRegistry registry;
    farimg_test::TempFolder temp;
    ASSERT_TRUE(registry.SetString("", "pathTemp", temp.Path()));
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("capture0001.bmp"), {'o', 'l', 'd'}));

    farimg_test::ChildProcess tool(farimg_test::FarimgCommandLine("hotkey 17 --seconds 60"));
    ASSERT_TRUE(tool.Started());
    HWND host = farimg_test::WaitForWindow("Farandole", tool.ProcessId(), false, 10000);
    ASSERT_NE(nullptr, host) << "farimg.exe opened no window titled Farandole";

    farimg_test::RecordingWindow target("typing target");
    ASSERT_TRUE(target.BringToFront());
    std::vector<std::string> lines;
    for (int press = 0; press < 2; ++press) {
        farimg_test::Type({VK_CONTROL}, VK_F5);
        ASSERT_TRUE(farimg_test::SyncInput());
        lines.push_back(tool.NextLine(10000));
    }
    farimg_test::Type({}, VK_F5);  // F5 alone is not the hot key
    ASSERT_TRUE(farimg_test::SyncInput());
    PostMessageA(host, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, tool.ExitCode(10000));
    EXPECT_EQ("", tool.NextLine(0)) << "more captures than presses";

    EXPECT_EQ((std::vector<std::string>{temp.File("capture0002.bmp"), temp.File("capture0003.bmp")}), lines);
    EXPECT_TRUE(target.KeysOf(VK_F5).size() == 2u) << farimg_test::Describe(target.Keys());
    EXPECT_EQ(farimg_test::Bytes({'o', 'l', 'd'}), farimg_test::ReadFileBytes(temp.File("capture0001.bmp")));

    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const std::uint32_t imageBytes = ((width * 24 + 31) / 32) * 4 * height;
    for (const char* name : {"capture0002.bmp", "capture0003.bmp"}) {
        SCOPED_TRACE(name);
        farimg_test::Bytes bmp = farimg_test::ReadFileBytes(temp.File(name));
        ASSERT_EQ(14u + 40u + imageBytes, bmp.size());
        EXPECT_EQ("BM", farimg_test::TextAt(bmp, 0, 2));
        EXPECT_EQ(static_cast<std::uint32_t>(width), farimg_test::U32At(bmp, 18));
        EXPECT_EQ(static_cast<std::uint32_t>(height), farimg_test::U32At(bmp, 22));
        EXPECT_EQ(24u, farimg_test::U16At(bmp, 28));
    }

    // The trigger code stays where the host keeps it.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Farandole\\Capture", 0, KEY_READ, &key));
    DWORD code = 0, size = sizeof code, type = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "declenchement", nullptr, &type, reinterpret_cast<BYTE*>(&code), &size));
    RegCloseKey(key);
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(17u, code);
}

TEST(HotKeyCommand, RefusesBadOperands) {
    for (const char* arguments : {"hotkey", "hotkey five", "hotkey 5 --seconds", "hotkey 5 --seconds 0",
                                  "hotkey 5 --minutes 3"}) {
        SCOPED_TRACE(arguments);
        farimg_test::ChildProcess tool(farimg_test::FarimgCommandLine(arguments));
        ASSERT_TRUE(tool.Started());
        EXPECT_EQ(2u, tool.ExitCode(10000));
    }
}

}  // namespace
