// installeHookClavierMainWindow / desinstalleHookClavierMainWindow: the main
// window's shortcuts, seen as the key presses pass through dialog message
// processing on the host's thread (hook code MSGF_DIALOGBOX).
#include <cstdio>
#include <cstring>

#include "farimg.h"
#include "frame/frame.h"
#include "frame/hook_slot.h"
#include "hooks/shortcut_hooks.h"
#include "hooks/shortcut_tables.h"

namespace farimg {
namespace {

// Help file paths of up to 250 characters are taken, as they always were; the
// command line's buffer has room for the quotes besides.
constexpr std::size_t kLongestHelpPath = kPathSize - 1 - (sizeof "WinHlp32 " - 1);
constexpr std::size_t kHelpCommandSize = kPathSize + 2;

HookSlot MainWindowHook;
HWND MainCommandWindow = nullptr;
HWND MainFocusWindow = nullptr;
char HelpFilePath[kPathSize] = {};
bool HelpFilePathFits = false;

// The viewer takes its command line apart at blanks, so the help file path goes
// in quotes: "C:\Program Files\x.hlp" must reach it whole. A path the host
// quoted itself (the only way such a path reached the viewer before) is taken
// as it is, not quoted twice, and an empty path still starts the viewer on no
// file.
void StartHelp() {
    if (!HelpFilePathFits) return;
    std::size_t length = std::strlen(HelpFilePath);
    bool asItIs = length == 0 || (length >= 2 && HelpFilePath[0] == '"' && HelpFilePath[length - 1] == '"');
    const char* quote = asItIs ? "" : "\"";
    char commandLine[kHelpCommandSize];
    std::snprintf(commandLine, sizeof commandLine, "WinHlp32 %s%s%s", quote, HelpFilePath, quote);
    WinExec(commandLine, SW_SHOW);  // the viewer's fate is not the hook's business
}

}  // namespace

LRESULT CALLBACK MainWindowShortcutProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code != MSGF_DIALOGBOX) return CallNextHookEx(MainWindowHook.handle, code, wParam, lParam);

    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (message->message == WM_KEYDOWN) {
        auto virtualKey = static_cast<unsigned>(message->wParam);
        const MainWindowShortcut* row =
            FindMainWindowShortcut(virtualKey, GetKeyState(VK_CONTROL) < 0, GetFocus() == MainFocusWindow);
        if (row && row->action == ShortcutAction::Send)
            SendMessageA(MainCommandWindow, row->message, row->value, 0);
        else if (row && row->action == ShortcutAction::StartHelp)
            StartHelp();
    }
    // The key goes on to the dialog in every case, after its command.
    return CallNextHookEx(MainWindowHook.handle, 0, wParam, lParam);
}

}  // namespace farimg

extern "C" int WINAPI installeHookClavierMainWindow(HWND commandWindow, HWND focusWindow, LPCSTR helpFile) {
    using namespace farimg;
    MainCommandWindow = commandWindow;
    MainFocusWindow = focusWindow;
    // A help file path too long for the command line is not cut: the viewer
    // would be started on some other file. F1 then starts nothing; the other
    // shortcuts work. A null path is taken as an empty one.
    std::size_t length = helpFile ? std::strlen(helpFile) : 0;
    HelpFilePathFits = length <= kLongestHelpPath;
    if (HelpFilePathFits)
        std::snprintf(HelpFilePath, sizeof HelpFilePath, "%s", helpFile ? helpFile : "");
    else
        HelpFilePath[0] = '\0';

    // One main-window hook at a time: a second installation replaces the first,
    // so the stored handle always names the live hook.
    ReplaceHook(&MainWindowHook, WH_MSGFILTER, MainWindowShortcutProc, GetCurrentThreadId());
    return 1;
}

extern "C" BOOL WINAPI desinstalleHookClavierMainWindow(void) {
    using namespace farimg;
    return RemoveHook(&MainWindowHook);
}
