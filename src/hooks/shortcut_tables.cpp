/*
 * Two constant tables map key states to commands, one for each window. The main window's table is
 * searched here and its first matching row returned. The view window's is exported with its row
 * count, and ViewWindowShortcutFires judges one row at a time. Ctrl, Shift and focus come in as
 * arguments.
 */
#include "hooks/shortcut_tables.h"

namespace farimg {
namespace {

constexpr unsigned kVkReturn = 13, kVkDelete = 46;
constexpr unsigned kVkF1 = 112, kVkF2 = 113, kVkF4 = 115, kVkF5 = 116, kVkF7 = 118, kVkF11 = 122, kVkF12 = 123;

constexpr MainWindowShortcut Command(unsigned key, ShortcutCondition condition, unsigned id) {
    return {key, condition, ShortcutAction::Send, kWmCommand, id};
}

using C = ShortcutCondition;

// A letter's virtual-key code is its uppercase ASCII code. No key state matches two rows: F1 and
// F2 appear twice but are split by Ctrl, so Ctrl+F1 sends 518 and F1 alone starts the help.
constexpr MainWindowShortcut kMainWindowShortcuts[] = {
    Command(kVkReturn, C::FocusWindow, 285),
    Command(kVkDelete, C::FocusWindow, 289),
    Command('C', C::CtrlDown, 258),
    Command('D', C::CtrlDown, 323),
    Command('E', C::CtrlDown, 324),
    Command('F', C::CtrlDown, 255),
    Command('H', C::CtrlDown, 762),
    Command('L', C::CtrlDown, 565),
    {'M', C::CtrlDown, ShortcutAction::Send, kWmSysCommand, kScMinimize},
    Command('N', C::CtrlDown, 743),
    Command('O', C::CtrlDown, 288),
    Command('P', C::CtrlDown, 282),
    Command('Q', C::CtrlDown, 106),
    Command('S', C::CtrlDown, 322),
    Command('U', C::CtrlDown, 256),
    Command('V', C::CtrlDown, 528),
    Command('W', C::CtrlDown, 761),
    Command(kVkF1, C::CtrlDown, 518),
    {kVkF1, C::CtrlUp, ShortcutAction::StartHelp, 0, 0},
    Command(kVkF2, C::CtrlDown, 513),
    Command(kVkF2, C::CtrlUp, 907),
    Command(kVkF4, C::Always, 482),
    Command(kVkF5, C::Always, 1527),
    Command(kVkF7, C::Always, 606),
    Command(kVkF11, C::Always, 431),
    Command(kVkF12, C::CtrlDown, 747),
};

bool Holds(ShortcutCondition condition, bool ctrlDown, bool focusWindowHasFocus) {
    switch (condition) {
        case C::FocusWindow: return focusWindowHasFocus;
        case C::CtrlDown: return ctrlDown;
        case C::CtrlUp: return !ctrlDown;
        case C::Always: return true;
    }
    return false;
}

}  // namespace

// Shift plays no part: Ctrl+Shift+C finds the same row as Ctrl+C, 258. The row returned is static,
// so the pointer stays valid.
const MainWindowShortcut* FindMainWindowShortcut(unsigned virtualKey, bool ctrlDown, bool focusWindowHasFocus) {
    for (const MainWindowShortcut& row : kMainWindowShortcuts)
        if (row.virtualKey == virtualKey && Holds(row.condition, ctrlDown, focusWindowHasFocus)) return &row;
    return nullptr;
}

// Ctrl+Shift+C fires the row of 879; without Shift that row fails and the next one gives 631.
const ViewWindowShortcut kViewWindowShortcuts[] = {
    {kVkF11, false, ShiftRule::NotExamined, 431},
    {'C', true, ShiftRule::Held, 879},
    {'C', true, ShiftRule::NotHeld, 631},
    {'S', true, ShiftRule::Held, 880},
    {'S', true, ShiftRule::NotHeld, 286},
    {'F', true, ShiftRule::NotExamined, 431},
    {'I', true, ShiftRule::NotExamined, 885},
    {'R', true, ShiftRule::NotExamined, 596},
    {'Q', true, ShiftRule::NotExamined, 286},
};
// Counted here because the header declares the array without its size.
const int kViewWindowShortcutCount = sizeof kViewWindowShortcuts / sizeof kViewWindowShortcuts[0];

bool ViewWindowShortcutFires(const ViewWindowShortcut& row, unsigned virtualKey, std::uint32_t flags, bool ctrlDown,
                             bool shiftDown) {
    if (flags & kKeyUpTransition) return false;
    // Ctrl must match exactly, so Ctrl+F11 fires no row here, while the main window's table sends
    // 431 for it.
    if (virtualKey != row.virtualKey || ctrlDown != row.withCtrl) return false;
    switch (row.shift) {
        case ShiftRule::NotExamined: return true;
        case ShiftRule::Held: return shiftDown;
        case ShiftRule::NotHeld: return !shiftDown;
    }
    return false;
}

}  // namespace farimg
