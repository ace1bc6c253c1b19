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
#include <string>
#include <vector>

#include "box_reading.h"
#include "host.h"

namespace host {
namespace {

HHOOK BoxHook = nullptr;
bool BoxReportedFailure = false;
bool AnswerOtherDialogs = false;  // the print dialog, while farimg print runs
std::vector<HWND> OpenedDialogs;  // dialogs activated since the last timer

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
    if (!box_reading::IsDialog(dialog)) return;
    box_reading::DialogContents box = box_reading::ReadDialog(dialog);
    if (!box.messageBox) {
        // Another dialog of the library: the print dialog, the only one, when
        // asked for. (farimg.exe's own progress dialog is never answered.)
        if (!AnswerOtherDialogs) return;
        char button[64] = {};
        GetDlgItemTextA(dialog, box.defaultButton, button, sizeof button);
        std::string name;
        for (const char* c = button; *c; ++c)
            if (*c != '&') name += *c;
        Fail("%s: pressed %s (--interactive shows the dialog)", Shown(box.title.c_str()).c_str(),
             Shown(name.c_str()).c_str());
        std::fflush(stderr);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(box.defaultButton, BN_CLICKED), 0);
        return;
    }

    // The box's texts are in the ANSI code page, and name files as the library
    // was handed them.
    Fail("%s: %s", Shown(box.title.c_str()).c_str(), Shown(OneLine(box.text).c_str()).c_str());
    std::fflush(stderr);
    if (box.icon != LoadIconA(nullptr, IDI_ASTERISK)) BoxReportedFailure = true;
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(box.defaultButton, BN_CLICKED), 0);
}

void CALLBACK AnswerOpened(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    std::vector<HWND> opened;
    opened.swap(OpenedDialogs);
    for (HWND dialog : opened)
        if (IsWindow(dialog)) Answer(dialog);
}

LRESULT CALLBACK WatchActivation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        // Any dialog, once until the timer runs; the timer tells a message box
        // from the others (the print dialog, the progress dialog).
        if (box_reading::IsDialog(window) &&
            std::find(OpenedDialogs.begin(), OpenedDialogs.end(), window) == OpenedDialogs.end()) {
            OpenedDialogs.push_back(window);
            SetTimer(nullptr, 0, 0, AnswerOpened);
        }
    }
    return CallNextHookEx(BoxHook, code, wParam, lParam);
}

}  // namespace

void AnswerMessageBoxes() {
    if (!BoxHook) BoxHook = SetWindowsHookExA(WH_CBT, WatchActivation, nullptr, GetCurrentThreadId());
}

void AnswerPrintDialog() {
    AnswerMessageBoxes();
    AnswerOtherDialogs = true;
}

bool MessageBoxReportedFailure() { return BoxReportedFailure; }

}  // namespace host
