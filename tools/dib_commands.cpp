// DIB commands: info, resave, palette. Each describes the picture with the
// library's own description of a DIB's layout before the library reads it.
#include <cstdio>
#include <string>
#include <vector>

#include "host.h"
#include "json.h"

namespace host {

const char* LoadedBmpRefusal(const LoadedBmp& bmp, char* text, std::size_t size) {
    const farimg::BmpFileLayout& f = bmp.file;
    switch (bmp.why) {
        case farimg::DibRefusal::kTruncated:
        case farimg::DibRefusal::kPixelsCut: {
            // The bytes the header describes, from where the file puts the pixels.
            farimg::DibLayout trusted{};
            if (farimg::DescribeDib(LockedDib(bmp.handle).Bytes(), static_cast<std::size_t>(-1), &trusted) !=
                farimg::DibRefusal::kNone)
                break;
            std::uint64_t start = trusted.bitsOffset;
            if (bmp.why == farimg::DibRefusal::kPixelsCut) start = f.offBits - 14u;
            std::snprintf(text, size, "truncated: the picture needs %llu bytes after the file header, the file has %lu",
                          static_cast<unsigned long long>(start + trusted.imageSize),
                          static_cast<unsigned long>(bmp.fileBytes - 14));
            return text;
        }
        case farimg::DibRefusal::kOffBitsInside:
            std::snprintf(text, size, "%s: offset %lu, the colour table ends at %lu",
                          farimg::DibRefusalText(bmp.why), static_cast<unsigned long>(f.offBits),
                          static_cast<unsigned long>(14 + f.dib.bitsOffset));
            return text;
        case farimg::DibRefusal::kOffBitsBeyond:
            std::snprintf(text, size, "%s: offset %lu, the file has %lu bytes", farimg::DibRefusalText(bmp.why),
                          static_cast<unsigned long>(f.offBits), static_cast<unsigned long>(bmp.fileBytes));
            return text;
        default:
            break;
    }
    return farimg::DibRefusalText(bmp.why);
}

bool DescribeLoadedDib(const char* name, const LoadedBmp& bmp, farimg::DibLayout* layout) {
    if (bmp.why == farimg::DibRefusal::kNone) {
        *layout = bmp.file.dib;
        return true;
    }
    char text[200];
    Fail("%s: %s", name, LoadedBmpRefusal(bmp, text, sizeof text));
    return false;
}

bool DescribeLoadedTable(const char* name, const LoadedBmp& bmp, farimg::DibLayout* layout) {
    farimg::DibRefusal why =
        farimg::DescribeDibTable(LockedDib(bmp.handle).Bytes(), static_cast<std::size_t>(-1), layout);
    if (why == farimg::DibRefusal::kNone) return true;
    Fail("%s: %s", name, farimg::DibRefusalText(why));
    return false;
}

namespace {

const char* CompressionName(std::uint32_t c) {
    switch (c) {
        case BI_RGB: return "BI_RGB";
        case BI_RLE8: return "BI_RLE8";
        case BI_RLE4: return "BI_RLE4";
        case BI_BITFIELDS: return "BI_BITFIELDS";
        case BI_JPEG: return "BI_JPEG";
        case BI_PNG: return "BI_PNG";
        default: return "other";
    }
}

const char* HeaderName(std::uint32_t size) {
    switch (size) {
        case 12: return " (core header)";
        case 108: return " (V4 header)";
        case 124: return " (V5 header)";
        default: return "";
    }
}

// The name of the header structure of each size the system reads.
const char* HeaderStructure(std::uint32_t size) {
    switch (size) {
        case 12: return "BITMAPCOREHEADER";
        case 40: return "BITMAPINFOHEADER";
        case 52: return "BITMAPV2INFOHEADER";
        case 56: return "BITMAPV3INFOHEADER";
        case 108: return "BITMAPV4HEADER";
        default: return "BITMAPV5HEADER";
    }
}

// The format as identify names it: BMP2 for a core header, BMP3 for a 40-byte
// one, BMP for the larger ones.
const char* FormatName(std::uint32_t headerSize) {
    return headerSize == 12 ? "BMP2" : headerSize == 40 ? "BMP3" : "BMP";
}

// How `info` prints each file: the fields a line each (after a blank line from
// the second file on), one JSON object a line, or one line as identify prints.
enum class InfoForm { kText, kJson, kBrief };

// What `info` says of a file whose header it reads.
struct InfoFields {
    farimg::DibLayout layout{};
    std::uint32_t sizeImage = 0;
    unsigned colours = 0;
    unsigned paletteBytes = 0;
    unsigned long pixelOffset = 0;
    std::vector<std::string> problems;
    const char* refused = nullptr;  // why the library refuses the picture, or null
};

void PrintText(const char* name, const LoadedBmp& bmp, const InfoFields& f) {
    const farimg::DibLayout& layout = f.layout;
    Print("file:           %s\n", name);
    Print("header size:    %lu%s\n", static_cast<unsigned long>(layout.headerSize), HeaderName(layout.headerSize));
    Print("width:          %ld\n", static_cast<long>(layout.width));
    Print("height:         %ld%s\n", static_cast<long>(layout.height), layout.height < 0 ? " (top-down)" : "");
    Print("bit count:      %u\n", layout.bitCount);
    if (!layout.core) {
        Print("compression:    %lu (%s)\n", static_cast<unsigned long>(layout.compression),
                    CompressionName(layout.compression));
        Print("image size:     %lu\n", static_cast<unsigned long>(f.sizeImage));
    }
    if (layout.maskBytes) Print("masks:          %lu bytes after the header\n", static_cast<unsigned long>(layout.maskBytes));
    Print("colours:        %u\n", f.colours);
    Print("palette size:   %u\n", f.paletteBytes);
    Print("pixel offset:   %lu (in the file: %lu)\n", f.pixelOffset, static_cast<unsigned long>(bmp.fileOffBits));
    if (bmp.file.gap)
        Print("gap:            %lu bytes between the colour table and the pixels, skipped\n",
                    static_cast<unsigned long>(bmp.file.gap));
    for (const std::string& problem : f.problems) Print("problem:        %s\n", problem.c_str());
    if (!f.refused)
        Print("layout:         %llu bytes, all in the file\n", static_cast<unsigned long long>(bmp.file.dib.totalBytes));
    else
        Print("layout:         refused: %s\n", f.refused);
}

// The same fields as the text form, under the names of its lines; a core
// header, which has no compression or image size, gives null for them.
void PrintJson(const char* name, const LoadedBmp& bmp, const InfoFields& f) {
    const farimg::DibLayout& layout = f.layout;
    JsonObject json;
    json.Text("file", name)
        .Unsigned("header_size", layout.headerSize)
        .Text("header", HeaderStructure(layout.headerSize))
        .Number("width", layout.width)
        .Number("height", layout.height)
        .Boolean("top_down", layout.height < 0)
        .Unsigned("bit_count", layout.bitCount);
    if (layout.core) {
        json.Null("compression").Null("compression_name").Null("image_size");
    } else {
        json.Unsigned("compression", layout.compression)
            .Text("compression_name", CompressionName(layout.compression))
            .Unsigned("image_size", f.sizeImage);
    }
    std::string problems = "[";
    for (const std::string& problem : f.problems) problems += (problems.size() > 1 ? ", " : "") + JsonString(problem);
    problems += "]";
    json.Unsigned("mask_bytes", layout.maskBytes)
        .Unsigned("colours", f.colours)
        .Unsigned("palette_size", f.paletteBytes)
        .Unsigned("pixel_offset", f.pixelOffset)
        .Unsigned("file_offset", bmp.fileOffBits)
        .Unsigned("gap", bmp.file.gap)
        .Raw("problems", problems);
    if (f.refused)
        json.Null("layout_bytes").Text("refused", f.refused);
    else
        json.Unsigned("layout_bytes", bmp.file.dib.totalBytes).Null("refused");
    json.Print();
}

// "FILE BMP3 48x32 8-bit BI_RLE8 256c 1426B": the file, its format, width x
// height, bit count, compression (a core header's pixels are BI_RGB), the
// colours of its table when it has one, and the file's size.
void PrintBrief(const char* name, const LoadedBmp& bmp, const InfoFields& f) {
    const farimg::DibLayout& layout = f.layout;
    const long long height = layout.height < 0 ? -static_cast<long long>(layout.height) : layout.height;
    Print("%s %s %ldx%lld %u-bit %s", name, FormatName(layout.headerSize), static_cast<long>(layout.width), height,
                layout.bitCount, layout.core ? "BI_RGB" : CompressionName(layout.compression));
    if (f.colours) Print(" %uc", f.colours);
    Print(" %luB\n", static_cast<unsigned long>(bmp.fileBytes));
}

// The fields of the header, then whether the library reads the picture. A file
// the library refuses, or whose header says what cannot be right (sizes past the
// file's end, more colours than the bit count indexes), fails with one line
// that says why.
int InfoOne(const char* name, InfoForm form) {
    auto dibNumColors = FARIMG(DIBNumColors);
    auto paletteSize = FARIMG(PaletteSize);
    auto findDibBits = FARIMG(FindDIBBits);
    LoadedBmp bmp;
    if (!dibNumColors || !paletteSize || !findDibBits || !LoadBmp(name, &bmp)) return kExitFailed;

    InfoFields f;
    // The fields are those of the header alone; whether the library reads the
    // whole picture is said after them.
    if (!DescribeLoadedTable(name, bmp, &f.layout)) return kExitFailed;
    const farimg::BmpFileLayout& file = bmp.file;
    {
        LockedDib dib(bmp.handle);
        f.sizeImage = f.layout.core ? 0 : U32(dib.Bytes() + 20);
        f.colours = dibNumColors(dib.Dib());
        f.paletteBytes = paletteSize(dib.Dib());
        f.pixelOffset = static_cast<unsigned long>(findDibBits(dib.Dib()) - dib.Dib());
    }

    // What cannot be right, each on a line of its own; the first also on the
    // standard error stream, unless the library refuses the picture.
    char text[200];
    if (file.coloursBeyondDepth) {
        std::snprintf(text, sizeof text, "biClrUsed %lu: more colours than %u bits index (the first %lu are read)",
                      static_cast<unsigned long>(file.clrUsed), f.layout.bitCount,
                      static_cast<unsigned long>(f.layout.colours));
        f.problems.push_back(text);
    }
    if (file.sizeBeyondFile) {
        std::snprintf(text, sizeof text, "sizes beyond the file: bfSize %lu, biSizeImage %lu, the file has %lu bytes",
                      static_cast<unsigned long>(file.fileSize), static_cast<unsigned long>(f.sizeImage),
                      static_cast<unsigned long>(bmp.fileBytes));
        f.problems.push_back(text);
    }
    char refusal[200];
    if (bmp.why != farimg::DibRefusal::kNone) f.refused = LoadedBmpRefusal(bmp, refusal, sizeof refusal);

    switch (form) {
        case InfoForm::kText: PrintText(name, bmp, f); break;
        case InfoForm::kJson: PrintJson(name, bmp, f); break;
        case InfoForm::kBrief: PrintBrief(name, bmp, f); break;
    }
    const char* first = f.refused ? f.refused : f.problems.empty() ? nullptr : f.problems.front().c_str();
    if (!first) return kExitDone;
    std::fflush(stdout);
    Fail("%s: %s", name, first);
    return kExitFailed;
}

// Several files: each result with its file's name; the status is 1 when any
// failed.
int Info(const Arguments& arguments) {
    const bool json = arguments.Has("--json"), brief = arguments.Has("--brief");
    if (json && brief) return BadUsage("info", "--json and --brief go separately");
    const InfoForm form = json ? InfoForm::kJson : brief ? InfoForm::kBrief : InfoForm::kText;
    int status = kExitDone;
    for (std::size_t i = 0; i < arguments.operands.size(); ++i) {
        if (i && form == InfoForm::kText) Print("\n");
        std::fflush(stdout);
        if (InfoOne(arguments.operands[i], form) != kExitDone) status = kExitFailed;
        std::fflush(stderr);
    }
    return status;
}

// What resave writes is what SaveDIB writes of the DIB as read: the header as
// the file has it (a V4 or V5 header stays one, with its masks, alpha mask and
// colour space, so that a reader that shows the file shows the copy alike; a
// 40-byte bit-field header keeps its three masks after it), the table, and the
// pixels right after it: a gap before them in the file is not copied.
int Resave(const Arguments& arguments) {
    const char* in = arguments.operands[0];
    const char* out = arguments.operands[1];
    if (RefuseSameFile(in, out)) return kExitFailed;
    auto saveDib = FARIMG(SaveDIB);
    LoadedBmp bmp;
    farimg::DibLayout layout{};
    if (!saveDib || !LoadBmp(in, &bmp)) return kExitFailed;
    if (U32(LockedDib(bmp.handle).Bytes()) == farimg::kCoreHeaderSize) {
        Fail("%s: only pictures with a 40-byte header (or a larger information header) can be saved", in);
        return kExitFailed;
    }
    if (!DescribeLoadedDib(in, bmp, &layout)) return kExitFailed;
    // What the writer would refuse (a colour profile it cannot carry) is said
    // before it is asked.
    farimg::BmpFilePlan plan;
    farimg::DibRefusal why = farimg::PlanBmpFile(LockedDib(bmp.handle).Bytes(), bmp.dibBytes, &plan);
    if (why != farimg::DibRefusal::kNone) {
        Fail("%s: %s", in, farimg::DibRefusalText(why));
        return kExitFailed;
    }
    const char* outName = NameForLibrary(out, NameUse::kNew);
    WORD status = outName ? saveDib(bmp.handle, outName) : 4;
    if (status != 0) {
        ReportNotWritten(out, status);
        return kExitFailed;
    }
    Print("saved %s as %s: %llu bytes\n", in, out, static_cast<unsigned long long>(14 + layout.totalBytes));
    return kExitDone;
}

int Palette(const Arguments& arguments) {
    const char* in = arguments.operands[0];
    const char* out = arguments.operands[1];
    if (RefuseSameFile(in, out)) return kExitFailed;
    auto writeDibPalette = FARIMG(WriteDIBPalette);
    LoadedBmp bmp;
    if (!writeDibPalette || !LoadBmp(in, &bmp)) return kExitFailed;

    // Only the header and the colour table are read.
    farimg::DibLayout layout{};
    if (!DescribeLoadedTable(in, bmp, &layout)) return kExitFailed;
    if (layout.bitsOffset > bmp.fileBytes - 14u) {
        Fail("%s: truncated: %lu colours need %lu bytes after the file header, the file has %lu", in,
             static_cast<unsigned long>(layout.colours), static_cast<unsigned long>(layout.bitsOffset),
             static_cast<unsigned long>(bmp.fileBytes - 14u));
        return kExitFailed;
    }
    // A table is written whatever the file holds after it, but not one whose
    // meaning the header leaves open (a bit count or compression the format
    // does not have) or that the pixels overlap (bfOffBits inside it).
    if (bmp.why == farimg::DibRefusal::kFormat || bmp.why == farimg::DibRefusal::kOffBitsInside) {
        char text[200];
        Fail("%s: %s", in, LoadedBmpRefusal(bmp, text, sizeof text));
        return kExitFailed;
    }
    // A picture of more than 8 bits a pixel may hold no table (the writer
    // would make a palette of no colours).
    if (layout.colours == 0) {
        Fail("%s: no colour table (a %u-bit picture that holds none): no palette written", in, layout.bitCount);
        return kExitFailed;
    }
    const char* outName = NameForLibrary(out, NameUse::kNew);
    if (outName) {
        SetLastError(ERROR_SUCCESS);
        writeDibPalette(bmp.handle, outName);
    }
    // WriteDIBPalette reports nothing: the last error and the file it leaves tell.
    DWORD error = GetLastError();
    WIN32_FILE_ATTRIBUTE_DATA written;
    std::uint32_t expected = 28 + 4u * layout.colours;
    if (error != ERROR_SUCCESS || !outName || !GetFileAttributesExA(outName, GetFileExInfoStandard, &written) ||
        written.nFileSizeHigh != 0 || written.nFileSizeLow != expected) {
        if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
        Fail("%s: not written: %s", out, ErrorText(error, out).c_str());
        return kExitFailed;
    }
    Print("wrote the %lu colours of %s to %s: %lu bytes\n", static_cast<unsigned long>(layout.colours), in, out,
                static_cast<unsigned long>(expected));
    return kExitDone;
}

const Option kInfoOptions[] = {
    {"--json", nullptr, "one JSON object a file, a line each", false},
    {"--brief", nullptr, "one line a file, as identify prints", false},
    {nullptr, nullptr, nullptr, false},
};

}  // namespace

const Command kDibCommands[] = {
    {"info", "FILE.bmp...", 1, kAnyNumber, Info, "header fields as the library computes them", kInfoOptions},
    {"resave", "IN.bmp OUT.bmp", 2, 2, Resave, "writes IN again through SaveDIB", nullptr},
    {"palette", "IN.bmp OUT.pal", 2, 2, Palette, "writes IN's colour table as a RIFF palette", nullptr},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

}  // namespace host
