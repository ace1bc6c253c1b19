#include "frame/hook_slot.h"

#include "frame/frame.h"

namespace farimg {

bool ReplaceHook(HookSlot* slot, int idHook, HOOKPROC procedure, DWORD threadId) {
    if (slot->live && UnhookWindowsHookEx(slot->handle)) slot->live = false;
    slot->handle = SetWindowsHookExA(idHook, procedure, LibraryInstance(), threadId);
    slot->live = slot->handle != nullptr;
    return slot->live;
}

BOOL RemoveHook(HookSlot* slot) {
    if (!slot->live) {
        // Once removed (or never installed) the stored value may name another
        // owner's hook by now: fail as the system does for a handle that names
        // no hook, without handing it the value.
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    BOOL removed = UnhookWindowsHookEx(slot->handle);
    if (removed) slot->live = false;
    return removed;
}

}  // namespace farimg
