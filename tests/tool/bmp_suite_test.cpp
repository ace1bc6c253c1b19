// farimg.exe on BMP files as writers make them (every depth, RLE with deltas and
// skips, bit fields, V4 and V5 headers, OS/2 core headers, top-down rows, short
// colour tables, gaps before the pixels, cut files, headers that cannot be
// right), against ImageMagick's reading of the same files. make_bmp_suite.py
// writes the files and ImageMagick's pixels at build time; here farimg info,
// resave, convert and palette run on each, and every picture farimg writes is
// drawn back by the system (its header, table and the pixels at bfOffBits) and compared
// pixel for pixel with ImageMagick's, where the format defines the pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/bmp_suite.h"
#include "support/files.h"
#include "support/gdi.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::BmpSuiteCase;
using farimg_test::Bytes;
using farimg_test::kBmpSuite;
using farimg_test::Outcome;
using farimg_test::ExpectImageMagicksPicture;
using farimg_test::ReadReference;
using farimg_test::Reference;
using farimg_test::SuiteFile;
using farimg_test::TableOffset;
using farimg_test::ProcessResult;
using farimg_test::ReadFileBytes;
using farimg_test::TempFolder;
using farimg_test::U16At;
using farimg_test::U32At;

ProcessResult Farimg(const std::vector<std::string>& arguments) {
    ProcessResult r = farimg_test::RunProgram("farimg.exe", arguments);
    EXPECT_TRUE(r.started) << "farimg.exe did not start";
    return r;
}

// The refusal's words in the one error line, and no output file.
void ExpectRefused(const ProcessResult& r, const char* says, const std::string& out, const std::string& what) {
    EXPECT_EQ(1u, r.exitCode) << what << ": " << r.out;
    EXPECT_NE(std::string::npos, r.err.find(says)) << what << ": said\n" << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << what << ": " << r.err;
    EXPECT_FALSE(farimg_test::FileExists(out)) << what;
}

TEST(BmpSuite, ImageMagickReadsWhatTheTableSays) {
    for (const BmpSuiteCase& c : kBmpSuite) {
        Reference ref;
        EXPECT_EQ(c.peerReads, ReadReference(c, &ref)) << c.name;
    }
}

TEST(BmpSuite, InfoSaysWhatCannotBeRight) {
    for (const BmpSuiteCase& c : kBmpSuite) {
        SCOPED_TRACE(c.name);
        ProcessResult r = Farimg({"info", SuiteFile(std::string(c.name) + ".bmp")});
        EXPECT_EQ(c.infoExit, r.exitCode) << r.out << r.err;
        if (c.infoExit == 0) {
            EXPECT_EQ("", r.err);
        } else {
            EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        }
        if (c.infoSays) {
            EXPECT_NE(std::string::npos, (r.out + r.err).find(c.infoSays)) << "lacks '" << c.infoSays << "':\n"
                                                                           << r.out << r.err;
        }
    }
}

TEST(BmpSuite, ResaveShowsImageMagicksPicture) {
    TempFolder temp;
    for (const BmpSuiteCase& c : kBmpSuite) {
        SCOPED_TRACE(c.name);
        const std::string in = SuiteFile(std::string(c.name) + ".bmp");
        const std::string out = temp.File(std::string(c.name) + ".bmp");
        ProcessResult r = Farimg({"resave", in, out});
        if (c.resave == Outcome::Refused) {
            ExpectRefused(r, c.resaveSays, out, "resave");
            continue;
        }
        ASSERT_EQ(0u, r.exitCode) << r.err;
        const Bytes source = ReadFileBytes(in), written = ReadFileBytes(out);
        ASSERT_GE(written.size(), 14u + 40);
        // The header as the file has it (a V4 or V5 header stays one), its
        // image size and colour count aside; the pixels right after the table.
        const std::uint32_t headerSize = U32At(source, 14);
        ASSERT_EQ(headerSize, U32At(written, 14));
        for (std::uint32_t i = 0; i < headerSize; ++i) {
            if ((i >= 20 && i < 24) || (i >= 32 && i < 36)) continue;
            ASSERT_EQ(source[14 + i], written[14 + i]) << "header byte " << i;
        }
        const std::uint16_t bits = U16At(source, 28);
        const std::uint32_t used = U32At(written, 46);
        const std::uint32_t entries = bits > 8 ? used : used == 0 ? 1u << bits : used;
        EXPECT_EQ(TableOffset(source) + 4 * entries, U32At(written, 10));
        EXPECT_EQ(written.size(), U32At(written, 2));
        ExpectImageMagicksPicture(c, out);
    }
}

TEST(BmpSuite, ConvertShowsImageMagicksPicture) {
    TempFolder temp;
    for (const BmpSuiteCase& c : kBmpSuite) {
        SCOPED_TRACE(c.name);
        const std::string in = SuiteFile(std::string(c.name) + ".bmp");
        // At 24 bits every picture; an indexed one also at 8 bits with its own table.
        const Bytes file = ReadFileBytes(in);
        const std::uint16_t bits = U16At(file, U32At(file, 14) == 12 ? 24 : 28);
        std::vector<const char*> depths = {"24"};
        if (c.convert == Outcome::Written && bits <= 8) depths.push_back("8");
        for (const char* depth : depths) {
            SCOPED_TRACE(std::string("--bits ") + depth);
            const std::string out = temp.File(std::string(c.name) + "_" + depth + ".bmp");
            ProcessResult r = Farimg({"convert", in, out, "--bits", depth});
            if (c.convert == Outcome::Refused) {
                ExpectRefused(r, c.convertSays, out, "convert");
                continue;
            }
            ASSERT_EQ(0u, r.exitCode) << r.err;
            ExpectImageMagicksPicture(c, out);
        }
    }
}

TEST(BmpSuite, PaletteWritesTheTableAsRead) {
    TempFolder temp;
    for (const BmpSuiteCase& c : kBmpSuite) {
        SCOPED_TRACE(c.name);
        const std::string in = SuiteFile(std::string(c.name) + ".bmp");
        const std::string out = temp.File(std::string(c.name) + ".pal");
        ProcessResult r = Farimg({"palette", in, out});
        // Refused, or no colour table to write.
        if (c.paletteEntries <= 0) {
            EXPECT_EQ(1u, r.exitCode) << r.out;
            EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
            EXPECT_FALSE(farimg_test::FileExists(out));
            continue;
        }
        ASSERT_EQ(0u, r.exitCode) << r.err;
        const Bytes pal = ReadFileBytes(out);
        ASSERT_EQ(28u + 4 * c.paletteEntries, pal.size());
        // Each entry as the file's table holds it, after the whole header (and
        // the masks of a 40-byte bit-field header); 3-byte entries after a core
        // header.
        const Bytes source = ReadFileBytes(in);
        const std::uint32_t entry = U32At(source, 14) == 12 ? 3 : 4;
        for (int i = 0; i < c.paletteEntries; ++i) {
            const std::size_t at = TableOffset(source) + entry * i;
            EXPECT_EQ((Bytes{source[at + 2], source[at + 1], source[at], 0}),
                      Bytes(pal.begin() + 24 + 4 * i, pal.begin() + 28 + 4 * i))
                << "entry " << i;
        }
    }
}

}  // namespace
