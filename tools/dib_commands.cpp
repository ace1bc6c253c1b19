// DIB commands: info, resave, palette. Each describes the picture with the
// library's own description of a DIB's layout before the library reads it.
#include <cstdio>

#include "host.h"

namespace host {

const char* LoadedBmpRefusal(const LoadedBmp& bmp, char* text, std::size_t size) {
    const farimg::BmpFileLayout& f = bmp.file;
    switch (bmp.why) {
        case farimg::DibRefusal::kTruncated:
        case farimg::DibRefusal::kPixelsCut: {
            // The bytes the header describes, from where the file puts the pixels.
            farimg::DibLayout trusted{};
            auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(bmp.handle));
            farimg::DibRefusal headerWhy = farimg::DescribeDib(bytes, static_cast<std::size_t>(-1), &trusted);
            GlobalUnlock(bmp.handle);
            if (headerWhy != farimg::DibRefusal::kNone) break;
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

// The fields of the header, then whether the library reads the picture. A file
// the library refuses, or whose header says what cannot be right (sizes past the
// file's end, more colours than the bit count indexes), fails with one line
// that says why.
int InfoOne(const char* name) {
    auto dibNumColors = FARIMG(DIBNumColors);
    auto paletteSize = FARIMG(PaletteSize);
    auto findDibBits = FARIMG(FindDIBBits);
    LoadedBmp bmp;
    if (!dibNumColors || !paletteSize || !findDibBits || !LoadBmp(name, &bmp)) return kExitFailed;

    auto* dib = static_cast<LPSTR>(GlobalLock(bmp.handle));
    auto* bytes = reinterpret_cast<const std::uint8_t*>(dib);
    farimg::DibLayout layout{};
    // The fields are those of the header alone; whether the library reads the
    // whole picture is said after them.
    farimg::DibRefusal why = farimg::DescribeDibTable(bytes, static_cast<std::size_t>(-1), &layout);
    if (why != farimg::DibRefusal::kNone) {
        GlobalUnlock(bmp.handle);
        Fail("%s: %s", name, farimg::DibRefusalText(why));
        return kExitFailed;
    }
    const farimg::BmpFileLayout& file = bmp.file;
    const std::uint32_t sizeImage = layout.core ? 0 : U32(bytes + 20);

    Print("file:           %s\n", name);
    Print("header size:    %lu%s\n", static_cast<unsigned long>(layout.headerSize), HeaderName(layout.headerSize));
    Print("width:          %ld\n", static_cast<long>(layout.width));
    Print("height:         %ld%s\n", static_cast<long>(layout.height), layout.height < 0 ? " (top-down)" : "");
    Print("bit count:      %u\n", layout.bitCount);
    if (!layout.core) {
        Print("compression:    %lu (%s)\n", static_cast<unsigned long>(layout.compression),
                    CompressionName(layout.compression));
        Print("image size:     %lu\n", static_cast<unsigned long>(sizeImage));
    }
    if (layout.maskBytes) Print("masks:          %lu bytes after the header\n", static_cast<unsigned long>(layout.maskBytes));
    Print("colours:        %u\n", dibNumColors(dib));
    Print("palette size:   %u\n", paletteSize(dib));
    Print("pixel offset:   %lu (in the file: %lu)\n",
                static_cast<unsigned long>(findDibBits(dib) - dib), static_cast<unsigned long>(bmp.fileOffBits));
    GlobalUnlock(bmp.handle);
    if (file.gap)
        Print("gap:            %lu bytes between the colour table and the pixels, skipped\n",
                    static_cast<unsigned long>(file.gap));

    // What cannot be right, each on a line of its own; the first also on the
    // standard error stream.
    char refusal[200];
    const char* first = nullptr;
    char problems[2][160];
    int count = 0;
    if (file.coloursBeyondDepth)
        std::snprintf(problems[count++], sizeof problems[0],
                      "biClrUsed %lu: more colours than %u bits index (the first %lu are read)",
                      static_cast<unsigned long>(file.clrUsed), layout.bitCount,
                      static_cast<unsigned long>(layout.colours));
    if (file.sizeBeyondFile)
        std::snprintf(problems[count++], sizeof problems[0],
                      "sizes beyond the file: bfSize %lu, biSizeImage %lu, the file has %lu bytes",
                      static_cast<unsigned long>(file.fileSize),
                      static_cast<unsigned long>(sizeImage),
                      static_cast<unsigned long>(bmp.fileBytes));
    for (int i = 0; i < count; ++i) Print("problem:        %s\n", problems[i]);
    if (count) first = problems[0];
    if (bmp.why == farimg::DibRefusal::kNone) {
        Print("layout:         %llu bytes, all in the file\n",
                    static_cast<unsigned long long>(file.dib.totalBytes));
    } else {
        first = LoadedBmpRefusal(bmp, refusal, sizeof refusal);
        Print("layout:         refused: %s\n", first);
    }
    if (!first) return kExitDone;
    std::fflush(stdout);
    Fail("%s: %s", name, first);
    return kExitFailed;
}

// Several files: each description after a blank line; the status is 1 when
// any failed.
int Info(const Arguments& arguments) {
    int status = kExitDone;
    for (std::size_t i = 0; i < arguments.operands.size(); ++i) {
        if (i) Print("\n");
        std::fflush(stdout);
        if (InfoOne(arguments.operands[i]) != kExitDone) status = kExitFailed;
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
    auto saveDib = FARIMG(SaveDIB);
    LoadedBmp bmp;
    farimg::DibLayout layout{};
    if (!saveDib || !LoadBmp(in, &bmp)) return kExitFailed;
    if (U32(static_cast<const std::uint8_t*>(GlobalLock(bmp.handle))) == farimg::kCoreHeaderSize) {
        GlobalUnlock(bmp.handle);
        Fail("%s: only pictures with a 40-byte header (or a larger information header) can be saved", in);
        return kExitFailed;
    }
    GlobalUnlock(bmp.handle);
    if (!DescribeLoadedDib(in, bmp, &layout)) return kExitFailed;
    // What the writer would refuse (a colour profile it cannot carry) is said
    // before it is asked.
    farimg::BmpFilePlan plan;
    farimg::DibRefusal why =
        farimg::PlanBmpFile(static_cast<const std::uint8_t*>(GlobalLock(bmp.handle)), bmp.dibBytes, &plan);
    GlobalUnlock(bmp.handle);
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
    auto writeDibPalette = FARIMG(WriteDIBPalette);
    LoadedBmp bmp;
    if (!writeDibPalette || !LoadBmp(in, &bmp)) return kExitFailed;

    // Only the header and the colour table are read.
    farimg::DibLayout layout{};
    auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(bmp.handle));
    farimg::DibRefusal why = farimg::DescribeDibTable(bytes, static_cast<std::size_t>(-1), &layout);
    GlobalUnlock(bmp.handle);
    if (why != farimg::DibRefusal::kNone) {
        Fail("%s: %s", in, farimg::DibRefusalText(why));
        return kExitFailed;
    }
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

}  // namespace

const Command kDibCommands[] = {
    {"info", "FILE.bmp...", 1, kAnyNumber, Info, "header fields as the library computes them", nullptr},
    {"resave", "IN.bmp OUT.bmp", 2, 2, Resave, "writes IN again through SaveDIB", nullptr},
    {"palette", "IN.bmp OUT.pal", 2, 2, Palette, "writes IN's colour table as a RIFF palette", nullptr},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

}  // namespace host
