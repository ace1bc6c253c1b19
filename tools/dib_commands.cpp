// DIB commands: info, resave, palette.
#include <cstdio>

#include "host.h"

namespace host {
namespace {

const char* CompressionName(std::uint32_t c) {
    switch (c) {
        case BI_RGB: return "BI_RGB";
        case BI_RLE8: return "BI_RLE8";
        case BI_RLE4: return "BI_RLE4";
        case BI_BITFIELDS: return "BI_BITFIELDS";
        default: return "other";
    }
}

int InfoOne(const char* name) {
    auto dibNumColors = FARIMG(DIBNumColors);
    auto paletteSize = FARIMG(PaletteSize);
    auto findDibBits = FARIMG(FindDIBBits);
    LoadedBmp bmp;
    if (!dibNumColors || !paletteSize || !findDibBits || !LoadBmp(name, &bmp)) return kExitFailed;
    // Any other header size would be read as a core header: fields that are not
    // the file's.
    if (!HeaderTheLibraryReads(name, bmp)) return kExitFailed;

    auto* dib = static_cast<LPSTR>(GlobalLock(bmp.handle));
    auto* bytes = reinterpret_cast<const std::uint8_t*>(dib);
    std::uint32_t headerSize = U32(bytes);
    bool infoHeader = headerSize == 40;
    long width = infoHeader ? static_cast<std::int32_t>(U32(bytes + 4)) : U16(bytes + 4);
    long height = infoHeader ? static_cast<std::int32_t>(U32(bytes + 8)) : U16(bytes + 6);
    unsigned bitCount = infoHeader ? U16(bytes + 14) : U16(bytes + 10);

    std::printf("file:           %s\n", name);
    std::printf("header size:    %lu%s\n", static_cast<unsigned long>(headerSize), infoHeader ? "" : " (core header)");
    std::printf("width:          %ld\n", width);
    std::printf("height:         %ld%s\n", height, height < 0 ? " (top-down)" : "");
    std::printf("bit count:      %u\n", bitCount);
    if (infoHeader) {
        std::uint32_t compression = U32(bytes + 16);
        std::printf("compression:    %lu (%s)\n", static_cast<unsigned long>(compression),
                    CompressionName(compression));
        std::printf("image size:     %lu\n", static_cast<unsigned long>(U32(bytes + 20)));
    }
    std::printf("colours:        %u\n", dibNumColors(dib));
    std::printf("palette size:   %u\n", paletteSize(dib));
    std::printf("pixel offset:   %lu (in the file: %lu)\n",
                static_cast<unsigned long>(findDibBits(dib) - dib), static_cast<unsigned long>(bmp.fileOffBits));
    GlobalUnlock(bmp.handle);
    return kExitDone;
}

// Several files: each description after a blank line; the status is 1 when
// any failed.
int Info(const Arguments& arguments) {
    int status = kExitDone;
    for (std::size_t i = 0; i < arguments.operands.size(); ++i) {
        if (i) std::printf("\n");
        std::fflush(stdout);
        if (InfoOne(arguments.operands[i]) != kExitDone) status = kExitFailed;
        std::fflush(stderr);
    }
    return status;
}

int Resave(const Arguments& arguments) {
    const char* in = arguments.operands[0];
    const char* out = arguments.operands[1];
    auto paletteSize = FARIMG(PaletteSize);
    auto saveDib = FARIMG(SaveDIB);
    LoadedBmp bmp;
    if (!paletteSize || !saveDib || !LoadBmp(in, &bmp)) return kExitFailed;

    auto* dib = static_cast<LPSTR>(GlobalLock(bmp.handle));
    auto* bytes = reinterpret_cast<const std::uint8_t*>(dib);
    bool infoHeader = U32(bytes) == 40;
    std::uint64_t needed = infoHeader ? DibBytesNeeded(bytes, paletteSize(dib)) : 0;
    GlobalUnlock(bmp.handle);
    if (!infoHeader) {
        Fail("%s: only pictures with a 40-byte header can be saved", in);
        return kExitFailed;
    }
    if (!HoldsDibBytes(in, bmp, needed)) return kExitFailed;
    WORD status = saveDib(bmp.handle, out);
    if (status != 0) {
        Fail("%s: not written: %s", out, SaveStatusText(status));
        return kExitFailed;
    }
    std::printf("saved %s as %s: %llu bytes\n", in, out, static_cast<unsigned long long>(14 + needed));
    return kExitDone;
}

int Palette(const Arguments& arguments) {
    const char* in = arguments.operands[0];
    const char* out = arguments.operands[1];
    auto dibNumColors = FARIMG(DIBNumColors);
    auto writeDibPalette = FARIMG(WriteDIBPalette);
    LoadedBmp bmp;
    if (!dibNumColors || !writeDibPalette || !LoadBmp(in, &bmp) || !HeaderTheLibraryReads(in, bmp)) return kExitFailed;

    auto* dib = static_cast<LPSTR>(GlobalLock(bmp.handle));
    std::uint32_t headerSize = U32(reinterpret_cast<const std::uint8_t*>(dib));
    WORD colours = dibNumColors(dib);
    GlobalUnlock(bmp.handle);
    // The library reads 3-byte entries after a 12-byte header, 4-byte ones after 40.
    std::uint64_t needed = headerSize == 12 ? 12 + 3ull * colours : 40 + 4ull * colours;
    if (needed > bmp.dibBytes) {
        Fail("%s: truncated: %u colours need %llu bytes after the file header, the file has %lu", in, colours,
             static_cast<unsigned long long>(needed), static_cast<unsigned long>(bmp.dibBytes));
        return kExitFailed;
    }
    DeleteFileA(out);
    writeDibPalette(bmp.handle, out);
    // WriteDIBPalette reports nothing: the file it leaves tells.
    WIN32_FILE_ATTRIBUTE_DATA written;
    std::uint32_t expected = 28 + 4u * colours;
    if (!GetFileAttributesExA(out, GetFileExInfoStandard, &written) || written.nFileSizeHigh != 0 ||
        written.nFileSizeLow != expected) {
        Fail("%s: not written", out);
        return kExitFailed;
    }
    std::printf("wrote the %u colours of %s to %s: %lu bytes\n", colours, in, out,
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
