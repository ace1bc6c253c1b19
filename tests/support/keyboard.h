// Typing as a user types: key events through the system's input queue
// (SendInput), so every keyboard hook and message filter of the desktop sees them,
// and windows that record what reaches them.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

namespace farimg_test {

// A key event as SendInput makes it.
void KeyDown(WORD virtualKey);
void KeyUp(WORD virtualKey);

// Presses `modifiers` in order, then `virtualKey` with `repeats` auto-repeats,
// releases it and the modifiers in reverse order, in one SendInput call: Wine 8
// reports a held modifier up again once the queue has run empty, so a modifier
// and its key never go in two calls.
void Type(const std::vector<WORD>& modifiers, WORD virtualKey, int repeats = 0);

// The key that marks the end of a test's input: it sends nothing in any of the
// library's hooks. Whoever sees its release has seen everything typed before.
constexpr WORD kInputMarker = VK_F24;

// Types the marker and runs this thread's messages until its release has been
// dispatched (every message passing through IsDialogMessage of `dialog` when
// given), then runs what is left in the queue. False when the marker did not
// arrive within `timeoutMs`: the thread is not in front.
bool SyncInput(HWND dialog = nullptr, DWORD timeoutMs = 5000);

// Runs this thread's queued messages until none is left.
void RunPendingMessages(HWND dialog = nullptr);

// Every key of this thread's key state up and every toggle off.
void ClearKeyState();

struct WindowMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

bool operator==(const WindowMessage& a, const WindowMessage& b);
std::string Describe(const WindowMessage& m);
std::string Describe(const std::vector<WindowMessage>& messages);
// How GoogleTest prints one in a failed assertion.
void PrintTo(const WindowMessage& m, std::ostream* out);

// A top-level window of the test that records the commands it receives
// (WM_COMMAND, WM_SYSCOMMAND: recorded and not acted on) and the key messages
// dispatched to it (WM_KEYDOWN to WM_SYSDEADCHAR), in order.
class RecordingWindow {
public:
    explicit RecordingWindow(const char* title, bool visible = true);
    ~RecordingWindow();
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    HWND Handle() const { return window_; }
    const std::vector<WindowMessage>& Commands() const { return commands_; }
    const std::vector<WindowMessage>& Keys() const { return keys_; }
    // The key messages of one virtual key.
    std::vector<WindowMessage> KeysOf(WORD virtualKey) const;
    void Clear();

    // Makes the window the foreground window with the keyboard focus, and says
    // whether it is.
    bool BringToFront();

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    std::vector<WindowMessage> commands_;
    std::vector<WindowMessage> keys_;
};

}  // namespace farimg_test
