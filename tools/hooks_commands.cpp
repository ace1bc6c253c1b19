// Host shortcut commands: shortcuts.
//
// farimg acts as the host's user-interface thread here: a main window whose
// messages run through IsDialogMessage, with an edit control as the focus window,
// both shortcut hooks installed on this thread, and every command they send
// printed as it arrives.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"

namespace host {
namespace {

constexpr UINT_PTR kStopTimer = 1;
constexpr int kFocusEditId = 100;

DWORD g_shortcutThread = 0;
int g_commandsSeen = 0;

BOOL WINAPI StopShortcutsOnCtrlC(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    PostThreadMessageA(g_shortcutThread, WM_QUIT, 0, 0);
    return TRUE;
}

// A hidden window per hook that prints what the hook sends it.
LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND || message == WM_SYSCOMMAND) {
        char label[32] = {};
        GetWindowTextA(window, label, sizeof label);
        if (message == WM_SYSCOMMAND && wParam == SC_MINIMIZE)
            std::printf("%s: WM_SYSCOMMAND SC_MINIMIZE\n", label);
        else
            std::printf("%s: %s %lu\n", label, message == WM_COMMAND ? "WM_COMMAND" : "WM_SYSCOMMAND",
                        static_cast<unsigned long>(wParam));
        std::fflush(stdout);
        ++g_commandsSeen;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK ShortcutWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // Esc, through IsDialogMessage, arrives as IDCANCEL.
            if (LOWORD(wParam) == IDCANCEL) PostQuitMessage(0);
            return 0;
        case WM_TIMER:
        case WM_CLOSE: PostQuitMessage(0); return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool ParseSeconds(const char* text, long* seconds) {
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(text, &end, 10);
    if (errno || end == text || *end || parsed < 1 || parsed > 86400) return false;
    *seconds = parsed;
    return true;
}

HWND MakeWindow(const char* className, WNDPROC proc, const char* title, DWORD style, HWND parent, int id) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    if (proc) RegisterClassA(&windowClass);
    return CreateWindowExA(0, className, title, style, parent ? 8 : CW_USEDEFAULT, parent ? 8 : CW_USEDEFAULT,
                           parent ? 260 : 300, parent ? 22 : 90, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           windowClass.hInstance, nullptr);
}

int Shortcuts(char** argv) {
    const char* helpFile = argv[0];
    long seconds = 0;
    for (char** option = argv + 1; *option; ++option) {
        if (std::strcmp(*option, "--seconds") == 0 && option[1] && ParseSeconds(option[1], &seconds)) {
            ++option;
            continue;
        }
        Fail("shortcuts: unknown or incomplete option '%s' (--seconds N, 1 to 86400)", *option);
        return kExitUsage;
    }
    if (std::strlen(helpFile) > 250) Fail("warning: the help file path is over 250 characters: F1 will start nothing");

    auto installMain = FARIMG(installeHookClavierMainWindow);
    auto removeMain = FARIMG(desinstalleHookClavierMainWindow);
    auto installView = FARIMG(installeHookClavierViewWindow);
    auto removeView = FARIMG(desinstalleHookClavierViewWindow);
    if (!installMain || !removeMain || !installView || !removeView) return kExitFailed;

    HWND mainListener = MakeWindow("farimg_shortcut_listener", ListenerProc, "main-window", 0, nullptr, 0);
    HWND viewListener = MakeWindow("farimg_shortcut_listener", ListenerProc, "view-window", 0, nullptr, 0);
    HWND window = MakeWindow("farimg_shortcuts", ShortcutWindowProc, "farimg shortcuts",
                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 0);
    HWND edit = window ? MakeWindow("EDIT", nullptr, "",
                                    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, window,
                                    kFocusEditId)
                       : nullptr;
    if (!mainListener || !viewListener || !window || !edit) {
        Fail("cannot create the windows (error %lu)", GetLastError());
        if (window) DestroyWindow(window);
        if (viewListener) DestroyWindow(viewListener);
        if (mainListener) DestroyWindow(mainListener);
        return kExitFailed;
    }
    SetForegroundWindow(window);
    SetFocus(edit);

    // Both installers report 1 whatever the system says.
    installMain(mainListener, edit, helpFile);
    installView(viewListener);
    g_shortcutThread = GetCurrentThreadId();
    SetConsoleCtrlHandler(StopShortcutsOnCtrlC, TRUE);
    if (seconds) SetTimer(window, kStopTimer, static_cast<UINT>(seconds * 1000), nullptr);
    std::fprintf(stderr, "farimg: shortcuts armed in the window 'farimg shortcuts'; Esc, Ctrl+C or closing it ends\n");

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageA(window, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    BOOL mainRemoved = removeMain();
    BOOL viewRemoved = removeView();
    SetConsoleCtrlHandler(StopShortcutsOnCtrlC, FALSE);
    DestroyWindow(window);
    DestroyWindow(viewListener);
    DestroyWindow(mainListener);
    std::fprintf(stderr, "farimg: %d command(s)\n", g_commandsSeen);
    if (!mainRemoved || !viewRemoved) {
        Fail("a shortcut hook could not be removed (main %d, view %d)", mainRemoved, viewRemoved);
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace

const Command kHooksCommands[] = {
    {"shortcuts", "HELPFILE [--seconds N]", 1, 3, Shortcuts, "prints the commands the shortcut hooks send"},
    {nullptr, nullptr, 0, 0, nullptr, nullptr},
};

}  // namespace host
