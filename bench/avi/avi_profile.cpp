// Where the time of an AVItoBMP export goes, call by call, in one process that
// loads farimg.dll once. For the clip given, best of RUNS runs of each step:
//   key-frames  the frames the platform takes for key frames
//   read      AVIStreamRead of every frame's stored bytes (the file reading alone)
//   decode    AVIStreamGetFrame of every frame (AVIGETFRAMEF_BESTDISPLAYFMT)
//   decompress  of a compressed clip: AVIStreamRead of every frame and the
//             system's decompressor (ICDecompress) into the format the frame
//             decoder hands back, without the frame decoder around them
//   files     CreateFileA / WriteFile 14 + n / CloseHandle of one frame-sized DIB
//             per frame into an empty folder, with the writer's flags
//   files:*   the same with other flags or writes, as comparison
//   progress  SetDlgItemTextA and PBM_SETPOS per frame on the dialog
//   open+close  the calls around the frames: the settings key, AVIFileInit, the
//             clip, its stream and frame decoder opened and released, AVIFileExit
//   avitobmp  the whole export
//   avi_profile.exe FARIMG_DLL FOLDER RUNS CLIP.avi
// Prints "STEP SECONDS" lines.
#include <windows.h>
#include <commctrl.h>
#include <vfw.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "farimg.h"

namespace {

using bench::EmptyBmpFiles;
using bench::Now;

// Best time of `runs` runs of `step`, the folder emptied before each.
double Best(int runs, const std::string& folder, const std::function<void()>& step) {
    double best = 0;
    for (int r = 0; r < runs; ++r) {
        EmptyBmpFiles(folder);
        double start = Now();
        step();
        double seconds = Now() - start;
        if (r == 0 || seconds < best) best = seconds;
    }
    return best;
}

struct FileWay {
    const char* name;
    DWORD access;
    DWORD flags;
    bool oneWrite;
    bool noData;  // create and close only
};

void WriteFiles(const std::string& folder, int frames, const std::vector<BYTE>& dib, const FileWay& way) {
    BYTE header[14] = {'B', 'M'};
    std::vector<BYTE> whole(header, header + sizeof header);
    whole.insert(whole.end(), dib.begin(), dib.end());
    for (int i = 0; i < frames; ++i) {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%s\\%d.bmp", folder.c_str(), i);
        HANDLE file = CreateFileA(name, way.access, 0, nullptr, CREATE_ALWAYS, way.flags, nullptr);
        if (file == INVALID_HANDLE_VALUE) std::exit(1);
        DWORD written = 0;
        if (way.noData) {
        } else if (way.oneWrite) {
            WriteFile(file, whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr);
        } else {
            WriteFile(file, header, sizeof header, &written, nullptr);
            WriteFile(file, dib.data(), static_cast<DWORD>(dib.size()), &written, nullptr);
        }
        CloseHandle(file);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: avi_profile FARIMG_DLL FOLDER RUNS CLIP.avi\n");
        return 2;
    }
    HMODULE library = bench::LoadFarimg(argv[1]);
    auto aviToBmp = bench::Export<decltype(&AVItoBMP)>(library, "AVItoBMP");
    auto saveDib = bench::Export<decltype(&SaveDIB_fromLPBI)>(library, "SaveDIB_fromLPBI");
    if (!aviToBmp || !saveDib) return 1;
    const std::string folder = argv[2];
    const int runs = std::atoi(argv[3]);
    char* clip = argv[4];

    if (!bench::SetPathTemp(folder)) return 1;
    HWND dialog = bench::MakeProgressDialog();
    HWND bar = GetDlgItem(dialog, 1262);

    AVIFileInit();
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    if (AVIFileOpenA(&file, clip, OF_READ, nullptr) != AVIERR_OK ||
        AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) != AVIERR_OK)
        return 1;
    const LONG frames = AVIStreamLength(stream);
    PGETFRAME decoder = AVIStreamGetFrameOpen(stream, reinterpret_cast<LPBITMAPINFOHEADER>(AVIGETFRAMEF_BESTDISPLAYFMT));
    if (!decoder) return 1;
    auto* first = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(decoder, 0));
    if (!first) return 1;
    std::printf("format %ldx%ld bits %u compression %lu image %lu\n", first->biWidth, first->biHeight,
                first->biBitCount, first->biCompression, first->biSizeImage);
    const DWORD image = static_cast<DWORD>(((first->biWidth * first->biBitCount + 31) / 32) * 4 *
                                           std::labs(first->biHeight));
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + image);
    std::memcpy(dib.data(), first, sizeof(BITMAPINFOHEADER));

    LONG keys = 0;
    for (LONG i = 0; i < frames; ++i) keys += AVIStreamIsKeyFrame(stream, i) ? 1 : 0;
    std::printf("key-frames %ld\n", keys);
    std::vector<BYTE> stored(4 * image);
    std::printf("read %.4f\n", Best(runs, folder, [&] {
                    for (LONG i = 0; i < frames; ++i)
                        AVIStreamRead(stream, i, 1, stored.data(), static_cast<LONG>(stored.size()), nullptr,
                                      nullptr);
                }));
    // The codec's own work: the stored frames through the decompressor the
    // system finds for them, in order, into one picture as a player keeps it.
    LONG formatBytes = 0;
    AVIStreamReadFormat(stream, 0, nullptr, &formatBytes);
    std::vector<BYTE> format(formatBytes > 0 ? formatBytes : 0);
    auto* in = reinterpret_cast<BITMAPINFOHEADER*>(format.data());
    if (formatBytes >= static_cast<LONG>(sizeof(BITMAPINFOHEADER)) &&
        AVIStreamReadFormat(stream, 0, format.data(), &formatBytes) == AVIERR_OK && in->biCompression != BI_RGB) {
        BITMAPINFOHEADER out = *first;
        HIC codec = ICLocate(ICTYPE_VIDEO, 0, in, &out, ICMODE_DECOMPRESS);
        if (!codec || ICDecompressBegin(codec, in, &out) != ICERR_OK) return 1;
        std::vector<BYTE> picture(image);
        std::printf("decompress %.4f\n", Best(runs, folder, [&] {
                        for (LONG i = 0; i < frames; ++i) {
                            LONG got = 0;
                            if (AVIStreamRead(stream, i, 1, stored.data(), static_cast<LONG>(stored.size()), &got,
                                              nullptr) != AVIERR_OK)
                                std::exit(1);
                            in->biSizeImage = static_cast<DWORD>(got);
                            const DWORD flags = AVIStreamIsKeyFrame(stream, i) ? 0 : ICDECOMPRESS_NOTKEYFRAME;
                            if (ICDecompress(codec, flags, in, stored.data(), &out, picture.data()) != ICERR_OK)
                                std::exit(1);
                        }
                    }));
        // The last frame as the codec alone left it is the frame decoder's.
        auto* last = static_cast<const BYTE*>(AVIStreamGetFrame(decoder, frames - 1));
        const bool same = last && std::memcmp(last + first->biSize, picture.data(), picture.size()) == 0;
        std::printf("decompress:same-pixels-as-decode %s\n", same ? "yes" : "no");
        ICDecompressEnd(codec);
        ICClose(codec);
    }
    std::printf("decode %.4f\n", Best(runs, folder, [&] {
                    for (LONG i = 0; i < frames; ++i) AVIStreamGetFrame(decoder, i);
                }));
    const FileWay ways[] = {
        {"files", GENERIC_READ | GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, false},
        {"files:write-only", GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, false},
        {"files:no-flags", GENERIC_READ | GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL, false},
        {"files:one-write", GENERIC_READ | GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, true},
        {"files:write-through", GENERIC_READ | GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, false},
        {"files:posix-semantics", GENERIC_READ | GENERIC_WRITE,
         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_POSIX_SEMANTICS, false},
        {"files:create-close-only", GENERIC_READ | GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
         false, true},
    };
    for (const FileWay& way : ways)
        std::printf("%s %.4f\n", way.name, Best(runs, folder, [&] { WriteFiles(folder, frames, dib, way); }));
    // The same files once more over the ones the last run left: no new name.
    {
        double best = 0;
        for (int r = 0; r < runs; ++r) {
            double start = Now();
            WriteFiles(folder, frames, dib, ways[0]);
            double seconds = Now() - start;
            if (r == 0 || seconds < best) best = seconds;
        }
        std::printf("files:over-existing %.4f\n", best);
    }
    std::printf("decode+save %.4f\n", Best(runs, folder, [&] {
                    for (LONG i = 0; i < frames; ++i) {
                        char name[MAX_PATH];
                        std::snprintf(name, sizeof name, "%s\\%ld.bmp", folder.c_str(), i);
                        saveDib(static_cast<LPBITMAPINFOHEADER>(AVIStreamGetFrame(decoder, i)), name);
                    }
                }));
    std::printf("progress %.4f\n", Best(runs, folder, [&] {
                    for (LONG i = 0; i < frames; ++i) {
                        char status[64];
                        std::snprintf(status, sizeof status, "Lecture frame #%ld / %ld", i, frames);
                        SetDlgItemTextA(dialog, 233, status);
                        SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(i), 0);
                    }
                }));
    AVIStreamGetFrameClose(decoder);
    AVIStreamRelease(stream);
    AVIFileRelease(file);
    AVIFileExit();
    // The calls that open and close the clip around the frames, as the export
    // makes them once per call.
    std::printf("open+close %.4f\n", Best(runs, folder, [&] {
                    char found[MAX_PATH];
                    HKEY settings = nullptr;
                    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Farandole", 0, KEY_READ, &settings) ==
                        ERROR_SUCCESS) {
                        DWORD size = sizeof found;
                        RegQueryValueExA(settings, "pathTemp", nullptr, nullptr, reinterpret_cast<BYTE*>(found),
                                         &size);
                        RegCloseKey(settings);
                    }
                    AVIFileInit();
                    PAVIFILE clipFile = nullptr;
                    PAVISTREAM video = nullptr;
                    AVIFILEINFOA info = {};
                    AVIFileOpenA(&clipFile, clip, OF_READ, nullptr);
                    AVIFileInfoA(clipFile, &info, sizeof info);
                    AVIFileGetStream(clipFile, &video, streamtypeVIDEO, 0);
                    SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, frames - 1));
                    SendMessageA(bar, PBM_SETSTEP, 1, 0);
                    PGETFRAME frameDecoder =
                        AVIStreamGetFrameOpen(video, reinterpret_cast<LPBITMAPINFOHEADER>(AVIGETFRAMEF_BESTDISPLAYFMT));
                    AVIStreamGetFrameClose(frameDecoder);
                    AVIStreamRelease(video);
                    AVIFileRelease(clipFile);
                    AVIFileExit();
                }));
    std::printf("avitobmp %.4f\n", Best(runs, folder, [&] { aviToBmp(clip, 0, dialog, -1, -1); }));

    EmptyBmpFiles(folder);
    DestroyWindow(dialog);
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Farandole");
    return 0;
}
