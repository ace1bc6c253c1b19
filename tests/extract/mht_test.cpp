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
    std::string expected;  // as Python's email package decodes the text, unless said otherwise
};

const DecodeCase kDecodeCases[] = {
    {"one group", "TWFu", "Man"},
    {"'=' after three values", "TWE=", "Ma"},
    {"'==' after two values", "TQ==", "M"},
    {"a last group without padding gives its bytes", "TWFuTW", "ManM"},
    {"three values without padding", "TWFuTWE", "ManMa"},
    {"'=' before two values of a group is skipped", "=TWFu", "Man"},
    {"'=' after one value is skipped", "T=WFu", "Man"},
    {"padding that completes a group ends the body", "TQ==TWFu", "M"},
    {"one '=' completes three values", "TWE=TWFu", "Ma"},
    {"padding across a line end", "TQ=\r\n=TWFu", "M"},
    {"padding not completed: the values go on", "TQ=TWFu", std::string("M\x04\xd6\x16", 4)},
    {"line breaks and spaces skipped", "TW\r\nF u\tTW\nFu", "ManMan"},
    {"bytes of 0x80 and above, '_', ':' and '-' skipped", "T\x80W\xff" "F_u:-", "Man"},
    {"a zero byte is skipped", std::string("TW\0Fu", 5), "Man"},
    // Python's package hands back the text undecoded here.
    {"a last group of one value gives nothing", "TWFuT", "Man"},
    {"one value and padding give nothing", "T===", ""},
    {"empty text", "", ""},
    {"all 64 values", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
     std::string("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97\x61\x96\x9b\x71\xd7\x9f"
                 "\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf",
                 48)},
};

TEST(DecodeBase64, DecodesTheBodyAsMailReadersDo) {
    for (const DecodeCase& c : kDecodeCases) {
        // The text is followed by more base64: the decoder reads only its length.
        const std::string text = c.text + "QUJD";
        std::vector<std::uint8_t> out(text.size() + 8, 0xAB);
        std::int32_t count = -1;
        std::uint8_t* end = farimg::DecodeBase64(text.data(), static_cast<std::int32_t>(c.text.size()), out.data(), &count);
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

// Line ends: "\r\n", "\n", or "mixed" (LF and CR LF in turn).
std::string Archive(const std::string& boundary, const std::vector<Part>& parts, const std::string& eol = "\r\n") {
    std::string text = std::string("From: <Saved by a test>\r\nMIME-Version: 1.0\r\n") +
                       "Content-Type: multipart/related; boundary=\"" + boundary + "\"\r\n\r\n";
    for (const Part& part : parts) {
        text += "--" + boundary + "\r\n";
        for (const std::string& header : part.headers) text += header + "\r\n";
        text += "\r\n" + part.body + "\r\n";
    }
    text += "--" + boundary + "--\r\n";
    if (eol != "\r\n") {
        std::string converted;
        bool lf = true;
        for (char c : text) {
            if (c == '\r' && (eol == "\n" || lf)) continue;
            if (c == '\n') lf = !lf;
            converted += c;
        }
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

void ExpectPageFiles(const char* boundary, const std::string& eol) {
    SCOPED_TRACE(eol == "\n" ? "LF" : eol == "mixed" ? "mixed line ends" : "CR LF");
    farimg_test::TempFolder temp;
    farimg_test::TempFolder out;
    std::string archive = WriteArchive(temp, "page.mht", Archive(boundary, PageParts(), eol));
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

// An archive stored with LF line ends, or with both, gives the files of its CR
// LF form, names and all.
const char* const kLineEnds[] = {"\r\n", "\n", "mixed"};

TEST(ExtractFromMht, IeStyleBoundaryWithEquals) {
    for (const char* eol : kLineEnds) ExpectPageFiles(kIeBoundary, eol);
}

// Current browsers' boundaries hold no '=': each body still ends at its boundary.
TEST(ExtractFromMht, BlinkStyleBoundaryWithoutEquals) {
    for (const char* eol : kLineEnds) ExpectPageFiles(kBlinkBoundary, eol);
}

// The last four characters of a header block whose last line is shorter take
// its line end as CR LF, whatever the archive holds ("\nX:a" gives "_X_a").
TEST(ExtractFromMht, ShortLastHeaderLineCountsItsLineEndAsCrLf) {
    for (const char* eol : kLineEnds) {
        SCOPED_TRACE(eol);
        farimg_test::TempFolder temp;
        farimg_test::TempFolder out;
        Part part = Base64Part("image/gif", kGif, nullptr);
        part.headers.push_back("X:a");
        Extracted r = Extract(temp.File("index.ini"), WriteArchive(temp, "page.mht", Archive(kIeBoundary, {part}, eol)),
                              out.Path(), out);
        ASSERT_EQ(1, r.count);
        EXPECT_EQ(std::vector<std::string>{"page_0_X_a"}, r.files);
        EXPECT_EQ(kGif, FileIn(out, "page_0_X_a"));
    }
}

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

// Only a part's Content-Transfer-Encoding field makes it a base64 part: the word
// elsewhere (a page's text, a data: URI in a style sheet, another field) makes
// no file, nor ends the extraction.
TEST(ExtractFromMht, TheWordBase64ElsewhereMakesNoPart) {
    farimg_test::TempFolder temp;
    farimg_test::TempFolder out;
    Part css{{"Content-Type: text/css", "Content-Transfer-Encoding: quoted-printable", "X-Note: base64",
              "Content-Location: http://example.test/a.css"},
             ".a { background: url(data:image/png;base64,QUJD) 0x; }\r\n\r\n.b { }"};
    std::string text = Archive(kIeBoundary, {HtmlPart("<p>plain text</p>"), HtmlPart("it says base64 here\r\n\r\nQUJD\r\n"),
                                             css, PageParts()[1]});
    Extracted r = Extract(temp.File("index.ini"), WriteArchive(temp, "page.mht", text), out.Path(), out);
    ASSERT_EQ(1, r.count);
    EXPECT_EQ(std::vector<std::string>{"page_0.gif"}, r.files);
    EXPECT_EQ(kGif, FileIn(out, "page_0.gif"));
    const std::vector<std::pair<std::string, std::string>> expected = {{"0", out.File("page_0.gif")}};
    EXPECT_EQ(expected, r.index);
}

struct UnsafeNameCase {
    const char* name;
    const char* location;  // of the second part; its last four characters name the file
    const char* file;
};

// An extension text with characters that a file name cannot hold names its part
// with '_' in their place: the path stays in the output folder (':' would name
// an alternate data stream, '\\' and '/' other folders) and the extraction goes
// on. Wine 8 differs from Windows on ':': it would create a file named
// "page_1:ads" where NTFS would open the stream "ads" of a file "page_1".
TEST(ExtractFromMht, ExtensionThatNoFileNameCanHoldIsMadeSafe) {
    const UnsafeNameCase cases[] = {
        {"alternate data stream", "http://example.test/x:ads", "page_1_ads"},
        {"question mark", "http://example.test/x?a=1", "page_1_a=1"},
        {"slash", "http://example.test/a/b/", "page_1a_b_"},
        {"backslash", "C:\\pics\\a\\b", "page_1_a_b"},
        {"star", "http://example.test/a*bc", "page_1a_bc"},
        {"quote", "http://example.test/\"abc", "page_1_abc"},
        {"angle bracket", "http://example.test/<abc", "page_1_abc"},
        {"bar", "http://example.test/a|bc", "page_1a_bc"},
        {"tab", "http://example.test/a\tbc", "page_1a_bc"},
    };
    for (const UnsafeNameCase& c : cases) {
        farimg_test::TempFolder temp;
        farimg_test::TempFolder out;
        std::vector<Part> parts = {PageParts()[1], Base64Part("image/png", kPng, c.location), PageParts()[3]};
        std::string ini = temp.File("index.ini");
        Extracted r = Extract(ini, WriteArchive(temp, "page.mht", Archive(kBlinkBoundary, parts)), out.Path(), out);
        EXPECT_EQ(3, r.count) << c.name;
        std::vector<std::string> files = {"page_0.gif", c.file, "page_2.jpg"};
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"0", out.File(files[0])}, {"1", out.File(files[1])}, {"2", out.File(files[2])}};
        EXPECT_EQ(expected, r.index) << c.name;
        EXPECT_EQ(kPng, FileIn(out, c.file)) << c.name;
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, r.files) << c.name;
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
    // The second part's file cannot be created: a folder has its name.
    const std::vector<Part> stopping = {whole[1], Base64Part("image/png", kPng, "http://example.test/x.png"),
                                        whole[3]};
    const std::vector<std::pair<const char*, std::vector<std::string>>> archives = {
        {"whole", {"page_0.gif", "page_1.png", "page_2.jpg", "page_3html", "page_4se64"}},
        {"stopping", {"page_0.gif"}},
    };
    const char kBlocking[] = "page_1.png";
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
            const bool stops = std::string(archive.first) == "stopping";
            if (stops) {
                ASSERT_TRUE(CreateDirectoryA(out.File(kBlocking).c_str(), nullptr));
            }
            Extracted r = Extract(ini, path, out.Path(), out);
            EXPECT_EQ(static_cast<int>(archive.second.size()), r.count) << c.name << ", " << archive.first;
            std::vector<std::string> present = archive.second;
            if (stops) present.push_back(kBlocking);
            EXPECT_EQ(present, r.files) << c.name << ", " << archive.first;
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

Bytes PeerBytes(const std::string& relative) { return farimg_test::ReadFileBytes(extract_test::PeerFile(relative)); }

int PeerCount(const std::string& folder) {
    Bytes text = PeerBytes(folder + "/count");
    return text.empty() ? -1 : std::stoi(std::string(text.begin(), text.end()));
}

// The peer's extension texts, one line each.
std::vector<std::string> PeerExtensions(const std::string& folder) {
    Bytes text = PeerBytes(folder + "/extensions");
    std::vector<std::string> lines;
    std::string line;
    for (std::uint8_t c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    return lines;
}

// The name the library gives part `number` of an archive named `base` whose
// extension text is `extension`: each character no file name can hold as '_',
// then without the trailing dots and spaces the file system drops.
std::string PartName(const std::string& base, int number, std::string extension) {
    for (char& c : extension)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\\/:*?\"<>|", c)) c = '_';
    while (!extension.empty() && (extension.back() == '.' || extension.back() == ' ')) extension.pop_back();
    return base + "_" + std::to_string(number) + extension;
}

struct Extraction {
    int count = 0;
    std::vector<std::pair<std::string, std::string>> index;
    std::vector<std::string> files;  // in the output folder, sorted
    std::vector<Bytes> bytes;        // of each indexed file, in index order
    std::string folder;
};

Extraction ExtractInto(const farimg_test::TempFolder& out, const farimg_test::TempFolder& temp,
                       const std::string& archive) {
    Extraction e;
    std::string ini = temp.File("index.ini");
    e.count = FARIMG(extract_from_mht)(ini.c_str(), archive.c_str(), out.Path().c_str());
    e.index = IniEntries(ini);
    e.files = out.List();
    for (const auto& entry : e.index) e.bytes.push_back(farimg_test::ReadFileBytes(entry.second));
    e.folder = out.Path();
    return e;
}

struct PeerArchive {
    const char* archive;  // "corpus:NAME" or "peer:NAME.mht"
    const char* peer;     // its folder among the peer's outputs
    int parts;            // the base64 parts the email package finds in it
};

std::string ArchivePath(const std::string& archive) {
    if (archive.rfind("corpus:", 0) == 0) return farimg_test::CorpusFile("mht/" + archive.substr(7));
    return extract_test::PeerFile("mht/" + archive.substr(5));
}

// The archive's file name without its extension, as the library takes it.
std::string BaseName(const std::string& path) {
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    return name.substr(0, name.rfind('.'));
}

#define CORPUS_FORMS(name, n)                                                                          \
    {"corpus:" name, "mht/" name, n}, {"peer:" name ".lf.mht", "mht/" name ".lf", n},                  \
        {"peer:" name ".crlf.mht", "mht/" name ".crlf", n}, {"peer:" name ".mixed.mht", "mht/" name ".mixed", n}

const PeerArchive kPeerArchives[] = {
    // Chrome (Blink), CR LF; LF (a repository's copies), cut or without their
    // first delimiter or with a broken header, where the package finds no part.
    CORPUS_FORMS("testim_hn.mhtml", 3),
    CORPUS_FORMS("testim_wikipedia.mhtml", 11),
    CORPUS_FORMS("testim_example.com.mhtml", 0),
    CORPUS_FORMS("mhtml2html_portfolio.mhtml", 0),
    CORPUS_FORMS("mhtml2html_missing_boundary.mhtml", 0),
    CORPUS_FORMS("mhtml2html_unexpected_eof.mhtml", 0),
    // Word's single-file web page, LF.
    CORPUS_FORMS("openxmlpowertools_PU001-Test001.mht", 8),
    // A Firefox add-on's archive, CR LF.
    CORPUS_FORMS("mhtml_rb_root_document.mht", 1),
    // Cut inside the last part: no closing delimiter.
    {"peer:testim_hn.mhtml.cut.mht", "mht/testim_hn.mhtml.cut", 3},
    {"peer:testim_wikipedia.mhtml.cut.mht", "mht/testim_wikipedia.mhtml.cut", 11},
    // Written as Internet Explorer and Edge write them; Chrome with data: URIs
    // in its style sheet and "base64" in its text (and locations whose last
    // characters no file name can hold); folded fields in any case; nested
    // multiparts.
    {"peer:edge_ie.mht", "mht/edge_ie", 4},
    {"peer:chrome_data_uri.mht", "mht/chrome_data_uri", 5},
    {"peer:folded_fields.mht", "mht/folded_fields", 3},
    {"peer:nested_alternative.mht", "mht/nested_alternative", 2},
    // A message that is one part; a forwarded message inside a part, a comment
    // after the encoding, a field given twice, odd delimiter lines; a multipart
    // whose first delimiter closes it.
    {"peer:single_part.mht", "mht/single_part", 1},
    {"peer:odd_structure.mht", "mht/odd_structure", 3},
    {"peer:closing_delimiter_first.mht", "mht/closing_delimiter_first", 1},
    // Built by the email package (its boundary of a long line in RFC 2231 pieces).
    {"peer:ie_style.mht", "mht/ie_style", 3},
    {"peer:blink_style.mht", "mht/blink_style", 3},
    {"peer:extensions.mht", "mht/extensions", 2},
};

// The files are the base64 parts the email package decodes, byte for byte and
// in order, each named by the last four characters of its header block.
void ExpectThePackagesParts(const PeerArchive& a) {
    {
        SCOPED_TRACE(a.archive);
        ASSERT_EQ(a.parts, PeerCount(a.peer));
        const std::vector<std::string> extensions = PeerExtensions(a.peer);
        ASSERT_EQ(static_cast<std::size_t>(a.parts), extensions.size());
        farimg_test::TempFolder out;
        farimg_test::TempFolder temp;
        const std::string archive = ArchivePath(a.archive);
        Extraction e = ExtractInto(out, temp, archive);
        ASSERT_EQ(a.parts, e.count);
        ASSERT_EQ(static_cast<std::size_t>(a.parts), e.index.size());
        std::vector<std::string> names;
        for (int i = 0; i < a.parts; ++i) {
            const auto& entry = e.index[static_cast<std::size_t>(i)];
            EXPECT_EQ(std::to_string(i), entry.first);
            ASSERT_GT(entry.second.size(), e.folder.size() + 1);
            const std::string name = entry.second.substr(e.folder.size() + 1);
            EXPECT_EQ(e.folder + "\\" + name, entry.second);
            // Where the package's last header line holds four characters.
            if (!extensions[static_cast<std::size_t>(i)].empty()) {
                EXPECT_EQ(PartName(BaseName(archive), i, extensions[static_cast<std::size_t>(i)]), name);
            }
            names.push_back(name);
            EXPECT_EQ(PeerBytes(std::string(a.peer) + "/" + std::to_string(i) + ".bin"), e.bytes[static_cast<std::size_t>(i)])
                << "part " << i;
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, e.files);
    }
}

TEST(ExtractFromMhtPeer, FilesAreTheBase64PartsOfTheEmailPackage) {
    for (const PeerArchive& a : kPeerArchives) ExpectThePackagesParts(a);
}

// Where the library's earlier, textual rule (every "base64" followed by CR LF
// CR LF) read an archive right, the extraction is as it was: the same names,
// index and bytes.
TEST(ExtractFromMhtPeer, AsTheEarlierRuleWhereItReadsRight) {
    const struct {
        const char* archive;
        const char* name;
    } kArchives[] = {
        {"corpus:testim_hn.mhtml", "testim_hn.mhtml"},
        {"corpus:mhtml_rb_root_document.mht", "mhtml_rb_root_document.mht"},
        {"peer:edge_ie.mht", "edge_ie"},
        {"peer:nested_alternative.mht", "nested_alternative"},
        {"peer:ie_style.mht", "ie_style"},
        {"peer:blink_style.mht", "blink_style"},
        {"peer:extensions.mht", "extensions"},
    };
    for (const auto& a : kArchives) {
        SCOPED_TRACE(a.archive);
        const std::string old = std::string("mht-old/") + a.name;
        const std::string peer = std::string("mht/") + a.name;
        // The earlier rule read it right: its files are the package's parts.
        const int count = PeerCount(old);
        ASSERT_GT(count, 0);
        ASSERT_EQ(PeerCount(peer), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(PeerBytes(peer + "/" + std::to_string(i) + ".bin"), PeerBytes(old + "/" + std::to_string(i) + ".bin"));

        farimg_test::TempFolder out;
        farimg_test::TempFolder temp;
        const std::string archive = ArchivePath(a.archive);
        Extraction e = ExtractInto(out, temp, archive);
        ASSERT_EQ(count, e.count);
        const std::vector<std::string> extensions = PeerExtensions(old);
        std::vector<std::pair<std::string, std::string>> index;
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            // The earlier rule's names: "%s\%s_%d%s", its extension text unchanged.
            names.push_back(BaseName(archive) + "_" + std::to_string(i) + extensions[static_cast<std::size_t>(i)]);
            index.emplace_back(std::to_string(i), out.File(names.back()));
            EXPECT_EQ(PeerBytes(old + "/" + std::to_string(i) + ".bin"), e.bytes[static_cast<std::size_t>(i)]) << i;
        }
        EXPECT_EQ(index, e.index);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, e.files);
    }
}

}  // namespace
