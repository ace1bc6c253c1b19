#include "box_reading.h"

#include <cstring>

namespace box_reading {
namespace {

BOOL CALLBACK ReadChild(HWND child, LPARAM lParam) {
    auto* box = reinterpret_cast<DialogContents*>(lParam);
    char className[32] = {};
    GetClassNameA(child, className, sizeof className);
    LONG style = GetWindowLongA(child, GWL_STYLE);
    if (lstrcmpiA(className, "Static") == 0) {
        if ((style & SS_TYPEMASK) == SS_ICON) {
            box->icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        } else if (box->text.empty()) {
            char text[4096] = {};
            GetWindowTextA(child, text, sizeof text);
            box->text = text;
        }
    } else if (lstrcmpiA(className, "Button") == 0) {
        LONG type = style & BS_TYPEMASK;
        if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) box->messageBox = false;
        // A box hides the buttons it does not use. The box itself is not shown
        // yet when it is activated: look at the button's own style, not at
        // IsWindowVisible.
        if (style & WS_VISIBLE) {
            int id = GetDlgCtrlID(child);
            if (id >= IDOK && id <= IDNO) box->buttons[id] = true;
            if (!box->firstButton) box->firstButton = id;
            if (type == BS_DEFPUSHBUTTON) box->defaultButton = id;
        }
    } else {
        // An edit, list or progress bar: a dialog of its own (the print dialog,
        // a progress dialog), not a message box.
        box->messageBox = false;
    }
    return TRUE;
}

}  // namespace

bool IsDialog(HWND window) {
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    return std::strcmp(className, "#32770") == 0;
}

DialogContents ReadDialog(HWND dialog) {
    DialogContents box;
    EnumChildWindows(dialog, ReadChild, reinterpret_cast<LPARAM>(&box));
    char title[1024] = {};
    GetWindowTextA(dialog, title, sizeof title);
    box.title = title;
    // The default button is the one drawn as such; DM_GETDEFID may not be set
    // yet so soon after the box is activated.
    if (!box.defaultButton) {
        LRESULT defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
        box.defaultButton = HIWORD(defId) == DC_HASDEFID ? LOWORD(defId) : box.firstButton;
    }
    if (!box.defaultButton) box.defaultButton = IDOK;
    return box;
}

}  // namespace box_reading
