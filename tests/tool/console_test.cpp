// farimg.exe's long-running commands end on Ctrl+C as on closing their window:
// hotkey puts the capture settings back, shortcuts ends the help viewers F1
// started; avi2bmp and ani end with status 130 once the registry is as it was
// and the files they started are done or gone. farimg runs in a console of its
// own, where the test types Ctrl+C; a suite of its own, so that no other test
// shares this process's console.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/keyboard.h"
#include "support/library.h"
#include "support/registry.h"
#include "support/temp_folder.h"
#include "tool/clip_inputs.h"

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

// A long export or read interrupted by Ctrl+C: farimg ends with status 130, the
// registry's "pathTemp" as it was before (farimg sets it for --out DIR and for
// the folder named after the input), no repaired copy of a cut clip left in
// the system's temporary folder, and the frame files written so far whole and
// counted.
TEST(CtrlC, EndsAnExportWithStatus130AndPutsBackWhatItChanged) {
    using PathTemp = farimg_test::PathTempSetting;
    farimg_test::FarandoleRegistry registry;
    farimg_test::TempFolder temp;
    const std::string elsewhere = temp.File("elsewhere");
    constexpr int kFrames = 30000;  // seconds of work, cut short within the first
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("long.avi"), clip_inputs::Clip(kFrames)));
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("cut.avi"), clip_inputs::CutClip(kFrames)));
    ASSERT_TRUE(farimg_test::WriteFileBytes(temp.File("c.ani"), clip_inputs::Cursor(2)));
    std::string cursors;  // the cursor, thousands of times over
    for (int i = 0; i < 3000; ++i) cursors += " c.ani";
    const struct {
        const char* what;
        std::string arguments;  // in the test's folder
        PathTemp before;
        std::string folder;  // where the frame files go
    } kCases[] = {
        {"avi2bmp --out", "avi2bmp long.avi --out out1", {true, true, elsewhere}, temp.File("out1")},
        {"avi2bmp of a cut clip, no key", "avi2bmp cut.avi", {}, temp.File("cut")},
        {"ani --out", "ani" + cursors + " --out out2", {true, false, ""}, temp.File("out2")},
        {"ani, no key", "ani" + cursors, {}, temp.File("c")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        registry.RemoveAll();
        ASSERT_TRUE(registry.SetPathTemp(c.before));
        farimg_test::ChildProcess tool(farimg_test::FarimgCommandLine(c.arguments), temp.Path(), CREATE_NEW_CONSOLE);
        ASSERT_TRUE(tool.Started());
        const bool avi = c.arguments.compare(0, 7, "avi2bmp") == 0;
        if (avi) {
            // The first frame file is there: the export runs.
            for (DWORD start = GetTickCount(); farimg_test::ListFolder(c.folder).empty() && GetTickCount() - start < 10000;)
                Sleep(5);
        } else {
            EXPECT_EQ(0u, tool.NextLine(10000).find("c.ani: 2 frame file(s) in " + c.folder + ": "));
        }
        ASSERT_FALSE(farimg_test::ListFolder(c.folder).empty()) << "nothing written";
        const std::string copies = "~farimg-" + std::to_string(tool.ProcessId()) + "-";
        ASSERT_TRUE(farimg_test::SendCtrlC(tool.ProcessId())) << GetLastError();
        EXPECT_EQ(130u, tool.ExitCode(20000));
        EXPECT_EQ(c.before, farimg_test::ReadPathTempSetting());
        EXPECT_EQ(std::vector<std::string>{}, farimg_test::SystemTempFiles(copies));
        const std::vector<std::string> files = farimg_test::ListFolder(c.folder);
        if (avi) {
            // The export's own lines: the frames written, each file whole.
            EXPECT_EQ("folder: " + c.folder, tool.NextLine(5000));
            const std::string frames = tool.NextLine(5000);
            EXPECT_EQ("frames: " + std::to_string(files.size()), frames);
            EXPECT_LT(files.size(), static_cast<std::size_t>(kFrames));
            const std::size_t whole = farimg_test::ReadFileBytes(c.folder + "\\0.bmp").size();
            for (std::size_t i = 0; i < files.size(); ++i)
                EXPECT_EQ(whole, farimg_test::ReadFileBytes(c.folder + "\\" + std::to_string(i) + ".bmp").size()) << i;
        } else {
            EXPECT_EQ((std::vector<std::string>{"c0000.cur", "c0001.cur"}), files);
        }
        farimg_test::RemoveTree(c.folder);
    }
}

}  // namespace
