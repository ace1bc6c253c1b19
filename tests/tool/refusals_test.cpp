// Why a file is refused, as the user and the host learn it: farimg.exe's line
// naming the library's reason (avi2bmp, addwav, ani, ani --first) for damaged
// copies of corpus files made here; the library's own line on the debug
// output, with the exports' results and boxes as they are without it; and the
// text tables, one sentence per fault of the AVI check and per end of an ANI
// read.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ani/ani_walk_text.h"
#include "avi/avi_check.h"
#include "avi/avi_fault_text.h"
#include "farimg.h"
#include "frame/refusal.h"
#include "support/files.h"
#include "support/library.h"
#include "support/message_boxes.h"
#include "support/process.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::Bytes;
using farimg_test::ProcessResult;

// ---- damaged copies of corpus files ------------------------------------------------

const Bytes& RawClip() {
    static const Bytes clip = farimg_test::ReadFileBytes(farimg_test::CorpusFile("avi/ffmpeg_raw_bgr24_64x48.avi"));
    return clip;
}

const Bytes& Cursor() {
    static const Bytes cursor =
        farimg_test::ReadFileBytes(farimg_test::CorpusFile("ani/imhex_ani.compatibility.ani"));
    return cursor;
}

// Where the four characters `id` first stand in `bytes` (a test failure and 0
// when nowhere).
std::size_t Find(const Bytes& bytes, const char* id) {
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], id, 4) == 0) return i;
    ADD_FAILURE() << "no " << id;
    return 0;
}

void PutU32(Bytes* bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutId(Bytes* bytes, std::size_t at, const char* id) { std::memcpy(&(*bytes)[at], id, 4); }

// The first index entry's offset, far past the movie data.
Bytes EntryOutside(Bytes b) {
    PutU32(&b, Find(b, "idx1") + 8 + 8, 0x7FFFFFF0);
    return b;
}
// The first index entry names stream 9 of a file of one stream.
Bytes EntryOfAMissingStream(Bytes b) {
    PutId(&b, Find(b, "idx1") + 8, "09dc");
    return b;
}
// The header list renamed: the file has none.
Bytes NoHeaderList(Bytes b) {
    PutId(&b, Find(b, "hdrl"), "hdrX");
    return b;
}
// The video stream's dwScale (the stream header's 21st byte on) set to 0.
Bytes ScaleZero(Bytes b) {
    PutU32(&b, Find(b, "strh") + 8 + 20, 0);
    return b;
}
// The file cut where its index begins: the export reads what it holds, the
// save refuses it.
Bytes CutBeforeIndex(Bytes b) {
    b.resize(Find(b, "idx1"));
    return b;
}

// The animation header's fields: frame count (its second field) and flags (its
// ninth).
Bytes NoIconFlag(Bytes b) {
    PutU32(&b, Find(b, "anih") + 8 + 32, 0);
    return b;
}
Bytes NoFrames(Bytes b) {
    PutU32(&b, Find(b, "anih") + 8 + 4, 0);
    return b;
}
Bytes NotAcon(Bytes b) {
    PutId(&b, 8, "ACOX");
    return b;
}
// A "rate" chunk of one step right after the RIFF head, before the "anih".
Bytes RateBeforeHeader(Bytes b) {
    const Bytes rate = {'r', 'a', 't', 'e', 4, 0, 0, 0, 10, 0, 0, 0};
    b.insert(b.begin() + 12, rate.begin(), rate.end());
    return b;
}
// The file's first list (LIST INFO, at 12) cut to 16 bytes: its title, 20
// bytes, runs past it.
Bytes TitleOutsideItsList(Bytes b) {
    PutU32(&b, 16, 16);
    return b;
}
// After the whole file, a LIST header whose type the file does not hold.
Bytes ListCutAfterTheFrames(Bytes b) {
    const Bytes list = {'L', 'I', 'S', 'T', 0x10, 0, 0, 0, 'f', 'r'};
    b.insert(b.end(), list.begin(), list.end());
    return b;
}

struct AviCase {
    const char* name;
    Bytes (*make)(Bytes);
    const char* exportReason;  // avi2bmp's; null when the export reads the file
    const char* saveReason;    // addwav's
};

const AviCase kAviCases[] = {
    {"entry_outside", EntryOutside, "an index entry lies outside the movie data",
     "an index entry lies outside the movie data"},
    {"entry_stream", EntryOfAMissingStream, "an index entry names a stream the file does not have",
     "an index entry names a stream the file does not have"},
    {"no_hdrl", NoHeaderList, "no header list (LIST hdrl) comes before the movie data",
     "no header list (LIST hdrl) comes before the movie data"},
    {"scale_0", ScaleZero, "a stream's rate or scale is 0", "a stream's rate or scale is 0"},
    {"cut", CutBeforeIndex, nullptr, "the file ends before its RIFF does"},
};

struct AniCase {
    const char* name;
    Bytes (*make)(Bytes);
    const char* reason;
    unsigned framesBefore;     // frame files written before the read stopped
    const char* firstReason;   // ani --first's; null when the first frame is read
};

const AniCase kAniCases[] = {
    {"not_acon", NotAcon, "the file does not begin with a RIFF ACON header", 0,
     "the file does not begin with a RIFF ACON header"},
    {"no_icon_flag", NoIconFlag, "the animation header (anih) does not say its frames are icons or cursors", 0,
     "the animation header (anih) does not say its frames are icons or cursors"},
    {"no_frames", NoFrames, "the animation header (anih) counts no frames", 0,
     "the animation header (anih) counts no frames"},
    {"rate_first", RateBeforeHeader, "a rate or seq chunk comes before the animation header (anih)", 0,
     "a rate or seq chunk comes before the animation header (anih)"},
    {"title_outside", TitleOutsideItsList, "a title or author (INAM, IART) runs past the end of its LIST", 0,
     "a title or author (INAM, IART) runs past the end of its LIST"},
    {"list_cut", ListCutAfterTheFrames, "a LIST chunk is cut short", 4, nullptr},
};

class Refusals : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(registry_.SetString("", "pathTemp", outputs_.Path())); }

    std::string Write(const char* name, const char* extension, const Bytes& bytes) {
        const std::string path = inputs_.File(std::string(name) + extension);
        EXPECT_TRUE(farimg_test::WriteFileBytes(path, bytes)) << path;
        return path;
    }

    farimg_test::FarandoleRegistry registry_;
    farimg_test::TempFolder inputs_;
    farimg_test::TempFolder outputs_;
};

ProcessResult Farimg(const std::vector<std::string>& arguments) {
    farimg_test::ProcessOptions options;
    options.timeoutMs = 30000;
    return farimg_test::Farimg(arguments, options);
}

// ---- farimg.exe ---------------------------------------------------------------------

TEST_F(Refusals, Avi2bmpAndAddwavNameTheReason) {
    for (const AviCase& c : kAviCases) {
        SCOPED_TRACE(c.name);
        const std::string clip = Write(c.name, ".avi", c.make(RawClip()));
        if (c.exportReason) {
            ProcessResult r = Farimg({"avi2bmp", clip});
            EXPECT_EQ(1u, r.exitCode);
            EXPECT_EQ("farimg: " + clip + ": refused: " + c.exportReason + "\n", r.err);
            EXPECT_EQ("", r.out);
        }
        const std::string out = inputs_.File(std::string(c.name) + "_saved.avi");
        ProcessResult r = Farimg({"addwav", out, clip});
        EXPECT_EQ(1u, r.exitCode);
        EXPECT_EQ("farimg: " + out + ": not saved from " + clip + ": refused: " + c.saveReason + "\n", r.err);
        EXPECT_FALSE(farimg_test::FileExists(out));
    }
    EXPECT_TRUE(outputs_.List().empty());
}

TEST_F(Refusals, AniNamesTheReason) {
    for (const AniCase& c : kAniCases) {
        SCOPED_TRACE(c.name);
        const std::string file = Write(c.name, ".ani", c.make(Cursor()));
        ProcessResult r = Farimg({"ani", file});
        EXPECT_EQ(1u, r.exitCode);
        if (c.framesBefore == 0) {
            EXPECT_EQ("farimg: " + file + ": no frame file written into " + outputs_.Path() + ": refused: " +
                          c.reason + "\n",
                      r.err);
        } else {
            EXPECT_EQ("farimg: " + file + ": refused after its first " + std::to_string(c.framesBefore) +
                          " frame(s): " + c.reason + "; the read stopped there (their frame files stay in " +
                          outputs_.Path() + ")\n",
                      r.err);
        }
        const std::string first = inputs_.File(std::string(c.name) + "_first.cur");
        ProcessResult one = Farimg({"ani", file, "--first", first});
        if (c.firstReason) {
            EXPECT_EQ(1u, one.exitCode);
            EXPECT_EQ("farimg: " + file + ": not read: refused: " + c.firstReason + "\n", one.err);
            EXPECT_FALSE(farimg_test::FileExists(first));
        } else {
            EXPECT_EQ(0u, one.exitCode) << one.err;
            EXPECT_EQ("", one.err);
        }
    }
}

// -q keeps the failure line, reason and all.
TEST_F(Refusals, QuietKeepsTheReason) {
    const std::string clip = Write("entry_outside", ".avi", EntryOutside(RawClip()));
    const std::string out = inputs_.File("saved.avi");
    ProcessResult r = Farimg({"-q", "addwav", out, clip});
    EXPECT_EQ(1u, r.exitCode);
    EXPECT_EQ("farimg: " + out + ": not saved from " + clip + ": refused: an index entry lies outside the movie data\n",
              r.err);
}

// ---- the library ----------------------------------------------------------------------

// The lines written to the debug output on this process's threads, caught as a
// debugger would see them: OutputDebugStringA raises DBG_PRINTEXCEPTION_C
// (its arguments: the text's length with its terminator, the text), and a
// vectored handler sees it before the system's own handler takes it.
class DebugOutput {
public:
    DebugOutput() : handler_(AddVectoredExceptionHandler(1, Catch)) { Lines().clear(); }
    ~DebugOutput() { RemoveVectoredExceptionHandler(handler_); }
    DebugOutput(const DebugOutput&) = delete;
    DebugOutput& operator=(const DebugOutput&) = delete;
    const std::vector<std::string>& Caught() const { return Lines(); }

private:
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static LONG CALLBACK Catch(EXCEPTION_POINTERS* e) {
        const EXCEPTION_RECORD* r = e->ExceptionRecord;
        if (r->ExceptionCode == DBG_PRINTEXCEPTION_C && r->NumberParameters >= 2 && r->ExceptionInformation[1])
            Lines().push_back(reinterpret_cast<const char*>(r->ExceptionInformation[1]));
        return EXCEPTION_CONTINUE_SEARCH;
    }
    PVOID handler_;
};

std::string RefusalLine(const std::string& path, const char* reason) {
    return "farimg.dll: " + path + ": refused: " + reason + "\n";
}

TEST_F(Refusals, TheLibraryWritesTheReasonAndKeepsItsResultsAndBoxes) {
    for (const AviCase& c : kAviCases) {
        SCOPED_TRACE(c.name);
        const std::string clip = Write(c.name, ".avi", c.make(RawClip()));
        if (c.exportReason) {
            farimg_test::MessageBoxRecorder boxes;
            DebugOutput debug;
            SetLastError(ERROR_INVALID_DATA);
            EXPECT_EQ(0, FARIMG(AVItoBMP)(clip.c_str(), 0, nullptr, -1, -1));
            EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
            ASSERT_EQ(1u, boxes.Boxes().size());
            EXPECT_EQ("Farandole", boxes.Boxes()[0].title);
            EXPECT_EQ("Impossible d'ouvrir le fichier!", boxes.Boxes()[0].text);
            EXPECT_EQ(static_cast<UINT>(MB_ICONERROR | MB_OK), boxes.Boxes()[0].style);
            EXPECT_EQ(std::vector<std::string>{RefusalLine(clip, c.exportReason)}, debug.Caught());
        }
        const std::string out = inputs_.File("saved.avi");
        farimg_test::MessageBoxRecorder boxes;
        DebugOutput debug;
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(0, FARIMG(addWAVtoAVI)(out.c_str(), clip.c_str()));
        EXPECT_EQ(static_cast<DWORD>(ERROR_BAD_FORMAT), GetLastError());
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(std::vector<std::string>{RefusalLine(clip, c.saveReason)}, debug.Caught());
        EXPECT_FALSE(farimg_test::FileExists(out));
    }
    for (const AniCase& c : kAniCases) {
        SCOPED_TRACE(c.name);
        const std::string file = Write(c.name, ".ani", c.make(Cursor()));
        farimg_test::MessageBoxRecorder boxes;
        {
            DebugOutput debug;
            EXPECT_EQ(0u, FARIMG(ReadANI)(0, file.c_str()));
            EXPECT_EQ(std::vector<std::string>{RefusalLine(file, c.reason)}, debug.Caught());
        }
        DebugOutput debug;
        LPBYTE bytes = nullptr;
        const DWORD length = FARIMG(ReadOneANI)(0, file.c_str(), &bytes);
        if (c.firstReason) {
            EXPECT_EQ(0u, length);
            EXPECT_EQ(nullptr, bytes);
            EXPECT_EQ(std::vector<std::string>{RefusalLine(file, c.firstReason)}, debug.Caught());
        } else {
            EXPECT_NE(0u, length);
            EXPECT_NE(nullptr, bytes);
            EXPECT_TRUE(debug.Caught().empty());
        }
        if (bytes) HeapFree(GetProcessHeap(), 0, bytes);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

// A file read through writes nothing to the debug output, nor does a cursor
// whose frames have no folder to go to (the library's key is missing).
TEST_F(Refusals, NoLineForAFileNotRefused) {
    const std::string clip = Write("clip", ".avi", RawClip());
    const std::string cursor = Write("cursor", ".ani", Cursor());
    DebugOutput debug;
    EXPECT_EQ(4u, FARIMG(ReadANI)(0, cursor.c_str()));
    EXPECT_EQ(1, FARIMG(addWAVtoAVI)(inputs_.File("saved.avi").c_str(), clip.c_str()));
    registry_.RemoveAll();
    EXPECT_EQ(0u, FARIMG(ReadANI)(0, cursor.c_str()));
    EXPECT_TRUE(debug.Caught().empty());
}

// ---- the record and the tables (the library's core) -----------------------------------

TEST(LastRefusal, KeepsThePathAndReasonAndTheLastError) {
    SetLastError(ERROR_FILE_CORRUPT);
    farimg::RecordRefusal("C:\\clips\\clip.avi", "an index entry lies outside the movie data");
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT), GetLastError());
    EXPECT_STREQ("C:\\clips\\clip.avi", farimg::LastRefusal().path);
    EXPECT_STREQ("an index entry lies outside the movie data", farimg::LastRefusal().reason);
    char line[400];
    const std::size_t n = farimg::FormatRefusalLine(farimg::LastRefusal(), line, sizeof line);
    EXPECT_EQ("farimg.dll: C:\\clips\\clip.avi: refused: an index entry lies outside the movie data\n",
              std::string(line, n));
    // A path longer than a path can be is kept cut, terminated.
    const std::string longPath(400, 'a');
    farimg::RecordRefusal(longPath.c_str(), "the file cannot be read");
    EXPECT_EQ(std::string(farimg::kPathSize - 1, 'a'), farimg::LastRefusal().path);
    // A line cut to its buffer stays terminated.
    EXPECT_EQ(15u, farimg::FormatRefusalLine(farimg::LastRefusal(), line, 16));
    EXPECT_STREQ("farimg.dll: aaa", line);
}

// Every fault the check names (AviFaultName gives "?" past the last) has a
// sentence of its own; Accepted's is never a refusal's.
TEST(AviFaultText, OneDistinctSentencePerFault) {
    std::set<std::string> texts;
    int faults = 0;
    for (int i = 0; std::string(farimg::AviFaultName(static_cast<farimg::AviFault>(i))) != "?"; ++i, ++faults) {
        const std::string text = farimg::AviFaultText(static_cast<farimg::AviFault>(i));
        SCOPED_TRACE(farimg::AviFaultName(static_cast<farimg::AviFault>(i)));
        EXPECT_NE("the file is refused", text);
        EXPECT_TRUE(texts.insert(text).second) << "a sentence of two faults: " << text;
        EXPECT_TRUE(text[0] >= 'a' && text[0] <= 'z' && text.back() != '.') << "a sentence that goes after 'refused: '";
    }
    EXPECT_EQ(30, faults);
    EXPECT_EQ(std::string("an index entry lies outside the movie data"), farimg::AviFaultText(farimg::AviFault::EntryOutside));
    EXPECT_EQ(std::string("the file is refused"), farimg::AviFaultText(static_cast<farimg::AviFault>(faults)));
}

TEST(AniWalkEndText, OneDistinctSentencePerEnd) {
    using farimg::AniWalkEnd;
    std::set<std::string> texts;
    const int last = static_cast<int>(AniWalkEnd::StepRecords);
    for (int i = 0; i <= last; ++i) {
        const auto end = static_cast<AniWalkEnd>(i);
        const std::string text = farimg::AniWalkEndText(end);
        SCOPED_TRACE(text);
        EXPECT_NE("the file is refused", text);
        EXPECT_TRUE(texts.insert(text).second);
        EXPECT_EQ(end != AniWalkEnd::Ended && end != AniWalkEnd::FirstFrameRead, farimg::AniWalkRefused(end));
    }
    EXPECT_EQ(std::string("the file is refused"), farimg::AniWalkEndText(static_cast<AniWalkEnd>(last + 1)));
}

}  // namespace
