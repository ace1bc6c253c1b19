// Frame-cache cost per file: 2,000 distinct animated cursors of 16 frames each,
// read with ReadANI one after another in one process. The frame cache holds at
// most 1,024 distinct frames: it is full after 64 files, and from then on each
// new frame pushes out the one met least recently. The time per file of the last
// 200 files is compared with that of the first 200: lookups through the index
// and eviction must keep the cost per frame flat.
//
// Each file has its own folder and the same name, so its frame files are always
// cursor0000.cur to cursor0015.cur: the temporary folder does not grow, and the
// system's cost of creating a file in it stays the same throughout.
//
// The frames are 32 x 32 32-bit cursors with pseudo-random pixels (so their
// checksums spread as real frames' do), whose directory entry points beyond the
// frame: the library then asks the system for no cursor handle, so that the
// figures are the cache's own and not the system's cursor creation.
//
// Each ReadANI is followed by the floor under this platform for the same file
// (see floorFile), timed alike, then by that floor with each frame file
// replaced whole.
//
// Usage: ani_cache_bench.exe FARIMG.DLL [FILES]; exit status 1 when the ratio
// exceeds 1.2.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ani/frame_cache.h"
#include "bench_support.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using ReadAniFn = DWORD(WINAPI*)(DWORD, LPCSTR);

constexpr int kFramesPerFile = 16;
constexpr int kWindow = 200;
constexpr double kLimit = 1.2;
constexpr int kCacheBound = static_cast<int>(farimg::kFrameCacheBound);

void PutU16(Bytes* b, std::uint32_t v) {
    b->push_back(static_cast<std::uint8_t>(v));
    b->push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(Bytes* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutId(Bytes* b, const char* id) { b->insert(b->end(), id, id + 4); }

std::uint32_t Next(std::uint32_t* state) {
    std::uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return *state = x;
}

// A 4,286-byte cursor file, the size of most real ones: head, one entry, a
// 32-bit 32 x 32 image with its mask.
Bytes Frame(std::uint32_t seed) {
    Bytes b;
    PutU16(&b, 0);
    PutU16(&b, 2);  // cursor
    PutU16(&b, 1);
    b.push_back(32);
    b.push_back(32);
    b.push_back(0);
    b.push_back(0);
    PutU16(&b, 4);        // hot spot x
    PutU16(&b, 4);        // hot spot y
    PutU32(&b, 4264);     // bytes in resource
    PutU32(&b, 0x10000);  // image offset: beyond the frame, so no handle is made
    PutU32(&b, 40);
    PutU32(&b, 32);
    PutU32(&b, 64);
    PutU16(&b, 1);
    PutU16(&b, 32);
    for (int i = 0; i < 6; ++i) PutU32(&b, 0);
    std::uint32_t state = seed * 2654435761u + 1;
    for (int i = 0; i < 32 * 32; ++i) PutU32(&b, Next(&state));
    b.insert(b.end(), 128, 0);
    return b;
}

Bytes AniFile(int index) {
    Bytes frames;
    PutId(&frames, "fram");
    for (int k = 0; k < kFramesPerFile; ++k) {
        Bytes f = Frame(static_cast<std::uint32_t>(index * kFramesPerFile + k + 1));
        PutId(&frames, "icon");
        PutU32(&frames, static_cast<std::uint32_t>(f.size()));
        frames.insert(frames.end(), f.begin(), f.end());
    }
    Bytes body;
    PutId(&body, "ACON");
    PutId(&body, "anih");
    PutU32(&body, 36);
    for (std::uint32_t v : {36u, static_cast<std::uint32_t>(kFramesPerFile), static_cast<std::uint32_t>(kFramesPerFile),
                            0u, 0u, 0u, 0u, 6u, 1u})
        PutU32(&body, v);
    PutId(&body, "LIST");
    PutU32(&body, static_cast<std::uint32_t>(frames.size()));
    body.insert(body.end(), frames.begin(), frames.end());
    Bytes file;
    PutId(&file, "RIFF");
    PutU32(&file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// HKCU\Software\Farandole "pathTemp" for the run, restored afterwards.
struct PathTempSetting {
    bool keyExisted = false;
    bool hadValue = false;
    std::string oldValue;

    bool Set(const std::string& folder) {
        HKEY key;
        keyExisted = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Farandole", 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (keyExisted) {
            char value[MAX_PATH] = {};
            DWORD size = sizeof value - 1;
            hadValue = RegQueryValueExA(key, "pathTemp", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) ==
                       ERROR_SUCCESS;
            oldValue = value;
            RegCloseKey(key);
        }
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Farandole", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return false;
        LONG status = RegSetValueExA(key, "pathTemp", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                                     static_cast<DWORD>(folder.size() + 1));
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }

    void Restore() {
        if (!keyExisted) {
            RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Farandole");
            return;
        }
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Farandole", 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
        if (hadValue)
            RegSetValueExA(key, "pathTemp", 0, REG_SZ, reinterpret_cast<const BYTE*>(oldValue.c_str()),
                           static_cast<DWORD>(oldValue.size() + 1));
        else
            RegDeleteValueA(key, "pathTemp");
        RegCloseKey(key);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ani_cache_bench FARIMG.DLL [FILES]\n");
        return 2;
    }
    int files = argc > 2 ? std::atoi(argv[2]) : 2000;
    if (files < 2 * kWindow) {
        std::fprintf(stderr, "at least %d files\n", 2 * kWindow);
        return 2;
    }
    HMODULE library = bench::LoadFarimg(argv[1]);
    auto readAni = library ? reinterpret_cast<ReadAniFn>(reinterpret_cast<void*>(GetProcAddress(library, "ReadANI")))
                           : nullptr;
    if (!readAni) {
        std::fprintf(stderr, "cannot load ReadANI from %s\n", argv[1]);
        return 1;
    }

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string root = std::string(temp) + "farimg-ani-bench-" + std::to_string(GetCurrentProcessId());
    std::string in = root + "\\in", out = root + "\\out";
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA(in.c_str(), nullptr);
    CreateDirectoryA(out.c_str(), nullptr);
    PathTempSetting setting;
    if (!setting.Set(out)) {
        std::fprintf(stderr, "cannot set pathTemp\n");
        return 1;
    }

    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        std::string folder = in + "\\" + std::to_string(i);
        CreateDirectoryA(folder.c_str(), nullptr);
        paths.push_back(folder + "\\cursor.ani");
        if (!farimg_test::WriteFileBytes(paths.back(), AniFile(i))) {
            std::fprintf(stderr, "cannot write %s\n", paths.back().c_str());
            return 1;
        }
    }

    // The floor under this platform, file by file in turn with ReadANI: the
    // calls that reading a file and writing its frames must make, without the
    // library: the file opened, read in one call and closed, then its 16 frame
    // files created, written and closed, by the same names in a folder of their own.
    const std::string floorOut = root + "\\floor";
    CreateDirectoryA(floorOut.c_str(), nullptr);
    const std::size_t frameSize = Frame(1).size();
    std::vector<std::uint8_t> bytes(AniFile(0).size() + frameSize);
    // `replacing`: each frame file that exists is replaced whole, as the library
    // must (an earlier read's file stays whole when a write fails): the bytes
    // go to a new file beside it, which then takes its name. Those are calls
    // the library must make, so this is the floor of the table line; the plain
    // one, timed apart, shows what the rule itself costs under this platform.
    auto floorFile = [&](const std::string& path, bool replacing) {
        HANDLE in = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD read = 0;
        bool ok = in != INVALID_HANDLE_VALUE &&
                  ReadFile(in, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read > 0;
        if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
        for (int k = 0; k < kFramesPerFile && ok; ++k) {
            char name[MAX_PATH], part[MAX_PATH];
            std::snprintf(name, sizeof name, "%s\\cursor%04d.cur", floorOut.c_str(), k);
            std::snprintf(part, sizeof part, "%s\\part%04d.tmp", floorOut.c_str(), k);
            HANDLE out = CreateFileA(replacing ? part : name, GENERIC_WRITE, 0, nullptr,
                                     replacing ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD written = 0;
            ok = out != INVALID_HANDLE_VALUE &&
                 WriteFile(out, bytes.data(), static_cast<DWORD>(frameSize), &written, nullptr);
            if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
            if (ok && replacing) ok = MoveFileExA(part, name, MOVEFILE_REPLACE_EXISTING) != 0;
        }
        return ok;
    };

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> seconds(files), floorSeconds(files), replacingSeconds(files);
    bool allRead = true;
    for (int i = 0; i < files; ++i) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        DWORD written = readAni(0, paths[i].c_str());
        QueryPerformanceCounter(&end);
        seconds[i] = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
        if (written != kFramesPerFile) allRead = false;
        QueryPerformanceCounter(&start);
        if (!floorFile(paths[i], false)) allRead = false;
        QueryPerformanceCounter(&end);
        floorSeconds[i] = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
        QueryPerformanceCounter(&start);
        if (!floorFile(paths[i], true)) allRead = false;
        QueryPerformanceCounter(&end);
        replacingSeconds[i] = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
    }
    setting.Restore();
    farimg_test::RemoveTree(root);

    // The time per file of a window is the median of its files' times, so that
    // a few calls slowed by other work on a shared machine do not decide it.
    auto medianOf = [&](const std::vector<double>& times, int begin) {
        std::vector<double> w(times.begin() + begin, times.begin() + begin + kWindow);
        std::sort(w.begin(), w.end());
        return (w[kWindow / 2 - 1] + w[kWindow / 2]) / 2;
    };
    auto windowTime = [&](int begin) { return medianOf(seconds, begin); };
    double first = windowTime(0);
    double last = windowTime(files - kWindow);
    double ratio = last / first;
    std::printf("ReadANI, %d files of %d distinct frames (%d distinct frames in all, at most %d cached)\n", files,
                kFramesPerFile, files * kFramesPerFile, kCacheBound);
    std::printf("median time per file, by window of %d files:", kWindow);
    for (int begin = 0; begin + kWindow <= files; begin += kWindow) std::printf(" %.2f", windowTime(begin) * 1e3);
    std::printf(" ms\n");
    std::printf("first %d files: %.3f ms per file\n", kWindow, first * 1e3);
    std::printf("last  %d files: %.3f ms per file\n", kWindow, last * 1e3);
    std::printf("ratio last / first: %.3f (limit %.1f)\n", ratio, kLimit);
    std::printf("floor, last %d files: %.3f ms per file\n", kWindow, medianOf(floorSeconds, files - kWindow) * 1e3);
    std::printf("floor replacing each frame file whole, last %d files: %.3f ms per file\n", kWindow,
                medianOf(replacingSeconds, files - kWindow) * 1e3);
    if (!allRead) {
        std::printf("FAILED: a file did not give its %d frame files\n", kFramesPerFile);
        return 1;
    }
    return ratio <= kLimit ? 0 : 1;
}
