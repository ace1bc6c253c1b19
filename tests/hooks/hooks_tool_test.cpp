// farimg shortcuts: farimg.exe as the host's user-interface thread, with both
// shortcut hooks installed; keys typed into its window come back as the commands
// it prints, and F1 starts the help viewer from farimg.exe.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "hooks/help_viewer.h"
#include "support/keyboard.h"
#include "support/library.h"
#include "support/process.h"

namespace {

TEST(ShortcutsCommand, PrintsWhatBothHooksSend) {
    farimg_test::HelpViewer viewer;
    ASSERT_TRUE(viewer.Ready());
    farimg_test::ChildProcess tool(farimg_test::FarimgCommandLine("shortcuts \"D:\\Aide\\farandole.hlp\" --seconds 60"),
                                   viewer.Folder());
    ASSERT_TRUE(tool.Started());
    HWND window = farimg_test::WaitForWindow("farimg shortcuts", tool.ProcessId(), true, 10000);
    ASSERT_NE(nullptr, window) << "farimg.exe's window did not come to the front";

    farimg_test::Type({VK_CONTROL}, 'S');
    farimg_test::Type({}, VK_F1);
    farimg_test::Type({VK_CONTROL}, 'M');
    farimg_test::Type({}, VK_F11);
    // The view hook sees each key as it is taken from the queue, the main-window
    // hook when it then passes through IsDialogMessage.
    const std::vector<std::string> kExpected = {
        "view-window: WM_COMMAND 286", "main-window: WM_COMMAND 322", "main-window: WM_SYSCOMMAND SC_MINIMIZE",
        "view-window: WM_COMMAND 431", "main-window: WM_COMMAND 431",
    };
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < kExpected.size(); ++i) lines.push_back(tool.NextLine(10000));
    EXPECT_EQ(kExpected, lines);
    EXPECT_EQ(std::vector<std::string>{"WinHlp32 \"D:\\Aide\\farandole.hlp\""}, viewer.CommandLines(tool.ProcessId()));


    farimg_test::Type({}, VK_ESCAPE);
    EXPECT_EQ(0u, tool.ExitCode(10000));
    EXPECT_EQ("", tool.NextLine(0));
}

// The system's own help viewer, on a help file it cannot find, waits for its
// user: farimg ends it as it ends itself.
TEST(ShortcutsCommand, EndsTheHelpViewerF1Started) {
    farimg_test::ChildProcess tool(farimg_test::FarimgCommandLine("shortcuts \"C:\\no\\such\\help.hlp\" --seconds 60"));
    ASSERT_TRUE(tool.Started());
    HWND window = farimg_test::WaitForWindow("farimg shortcuts", tool.ProcessId(), true, 10000);
    ASSERT_NE(nullptr, window);
    farimg_test::Type({}, VK_F1);
    ASSERT_TRUE(farimg_test::WaitForChildren(tool.ProcessId(), "winhlp32.exe", 1, 10000)) << "F1 started no help viewer";
    Sleep(500);  // the viewer is up and waiting
    EXPECT_EQ(1, farimg_test::ChildrenNamed(tool.ProcessId(), "winhlp32.exe")) << "the viewer does not wait here";
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, tool.ExitCode(10000));
    // Ends (and fails the test for) any viewer still running.
    farimg_test::EndChildren(tool.ProcessId(), "winhlp32.exe", 0);
}

TEST(ShortcutsCommand, RefusesBadOperands) {
    for (const char* arguments : {"shortcuts", "shortcuts help.hlp --seconds", "shortcuts help.hlp --hours 2"}) {
        SCOPED_TRACE(arguments);
        farimg_test::ChildProcess tool(farimg_test::FarimgCommandLine(arguments));
        ASSERT_TRUE(tool.Started());
        EXPECT_EQ(2u, tool.ExitCode(10000));
    }
}

}  // namespace
