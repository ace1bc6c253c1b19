// farimg.exe's AVI commands, run as a user runs them: avi2bmp with its own
// progress dialog, addwav.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "avi/avi_fixtures.h"
#include "support/library.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

using namespace farimg_test;

struct ToolRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;  // standard output
};

// Runs farimg.exe (beside the tests) with `arguments`, its standard output read
// through a pipe, its standard error discarded.
ToolRun RunFarimg(const std::string& arguments) {
    ToolRun run;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE null = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writeEnd;
    startup.hStdError = null;
    std::string command = "\"" + ExeFolder() + "\\farimg.exe\" " + arguments;
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
    if (started) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got) run.output.append(buffer, got);
        WaitForSingleObject(process.hProcess, 60000);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    // The C runtime writes text: line ends are CR LF.
    std::string text;
    for (char c : run.output)
        if (c != '\r') text += c;
    run.output = text;
    return run;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

class FarimgAviCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { AVIFileInit(); }
    void TearDown() override { AVIFileExit(); }

    FarandoleRegistry registry_;
    TempFolder frames_;
    TempFolder inputs_;
};

TEST_F(FarimgAviCommandsTest, Avi2bmpPrintsTheFolderAndTheNumberOfFrames) {
    ASSERT_TRUE(registry_.SetString("", "pathTemp", frames_.Path()));
    VideoStream video;  // 10 frames at 25 fps: 9 exported
    std::string clip = inputs_.File("clip.avi");
    ASSERT_TRUE(WriteAvi(clip, {video}));

    ToolRun all = RunFarimg("avi2bmp " + Quoted(clip));
    EXPECT_EQ(0u, all.exitCode);
    EXPECT_EQ("folder: " + frames_.Path() + "\nframes: 9\n", all.output);
    EXPECT_EQ(9u, frames_.List().size());
    Image image;
    ASSERT_TRUE(DecodeBmp(ReadFileBytes(frames_.File("8.bmp")), &image));
    EXPECT_TRUE(image.At(3, 4) == FramePixel(8, 3, 4));

    for (const std::string& name : frames_.List()) DeleteFileA(frames_.File(name).c_str());
    ToolRun range = RunFarimg("avi2bmp " + Quoted(clip) + " 2 5");
    EXPECT_EQ(0u, range.exitCode);
    EXPECT_EQ("folder: " + frames_.Path() + "\nframes: 3\n", range.output);
    std::vector<std::string> expected = {"0.bmp", "1.bmp", "2.bmp"};
    EXPECT_EQ(expected, frames_.List());
    ASSERT_TRUE(DecodeBmp(ReadFileBytes(frames_.File("0.bmp")), &image));
    EXPECT_TRUE(image.At(3, 4) == FramePixel(2, 3, 4));
}

TEST_F(FarimgAviCommandsTest, Avi2bmpFailsWithoutTheLibrarysKey) {
    VideoStream video;
    std::string clip = inputs_.File("clip.avi");
    ASSERT_TRUE(WriteAvi(clip, {video}));
    ToolRun run = RunFarimg("avi2bmp " + Quoted(clip));
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ("", run.output);
    EXPECT_EQ(2u, RunFarimg("avi2bmp " + Quoted(clip) + " two 5").exitCode);
}

TEST_F(FarimgAviCommandsTest, AddwavSavesIntoANewFile) {
    std::string wav = inputs_.File("in.wav");
    std::string out = inputs_.File("out.avi");
    ASSERT_TRUE(WriteWav(wav, AudioStream{}));
    ToolRun run = RunFarimg("addwav " + Quoted(out) + " " + Quoted(wav));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ("saved the first two streams of " + wav + " into " + out + "\n", run.output);
    std::vector<StreamContents> streams;
    ASSERT_TRUE(ReadAviStreams(out, &streams));
    ASSERT_EQ(1u, streams.size());
    EXPECT_EQ(streamtypeAUDIO, streams[0].type);

    std::string missing = inputs_.File("missing.wav");
    std::string other = inputs_.File("other.avi");
    EXPECT_EQ(1u, RunFarimg("addwav " + Quoted(other) + " " + Quoted(missing)).exitCode);
    EXPECT_FALSE(FileExists(other));
}

}  // namespace
