// installeHookCapture / desinstalleHookCapture and the hook procedure.
//
// While the hook is installed the system loads this library into every process
// whose threads receive keyboard input and calls CaptureHookProc there, possibly
// on several threads at once. In those processes the module variable below is
// never set; the procedure uses it only for CallNextHookEx, which does not need it.
#include <cstdint>

#include "capture/capture_hook.h"
#include "capture/capture_hook_rules.h"
#include "frame/frame.h"
#include "frame/hook_slot.h"
#include "farimg.h"

namespace farimg {
namespace {

HookSlot CaptureHook;

// The trigger code the host wrote, read afresh at every event: the host may
// change the hot key at any time. False when the key or the value cannot be read
// or the value is not 4 bytes long: then no hot key is known.
bool ReadTriggerCode(std::int32_t* code) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Farandole\\Capture", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    BYTE data[4] = {};
    DWORD size = sizeof data;
    LONG status = RegQueryValueExA(key, "declenchement", nullptr, nullptr, data, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || size != sizeof data) return false;
    *code = static_cast<std::int32_t>(static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
                                      (static_cast<std::uint32_t>(data[2]) << 16) |
                                      (static_cast<std::uint32_t>(data[3]) << 24));
    return true;
}

bool KeyDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

}  // namespace

LRESULT CALLBACK CaptureHookProc(int code, WPARAM wParam, LPARAM lParam) {
    // Negative codes and HC_NOREMOVE (a peek that leaves the event queued) go on
    // untouched, without a registry read.
    if (code != HC_ACTION) return CallNextHookEx(CaptureHook.handle, code, wParam, lParam);

    std::int32_t trigger = 0;
    if (!ReadTriggerCode(&trigger)) return CallNextHookEx(CaptureHook.handle, code, wParam, lParam);

    HotKey hotKey = HotKeyForTrigger(trigger);
    auto virtualKey = static_cast<unsigned>(wParam & 0xFFFF);
    bool modifierHeld = false;
    if (virtualKey == hotKey.virtualKey) {
        if (hotKey.modifier == HotKeyModifier::Ctrl) modifierHeld = KeyDown(VK_CONTROL);
        if (hotKey.modifier == HotKeyModifier::Shift) modifierHeld = KeyDown(VK_SHIFT);
    }
    HotKeyAction action = HotKeyActionFor(hotKey, virtualKey, static_cast<std::uint32_t>(lParam), modifierHeld);
    if (action == HotKeyAction::PassOn) return CallNextHookEx(CaptureHook.handle, code, wParam, lParam);

    // Without the host's window nobody would act on the hot key, so the key is
    // left to the application in front, press and release alike.
    HWND host = FindWindowA(nullptr, "Farandole");
    if (!host) return CallNextHookEx(CaptureHook.handle, code, wParam, lParam);
    if (action == HotKeyAction::Capture) PostMessageA(host, WM_COMMAND, kCaptureCommand, 0);
    return 1;
}

}  // namespace farimg

extern "C" int WINAPI installeHookCapture(void) {
    using namespace farimg;
    // One capture hook at a time: a second installation replaces the first, so
    // the stored handle always names the live hook and it stays removable.
    return ReplaceHook(&CaptureHook, WH_KEYBOARD, CaptureHookProc, 0) ? 1 : 0;
}

extern "C" BOOL WINAPI desinstalleHookCapture(void) {
    using namespace farimg;
    return RemoveHook(&CaptureHook);
}
