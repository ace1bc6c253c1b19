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
#include "support/process.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::ReadCaptureTrigger;

TEST(HotKeyCommand, SavesANumberedScreenCaptureForEachPress) {
    farimg_test::FarandoleRegistry registry;
    farimg_test::TempFolder temp;
    ASSERT_TRUE(registry.SetString("", "pathTemp", temp.Path()));
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("capture0001.bmp"), {'o', 'l', 'd'}));

    farimg_test::ChildProcess tool(farimg_test::FarimgCommandLine("hotkey 17 --seconds 60"));
    ASSERT_TRUE(tool.Started());
    HWND host = farimg_test::WaitForWindow("Farandole", tool.ProcessId(), false, 10000);
    ASSERT_NE(nullptr, host) << "farimg.exe opened no window titled Farandole";
    // The trigger code is where the hook reads it while farimg runs.
    DWORD type = 0, code = 0;
    EXPECT_EQ(ERROR_SUCCESS, ReadCaptureTrigger(&type, &code));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(17u, code);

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

    // Then the settings are as they were: no Capture key (later commands
    // would take Software\Farandole for the library's own settings).
    EXPECT_FALSE(registry.KeyExists("Capture"));
    EXPECT_TRUE(registry.KeyExists());
}

// Whatever the settings held before, they hold again after farimg ends: the
// trigger value, another type of value, no value, no Capture key, no key at all.
TEST(HotKeyCommand, PutsTheSettingsBackAsTheyWere) {
    farimg_test::TempFolder temp;
    enum class Before { kValue, kText, kNoValue, kNoCaptureKey, kNoKey };
    for (Before before : {Before::kValue, Before::kText, Before::kNoValue, Before::kNoCaptureKey, Before::kNoKey}) {
        SCOPED_TRACE(static_cast<int>(before));
        farimg_test::FarandoleRegistry registry;
        if (before != Before::kNoKey) { ASSERT_TRUE(registry.SetString("", "pathTemp", temp.Path())); }
        if (before == Before::kValue) { ASSERT_TRUE(registry.SetDword("Capture", "declenchement", 5)); }
        if (before == Before::kText) { ASSERT_TRUE(registry.SetString("Capture", "declenchement", "F5")); }
        if (before == Before::kNoValue) { ASSERT_TRUE(registry.CreateKey("Capture")); }

        farimg_test::ChildProcess armed(farimg_test::FarimgCommandLine("hotkey --seconds=30 0"));
        ASSERT_TRUE(armed.Started());
        HWND host = farimg_test::WaitForWindow("Farandole", armed.ProcessId(), false, 10000);
        ASSERT_NE(nullptr, host);
        DWORD type = 0, code = 99;
        EXPECT_EQ(ERROR_SUCCESS, ReadCaptureTrigger(&type, &code));
        EXPECT_EQ(0u, code);
        PostMessageA(host, WM_CLOSE, 0, 0);
        EXPECT_EQ(0u, armed.ExitCode(10000));

        LONG status = ReadCaptureTrigger(&type, &code);
        switch (before) {
            case Before::kValue:
                EXPECT_EQ(ERROR_SUCCESS, status);
                EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
                EXPECT_EQ(5u, code);
                break;
            case Before::kText: {
                EXPECT_EQ(static_cast<DWORD>(REG_SZ), type) << status;
                char text[8] = {};
                HKEY key = nullptr;
                ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Farandole\\Capture", 0,
                                                       KEY_READ, &key));
                DWORD size = sizeof text;
                EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "declenchement", nullptr, nullptr,
                                                          reinterpret_cast<BYTE*>(text), &size));
                RegCloseKey(key);
                EXPECT_STREQ("F5", text);
                break;
            }
            case Before::kNoValue:
                EXPECT_EQ(ERROR_FILE_NOT_FOUND, status);
                EXPECT_TRUE(registry.KeyExists("Capture"));
                break;
            case Before::kNoCaptureKey:
                EXPECT_FALSE(registry.KeyExists("Capture"));
                EXPECT_TRUE(registry.KeyExists());
                break;
            case Before::kNoKey:
                EXPECT_FALSE(registry.KeyExists());
                break;
        }
    }
}

TEST(HotKeyCommand, RefusesBadOperands) {
    farimg_test::FarandoleRegistry registry;
    for (const char* arguments : {"hotkey", "hotkey five", "hotkey 5 --seconds", "hotkey 5 --seconds 0",
                                  "hotkey 5 --minutes 3", "hotkey 37", "hotkey -1", "hotkey 5 6"}) {
        SCOPED_TRACE(arguments);
        farimg_test::ChildProcess tool(farimg_test::FarimgCommandLine(arguments));
        ASSERT_TRUE(tool.Started());
        EXPECT_EQ(2u, tool.ExitCode(10000));
        EXPECT_EQ("", tool.NextLine(0));
        EXPECT_FALSE(registry.KeyExists()) << "a refused command changes no setting";
    }
}

}  // namespace
