// Paths of 259, 260 and 300 characters, for the file an export reads and for
// the folders and files it writes. An ANSI path holds at most 259 characters and
// its terminator: a longer one is one the export cannot open or form, and it must
// then fail as for a missing file, without writing anything anywhere else (a cut
// name would land in the folder above, or name another file).
#include <gtest/gtest.h>

#include <windows.h>
#include <vfw.h>

#include <cstdio>

#include <string>
#include <vector>

#include "support/ani_builder.h"
#include "support/files.h"
#include "support/library.h"
#include "support/message_boxes.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::Bytes;
using farimg_test::ListFolder;

constexpr std::size_t kLengths[] = {259, 260, 300};

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// `folder` + "\" + a run of 'd' + "\" + `name`, exactly `length` characters, with
// its folder made and, when `bytes` is given, the file written: through the wide
// functions with the \\?\ prefix, which take paths beyond 259 characters.
std::string LongPath(const std::string& folder, const std::string& name, std::size_t length, const Bytes* bytes) {
    std::size_t run = length - folder.size() - 2 - name.size();
    std::string dir = folder + "\\" + std::string(run, 'd');
    std::string path = dir + "\\" + name;
    CreateDirectoryW(Wide("\\\\?\\" + dir).c_str(), nullptr);
    if (bytes) {
        HANDLE file = CreateFileW(Wide("\\\\?\\" + path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        if (file != INVALID_HANDLE_VALUE) {
            WriteFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &written, nullptr);
            CloseHandle(file);
        }
    }
    return path;
}

// A folder `length` characters long (no final backslash) under `parent`, made.
std::string LongFolder(const std::string& parent, std::size_t length) {
    std::string folder = parent + "\\" + std::string(length - parent.size() - 1, 'f');
    CreateDirectoryW(Wide("\\\\?\\" + folder).c_str(), nullptr);
    return folder;
}

bool CreateFileOpens(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool FopenOpens(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

bool AviFileOpens(const std::string& path) {
    AVIFileInit();
    PAVIFILE file = nullptr;
    bool opens = AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr) == AVIERR_OK;
    if (opens) AVIFileRelease(file);
    AVIFileExit();
    return opens;
}

bool LongFileExists(const std::string& path) {
    return GetFileAttributesW(Wide("\\\\?\\" + path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

class LongPaths : public ::testing::Test {
protected:
    LongPaths() : in_(temp_.File("in")), out_(temp_.File("out")) {
        CreateDirectoryA(in_.c_str(), nullptr);
        CreateDirectoryA(out_.c_str(), nullptr);
        registry_.SetString("", "pathTemp", out_);
    }
    // Entries of the test's folder beyond "in" and "out", and of "out".
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        for (const std::string& n : temp_.List())
            if (n != "in" && n != "out") names.push_back(n);
        for (const std::string& n : ListFolder(out_)) names.push_back("out\\" + n);
        return names;
    }
    void ClearOut() {
        for (const std::string& n : ListFolder(out_)) DeleteFileA((out_ + "\\" + n).c_str());
    }

    farimg_test::FarandoleRegistry registry_;
    farimg_test::TempFolder temp_;
    std::string in_, out_;
};

using Names = std::vector<std::string>;

// The input file at each length: at 259 characters it is read as any other; at
// 260 and 300 the system cannot open it by its ANSI name, and each export gives
// its result for a file that cannot be opened.
TEST_F(LongPaths, InputFiles) {
    using namespace ani_test;
    const Bytes frame = Cursor32(3, 4, 7);
    const Bytes ani = Riff({Anih(1, 1), Fram({frame})});
    const Bytes jpeg = farimg_test::ReadFileBytes(farimg_test::CorpusFile("xmp-jpeg/exiftool_MWG.jpg"));
    const Bytes mht = farimg_test::ReadFileBytes(farimg_test::CorpusFile("mht/mhtml_rb_root_document.mht"));
    const Bytes avi = farimg_test::ReadFileBytes(farimg_test::CorpusFile("avi/ffmpeg_msvideo1_64x48.avi"));
    ASSERT_FALSE(jpeg.empty() || mht.empty() || avi.empty());

    // What each gives for the same files at short paths.
    std::string shortAni = in_ + "\\s.ani", shortJpeg = in_ + "\\s.jpg", shortMht = in_ + "\\s.mht",
                shortAvi = in_ + "\\s.avi";
    farimg_test::WriteFileBytes(shortAni, ani);
    farimg_test::WriteFileBytes(shortJpeg, jpeg);
    farimg_test::WriteFileBytes(shortMht, mht);
    farimg_test::WriteFileBytes(shortAvi, avi);
    std::vector<std::uint8_t> packet(FARIMG_XMP_CAPACITY);
    const int packetLength = FARIMG(XMP)(&shortJpeg[0], packet.data());
    ASSERT_GT(packetLength, 0);
    std::string parts = temp_.File("parts"), ini = temp_.File("parts.ini");
    CreateDirectoryA(parts.c_str(), nullptr);
    const int mhtFiles = FARIMG(extract_from_mht)(&ini[0], &shortMht[0], &parts[0]);
    ASSERT_GT(mhtFiles, 0);
    farimg_test::RemoveTree(parts);
    DeleteFileA(ini.c_str());
    farimg_test::MessageBoxRecorder boxes;
    const int aviFrames = FARIMG(AVItoBMP)(&shortAvi[0], 0, nullptr, -1, -1);
    ASSERT_GT(aviFrames, 0);
    ClearOut();

    for (std::size_t length : kLengths) {
        SCOPED_TRACE("path of " + std::to_string(length) + " characters");
        std::string aniPath = LongPath(in_, "a.ani", length, &ani);
        std::string jpegPath = LongPath(in_, "j.jpg", length, &jpeg);
        std::string mhtPath = LongPath(in_, "m.mht", length, &mht);
        std::string aviPath = LongPath(in_, "v.avi", length, &avi);
        ASSERT_EQ(length, aniPath.size());
        ASSERT_TRUE(LongFileExists(aniPath));
        // Each export opens its file with one system function; it must succeed
        // exactly when that function opens the path. On Windows none of them
        // takes an ANSI path beyond 259 characters.
        // Wine: CreateFileA takes 260 characters (its ANSI names go through a
        // buffer of MAX_PATH + 1 wide characters), the run-time's fopen any
        // length, and AVIFileOpenA none beyond 259.
        const bool opensFile = CreateFileOpens(aniPath);
        const bool opensStream = FopenOpens(jpegPath);
        const bool opensAvi = AviFileOpens(aviPath);
        std::printf("[long paths] %u characters: CreateFileA %s, fopen %s, AVIFileOpenA %s\n",
                    static_cast<unsigned>(length), opensFile ? "opens" : "fails", opensStream ? "opens" : "fails",
                    opensAvi ? "opens" : "fails");
        if (length <= 259) { EXPECT_TRUE(opensFile && opensStream && opensAvi); }

        EXPECT_EQ(opensFile ? 1u : 0u, FARIMG(ReadANI)(0, &aniPath[0]));
        EXPECT_EQ(opensFile ? Names{"out\\a0000.cur"} : Names{}, Written());
        ClearOut();
        BYTE* copy = nullptr;
        EXPECT_EQ(opensFile ? frame.size() : 0u, FARIMG(ReadOneANI)(0, &aniPath[0], &copy));
        EXPECT_EQ(opensFile, copy != nullptr);
        if (copy) HeapFree(GetProcessHeap(), 0, copy);

        std::vector<std::uint8_t> buffer(FARIMG_XMP_CAPACITY);
        EXPECT_EQ(opensStream ? packetLength : 0, FARIMG(XMP)(&jpegPath[0], buffer.data()));
        EXPECT_EQ(opensStream ? 1 : 0, FARIMG(hasXMP)(&jpegPath[0]));

        CreateDirectoryA(parts.c_str(), nullptr);
        EXPECT_EQ(opensStream ? mhtFiles : 0, FARIMG(extract_from_mht)(&ini[0], &mhtPath[0], &parts[0]));
        EXPECT_EQ(static_cast<std::size_t>(opensStream ? mhtFiles : 0), ListFolder(parts).size());
        farimg_test::RemoveTree(parts);
        DeleteFileA(ini.c_str());

        std::size_t before = boxes.Boxes().size();
        EXPECT_EQ(opensAvi ? aviFrames : 0, FARIMG(AVItoBMP)(&aviPath[0], 0, nullptr, -1, -1));
        EXPECT_EQ(static_cast<std::size_t>(opensAvi ? aviFrames : 0), ListFolder(out_).size());
        EXPECT_EQ(before + (opensAvi ? 0 : 1), boxes.Boxes().size());
        if (boxes.Boxes().size() > before) { EXPECT_EQ("Impossible d'ouvrir le fichier!", boxes.Boxes().back().text); }
        ClearOut();

        std::string dest = out_ + "\\dest.avi";
        EXPECT_EQ(opensAvi ? 1 : 0, FARIMG(addWAVtoAVI)(&dest[0], &aviPath[0]));
        EXPECT_EQ(opensAvi, farimg_test::FileExists(dest));
        ClearOut();
        EXPECT_EQ(Names{}, Written());
    }
}

// Folders and files the exports write, at each length: the output folder of
// extract_from_mht, its INI file, addWAVtoAVI's destination, and "pathTemp".
TEST_F(LongPaths, OutputFolders) {
    const Bytes mht = farimg_test::ReadFileBytes(farimg_test::CorpusFile("mht/mhtml_rb_root_document.mht"));
    const Bytes avi = farimg_test::ReadFileBytes(farimg_test::CorpusFile("avi/ffmpeg_msvideo1_64x48.avi"));
    std::string mhtPath = in_ + "\\m.mht", aviPath = in_ + "\\v.avi";
    farimg_test::WriteFileBytes(mhtPath, mht);
    farimg_test::WriteFileBytes(aviPath, avi);
    const Bytes ani = ani_test::Riff({ani_test::Anih(1, 1), ani_test::Fram({ani_test::Cursor32(1, 2, 3)})});
    std::string aniPath = in_ + "\\a.ani";
    farimg_test::WriteFileBytes(aniPath, ani);
    farimg_test::MessageBoxRecorder boxes;

    for (std::size_t length : kLengths) {
        SCOPED_TRACE("path of " + std::to_string(length) + " characters");
        std::string root = temp_.File("w" + std::to_string(length));
        CreateDirectoryA(root.c_str(), nullptr);

        // The part paths (folder, "\m_0" and the extension) exceed the 256-byte
        // name at every length: nothing is written and nothing is listed.
        std::string folder = LongFolder(root, length);
        std::string ini = root + "\\index.ini";
        EXPECT_EQ(0, FARIMG(extract_from_mht)(&ini[0], &mhtPath[0], &folder[0]));
        for (const std::string& e : ListFolder(root)) EXPECT_EQ('f', e[0]) << e;

        // An INI file the system cannot name: the parts are written all the same.
        std::string parts = root + "\\parts";
        CreateDirectoryA(parts.c_str(), nullptr);
        std::string longIni = LongPath(root, "x.ini", length, nullptr);
        int n = FARIMG(extract_from_mht)(&longIni[0], &mhtPath[0], &parts[0]);
        EXPECT_GT(n, 0);
        EXPECT_EQ(static_cast<std::size_t>(n), ListFolder(parts).size());

        // The destination: made at 259 characters; the result says whether it
        // was made, and no other file appears anywhere. Wine: the save takes the
        // 260-character name too, and fails on the 300-character one.
        std::string dest = LongPath(root, "o.avi", length, nullptr);
        int saved = FARIMG(addWAVtoAVI)(&dest[0], &aviPath[0]);
        if (length <= 259) { EXPECT_EQ(1, saved); }
        EXPECT_EQ(saved == 1, LongFileExists(dest));

        // "pathTemp" of that length: 259 characters are read whole, and the frame
        // and BMP names formed in them do not fit, so nothing is written (and no
        // message shown); 260 and more do not fit the 260-byte folder, and the
        // system's temporary path is taken instead.
        if (length <= 259) {
            std::string temp = LongFolder(root, length);
            ASSERT_TRUE(registry_.SetString("", "pathTemp", temp));
            std::size_t before = boxes.Boxes().size();
            EXPECT_EQ(0u, FARIMG(ReadANI)(0, &aniPath[0]));
            EXPECT_EQ(0, FARIMG(AVItoBMP)(&aviPath[0], 0, nullptr, -1, -1));
            EXPECT_EQ(before, boxes.Boxes().size());
            ASSERT_TRUE(registry_.SetString("", "pathTemp", out_));
        }
        Names entries = ListFolder(root);
        EXPECT_LE(entries.size(), 4u) << "the long folders, parts and the INI file's folder only";
        for (const std::string& e : entries) EXPECT_TRUE(e == "parts" || e[0] == 'f' || e[0] == 'd') << e;
        // Nothing beside the roots of the lengths tried so far, and no file
        // among the inputs.
        for (const std::string& name : Written()) EXPECT_EQ('w', name[0]) << name;
        EXPECT_EQ((Names{"a.ani", "m.mht", "v.avi"}), ListFolder(in_));
    }
}

}  // namespace
