// farimg.exe with any file name: names outside the ANSI code page (Japanese,
// emoji outside the basic plane) and accented ones, for the files a command
// reads, writes and writes into; what it prints is UTF-8 on a pipe. Then -q and
// -v, and patterns in the file operands of info, xmp and ani.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/library.h"
#include "support/process.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::Bytes;
using farimg_test::ProcessResult;
using farimg_test::ReadFileBytes;
using farimg_test::TempFolder;
using farimg_test::WideOf;
using farimg_test::Utf8Of;

// farimg.exe started with a UTF-16 command line, as a shell starts it, in
// `folder` (empty: ours).
ProcessResult Farimg(const std::vector<std::string>& arguments, const std::string& folder = "") {
    farimg_test::ProcessOptions options;
    options.utf8 = true;
    options.timeoutMs = 30000;
    options.workingFolder = folder;
    return farimg_test::Farimg(arguments, options);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// `text` without the lines that tell how fast frames went (avi2bmp's closing
// progress line): they differ from run to run.
std::string Untimed(const std::string& text) {
    std::string kept;
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        if (end == std::string::npos) end = text.size() - 1;
        const std::string line = text.substr(start, end + 1 - start);
        if (line.find(" frames/s") == std::string::npos) kept += line;
    }
    return kept;
}

// A path as a JSON string holds it.
std::string JsonEscaped(const std::string& path) { return Replaced(path, "\\", "\\\\"); }

bool IsUtf8(const std::string& text) {
    return text.empty() ||
           MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0) > 0;
}

std::string Sample(const char* name) { return farimg_test::SourceFile(std::string("samples/") + name); }

bool MakeFolder(const std::string& path) { return CreateDirectoryW(WideOf(path).c_str(), nullptr) != 0; }

bool CopyInto(const std::string& from, const std::string& to) {
    return farimg_test::WriteFileBytes(to, ReadFileBytes(from)) && !ReadFileBytes(to).empty();
}

// Every file and folder below `folder`, as paths relative to it, sorted.
std::vector<std::string> Tree(const std::string& folder, const std::string& prefix = "") {
    std::vector<std::string> all;
    for (const std::string& name : farimg_test::ListFolderUtf8(folder)) {
        const std::string path = folder + "\\" + name;
        all.push_back(prefix + name);
        DWORD attributes = GetFileAttributesW(WideOf(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            for (const std::string& below : Tree(path, prefix + name + "\\")) all.push_back(below);
    }
    std::sort(all.begin(), all.end());
    return all;
}

// A name of plain letters, and names that are not: outside the ANSI code page
// (1252 under Wine), within it but accented, and outside the basic plane.
const std::string kPlain = "plainname";
const char* const kNames[] = {"\xE6\x97\xA5\xE6\x9C\xAC", "cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e",
                              "\xF0\x9F\x98\x80 smile"};

// The files the cases read, under `name` in `folder`: a picture, an animated
// cursor with a Latin-1 author, a JPEG with an XMP packet, a drawing and the
// folder of its filter; an archive (named plainly: the library names its
// parts after it), the animated cursor under a plain name (the library names
// its frame files after it), and an empty folder to write into.
void WriteInputs(const TempFolder& temp, const std::string& name) {
    const std::string n = temp.Path() + "\\" + name;
    ASSERT_TRUE(CopyInto(Sample("grey_8bit.bmp"), n + ".bmp"));
    ASSERT_TRUE(CopyInto(farimg_test::CorpusFile("ani/hachoir_angle-bear-48x48.ani"), n + ".ani"));
    ASSERT_TRUE(CopyInto(farimg_test::CorpusFile("xmp-jpeg/exiftool_MWG.jpg"), n + ".jpg"));
    ASSERT_TRUE(CopyInto(farimg_test::CorpusFile("wmf/libwmf_2doorvan.wmf"), n + ".cgm"));
    ASSERT_TRUE(CopyInto(farimg_test::CorpusFile("mht/testim_hn.mhtml"), temp.File("plain.mhtml")));
    ASSERT_TRUE(CopyInto(farimg_test::CorpusFile("ani/hachoir_angle-bear-48x48.ani"), temp.File("bear.ani")));
    ASSERT_TRUE(CopyInto(farimg_test::CorpusFile("avi/ffmpeg_raw_bgr24_64x48.avi"), n + " in.avi"));
    ASSERT_TRUE(MakeFolder(n + " dir"));
    ASSERT_TRUE(MakeFolder(n + " filters"));
    ASSERT_TRUE(CopyInto(farimg_test::ExeFolder() + "\\filters\\wmf.flt", n + " filters\\cgmimp32.flt"));
}

struct NameCase {
    const char* what;
    std::vector<std::string> arguments;  // {T}: the test's folder, {N}: the name
    unsigned long exitCode;
    // The system writes the name it was handed into the file (an AVI stream's
    // name is its source's file name): the bytes differ by that name.
    bool holdsTheName = false;
    // Run in the test's folder, without the library's key: the frame files go
    // into a folder named after the input there.
    bool inTheFolder = false;
};

const NameCase kNameCases[] = {
    {"info", {"info", "{T}\\{N}.bmp"}, 0},
    {"resave into a folder", {"resave", "{T}\\{N}.bmp", "{T}\\{N} dir\\{N} copy.bmp"}, 0},
    {"convert", {"convert", "{T}\\{N}.bmp", "{T}\\{N} 4.bmp", "--bits", "4"}, 0},
    {"palette", {"palette", "{T}\\{N}.bmp", "{T}\\{N}.pal"}, 0},
    {"ani --first", {"ani", "{T}\\{N}.ani", "--first", "{T}\\{N} dir\\{N}.cur"}, 0},
    {"xmp", {"xmp", "{T}\\{N}.jpg"}, 0},
    {"xmp --has", {"xmp", "--has", "{T}\\{N}.jpg", "{T}\\{N}.bmp"}, 1},
    {"mht into a folder", {"mht", "{T}\\plain.mhtml", "{T}\\{N} dir"}, 0},
    {"mht with an index", {"mht", "{T}\\plain.mhtml", "{T}\\{N} dir", "{T}\\{N}.ini"}, 0},
    {"render", {"render", "{T}\\{N}.cgm", "{T}\\{N} filters", "{T}\\{N} dir\\{N}.bmp"}, 0},
    {"addwav", {"addwav", "{T}\\{N} dir\\{N}.avi", "{T}\\{N} in.avi"}, 0, true},
    {"info --json", {"info", "--json", "{T}\\{N}.bmp"}, 0},
    {"info --brief", {"info", "--brief", "{T}\\{N}.bmp"}, 0},
    {"xmp --json", {"xmp", "--json", "{T}\\{N}.jpg", "{T}\\{N}.bmp"}, 1},
    // Frame files into a folder of that name (made, or there) or into one
    // named after the input.
    {"ani --out a new folder", {"ani", "{T}\\bear.ani", "--out", "{T}\\{N} frames"}, 0},
    {"ani --out --json", {"ani", "--json", "{T}\\bear.ani", "--out", "{T}\\{N} dir"}, 0},
    {"avi2bmp --out a new folder", {"avi2bmp", "{T}\\{N} in.avi", "--out", "{T}\\{N} frames"}, 0},
    {"avi2bmp --out a range --json", {"avi2bmp", "{T}\\{N} in.avi", "1", "3", "--out", "{T}\\{N} dir", "--json"}, 0},
    {"avi2bmp beside the input", {"avi2bmp", "{T}\\{N} in.avi"}, 0, false, true},
    // Failures, the new file's placeholder included, leave nothing behind.
    {"no such output folder", {"resave", "{T}\\{N}.bmp", "{T}\\{N} none\\{N}.bmp"}, 1},
    {"no such input", {"info", "{T}\\{N} none.bmp"}, 1},
    {"a folder as input", {"ani", "{T}\\{N} dir"}, 1},
    {"an index of nothing", {"mht", "{T}\\{N}.bmp", "{T}\\{N} dir", "{T}\\{N}.ini"}, 1},
    {"addwav of a picture", {"addwav", "{T}\\{N}.avi", "{T}\\{N}.bmp"}, 1},
    {"resave onto itself", {"resave", "{T}\\{N}.bmp", "{T}\\{N}.bmp"}, 1},
    {"ani --first onto itself", {"ani", "{T}\\{N}.ani", "--first", "{T}\\{N}.ani"}, 1},
    {"avi2bmp of a picture", {"avi2bmp", "{T}\\{N}.bmp", "--out", "{T}\\{N} dir"}, 1},
    {"ani --out a file", {"ani", "{T}\\bear.ani", "--out", "{T}\\{N}.bmp"}, 1},
};

struct NamedRun {
    TempFolder temp;
    ProcessResult result;
    std::vector<std::string> tree;
};

void RunCase(const NameCase& c, const std::string& name, NamedRun* run) {
    WriteInputs(run->temp, name);
    std::vector<std::string> arguments;
    for (const std::string& a : c.arguments)
        arguments.push_back(Replaced(Replaced(a, "{T}", run->temp.Path()), "{N}", name));
    if (c.inTheFolder) {
        farimg_test::FarandoleRegistry noKey;
        run->result = Farimg(arguments, run->temp.Path());
    } else {
        run->result = Farimg(arguments);
    }
    run->tree = Tree(run->temp.Path());
}

// Each command does with every name what it does with a plain one: the same
// status, the same lines with the name as typed (UTF-8 on the pipe), the same
// files with the same bytes, and nothing more on disk.
TEST(AnyName, EachCommandDoesWhatItDoesWithAPlainName) {
    for (const NameCase& c : kNameCases) {
        NamedRun plain;
        RunCase(c, kPlain, &plain);
        EXPECT_EQ(c.exitCode, plain.result.exitCode) << c.what << ": " << plain.result.err;
        for (const char* name : kNames) {
            SCOPED_TRACE(std::string(c.what) + ", " + name);
            NamedRun named;
            RunCase(c, name, &named);
            auto expected = [&](const std::string& text) {
                const std::string paths = Replaced(text, JsonEscaped(plain.temp.Path()), JsonEscaped(named.temp.Path()));
                return Replaced(Replaced(paths, plain.temp.Path(), named.temp.Path()), kPlain, name);
            };
            EXPECT_EQ(c.exitCode, named.result.exitCode) << named.result.err;
            EXPECT_EQ(expected(plain.result.out), named.result.out);
            EXPECT_EQ(expected(Untimed(plain.result.err)), Untimed(named.result.err));
            EXPECT_TRUE(IsUtf8(named.result.out) && IsUtf8(named.result.err));
            std::vector<std::string> tree;
            for (const std::string& path : plain.tree) tree.push_back(expected(path));
            std::sort(tree.begin(), tree.end());
            EXPECT_EQ(tree, named.tree);
            for (const std::string& path : plain.tree) {
                // The index lists the parts by the folder's name as the library
                // was handed it.
                if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ini") == 0) continue;
                if (c.holdsTheName && path.find(" dir\\") != std::string::npos) {
                    EXPECT_FALSE(ReadFileBytes(named.temp.File(expected(path))).empty()) << path;
                    continue;
                }
                EXPECT_EQ(ReadFileBytes(plain.temp.File(path)), ReadFileBytes(named.temp.File(expected(path)))) << path;
            }
        }
    }
}

// The index of an extraction into a folder whose name has no ANSI form lists
// each part by the folder's short path, which opens the part.
TEST(AnyName, TheIndexListsPartsThatOpen) {
    TempFolder temp;
    const std::string folder = temp.File(kNames[0]);
    ASSERT_TRUE(MakeFolder(folder));
    ASSERT_TRUE(CopyInto(farimg_test::CorpusFile("mht/testim_hn.mhtml"), temp.File("hn.mhtml")));
    ProcessResult r = Farimg({"mht", temp.File("hn.mhtml"), folder});
    ASSERT_EQ(0u, r.exitCode) << r.err;
    wchar_t part[MAX_PATH] = {};
    GetPrivateProfileStringW(L"FILES", L"0", L"", part, MAX_PATH, WideOf(folder + "\\index.ini").c_str());
    ASSERT_NE(L'\0', part[0]);
    EXPECT_EQ(ReadFileBytes(folder + "\\hn_0.gif"), ReadFileBytes(Utf8Of(part)));
    EXPECT_FALSE(ReadFileBytes(folder + "\\hn_0.gif").empty());
}

// On a console the names show as typed, whatever its code page: farimg
// writes there in UTF-16. farimg runs in a console of its own, which the test
// reads while farimg waits (shortcuts, until Ctrl+C).
TEST(AnyName, ShowsOnAConsoleAsTyped) {
    TempFolder temp;
    const std::string help = temp.File(std::string(kNames[0]) + " " + kNames[1] + ".hlp");
    ASSERT_TRUE(farimg_test::WriteFileBytes(help, Bytes{}));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::wstring line = WideOf(farimg_test::FarimgCommandLine("-v shortcuts " + farimg_test::Quoted(help) + " --seconds 30"));
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr, &startup,
                               &process));
    ASSERT_NE(nullptr, farimg_test::WaitForWindow("farimg shortcuts", process.dwProcessId, false, 10000));
    FreeConsole();
    ASSERT_TRUE(AttachConsole(process.dwProcessId)) << GetLastError();
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    // Read until the line that says the shortcuts are armed: farimg takes
    // Ctrl+C as the end of the shortcuts from then on (before, as an interrupt).
    const std::wstring armed = L"shortcuts armed";
    std::wstring shown;
    for (int tries = 0; tries < 100 && shown.find(armed) == std::wstring::npos; ++tries) {
        if (tries) Sleep(100);
        CONSOLE_SCREEN_BUFFER_INFO screen = {};
        if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &screen)) break;
        // Row after row: a line longer than the console's width goes on in the next row.
        shown.assign(static_cast<std::size_t>(screen.dwSize.X) * (screen.dwCursorPosition.Y + 1), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, &shown[0], static_cast<DWORD>(shown.size()), COORD{0, 0}, &read);
        shown.resize(read);
    }
    if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
    EXPECT_NE(std::wstring::npos, shown.find(armed)) << Utf8Of(shown);
    FreeConsole();
    ASSERT_TRUE(farimg_test::SendCtrlC(process.dwProcessId)) << GetLastError();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 10000));
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    if (exitCode == STILL_ACTIVE) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(0u, exitCode);
    const std::wstring expected = WideOf("farimg -v: " + help + ": handed to the library as ");
    EXPECT_NE(std::wstring::npos, shown.find(expected)) << Utf8Of(shown);
}

// The library names an animated cursor's frame files after the name it is
// handed: a name without an ANSI form gives them its short name's base. The
// line names the input as typed and the frame files as written.
TEST(AnyName, AniFramesAreNamedAfterTheNameTheLibraryIsHanded) {
    farimg_test::FarandoleRegistry registry;
    TempFolder frames;
    TempFolder temp;
    ASSERT_TRUE(registry.SetString("", "pathTemp", frames.Path()));
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        const std::string input = temp.File(std::string(name) + ".ani");
        ASSERT_TRUE(CopyInto(farimg_test::CorpusFile("ani/hachoir_angle-bear-48x48.ani"), input));
        ProcessResult r = Farimg({"ani", input});
        EXPECT_EQ(0u, r.exitCode) << r.err;
        std::string base = name;
        wchar_t shortPath[MAX_PATH] = {};
        if (name == kNames[0] || name == kNames[2]) {
            ASSERT_NE(0u, GetShortPathNameW(WideOf(input).c_str(), shortPath, MAX_PATH));
            const std::string shortName = Utf8Of(shortPath);
            base = shortName.substr(shortName.rfind('\\') + 1);
            base = base.substr(0, base.rfind('.'));
        }
        EXPECT_EQ(input + ": 4 frame file(s) in " + frames.Path() + ": " + base + "0000.cur to " + base +
                      "0003.cur\ntitle:  Angel Bear\nauthor: Copyright \xC2\xA9Loraine Wauer-Ferus "
                      "http://www.billybear4kids.com\n",
                  r.out);
        EXPECT_EQ((std::vector<std::string>{base + "0000.cur", base + "0001.cur", base + "0002.cur", base + "0003.cur"}),
                  farimg_test::ListFolderUtf8(frames.Path()));
        for (const std::string& frame : farimg_test::ListFolderUtf8(frames.Path())) DeleteFileW(WideOf(frames.File(frame)).c_str());
    }
}

// Without the library's key the frame files go into a folder named after the
// input as typed, in the current folder, whatever the name: the library is
// handed that folder's short path. The line that says so is no failure: -q
// leaves it out, -v adds what the library is handed.
TEST(AnyName, WithoutTheKeyTheFramesGoBesideAsTyped) {
    farimg_test::FarandoleRegistry noKey;
    TempFolder temp;
    const std::string name = kNames[0];
    const std::string clip = temp.File(name + " clip.avi");
    const std::string cursor = temp.File(name + ".ani");
    ASSERT_TRUE(CopyInto(farimg_test::CorpusFile("avi/ffmpeg_raw_bgr24_64x48.avi"), clip));
    ASSERT_TRUE(CopyInto(farimg_test::CorpusFile("ani/hachoir_angle-bear-48x48.ani"), cursor));
    const std::string clipFolder = temp.File(name + " clip");
    const std::string cursorFolder = temp.File(name);
    auto note = [](const std::string& input, const char* made, const std::string& folder) {
        return "farimg: HKCU\\Software\\Farandole is missing: the frame files of " + input + " go into the " + made +
               "folder " + folder + " (--out DIR names another)\n";
    };
    const struct {
        std::vector<std::string> arguments;
        std::string folder;
        std::string out;  // the start of the standard output
        std::string err;  // the standard error stream, timing lines left out
    } kCases[] = {
        {{"-q", "avi2bmp", clip}, clipFolder, "", ""},
        {{"-q", "ani", cursor}, cursorFolder, "", ""},
        {{"avi2bmp", clip}, clipFolder, "folder: " + clipFolder + "\nframes: ", note(clip, "", clipFolder)},
        {{"ani", cursor}, cursorFolder, cursor + ": 4 frame file(s) in " + cursorFolder + ": ", note(cursor, "", cursorFolder)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        ProcessResult r = Farimg(c.arguments, temp.Path());
        EXPECT_EQ(0u, r.exitCode) << r.err;
        EXPECT_EQ(0u, r.out.find(c.out)) << r.out;
        if (c.out.empty()) {
            EXPECT_EQ("", r.out);
        }
        EXPECT_EQ(c.err, Untimed(r.err));
        EXPECT_FALSE(farimg_test::ListFolderUtf8(c.folder).empty());
        EXPECT_EQ(farimg_test::PathTempSetting{}, farimg_test::ReadPathTempSetting());
    }
    EXPECT_EQ(4u, farimg_test::ListFolderUtf8(cursorFolder).size());

    // -v: the folder made, and the short path the library is handed.
    const std::string folder = temp.File(name + " again");
    ProcessResult r = Farimg({"-v", "avi2bmp", clip, "--out", folder}, temp.Path());
    EXPECT_EQ(0u, r.exitCode) << r.err;
    wchar_t shortPath[MAX_PATH] = {};
    ASSERT_NE(0u, GetShortPathNameW(WideOf(folder).c_str(), shortPath, MAX_PATH));
    EXPECT_NE(Utf8Of(shortPath), folder);
    const std::string step = "farimg -v: frame folder " + folder + ": \"pathTemp\" is " + Utf8Of(shortPath) + " for the call\n";
    EXPECT_NE(std::string::npos, r.err.find(step)) << step << " not in:\n" << r.err;
    EXPECT_EQ(0u, r.out.find("folder: " + folder + "\nframes: ")) << r.out;
    EXPECT_FALSE(farimg_test::ListFolderUtf8(folder).empty());
}

// An animated cursor's title and author are bytes of the file: a Latin-1
// author is printed in UTF-8.
TEST(AnyName, AnAniAuthorInLatin1IsPrintedInUtf8) {
    TempFolder temp;
    ProcessResult r = Farimg({"ani", farimg_test::CorpusFile("ani/hachoir_angle-bear-48x48.ani"), "--first",
                              temp.File("first.cur")});
    EXPECT_EQ(0u, r.exitCode) << r.err;
    EXPECT_NE(std::string::npos,
              r.out.find("\ntitle:  Angel Bear\nauthor: Copyright \xC2\xA9Loraine Wauer-Ferus http://www.billybear4kids.com\n"))
        << r.out;
    EXPECT_TRUE(IsUtf8(r.out));
}

// -q leaves only the failure lines, -v adds a line for each step.
TEST(Loudness, QuietAndVerbose) {
    TempFolder temp;
    const std::string in = Sample("grey_8bit.bmp");
    const std::string jpeg = farimg_test::CorpusFile("xmp-jpeg/exiftool_MWG.jpg");
    ProcessResult packet = Farimg({"xmp", jpeg});
    ASSERT_EQ(0u, packet.exitCode) << packet.err;
    const struct {
        std::vector<std::string> arguments;
        unsigned long exitCode;
        std::string out;
        std::string err;
    } kCases[] = {
        {{"-q", "resave", in, temp.File("q1.bmp")}, 0, "", ""},
        {{"resave", in, temp.File("q2.bmp"), "-q"}, 0, "", ""},
        {{"-q", "info", in, temp.File("none.bmp")}, 1, "", "farimg: " + temp.File("none.bmp") + ": no such file\n"},
        {{"-q", "xmp", "--has", jpeg}, 0, "", ""},
        // What was asked for is still written.
        {{"-q", "xmp", jpeg}, 0, packet.out, ""},
        {{"-q", "--version"}, 0, "farimg ", ""},
        {{"-q", "-v", "info", in}, 2, "", "farimg: info: -q and -v exclude each other\n"},
        // After --, "-q" is a file name.
        {{"-v", "info", "--", "-q"}, 1, "", "farimg: -q: no such file\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        ProcessResult r = Farimg(c.arguments);
        EXPECT_EQ(c.exitCode, r.exitCode) << r.err;
        if (c.arguments[1] == "--version")
            EXPECT_EQ(0u, r.out.find(c.out)) << r.out;
        else
            EXPECT_EQ(c.out, r.out);
        if (c.arguments[0] == "-v")
            EXPECT_NE(std::string::npos, r.err.find(c.err)) << r.err;
        else
            EXPECT_EQ(c.err, r.err);
    }
    EXPECT_EQ(ReadFileBytes(in), ReadFileBytes(temp.File("q1.bmp")));
    EXPECT_EQ(ReadFileBytes(in), ReadFileBytes(temp.File("q2.bmp")));

    // -v: the same output, and on the standard error stream each step.
    const std::string plainOut = temp.File("v.bmp");
    const std::string namedOut = temp.File(std::string(kNames[0]) + ".bmp");
    ProcessResult quietless = Farimg({"resave", in, temp.File("n.bmp")});
    for (const std::string& out : {plainOut, namedOut}) {
        SCOPED_TRACE(out);
        ProcessResult r = Farimg({"-v", "resave", in, out});
        EXPECT_EQ(0u, r.exitCode) << r.err;
        EXPECT_EQ(Replaced(quietless.out, temp.File("n.bmp"), out), r.out);
        EXPECT_EQ(ReadFileBytes(in), ReadFileBytes(out));
        std::string handed = out + ": handed to the library as typed";
        if (out == namedOut) {
            wchar_t shortPath[MAX_PATH] = {};
            ASSERT_NE(0u, GetShortPathNameW(WideOf(out).c_str(), shortPath, MAX_PATH));
            handed = out + ": handed to the library as " + Utf8Of(shortPath) +
                     " (its short name, of an empty file made for it first)";
        }
        const std::string name = out == namedOut ? handed.substr(handed.find(" as ") + 4, handed.find(" (") - handed.find(" as ") - 4) : out;
        for (const std::string& line :
             {"farimg -v: loaded " + farimg_test::ExeFolder() + "\\farimg.dll\n", "farimg -v: read " + in + ": 2614 bytes\n",
              "farimg -v: " + handed + "\n", ", \"" + name + "\") = 0, last error 0\n"})
            EXPECT_NE(std::string::npos, r.err.find(line)) << line << " not in:\n" << r.err;
        EXPECT_NE(std::string::npos, r.err.find("farimg -v: SaveDIB(0x")) << r.err;
        std::size_t start = 0;
        for (std::size_t end; (end = r.err.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_EQ(0u, r.err.compare(start, 11, "farimg -v: ")) << r.err.substr(start, end - start);
    }
}

// A file operand of info, xmp or ani with * or ? that names no file is a
// pattern: the matching files of its folder, in name order, without regard to
// case, matched on their long names.
TEST(Patterns, InfoXmpAndAniExpandThem) {
    TempFolder temp;
    const std::string grey = Sample("grey_4bit.bmp");
    const std::string jpeg = farimg_test::CorpusFile("xmp-jpeg/exiftool_MWG.jpg");
    for (const char* name : {"b.bmp", "a.bmp", "A2.BMP", "\xE6\x97\xA5\xE6\x9C\xAC.bmp", "\xF0\x9F\x98\x80.bmp", "x.bmpx"})
        ASSERT_TRUE(CopyInto(grey, temp.File(name)));
    ASSERT_TRUE(MakeFolder(temp.File("d.bmp")));
    ASSERT_TRUE(CopyInto(jpeg, temp.File("one.jpg")));
    ASSERT_TRUE(CopyInto(jpeg, temp.File("two.jpg")));
    ASSERT_TRUE(CopyInto(farimg_test::CorpusFile("ani/hachoir_angle-bear-48x48.ani"), temp.File("bear.ani")));
    const std::string t = temp.Path() + "\\";
    auto files = [&](const ProcessResult& r) {
        std::vector<std::string> names;
        for (std::size_t at = 0; (at = r.out.find("file:           ", at)) != std::string::npos; at += 16)
            names.push_back(r.out.substr(at + 16 + t.size(), r.out.find('\n', at) - at - 16 - t.size()));
        return names;
    };
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> files;
    } kInfo[] = {
        {{"info", t + "*.bmp"}, {"a.bmp", "A2.BMP", "b.bmp", "\xE6\x97\xA5\xE6\x9C\xAC.bmp", "\xF0\x9F\x98\x80.bmp"}},
        {{"info", t + "?.bmp"}, {"a.bmp", "b.bmp", "\xF0\x9F\x98\x80.bmp"}},
        {{"info", t + "*.BMP", t + "a.bmp"}, {"a.bmp", "A2.BMP", "b.bmp", "\xE6\x97\xA5\xE6\x9C\xAC.bmp",
                                               "\xF0\x9F\x98\x80.bmp", "a.bmp"}},
        {{"info", t + "\xE6\x97\xA5*"}, {"\xE6\x97\xA5\xE6\x9C\xAC.bmp"}},
        {{"-q", "info", t + "a*"}, {}},
    };
    for (const auto& c : kInfo) {
        SCOPED_TRACE(c.arguments.back());
        ProcessResult r = Farimg(c.arguments);
        EXPECT_EQ(0u, r.exitCode) << r.err;
        EXPECT_EQ("", r.err);
        EXPECT_EQ(c.files, files(r));
    }
    ProcessResult has = Farimg({"xmp", "--has", t + "*.jpg"});
    EXPECT_EQ(0u, has.exitCode) << has.err;
    EXPECT_EQ(t + "one.jpg: holds an XMP packet\n" + t + "two.jpg: holds an XMP packet\n", has.out);
    ProcessResult ani = Farimg({"ani", t + "b*.ani", "--first", t + "first.cur"});
    EXPECT_EQ(0u, ani.exitCode) << ani.err;
    EXPECT_EQ(0u, ani.out.find(t + "bear.ani: first frame, ")) << ani.out;

    // A pattern that matches nothing fails, naming it; the other files are read.
    const struct {
        std::vector<std::string> arguments;
        unsigned long exitCode;
        std::string err;
        std::vector<std::string> files;
    } kNone[] = {
        {{"info", t + "*.xyz"}, 1, "farimg: " + t + "*.xyz: no file matches\n", {}},
        {{"info", t + "*.xyz", t + "b.bmp"}, 1, "farimg: " + t + "*.xyz: no file matches\n", {"b.bmp"}},
        {{"info", t + "*.bmpx?"}, 1, "farimg: " + t + "*.bmpx?: no file matches\n", {}},
        {{"xmp", t + "none*"}, 1, "farimg: " + t + "none*: no file matches\n", {}},
        // A pattern in a folder's part is no pattern: no folder of that name.
        {{"info", t + "*\\a.bmp"}, 1, "farimg: " + t + "*\\a.bmp: no file matches\n", {}},
    };
    for (const auto& c : kNone) {
        SCOPED_TRACE(c.arguments.back());
        ProcessResult r = Farimg(c.arguments);
        EXPECT_EQ(c.exitCode, r.exitCode);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.files, files(r));
    }
    // Other commands take the operand as the name it is.
    ProcessResult resave = Farimg({"resave", t + "a*.bmp", t + "out.bmp"});
    EXPECT_EQ(1u, resave.exitCode);
    EXPECT_EQ(0u, resave.err.find("farimg: " + t + "a*.bmp: ")) << resave.err;
    EXPECT_FALSE(farimg_test::FileExists(t + "out.bmp"));
}

// The help says which commands take patterns, and lists -q and -v.
TEST(Patterns, TheHelpSaysWhichCommandsTakeThem) {
    ProcessResult help = Farimg({"--help"});
    EXPECT_EQ(0u, help.exitCode);
    for (const char* text : {"\n  -q ", "\n  -v ", "The files of info, xmp and ani may be patterns"})
        EXPECT_NE(std::string::npos, help.out.find(text)) << text << " not in:\n" << help.out;
    for (const char* command : {"info", "xmp", "ani"}) {
        ProcessResult r = Farimg({command, "--help"});
        EXPECT_NE(std::string::npos, r.out.find("is a pattern")) << command << ":\n" << r.out;
    }
    ProcessResult resave = Farimg({"resave", "--help"});
    EXPECT_EQ(std::string::npos, resave.out.find("pattern")) << resave.out;
}

}  // namespace
