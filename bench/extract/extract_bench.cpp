// Times the library's extractors in one process that loads farimg.dll once:
//   extract_bench DLL xmp FOLDER       XMP on every *.jpg of FOLDER
//   extract_bench DLL mht ARCHIVE OUT  extract_from_mht of ARCHIVE into OUT
//   extract_bench DLL floor OUT N SIZE the system calls any such extraction makes:
//                                      N new files of SIZE bytes in OUT, each
//                                      listed with WritePrivateProfileStringA
//   extract_bench DLL files OUT N SIZE the files alone (also files-win32,
//                                      files-posix: see Floor)
//   extract_bench DLL ini OUT N SIZE   the INI entries alone
// Prints "seconds N" (the measured calls only) and what was extracted.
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

int Xmp(HMODULE dll, const char* folder) {
    auto xmp = Export<decltype(&XMP)>(dll, "XMP");
    std::vector<std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(folder) + "\\*.jpg").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE || !xmp) return 1;
    do files.push_back(std::string(folder) + "\\" + found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);

    std::vector<std::uint8_t> buffer(FARIMG_XMP_CAPACITY);
    long long bytes = 0;
    int withPacket = 0;
    double start = Now();
    for (std::string& file : files) {
        int n = xmp(&file[0], buffer.data());
        bytes += n;
        withPacket += n > 0;
    }
    double seconds = Now() - start;
    std::printf("seconds %.6f\nfiles %u\nwith_packet %d\npacket_bytes %lld\n", seconds,
                static_cast<unsigned>(files.size()), withPacket, bytes);
    return withPacket == static_cast<int>(files.size()) ? 0 : 1;
}

int Mht(HMODULE dll, const char* archive, const char* out) {
    auto extract = Export<decltype(&extract_from_mht)>(dll, "extract_from_mht");
    if (!extract) return 1;
    std::string ini = std::string(out) + "\\index.ini";
    DeleteFileA(ini.c_str());
    double start = Now();
    int count = extract(&ini[0], const_cast<LPSTR>(archive), const_cast<LPSTR>(out));
    double seconds = Now() - start;
    std::printf("seconds %.6f\nfiles %d\n", seconds, count);
    return count > 0 ? 0 : 1;
}

// What the platform's calls alone cost, without the library: N new files of SIZE
// bytes in OUT (fopen "wb", fwrite, fclose), each listed with
// WritePrivateProfileStringA. `what` picks the calls timed: "floor" both, as the
// extraction makes them; "files" the files alone; "ini" the INI entries alone.
int Floor(const char* what, const char* out, int n, int size) {
    const bool files = std::strcmp(what, "ini") != 0;
    const bool entries = std::strncmp(what, "files", 5) != 0;
    // "files-win32" and "files-posix": the files through CreateFileA and WriteFile
    // instead of the run-time library, the second with FILE_FLAG_POSIX_SEMANTICS
    // (names looked up case-sensitively), to show what the name lookup costs.
    DWORD win32 = 0;
    if (std::strcmp(what, "files-win32") == 0) win32 = FILE_ATTRIBUTE_NORMAL;
    if (std::strcmp(what, "files-posix") == 0) win32 = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_POSIX_SEMANTICS;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0x5A);
    std::string ini = std::string(out) + "\\index.ini";
    double start = Now();
    for (int i = 0; i < n; ++i) {
        char path[MAX_PATH];
        char key[16];
        std::snprintf(path, sizeof path, "%s\\page_%d.jpg", out, i);
        std::snprintf(key, sizeof key, "%d", i);
        if (win32 != 0) {
            HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, win32, nullptr);
            if (file == INVALID_HANDLE_VALUE) return 1;
            DWORD written = 0;
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            CloseHandle(file);
        } else if (files) {
            std::FILE* file = std::fopen(path, "wb");
            if (!file) return 1;
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        if (entries) WritePrivateProfileStringA("FILES", key, path, ini.c_str());
    }
    std::printf("seconds %.6f\n", Now() - start);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    HMODULE dll = bench::LoadFarimg(argv[1]);
    if (!dll) return 1;
    if (std::strcmp(argv[2], "xmp") == 0) return Xmp(dll, argv[3]);
    if (std::strcmp(argv[2], "mht") == 0 && argc == 5) return Mht(dll, argv[3], argv[4]);
    if ((std::strcmp(argv[2], "floor") == 0 || std::strncmp(argv[2], "files", 5) == 0 || std::strcmp(argv[2], "ini") == 0) &&
        argc == 6)
        return Floor(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    return 2;
}
