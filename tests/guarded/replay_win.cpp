// The fuzz seeds, the regression cases and the corpus files of each fuzz target,
// replayed through the real exports of farimg.dll under Wine with the library's
// memory on the guarded heap (support/guarded_heap.h):
//
//   farimg_replay TARGET PATH...       every file of TARGET's kinds in the PATHs
//                                      (files or folders), each in a process of
//                                      its own; exits non-zero if any failed
//   farimg_replay --one TARGET FILE    one file in this process
//
// A file fails when its process ends on a guard fault or an unhandled exception,
// hangs, or when what the exports wrote holds a byte the library had no right
// to write: a run of the heap's poison (memory nobody wrote), a frame file that
// is no whole BMP, or, for a clip whose first video stream is uncompressed, a
// frame file in another format than the stream's or whose pixels are neither the
// bytes of one of that stream's chunks nor those of the frame file before.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "farimg.h"
#include "support/process.h"
#include "support/files.h"
#include "support/guarded_heap.h"
#include "support/library.h"
#include "support/message_boxes.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::Bytes;
using farimg_test::U16At;
using farimg_test::U32At;

// Exit status of a file whose outputs hold what the library had no right to write.
constexpr DWORD kBadOutputExit = 2;
// The JPEG reader ends the process with status 1 on a damaged JPEG, by design.
constexpr DWORD kDamagedJpegExit = 1;
constexpr DWORD kFileTimeoutMs = 60000;

struct Target {
    const char* name;
    std::vector<std::string> extensions;
    void (*replay)(const std::string& file, const std::string& out, bool* ok);
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Extension(const std::string& path) {
    std::size_t dot = path.find_last_of('.');
    std::size_t slash = path.find_last_of('\\');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return Lower(path.substr(dot));
}

// Names the export about to be called, on the standard output the replay reads,
// so that a process that ends inside a call names it.
void Calling(const char* name) {
    std::printf("CALL %s\n", name);
    std::fflush(stdout);
}

void Fail(bool* ok, const std::string& what) {
    std::fprintf(stderr, "  %s\n", what.c_str());
    *ok = false;
}

// Every file the exports wrote into `out` must hold no run of the poison.
void CheckOutputs(const std::string& out, bool* ok) {
    for (const std::string& name : farimg_test::ListFolder(out)) {
        Bytes bytes = farimg_test::ReadFileBytes(out + "\\" + name);
        if (farimg_test::HoldsPoison(bytes.data(), bytes.size()))
            Fail(ok, name + " holds memory the library never wrote");
    }
}

void ClearFolder(const std::string& folder) {
    for (const std::string& name : farimg_test::ListFolder(folder)) DeleteFileA((folder + "\\" + name).c_str());
}

// ---- AVI: the chunks of the first video stream ----------------------------------

struct Clip {
    int videoStream = -1;       // index of the first video stream
    int streams = 0;
    std::uint32_t compression = 0xFFFFFFFF;
    std::uint16_t bitCount = 0;
    std::int32_t width = 0, height = 0;
    std::vector<Bytes> chunks;  // the payloads of its movie chunks, as the file holds them
};

bool IdIs(const Bytes& b, std::size_t at, const char* id) { return std::memcmp(&b[at], id, 4) == 0; }

// The RIFF tree of the file, bounded by the file and by each list, to a few levels.
void WalkRiff(const Bytes& b, std::size_t pos, std::size_t end, int depth, bool inMovie, Clip* clip) {
    while (depth < 8 && pos + 8 <= end) {
        std::size_t data = pos + 8;
        std::uint32_t size = U32At(b, pos + 4);
        std::size_t held = size < end - data ? size : end - data;
        if ((IdIs(b, pos, "RIFF") || IdIs(b, pos, "LIST")) && held >= 4) {
            WalkRiff(b, data + 4, data + held, depth + 1, inMovie || IdIs(b, data, "movi"), clip);
        } else if (IdIs(b, pos, "strh") && held >= 4) {
            if (clip->videoStream < 0 && IdIs(b, data, "vids")) clip->videoStream = clip->streams;
            ++clip->streams;
        } else if (IdIs(b, pos, "strf") && held >= 40 && clip->streams - 1 == clip->videoStream &&
                   clip->compression == 0xFFFFFFFF) {
            clip->width = static_cast<std::int32_t>(U32At(b, data + 4));
            clip->height = static_cast<std::int32_t>(U32At(b, data + 8));
            clip->bitCount = U16At(b, data + 14);
            clip->compression = U32At(b, data + 16);
        } else if (inMovie && clip->videoStream >= 0 && b[pos] == '0' + clip->videoStream / 10 &&
                   b[pos + 1] == '0' + clip->videoStream % 10 && b[pos + 2] == 'd' && (b[pos + 3] == 'b' || b[pos + 3] == 'c')) {
            clip->chunks.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(data),
                                      b.begin() + static_cast<std::ptrdiff_t>(data + held));
        }
        if (size > end - data) break;
        pos = data + size + (size & 1);
    }
}

// The number N of a file named "N.bmp", or -1 for any other name.
long FrameNumber(const std::string& name) {
    if (name.size() < 5 || Lower(name.substr(name.size() - 4)) != ".bmp") return -1;
    long n = 0;
    for (std::size_t i = 0; i + 4 < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || n > 100000000) return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

std::uint32_t Magnitude(std::int32_t v) {
    return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

// Every file AVItoBMP wrote is a frame file "N.bmp" holding a whole BMP: the size
// its file header gives is the file's, and its pixels start inside it. For a clip
// whose first video stream is uncompressed (BI_RGB or BI_BITFIELDS), each one is
// also in the stream's own bit count, width and height, with exactly one frame of
// pixel bytes, and those are the bytes of one of the stream's chunks or those of
// the frame file before it (a dropped frame repeats the one before). The files
// are taken in the order of their numbers, the numbers of refused frames missing.
void CheckFrames(const Clip& clip, const std::string& out, bool* ok) {
    const bool uncompressed =
        clip.videoStream >= 0 && (clip.compression == BI_RGB || clip.compression == BI_BITFIELDS);
    std::vector<std::pair<long, std::string>> frames;
    for (const std::string& name : farimg_test::ListFolder(out)) {
        long number = FrameNumber(name);
        if (number < 0)
            Fail(ok, name + " is no frame file");
        else
            frames.emplace_back(number, name);
    }
    std::sort(frames.begin(), frames.end());
    std::size_t largest = 0;
    for (const Bytes& c : clip.chunks) largest = c.size() > largest ? c.size() : largest;
    const std::uint64_t stride = ((static_cast<std::uint64_t>(Magnitude(clip.width)) * clip.bitCount + 31) / 32) * 4;
    const std::uint64_t frameBytes = stride * Magnitude(clip.height);
    Bytes previous;
    bool havePrevious = false;
    for (const auto& frame : frames) {
        const std::string& name = frame.second;
        Bytes file = farimg_test::ReadFileBytes(out + "\\" + name);
        if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') {
            Fail(ok, name + ": " + std::to_string(file.size()) + " bytes that are no BMP");
            havePrevious = false;
            continue;
        }
        const std::uint32_t declared = U32At(file, 2);
        const std::uint32_t offBits = U32At(file, 10);
        if (declared != file.size() || offBits < 54 || offBits > file.size()) {
            Fail(ok, name + ": a BMP of " + std::to_string(file.size()) + " bytes whose header gives " +
                         std::to_string(declared) + " bytes, pixels at " + std::to_string(offBits));
            havePrevious = false;
            continue;
        }
        if (!uncompressed) continue;
        const std::uint16_t bits = U16At(file, 28);
        const std::int32_t width = static_cast<std::int32_t>(U32At(file, 18));
        const std::int32_t height = static_cast<std::int32_t>(U32At(file, 22));
        Bytes pixels(file.begin() + offBits, file.end());
        if (bits != clip.bitCount || width != clip.width || Magnitude(height) != Magnitude(clip.height)) {
            Fail(ok, name + ": a " + std::to_string(bits) + "-bit frame of " + std::to_string(width) + " x " +
                         std::to_string(height) + " for a " + std::to_string(clip.bitCount) + "-bit stream of " +
                         std::to_string(clip.width) + " x " + std::to_string(clip.height));
        } else if (pixels.size() != frameBytes) {
            Fail(ok, name + ": " + std::to_string(pixels.size()) + " pixel bytes for a frame of " +
                         std::to_string(frameBytes));
        } else {
            bool held = havePrevious && pixels == previous;
            for (const Bytes& chunk : clip.chunks)
                held = held ||
                       (chunk.size() >= pixels.size() && std::equal(pixels.begin(), pixels.end(), chunk.begin()));
            if (!held)
                Fail(ok, name + ": " + std::to_string(pixels.size()) +
                             " pixel bytes that are no chunk of the clip (the largest holds " +
                             std::to_string(largest) + ") nor the frame before");
        }
        previous = pixels;
        havePrevious = true;
    }
}

void ReplayAvi(const std::string& file, const std::string& out, bool* ok) {
    std::string path = file;
    if (Extension(file) == ".avi") {
        Bytes bytes = farimg_test::ReadFileBytes(file);
        Clip clip;
        WalkRiff(bytes, 0, bytes.size(), 0, false, &clip);
        Calling("AVItoBMP");
        FARIMG(AVItoBMP)(&path[0], 0, nullptr, -1, -1);
        CheckOutputs(out, ok);
        CheckFrames(clip, out, ok);
        ClearFolder(out);
    }
    std::string dest = out + "\\saved.avi";
    Calling("addWAVtoAVI");
    FARIMG(addWAVtoAVI)(&dest[0], &path[0]);
    CheckOutputs(out, ok);
}

// ---- ANI ---------------------------------------------------------------------------

void ReplayAni(const std::string& file, const std::string& out, bool* ok) {
    Calling("ReadANI");
    FARIMG(ReadANI)(0, file.c_str());
    CheckOutputs(out, ok);
    ClearFolder(out);
    LPBYTE frame = nullptr;
    Calling("ReadOneANI (a copy)");
    DWORD n = FARIMG(ReadOneANI)(0, file.c_str(), &frame);
    if (frame) {
        if (farimg_test::HoldsPoison(frame, n)) Fail(ok, "the frame ReadOneANI returned holds memory nobody wrote");
        HeapFree(GetProcessHeap(), 0, frame);
    }
    Calling("ReadOneANI (a file)");
    FARIMG(ReadOneANI)(0, file.c_str(), nullptr);
    CheckOutputs(out, ok);
}

// ---- DIB: the file's packed DIB in a guarded block ending at the page end -------------

void ReplayDib(const std::string& file, const std::string& out, bool* ok) {
    Bytes bytes = farimg_test::ReadFileBytes(file);
    if (bytes.size() >= 14 && bytes[0] == 'B' && bytes[1] == 'M') bytes.erase(bytes.begin(), bytes.begin() + 14);
    // The host hands over a DIB that holds at least its header.
    if (bytes.size() < 12 || (U32At(bytes, 0) >= 40 && bytes.size() < 40)) return;
    HGLOBAL dib = farimg_test::guarded::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    auto* p = static_cast<char*>(GlobalLock(dib));
    std::memcpy(p, bytes.data(), bytes.size());
    Calling("DIBNumColors, PaletteSize, FindDIBBits");
    FARIMG(DIBNumColors)(p);
    FARIMG(PaletteSize)(p);
    FARIMG(FindDIBBits)(p);
    GlobalUnlock(dib);
    Calling("DIBtoBitmap");
    if (HBITMAP bitmap = FARIMG(DIBtoBitmap)(dib, nullptr)) DeleteObject(bitmap);
    Calling("SaveDIB");
    FARIMG(SaveDIB)(dib, (out + "\\saved.bmp").c_str());
    Calling("WriteDIBPalette");
    FARIMG(WriteDIBPalette)(dib, (out + "\\saved.pal").c_str());
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 64, 64);
    HGDIOBJ old = SelectObject(dc, target);
    RECT rect = {0, 0, 64, 64};
    RECT source = rect;
    Calling("PaintDIB");
    FARIMG(PaintDIB)(dc, &rect, dib, &source, nullptr);
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    GlobalFree(dib);
    CheckOutputs(out, ok);
}

// ---- XMP: a buffer of exactly the capacity, ending at a guard page --------------------

void ReplayXmp(const std::string& file, const std::string&, bool* ok) {
    farimg_test::GuardedBuffer buffer(FARIMG_XMP_CAPACITY);
    Calling("XMP");
    int n = FARIMG(XMP)(file.c_str(), buffer.Get());
    if (n < 0 || n > FARIMG_XMP_CAPACITY)
        Fail(ok, "XMP returned " + std::to_string(n));
    else if (farimg_test::HoldsPoison(buffer.Get(), static_cast<std::size_t>(n)))
        Fail(ok, "the packet XMP copied holds memory nobody wrote");
    Calling("hasXMP");
    FARIMG(hasXMP)(file.c_str());
}

// ---- MHT -------------------------------------------------------------------------------

void ReplayMht(const std::string& file, const std::string& out, bool* ok) {
    Calling("extract_from_mht");
    FARIMG(extract_from_mht)((out + "\\files.ini").c_str(), file.c_str(), out.c_str());
    CheckOutputs(out, ok);
}

// ---- WMF: through the sample import filter, as a drawing it imports ----------------------

void ReplayWmf(const std::string& file, const std::string& out, bool* ok) {
    // The host starts MagickCore; the image is the caller's.
    using Genesis = void(__cdecl*)(const char*, int);
    using Destroy = void*(__cdecl*)(void*);
    HMODULE magick = LoadLibraryA((farimg_test::ExeFolder() + "\\libMagickCore-6.Q8-6.dll").c_str());
    auto genesis = reinterpret_cast<Genesis>(reinterpret_cast<void*>(GetProcAddress(magick, "MagickCoreGenesis")));
    auto destroy = reinterpret_cast<Destroy>(reinterpret_cast<void*>(GetProcAddress(magick, "DestroyImage")));
    if (!genesis || !destroy) return Fail(ok, "MagickCore could not be loaded");
    genesis(nullptr, 0);
    // The sample filter is the folder's CGM filter: the drawing goes in as a .cgm file.
    const std::string drawing = out + "\\drawing.cgm";
    CopyFileA(file.c_str(), drawing.c_str(), FALSE);
    Calling("OfficeToBitmap");
    if (struct _Image* image =
            FARIMG(OfficeToBitmap)(nullptr, drawing.c_str(), (farimg_test::ExeFolder() + "\\sample-filters").c_str())) {
        std::printf("IMAGE\n");
        destroy(image);
    }
    DeleteFileA(drawing.c_str());
    CheckOutputs(out, ok);
}

const Target kTargets[] = {
    {"ani", {".ani", ".cur"}, ReplayAni},
    {"avi", {".avi", ".wav"}, ReplayAvi},
    {"dib", {".dib", ".bmp"}, ReplayDib},
    {"jpeg", {".jpg", ".jpeg"}, ReplayXmp},
    {"tiff", {".tif", ".tiff"}, ReplayXmp},
    {"mht", {".mht", ".mhtml"}, ReplayMht},
    {"wmf", {".wmf"}, ReplayWmf},
};

const Target* FindTarget(const std::string& name) {
    for (const Target& t : kTargets)
        if (name == t.name) return &t;
    return nullptr;
}

int ReplayOne(const Target& target, const std::string& file) {
    // A fault ends this process at once, without the system's debugger.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    if (!farimg_test::Farimg()) {
        std::fprintf(stderr, "  farimg.dll could not be loaded\n");
        return static_cast<int>(kBadOutputExit);
    }
    farimg_test::FarandoleRegistry registry;
    farimg_test::TempFolder temp;
    const std::string out = temp.File("out");
    CreateDirectoryA(out.c_str(), nullptr);
    registry.SetString("", "pathTemp", out);
    farimg_test::MessageBoxRecorder boxes;
    bool ok = true;
    target.replay(file, out, &ok);
    std::fflush(stderr);
    return ok ? 0 : static_cast<int>(kBadOutputExit);
}

void Collect(const Target& target, const std::string& path, std::vector<std::string>* files) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        for (const std::string& e : target.extensions)
            if (Extension(path) == e) files->push_back(path);
        return;
    }
    for (const std::string& name : farimg_test::ListFolder(path)) Collect(target, path + "\\" + name, files);
}

int ReplayAll(const Target& target, int count, char** paths) {
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) Collect(target, paths[i], &files);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    SetEnvironmentVariableA("FARIMG_GUARDED", "1");
    int failed = 0;
    for (const std::string& file : files) {
        std::fprintf(stderr, "%s %s\n", target.name, file.c_str());
        std::fflush(stderr);
        DWORD code = STILL_ACTIVE;
        std::string call = "loading the library";
        {
            farimg_test::ChildProcess child("\"" + std::string(self) + "\" --one " + target.name + " \"" + file + "\"");
            const DWORD since = GetTickCount();
            while (child.Started() && GetTickCount() - since < kFileTimeoutMs) {
                std::string line = child.NextLine(200);
                if (line.compare(0, 5, "CALL ") == 0) call = line.substr(5);
                if (line.empty() && (code = child.ExitCode(0)) != STILL_ACTIVE) break;
            }
            if (code == STILL_ACTIVE && child.Started()) TerminateProcess(child.Process(), 9);
        }
        bool accepted = code == 0 || (code == kDamagedJpegExit && std::strcmp(target.name, "jpeg") == 0);
        if (!accepted) {
            ++failed;
            if (code == kBadOutputExit)
                std::fprintf(stderr, "  FAILED: its outputs hold bytes the library had no right to write\n");
            else
                std::fprintf(stderr, "  FAILED in %s: %s\n", call.c_str(),
                             code == STILL_ACTIVE                   ? "did not end in time"
                             : code == farimg_test::kGuardFaultExit ? "guard fault or unhandled exception"
                                                                    : ("exit status " + std::to_string(code)).c_str());
        }
    }
    std::fprintf(stderr, "%s: %u files replayed under guard, %d failed\n", target.name,
                 static_cast<unsigned>(files.size()), failed);
    // No file at all is a replay of nothing: the folders were not found.
    return files.empty() || failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
        if (const Target* t = FindTarget(argv[2])) return ReplayOne(*t, argv[3]);
    } else if (argc >= 3) {
        if (const Target* t = FindTarget(argv[1])) return ReplayAll(*t, argc - 2, argv + 2);
    }
    std::fprintf(stderr, "usage: farimg_replay TARGET PATH... | --one TARGET FILE\n");
    return 64;
}
