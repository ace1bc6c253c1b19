// AVI commands: avi2bmp (frames to BMP files, with a progress dialog of our own
// as the host dialog) and addwav (streams of a WAV or AVI file into a new AVI).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"

namespace host {
namespace {

constexpr int kStatusItem = 233;
constexpr int kProgressItem = 1262;

bool ParseIndex(const char* text, int* value) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < -2147483647L - 1 || v > 2147483647L) return false;
    *value = static_cast<int>(v);
    return true;
}

// The host dialog: a dialog window (class #32770) with the status text 233 and
// the progress bar 1262 that the library updates while it exports.
HWND CreateProgressDialog(const char* clip) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    char title[MAX_PATH + 16];
    std::snprintf(title, sizeof title, "farimg - %s", clip);
    HWND dialog = CreateWindowExA(0, "#32770", title, WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 360, 110,
                                  nullptr, nullptr, nullptr, nullptr);
    if (!dialog) return nullptr;
    CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 12, 10, 330, 20, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusItem)), nullptr, nullptr);
    CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 12, 40, 330, 20, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressItem)), nullptr, nullptr);
    return dialog;
}

int ExportFrames(const char* clip, int first, int end) {
    auto aviToBmp = FARIMG(AVItoBMP);
    if (!aviToBmp) return kExitFailed;
    char folder[MAX_PATH];
    if (!TemporaryFolder(folder, sizeof folder)) {
        Fail("HKCU\\Software\\Farandole does not exist: the library writes no frame without it "
             "(create it, with \"pathTemp\" naming the folder for the frames)");
        return kExitFailed;
    }
    HWND dialog = CreateProgressDialog(clip);
    if (!dialog) {
        Fail("cannot create the progress dialog (error %lu)", GetLastError());
        return kExitFailed;
    }
    int written = aviToBmp(const_cast<LPSTR>(clip), 0, dialog, first, end);
    DestroyWindow(dialog);
    std::printf("folder: %s\n", folder);
    std::printf("frames: %d\n", written);
    bool emptyRange = !(first == -1 && end == -1) && first >= end;
    if (written == 0 && !emptyRange) {
        Fail("%s: no frame written", clip);
        return kExitFailed;
    }
    return kExitDone;
}

int AviToBmpAll(char** argv) { return ExportFrames(argv[0], -1, -1); }

int AviToBmpRange(char** argv) {
    int first = 0;
    int end = 0;
    if (!ParseIndex(argv[1], &first) || !ParseIndex(argv[2], &end)) {
        Fail("FIRST and END must be whole numbers, not '%s' and '%s'", argv[1], argv[2]);
        return kExitUsage;
    }
    return ExportFrames(argv[0], first, end);
}

int AddWav(char** argv) {
    const char* out = argv[0];
    const char* in = argv[1];
    auto addWavToAvi = FARIMG(addWAVtoAVI);
    if (!addWavToAvi) return kExitFailed;
    if (GetFileAttributesA(in) == INVALID_FILE_ATTRIBUTES) {
        Fail("%s: no such file", in);
        return kExitFailed;
    }
    if (!addWavToAvi(const_cast<LPSTR>(out), const_cast<LPSTR>(in))) {
        Fail("%s: not saved from %s (not a WAV or AVI file the system can read, or %s cannot be written)", out, in,
             out);
        return kExitFailed;
    }
    std::printf("saved the first two streams of %s into %s\n", in, out);
    return kExitDone;
}

}  // namespace

const Command kAviCommands[] = {
    {"avi2bmp", "CLIP.avi", 1, 1, AviToBmpAll, "every frame as <temp folder>\\<n>.bmp"},
    {"avi2bmp", "CLIP.avi FIRST END", 3, 3, AviToBmpRange, "frames FIRST to END - 1 as 0.bmp ..."},
    {"addwav", "OUT.avi IN.wav|IN.avi", 2, 2, AddWav, "saves IN's first two streams into OUT"},
    {nullptr, nullptr, 0, 0, nullptr, nullptr},
};

}  // namespace host
