// Records every message box shown on the calling thread while it lives, and
// dismisses each one at once, so no test ever waits on a modal box.
//
// It is a WH_CBT hook of the thread: when a dialog of class #32770 is activated,
// it waits for the box's own message loop to run, then reads what the user sees (title, text, icon, buttons, default button),
// turns that back into the MB_ style flags, and presses a button.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace farimg_test {

struct MessageBoxRecord {
    std::string title;
    std::string text;
    UINT style;  // MB_ icon | buttons | default button, as read off the box
    HWND owner;  // the window that owns the box (null for none)
};

class MessageBoxRecorder {
public:
    // `answer` is the button pressed (IDOK, IDYES...); a box without that button
    // gets its default button pressed.
    explicit MessageBoxRecorder(int answer = IDOK);
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    const std::vector<MessageBoxRecord>& Boxes() const { return boxes_; }
    bool Installed() const { return hook_ != nullptr; }
    // A dialog of the test itself (activated again when a box it owns closes)
    // is not a message box: it is neither recorded nor answered.
    void Ignore(HWND dialog) { ignored_ = dialog; }

private:
    static LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR timer, DWORD);
    void Record(HWND box);

    HHOOK hook_ = nullptr;
    int answer_;
    std::vector<MessageBoxRecord> boxes_;
    std::vector<HWND> pending_;
    HWND ignored_ = nullptr;
    MessageBoxRecorder* previous_ = nullptr;
};

}  // namespace farimg_test
