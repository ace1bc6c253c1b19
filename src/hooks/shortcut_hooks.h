// The host's shortcut hooks: local to the thread that installs them.
#pragma once

#include <windows.h>

namespace farimg {

// Message-filter hook of the main window's thread (WH_MSGFILTER).
LRESULT CALLBACK MainWindowShortcutProc(int code, WPARAM wParam, LPARAM lParam);
// Keyboard hook of the view window's thread (WH_KEYBOARD).
LRESULT CALLBACK ViewWindowShortcutProc(int code, WPARAM wParam, LPARAM lParam);

}  // namespace farimg
