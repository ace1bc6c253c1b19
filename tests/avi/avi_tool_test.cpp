// farimg.exe's AVI commands, run as a user runs them: avi2bmp with its own
// progress dialog, addwav.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "avi/avi_fixtures.h"
#include "support/files.h"
#include "support/full_disk.h"
#include "support/library.h"
#include "support/process.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

using namespace farimg_test;

struct ToolRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// A box nobody answers would hold farimg.exe until this ends it.
ToolRun RunFarimg(const std::string& arguments) {
    ProcessOptions options;
    options.timeoutMs = 20000;
    ProcessResult r = RunCommandLine("farimg.exe", arguments, options);
    return {r.started ? r.exitCode : 0xFFFFFFFF, r.out, r.err};
}

// "<clip>: N frames in S s, R frames/s": the closing progress line when the
// standard error stream is no terminal.
bool IsProgressLine(const std::string& line, const std::string& clip, int frames) {
    std::string head = clip + ": " + std::to_string(frames) + " frames in ";
    if (line.compare(0, head.size(), head) != 0) return false;
    double seconds = 0, rate = 0;
    char tail[32] = {};
    return std::sscanf(line.c_str() + head.size(), "%lf s, %lf frames/%31s", &seconds, &rate, tail) == 3 &&
           std::string(tail) == "s" && seconds >= 0 && rate >= 0;
}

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
    VideoStream video;  // 10 frames at 25 fps: 10 exported
    std::string clip = inputs_.File("clip.avi");
    ASSERT_TRUE(WriteAvi(clip, {video}));

    ToolRun all = RunFarimg("avi2bmp " + Quoted(clip));
    EXPECT_EQ(0u, all.exitCode);
    EXPECT_EQ("folder: " + frames_.Path() + "\nframes: 10\n", all.output);
    EXPECT_TRUE(IsProgressLine(all.errors, clip, 10) && all.errors.back() == '\n' &&
                all.errors.find('\n') == all.errors.size() - 1)
        << all.errors;
    EXPECT_EQ(10u, frames_.List().size());
    Image image;
    ASSERT_TRUE(DecodeBmp(ReadFileBytes(frames_.File("9.bmp")), &image));
    EXPECT_TRUE(image.At(3, 4) == FramePixel(9, 3, 4));

    for (const std::string& name : frames_.List()) DeleteFileA(frames_.File(name).c_str());
    ToolRun range = RunFarimg("avi2bmp " + Quoted(clip) + " 2 5");
    EXPECT_EQ(0u, range.exitCode);
    EXPECT_EQ("folder: " + frames_.Path() + "\nframes: 3\n", range.output);
    std::vector<std::string> expected = {"0.bmp", "1.bmp", "2.bmp"};
    EXPECT_EQ(expected, frames_.List());
    EXPECT_TRUE(IsProgressLine(range.errors, clip, 3)) << range.errors;
    ASSERT_TRUE(DecodeBmp(ReadFileBytes(frames_.File("0.bmp")), &image));
    EXPECT_TRUE(image.At(3, 4) == FramePixel(2, 3, 4));
}

// A clip cut before its index: avi2bmp writes and counts every frame it holds;
// addwav refuses it as a damaged file and makes no destination.
TEST_F(FarimgAviCommandsTest, CutClipExportsItsFramesAndIsNotSaved) {
    ASSERT_TRUE(registry_.SetString("", "pathTemp", frames_.Path()));
    VideoStream video;  // 10 frames at 25 fps
    std::string whole = inputs_.File("whole.avi");
    ASSERT_TRUE(WriteAvi(whole, {video}));
    const Bytes bytes = ReadFileBytes(whole);
    std::size_t index = std::string::npos;
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], "idx1", 4) == 0) index = i;
    ASSERT_NE(std::string::npos, index);
    const std::string clip = inputs_.File("cut.avi");
    ASSERT_TRUE(WriteFileBytes(clip, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(index))));

    ToolRun run = RunFarimg("avi2bmp " + Quoted(clip));
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_EQ("folder: " + frames_.Path() + "\nframes: 10\n", run.output);
    EXPECT_TRUE(IsProgressLine(run.errors, clip, 10)) << run.errors;
    EXPECT_EQ(10u, frames_.List().size());
    Image image;
    ASSERT_TRUE(DecodeBmp(ReadFileBytes(frames_.File("9.bmp")), &image));
    EXPECT_TRUE(image.At(3, 4) == FramePixel(9, 3, 4));

    const std::string out = inputs_.File("out.avi");
    ToolRun saved = RunFarimg("addwav " + Quoted(out) + " " + Quoted(clip));
    EXPECT_EQ(1u, saved.exitCode);
    EXPECT_EQ("farimg: " + out + ": not saved from " + clip + ": refused: the file ends before its RIFF does\n",
              saved.errors);
    EXPECT_FALSE(FileExists(out));
}

// --dialog shows the progress dialog, with the library's status text and bar
// in it; the frames and the console's lines are those of the hidden dialog.
TEST_F(FarimgAviCommandsTest, Avi2bmpDialogShowsTheProgress) {
    ASSERT_TRUE(registry_.SetString("", "pathTemp", frames_.Path()));
    VideoStream video;
    video.frames = 120;  // long enough to be seen: Wine repaints a shown bar at every frame
    std::string clip = inputs_.File("long.avi");
    ASSERT_TRUE(WriteAvi(clip, {video}));

    const std::string title = "farimg - " + clip;
    bool done = false;
    bool seenShown = false;
    bool seenBar = false;
    std::string statusText;
    std::thread watcher([&] {
        while (!done) {
            HWND dialog = FindWindowA("#32770", title.c_str());
            if (dialog && IsWindowVisible(dialog)) {
                seenShown = true;
                // The text the system keeps for a window of another process:
                // no message to the busy exporting thread.
                char text[128] = {};
                if (HWND status = GetDlgItem(dialog, 233)) GetWindowTextA(status, text, sizeof text);
                if (text[0]) statusText = text;
                if (GetDlgItem(dialog, 1262)) seenBar = true;
            }
            Sleep(5);
        }
    });
    ToolRun run = RunFarimg("avi2bmp " + Quoted(clip) + " --dialog");
    done = true;
    watcher.join();
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ("folder: " + frames_.Path() + "\nframes: 120\n", run.output);
    EXPECT_TRUE(IsProgressLine(run.errors, clip, 120)) << run.errors;
    EXPECT_EQ(120u, frames_.List().size());
    EXPECT_TRUE(seenShown);
    EXPECT_TRUE(seenBar);
    EXPECT_EQ(0u, statusText.find("Lecture frame #")) << statusText;
}

// The library's boxes do not wait for a click: each becomes one "farimg:" line,
// followed by the clip and the cause, and the command fails, within seconds. A
// clip the library would refuse is named with the cause before the library is
// handed it.
TEST_F(FarimgAviCommandsTest, Avi2bmpAnswersTheLibrarysBoxesOnTheConsole) {
    ASSERT_TRUE(registry_.SetString("", "pathTemp", frames_.Path()));
    VideoStream video;
    std::string whole = inputs_.File("whole.avi");
    ASSERT_TRUE(WriteAvi(whole, {video}));
    Bytes bytes = ReadFileBytes(whole);
    ASSERT_GT(bytes.size(), 12u);
    ASSERT_TRUE(WriteFileBytes(inputs_.File("empty.avi"), {}));
    ASSERT_TRUE(WriteFileBytes(inputs_.File("cut.avi"), Bytes(bytes.begin(), bytes.begin() + 12)));
    ASSERT_TRUE(WriteFileBytes(inputs_.File("text.avi"), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'A', 'V', 'I'}));
    VideoStream unknown;
    unknown.compression = mmioFOURCC('Z', 'Z', 'Z', 'Z');
    ASSERT_TRUE(WriteAvi(inputs_.File("zzzz.avi"), {unknown}));
    ASSERT_TRUE(WriteAvi(inputs_.File("audio.avi"), {}, {AudioStream{}}));
    const std::string kCannotOpen = "farimg: Farandole: Impossible d'ouvrir le fichier!\n";
    // The box's text is in code page 1252, as the library writes it; farimg
    // prints it in UTF-8.
    const std::string kNoDecompressor = "farimg: Farandole: Impossible de trouver le d\xC3\xA9" "compresseur ad\xC3\xA9" "quat!\n";
    const std::string kNothing = "folder: " + frames_.Path() + "\nframes: 0\n";
    const struct {
        const char* file;
        std::string box;     // the box's line, if any
        std::string cause;   // after "farimg: <clip>"
        std::string output;  // the standard output
    } kCases[] = {
        {"missing.avi", "", ": no such file", ""},
        {"empty.avi", "", ": not an AVI file (it is empty)", ""},
        {"cut.avi", "", ": refused: no header list (LIST hdrl) comes before the movie data", ""},
        {"text.avi", "", ": not an AVI file", ""},
        {"audio.avi", kCannotOpen, ": the system's AVI services cannot open its video stream", kNothing},
        {"zzzz.avi", kNoDecompressor, ": no decoder for its video (compression 'ZZZZ')", kNothing},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        DWORD start = GetTickCount();
        ToolRun run = RunFarimg("avi2bmp " + Quoted(inputs_.File(c.file)));
        EXPECT_EQ(1u, run.exitCode);
        EXPECT_LT(GetTickCount() - start, 15000u);
        EXPECT_EQ(c.box + "farimg: " + inputs_.File(c.file) + c.cause + "\n", run.errors);
        EXPECT_EQ(c.output, run.output);
    }
    EXPECT_TRUE(frames_.List().empty());
}

// --interactive leaves the box to the user.
TEST_F(FarimgAviCommandsTest, Avi2bmpInteractiveShowsTheBox) {
    ASSERT_TRUE(registry_.SetString("", "pathTemp", frames_.Path()));
    VideoStream unknown;
    unknown.compression = mmioFOURCC('Z', 'Z', 'Z', 'Z');
    ASSERT_TRUE(WriteAvi(inputs_.File("zzzz.avi"), {unknown}));
    ChildProcess tool(FarimgCommandLine("avi2bmp " + Quoted(inputs_.File("zzzz.avi")) + " --interactive"));
    ASSERT_TRUE(tool.Started());
    HWND box = WaitForWindow("Farandole", tool.ProcessId(), false, 10000);
    ASSERT_NE(nullptr, box) << "no box shown";
    char className[16] = {};
    GetClassNameA(box, className, sizeof className);
    EXPECT_STREQ("#32770", className);
    EXPECT_EQ(STILL_ACTIVE, tool.ExitCode(500)) << "the box waits for its click";
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(1u, tool.ExitCode(10000));
}

// Without the library's key the frames go into a folder named after the clip,
// in the current folder.
TEST_F(FarimgAviCommandsTest, Avi2bmpWithoutTheLibrarysKeyWritesBesideTheUser) {
    VideoStream video;
    std::string clip = inputs_.File("clip.avi");
    ASSERT_TRUE(WriteAvi(clip, {video}));
    ProcessOptions options;
    options.workingFolder = frames_.Path();
    ProcessResult run = RunProgram("farimg.exe", {"avi2bmp", clip}, options);
    EXPECT_EQ(0u, run.exitCode) << run.err;
    EXPECT_EQ("folder: " + frames_.File("clip") + "\nframes: 10\n", run.out);
    EXPECT_EQ(10u, ListFolder(frames_.File("clip")).size());
    EXPECT_FALSE(registry_.KeyExists());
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
    ToolRun none = RunFarimg("addwav " + Quoted(other) + " " + Quoted(missing));
    EXPECT_EQ(1u, none.exitCode);
    EXPECT_EQ("farimg: " + missing + ": no such file\n", none.errors);
    EXPECT_FALSE(FileExists(other));
}

// A save that fails leaves no file of its own; a file that was there stays.
TEST_F(FarimgAviCommandsTest, AddwavThatFailsLeavesNoNewFile) {
    std::string text = inputs_.File("notes.wav");
    ASSERT_TRUE(WriteFileBytes(text, {'n', 'o', ' ', 's', 'o', 'u', 'n', 'd'}));
    std::string out = inputs_.File("out.avi");
    ToolRun run = RunFarimg("addwav " + Quoted(out) + " " + Quoted(text));
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ(0u, run.errors.find("farimg: " + out + ": not saved from " + text)) << run.errors;
    EXPECT_FALSE(FileExists(out)) << "a failed save left " << out;
    EXPECT_EQ(std::vector<std::string>{"notes.wav"}, inputs_.List());
}

// On a full disk each command fails, names the file or folder it could not
// write and says why, and leaves no part of a file.
TEST_F(FarimgAviCommandsTest, FullDiskSaysWhichFileCouldNotBeWrittenAndWhy) {
    NearlyFullDisk disk("avi", 4096);
    FARIMG_NEED_FULL_DISK(disk);
    const std::string full = farimg_test::SystemErrorText(ERROR_DISK_FULL);
    ASSERT_FALSE(full.empty());

    ASSERT_TRUE(registry_.SetString("", "pathTemp", disk.Folder()));
    VideoStream video;
    video.width = 64;
    video.height = 48;  // 9,270-byte frame files
    std::string clip = inputs_.File("clip.avi");
    ASSERT_TRUE(WriteAvi(clip, {video}));
    ToolRun frames = RunFarimg("avi2bmp " + Quoted(clip));
    EXPECT_EQ(1u, frames.exitCode);
    EXPECT_EQ("folder: " + disk.Folder() + "\nframes: 0\n", frames.output);
    EXPECT_EQ("farimg: " + disk.Folder() + ": frame files of " + clip + " could not be written: " + full + "\n",
              frames.errors);
    EXPECT_TRUE(ListFolder(disk.Folder()).empty());

    AudioStream audio;
    audio.samples = 22050;  // 1 s, 88 KB
    std::string wav = inputs_.File("in.wav");
    ASSERT_TRUE(WriteWav(wav, audio));
    const std::string out = disk.File("out.avi");
    ToolRun saved = RunFarimg("addwav " + Quoted(out) + " " + Quoted(wav));
    EXPECT_EQ(1u, saved.exitCode);
    EXPECT_EQ("", saved.output);
    EXPECT_EQ("farimg: " + out + ": not saved from " + wav + ": " + out + " cannot be written: " + full + "\n",
              saved.errors);
    EXPECT_TRUE(ListFolder(disk.Folder()).empty());
}

}  // namespace
