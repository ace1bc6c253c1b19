// Capture hot-key commands: hotkey.
//
// farimg acts as the host here: it owns the window titled "Farandole", writes
// the trigger code where the host keeps it, and on each capture command the
// library posts it captures the screen (CopyWholeScreenToBitmap, BitmapToDIB) and
// saves it with SaveDIB.
#include <cstdio>
#include <cstring>

#include "host.h"
#include "registry_scope.h"

namespace host {
namespace {

constexpr UINT_PTR kStopTimer = 1;
constexpr WPARAM kCaptureCommand = 617;

constexpr char kFarandoleKey[] = "Software\\Farandole";
constexpr char kCaptureKey[] = "Software\\Farandole\\Capture";
constexpr char kTriggerValue[] = "declenchement";

DWORD LoopThread = 0;
HANDLE RegistryRestored = nullptr;  // set once the registry is as it was

BOOL WINAPI StopOnCtrlC(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    PostThreadMessageA(LoopThread, WM_QUIT, 0, 0);
    // Closing the console ends the process when this returns: let the loop's
    // thread put the registry back first.
    if (event == CTRL_CLOSE_EVENT && RegistryRestored) WaitForSingleObject(RegistryRestored, 5000);
    return TRUE;
}

// The folder captures go to: the temporary folder, without its final backslash.
void CaptureFolder(char* folder, DWORD size) {
    TemporaryFolder(folder, size);
    std::size_t length = std::strlen(folder);
    if (length && folder[length - 1] == '\\') folder[length - 1] = '\0';
}

struct HotKeySession {
    decltype(&CopyWholeScreenToBitmap) copyWholeScreen = nullptr;
    decltype(&SaveDIB) saveDib = nullptr;
    char folder[MAX_PATH] = {};
    int next = 1;
    int captures = 0;
    bool failed = false;
};

void CaptureToFile(HotKeySession* session) {
    char path[MAX_PATH];
    for (;; ++session->next) {
        int n = std::snprintf(path, sizeof path, "%s\\capture%04d.bmp", session->folder, session->next);
        if (n < 0 || n >= static_cast<int>(sizeof path)) {
            Fail("%s: folder path too long", Shown(session->folder).c_str());
            session->failed = true;
            return;
        }
        if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) break;
    }
    HBITMAP bitmap = session->copyWholeScreen(0);
    HANDLE dib = bitmap ? CaptureToDib(bitmap) : nullptr;
    if (!dib) {
        Fail("the screen could not be captured");
        session->failed = true;
        return;
    }
    WORD status = session->saveDib(dib, path);
    // The reason is the thread's last error, which the free must not change first.
    if (status != 0) ReportNotWritten(Shown(path).c_str(), status);
    GlobalFree(dib);
    if (status != 0) {
        session->failed = true;
        return;
    }
    ++session->next;
    ++session->captures;
    Print("%s\n", Shown(path).c_str());
    std::fflush(stdout);
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* session = reinterpret_cast<HotKeySession*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
        case WM_COMMAND:
            if (session && wParam == kCaptureCommand) CaptureToFile(session);
            return 0;
        case WM_TIMER:
        case WM_CLOSE: PostQuitMessage(0); return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Installs the hook, opens the window titled "Farandole" and runs its loop
// until Ctrl+C, the window's closing or the time given.
int ArmAndWait(HotKeySession* sessionPointer, long code, long seconds, decltype(&installeHookCapture) install,
               decltype(&desinstalleHookCapture) remove) {
    HotKeySession& session = *sessionPointer;
    // The hook goes in before the window exists (until then the hot key passes
    // through), so whoever sees the window knows the hot key is armed.
    if (!install()) {
        Fail("the system refused the keyboard hook");
        session.failed = true;
        return kExitFailed;
    }
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "farimg_hotkey_host";
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&windowClass);
    // The library posts its capture command to the top-level window with this title.
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "Farandole", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 240, 80, nullptr, nullptr, windowClass.hInstance,
                                  nullptr);
    if (!window) {
        Fail("cannot create the window: %s", ErrorText(GetLastError(), nullptr).c_str());
        session.failed = true;
        remove();
        return kExitFailed;
    }
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&session));
    if (seconds) SetTimer(window, kStopTimer, static_cast<UINT>(seconds * 1000), nullptr);
    Note("farimg: hot key %ld armed; captures go to %s; Ctrl+C or closing the window ends\n", code,
         Shown(session.folder).c_str());

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    remove();
    DestroyWindow(window);
    Note("farimg: %d capture(s)\n", session.captures);
    return session.failed ? kExitFailed : kExitDone;
}

int HotKey(const Arguments& arguments) {
    long code = 0;
    long seconds = 0;
    const char* codeText = arguments.operands[0];
    // A code outside these names no key: the hook would never fire.
    if (!ParseNumber(codeText, 0, 36, &code))
        return BadUsage("hotkey", "CODE '%s' names no key (0 Print Screen, 1-12 F1-F12, 13-24 Ctrl+F1-F12, "
                        "25-36 Shift+F1-F12)", codeText);
    const char* secondsText = arguments.Value("--seconds");
    if (secondsText && !ParseNumber(secondsText, 1, 86400, &seconds))
        return BadUsage("hotkey", "--seconds takes 1 to 86400, not '%s'", secondsText);

    HotKeySession session;
    session.copyWholeScreen = FARIMG(CopyWholeScreenToBitmap);
    session.saveDib = FARIMG(SaveDIB);
    auto install = FARIMG(installeHookCapture);
    auto remove = FARIMG(desinstalleHookCapture);
    if (!session.copyWholeScreen || !session.saveDib || !install || !remove) return kExitFailed;
    CaptureFolder(session.folder, sizeof session.folder);
    // The trigger code as the user's settings had it before this command is
    // put back on the way out: the value, or no value, or no key at all.
    RegistryValueScope trigger({kFarandoleKey, kCaptureKey}, kTriggerValue);
    RegistryRestored = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    LoopThread = GetCurrentThreadId();
    SetConsoleCtrlHandler(StopOnCtrlC, TRUE);
    int status = kExitFailed;
    if (trigger.WriteDword(static_cast<DWORD>(code)))
        status = ArmAndWait(&session, code, seconds, install, remove);
    else
        Fail("cannot write the trigger code to HKCU\\%s", kCaptureKey);
    // Every way out comes here, Ctrl+C included: the settings are the user's.
    trigger.Restore();
    SetEvent(RegistryRestored);
    SetConsoleCtrlHandler(StopOnCtrlC, FALSE);
    CloseHandle(RegistryRestored);
    RegistryRestored = nullptr;
    return status;
}

}  // namespace

const Option kHotKeyOptions[] = {
    {"--seconds", "N", "ends after N seconds (1 to 86400)", false},
    {nullptr, nullptr, nullptr, false},
};

const Command kCaptureHookCommands[] = {
    {"hotkey", "CODE", 1, 1, HotKey, "a screen capture in the temporary folder per press of hot key CODE",
     kHotKeyOptions},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

}  // namespace host
