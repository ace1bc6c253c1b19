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
    BOOL removed = UnhookWindowsHookEx(slot->handle);
    if (removed) slot->live = false;
    return removed;
}

}  // namespace farimg
