// The DLL as a host sees it: a 32-bit PE DLL whose export table holds exactly the
// library's exports, undecorated, each popping its own arguments (__stdcall), and
// which needs no runtime DLL of the compiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "support/dib_builder.h"
#include "support/library.h"
#include "support/stdcall_probe.h"
#include "support/temp_folder.h"

namespace {

// Every export built so far, with harmless arguments for a call through the
// probe, one letter per 32-bit argument:
//   0  zero (a null handle or pointer, where the export takes null as a no-op)
//   d  a pointer to a valid 2 x 2 24-bit packed DIB
//   f  a file path in a fresh folder (the file need not exist)
//   a  the path of an uncompressed AVI file of the corpus
//   b  a pointer to a zeroed 64 KiB buffer
//   L  a path of 5000 characters, longer than any path the library accepts
//   r  a pointer to an empty RECT (0, 0, 0, 0)
struct ExportSpec {
    const char* name;
    const char* arguments;
};

const ExportSpec kExports[] = {
    // DIB header arithmetic
    {"DIBNumColors", "d"},
    {"PaletteSize", "d"},
    {"FindDIBBits", "d"},
    // DIB files
    {"SaveDIB", "0f"},
    {"SaveDIB_fromLPBI", "df"},
    {"WriteDIBPalette", "0f"},
    // AVI tools: an empty range of a real clip (no file, no message box whether
    // or not the library's registry key exists); a source that does not exist.
    {"AVItoBMP", "a0000"},
    {"addWAVtoAVI", "ff"},
    // Embedded content extraction
    {"XMP", "fb"},
    {"hasXMP", "f"},
    {"extract_from_mht", "fff"},
    // Graphics filter import
    {"OfficeToBitmap", "0L0"},
    // Bitmap and DIB conversion
    {"DIBtoBitmap", "00"},
    {"BitmapToDIB", "00"},
    {"ChangeBitmapFormat", "0000"},
    {"GetSystemPalette", ""},
    // Painting
    {"PaintDIB", "0r0r0"},
    {"PaintBitmap", "0r0r00"},
    // Screen and window capture
    {"CopyScreenToBitmap", "r0"},
    {"CopyWholeScreenToBitmap", "0"},
    {"CopyWindowToBitmap", "000"},
    {"CopyClientWindowToBitmap", "0000"},
    {"CopyWindowToDIB", "0"},
    {"CopyScreenToBitmapDisplay", "r"},
    {"CopyRectWindow", "00000"},
    // Animated cursors
    {"ReadANI", "0f"},
    {"ReadOneANI", "0f0"},
    // Capture hot-key hook (each installer is followed by its remover)
    {"installeHookCapture", ""},
    {"desinstalleHookCapture", ""},
    // Host keyboard shortcuts: hooks of this thread, with no windows to send to
    {"installeHookClavierMainWindow", "00f"},
    {"desinstalleHookClavierMainWindow", ""},
    {"installeHookClavierViewWindow", "0"},
    {"desinstalleHookClavierViewWindow", ""},
    // Printing: a null bitmap gives no DIB, so nothing is shown or printed
    {"MYPrintDIB", "00000"},
};

const IMAGE_NT_HEADERS* NtHeaders(HMODULE module) {
    auto* base = reinterpret_cast<const std::uint8_t*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

std::vector<std::string> ExportNames(HMODULE module) {
    auto* base = reinterpret_cast<const std::uint8_t*>(module);
    const IMAGE_DATA_DIRECTORY& dir = NtHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    std::vector<std::string> names;
    if (!dir.VirtualAddress) return names;
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.emplace_back(reinterpret_cast<const char*>(base + nameRvas[i]));
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ImportedDlls(HMODULE module) {
    auto* base = reinterpret_cast<const std::uint8_t*>(module);
    const IMAGE_DATA_DIRECTORY& dir = NtHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> names;
    if (!dir.VirtualAddress) return names;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
        std::string name = reinterpret_cast<const char*>(base + d->Name);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        names.push_back(name);
    }
    return names;
}

// A 32-bit DLL in the i686 build, a 64-bit one in the x86-64 build: a process
// loads only a DLL of its own architecture.
TEST(Interface, IsADllOfTheBuildsArchitecture) {
    HMODULE module = farimg_test::Farimg();
    ASSERT_NE(nullptr, module);
    const IMAGE_NT_HEADERS* nt = NtHeaders(module);
    EXPECT_EQ(IMAGE_NT_SIGNATURE, nt->Signature);
#ifdef _WIN64
    EXPECT_EQ(IMAGE_FILE_MACHINE_AMD64, nt->FileHeader.Machine);
    EXPECT_EQ(IMAGE_NT_OPTIONAL_HDR64_MAGIC, nt->OptionalHeader.Magic);
#else
    EXPECT_EQ(IMAGE_FILE_MACHINE_I386, nt->FileHeader.Machine);
    EXPECT_EQ(IMAGE_NT_OPTIONAL_HDR32_MAGIC, nt->OptionalHeader.Magic);
#endif
    EXPECT_TRUE(nt->FileHeader.Characteristics & IMAGE_FILE_DLL);
}

TEST(Interface, ExportTableHoldsExactlyTheLibrarysExports) {
    std::vector<std::string> expected;
    for (const ExportSpec& e : kExports) expected.push_back(e.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, ExportNames(farimg_test::Farimg()));
}

TEST(Interface, ImportsNoCompilerRuntimeDll) {
    std::vector<std::string> imports = ImportedDlls(farimg_test::Farimg());
    EXPECT_FALSE(imports.empty());
    for (const std::string& name : imports) {
        EXPECT_EQ(std::string::npos, name.find("libgcc")) << name;
        EXPECT_EQ(std::string::npos, name.find("libstdc++")) << name;
        EXPECT_EQ(std::string::npos, name.find("winpthread")) << name;
    }
}

#ifndef _WIN64
// Each export is called through GetProcAddress and must pop exactly its
// arguments off the stack, as __stdcall does. (i686 only: x86-64 has one
// calling convention, in which the caller owns the stack.)
TEST(Interface, EveryExportPopsItsOwnArguments) {
    farimg_test::TempFolder temp;
    farimg_test::InfoHeader header;
    header.width = 2;
    header.height = 2;
    farimg_test::Bytes dib = farimg_test::MakeInfoDib(header, 0, 16);
    std::string file = temp.File("probe.bmp");
    std::string avi = farimg_test::CorpusFile("avi/ffmpeg_raw_bgr24_64x48.avi");
    std::vector<std::uint8_t> buffer(65536);
    std::string tooLong = temp.File(std::string(5000, 'p') + ".cgm");
    RECT empty{0, 0, 0, 0};
    auto address = [](const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); };

    for (const ExportSpec& e : kExports) {
        FARPROC fn = farimg_test::FarimgProc(e.name);
        ASSERT_NE(nullptr, fn) << e.name;
        std::vector<std::uint32_t> args;
        for (const char* kind = e.arguments; *kind; ++kind) {
            switch (*kind) {
                case '0': args.push_back(0); break;
                case 'd': args.push_back(address(dib.data())); break;
                case 'f': args.push_back(address(file.c_str())); break;
                case 'a': args.push_back(address(avi.c_str())); break;
                case 'b': args.push_back(address(buffer.data())); break;
                case 'L': args.push_back(address(tooLong.c_str())); break;
                case 'r': args.push_back(address(&empty)); break;
                default: FAIL() << e.name << ": unknown argument kind " << *kind;
            }
        }
        std::uint32_t result = 0;
        auto count = static_cast<std::uint32_t>(args.size());
        EXPECT_EQ(4 * count, StdcallProbe(reinterpret_cast<const void*>(fn), args.data(), count, &result))
            << e.name;
    }
}

std::uint32_t __cdecl CdeclAdd(std::uint32_t a, std::uint32_t b) { return a + b; }
std::uint32_t __stdcall StdcallMultiply(std::uint32_t a, std::uint32_t b) { return a * b; }

TEST(Interface, ProbeTellsCdeclFromStdcall) {
    std::uint32_t args[2] = {3, 4};
    std::uint32_t result = 0;
    EXPECT_EQ(0u, StdcallProbe(reinterpret_cast<const void*>(&CdeclAdd), args, 2, &result));
    EXPECT_EQ(7u, result);
    EXPECT_EQ(8u, StdcallProbe(reinterpret_cast<const void*>(&StdcallMultiply), args, 2, &result));
    EXPECT_EQ(12u, result);
}
#endif

}  // namespace
