// installeHookClavierViewWindow / desinstalleHookClavierViewWindow: the view
// window's Ctrl shortcuts, seen by a keyboard hook of the host's thread.
#include <cstdint>

#include "farimg.h"
#include "frame/frame.h"
#include "frame/hook_slot.h"
#include "hooks/shortcut_hooks.h"
#include "hooks/shortcut_tables.h"

namespace farimg {
namespace {

HookSlot ViewWindowHook;
HWND ViewCommandWindow = nullptr;

}  // namespace

LRESULT CALLBACK ViewWindowShortcutProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code != HC_ACTION) return CallNextHookEx(ViewWindowHook.handle, code, wParam, lParam);

    // Each press of a combination sends its command once, auto-repeats included;
    // releases and other keys held meanwhile send nothing.
    auto virtualKey = static_cast<unsigned>(wParam & 0xFFFF);
    auto flags = static_cast<std::uint32_t>(lParam);
    bool ctrlDown = GetKeyState(VK_CONTROL) < 0;
    bool shiftDown = GetKeyState(VK_SHIFT) < 0;
    for (int i = 0; i < kViewWindowShortcutCount; ++i) {
        const ViewWindowShortcut& row = kViewWindowShortcuts[i];
        if (ViewWindowShortcutFires(row, virtualKey, flags, ctrlDown, shiftDown))
            SendMessageA(ViewCommandWindow, WM_COMMAND, row.command, 0);
    }
    // The key always goes on to the window.
    return CallNextHookEx(ViewWindowHook.handle, 0, wParam, lParam);
}

}  // namespace farimg

extern "C" int WINAPI installeHookClavierViewWindow(HWND commandWindow) {
    using namespace farimg;
    ViewCommandWindow = commandWindow;
    // One view hook at a time: a second installation replaces the first.
    ReplaceHook(&ViewWindowHook, WH_KEYBOARD, ViewWindowShortcutProc, GetCurrentThreadId());
    return 1;
}

extern "C" BOOL WINAPI desinstalleHookClavierViewWindow(void) {
    using namespace farimg;
    return RemoveHook(&ViewWindowHook);
}
