// Message boxes answered on the console. The library reports some failures with
// a modal box (a missing AVI decompressor, a drawing no filter reads): in a
// script or over a remote shell nobody could click it, so farimg.exe presses the
// box's default button itself and prints what the box said.
//
// A WH_CBT hook of this thread sees each dialog as it is activated; a thread
// timer then reads it from inside the box's own modal loop, once the box holds
// its title, text and buttons, and posts the click. (A hook on every sent
// message would cost Wine a tenth of a second over an AVI export.)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host.h"

namespace host {
namespace {

HHOOK BoxHook = nullptr;
bool g_failure = false;
std::vector<HWND> g_opened;  // dialogs activated since the last timer

struct BoxContents {
    bool messageBox = true;  // only statics and push buttons
    std::string text;
    HICON icon = nullptr;
    int defaultButton = 0;
    int firstButton = 0;
};

BOOL CALLBACK ReadChild(HWND child, LPARAM lParam) {
    auto* box = reinterpret_cast<BoxContents*>(lParam);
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
        // A box hides the buttons it does not use; it is not shown yet itself.
        if (style & WS_VISIBLE) {
            int id = GetDlgCtrlID(child);
            if (!box->firstButton) box->firstButton = id;
            if (type == BS_DEFPUSHBUTTON) box->defaultButton = id;
        }
    } else {
        // An edit, list or progress bar: a dialog of its own (the print dialog,
        // farimg's progress dialog), not a message box.
        box->messageBox = false;
    }
    return TRUE;
}

// One line for the console: the box's lines joined by spaces.
std::string OneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            if (!line.empty() && line.back() != ' ') line += ' ';
            continue;
        }
        line += c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

void Answer(HWND dialog) {
    char className[16] = {};
    GetClassNameA(dialog, className, sizeof className);
    if (std::strcmp(className, "#32770") != 0) return;
    BoxContents box;
    EnumChildWindows(dialog, ReadChild, reinterpret_cast<LPARAM>(&box));
    if (!box.messageBox) return;

    char title[1024] = {};
    GetWindowTextA(dialog, title, sizeof title);
    Fail("%s: %s", title, OneLine(box.text).c_str());
    std::fflush(stderr);
    if (box.icon != LoadIconA(nullptr, IDI_ASTERISK)) g_failure = true;

    int press = box.defaultButton;
    if (!press) {
        LRESULT defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
        press = HIWORD(defId) == DC_HASDEFID ? LOWORD(defId) : box.firstButton;
    }
    if (!press) press = IDOK;
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
}

void CALLBACK AnswerOpened(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    std::vector<HWND> opened;
    opened.swap(g_opened);
    for (HWND dialog : opened)
        if (IsWindow(dialog)) Answer(dialog);
}

LRESULT CALLBACK WatchActivation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char className[16] = {};
        GetClassNameA(window, className, sizeof className);
        // Any dialog, once until the timer runs; the timer tells a message box
        // from the others (the print dialog, the progress dialog).
        if (std::strcmp(className, "#32770") == 0 &&
            std::find(g_opened.begin(), g_opened.end(), window) == g_opened.end()) {
            g_opened.push_back(window);
            SetTimer(nullptr, 0, 0, AnswerOpened);
        }
    }
    return CallNextHookEx(BoxHook, code, wParam, lParam);
}

}  // namespace

void AnswerMessageBoxes() {
    if (!BoxHook) BoxHook = SetWindowsHookExA(WH_CBT, WatchActivation, nullptr, GetCurrentThreadId());
}

bool MessageBoxReportedFailure() { return g_failure; }

}  // namespace host
