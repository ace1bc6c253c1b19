// Times the library's extractors in one process that loads farimg.dll once,
// each beside its floor under this platform, in turns (library, floor, library,
// floor...; for XMP file by file) so that both meet the same moments of a
// shared machine; each figure is the best of its rounds.
//   extract_bench DLL xmp FOLDER ROUNDS       XMP on every *.jpg of FOLDER; the
//       floor opens each file, reads the bytes the walk must see (the file's head
//       through its start-of-scan marker) in one read, and closes it
//   extract_bench DLL mht ARCHIVE OUT ROUNDS  extract_from_mht of ARCHIVE into
//       OUT (emptied before each round); the floor creates and writes the same
//       files, of the same sizes, into OUT emptied likewise
// Prints "library S", "floor S" (seconds of the measured calls only) and what
// was extracted, one "key value" line each.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "farimg.h"

namespace {

using bench::Now;

template <typename Fn>
Fn Export(HMODULE dll, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

std::vector<std::string> FilesIn(const std::string& folder, const char* pattern) {
    std::vector<std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(folder + "\\" + found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return files;
}

std::vector<std::uint8_t> ReadWhole(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::uint8_t block[65536];
        std::size_t n;
        while ((n = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + n);
        std::fclose(file);
    }
    return bytes;
}

// The bytes of a JPEG file up to and with its start-of-scan marker: what any
// walk of its segments must read. 0 when the file is no JPEG of that shape.
std::size_t HeadThroughStartOfScan(const std::vector<std::uint8_t>& b) {
    std::size_t at = 2;
    while (at + 4 <= b.size() && b[at] == 0xFF) {
        if (b[at + 1] == 0xDA) return at + 2;
        at += 2 + (b[at + 2] << 8 | b[at + 3]);
    }
    return 0;
}

int Xmp(HMODULE dll, const char* folder, int rounds) {
    auto xmp = Export<decltype(&XMP)>(dll, "XMP");
    std::vector<std::string> files = FilesIn(folder, "*.jpg");
    if (files.empty() || !xmp) return 1;
    std::vector<std::size_t> heads;
    for (const std::string& file : files) {
        heads.push_back(HeadThroughStartOfScan(ReadWhole(file)));
        if (heads.back() == 0) return 1;
    }

    std::vector<std::uint8_t> buffer(FARIMG_XMP_CAPACITY);
    // The floor's reads go elsewhere, so that the library's packet stays.
    std::vector<std::uint8_t> head(65536);
    long long bytes = 0;
    int withPacket = 0;
    double library = 0, floor = 0;
    auto readHead = [&](std::size_t i) {
        std::FILE* file = std::fopen(files[i].c_str(), "rb");
        if (!file) return false;
        bool read = std::fread(head.data(), 1, heads[i], file) == heads[i];
        std::fclose(file);
        return read;
    };
    for (int round = 0; round < rounds; ++round) {
        bytes = 0;
        withPacket = 0;
        // File by file, in turn the library first and the floor first, so that
        // neither always meets a file the other has just opened.
        double roundLibrary = 0, roundFloor = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            for (int turn = 0; turn < 2; ++turn) {
                double start = Now();
                if ((turn + i) % 2 == 0) {
                    int n = xmp(&files[i][0], buffer.data());
                    roundLibrary += Now() - start;
                    bytes += n;
                    withPacket += n > 0;
                } else {
                    if (!readHead(i)) return 1;
                    roundFloor += Now() - start;
                }
            }
        }
        if (round == 0 || roundLibrary < library) library = roundLibrary;
        if (round == 0 || roundFloor < floor) floor = roundFloor;
    }
    std::printf("library %.6f\nfloor %.6f\nfiles %u\nwith_packet %d\npacket_bytes %lld\n", library, floor,
                static_cast<unsigned>(files.size()), withPacket, bytes);
    return withPacket == static_cast<int>(files.size()) ? 0 : 1;
}

void EmptyFolder(const std::string& folder) {
    for (const std::string& file : FilesIn(folder, "*")) DeleteFileA(file.c_str());
}

// The files the index lists, with their sizes.
struct ListedFile {
    std::string path;
    DWORD size;
};

std::vector<ListedFile> ListedFiles(const std::string& ini) {
    std::vector<ListedFile> files;
    std::vector<char> section(1 << 22);
    DWORD n = GetPrivateProfileSectionA("FILES", section.data(), static_cast<DWORD>(section.size()), ini.c_str());
    for (const char* p = section.data(); p < section.data() + n && *p; p += std::strlen(p) + 1) {
        const char* equals = std::strchr(p, '=');
        if (!equals) continue;
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(equals + 1, GetFileExInfoStandard, &data)) continue;
        files.push_back({equals + 1, data.nFileSizeLow});
    }
    return files;
}

int Mht(HMODULE dll, const char* archive, const std::string& out, int rounds) {
    auto extract = Export<decltype(&extract_from_mht)>(dll, "extract_from_mht");
    if (!extract) return 1;
    std::string ini = out + "\\index.ini";
    std::vector<ListedFile> listed;
    std::vector<std::uint8_t> bytes;
    int count = 0;
    double library = 0, floor = 0;
    for (int round = 0; round < rounds; ++round) {
        EmptyFolder(out);
        double start = Now();
        count = extract(&ini[0], archive, out.c_str());
        double seconds = Now() - start;
        if (round == 0 || seconds < library) library = seconds;
        if (round == 0) {
            listed = ListedFiles(ini);
            if (listed.size() != static_cast<std::size_t>(count) || count == 0) return 1;
            for (const ListedFile& f : listed)
                if (f.size > bytes.size()) bytes.resize(f.size, 0x5A);
        }
        if (round == rounds - 1) break;  // the last round's files stay for the comparison with the peer

        EmptyFolder(out);
        start = Now();
        for (const ListedFile& f : listed) {
            std::FILE* file = std::fopen(f.path.c_str(), "wb");
            if (!file) return 1;
            std::fwrite(bytes.data(), 1, f.size, file);
            std::fclose(file);
        }
        seconds = Now() - start;
        if (round == 0 || seconds < floor) floor = seconds;
    }
    std::printf("library %.6f\nfloor %.6f\nfiles %d\n", library, floor, count);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    HMODULE dll = bench::LoadFarimg(argv[1]);
    if (!dll) return 1;
    if (std::strcmp(argv[2], "xmp") == 0) return Xmp(dll, argv[3], std::atoi(argv[4]));
    if (std::strcmp(argv[2], "mht") == 0 && argc == 6 && std::atoi(argv[5]) >= 2)
        return Mht(dll, argv[3], argv[4], std::atoi(argv[5]));
    return 2;
}
