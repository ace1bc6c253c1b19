// AVI commands: avi2bmp (frames to BMP files, with a progress dialog of our own
// as the host dialog, its progress mirrored on the console) and addwav (streams of a WAV or AVI file into a new AVI).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "host.h"

namespace host {
namespace {

constexpr int kStatusItem = 233;
constexpr int kProgressItem = 1262;
constexpr int kBarWidth = 24;
constexpr DWORD kRedrawMs = 100;

bool ParseIndex(const char* text, int* value) {
    long v = 0;
    if (!ParseNumber(text, -2147483647L - 1, 2147483647L, &v)) return false;
    *value = static_cast<int>(v);
    return true;
}

// What the library has told the progress bar, mirrored on the standard error
// stream: a line redrawn in place on a terminal, one closing line otherwise.
struct Progress {
    const char* clip = nullptr;
    WNDPROC barProc = nullptr;
    bool terminal = false;
    unsigned range = 0;      // the bar's upper bound: the clip's frame count
    unsigned position = 0;
    unsigned frames = 0;     // positions set: frames written
    DWORD started = 0;
    DWORD drawn = 0;
    bool lineOpen = false;
};

Progress AviProgress;

double Seconds(DWORD since) { return (GetTickCount() - since) / 1000.0; }

void DrawProgress(bool last) {
    Progress& p = AviProgress;
    double seconds = Seconds(p.started);
    double rate = seconds > 0 ? p.frames / seconds : 0;
    if (!p.terminal) {
        if (last && p.frames)
            Note("%s: %u frames in %.2f s, %.0f frames/s\n", p.clip, p.frames, seconds, rate);
        return;
    }
    unsigned done = p.range ? (p.position + 1 > p.range ? p.range : p.position + 1) : 0;
    int filled = p.range ? static_cast<int>(static_cast<unsigned long long>(done) * kBarWidth / p.range) : 0;
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '-';
    bar[kBarWidth] = '\0';
    Note("\r[%s] frame %u/%u, %u written, %.0f frames/s ", bar, done, p.range, p.frames, rate);
    p.lineOpen = true;
    if (last) {
        Note("\n");
        p.lineOpen = false;
    }
    std::fflush(stderr);
}

// What the library sends the bar, noted. A shown bar then draws it.
void Note(UINT message, WPARAM wParam, LPARAM lParam) {
    Progress& p = AviProgress;
    if (message == PBM_SETRANGE) {
        p.range = HIWORD(lParam);
    } else if (message == PBM_SETRANGE32) {
        p.range = static_cast<unsigned>(lParam);
    } else if (message == PBM_SETPOS) {
        p.position = static_cast<unsigned>(wParam);
        ++p.frames;
        if (p.terminal && GetTickCount() - p.drawn >= kRedrawMs) {
            p.drawn = GetTickCount();
            DrawProgress(false);
        }
    }
}

// The shown progress bar's own procedure, watched on its way.
LRESULT CALLBACK WatchBar(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    Note(message, wParam, lParam);
    return CallWindowProcA(AviProgress.barProc, bar, message, wParam, lParam);
}

// The items of the hidden dialog: windows that keep their text and note the
// bar's messages, and draw nothing.
LRESULT CALLBACK HiddenItem(HWND item, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= PBM_SETRANGE && message <= PBM_SETRANGE32) {
        Note(message, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(item, message, wParam, lParam);
}

constexpr char kHiddenItemClass[] = "farimg_hidden_item";

// The progress bar class of the system's common controls, loaded only for a
// shown dialog: the other commands do without the DLL.
bool LoadProgressClass() {
    HMODULE controls = LoadLibraryA("comctl32.dll");
    auto init = controls ? reinterpret_cast<decltype(&InitCommonControlsEx)>(
                               reinterpret_cast<void*>(GetProcAddress(controls, "InitCommonControlsEx")))
                         : nullptr;
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS};
    return init && init(&classes);
}

// The host dialog: a dialog window (class #32770) with the status text 233 and
// the progress bar 1262 that the library updates while it exports. Hidden
// unless asked for, with items that draw nothing: under Wine a shown bar costs
// a repaint of several milliseconds at every frame, most of an export's time.
HWND CreateProgressDialog(const char* clip, bool shown) {
    if (shown && !LoadProgressClass()) return nullptr;
    if (!shown) {
        WNDCLASSA item = {};
        item.lpfnWndProc = HiddenItem;
        item.hInstance = GetModuleHandleA(nullptr);
        item.lpszClassName = kHiddenItemClass;
        RegisterClassA(&item);
    }
    char title[MAX_PATH + 16];
    std::snprintf(title, sizeof title, "farimg - %s", clip);
    HWND dialog = CreateWindowExA(0, "#32770", title, WS_POPUP | WS_CAPTION | (shown ? WS_VISIBLE : 0), 100, 100,
                                  360, 110, nullptr, nullptr, nullptr, nullptr);
    if (!dialog) return nullptr;
    SetWindowTextW(dialog, Wide(title).c_str());  // the clip's name as typed
    HWND status = CreateWindowExA(0, shown ? "STATIC" : kHiddenItemClass, "", WS_CHILD | WS_VISIBLE, 12, 10, 330, 20,
                                  dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusItem)), nullptr, nullptr);
    HWND bar = CreateWindowExA(0, shown ? PROGRESS_CLASSA : kHiddenItemClass, "", WS_CHILD | WS_VISIBLE, 12, 40, 330,
                               20, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressItem)), nullptr,
                               nullptr);
    if (!status || !bar) {
        DestroyWindow(dialog);
        return nullptr;
    }
    if (shown)
        AviProgress.barProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchBar)));
    return dialog;
}

int ExportFrames(const char* clip, int first, int end, bool shown) {
    auto aviToBmp = FARIMG(AVItoBMP);
    if (!aviToBmp) return kExitFailed;
    const char* clipName = NameForLibrary(clip, NameUse::kExisting);
    if (!clipName) return kExitFailed;
    char folder[MAX_PATH];
    if (!TemporaryFolder(folder, sizeof folder)) {
        Fail("HKCU\\Software\\Farandole does not exist: the library writes no frame without it "
             "(create it, with \"pathTemp\" naming the folder for the frames)");
        return kExitFailed;
    }
    AviProgress.clip = clip;
    AviProgress.terminal = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR;
    HWND dialog = CreateProgressDialog(clip, shown);
    if (!dialog) {
        Fail("cannot create the progress dialog: %s", ErrorText(GetLastError(), nullptr).c_str());
        return kExitFailed;
    }
    AviProgress.started = GetTickCount();
    SetLastError(ERROR_SUCCESS);
    int written = aviToBmp(clipName, 0, dialog, first, end);
    // The library leaves the error of a frame file it could not write (a full
    // disk) as the thread's last error, ERROR_SUCCESS when it wrote them all.
    const DWORD writeError = GetLastError();
    if (AviProgress.frames) DrawProgress(true);
    DestroyWindow(dialog);
    Print("folder: %s\n", Shown(folder).c_str());
    Print("frames: %d\n", written);
    if (writeError != ERROR_SUCCESS) {
        Fail("%s: frame files of %s could not be written: %s", Shown(folder).c_str(), clip, ErrorText(writeError, nullptr).c_str());
        return kExitFailed;
    }
    bool emptyRange = !(first == -1 && end == -1) && first >= end;
    if (written == 0 && !emptyRange) {
        // A box of the library has said why already.
        if (!MessageBoxReportedFailure()) Fail("%s: no frame written", clip);
        return kExitFailed;
    }
    return kExitDone;
}

int AviToBmp(const Arguments& arguments) {
    const char* clip = arguments.operands[0];
    bool shown = arguments.Has("--dialog");
    if (arguments.operands.size() == 1) return ExportFrames(clip, -1, -1, shown);
    int first = 0;
    int end = 0;
    if (!ParseIndex(arguments.operands[1], &first))
        return BadUsage("avi2bmp", "FIRST must be a whole number, not '%s'", arguments.operands[1]);
    if (!ParseIndex(arguments.operands[2], &end))
        return BadUsage("avi2bmp", "END must be a whole number, not '%s'", arguments.operands[2]);
    return ExportFrames(clip, first, end, shown);
}

int AddWav(const Arguments& arguments) {
    const char* out = arguments.operands[0];
    const char* in = arguments.operands[1];
    auto addWavToAvi = FARIMG(addWAVtoAVI);
    if (!addWavToAvi) return kExitFailed;
    DWORD source = FileAttributes(in);
    if (source == INVALID_FILE_ATTRIBUTES || (source & FILE_ATTRIBUTE_DIRECTORY)) {
        Fail("%s: %s", in, source == INVALID_FILE_ATTRIBUTES ? ErrorText(GetLastError(), in).c_str() : "is a folder");
        return kExitFailed;
    }
    // A failed save leaves no file of its own, and an older file of that name
    // as it was. The library leaves why as the thread's last error:
    // ERROR_BAD_FORMAT for a source it cannot read, another for the file it
    // could not read or write.
    const char* inName = NameForLibrary(in, NameUse::kExisting);
    if (!inName) return kExitFailed;
    const char* outName = NameForLibrary(out, NameUse::kNew);
    if (outName) SetLastError(ERROR_SUCCESS);
    if (!outName || !addWavToAvi(outName, inName)) {
        const DWORD error = GetLastError();
        HANDLE source = CreateFileW(Wide(in).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
        const DWORD openError = source == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (source != INVALID_HANDLE_VALUE) CloseHandle(source);
        if (error == ERROR_BAD_FORMAT)
            Fail("%s: not saved from %s: %s is not a WAV or AVI file the system can read, or is damaged", out, in, in);
        else if (openError != ERROR_SUCCESS)
            Fail("%s: not saved from %s: %s cannot be read: %s", out, in, in, ErrorText(openError, in).c_str());
        else
            Fail("%s: not saved from %s: %s cannot be written: %s", out, in, out, ErrorText(error, out).c_str());
        return kExitFailed;
    }
    Print("saved the first two streams of %s into %s\n", in, out);
    return kExitDone;
}

const Option kAviToBmpOptions[] = {
    {"--dialog", nullptr, "shows the progress dialog (slower under Wine)", false},
    {nullptr, nullptr, nullptr, false},
};

}  // namespace

const Command kAviCommands[] = {
    {"avi2bmp", "CLIP.avi", 1, 1, AviToBmp,
     "every frame as <temp folder>\\<n>.bmp (each 3 times at 10 fps, twice at 12.5 and 15)", kAviToBmpOptions},
    {"avi2bmp", "CLIP.avi FIRST END", 3, 3, AviToBmp, "files FIRST to END - 1 of that series as 0.bmp ...",
     kAviToBmpOptions},
    {"addwav", "OUT.avi IN.wav|IN.avi", 2, 2, AddWav, "saves IN's first two streams into OUT", nullptr},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

}  // namespace host
