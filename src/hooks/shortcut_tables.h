// The host's keyboard shortcuts as tables: which key event sends which command.
// No system call here, so the tables and their look-ups also build natively.
#pragma once

#include <cstdint>

namespace farimg {

// Window messages and values of windows.h the tables send.
constexpr unsigned kWmCommand = 273;     // WM_COMMAND
constexpr unsigned kWmSysCommand = 274;  // WM_SYSCOMMAND
constexpr unsigned kScMinimize = 61472;  // SC_MINIMIZE

constexpr std::uint32_t kKeyUpTransition = 1u << 31;  // key-stroke flags: a release

// --- Main window (message-filter hook on WM_KEYDOWN) ---

enum class ShortcutCondition {
    FocusWindow,  // the focus window given at installation has the keyboard focus
    CtrlDown,
    CtrlUp,
    Always,
};

enum class ShortcutAction {
    Send,       // send `message` with wParam `value`, lParam 0
    StartHelp,  // start the help viewer on the help file; nothing is sent
};

struct MainWindowShortcut {
    unsigned virtualKey;
    ShortcutCondition condition;
    ShortcutAction action;
    unsigned message;
    unsigned value;
};

// The row for a key press, or null when the key sends nothing in that state.
const MainWindowShortcut* FindMainWindowShortcut(unsigned virtualKey, bool ctrlDown, bool focusWindowHasFocus);

// --- View window (keyboard hook) ---

// A view-window combination: its key, whether it is pressed with Ctrl, and, for
// the rows that look at it, whether Shift must be held or not.
enum class ShiftRule { NotExamined, Held, NotHeld };

struct ViewWindowShortcut {
    unsigned virtualKey;
    bool withCtrl;
    ShiftRule shift;
    unsigned command;  // WM_COMMAND identifier
};

// Rows in the order they are tried; without Ctrl only F11 is looked at.
extern const ViewWindowShortcut kViewWindowShortcuts[];
extern const int kViewWindowShortcutCount;

// Whether a keyboard event of `virtualKey` with key-stroke `flags` sends `row`'s
// command: a press (auto-repeats included) of the row's own key in the row's
// Ctrl and Shift state.
bool ViewWindowShortcutFires(const ViewWindowShortcut& row, unsigned virtualKey, std::uint32_t flags, bool ctrlDown,
                             bool shiftDown);

}  // namespace farimg
