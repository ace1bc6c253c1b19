// AVItoBMP and addWAVtoAVI on damaged AVI and WAV files of every kind that once
// ended or hung the process inside the system's AVI services. The exports run in
// a child process (this executable again, running HostileAviChild.Run only), so
// that a crash or a hang shows as a failure naming the file instead of ending
// the suite; each call has a time limit. Each call must give a result the export
// can give, write only what it may write, and a file the structural check
// refuses must be handled as a file that cannot be opened.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "avi/avi_check.h"
#include "hostile/hostile_inputs.h"
#include "support/process.h"
#include "support/files.h"
#include "support/library.h"
#include "support/message_boxes.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::Bytes;
using farimg_test::ListFolder;
using farimg_test::U32At;
using hostile_test::Variant;

constexpr char kCannotOpen[] = "Impossible d'ouvrir le fichier!";
constexpr char kNoDecompressor[] = "Impossible de trouver le d\xE9" "compresseur ad\xE9" "quat!";
// A call that takes longer has hung: the longest valid call here takes well
// under a second, and the longest declared length the check lets through
// (2^20 missing frames) a few seconds.
constexpr DWORD kCallTimeoutMs = 30000;

// A 16-bit mono WAV file of `samples` samples.
Bytes Wav(std::uint32_t samples) {
    auto u32 = [](Bytes* b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [](Bytes* b, std::uint16_t v) {
        b->push_back(static_cast<std::uint8_t>(v));
        b->push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto id = [](Bytes* b, const char* t) { b->insert(b->end(), t, t + 4); };
    Bytes b;
    id(&b, "RIFF");
    u32(&b, 36 + samples * 2);
    id(&b, "WAVE");
    id(&b, "fmt ");
    u32(&b, 16);
    u16(&b, 1);  // PCM
    u16(&b, 1);
    u32(&b, 8000);
    u32(&b, 16000);
    u16(&b, 2);
    u16(&b, 16);
    id(&b, "data");
    u32(&b, samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i) u16(&b, static_cast<std::uint16_t>(i * 97));
    return b;
}

struct Seed {
    std::string name;
    Bytes bytes;
    bool wav;
};

// The seeds: corpus clips (the truncated one among them), ffmpeg clips with
// sound, and a WAV file.
std::vector<Seed> Seeds() {
    std::vector<Seed> seeds;
    for (const char* name : {"avi/ffmpeg_msvideo1_64x48.avi", "avi/exiftool_RIFF_truncated.avi",
                             "avi/ffmpeg_raw_pal8_64x48.avi", "avi/ffmpeg_cinepak_64x48.avi"})
        seeds.push_back({name, farimg_test::ReadFileBytes(farimg_test::CorpusFile(name)), false});
    for (const char* name : {"pal8_pcm16.avi", "msvideo1_adpcm.avi", "cinepak_pcm8.avi"})
        seeds.push_back({name, farimg_test::ReadFileBytes(std::string(FARIMG_HOSTILE_CLIPS) + "\\" + name), false});
    seeds.push_back({"wav", Wav(800), true});
    return seeds;
}

// Offset of the first `tag` at or after `from` (std::string::npos when none).
std::size_t Find(const Bytes& bytes, const char* tag, std::size_t from = 0) {
    for (std::size_t i = from; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], tag, 4) == 0) return i;
    return std::string::npos;
}

void Put32(Bytes* b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Files that disagree with themselves where the structural check once let them
// through and the AVI services ended the process: a main header that names an
// index (AVIF_HASINDEX) the file lacks, or whose idx1 is empty (the save
// asserted); a video format of height 0 (the Cinepak decoder faulted in the
// export); an audio stream whose dwStart is above 0 (the save asserted).
std::vector<Variant> SelfContradictions(const Bytes& seed) {
    std::vector<Variant> v;
    const std::size_t avih = Find(seed, "avih"), idx1 = Find(seed, "idx1"), vids = Find(seed, "vids"),
                      auds = Find(seed, "auds");
    if (avih == std::string::npos) return v;
    Bytes flagged = seed;
    Put32(&flagged, avih + 8 + 12, U32At(seed, avih + 8 + 12) | 0x10);  // AVIF_HASINDEX
    if (idx1 != std::string::npos) {
        Bytes none = flagged;
        std::memcpy(&none[idx1], "JUNK", 4);
        v.push_back({"idx1 renamed, avih naming an index", none});
        Bytes empty(flagged.begin(), flagged.begin() + static_cast<std::ptrdiff_t>(idx1 + 8));
        Put32(&empty, idx1 + 4, 0);
        Put32(&empty, 4, static_cast<std::uint32_t>(empty.size() - 8));
        v.push_back({"idx1 of 0 bytes, avih naming an index", empty});
    }
    const std::size_t strf = vids == std::string::npos ? vids : Find(seed, "strf", vids);
    if (strf != std::string::npos && strf + 8 + 12 <= seed.size()) {
        Bytes flat = seed;
        Put32(&flat, strf + 8 + 8, 0);  // biHeight
        v.push_back({"video height 0", flat});
    }
    if (auds != std::string::npos && auds >= 8 && Find(seed, "strh", auds - 8) == auds - 8 &&
        auds + 32 <= seed.size()) {
        for (std::uint32_t start : {1u, 100u}) {
            Bytes late = seed;
            Put32(&late, auds + 28, start);  // strh dwStart
            v.push_back({"audio dwStart " + std::to_string(start), late});
        }
    }
    return v;
}

// Every variant of a seed, in the same order in both processes.
std::vector<Variant> VariantsOf(const Seed& seed) {
    std::vector<Variant> all =
        hostile_test::RiffVariants(seed.bytes, 10, static_cast<std::uint32_t>(seed.bytes.size()));
    std::vector<Variant> avi = hostile_test::AviVariants(seed.bytes);
    all.insert(all.end(), avi.begin(), avi.end());
    std::vector<Variant> contradictions = SelfContradictions(seed.bytes);
    all.insert(all.end(), contradictions.begin(), contradictions.end());
    return all;
}

bool Refused(const Bytes& bytes, farimg::AviUse use) {
    return farimg::CheckAviBytes(bytes.data(), bytes.size(), use) != farimg::AviFault::Accepted;
}

// Numbered BMP files in the system's temporary folder, where frames would go if
// "pathTemp" were not taken.
std::vector<std::string> SystemNumberedBmps() {
    char system[MAX_PATH];
    GetTempPathA(sizeof system, system);
    std::vector<std::string> numbered;
    for (const std::string& name : ListFolder(system))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0 &&
            name.find_first_not_of("0123456789") == name.size() - 4)
            numbered.push_back(name);
    return numbered;
}

void ClearFolder(const std::string& folder) {
    for (const std::string& name : ListFolder(folder)) DeleteFileA((folder + "\\" + name).c_str());
}

// ---- the child --------------------------------------------------------------------

// HOSTILE_AVI_CHILD="<folder>|<seed>|<variant>": runs both exports on every
// variant from there on, the input as <folder>\in\h.avi (or h.wav), the frames
// and the destination in <folder>\out ("pathTemp" names it). Before each call
// it prints "CALL <seed> <variant> <export>"; after it:
//   "EXPORT <frames> <files> <numbered 0|1> <boxes> <box style> <box text>"
//   "SAVE <result> <files, comma-separated>"
TEST(HostileAviChild, Run) {
    const char* job = std::getenv("HOSTILE_AVI_CHILD");
    if (!job) GTEST_SKIP() << "run by HostileAvi.ExportsSurviveDamagedFiles";
    // A fault ends this process at once, without the system's debugger.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    std::string folder;
    std::size_t firstSeed = 0, firstVariant = 0;
    {
        std::string text = job;
        std::size_t a = text.find('|'), b = text.find('|', a + 1);
        folder = text.substr(0, a);
        firstSeed = std::strtoul(text.c_str() + a + 1, nullptr, 10);
        firstVariant = std::strtoul(text.c_str() + b + 1, nullptr, 10);
    }
    const std::string in = folder + "\\in", out = folder + "\\out";
    farimg_test::MessageBoxRecorder boxes;
    const std::vector<Seed> seeds = Seeds();
    for (std::size_t s = firstSeed; s < seeds.size(); ++s) {
        const std::vector<Variant> variants = VariantsOf(seeds[s]);
        for (std::size_t v = s == firstSeed ? firstVariant : 0; v < variants.size(); ++v) {
            ClearFolder(in);
            ClearFolder(out);
            std::string path = in + (seeds[s].wav ? "\\h.wav" : "\\h.avi");
            farimg_test::WriteFileBytes(path, variants[v].bytes);

            std::printf("CALL %u %u export\n", static_cast<unsigned>(s), static_cast<unsigned>(v));
            std::fflush(stdout);
            const std::size_t before = boxes.Boxes().size();
            int frames = FARIMG(AVItoBMP)(&path[0], 0, nullptr, -1, -1);
            std::vector<std::string> written = ListFolder(out);
            bool numbered = true;
            for (int i = 0; i < frames; ++i)
                numbered = numbered && farimg_test::FileExists(out + "\\" + std::to_string(i) + ".bmp");
            const std::size_t shown = boxes.Boxes().size() - before;
            const farimg_test::MessageBoxRecord* box = shown ? &boxes.Boxes().back() : nullptr;
            std::printf("EXPORT %d %u %d %u %u %s|%s\n", frames, static_cast<unsigned>(written.size()),
                        numbered ? 1 : 0, static_cast<unsigned>(shown), box ? box->style : 0u,
                        box ? box->title.c_str() : "", box ? box->text.c_str() : "");
            ClearFolder(out);

            std::printf("CALL %u %u save\n", static_cast<unsigned>(s), static_cast<unsigned>(v));
            std::fflush(stdout);
            std::string dest = out + "\\dest.avi";
            int saved = FARIMG(addWAVtoAVI)(&dest[0], &path[0]);
            std::string names;
            for (const std::string& name : ListFolder(out)) names += (names.empty() ? "" : ",") + name;
            std::printf("SAVE %d %s\n", saved, names.empty() ? "-" : names.c_str());
            std::fflush(stdout);
        }
    }
    std::printf("DONE\n");
    std::fflush(stdout);
}

// ---- the parent -------------------------------------------------------------------

struct Call {
    std::size_t seed, variant;
    std::string what;
};

// What the host observed of one export call, against what it may observe.
void ExpectExport(const std::string& line, bool refused) {
    int frames = -1;
    unsigned files = 0, shown = 0, style = 0;
    int numbered = 0;
    char rest[1024] = {};
    ASSERT_GE(std::sscanf(line.c_str(), "EXPORT %d %u %d %u %u %1023[^\n]", &frames, &files, &numbered, &shown,
                          &style, rest),
              5)
        << line;
    std::string titleText = rest;
    std::string title = titleText.substr(0, titleText.find('|'));
    std::string text = titleText.substr(titleText.find('|') + 1);
    EXPECT_EQ(static_cast<unsigned>(frames), files) << "one BMP file per frame counted";
    EXPECT_EQ(1, numbered);
    ASSERT_LE(shown, 1u);
    if (shown) {
        EXPECT_EQ(0, frames);
        EXPECT_EQ("Farandole", title);
        EXPECT_TRUE(text == kCannotOpen || text == kNoDecompressor) << text;
        EXPECT_EQ(static_cast<unsigned>(MB_ICONERROR | MB_OK), style);
    }
    if (refused) {
        EXPECT_EQ(0, frames);
        EXPECT_EQ(1u, shown);
        EXPECT_EQ(kCannotOpen, text) << "a refused file is one that cannot be opened";
    }
}

void ExpectSave(const std::string& line, bool refused) {
    int saved = -1;
    char names[1024] = {};
    ASSERT_EQ(2, std::sscanf(line.c_str(), "SAVE %d %1023s", &saved, names)) << line;
    EXPECT_TRUE(saved == 0 || saved == 1) << saved;
    // Saved: the destination alone; not saved: nothing, not even a part of it.
    EXPECT_EQ(saved == 1 ? "dest.avi" : "-", std::string(names));
    if (refused) {
        EXPECT_EQ(0, saved);
    }
}

TEST(HostileAvi, ExportsSurviveDamagedFiles) {
    farimg_test::FarandoleRegistry registry;
    farimg_test::TempFolder temp;
    const std::string in = temp.File("in"), out = temp.File("out"), cwd = temp.File("cwd");
    for (const std::string* f : {&in, &out, &cwd}) ASSERT_TRUE(CreateDirectoryA(f->c_str(), nullptr));
    ASSERT_TRUE(registry.SetString("", "pathTemp", out));

    const std::vector<Seed> seeds = Seeds();
    std::vector<std::vector<Variant>> variants;
    std::size_t total = 0;
    for (const Seed& s : seeds) {
        ASSERT_FALSE(s.bytes.empty()) << s.name;
        // No false refusal: every seed passes the check (the truncated clip is
        // not saved, it holds none of the frames it declares).
        EXPECT_EQ(s.wav, Refused(s.bytes, farimg::AviUse::Export)) << s.name;
        EXPECT_EQ(s.name == "avi/exiftool_RIFF_truncated.avi", Refused(s.bytes, farimg::AviUse::Save)) << s.name;
        variants.push_back(VariantsOf(s));
        total += variants.back().size();
    }
    // Each class of self-contradiction is made from some seed: a change of the
    // seeds cannot drop one unseen.
    for (const char* name : {"idx1 renamed, avih naming an index", "idx1 of 0 bytes, avih naming an index",
                             "video height 0", "audio dwStart 1"}) {
        std::size_t made = 0;
        for (const Seed& s : seeds)
            for (const Variant& v : SelfContradictions(s.bytes)) made += v.name == name;
        EXPECT_GT(made, 0u) << "no seed gives the variant \"" << name << "\"";
    }
    std::printf("[hostile avi] %u damaged files, each given to AVItoBMP and addWAVtoAVI\n",
                static_cast<unsigned>(total));

    const std::vector<std::string> systemBefore = SystemNumberedBmps();
    // The export's repaired copies of cut files go before each call returns.
    const std::vector<std::string> copiesBefore = farimg_test::SystemTempFiles("~farimg-");
    std::size_t seed = 0, variant = 0, calls = 0, refusedCalls = 0;
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    while (seed < seeds.size()) {
        std::string job = temp.Path() + "|" + std::to_string(seed) + "|" + std::to_string(variant);
        SetEnvironmentVariableA("HOSTILE_AVI_CHILD", job.c_str());
        farimg_test::ChildProcess child("\"" + std::string(self) + "\" --gtest_filter=HostileAviChild.Run", cwd);
        SetEnvironmentVariableA("HOSTILE_AVI_CHILD", nullptr);
        ASSERT_TRUE(child.Started());
        bool done = false, lost = false;
        Call call{seed, variant, ""};
        DWORD since = GetTickCount();  // the start of the call in progress
        while (!done && !lost) {
            std::string line = child.NextLine(200);
            if (line.empty()) {
                // Nothing yet (or a blank line of the child's test output): lost
                // once the child has ended or the call has taken too long.
                lost = child.ExitCode(0) != STILL_ACTIVE || GetTickCount() - since > kCallTimeoutMs;
                if (lost) line = child.NextLine(0);
                if (line.empty()) continue;
                lost = false;
            }
            unsigned s = 0, v = 0;
            char what[16] = {};
            if (std::sscanf(line.c_str(), "CALL %u %u %15s", &s, &v, what) == 3) {
                call = Call{s, v, what};
                since = GetTickCount();
                continue;
            }
            if (line == "DONE") {
                done = true;
                break;
            }
            const bool isExport = line.rfind("EXPORT ", 0) == 0, isSave = line.rfind("SAVE ", 0) == 0;
            if (!isExport && !isSave) continue;  // the child's own test output
            const Variant& v2 = variants[call.seed][call.variant];
            SCOPED_TRACE(seeds[call.seed].name + ", " + v2.name + ", " + call.what);
            const bool refused = Refused(v2.bytes, isExport ? farimg::AviUse::Export : farimg::AviUse::Save);
            if (isExport) ExpectExport(line, refused);
            else ExpectSave(line, refused);
            ++calls;
            refusedCalls += refused ? 1 : 0;
        }
        if (done) break;
        // The call in progress ended the child or did not return.
        const DWORD code = child.ExitCode(0);
        ADD_FAILURE() << (code == STILL_ACTIVE ? "hung" : "ended the process") << ": "
                      << seeds[call.seed].name << ", " << variants[call.seed][call.variant].name << ", " << call.what
                      << (code == STILL_ACTIVE ? "" : " (exit code " + std::to_string(code) + ")");
        if (code == STILL_ACTIVE) TerminateProcess(child.Process(), 9);
        seed = call.seed;
        variant = call.variant + 1;
        if (variant >= variants[seed].size()) {
            ++seed;
            variant = 0;
        }
    }
    std::printf("[hostile avi] %u calls returned, %u of them on files the check refuses\n",
                static_cast<unsigned>(calls), static_cast<unsigned>(refusedCalls));
    EXPECT_EQ(2 * total, calls);
    // Nothing was written beside the three folders, nor in the current folder.
    for (const std::string& name : temp.List()) EXPECT_TRUE(name == "in" || name == "out" || name == "cwd") << name;
    EXPECT_TRUE(ListFolder(cwd).empty());
    EXPECT_EQ(systemBefore, SystemNumberedBmps());
    EXPECT_EQ(copiesBefore, farimg_test::SystemTempFiles("~farimg-"));
}

}  // namespace
