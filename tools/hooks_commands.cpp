// Host shortcut commands: shortcuts.
//
// farimg acts as the host's user-interface thread here: a main window whose
// messages run through IsDialogMessage, with an edit control as the focus window,
// both shortcut hooks installed on this thread, and every command they send
// printed as it arrives.
#include <cstdio>
#include <cstring>

#include "host.h"

#include <tlhelp32.h>

namespace host {
namespace {

// ShortcutWindowProc does not look at the timer's id, so a second timer on that window would end
// the run as well.
constexpr UINT_PTR kStopTimer = 1;
// Must differ from IDCANCEL (2): typing makes the edit control send WM_COMMAND with this id in the
// low word, and ShortcutWindowProc quits on IDCANCEL.
constexpr int kFocusEditId = 100;

// Read by the console handler on another thread, so it is set before that handler is registered.
DWORD ShortcutThread = 0;
int CommandsSeen = 0;
HANDLE CleanedUp = nullptr;  // set once the hooks are out and the viewers ended

// The system calls this on a thread of its own, so it touches no window or hook and only posts
// WM_QUIT to the loop's thread. TRUE keeps the default handler from ending the process before the
// hooks are out; other events, such as logoff, are passed on.
BOOL WINAPI StopShortcutsOnCtrlC(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    PostThreadMessageA(ShortcutThread, WM_QUIT, 0, 0);
    // Closing the console ends the process when this returns: let the loop's
    // thread clean up first.
    if (event == CTRL_CLOSE_EVENT && CleanedUp) WaitForSingleObject(CleanedUp, 5000);
    return TRUE;
}

// A hidden window per hook that prints what the hook sends it.
LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND || message == WM_SYSCOMMAND) {
        // Both listeners share this procedure and one window class; the title given to MakeWindow
        // is what tells their lines apart.
        char label[32] = {};
        GetWindowTextA(window, label, sizeof label);
        if (message == WM_SYSCOMMAND && wParam == SC_MINIMIZE)
            Print("%s: WM_SYSCOMMAND SC_MINIMIZE\n", label);
        else
            Print("%s: %s %lu\n", label, message == WM_COMMAND ? "WM_COMMAND" : "WM_SYSCOMMAND",
                        static_cast<unsigned long>(wParam));
        // Output to a pipe or file is buffered in blocks, so without this the lines would not show
        // as the commands arrive.
        std::fflush(stdout);
        ++CommandsSeen;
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
        // The window is not destroyed here: it and its edit control last until Shortcuts has taken
        // the hooks out.
        case WM_CLOSE: PostQuitMessage(0); return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The same UTC clock and format as the creation times from GetProcessTimes, so the two compare
// directly.
FILETIME Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return now;
}

// Ends the processes this one started since `since` (the help viewers F1 ran):
// they were started for this window and go with it. Processes of this one
// from before (the console's host under Wine) are left alone.
int EndChildrenSince(const FILETIME& since) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    int ended = 0;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (entry.th32ParentProcessID != GetCurrentProcessId() || entry.th32ProcessID == GetCurrentProcessId()) continue;
        // One right for each use below: terminating, reading the times, and waiting.
        HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                     entry.th32ProcessID);
        if (!process) continue;
        FILETIME created, exited, kernel, user;
        // The tests run in order and stop at the first that fails. A wait of 0 ms that times out
        // means the process still runs, so a viewer the user has already closed is neither ended
        // nor counted.
        if (GetProcessTimes(process, &created, &exited, &kernel, &user) && CompareFileTime(&created, &since) >= 0 &&
            WaitForSingleObject(process, 0) == WAIT_TIMEOUT && TerminateProcess(process, 1)) {
            // TerminateProcess returns before the process is gone; the wait is bounded so that one
            // stuck viewer cannot hold up the exit.
            WaitForSingleObject(process, 5000);
            ++ended;
        }
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return ended;
}

// A null `proc` means a class that already exists, such as EDIT, and nothing is registered. The
// second listener's registration fails because the class is there already, which is harmless: the
// window is made from the first one.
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

int Shortcuts(const Arguments& arguments) {
    const char* helpFile = NameForLibrary(arguments.operands[0], NameUse::kExisting);
    if (!helpFile) return kExitFailed;
    long seconds = 0;
    const char* secondsText = arguments.Value("--seconds");
    if (secondsText && !ParseNumber(secondsText, 1, 86400, &seconds))
        return BadUsage("shortcuts", "--seconds takes 1 to 86400, not '%s'", secondsText);
    if (std::strlen(helpFile) > 250) Fail("warning: the help file path is over 250 characters: F1 will start nothing");

    auto installMain = FARIMG(installeHookClavierMainWindow);
    auto removeMain = FARIMG(desinstalleHookClavierMainWindow);
    auto installView = FARIMG(installeHookClavierViewWindow);
    auto removeView = FARIMG(desinstalleHookClavierViewWindow);
    // All four exports are found before any window or hook exists, so this return has nothing to
    // undo.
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
        // The error text is formed before the DestroyWindow calls, which may change the last
        // error. The edit control, being a child, goes with `window`.
        Fail("cannot create the windows: %s", ErrorText(GetLastError(), nullptr).c_str());
        if (window) DestroyWindow(window);
        if (viewListener) DestroyWindow(viewListener);
        if (mainListener) DestroyWindow(mainListener);
        return kExitFailed;
    }
    SetForegroundWindow(window);
    SetFocus(edit);

    // Both installers report 1 whatever the system says.
    FILETIME armed = Now();
    installMain(mainListener, edit, helpFile);
    installView(viewListener);
    ShortcutThread = GetCurrentThreadId();
    CleanedUp = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(StopShortcutsOnCtrlC, TRUE);
    // At most 86400 * 1000 = 86,400,000 ms, which fits a UINT. Without --seconds the value stays 0
    // and no timer is set.
    if (seconds) SetTimer(window, kStopTimer, static_cast<UINT>(seconds * 1000), nullptr);
    Note("farimg: shortcuts armed in the window 'farimg shortcuts'; Esc, Ctrl+C or closing it ends\n");

    MSG msg;
    // WM_QUIT gives 0 and an error gives -1; both end the loop. The null window filter is needed
    // to receive the WM_QUIT that the console handler posts to the thread, not to a window.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // A message handled here has been dispatched already and must not be dispatched again.
        if (IsDialogMessageA(window, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Every way out comes here, Ctrl+C included.
    BOOL mainRemoved = removeMain();
    BOOL viewRemoved = removeView();
    DestroyWindow(window);
    DestroyWindow(viewListener);
    DestroyWindow(mainListener);
    int ended = EndChildrenSince(armed);
    // Releases a console close waiting in StopShortcutsOnCtrlC, after which the process may end at
    // any moment; cleanup that must happen belongs above this line.
    SetEvent(CleanedUp);
    SetConsoleCtrlHandler(StopShortcutsOnCtrlC, FALSE);
    CloseHandle(CleanedUp);
    CleanedUp = nullptr;
    Note("farimg: %d command(s)\n", CommandsSeen);
    if (ended) Note("farimg: ended %d help viewer(s) that F1 started\n", ended);
    // Checked last, so a hook that stays in does not keep the windows and viewers from being
    // cleaned up.
    if (!mainRemoved || !viewRemoved) {
        Fail("a shortcut hook could not be removed (main %d, view %d)", mainRemoved, viewRemoved);
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace

const Option kShortcutsOptions[] = {
    {"--seconds", "N", "ends after N seconds (1 to 86400)", false},
    {nullptr, nullptr, nullptr, false},
};

// Shortcuts reads operands[0] without checking the count, so it relies on the minimum of 1 given
// here.
const Command kHooksCommands[] = {
    {"shortcuts", "HELPFILE", 1, 1, Shortcuts, "prints the commands the shortcut hooks send", kShortcutsOptions},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

}  // namespace host
