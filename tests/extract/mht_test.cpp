// extract_from_mht as the host calls it, on archives built in code and by
// Python's email package, and DecodeBase64 on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "extract/base64.h"
#include "extract/mht_index.h"
#include "extract/extract_fixtures.h"
#include "support/full_disk.h"
#include "support/library.h"
#include "support/temp_folder.h"

namespace {

using extract_test::Bytes;

struct DecodeCase {
    const char* name;
    std::string text;
    std::string expected;
};

const DecodeCase kDecodeCases[] = {
    {"one group", "TWFu", "Man"},
    {"'=' after three values", "TWE=", "Ma"},
    {"'==' after two values", "TQ==", "M"},
    {"'=' after one value gives nothing", "T===", ""},
    {"'=' first", "=TWFu", ""},
    {"line breaks and spaces skipped", "TW\r\nF u\tTW\nFu", "ManMan"},
    {"bytes of 0x80 and above, '_' and ':' skipped", "T\x80W\xff" "F_u:", "Man"},
    {"incomplete group at the end dropped", "TWFuTW", "Man"},
    {"decoding ends at the first '='", "TQ==TWFu", "M"},
    {"boundary line with '=' ends the body", "TWFu\r\n------=_NextPart_000\r\nContent-Type: x\r\n", "Man"},
    {"boundary line without '=' ends the body",
     "TWFu\r\n------MultipartBoundary--abc----\r\nContent-Type: image/png\r\n\r\nQUJD", "Man"},
    {"closing boundary line", "TWFu\r\n--abc--\r\n", "Man"},
    {"last group before a boundary line as at '='", "TWE\r\n--abc", "Ma"},
    {"two values before a boundary line", "TQ\n--abc", "M"},
    {"body starting with a boundary line", "--abc\r\nTWFu", ""},
    {"'--' inside a line is skipped", "TW--Fu", "Man"},
    {"one '-' at a line start is skipped", "TWFu\r\n-QUJD", "ManABC"},
    {"'--' after a bare CR starts a line too", "TWFu\r--x", "Man"},
    {"empty text", "", ""},
    {"all 64 values", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
     std::string("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97\x61\x96\x9b\x71\xd7\x9f"
                 "\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf",
                 48)},
};

TEST(DecodeBase64, DecodesUpToTheBodysEnd) {
    for (const DecodeCase& c : kDecodeCases) {
        std::vector<std::uint8_t> out(c.text.size() + 8, 0xAB);
        std::int32_t count = -1;
        std::uint8_t* end = farimg::DecodeBase64(c.text.c_str(), out.data(), &count);
        ASSERT_EQ(static_cast<int>(c.expected.size()), count) << c.name;
        EXPECT_EQ(c.expected, std::string(out.begin(), out.begin() + count)) << c.name;
        EXPECT_EQ(out.data() + count, end) << c.name;
        EXPECT_EQ(0, out[static_cast<std::size_t>(count)]) << c.name << ": terminator";
        EXPECT_EQ(0xAB, out[static_cast<std::size_t>(count) + 1]) << c.name << ": nothing after the terminator";
    }
}

// ---- Archives built in code ----------------------------------------------------

std::string Base64(const Bytes& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t g = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6) text += kAlphabet[(g >> s) & 63];
        if (text.size() % 78 == 76) text += "\r\n";
    }
    std::size_t left = bytes.size() - i;
    if (left == 1) {
        std::uint32_t g = bytes[i] << 16;
        text += std::string{kAlphabet[g >> 18], kAlphabet[(g >> 12) & 63], '=', '='};
    } else if (left == 2) {
        std::uint32_t g = (bytes[i] << 16) | (bytes[i + 1] << 8);
        text += std::string{kAlphabet[g >> 18], kAlphabet[(g >> 12) & 63], kAlphabet[(g >> 6) & 63], '='};
    }
    return text;
}

Bytes Pattern(std::size_t n, unsigned seed) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + seed * 7 + (i >> 3)) & 0xFF);
    return bytes;
}

// One part: its header lines (CR LF each) and its body.
struct Part {
    std::vector<std::string> headers;
    std::string body;
};

Part Base64Part(const char* type, const Bytes& bytes, const char* location) {
    Part part{{std::string("Content-Type: ") + type, "Content-Transfer-Encoding: base64"}, Base64(bytes) + "\r\n"};
    if (location) part.headers.push_back(std::string("Content-Location: ") + location);
    return part;
}

Part HtmlPart(const std::string& html) {
    return {{"Content-Type: text/html; charset=\"utf-8\"", "Content-Transfer-Encoding: quoted-printable",
             "Content-Location: http://example.test/"},
            html + "\r\n"};
}

std::string Archive(const std::string& boundary, const std::vector<Part>& parts, const char* eol = "\r\n") {
    std::string text = std::string("From: <Saved by a test>\r\nMIME-Version: 1.0\r\n") +
                       "Content-Type: multipart/related; boundary=\"" + boundary + "\"\r\n\r\n";
    for (const Part& part : parts) {
        text += "--" + boundary + "\r\n";
        for (const std::string& header : part.headers) text += header + "\r\n";
        text += "\r\n" + part.body + "\r\n";
    }
    text += "--" + boundary + "--\r\n";
    if (std::string(eol) != "\r\n") {
        std::string converted;
        for (char c : text)
            if (c != '\r') converted += c;
        text = converted;
    }
    return text;
}

const char kIeBoundary[] = "----=_NextPart_000_0000_01D9ABCD.12345678";
const char kBlinkBoundary[] = "----MultipartBoundary--a1B2c3D4e5F6g7H8i9J0kLmNoPqRsTuVwXyZ----";

const Bytes kGif = Pattern(300, 1);       // 3k bytes: no padding
const Bytes kPng = Pattern(301, 2);       // "==" ending
const Bytes kJpg = Pattern(302, 3);       // "=" ending
const Bytes kIndex = Pattern(57, 4);      // exactly one 76-character line

std::vector<Part> PageParts() {
    return {
        HtmlPart("<html><body><img src=3D\"logo.gif\"></body></html>"),
        Base64Part("image/gif", kGif, "http://example.test/logo.gif"),
        Base64Part("image/png", kPng, "http://example.test/img/a.png"),
        Base64Part("image/jpeg", kJpg, "http://example.test/b.jpg"),
        Base64Part("text/html", kIndex, "http://example.test/index.html"),
        Base64Part("image/gif", Pattern(4, 5), nullptr),  // the transfer encoding is the last header
    };
}

struct Extracted {
    int count = 0;
    std::vector<std::string> files;                           // names in the output folder
    std::vector<std::pair<std::string, std::string>> index;  // the [FILES] entries, in order
};

Bytes FileIn(const farimg_test::TempFolder& folder, const std::string& name) {
    return farimg_test::ReadFileBytes(folder.File(name));
}

std::vector<std::pair<std::string, std::string>> IniEntries(const std::string& ini) {
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<char> section(65536);
    DWORD n = GetPrivateProfileSectionA("FILES", section.data(), static_cast<DWORD>(section.size()), ini.c_str());
    for (const char* p = section.data(); p < section.data() + n && *p; p += std::strlen(p) + 1) {
        std::string line = p;
        std::size_t eq = line.find('=');
        entries.emplace_back(line.substr(0, eq), eq == std::string::npos ? "" : line.substr(eq + 1));
    }
    return entries;
}

Extracted Extract(const std::string& ini, const std::string& archive, const std::string& folder,
                  const farimg_test::TempFolder& out) {
    Extracted result;
    result.count = FARIMG(extract_from_mht)(ini.c_str(), archive.c_str(),
                                            folder.c_str());
    result.files = out.List();
    result.index = IniEntries(ini);
    return result;
}

std::string WriteArchive(const farimg_test::TempFolder& temp, const std::string& name, const std::string& text) {
    std::string path = temp.File(name);
    EXPECT_TRUE(farimg_test::WriteFileBytes(path, Bytes(text.begin(), text.end())));
    return path;
}

void ExpectPageFiles(const char* boundary) {
    farimg_test::TempFolder temp;
    farimg_test::TempFolder out;
    std::string archive = WriteArchive(temp, "page.mht", Archive(boundary, PageParts()));
    std::string ini = temp.File("index.ini");
    Extracted r = Extract(ini, archive, out.Path(), out);

    const std::vector<std::pair<std::string, Bytes>> expected = {
        {"page_0.gif", kGif}, {"page_1.png", kPng}, {"page_2.jpg", kJpg}, {"page_3html", kIndex},
        {"page_4se64", Pattern(4, 5)},
    };
    ASSERT_EQ(static_cast<int>(expected.size()), r.count) << boundary;
    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> index;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        names.push_back(expected[i].first);
        index.emplace_back(std::to_string(i), out.File(expected[i].first));
        EXPECT_EQ(expected[i].second, FileIn(out, expected[i].first)) << boundary << ": " << expected[i].first;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, r.files) << boundary;
    EXPECT_EQ(index, r.index) << boundary;
}

TEST(ExtractFromMht, IeStyleBoundaryWithEquals) { ExpectPageFiles(kIeBoundary); }

// Current browsers' boundaries hold no '=': each body still ends at its boundary.
TEST(ExtractFromMht, BlinkStyleBoundaryWithoutEquals) { ExpectPageFiles(kBlinkBoundary); }

TEST(ExtractFromMht, FolderWithTrailingBackslashGivesTheSamePaths) {
    farimg_test::TempFolder temp;
    farimg_test::TempFolder out;
    std::string archive = WriteArchive(temp, "page.mht", Archive(kIeBoundary, {PageParts()[1]}));
    Extracted plain = Extract(temp.File("a.ini"), archive, out.Path(), out);
    Extracted slashed = Extract(temp.File("b.ini"), archive, out.Path() + "\\", out);
    Extracted doubled = Extract(temp.File("c.ini"), archive, out.Path() + "\\\\", out);
    EXPECT_EQ(1, plain.count);
    EXPECT_EQ(1, slashed.count);
    const std::vector<std::pair<std::string, std::string>> expected = {{"0", out.File("page_0.gif")}};
    EXPECT_EQ(expected, plain.index);
    EXPECT_EQ(expected, slashed.index);
    EXPECT_EQ(expected, doubled.index);
    EXPECT_EQ(std::vector<std::string>{"page_0.gif"}, out.List());
}

TEST(ExtractFromMht, BaseNameIsTheArchiveNameWithoutItsExtension) {
    farimg_test::TempFolder temp;
    farimg_test::TempFolder out;
    std::string archive = WriteArchive(temp, "my.saved page.mhtml", Archive(kIeBoundary, {PageParts()[2]}));
    Extracted r = Extract(temp.File("index.ini"), archive, out.Path(), out);
    EXPECT_EQ(1, r.count);
    EXPECT_EQ(std::vector<std::string>{"my.saved page_0.png"}, r.files);
}

TEST(ExtractFromMht, EmptyBodyGivesAnEmptyFileAndAnEntry) {
    farimg_test::TempFolder temp;
    farimg_test::TempFolder out;
    std::string archive = WriteArchive(temp, "page.mht", Archive(kBlinkBoundary, {Base64Part("image/gif", {}, "e.gif")}));
    Extracted r = Extract(temp.File("index.ini"), archive, out.Path(), out);
    EXPECT_EQ(1, r.count);
    EXPECT_EQ(std::vector<std::string>{"page_0.gif"}, r.files);
    EXPECT_TRUE(farimg_test::FileExists(out.File("page_0.gif")));
    EXPECT_TRUE(FileIn(out, "page_0.gif").empty());
    EXPECT_EQ(1u, r.index.size());
}

// Recognition is textual: quoted-printable text is skipped unless it holds the
// word "base64", and then what follows its next blank line is decoded.
TEST(ExtractFromMht, QuotedPrintableIsSkippedUnlessItSaysBase64) {
    farimg_test::TempFolder temp;
    farimg_test::TempFolder out;
    std::string text =
        Archive(kIeBoundary, {HtmlPart("<p>plain text</p>"), HtmlPart("it says base64 here\r\n\r\nQUJD\r\n")});
    Extracted r = Extract(temp.File("index.ini"), WriteArchive(temp, "page.mht", text), out.Path(), out);
    ASSERT_EQ(1, r.count);
    EXPECT_EQ(std::vector<std::string>{"page_0here"}, r.files);
    EXPECT_EQ(extract_test::Text("ABC"), FileIn(out, "page_0here"));
    EXPECT_EQ(1u, r.index.size());
}

// An archive stored with LF line ends has no CR LF CR LF: nothing is extracted.
TEST(ExtractFromMht, LfOnlyArchiveExtractsNothing) {
    farimg_test::TempFolder temp;
    farimg_test::TempFolder out;
    std::string archive = WriteArchive(temp, "page.mht", Archive(kIeBoundary, PageParts(), "\n"));
    std::string ini = temp.File("index.ini");
    Extracted r = Extract(ini, archive, out.Path(), out);
    EXPECT_EQ(0, r.count);
    EXPECT_TRUE(r.files.empty());
    EXPECT_FALSE(farimg_test::FileExists(ini));
}

struct StopCase {
    const char* name;
    const char* location;  // of the second part; its last four characters name the file
};

// An extension text that a file name cannot hold ends the extraction there: the
// file is neither created nor listed, the parts before it stay.
// Wine 8 differs from Windows on ':': without the library's own check it creates
// a file named "page_1:ads" where NTFS would open the stream "ads" of a file
// "page_1". With the other texts here creation fails under Wine too.
TEST(ExtractFromMht, ExtensionThatNoFileNameCanHoldEndsTheExtraction) {
    const StopCase cases[] = {
        {"alternate data stream", "http://example.test/x:ads"},
        {"question mark", "http://example.test/x?a=1"},
        {"slash", "http://example.test/a/b/"},
        {"backslash", "C:\\pics\\a\\b"},
        {"star", "http://example.test/a*bc"},
        {"quote", "http://example.test/\"abc"},
        {"angle bracket", "http://example.test/<abc"},
        {"bar", "http://example.test/a|bc"},
        {"tab", "http://example.test/a\tbc"},
    };
    for (const StopCase& c : cases) {
        farimg_test::TempFolder temp;
        farimg_test::TempFolder out;
        std::vector<Part> parts = {PageParts()[1], Base64Part("image/png", kPng, c.location), PageParts()[3]};
        std::string ini = temp.File("index.ini");
        Extracted r = Extract(ini, WriteArchive(temp, "page.mht", Archive(kBlinkBoundary, parts)), out.Path(), out);
        EXPECT_EQ(1, r.count) << c.name;
        EXPECT_EQ(std::vector<std::string>{"page_0.gif"}, r.files) << c.name;
        const std::vector<std::pair<std::string, std::string>> expected = {{"0", out.File("page_0.gif")}};
        EXPECT_EQ(expected, r.index) << c.name;
    }
}

// A file that cannot be created ends the extraction, and the index never names it.
TEST(ExtractFromMht, FileThatCannotBeCreatedIsNotListed) {
    farimg_test::TempFolder temp;
    farimg_test::TempFolder out;
    std::string archive = WriteArchive(temp, "page.mht", Archive(kIeBoundary, PageParts()));
    std::string ini = temp.File("index.ini");
    Extracted r = Extract(ini, archive, out.File("no such folder"), out);
    EXPECT_EQ(0, r.count);
    EXPECT_TRUE(r.files.empty());
    EXPECT_FALSE(farimg_test::FileExists(ini));

    // A folder of the name the second file would take: the first file is listed.
    ASSERT_TRUE(CreateDirectoryA(out.File("page_1.png").c_str(), nullptr));
    r = Extract(ini, archive, out.Path(), out);
    EXPECT_EQ(1, r.count);
    const std::vector<std::pair<std::string, std::string>> expected = {{"0", out.File("page_0.gif")}};
    EXPECT_EQ(expected, r.index);
}

// Names whose extension text ends in '.' or ' ', which the file system drops:
// the index lists each file by the name it has on disk, and a part whose name,
// so stored, is that of an earlier part of the extraction is not written over
// it: the extraction ends there, as at a file that cannot be created.
struct TrimmedNameCase {
    const char* name;
    std::vector<std::string> locations;  // of the parts, in order; "" is a part without one
    std::vector<std::string> files;       // on disk and in the index, in part order
};

std::vector<std::string> Numbered(std::size_t count, const std::vector<std::pair<std::size_t, std::string>>& set) {
    std::vector<std::string> locations(count, "http://example.test/p.gif");
    for (const auto& at : set) locations[at.first] = at.second;
    return locations;
}

std::vector<std::string> GifNames(std::size_t count, const std::vector<std::pair<std::size_t, std::string>>& set) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) names.push_back("page_" + std::to_string(i) + ".gif");
    for (const auto& at : set) names[at.first] = at.second;
    return names;
}

const TrimmedNameCase kTrimmedNameCases[] = {
    {"trailing dot", {"http://example.test/logo.gif."}, {"page_0gif"}},
    {"trailing space", {"http://example.test/abc "}, {"page_0abc"}},
    {"dots and spaces", {"http://example.test/a. ."}, {"page_0a"}},
    {"only dots", {"http://example.test/...."}, {"page_0"}},
    {"dot inside is kept", {"http://example.test/a.b.", "http://example.test/x.jpg"}, {"page_0a.b", "page_1.jpg"}},
    {"part 10 would take part 1's file", Numbered(12, {{1, "http://example.test/x.0abc"}, {10, "http://x/abc "}}),
     GifNames(10, {{1, "page_10abc"}})},
    {"in another case", Numbered(11, {{1, "http://example.test/x.0ABC"}, {10, "http://x/abc."}}),
     GifNames(10, {{1, "page_10ABC"}})},
    {"both trimmed", Numbered(11, {{1, "http://example.test/0ab."}, {10, "http://x/ab.."}}),
     GifNames(10, {{1, "page_10ab"}})},
    {"part 12 would take part 1's file", Numbered(13, {{1, "http://example.test/x.2abc"}, {12, "http://x/abc "}}),
     GifNames(12, {{1, "page_12abc"}})},
    {"another name is written", Numbered(11, {{1, "http://example.test/x.0abc"}, {10, "http://x/abd "}}),
     GifNames(11, {{1, "page_10abc"}, {10, "page_10abd"}})},
};

TEST(ExtractFromMht, NamesAsTheFileSystemStoresThem) {
    for (const TrimmedNameCase& c : kTrimmedNameCases) {
        SCOPED_TRACE(c.name);
        farimg_test::TempFolder temp;
        farimg_test::TempFolder out;
        std::vector<Part> parts;
        for (std::size_t i = 0; i < c.locations.size(); ++i)
            parts.push_back(Base64Part("image/gif", Pattern(10 + i, static_cast<unsigned>(i)), c.locations[i].c_str()));
        std::string ini = temp.File("index.ini");
        Extracted r = Extract(ini, WriteArchive(temp, "page.mht", Archive(kBlinkBoundary, parts)), out.Path(), out);
        EXPECT_EQ(static_cast<int>(c.files.size()), r.count);
        std::vector<std::pair<std::string, std::string>> index;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            index.emplace_back(std::to_string(i), out.File(c.files[i]));
            // Each file holds its own part's bytes: none was written over.
            EXPECT_EQ(Pattern(10 + i, static_cast<unsigned>(i)), FileIn(out, c.files[i])) << c.files[i];
        }
        std::vector<std::string> sorted = c.files;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, r.files);
        EXPECT_EQ(index, r.index);
    }
}

// A part whose file the disk has no room for is neither left behind, counted
// nor listed, and the extraction ends there; the thread's last error says why.
TEST(ExtractFromMht, PartTheDiskHasNoRoomForIsNotCounted) {
    farimg_test::NearlyFullDisk disk("extract", 4096);
    FARIMG_NEED_FULL_DISK(disk);
    farimg_test::TempFolder temp;
    const std::vector<Part> parts = {Base64Part("image/gif", Pattern(10, 1), "http://example.test/a.gif"),
                                     Base64Part("image/png", Pattern(3000, 2), "http://example.test/b.png"),
                                     Base64Part("image/gif", Pattern(10, 3), "http://example.test/c.gif")};
    std::string archive = WriteArchive(temp, "page.mht", Archive(kIeBoundary, parts));
    std::string ini = temp.File("index.ini");
    SetLastError(ERROR_SUCCESS);
    int count = FARIMG(extract_from_mht)(ini.c_str(), archive.c_str(), disk.Folder().c_str());
    DWORD error = GetLastError();
    EXPECT_EQ(1, count);
    EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), error);
    EXPECT_EQ(std::vector<std::string>{"page_0.gif"}, farimg_test::ListFolder(disk.Folder()));
    EXPECT_EQ(Pattern(10, 1), farimg_test::ReadFileBytes(disk.File("page_0.gif")));
    const std::vector<std::pair<std::string, std::string>> expected = {{"0", disk.File("page_0.gif")}};
    EXPECT_EQ(expected, IniEntries(ini));
}

// Every part written, but an index the system cannot write (its folder is
// missing): the parts count, and the last error says the index failed.
TEST(ExtractFromMht, IndexTheSystemCannotWriteIsReported) {
    farimg_test::TempFolder temp;
    const std::vector<Part> parts = {Base64Part("image/gif", Pattern(10, 1), "http://example.test/a.gif")};
    std::string archive = WriteArchive(temp, "page.mht", Archive(kIeBoundary, parts));
    std::string ini = temp.File("missing\\index.ini");
    SetLastError(ERROR_SUCCESS);
    int count = FARIMG(extract_from_mht)(ini.c_str(), archive.c_str(), temp.Path().c_str());
    DWORD error = GetLastError();
    EXPECT_EQ(1, count);
    EXPECT_NE(static_cast<DWORD>(ERROR_SUCCESS), error);
    EXPECT_EQ(Pattern(10, 1), farimg_test::ReadFileBytes(temp.File("page_0.gif")));
    EXPECT_FALSE(farimg_test::FileExists(ini));
}

// Folder and name too long for the 256-byte path: the extraction ends, untouched.
TEST(ExtractFromMht, PathTooLongForItsBufferEndsTheExtraction) {
    farimg_test::TempFolder temp;
    std::string text = Archive(kIeBoundary, PageParts());
    std::string archive = temp.File("a.mht");
    ASSERT_TRUE(farimg_test::WriteFileBytes(archive, Bytes(text.begin(), text.end())));
    std::string ini = temp.File("index.ini");
    // Folder, "\a_0.gif" and the terminator: 257 bytes, one more than the buffer.
    std::string folder = temp.Path() + "\\";
    folder += std::string(256 - 1 - 8 - folder.size() + 1, 'f');
    ASSERT_EQ(257u, folder.size() + 8 + 1);
    int count = FARIMG(extract_from_mht)(ini.c_str(), archive.c_str(),
                                         folder.c_str());
    EXPECT_EQ(0, count);
    EXPECT_FALSE(farimg_test::FileExists(ini));
    EXPECT_EQ((std::vector<std::string>{"a.mht"}), temp.List());

    // One character less fits the buffer exactly: every part is written.
    folder.pop_back();
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    count = FARIMG(extract_from_mht)(ini.c_str(), archive.c_str(),
                                     folder.c_str());
    EXPECT_EQ(5, count);
    EXPECT_TRUE(farimg_test::FileExists(folder + "\\a_0.gif"));
}

TEST(ExtractFromMht, ArchiveThatCannotBeOpenedGivesZero) {
    farimg_test::TempFolder temp;
    std::string ini = temp.File("index.ini");
    std::string archive = temp.File("missing.mht");
    EXPECT_EQ(0, FARIMG(extract_from_mht)(ini.c_str(), archive.c_str(),
                                          temp.Path().c_str()));
    EXPECT_TRUE(temp.List().empty());
}

// ---- The index beside what the host had in the INI file ----------------------

// What one profile string write per part, in part order, makes of `initial`
// (absent when null): the index as the host has always found it.
Bytes IndexByStringWrites(const std::string& ini, const std::string* initial,
                          const std::vector<std::pair<std::string, std::string>>& entries) {
    if (initial) {
        EXPECT_TRUE(farimg_test::WriteFileBytes(ini, Bytes(initial->begin(), initial->end())));
    }
    for (const auto& entry : entries)
        WritePrivateProfileStringA("FILES", entry.first.c_str(), entry.second.c_str(), ini.c_str());
    return farimg_test::ReadFileBytes(ini);
}

struct IndexCase {
    const char* name;
    const char* ini;  // the INI file before the extraction, null when absent; '@' stands for the output folder
};

const IndexCase kIndexCases[] = {
    {"absent", nullptr},
    {"empty", ""},
    {"other sections before and after",
     "[Settings]\r\nzoom=2\r\n[FILES]\r\n0=@\\old_0.gif\r\n[Recent]\r\nlast=page.mht\r\n"},
    {"other keys in the section", "[FILES]\r\ntitle=page\r\n2=@\\x.jpg\r\ncount=9\r\n"},
    {"entries of an earlier, longer extraction",
     "[FILES]\r\n0=@\\old_0.gif\r\n1=@\\old_1.gif\r\n2=@\\old_2.gif\r\n3=@\\old_3.gif\r\n4=@\\old_4.gif\r\n"
     "5=@\\old_5.gif\r\n6=@\\old_6.gif\r\n7=@\\old_7.gif\r\n"},
    {"keys written otherwise", "[FILES]\r\n00=a\r\n+1=b\r\n 2 =c\r\n3x=d\r\n4294967296=e\r\n"},
    // Nothing changes: the file is left as it was, blanks and all.
    {"this extraction's entries already there",
     "[Other]\r\n k = v \r\n[FILES]\r\n 0 = @\\page_0.gif\r\n1=@\\page_1.png\r\n2=@\\page_2.jpg\r\n"
     "3=@\\page_3html\r\n4=@\\page_4se64\r\n"},
    {"same values in another case", "[FILES]\r\n0=@\\PAGE_0.GIF\r\n"},
    {"comment in the section", "[FILES]\r\n; listed by the host\r\n0=old\r\n5=kept\r\n"},
    {"comment under a header written otherwise", "[ files ]\r\n  ;c\r\n1=a\r\n"},
    {"line without '='", "[FILES]\r\nnote\r\n0=a\r\n"},
    {"a key twice, the section twice", "[FILES]\r\n1=a\r\n1=b\r\n[FILES]\r\n2=c\r\n"},
    {"LF line ends, name in lower case", "[files]\n3=x\n"},
    {"UTF-8 with characters outside the code page",
     "\xEF\xBB\xBF[FILES]\r\n9=C:\\\xD0\x96.gif\r\n[Other]\r\nk=\xD0\x96\r\n"},
    {"text before the first section, blanks around", "; the host's list\r\n\r\n  [FILES]  \r\n\t0\t=\told\t\r\n"},
};

// The index the extraction leaves equals, byte for byte, what one string write
// per part leaves, whatever the file held, for an extraction that runs to the
// end and for one that stops after its first file.
TEST(ExtractFromMhtIndex, EqualsOneStringWritePerPart) {
    const std::vector<Part> whole = PageParts();
    const std::vector<Part> stopping = {whole[1], Base64Part("image/png", kPng, "http://example.test/x?a=1"),
                                        whole[3]};
    const std::vector<std::pair<const char*, std::vector<std::string>>> archives = {
        {"whole", {"page_0.gif", "page_1.png", "page_2.jpg", "page_3html", "page_4se64"}},
        {"stopping", {"page_0.gif"}},
    };
    for (const IndexCase& c : kIndexCases) {
        for (const auto& archive : archives) {
            farimg_test::TempFolder temp;
            farimg_test::TempFolder out;
            std::string text = Archive(kIeBoundary, std::string(archive.first) == "whole" ? whole : stopping);
            std::string path = WriteArchive(temp, "page.mht", text);
            std::string initial;
            for (const char* p = c.ini ? c.ini : ""; *p; ++p) initial += *p == '@' ? out.Path() : std::string(1, *p);
            std::vector<std::pair<std::string, std::string>> entries;
            for (std::size_t i = 0; i < archive.second.size(); ++i)
                entries.emplace_back(std::to_string(i), out.File(archive.second[i]));
            Bytes expected = IndexByStringWrites(temp.File("reference.ini"), c.ini ? &initial : nullptr, entries);

            std::string ini = temp.File("index.ini");
            if (c.ini) {
                ASSERT_TRUE(farimg_test::WriteFileBytes(ini, Bytes(initial.begin(), initial.end())));
            }
            Extracted r = Extract(ini, path, out.Path(), out);
            EXPECT_EQ(static_cast<int>(archive.second.size()), r.count) << c.name << ", " << archive.first;
            EXPECT_EQ(archive.second, r.files) << c.name << ", " << archive.first;
            Bytes got = farimg_test::ReadFileBytes(ini);
            EXPECT_EQ(std::string(expected.begin(), expected.end()), std::string(got.begin(), got.end()))
                << c.name << ", " << archive.first;
        }
    }
}

// An extraction with nothing to list leaves the INI file as it was.
TEST(ExtractFromMhtIndex, NothingExtractedLeavesTheFileAlone) {
    farimg_test::TempFolder temp;
    farimg_test::TempFolder out;
    const std::string initial = "[ FILES ]\r\n 0 = kept \r\n";
    std::string ini = temp.File("index.ini");
    ASSERT_TRUE(farimg_test::WriteFileBytes(ini, Bytes(initial.begin(), initial.end())));
    std::string archive = WriteArchive(temp, "page.mht", Archive(kIeBoundary, {PageParts()[0]}));
    EXPECT_EQ(0, Extract(ini, archive, out.Path(), out).count);
    EXPECT_EQ(Bytes(initial.begin(), initial.end()), farimg_test::ReadFileBytes(ini));
}

// The merge on its own: what it writes in one go, and when it declines to.
struct MergeCase {
    const char* name;
    std::string existing;  // the section as the profile read gives it, without its final zero byte
    farimg::MhtIndexWrite how;
    std::string merged;  // with its final zero byte
};

TEST(MergeMhtIndex, ReplacesInPlaceAndAppendsTheRest) {
    const std::string z(1, '\0');
    const MergeCase cases[] = {
        {"no section", "", farimg::MhtIndexWrite::Section, "0=a" + z + "1=b" + z + "2=c" + z + z},
        {"replaced in place, others kept, new keys after", "x=1" + z + "1=old" + z + "9=y" + z,
         farimg::MhtIndexWrite::Section, "x=1" + z + "1=b" + z + "9=y" + z + "0=a" + z + "2=c" + z + z},
        {"only the first of a key", "2=p" + z + "2=q" + z, farimg::MhtIndexWrite::Section,
         "2=c" + z + "2=q" + z + "0=a" + z + "1=b" + z + z},
        {"other spellings of a number are other keys", "01=p" + z + "3=q" + z, farimg::MhtIndexWrite::Section,
         "01=p" + z + "3=q" + z + "0=a" + z + "1=b" + z + "2=c" + z + z},
        {"all there already", "2=c" + z + "0=a" + z + "1=b" + z, farimg::MhtIndexWrite::Unchanged, ""},
        {"a value in another case is another value", "0=A" + z + "1=b" + z + "2=c" + z,
         farimg::MhtIndexWrite::Section, "0=a" + z + "1=b" + z + "2=c" + z + z},
        {"a line without '='", "0=a" + z + "note" + z, farimg::MhtIndexWrite::PerEntry, ""},
    };
    farimg::MhtIndex index{};
    ASSERT_TRUE(farimg::AddMhtIndexEntry(&index, 0, "a"));
    ASSERT_TRUE(farimg::AddMhtIndexEntry(&index, 1, "b"));
    ASSERT_TRUE(farimg::AddMhtIndexEntry(&index, 2, "c"));
    EXPECT_EQ(3, index.count);
    EXPECT_EQ("0=a" + z + "1=b" + z + "2=c" + z, std::string(index.text, index.length));
    for (const MergeCase& c : cases) {
        std::string existing = c.existing + z;
        char* merged = nullptr;
        farimg::MhtIndexWrite how = farimg::MergeMhtIndex(c.existing.empty() ? nullptr : existing.data(),
                                                         c.existing.size(), index, &merged);
        EXPECT_EQ(static_cast<int>(c.how), static_cast<int>(how)) << c.name;
        std::string got;
        for (const char* p = merged; p && *p; p += std::strlen(p) + 1) got += std::string(p) + z;
        EXPECT_EQ(c.merged, merged ? got + z : "") << c.name;
        std::free(merged);
    }
    farimg::FreeMhtIndex(&index);
    EXPECT_EQ(nullptr, index.text);
}

TEST(IniMayHideFilesLines, FindsCommentsOfTheSectionAndTextsItCannotRead) {
    const struct {
        const char* name;
        std::string bytes;
        bool hides;
    } cases[] = {
        {"no comment", "[A]\r\na=1\r\n[FILES]\r\n0=x\r\n", false},
        {"comment in another section", "; top\r\n[A]\r\n;c\r\n[FILES]\r\n0=x\r\n[B]\r\n;d\r\n", false},
        {"comment in the section", "[FILES]\r\n0=x\r\n;c\r\n", true},
        {"indented comment, header in lower case with blanks", "[ files ]\n\t ;c\n", true},
        {"comment after a bare CR", "[FILES]\r;c", true},
        {"';' inside a line", "[FILES]\r\n0=a;b\r\n", false},
        {"the section twice", "[FILES]\r\n0=a\r\n[Files]\r\n1=b\r\n", true},
        {"UTF-8 mark", "\xEF\xBB\xBF[A]\r\n", true},
        {"UTF-16", std::string("[\0A\0]\0", 6), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.hides, farimg::IniMayHideFilesLines(c.bytes.data(), c.bytes.size())) << c.name;
}

// ---- Peer check: Python's email package ----------------------------------------

int PeerCount(const std::string& name) {
    Bytes text = farimg_test::ReadFileBytes(extract_test::PeerFile("mht/" + name + "/count"));
    return text.empty() ? -1 : std::stoi(std::string(text.begin(), text.end()));
}

Bytes PeerPayload(const std::string& name, int n) {
    return farimg_test::ReadFileBytes(extract_test::PeerFile("mht/" + name + "/" + std::to_string(n) + ".bin"));
}

// Each file the library writes for an archive, in the order of its index.
std::vector<Bytes> LibraryFiles(const std::string& archive) {
    farimg_test::TempFolder temp;
    std::string ini = temp.File("index.ini");
    int count = FARIMG(extract_from_mht)(ini.c_str(), archive.c_str(),
                                         temp.Path().c_str());
    std::vector<Bytes> files;
    std::vector<std::pair<std::string, std::string>> index = IniEntries(ini);
    EXPECT_EQ(static_cast<std::size_t>(count), index.size()) << archive;
    for (const auto& entry : index) files.push_back(farimg_test::ReadFileBytes(entry.second));
    return files;
}

TEST(ExtractFromMhtPeer, ArchivesBuiltByTheEmailPackage) {
    for (const char* name : {"ie_style", "blink_style", "extensions"}) {
        int peer = PeerCount(name);
        ASSERT_GT(peer, 0) << name;
        std::vector<Bytes> files = LibraryFiles(extract_test::PeerFile(std::string("mht/") + name + ".mht"));
        ASSERT_EQ(static_cast<std::size_t>(peer), files.size()) << name;
        for (int i = 0; i < peer; ++i) EXPECT_EQ(PeerPayload(name, i), files[i]) << name << " part " << i;
    }
}

struct CorpusArchive {
    const char* name;
    int files;  // what the library writes, by the textual rule
};

// The corpus archives. Each file written equals the email package's payload of
// its part. Where the two differ in number, the textual rule says why.
const CorpusArchive kCorpusArchives[] = {
    {"mhtml_rb_root_document.mht", 1},
    {"testim_example.com.mhtml", 0},  // one quoted-printable part only
    {"testim_hn.mhtml", 3},
    // The first "base64" is a data URI in the page's CSS; its next blank line ends
    // in "div>", which no file name can hold, so the extraction ends at once.
    {"testim_wikipedia.mhtml", 0},
    // Stored with LF line ends: no CR LF CR LF, nothing extracted.
    {"mhtml2html_portfolio.mhtml", 0},
    {"openxmlpowertools_PU001-Test001.mht", 0},
    {"mhtml2html_missing_boundary.mhtml", 0},
    {"mhtml2html_unexpected_eof.mhtml", 0},
};

TEST(ExtractFromMhtPeer, CorpusArchives) {
    for (const CorpusArchive& a : kCorpusArchives) {
        std::vector<Bytes> files = LibraryFiles(farimg_test::CorpusFile(std::string("mht/") + a.name));
        ASSERT_EQ(static_cast<std::size_t>(a.files), files.size()) << a.name;
        ASSERT_LE(a.files, PeerCount(a.name)) << a.name;
        for (int i = 0; i < a.files; ++i) EXPECT_EQ(PeerPayload(a.name, i), files[i]) << a.name << " part " << i;
    }
    // The LF archive saved by Word does hold base64 parts: the rule, not their
    // absence, is why nothing comes out of it.
    EXPECT_EQ(8, PeerCount("openxmlpowertools_PU001-Test001.mht"));
}

}  // namespace
