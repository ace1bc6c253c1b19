// installeHookClavierViewWindow / desinstalleHookClavierViewWindow: the view
// window's Ctrl shortcuts, seen by a keyboard hook of the host's thread.
#include <cstdint>

#include "farimg.h"
#include "frame/frame.h"
#include "hooks/shortcut_hooks.h"
#include "hooks/shortcut_tables.h"

namespace farimg {
namespace {

HHOOK g_viewHook = nullptr;  // kept after removal: removing again then fails
bool g_viewHookLive = false;
HWND g_viewCommandWindow = nullptr;

}  // namespace

LRESULT CALLBACK ViewWindowShortcutProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code != HC_ACTION) return CallNextHookEx(g_viewHook, code, wParam, lParam);

    // Each press of a combination sends its command once, auto-repeats included;
    // releases and other keys held meanwhile send nothing.
    auto virtualKey = static_cast<unsigned>(wParam & 0xFFFF);
    auto flags = static_cast<std::uint32_t>(lParam);
    bool ctrlDown = GetKeyState(VK_CONTROL) < 0;
    bool shiftDown = GetKeyState(VK_SHIFT) < 0;
    for (int i = 0; i < kViewWindowShortcutCount; ++i) {
        const ViewWindowShortcut& row = kViewWindowShortcuts[i];
        if (ViewWindowShortcutFires(row, virtualKey, flags, ctrlDown, shiftDown))
            SendMessageA(g_viewCommandWindow, WM_COMMAND, row.command, 0);
    }
    // The key always goes on to the window.
    return CallNextHookEx(g_viewHook, 0, wParam, lParam);
}

}  // namespace farimg

extern "C" int WINAPI installeHookClavierViewWindow(HWND commandWindow) {
    using namespace farimg;
    g_viewCommandWindow = commandWindow;
    // One view hook at a time: a second installation replaces the first.
    if (g_viewHookLive && UnhookWindowsHookEx(g_viewHook)) g_viewHookLive = false;
    g_viewHook = SetWindowsHookExA(WH_KEYBOARD, ViewWindowShortcutProc, LibraryInstance(), GetCurrentThreadId());
    g_viewHookLive = g_viewHook != nullptr;
    return 1;
}

extern "C" BOOL WINAPI desinstalleHookClavierViewWindow(void) {
    using namespace farimg;
    BOOL removed = UnhookWindowsHookEx(g_viewHook);
    if (removed) g_viewHookLive = false;
    return removed;
}
