// AVI commands: avi2bmp (frames to BMP files, with a progress dialog of our own
// as the host dialog, its progress mirrored on the console) and addwav (streams of a WAV or AVI file into a new AVI).
#include <windows.h>
#include <commctrl.h>
#include <vfw.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "avi/avi_check.h"
#include "avi/avi_fault_text.h"
#include "frame/bytes.h"
#include "frame/file_source.h"
#include "frame/riff.h"
#include "frame_folder.h"
#include "host.h"
#include "interrupt.h"
#include "json.h"
#include "library_imports.h"
#include "refusals.h"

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
    bool rangeSet = false;   // the library has opened the clip's video stream
    unsigned position = 0;
    unsigned frames = 0;     // positions set: frames written
    DWORD started = 0;
    DWORD drawn = 0;
    bool lineOpen = false;
};

Progress AviProgress;

// Whether the library's decoder calls stop at an interrupt (see
// FramesUntilInterrupted); else the export ends between two frames.
bool FramesRouted = false;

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
        p.rangeSet = true;
    } else if (message == PBM_SETRANGE32) {
        p.range = static_cast<unsigned>(lParam);
        p.rangeSet = true;
    } else if (message == PBM_SETPOS) {
        p.position = static_cast<unsigned>(wParam);
        ++p.frames;
        if (!FramesRouted) StopIfInterrupted();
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

// The clip's first video stream as its headers say, for the messages: its
// compression, and the main header's frame total.
struct ClipVideo {
    bool found = false;
    std::uint32_t compression = 0;  // strf biCompression
    std::uint32_t totalFrames = 0;  // avih dwTotalFrames
};

void ReadClipVideo(farimg::ByteSource& source, ClipVideo* video) {
    std::uint64_t end = 0;
    if (!farimg::RiffForm(source, farimg::kAviId, &end)) return;
    farimg::RiffWalk top = farimg::StartRiffWalk(source, 12, end);
    farimg::RiffChunk list;
    while (farimg::NextRiffChunk(&top, &list) == 1) {
        if (list.id != farimg::kListId || list.type != farimg::kHdrlId) continue;
        farimg::RiffWalk header = farimg::ListWalk(source, list);
        farimg::RiffChunk chunk;
        while (farimg::NextRiffChunk(&header, &chunk) == 1) {
            std::uint8_t bytes[20];
            if (chunk.id == farimg::kAvihId && chunk.size >= 20 && farimg::ReadAt(source, chunk.at + 8, bytes, 20))
                video->totalFrames = farimg::ReadU32(bytes + 16);
            if (chunk.id != farimg::kListId || chunk.type != farimg::kStrlId) continue;
            farimg::RiffWalk stream = farimg::ListWalk(source, chunk);
            farimg::RiffChunk part;
            bool isVideo = false;
            while (farimg::NextRiffChunk(&stream, &part) == 1) {
                if (part.id == farimg::kStrhId && part.size >= 4 && farimg::ReadAt(source, part.at + 8, bytes, 4))
                    isVideo = farimg::ReadU32(bytes) == farimg::kVidsId;
                if (part.id == farimg::kStrfId && isVideo && part.size >= 20 && farimg::ReadAt(source, part.at + 8, bytes, 20)) {
                    video->compression = farimg::ReadU32(bytes + 16);
                    video->found = true;
                    return;
                }
            }
        }
        return;
    }
}

// "'cvid'", or the number when the code is no four characters.
std::string CompressionName(std::uint32_t code) {
    char text[16];
    bool printable = true;
    for (int i = 0; i < 4; ++i) {
        const unsigned c = (code >> (8 * i)) & 0xFF;
        printable = printable && c >= 0x20 && c < 0x7F;
        text[1 + i] = static_cast<char>(c);
    }
    if (!printable) {
        std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
        return text;
    }
    text[0] = '\'';
    text[5] = '\'';
    text[6] = '\0';
    return text;
}

// The clip as the library checks it before the system's AVI services read it;
// false after the line saying why the library would not read it (a refusal in
// the library's words).
bool CheckClip(const char* clip, ClipVideo* video, std::string* error) {
    DWORD attributes = FileAttributes(clip);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *error = FailText("%s: %s", clip,
                          attributes == INVALID_FILE_ATTRIBUTES ? ErrorText(GetLastError(), clip).c_str() : "is a folder");
        return false;
    }
    HANDLE file =
        CreateFileW(Wide(clip).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = FailText("%s: cannot be read: %s", clip, ErrorText(GetLastError(), clip).c_str());
        return false;
    }
    LARGE_INTEGER size = {};
    farimg::AviFault fault = farimg::AviFault::Unreadable;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        farimg::FileByteSource in(&file, static_cast<std::uint64_t>(size.QuadPart));
        fault = farimg::CheckAviFile(in.source, farimg::AviUse::Export);
        if (fault == farimg::AviFault::Accepted) ReadClipVideo(in.source, video);
    }
    const DWORD readError = GetLastError();
    CloseHandle(file);
    if (fault == farimg::AviFault::Accepted) return true;
    if (size.QuadPart == 0)
        *error = FailText("%s: not an AVI file (it is empty)", clip);
    else if (fault == farimg::AviFault::NotRiffAvi)
        *error = FailText("%s: not an AVI file", clip);
    else if (fault == farimg::AviFault::Unreadable)
        *error = FailText("%s: cannot be read: %s", clip, ErrorText(readError, clip).c_str());
    else
        *error = FailText("%s: refused: %s", clip, farimg::AviFaultText(fault));
    return false;
}

// An interrupt during an export. The library's walk asks the system's decoder
// for each frame (AVIStreamGetFrame, through its import table) and skips a
// frame the decoder hands back none of. Once interrupted, the library's calls
// get no frame: its walk runs to its end at once, without writing, and the
// library releases the clip (and removes its repaired copy of a cut clip) as
// on any return. Only then does farimg end.
decltype(&AVIStreamGetFrame) SystemGetFrame = nullptr;

LPVOID WINAPI GetFrameUntilInterrupted(PGETFRAME decoder, LONG frame) {
    return Interrupted() ? nullptr : SystemGetFrame(decoder, frame);
}

// The library's decoder calls routed through GetFrameUntilInterrupted while
// this lives.
class FramesUntilInterrupted {
public:
    FramesUntilInterrupted()
        : route_("avifil32.dll", "AVIStreamGetFrame", reinterpret_cast<void*>(GetFrameUntilInterrupted)) {
        SystemGetFrame = reinterpret_cast<decltype(&AVIStreamGetFrame)>(route_.Original());
    }
    bool Routed() const { return route_.Routed(); }

private:
    ImportRoute route_;
};

// One call of the library: what it wrote, whether it opened the clip's video
// stream (it sets the bar's range then) and the clip's frame count it
// announced, whether one of its boxes reported a failure, and the error of a
// frame file it could not write.
struct ExportCall {
    int written = 0;
    bool opened = false;
    unsigned count = 0;
    bool boxed = false;
    DWORD writeError = ERROR_SUCCESS;
    std::string refusal;  // the library's reason, when it refused the clip
};

// `clip` as typed (UTF-8, for the dialog and the messages), `libraryClip` as
// the library is handed it.
bool CallExport(decltype(&AVItoBMP) aviToBmp, const char* clip, const char* libraryClip, int first, int end, bool shown,
                ExportCall* call) {
    AviProgress = Progress{};
    AviProgress.clip = clip;
    AviProgress.terminal = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR;
    HWND dialog = CreateProgressDialog(clip, shown);
    if (!dialog) return false;
    const bool boxedBefore = MessageBoxReportedFailure();
    AviProgress.started = GetTickCount();
    {
        RefusalWatch watch;
        SetLastError(ERROR_SUCCESS);
        call->written = aviToBmp(libraryClip, 0, dialog, first, end);
        // The library leaves the error of a frame file it could not write (a
        // full disk) as the thread's last error, ERROR_SUCCESS when it wrote
        // them all.
        call->writeError = GetLastError();
        call->refusal = watch.Reason(libraryClip);
    }
    if (AviProgress.frames) DrawProgress(true);
    DestroyWindow(dialog);
    call->opened = AviProgress.rangeSet;
    call->count = AviProgress.range;
    call->boxed = !boxedBefore && MessageBoxReportedFailure();
    return true;
}

// Why the library wrote nothing, when one of its boxes said so: the box comes
// before the decoder is opened or after the video stream was.
std::string SayWhyNotExported(const char* clip, const ExportCall& call, const ClipVideo& video) {
    if (!call.boxed) return "";
    if (!call.refusal.empty()) return FailText("%s: refused: %s", clip, call.refusal.c_str());
    if (!call.opened) return FailText("%s: the system's AVI services cannot open its video stream", clip);
    if (!video.found) return FailText("%s: no decoder for its video", clip);
    return FailText("%s: no decoder for its video (compression %s)", clip, CompressionName(video.compression).c_str());
}

// avi2bmp CLIP [FIRST END]: FIRST and END of -1 export every frame.
int ExportFrames(const Arguments& arguments, const char* clip, int first, int end) {
    const bool range = !(first == -1 && end == -1);
    const bool json = arguments.Has("--json");
    JsonObject report;
    report.Text("file", clip);
    auto failed = [&](const std::string& error) {
        if (json) report.Text("error", error).Print();
        return kExitFailed;
    };
    if (range && first >= end)
        return failed(FailText("%s: nothing in the range %d to %d (END must be above FIRST)", clip, first, end));
    auto aviToBmp = FARIMG(AVItoBMP);
    if (!aviToBmp) return failed("farimg.dll has no export AVItoBMP");
    ClipVideo video;
    std::string error;
    if (!CheckClip(clip, &video, &error)) return failed(error);
    const char* libraryClip = NameForLibrary(clip, NameUse::kExisting);
    if (!libraryClip) return failed(clip + std::string(": the library cannot be handed this name"));
    // From here an interrupt ends the command at the points below, once the
    // registry is put back.
    DeferInterrupts deferred;
    FrameFolder folder;
    if (!folder.Choose(clip, arguments.Value("--out"), &error)) return failed(error);
    report.Text("folder", folder.Path());
    FramesUntilInterrupted routed;
    FramesRouted = routed.Routed();
    ExportCall call;
    if (range) {
        // A first call on an empty range opens the clip and announces its
        // frame count, writing nothing: a range beyond the clip is refused
        // before any frame is written. The bar's bound is 16 bits: for a clip
        // whose headers allow more than 65535 frames the count is not checked.
        if (!CallExport(aviToBmp, clip, libraryClip, 0, 0, false, &call))
            return failed(FailText("cannot create the progress dialog: %s", ErrorText(GetLastError(), nullptr).c_str()));
        error = SayWhyNotExported(clip, call, video);
        if (!error.empty()) return failed(error);
        StopIfInterrupted();
        if (video.totalFrames <= 65535 / 3 && static_cast<unsigned>(end) > call.count)
            return failed(FailText("%s: the range %d to %d goes beyond the clip's %u frames%s", clip, first, end,
                                   call.count, call.count ? (" (0 to " + std::to_string(call.count - 1) + ")").c_str() : ""));
    }
    if (!CallExport(aviToBmp, clip, libraryClip, first, end, arguments.Has("--dialog"), &call))
        return failed(FailText("cannot create the progress dialog: %s", ErrorText(GetLastError(), nullptr).c_str()));
    report.Number("frames", call.written);
    if (!json) {
        Print("folder: %s\n", folder.Path().c_str());
        Print("frames: %d\n", call.written);
    }
    // Interrupted: the frames written are counted, and no frame missing for
    // that reason is a failure of the clip.
    if (json && Interrupted()) report.Print();
    StopIfInterrupted();
    if (call.writeError != ERROR_SUCCESS) {
        error = FailText("%s: frame files of %s could not be written: %s", folder.Path().c_str(), clip,
                         ErrorText(call.writeError, nullptr).c_str());
    } else if (call.written == 0) {
        error = SayWhyNotExported(clip, call, video);
        if (error.empty()) error = FailText("%s: no frame written", clip);
    }
    if (!error.empty()) return failed(error);
    if (json) report.Print();
    return kExitDone;
}

int AviToBmp(const Arguments& arguments) {
    const char* clip = arguments.operands[0];
    if (arguments.operands.size() == 1) return ExportFrames(arguments, clip, -1, -1);
    int first = 0;
    int end = 0;
    if (!ParseIndex(arguments.operands[1], &first))
        return BadUsage("avi2bmp", "FIRST must be a whole number, not '%s'", arguments.operands[1]);
    if (!ParseIndex(arguments.operands[2], &end))
        return BadUsage("avi2bmp", "END must be a whole number, not '%s'", arguments.operands[2]);
    // Frames are counted from 0: the library would number a negative index's
    // frame file from FIRST all the same.
    if (first < 0) return BadUsage("avi2bmp", "FIRST must be 0 or more, not %d", first);
    if (end < 0) return BadUsage("avi2bmp", "END must be 0 or more, not %d", end);
    return ExportFrames(arguments, clip, first, end);
}

int AddWav(const Arguments& arguments) {
    const char* out = arguments.operands[0];
    const char* in = arguments.operands[1];
    if (RefuseSameFile(in, out)) return kExitFailed;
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
    RefusalWatch watch;
    if (outName) SetLastError(ERROR_SUCCESS);
    if (!outName || !addWavToAvi(outName, inName)) {
        const DWORD error = GetLastError();
        const std::string refusal = watch.Reason(inName);
        HANDLE source = CreateFileW(Wide(in).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
        const DWORD openError = source == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (source != INVALID_HANDLE_VALUE) CloseHandle(source);
        if (error == ERROR_BAD_FORMAT && !refusal.empty())
            Fail("%s: not saved from %s: refused: %s", out, in, refusal.c_str());
        else if (error == ERROR_BAD_FORMAT)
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
    {"--out", "DIR", "the folder for the frame files (made if needed); without it the library's temporary "
                     "folder, or a folder named after the clip in the current folder when the library has no "
                     "HKCU\\Software\\Farandole key", false},
    {"--json", nullptr, "one JSON object on the standard output: file, folder, frames, error", false},
    {nullptr, nullptr, nullptr, false},
};

}  // namespace

const Command kAviCommands[] = {
    {"avi2bmp", "CLIP.avi", 1, 1, AviToBmp,
     "every frame as <frame folder>\\<n>.bmp (each 3 times at 10 fps, twice at 12.5 and 15)", kAviToBmpOptions},
    {"avi2bmp", "CLIP.avi FIRST END", 3, 3, AviToBmp, "files FIRST to END - 1 of that series as 0.bmp ...",
     kAviToBmpOptions},
    {"addwav", "OUT.avi IN.wav|IN.avi", 2, 2, AddWav, "saves IN's first two streams into OUT", nullptr},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

}  // namespace host
