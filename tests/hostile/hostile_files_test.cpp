// Every export that reads a file, given hostile files: empty, cut short, length
// fields made huge, bytes flipped, random bytes; and paths of 259, 260 and 300
// characters. Each call must return, give a result the export can give for such
// a file, and write nothing outside the folders it is meant to write: the
// temporary folder ("pathTemp"), the output folder it is given, its INI file or
// its destination file. The current directory and the folders around the
// output folders are watched too.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hostile/hostile_inputs.h"
#include "support/files.h"
#include "support/library.h"
#include "support/message_boxes.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::Bytes;
using farimg_test::ListFolder;
using hostile_test::Variant;

using Names = std::vector<std::string>;

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void ClearFolder(const std::string& folder) {
    for (const std::string& name : ListFolder(folder)) DeleteFileA((folder + "\\" + name).c_str());
}

// One test's folders, all under a fresh temporary folder:
//   in\      the hostile file (one at a time, always the same name)
//   out\     "pathTemp": the temporary folder of ReadANI and ReadOneANI
//   parts\   extract_from_mht's output folder; its INI file is index.ini beside it
//   cwd\     the current directory while the test runs
class Setting {
public:
    Setting()
        : in_(temp_.File("in")), out_(temp_.File("out")), parts_(temp_.File("parts")), cwd_(temp_.File("cwd")),
          ini_(temp_.File("index.ini")) {
        for (const std::string* folder : {&in_, &out_, &parts_, &cwd_}) CreateDirectoryA(folder->c_str(), nullptr);
        registry_.SetString("", "pathTemp", out_);
        GetCurrentDirectoryA(sizeof previous_, previous_);
        SetCurrentDirectoryA(cwd_.c_str());
    }
    ~Setting() { SetCurrentDirectoryA(previous_); }

    std::string Input(const std::string& name, const Bytes& bytes) {
        ClearFolder(in_);
        std::string path = in_ + "\\" + name;
        farimg_test::WriteFileBytes(path, bytes);
        return path;
    }
    // Empties the output folders between calls.
    void Reset() {
        ClearFolder(out_);
        ClearFolder(parts_);
        DeleteFileA(ini_.c_str());
    }
    const std::string& Out() const { return out_; }
    const std::string& Parts() const { return parts_; }
    const std::string& Ini() const { return ini_; }
    const farimg_test::TempFolder& Temp() const { return temp_; }
    farimg_test::FarandoleRegistry& Registry() { return registry_; }

    // Whatever appeared where no export writes: in the test's folder beside the
    // four folders and the INI file, in the current directory, and in the input
    // folder beside the input file.
    Names Strays(const std::string& input) const {
        Names strays;
        for (const std::string& name : temp_.List())
            if (name != "in" && name != "out" && name != "parts" && name != "cwd" && name != "index.ini")
                strays.push_back(temp_.File(name));
        for (const std::string& name : ListFolder(cwd_)) strays.push_back(cwd_ + "\\" + name);
        for (const std::string& name : ListFolder(in_))
            if (in_ + "\\" + name != input) strays.push_back(in_ + "\\" + name);
        // The system's temporary path is where frames would go if "pathTemp"
        // were not taken: frame files of the inputs (all named h.*) and
        // numbered BMP files must not appear there.
        char system[MAX_PATH];
        GetTempPathA(sizeof system, system);
        for (const std::string& name : ListFolder(system)) {
            bool numbered = EndsWith(name, ".bmp") &&
                            name.find_first_not_of("0123456789") == name.size() - 4 && name.size() > 4;
            if ((name[0] == 'h' && EndsWith(name, ".cur")) || numbered) strays.push_back(system + name);
        }
        return strays;
    }

private:
    farimg_test::FarandoleRegistry registry_;
    farimg_test::TempFolder temp_;
    std::string in_, out_, parts_, cwd_, ini_;
    char previous_[MAX_PATH] = {};
};

std::string Joined(const Names& names) {
    std::string text;
    for (const std::string& n : names) text += n + " ";
    return text;
}

// ---- the variants of each kind of file --------------------------------------------

std::vector<Variant> JpegVariants(const Bytes& seed, std::uint32_t state) {
    std::vector<Variant> all = hostile_test::Truncations(seed, hostile_test::JpegLengthFields(seed, 12));
    auto oversized = hostile_test::OversizedJpeg(seed, 12);
    auto flips = hostile_test::Flips(seed, 12, state);
    auto random = hostile_test::RandomFiles(seed, 2, state + 1);
    for (auto* more : {&oversized, &flips, &random}) all.insert(all.end(), more->begin(), more->end());
    return all;
}

std::vector<Variant> TextVariants(const Bytes& seed, std::uint32_t state) {
    std::vector<Variant> all = hostile_test::Truncations(seed, {});
    auto flips = hostile_test::Flips(seed, 12, state);
    auto random = hostile_test::RandomFiles(seed, 0, state + 1);
    for (auto* more : {&flips, &random}) all.insert(all.end(), more->begin(), more->end());
    return all;
}

// ---- ReadANI and ReadOneANI ---------------------------------------------------------

constexpr const char* kAniSeeds[] = {
    "ani/anifileextractor_test.ani",
    "ani/imhex_ani.compatibility.ani",
    "ani/hachoir_angle-bear-48x48.ani",
    "ani/gdkpixbuf_CVE-2022-48622.ani",
};

// ReadANI's result is the number of frame files it wrote, or 0 for a failed read
// (whose frame files stay). ReadOneANI's is 0, 1 (no frame), or the length of
// the copy it hands out, which is bytes of the file; a failed call leaves the
// caller's pointer alone.
TEST(HostileFiles, AniReaders) {
    Setting setting;
    for (const char* seedName : kAniSeeds) {
        Bytes seed = farimg_test::ReadFileBytes(farimg_test::CorpusFile(seedName));
        ASSERT_FALSE(seed.empty()) << seedName;
        for (const Variant& v : hostile_test::RiffVariants(seed, 12, static_cast<std::uint32_t>(seed.size()))) {
            SCOPED_TRACE(std::string(seedName) + ", " + v.name);
            std::string path = setting.Input("h.ani", v.bytes);

            setting.Reset();
            DWORD frames = FARIMG(ReadANI)(0, &path[0]);
            Names written = ListFolder(setting.Out());
            for (const std::string& name : written) EXPECT_TRUE(EndsWith(name, ".cur")) << name;
            if (frames != 0) { EXPECT_EQ(written.size(), frames); }
            if (v.bytes.size() < 12) { EXPECT_EQ(0u, frames); }

            setting.Reset();
            BYTE* copy = nullptr;
            DWORD length = FARIMG(ReadOneANI)(0, &path[0], &copy);
            if (length <= 1) {
                EXPECT_EQ(nullptr, copy) << "result " << length;
            } else {
                ASSERT_NE(nullptr, copy);
                EXPECT_EQ(length, HeapSize(GetProcessHeap(), 0, copy));
                EXPECT_TRUE(hostile_test::ContainsBytes(v.bytes, copy, length)) << "the copy is not bytes of the file";
                HeapFree(GetProcessHeap(), 0, copy);
            }
            EXPECT_TRUE(ListFolder(setting.Out()).empty()) << "copy-out mode writes no frame file";

            setting.Reset();
            DWORD one = FARIMG(ReadOneANI)(0, &path[0], nullptr);
            EXPECT_LE(one, 1u);
            EXPECT_LE(ListFolder(setting.Out()).size(), 1u);
            EXPECT_EQ("", Joined(setting.Strays(path)));
        }
    }
}

// Length fields that no file of this size can honour, each with the result the
// reader gives: a list or a frame that runs past the end of the file fails the
// read; a header, rate or sequence chunk larger than its record is clipped and
// the rest stepped over (here past the end, which ends the walk).
TEST(HostileFiles, AniLengthsBeyondTheFile) {
    Setting setting;
    struct Case {
        const char* name;
        Bytes file;
        DWORD readAni;
        DWORD readOneAni;  // copy-out mode
        Bytes copy = {};   // the copy it hands out, when not the corpus frame
    };
    auto u32 = [](std::uint32_t v) {
        return Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                     static_cast<std::uint8_t>(v >> 24)};
    };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    auto text = [](const char* t) { return Bytes(t, t + std::strlen(t)); };
    // anih: 36 bytes, 1 frame, 1 step, icon flag set.
    Bytes anih = cat({text("anih"), u32(36), u32(36), u32(1), u32(1), Bytes(16, 0), u32(10), u32(1)});
    Bytes frame = farimg_test::ReadFileBytes(farimg_test::CorpusFile("cur/pillow_deerstalker.cur"));
    ASSERT_FALSE(frame.empty());
    Bytes icon = cat({text("icon"), u32(static_cast<std::uint32_t>(frame.size())), frame});
    auto riff = [&](const Bytes& body) { return cat({text("RIFF"), u32(static_cast<std::uint32_t>(body.size() + 4)), text("ACON"), body}); };
    auto fram = [&](std::uint32_t size, const Bytes& content) { return cat({text("LIST"), u32(size), text("fram"), content}); };
    const std::uint32_t framSize = static_cast<std::uint32_t>(4 + icon.size());
    // The well-formed file with one field of its frame set: the frame's image
    // (one 32 x 32 bitmap of 32 bits) starts at 22, its directory entry's image
    // offset is at 18.
    auto withField = [&](const char* name, std::size_t at, std::uint32_t value) {
        Bytes f = frame;
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        Bytes file = riff(cat({anih, fram(framSize, cat({text("icon"), u32(static_cast<std::uint32_t>(f.size())), f}))}));
        return Case{name, file, 1, static_cast<DWORD>(f.size()), f};
    };
    const std::uint32_t frameSize = static_cast<std::uint32_t>(frame.size());
    // An animated cursor as the frame's image, whose chunks run past the frame.
    Bytes nested = cat({text("RIFF"), u32(0x10000), text("ACON"), anih, text("LIST"), u32(0x10000), text("fram"),
                        text("icon"), u32(0x10000), Bytes{0, 0, 2, 0, 1, 0, 32, 32, 0, 0, 1, 0, 1, 0}, u32(308), u32(22)});
    Bytes nestedFrame = cat({Bytes{0, 0, 1, 0, 1, 0, 32, 32, 0, 0, 1, 0, 1, 0}, u32(static_cast<std::uint32_t>(nested.size())),
                             u32(22), nested});
    Bytes nestedFile = riff(cat({anih, fram(static_cast<std::uint32_t>(12 + nestedFrame.size()),
                                            cat({text("icon"), u32(static_cast<std::uint32_t>(nestedFrame.size())), nestedFrame}))}));

    const Case cases[] = {
        {"well-formed", riff(cat({anih, fram(framSize, icon)})), 1, static_cast<DWORD>(frame.size())},
        {"icon size 0xFFFFFFF0", riff(cat({anih, fram(framSize, cat({text("icon"), u32(0xFFFFFFF0u), frame}))})), 0, 0},
        {"icon size 0x7FFFFFFF", riff(cat({anih, fram(framSize, cat({text("icon"), u32(0x7FFFFFFFu), frame}))})), 0, 0},
        {"icon size one beyond", riff(cat({anih, fram(framSize, cat({text("icon"), u32(static_cast<std::uint32_t>(frame.size() + 1)), frame}))})), 0, 0},
        {"fram list 0xFFFFFFFF", riff(cat({anih, fram(0xFFFFFFFFu, icon)})), 0, static_cast<DWORD>(frame.size())},
        {"INFO list 0xFFFFFFF0", riff(cat({anih, text("LIST"), u32(0xFFFFFFF0u), text("INFO"), text("INAM"), u32(4), text("name")})), 0, 0},
        {"INAM beyond its list", riff(cat({anih, text("LIST"), u32(16), text("INFO"), text("INAM"), u32(0x10000), text("name")})), 0, 0},
        {"steps 0x7FFFFFFF", riff(cat({text("anih"), u32(36), u32(36), u32(1), u32(0x7FFFFFFF), Bytes(16, 0), u32(10), u32(1), fram(framSize, icon)})), 0, 0},
        {"steps 0x15555556", riff(cat({text("anih"), u32(36), u32(36), u32(1), u32(0x15555556), Bytes(16, 0), u32(10), u32(1), fram(framSize, icon)})), 0, 0},
        {"anih 0xFFFFFFF0", riff(cat({text("anih"), u32(0xFFFFFFF0u), Bytes(anih.begin() + 8, anih.end()), fram(framSize, icon)})), 0, 1},
        {"rate 0xFFFFFFF0", riff(cat({anih, text("rate"), u32(0xFFFFFFF0u), u32(5), fram(framSize, icon)})), 0, 1},
        {"seq 0xFFFFFFF0", riff(cat({anih, text("seq "), u32(0xFFFFFFF0u), u32(0), fram(framSize, icon)})), 0, 1},
        {"skipped chunk 0xFFFFFFF0", riff(cat({anih, text("junk"), u32(0xFFFFFFF0u), u32(0), fram(framSize, icon)})), 0, 1},
        // Images that say more than the frame holds, or sizes the system
        // divides by: the frame is read and written (it gets no cursor).
        withField("image height 0", 22 + 8, 0),
        withField("image height 1", 22 + 8, 1),
        withField("image height -1", 22 + 8, 0xFFFFFFFFu),
        withField("image width 0", 22 + 4, 0),
        withField("image 1 byte before the frame's end", 18, frameSize - 1),
        withField("image 2 bytes before the frame's end", 18, frameSize - 2),
        withField("image 3 bytes before the frame's end", 18, frameSize - 3),
        withField("image header size 0x7FFFFFFF", 22, 0x7FFFFFFFu),
        withField("image colour table 0xFFFFFFFF entries", 22 + 32, 0xFFFFFFFFu),
        {"nested animated cursor cut by the frame's end", nestedFile, 1, static_cast<DWORD>(nestedFrame.size()), nestedFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = setting.Input("len.ani", c.file);
        setting.Reset();
        EXPECT_EQ(c.readAni, FARIMG(ReadANI)(0, &path[0]));
        BYTE* copy = nullptr;
        EXPECT_EQ(c.readOneAni, FARIMG(ReadOneANI)(0, &path[0], &copy));
        if (copy) {
            const Bytes& expected = c.copy.empty() ? frame : c.copy;
            EXPECT_EQ(0, std::memcmp(copy, expected.data(), expected.size()));
            HeapFree(GetProcessHeap(), 0, copy);
        }
        EXPECT_EQ("", Joined(setting.Strays(path)));
    }
}

// ---- XMP and hasXMP -------------------------------------------------------------------

constexpr const char* kJpegSeeds[] = {"xmp-jpeg/exiftool_MWG.jpg", "xmp-jpeg/pillow_xmp_padded.jpg",
                                      "xmp-jpeg/exiftool_XMP_utf16.jpg"};
constexpr const char* kTiffSeeds[] = {"xmp-tiff/pillow_lab.tif", "xmp-tiff/exiftool_ExifTool_noxmp.tif"};
constexpr char kOpening[] = "<?xpacket begin=";
constexpr std::size_t kHeadWindow = 15000;
constexpr std::uint8_t kCanary = 0xA5;

// The caller's buffer with room beyond the capacity the library may use, so that
// a write past it shows.
struct XmpBuffer {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(FARIMG_XMP_CAPACITY + 4096, kCanary);
    bool BeyondIntact(std::size_t from) const {
        return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                           [](std::uint8_t b) { return b == kCanary; });
    }
};

// The TIFF route's packet in `file`: from the opening text in the head window
// through the "?>" after its first "<?xpacket end=", within its text (up to a
// zero byte) as far as the buffer holds it with a terminator; without that end,
// up to the first zero byte of the head window.
std::string TiffPacketIn(const Bytes& file) {
    const std::string text(file.begin(), file.end());
    const std::size_t start = text.find(kOpening);
    if (start == std::string::npos || start + std::strlen(kOpening) > kHeadWindow) return "";
    std::string packet = text.substr(start, FARIMG_XMP_CAPACITY - 1);
    packet = packet.substr(0, packet.find('\0'));
    std::size_t closing = packet.find("<?xpacket end=", std::strlen(kOpening));
    std::size_t end = closing == std::string::npos ? closing : packet.find("?>", closing + 14);
    if (end != std::string::npos) return packet.substr(0, end + 2);
    std::string window = text.substr(start, kHeadWindow - start);
    return window.substr(0, window.find('\0'));
}

// hasXMP tells exactly whether the opening text lies in the first 15000 bytes.
// XMP on the JPEG route gives 0 for a damaged file, or packets found in it; on
// the TIFF route, the packet as TiffPacketIn finds it and a zero after it; and
// nothing is written beyond the buffer's capacity.
TEST(HostileFiles, XmpReaders) {
    Setting setting;
    auto check = [&](const char* seedName, const char* name, bool tiff, const std::vector<Variant>& variants) {
        for (const Variant& v : variants) {
            SCOPED_TRACE(std::string(seedName) + ", " + v.name);
            std::string path = setting.Input(name, v.bytes);
            const bool opening = hostile_test::Contains(v.bytes, kOpening, kHeadWindow);
            EXPECT_EQ(opening ? 1 : 0, FARIMG(hasXMP)(&path[0]));

            XmpBuffer buffer;
            int n = FARIMG(XMP)(&path[0], buffer.bytes.data());
            ASSERT_GE(n, 0);
            ASSERT_LE(n, FARIMG_XMP_CAPACITY);
            EXPECT_TRUE(buffer.BeyondIntact(FARIMG_XMP_CAPACITY)) << "written beyond the buffer's capacity";
            if (tiff) {
                std::string expected = TiffPacketIn(v.bytes);
                EXPECT_EQ(expected.size(), static_cast<std::size_t>(n));
                EXPECT_EQ(expected, std::string(buffer.bytes.begin(), buffer.bytes.begin() + n));
                if (n > 0) {
                    EXPECT_EQ(0, buffer.bytes[static_cast<std::size_t>(n)]);
                }
            } else {
                if (n > 0) {
                    std::size_t probe = std::min<std::size_t>(static_cast<std::size_t>(n), 64);
                    EXPECT_TRUE(hostile_test::ContainsBytes(v.bytes, buffer.bytes.data(), probe))
                        << "the packet's first bytes are not bytes of the file";
                }
            }
            EXPECT_EQ("", Joined(setting.Strays(path)));
        }
    };
    for (const char* seedName : kJpegSeeds) {
        Bytes seed = farimg_test::ReadFileBytes(farimg_test::CorpusFile(seedName));
        ASSERT_FALSE(seed.empty()) << seedName;
        check(seedName, "h.jpg", false, JpegVariants(seed, static_cast<std::uint32_t>(seed.size())));
    }
    for (const char* seedName : kTiffSeeds) {
        Bytes seed = farimg_test::ReadFileBytes(farimg_test::CorpusFile(seedName));
        ASSERT_FALSE(seed.empty()) << seedName;
        check(seedName, "h.tif", true, TextVariants(seed, static_cast<std::uint32_t>(seed.size())));
    }
}

// ---- extract_from_mht ---------------------------------------------------------------------

constexpr const char* kMhtSeeds[] = {"mht/testim_example.com.mhtml", "mht/mhtml_rb_root_document.mht",
                                     "mht/mhtml2html_unexpected_eof.mhtml", "mht/testim_hn.mhtml"};

// The INI file's [FILES] keys 0, 1, ... as long as they run.
Names IniFiles(const std::string& ini) {
    Names files;
    for (int i = 0;; ++i) {
        char value[512];
        std::string key = std::to_string(i);
        DWORD got = GetPrivateProfileStringA("FILES", key.c_str(), "", value, sizeof value, ini.c_str());
        if (got == 0) break;
        files.push_back(value);
    }
    return files;
}

// The result is the number of files in the output folder, each named
// h_<n><extension> and listed under its number in the INI file by the name it
// has on disk.
void CheckMhtCall(Setting& setting, const std::string& path, int n) {
    Names written = ListFolder(setting.Parts());
    EXPECT_EQ(static_cast<std::size_t>(n), written.size()) << Joined(written);
    Names listed = IniFiles(setting.Ini());
    EXPECT_EQ(static_cast<std::size_t>(n), listed.size());
    Names listedNames;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        std::string prefix = setting.Parts() + "\\h_" + std::to_string(i);
        EXPECT_EQ(0u, listed[i].find(prefix)) << listed[i];
        EXPECT_TRUE(farimg_test::FileExists(listed[i])) << listed[i];
        listedNames.push_back(listed[i].substr(std::min(listed[i].size(), setting.Parts().size() + 1)));
    }
    std::sort(listedNames.begin(), listedNames.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(Joined(written), Joined(listedNames));
    EXPECT_EQ("", Joined(setting.Strays(path)));
}

TEST(HostileFiles, MhtExtraction) {
    Setting setting;
    for (const char* seedName : kMhtSeeds) {
        Bytes seed = farimg_test::ReadFileBytes(farimg_test::CorpusFile(seedName));
        ASSERT_FALSE(seed.empty()) << seedName;
        for (const Variant& v : TextVariants(seed, static_cast<std::uint32_t>(seed.size()))) {
            SCOPED_TRACE(std::string(seedName) + ", " + v.name);
            std::string path = setting.Input("h.mht", v.bytes);
            setting.Reset();
            std::string ini = setting.Ini(), parts = setting.Parts();
            int n = FARIMG(extract_from_mht)(&ini[0], &path[0], &parts[0]);
            if (!hostile_test::Contains(v.bytes, "base64")) { EXPECT_EQ(0, n); }
            CheckMhtCall(setting, path, n);
        }
    }
}

// Parts whose header block ends in text that would lead a file name out of the
// output folder (each such character becomes '_' and the file stays in the
// folder), or that end at the very end of the archive.
TEST(HostileFiles, MhtPartsThatPointElsewhere) {
    Setting setting;
    struct Case {
        const char* name;
        std::string text;
        int files;
    };
    // Eleven parts: part 1's extension "0abc" names h_10abc, and so does part 10's
    // "abc " once the file system drops its space.
    std::string eleven = "Content-Type: multipart/related; boundary=b\r\n\r\n";
    for (int i = 0; i < 11; ++i)
        eleven += std::string("--b\r\nContent-Transfer-Encoding: base64\r\nLocation: x") +
                  (i == 1 ? "0abc" : i == 10 ? "abc " : ".gif") + "\r\n\r\nQUJD=\r\n";
    eleven += "--b--\r\n";
    const Case cases[] = {
        {"extension ..\\x", "Content-Transfer-Encoding: base64\r\nLocation: a..\\x\r\n\r\nQUJD\r\n", 1},
        {"extension \\..\\", "Content-Transfer-Encoding: base64\r\nLocation: \\..\\\r\n\r\nQUJD\r\n", 1},
        {"extension /../", "Content-Transfer-Encoding: base64\r\nLocation: /../\r\n\r\nQUJD\r\n", 1},
        {"extension :x.y", "Content-Transfer-Encoding: base64\r\nLocation: :x.y\r\n\r\nQUJD\r\n", 1},
        {"blank line ends the file", "Content-Transfer-Encoding: base64\r\nLocation: a.gif\r\n\r\n", 1},
        // The header block is the whole file: an empty body.
        {"base64 ends the file", "Content-Transfer-Encoding: base64", 1},
        // The word and a blank line inside a body are the body's text.
        {"base64 and a blank line inside a body", "Content-Transfer-Encoding: base64\r\n\r\nQUJD base64\r\n\r\nQUJD\r\n",
         1},
        // Names the file system stores without their trailing dots and spaces.
        {"extension ending in a dot", "Content-Transfer-Encoding: base64\r\nLocation: a.gif.\r\n\r\nQUJD\r\n", 1},
        {"extension of dots and spaces", "Content-Transfer-Encoding: base64\r\nLocation: . . \r\n\r\nQUJD\r\n", 1},
        {"a part stored under an earlier part's name", eleven, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = setting.Input("h.mht", Bytes(c.text.begin(), c.text.end()));
        setting.Reset();
        std::string ini = setting.Ini(), parts = setting.Parts();
        int n = FARIMG(extract_from_mht)(&ini[0], &path[0], &parts[0]);
        EXPECT_EQ(c.files, n);
        CheckMhtCall(setting, path, n);
    }
}

}  // namespace
