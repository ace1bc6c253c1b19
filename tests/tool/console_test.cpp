// farimg.exe's long-running commands end on Ctrl+C as on closing their window:
// hotkey puts the capture settings back, shortcuts ends the help viewers F1
// started. farimg runs in a console of its own, where the test types Ctrl+C; a
// suite of its own, so that no other test shares this process's console.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "support/child_process.h"
#include "support/keyboard.h"
#include "support/library.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

// The trigger code, or 0xFFFFFFFF when there is none.
DWORD Trigger() {
    DWORD type = 0, code = 0xFFFFFFFF;
    return farimg_test::ReadCaptureTrigger(&type, &code) == ERROR_SUCCESS ? code : 0xFFFFFFFF;
}

TEST(CtrlC, EndsHotKeyWithTheSettingsAsTheyWere) {
    farimg_test::FarandoleRegistry registry;
    farimg_test::TempFolder temp;
    ASSERT_TRUE(registry.SetString("", "pathTemp", temp.Path()));
    ASSERT_TRUE(registry.SetDword("Capture", "declenchement", 5));
    farimg_test::ChildProcess armed(farimg_test::FarimgCommandLine("hotkey 12 --seconds 60"), "", CREATE_NEW_CONSOLE);
    ASSERT_TRUE(armed.Started());
    ASSERT_NE(nullptr, farimg_test::WaitForWindow("Farandole", armed.ProcessId(), false, 10000));
    EXPECT_EQ(12u, Trigger());
    ASSERT_TRUE(farimg_test::SendCtrlC(armed.ProcessId())) << GetLastError();
    EXPECT_EQ(0u, armed.ExitCode(10000));
    EXPECT_EQ(5u, Trigger());
}

TEST(CtrlC, EndsShortcutsAndTheHelpViewerF1Started) {
    farimg_test::ChildProcess tool(farimg_test::FarimgCommandLine("shortcuts \"C:\\no\\such\\help.hlp\" --seconds 60"),
                                   "", CREATE_NEW_CONSOLE);
    ASSERT_TRUE(tool.Started());
    HWND window = farimg_test::WaitForWindow("farimg shortcuts", tool.ProcessId(), true, 10000);
    ASSERT_NE(nullptr, window);
    farimg_test::Type({}, VK_F1);
    ASSERT_TRUE(farimg_test::WaitForChildren(tool.ProcessId(), "winhlp32.exe", 1, 10000)) << "F1 started no help viewer";
    const DWORD toolId = tool.ProcessId();
    ASSERT_TRUE(farimg_test::SendCtrlC(toolId)) << GetLastError();
    EXPECT_EQ(0u, tool.ExitCode(10000));
    EXPECT_EQ(0, farimg_test::ChildrenNamed(toolId, "winhlp32.exe"));
    // Ends (and fails the test for) any viewer still running.
    farimg_test::EndChildren(toolId, "winhlp32.exe", 0);
}

}  // namespace
