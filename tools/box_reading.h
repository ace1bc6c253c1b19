// What a dialog shows its user, read off its child windows: title, text, icon,
// buttons and the button Enter would press. farimg.exe answers the library's
// message boxes with it, and the tests' box recorder records them with it, so
// both read a box the same way.
#pragma once

#include <windows.h>

#include <string>

namespace box_reading {

struct DialogContents {
    bool messageBox = true;       // only statics and push buttons
    std::string title;
    std::string text;             // the first static text that is not empty
    HICON icon = nullptr;         // the static icon, if any
    bool buttons[IDNO + 1] = {};  // the visible buttons among IDOK..IDNO
    int firstButton = 0;          // the first visible push button
    int defaultButton = 0;        // the button Enter presses (IDOK when none says)
};

// A window of the system's dialog class (#32770): message boxes and other dialogs.
bool IsDialog(HWND window);

// Reads the dialog as it stands. Called once the dialog's own modal loop runs:
// when it is activated it is not filled in yet.
DialogContents ReadDialog(HWND dialog);

}  // namespace box_reading
