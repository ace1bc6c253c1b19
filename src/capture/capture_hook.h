// The capture hot key: a keyboard hook on every thread of the desktop that turns
// the key combination configured in the registry into the host's capture command.
#pragma once

#include <windows.h>

namespace farimg {

// WM_COMMAND identifier of the host's capture command.
constexpr WPARAM kCaptureCommand = 617;

// The hook procedure. The system calls it on whichever thread, in whichever
// process, is about to receive a keyboard event; it keeps nothing between calls.
LRESULT CALLBACK CaptureHookProc(int code, WPARAM wParam, LPARAM lParam);

}  // namespace farimg
