// Capture hot-key commands: hotkey.
//
// farimg acts as the host here: it owns the window titled "Farandole", writes
// the trigger code where the host keeps it, and on each capture command the
// library posts it captures the screen (CopyWholeScreenToBitmap, BitmapToDIB) and
// saves it with SaveDIB.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"

namespace host {
namespace {

constexpr UINT_PTR kStopTimer = 1;
constexpr WPARAM kCaptureCommand = 617;

DWORD g_loopThread = 0;

BOOL WINAPI StopOnCtrlC(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    PostThreadMessageA(g_loopThread, WM_QUIT, 0, 0);
    return TRUE;
}

bool ParseInt(const char* text, long minimum, long maximum, long* value) {
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(text, &end, 10);
    if (errno || end == text || *end || parsed < minimum || parsed > maximum) return false;
    *value = parsed;
    return true;
}

bool WriteTrigger(long code) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Farandole\\Capture", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    DWORD value = static_cast<DWORD>(code);
    LONG status = RegSetValueExA(key, "declenchement", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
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
            Fail("%s: folder path too long", session->folder);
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
    GlobalFree(dib);
    if (status != 0) {
        Fail("%s: not written (status %u)", path, status);
        session->failed = true;
        return;
    }
    ++session->next;
    ++session->captures;
    std::printf("%s\n", path);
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

int HotKey(char** argv) {
    long code = 0;
    long seconds = 0;
    if (!ParseInt(argv[0], -2147483647L - 1, 2147483647L, &code)) {
        Fail("'%s' is not a trigger code", argv[0]);
        return kExitUsage;
    }
    for (char** option = argv + 1; *option; ++option) {
        if (std::strcmp(*option, "--seconds") == 0 && option[1] && ParseInt(option[1], 1, 86400, &seconds)) {
            ++option;
            continue;
        }
        Fail("hotkey: unknown or incomplete option '%s' (--seconds N, 1 to 86400)", *option);
        return kExitUsage;
    }
    if (code < 0 || code > 36)
        Fail("warning: trigger code %ld names no key (0 Print Screen, 1-12 F1-F12, 13-24 Ctrl+F1-F12, "
             "25-36 Shift+F1-F12): nothing will be captured", code);

    HotKeySession session;
    session.copyWholeScreen = FARIMG(CopyWholeScreenToBitmap);
    session.saveDib = FARIMG(SaveDIB);
    auto install = FARIMG(installeHookCapture);
    auto remove = FARIMG(desinstalleHookCapture);
    if (!session.copyWholeScreen || !session.saveDib || !install || !remove) return kExitFailed;
    CaptureFolder(session.folder, sizeof session.folder);
    if (!WriteTrigger(code)) {
        Fail("cannot write the trigger code to HKCU\\Software\\Farandole\\Capture");
        return kExitFailed;
    }

    // The hook goes in before the window exists (until then the hot key passes
    // through), so whoever sees the window knows the hot key is armed.
    if (!install()) {
        Fail("the system refused the keyboard hook");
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
        Fail("cannot create the window (error %lu)", GetLastError());
        remove();
        return kExitFailed;
    }
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&session));
    g_loopThread = GetCurrentThreadId();
    SetConsoleCtrlHandler(StopOnCtrlC, TRUE);
    if (seconds) SetTimer(window, kStopTimer, static_cast<UINT>(seconds * 1000), nullptr);
    std::fprintf(stderr, "farimg: hot key %ld armed; captures go to %s; Ctrl+C or closing the window ends\n", code,
                 session.folder);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    remove();
    SetConsoleCtrlHandler(StopOnCtrlC, FALSE);
    DestroyWindow(window);
    std::fprintf(stderr, "farimg: %d capture(s)\n", session.captures);
    return session.failed ? kExitFailed : kExitDone;
}

}  // namespace

const Command kCaptureHookCommands[] = {
    {"hotkey", "CODE [--seconds N]", 1, 3, HotKey, "a screen capture in the temporary folder per press of hot key CODE"},
    {nullptr, nullptr, 0, 0, nullptr, nullptr},
};

}  // namespace host
