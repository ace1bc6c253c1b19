// The library's window hooks: one installed hook of a kind at a time.
#pragma once

#include <windows.h>

namespace farimg {

// The handle is kept after removal; `live` tells whether it still names a hook
// of ours, so that a stale value the system may since have given to someone
// else is never unhooked.
struct HookSlot {
    HHOOK handle = nullptr;
    bool live = false;
};

// A second installation replaces the first: the earlier hook, if still live, is
// removed, then the new one installed with the library's instance handle.
// True when the system installed it.
bool ReplaceHook(HookSlot* slot, int idHook, HOOKPROC procedure, DWORD threadId);

// UnhookWindowsHookEx on the stored handle while it is live, its result passed
// through; otherwise FALSE with ERROR_INVALID_HOOK_HANDLE, as the system reports
// for a handle that names no hook, and the system is not called.
BOOL RemoveHook(HookSlot* slot);

}  // namespace farimg
